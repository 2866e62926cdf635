// Projection keywords by table, packed angles from radians, and the projection service call
// without a service.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "projectsys/prj.h"

namespace {

TEST(ProjectionKeywords, ByTable) {
  struct Case {
    int32_t code, table;
    const char* text;
    int32_t status;
  };
  const Case cases[] = {
      {0, 1, "GEOGRAPHIC", 0},      {3, 1, "ALBERS", 0},       {10, 1, "STEREOGRAPHIC", 0},
      {32, 1, "STEREOGRAPHIC", 0},  {19, 1, "OLD___GRINTEN", 0}, {45, 1, "UNKNOWN", 0},
      {55, 1, "EQUIDISTANT_CONIC", 0}, {20, 1, "junk", -1},    {56, 1, "junk", -1},
      {2, 2, "METERS", 0},          {7, 2, "junk", -1},        {-8, 3, "GRS1980", 0},
      {27, 3, "WGS84", 0},          {30, 3, "junk", -1},       {4, 4, "NW", 0},
      {5, 4, "BAD QUAD", -1},       {9, 5, "UNKNOWN", 0},      {7, 5, "junk", 0},
      {3, 5, "BAD Z-UNITS", -1},    {10, 6, "NONE", 0},        {4, 6, "BAD DATUM", -1},
      {1, 7, "YES", 0},             {3, 7, "BAD FLIP", -1},    {1, 8, "junk", -1},
  };
  for (const Case& c : cases) {
    Ftext<24> t("junk");
    int32_t status = 9;
    PRJKWD(c.code, t, c.table, status);
    EXPECT_EQ(t.str(), c.text) << c.code << " in table " << c.table;
    EXPECT_EQ(status, c.status) << c.code << " in table " << c.table;
  }
  Ftext<4> cut;
  int32_t status = 0;
  PRJKWD(0, cut, 1, status);
  EXPECT_EQ(cut.str(), "GEOG");
}

TEST(PackedAngles, FromRadians) {
  const double d2r = 0.017453292519943;
  struct Case {
    double degrees, packed, tolerance;
  };
  const double tiny = 59.9999995 / 3600;
  const Case cases[] = {
      {29 + 59.0 / 60 + tiny, 300000.0, 1e-6},  // seconds above 59.999999 carry
      {59 + 59.0 / 60 + tiny, 600000.0, 1e-6},
      {-(29 + 59.0 / 60 + tiny), -295959.9999995, 1e-5},  // a negative angle never carries
      {45.5, 453000.0, 1e-6},
      {0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    double v = c.degrees * d2r;
    RADDMS(v);
    EXPECT_NEAR(v, c.packed, c.tolerance) << c.degrees;
  }
}

TEST(ProjectionService, AbsentServiceReportsAnUnknownProjection) {
  Ftext<40> zname("z");
  Ftext<80> format("f");
  double p[15] = {1, 2};
  int32_t flip = 1, quadrant = 2, projection = 3, zone = 4, units = 5, zunits = 6, spheroid = 7, dflag = 1,
          gflag = 1, datum = 9, status = -5;
  double xs = 1, ys = 2, uf = 3, zf = 4, dv = 5, gv = 6;
  const int32_t length = 5, option = 0, zl = 40, fl = 80;
  PRJRDP(Fstr("roads"), length, option, flip, xs, ys, quadrant, projection, zone, units, uf, zunits, zf, zname, zl,
         spheroid, p, format, fl, dflag, dv, gflag, gv, datum, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(projection, 45);
  EXPECT_EQ(zone, 4);
  EXPECT_EQ(datum, 9);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(zname.str(), "z");
}

}  // namespace
