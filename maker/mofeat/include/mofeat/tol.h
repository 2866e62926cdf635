// mofeat: a coverage's tolerances (the TOL file): one value per tolerance kind 1 .. 10.
//
// Overview
// - TOLGET gives a tolerance: status 0 when it is set, 1 when the coverage has none of that
//   kind (value 0), -1 no such coverage, -2 a kind outside 1 .. 10, -4 a corrupt TOL file.
// - TOLSET sets one (the TOL file is replaced in one step). Status 0, -1, -2, -5.
// Kind 1 is the fuzzy tolerance, the distance within which two points are the same.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
constexpr int32_t kTolKinds = 10;
constexpr int32_t kTolFuzzy = 1;
}  // namespace mofeat

MO_EXPORT void TOLGET(Fstr cover, const int32_t& kind, double& tolerance, int32_t& status);
MO_EXPORT void TOLSET(Fstr cover, const int32_t& kind, const double& tolerance, int32_t& status);
