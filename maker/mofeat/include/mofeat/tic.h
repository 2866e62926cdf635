// mofeat: a coverage's TIC file: registration points (identifier, x, y).
//
// Overview
// - TICOPN with access 1 opens the TIC file for reading, with access 2 creates it (replacing
//   an existing one when the new one is closed); kind 1. TICCLS ends the unit.
// - The TIC file also marks a directory as a coverage: "tic.adf" ("tic") for a
//   single-precision coverage, "dbltic.adf" ("dbltic") for a double-precision one.
// - Status words: 0; -1 end of file / missing; -2 refused; -4 corrupt file; -5 write failed;
//   -6 a coordinate that the coverage's precision cannot hold (nothing is written).
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

MO_EXPORT void TICOPN(int32_t& unit, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status);
// The next tic; -1 at the end.
MO_EXPORT void TICRD(const int32_t& unit, int32_t& id, double& x, double& y, int32_t& status);
// Appends a tic (a unit created with access 2).
MO_EXPORT void TICWT(const int32_t& unit, const int32_t& id, const double& x, const double& y,
                     int32_t& status);
MO_EXPORT void TICREC(const int32_t& unit, int32_t& count);
MO_EXPORT void TICCLS(const int32_t& unit);
