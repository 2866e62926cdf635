// mofeat: the precision of new coverages: the session's, or double precision where single
// precision cannot keep an output's coordinates apart.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

// The precision (1 single, 2 double) for a new coverage whose coordinates reach `magnitude`
// and must stay `resolution` apart (a cell of a grid, the last decimal of a file's numbers):
// the session's precision for new coverages, or double when the spacing of single-precision
// numbers at that magnitude is more than an eighth of the resolution (two coordinates that
// far apart would then come out less than seven eighths of it apart, or as one).
MO_EXPORT void CPRNEW(const double& magnitude, const double& resolution, int32_t& precision);
// The precision that coverages created from nothing take from now on in this process: 1
// single, 2 double, 0 the session's again.
MO_EXPORT void CPRSET(const int32_t& precision);
// Both for the new coverage `cover`: chooses its precision (CPRNEW), sets it for the
// coverages created from now on (CPRSET) and, when it is double where the session's is
// single, says so (inform level): "Coverage <cover> is kept in double precision: in single
// precision its coordinates near <magnitude> would not stay <resolution> apart."
MO_EXPORT void CPRCHO(Fstr cover, const double& magnitude, const double& resolution, int32_t& precision);
// Sets the precision of the coverage `cover` that this process is building and has written
// no file of yet (its coordinates were not known when it was created). Status 0; -2 when the
// coverage is not being built by this process or holds a file already.
MO_EXPORT void CPRCOV(Fstr cover, const int32_t& precision, int32_t& status);
