// mobase: virtual record files: records of varying length (in words) addressed by number.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Create (replacing; no symlink followed, mode 0644) or open a record file on a new unit. The
// five parameters of VCREAT (buffering hints) are accepted and ignored. VOPEN access 1 reads
// only, any other access reads and writes. A file that is not a record file, or is cut short
// or damaged, is refused. Status 0 or -1. The layout is in docs/formats.md.
MO_EXPORT void VCREAT(int32_t& unit, Fstr name, const int32_t& p1, const int32_t& p2,
                      const int32_t& p3, const int32_t& p4, const int32_t& p5, int32_t& status);
MO_EXPORT void VOPEN(int32_t& unit, Fstr name, const int32_t& access, int32_t& status);
// Write record n (n beyond the end appends, gaps read as empty records) of `count` words. A
// write more than 16777216 records beyond the last record, or on a read-only unit, is ignored.
MO_EXPORT void VWRITE(const int32_t& unit, const int32_t& rec, const int32_t* words, const int32_t& count);
// Read record n into words (capacity cap); count out; status 0, -2 no such record, -1 a read
// failure or a record longer than cap (then only its first cap words are given).
MO_EXPORT void VREADR(const int32_t& unit, const int32_t& rec, int32_t* words, const int32_t& cap,
                      int32_t& count, int32_t& status);
// Read the next record (after the last read or written), status -2 at the end.
MO_EXPORT void VREAD(const int32_t& unit, int32_t* words, const int32_t& cap, int32_t& count, int32_t& status);
MO_EXPORT void VREWND(const int32_t& unit);
MO_EXPORT int32_t VNREC(const int32_t& unit);
MO_EXPORT void VCLOSE(const int32_t& unit);

// NUL-terminated forms. The header of a record file carries its owner's magic number (0 for
// the files of VCREAT). VcreatC creates (replacing) a record file with the magic number;
// VopenC opens one (access 1 reads only, 2 reads and writes) and refuses a file whose magic
// number differs, unless the magic asked is 0. Both return the unit, or -1 with the cause set.
MO_EXPORT int32_t VcreatC(const char* path, int32_t magic);
MO_EXPORT int32_t VopenC(const char* path, int32_t magic, int32_t access);
// The magic number of the file on a unit (0 for a bad unit), and a new one written into its
// header (0, or -1 for a bad or read-only unit or a failed write).
MO_EXPORT int32_t VheadrC(int32_t unit);
MO_EXPORT int32_t VheadwC(int32_t unit, int32_t magic);
// The owner's header: up to 64 words kept apart from the records (docs/formats.md). VheadwC
// writes n words (a rewrite replaces them): 0, or -1 for a bad or read-only unit, a count
// outside 0 .. 64 or a failed write. VheadrC reads them into words (capacity cap): their count
// (0 when none was written), or -1 for a bad unit, a header longer than cap or a failed read.
MO_EXPORT int32_t VheadwC(int32_t unit, const int32_t* words, int32_t n);
MO_EXPORT int32_t VheadrC(int32_t unit, int32_t* words, int32_t cap);
// Record n into words (capacity cap): its word count, -2 when there is no such record, -1 for
// a bad unit, a failed read or a record longer than cap. VrlenC: the word count of record n
// without reading it (-2, -1 the same way).
MO_EXPORT int32_t VreadrC(int32_t unit, int32_t rec, int32_t* words, int32_t cap);
MO_EXPORT int32_t VrlenC(int32_t unit, int32_t rec);
// Writes record n of `count` words as VWRITE does: 0, or -1 when it is refused or a write of
// the unit has failed.
MO_EXPORT int32_t VwritrC(int32_t unit, int32_t rec, const int32_t* words, int32_t count);
MO_EXPORT int32_t VnrecC(int32_t unit);
// 1 when the path names a record file that opens (any magic number), else 0.
MO_EXPORT int32_t VexistC(const char* path);
// Closes the unit: buffered writes are written and the file is synced when the unit wrote to
// it. 0, or -1 (the cause set) when any write of the unit failed.
MO_EXPORT int32_t VcloseC(int32_t unit);
