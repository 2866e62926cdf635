// mofeat: polygons (the PAL file), region subclass PAL files and their RXP files.
//
// Overview
// - A polygon record has an integer part: 1 polygon number, 2 entry count n, then the
//   entries, 3 words each (polygon PAL: signed arc, node, adjacent polygon; region PAL: arc
//   (0 = an entry copied unchanged), and two words of the writer's); and a real part of
//   kPalReal doubles: the polygon's box xmin, ymin, xmax, ymax. The first record of a
//   polygon PAL is the universe polygon, whose box is the extent of all polygons.
// - At most kPalPart entries travel in one call: PALRD gives the first kPalPart entries (word
//   2 the whole count), PALRDM further ones from a given entry number. A writer gives the
//   first part with PALWT (word 2 the entries of that part) and appends the others with
//   PALWTM. An integer-part buffer holds kPalInt words.
// - PALOPN/PALCRE work on the coverage's PAL file (kind 1); PALOPN3/PALCRE3 on a region
//   subclass's PAL file. Writes go to disk as they come, under a hidden temporary name that
//   replaces the file once it is complete, at PALCLS.
// - RXP files of region subclasses are created empty (RXPCRE, RXPCLS) and deleted (RXPDEL).
// - Status words: 0; -1 end of file / missing; -2 refused; -4 corrupt file; -5 write failed;
//   -6 a box value that the coverage's precision cannot hold (nothing is written).
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
constexpr int32_t kPalPart = 10000;  // entries per call
constexpr int32_t kPalHead = 2;      // words before the entries
constexpr int32_t kPalInt = kPalHead + 3 * kPalPart;
constexpr int32_t kPalReal = 4;
}  // namespace mofeat

// Access 1 read, 2 update; kind 1.
MO_EXPORT void PALOPN(int32_t& unit, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status);
// Mode 1, kind 1; a coverage that does not exist is created (being built); an existing PAL
// file is replaced when the new one is closed.
MO_EXPORT void PALCRE(int32_t& unit, Fstr cover, const int32_t& mode, const int32_t& kind, int32_t& status);
MO_EXPORT void PALOPN3(int32_t& unit, Fstr cover, Fstr subclass, const int32_t& access, int32_t& status);
MO_EXPORT void PALCRE3(int32_t& unit, Fstr cover, Fstr subclass, const int32_t& mode, int32_t& status);
// The next record: its number, the whole entry count and the first kPalPart entries, and
// the box; -1 at the end.
MO_EXPORT void PALRD(const int32_t& unit, int32_t* ipart, double* rpart, int32_t& status);
// Entries from number `first` (1-based) of the record read last: up to kPalPart entries,
// 3 words each, into `entries`. -1 when `first` is beyond its entries.
MO_EXPORT void PALRDM(const int32_t& unit, const int32_t& first, int32_t* entries, int32_t& status);
// Appends a record: ipart[1] entries (0 .. kPalPart) of ipart, and the box.
MO_EXPORT void PALWT(const int32_t& unit, const int32_t* ipart, const double* rpart, int32_t& status);
// Appends `count` (0 .. kPalPart) entries to the record written last; `first` must be the
// number the first of them gets (its entry count + 1), else -2.
MO_EXPORT void PALWTM(const int32_t& unit, const int32_t& first, const int32_t* entries, const int32_t& count,
                      int32_t& status);
MO_EXPORT void PALREC(const int32_t& unit, int32_t& count);
MO_EXPORT void PALCLS(const int32_t& unit);
// Deletes a region subclass's PAL file. Status 0, -1 missing.
MO_EXPORT void PALDEL2(Fstr cover, Fstr subclass, int32_t& status);
// Copies a region subclass's PAL file from one coverage to another, replacing the target's in
// one step. Status 0, -1 missing, -4 corrupt, -5 write failed.
MO_EXPORT void PALCPY2(Fstr from, Fstr to, Fstr subclass, int32_t& status);

MO_EXPORT void RXPCRE(int32_t& unit, Fstr cover, Fstr subclass, int32_t& status);
MO_EXPORT void RXPCLS(const int32_t& unit);
MO_EXPORT void RXPDEL(Fstr cover, Fstr subclass, int32_t& status);
