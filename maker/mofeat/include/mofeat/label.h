// mofeat: a coverage's label points (the point features of point and polygon coverages).
//
// Overview
// - LABOPN (access 1 read, 2 update) and LABCRE give a unit; LABCLS ends it. Kind 1 is the
//   only label file.
// - A label record has an integer part of kLabInt words: 1 number (= its PAT record),
//   2 identifier (user id); and a real part of kLabReal doubles: 1 x, 2 y, 3 and 4 two values
//   kept with the point (PUTLAB's, 0 and 1 for PUTPNT). Single-precision coverages store the
//   reals as singles.
// - Writes go to disk as they come, under a hidden temporary name that replaces the file once
//   it is complete, at LABCLS (an update works on a hidden copy made at its first write).
// - Status words: 0; -1 end of file / no such record / missing file; -2 refused (bad unit,
//   access, kind; read-only unit; a label file that exists for LABCRE); -4 corrupt file;
//   -5 write failed; -6 a real that the coverage's precision cannot hold (infinite, NaN, or
//   beyond the largest single in a single-precision coverage): nothing is written.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
constexpr int32_t kLabInt = 2;   // integer words of a label record
constexpr int32_t kLabReal = 4;  // doubles of a label record
}  // namespace mofeat

MO_EXPORT void LABOPN(int32_t& unit, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status);
// Creates the label file (mode 1, kind 1); a coverage that does not exist is created (being
// built).
MO_EXPORT void LABCRE(int32_t& unit, Fstr cover, const int32_t& mode, const int32_t& kind, int32_t& status);
// The next record; -1 at the end.
MO_EXPORT void LABRD(const int32_t& unit, int32_t* ipart, double* rpart, int32_t& status);
// Record n (from 1); -1 when there is none.
MO_EXPORT void LABRDR(const int32_t& unit, const int32_t& recno, int32_t* ipart, double* rpart,
                      int32_t& status);
// Appends a record.
MO_EXPORT void LABWT(const int32_t& unit, const int32_t* ipart, const double* rpart, int32_t& status);
MO_EXPORT void LABREC(const int32_t& unit, int32_t& count);
MO_EXPORT void LABCLS(const int32_t& unit);
