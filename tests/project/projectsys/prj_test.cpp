// Projection keywords by table, packed angles both ways and their text, the comparison within
// rounding, and the projection service call without a service.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "projectsys/prj.h"

namespace {

// An unknown code fails in two ways, both with status -1: in tables 1 to 3 the text keeps what it
// held, while tables 4 to 7 write a BAD word into it. Code 7 of table 5 stands apart, with status
// 0 and the text untouched. Table 8 is past the last one.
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
      // The datum words that SPHEROID takes have keywords, so a valid definition reports its
      // spheroid; 29 to 33 have none.
      {28, 3, "HPGN", 0},           {-34, 3, "OLD_HAWAIIAN", 0}, {35, 3, "ALASKAN_ISLANDS", 0},
      {29, 3, "junk", -1},          {33, 3, "junk", -1},       {36, 3, "EVEREST1956", 0},
      {5, 4, "BAD QUAD", -1},       {9, 5, "UNKNOWN", 0},      {7, 5, "junk", 0},
      {3, 5, "BAD Z-UNITS", -1},    {10, 6, "NONE", 0},        {4, 6, "BAD DATUM", -1},
      {1, 7, "YES", 0},             {3, 7, "BAD FLIP", -1},    {1, 8, "junk", -1},
  };
  for (const Case& c : cases) {
    // Both outputs start with values that tell a write from a skip: a row expecting "junk" proves
    // the text was left alone, and no row expects status 9.
    Ftext<24> t("junk");
    int32_t status = 9;
    PRJKWD(c.code, t, c.table, status);
    EXPECT_EQ(t.str(), c.text) << c.code << " in table " << c.table;
    EXPECT_EQ(status, c.status) << c.code << " in table " << c.table;
  }
  // A keyword longer than its destination is cut to fit: GEOGRAPHIC into four characters gives
  // GEOG.
  Ftext<4> cut;
  int32_t status = 0;
  PRJKWD(0, cut, 1, status);
  EXPECT_EQ(cut.str(), "GEOG");
}

// A packed angle holds degrees * 10000 + minutes * 100 + seconds under one sign, so 45.5 degrees
// is 45 30 00, or 453000.
TEST(PackedAngles, FromRadians) {
  const double d2r = 0.017453292519943;
  struct Case {
    double degrees, packed, tolerance;
  };
  // Half a millionth of a second short of a full minute, expressed in degrees. It lies above the
  // 59.999999 carry limit, so 29 59 59.9999995 must become 300000 and not 295960.
  const double tiny = 59.9999995 / 3600;
  const Case cases[] = {
      {29 + 59.0 / 60 + tiny, 300000.0, 1e-6},  // seconds above 59.999999 carry into minutes
      {59 + 59.0 / 60 + tiny, 600000.0, 1e-6},  // and on into degrees
      {-(29 + 59.0 / 60 + tiny), -300000.0, 1e-6},  // a negative angle carries the same way
      {-(59 + 59.0 / 60 + tiny), -600000.0, 1e-6},
      {29 + 59.0 / 60 + 59.999998 / 3600, 295959.999998, 1e-5},  // at or below 59.999999 no carry
      {-(29 + 59.0 / 60 + 59.999998 / 3600), -295959.999998, 1e-5},
      {45.5, 453000.0, 1e-6},
      // The factors' rounding leaves 120.5 degrees a hair short of 30 minutes on either side.
      {-120.5, -1203000.0, 1e-6},
      {120.5, 1203000.0, 1e-6},
      {-0.5, -3000.0, 1e-6},
      {0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    // RADDMS converts in place, so the variable holds radians before the call and the packed angle
    // after it.
    double v = c.degrees * d2r;
    RADDMS(v);
    EXPECT_NEAR(v, c.packed, c.tolerance) << c.degrees;
  }
}

// The sign belongs to the whole packed number, which lets -3000 stand for minus 30 minutes
// although its degrees are zero.
TEST(PackedAngles, ToRadiansAndBack) {
  struct Case {
    double packed, degrees;
  };
  const Case cases[] = {
      {-1203000.0, -120.5}, {453015.5, 45 + 30.0 / 60 + 15.5 / 3600}, {-3000.0, -0.5},
      {0.0, 0.0},           {1800000.0, 180.0},                       {-295959.999, -(29 + 59.0 / 60 + 59.999 / 3600)},
  };
  for (const Case& c : cases) {
    double v = c.packed;
    DMSRAD(v);
    EXPECT_DOUBLE_EQ(v, c.degrees * 0.017453292519943) << c.packed;
    RADDMS(v);
    // Back to the same angle up to the rounding of the two factors.
    DMSRAD(v);
    EXPECT_NEAR(v, c.degrees * 0.017453292519943, 1e-12) << c.packed;
  }
  // The full-precision conversions.
  double r = 180.0;
  // DEGRAD needs a fuller factor than the 15-decimal one above, which would miss pi by about
  // 5e-14, far outside what EXPECT_DOUBLE_EQ allows.
  DEGRAD(r);
  EXPECT_DOUBLE_EQ(r, M_PI);
  RADDEG(r);
  EXPECT_DOUBLE_EQ(r, 180.0);
}

// The projection code decides how the angle is read: 3 and 20 take it packed, so 5.0 under 20
// prints as five seconds, while 10 and 25 take radians.
TEST(PackedAngles, Text) {
  struct Case {
    int32_t projection;
    double angle;
    const char* text;
  };
  double radians = 293000.0;
  DMSRAD(radians);
  const Case cases[] = {
      {3, 293000.0, " 29 30 0.000 "},     {3, -1203015.25, "-120 30 15.250"}, {3, -3000.0, "-0 30 0.000 "},
      {10, radians, " 29 30 0.000 "},     {25, -radians, "-29 30 0.000 "},   {20, 5.0, " 0 0  5.000 "},
  };
  for (const Case& c : cases) {
    Ftext<32> t;
    PRJDMT(c.projection, c.angle, t);
    // Only the leading characters are compared; what follows the text in the 32-character field is
    // not checked.
    EXPECT_EQ(std::string(t.c, 32).substr(0, std::string(c.text).size()), c.text) << c.angle;
  }
}

TEST(ProjectionCommon, EqualWithinRounding) {
  // Taking the reciprocal twice may move the last bit, as happens to a flattening stored one way
  // and read the other.
  const double inv = 1.0 / (1.0 / 298.257223563);
  struct Case {
    double a, b;
    int32_t equal;
  };
  // The tolerance is relative and very tight: one step above 1 still matches, 1 + 1e-15 (about
  // five steps) does not. Near zero nothing is forgiven, so 1e-320 differs from 0.
  const Case cases[] = {
      {0, 0, 1},        {1e-300, -1e-300, 0}, {298.257223563, inv, 1}, {1, std::nextafter(1.0, 2.0), 1},
      {1, 1 + 1e-15, 0}, {-5, -5, 1},          {-5, 5, 0},              {0, 1e-320, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PRJFEQ(c.a, c.b), c.equal) << c.a << " " << c.b;
}

// With no routine registered, PRJRDP sets status to 0 and projection to 45, the code whose keyword
// is UNKNOWN. The zone, datum, parameters and Z-unit name checked here keep the caller's values.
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
