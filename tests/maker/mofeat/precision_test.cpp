// The precision of new coverages: single unless single precision cannot keep the coordinates
// apart at their magnitude, or the session asks for double; the choice as new coverages take it.
#include "mofeat/precision.h"

#include <gtest/gtest.h>

#include "mofeat/cover.h"
#include "workspace.h"

namespace {

TEST(CoverPrecisionChoice, SingleWhereItKeepsTheResolution) {
  struct Case {
    const char* what;
    double magnitude, resolution;
    int32_t precision;
  };
  for (const Case& c : {
           Case{"a small grid of cells of 10 (corners half a cell apart)", 50, 5, 1},
           Case{"cells of 30 at six million", 6e6, 15, 1},
           Case{"cells of 0.25 at six million", 6e6, 0.125, 2},
           Case{"cells of 1 at six million", 6e6, 0.5, 2},
           Case{"six decimals of a longitude", 122.312346, 1e-6, 2},
           Case{"six decimals below one", 0.5, 1e-6, 1},
           Case{"a magnitude beyond every single", 1e40, 1, 2},
           Case{"no resolution", 6e6, 0, 1},
       }) {
    SCOPED_TRACE(c.what);
    int32_t p = 0;
    CPRNEW(c.magnitude, c.resolution, p);
    EXPECT_EQ(p, c.precision);
  }
}

class CoverPrecisionSet : public Workspace {};

TEST_F(CoverPrecisionSet, NewCoveragesTakeTheChoice) {
  int32_t st = 0;
  CPRSET(2);
  COVCRE(Fstr(at("wide")), mofeat::kCovNew, st);
  ASSERT_EQ(st, 0);
  int32_t type = 0;
  CTYPE(Fstr(at("wide")), type);
  EXPECT_EQ(type, 2);
  COVCLS();
  CPRSET(0);
  COVCRE(Fstr(at("plain")), mofeat::kCovNew, st);
  ASSERT_EQ(st, 0);
  CTYPE(Fstr(at("plain")), type);
  EXPECT_EQ(type, 1);
  COVCLS();
}

}  // namespace
