// mofeat: raw table data files, written record by record and attached to a defined table.
//
// Overview
// - ICREAT creates a raw data file of fixed-length records on a unit; IWRITE writes record
//   n; ICLOSE completes the file. Records go to disk as they come, into a hidden file beside
//   the file's place that is moved into place once complete (at ICLOSE; removed at the end of
//   the process when never closed). A path inside a coverage that is being built lands in its
//   temporary directory.
// - INFXTN attaches a complete raw file to a defined table open for writing: its records
//   become the table's records (the record lengths must agree; they are copied on disk) and
//   the raw file is removed.
// - Records are stored as given: binary values in the host's (little-endian) order, which is
//   the tables' order, so no byte-order conversion is needed.
// - Status words: 0; -1 missing file, bad unit or handle, no free unit; -2 refused (a bad
//   record length or number, a length that does not match); -4 corrupt raw file; -5 write
//   failed.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

MO_EXPORT void ICREAT(int32_t& unit, Fstr name, const int32_t& reclen, int32_t& status);
// Writes record n (1 .. count + 1 appends or rewrites; beyond, the gap is zeros) of `length`
// bytes, which must be the file's record length.
MO_EXPORT void IWRITE(const int32_t& unit, const int32_t& recno, const int32_t* rec, const int32_t& length,
                      int32_t& status);
MO_EXPORT void ICLOSE(const int32_t& unit, int32_t& status);
MO_EXPORT void INFXTN(const int32_t& handle, Fstr name, int32_t& status);
