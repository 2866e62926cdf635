// The parameter prompts of the projections: what each reads and stores, its choices, checks,
// fixed values and messages, its report lines, and the rest of a line dropped after it.
#include <cmath>
#include <string>

#include "lintrp/prs.h"
#include "prjtest.h"
#include "projectsys/prjprs.h"

namespace {

using prjtest::captured;
using prjtest::capture;

// What one PRJPAR call leaves behind. The projection is kept because the call may change it, and
// the status starts at 9 so that a result never set cannot pass for 0 or -1.
struct Prompted {
  int32_t projection;
  double p[kPrjParameters] = {};
  int32_t status = 9;
  std::string out;
};

// PRJPAR in a mode, with answers as input lines.
Prompted run(int32_t projection, const std::string& answers, int32_t mode = 1, int32_t zone = 0,
        std::initializer_list<std::pair<int, double>> start = {}) {
  // The answers are queued after fresh() and vocabulary 2 is selected before the call, as the
  // answers include words such as NORTHPOLE. The capture starts last and so holds PRJPAR's output
  // alone. LNTVOC(0) afterwards puts the vocabulary back for the next caller.
  prjtest::fresh();
  prjtest::reply(answers);
  LNTVOC(2);
  Prompted r;
  r.projection = projection;
  // The tables name parameters from 1, as p1 to p15, while the array counts from 0: {3, 0.5} sets
  // p[2].
  for (auto [i, v] : start) r.p[i - 1] = v;
  capture();
  PRJPAR(r.projection, r.p, zone, mode, 0, r.status);
  r.out = captured();
  LNTVOC(0);
  return r;
}

// The argument is a copy, so DMSRAD can convert it in place without touching the caller's value.
double rad(double packed) {
  DMSRAD(packed);
  return packed;
}

TEST(ParameterPrompts, WhatEachProjectionStores) {
  struct Case {
    const char* what;
    int32_t projection;
    const char* answers;
    std::initializer_list<std::pair<int, double>> start;
    int32_t status, projection_after;
    std::vector<std::pair<int, double>> expect;
    const char* out;
  };
  // An empty line accepts the value offered. Some projections store angles packed and others in
  // radians, hence the rows with rad(): 10 0 0 is kept as 100000 by EQUIDISTANT but as rad(100000)
  // by STEREOGRAPHIC. The type answered to STEREOGRAPHIC also rewrites the projection, 1 giving 10
  // and 2 giving 32, whichever of the two it was called with. Path 240 passes for vehicle 3 and
  // fails for vehicle 5, so the limit depends on the vehicle.
  const Case cases[] = {
      {"TRANSVERSE offers 1.0 whatever p3 held", 9, "\n\n\n\n\n", {{3, 0.5}}, 0, 9, {{3, 1.0}}, ""},
      {"STEREOGRAPHIC type 2 becomes 32", 10, "2\n10 0 0\n89 0 0\nNORTHPOLE\n71 0 0\n", {}, 0, 32,
       {{3, rad(100000)}, {4, rad(890000)}, {5, 1.0}, {6, rad(710000)}, {7, 1.0}}, ""},
      {"STEREOGRAPHIC equatorial", 32, "2\n10 0 0\n5 0 0\nEQUATORIAL\n0.5\n", {}, 0, 32,
       {{5, 0.0}, {6, rad(50000)}, {7, 0.5}}, ""},
      {"STEREOGRAPHIC type 1 with the sphere's radius", 32, "1\n0\n\n\n\n\n", {}, 0, 10, {{1, 6370997.0}}, ""},
      {"STEREOGRAPHIC type 3", 10, "3\n", {}, -1, 10, {}, "Bad projection type.\n"},
      {"UNIVERSAL_POLAR south", 38, "SOUTHPOLE\n", {}, 0, 38,
       {{5, 0}, {6, -810652.3}, {7, 2000000.0}, {8, 2000000.0}}, ""},
      {"UNIVERSAL_POLAR's further word", 38, "NORTH\n", {}, 0, 38, {{6, 810652.3}}, ""},
      {"UNIVERSAL_POLAR refuses other words", 38, "EQUATORIAL\n", {}, -1, 38, {}, "Illegal Pole.\n"},
      {"SPACE_OBLIQUE vehicle 5 path 240", 39, "5\n240\n", {}, -1, 39, {{3, 1.0}, {4, 1.0}},
       "Path 240 is out of range.\n"},
      {"SPACE_OBLIQUE vehicle 3 path 240", 39, "3\n240\n", {}, 0, 39, {{3, 3}, {4, 240}}, ""},
      {"SPACE_OBLIQUE vehicle 7", 39, "7\n", {}, -1, 39, {}, "7 is an illegal vehicle ID.\n"},
      {"SIMPLE_CONIC symmetric parallels", 54, "2\n-96 0 0\n0 0 0\n30 0 0\n-30 0 0\n", {}, -1, 54, {{15, 1.0}},
       "Invalid standard parallel(s).\n"},
      {"SIMPLE_CONIC one parallel on the equator", 54, "1\n-96 0 0\n0 0 0\n0 0 0\n", {}, -1, 54, {},
       "Invalid standard parallel(s).\n"},
      {"SIMPLE_CONIC three parallels", 54, "3\n", {}, -1, 54, {}, "Invalid number of standard parallels.\n"},
      {"EQUIDISTANT_CONIC checks before the meridian", 55, "2\n10 0 0\n-10 0 0\n", {}, -1, 55, {},
       "Invalid standard parallel(s).\n"},
      {"radius default of the sphere projections", 11, "-5\n\n\n\n\n", {}, 0, 11, {{1, 6370997.0}}, ""},
      {"radius default of GRINTEN", 51, "0\n\n\n\n", {}, 0, 51, {{1, 6370997.2}}, ""},
      {"EQUIDISTANT three parallels", 8, "3\n", {}, -1, 8, {}, "Illegal number of parallels\n"},
      {"EQUIDISTANT one parallel", 8, "1\n40 0 0\n-100 0 0\n\n\n\n", {{9, 1.0}}, 0, 8,
       {{3, 400000}, {5, -1000000}, {9, 0}}, ""},
      {"OBLIQUE_MERCATOR type 3", 53, "3\n", {}, -1, 53, {}, "Illegal projection type.\n"},
      {"OBLIQUE_MERCATOR type 2", 53, "2\n\n10 0 0\n20 0 0\n45\n1\n2\n", {}, 0, 53,
       {{3, 1.0}, {5, rad(100000)}, {4, 45}, {13, 1.0}}, ""},
      {"RSO refused", 47, "3\n", {{15, 2.0}}, -1, 47, {{15, 0}}, "Illegal option, must be 1 or 2\n"},
      {"CYLINDRICAL type 1", 30, "1\n10 0 0\n20 0 0\n", {{15, 5}}, 0, 30, {{7, 1.0}, {15, 0}}, ""},
      {"OLD___OBLIQUE_MERCA type 2", 22, "2\n0.5\n10 0 0\n20 0 0\n30\n1\n2\n", {}, 0, 22,
       {{7, 0.5}, {8, rad(100000)}, {12, 30}, {15, -1.0}}, ""},
      {"the British grid", 43, "", {}, 0, 43, {{3, 0.9996012449264526}, {5, -20000.0}, {8, -100000.0}}, ""},
      {"UTM with a zone asks nothing", 1, "", {}, 0, 1, {}, ""},
      {"GEOGRAPHIC has nothing to ask", 0, "", {}, 0, 0, {}, ""},
      {"21 has no prompts at all", 21, "", {}, -1, 21, {}, ""},
      {"a failing read", 3, "29 30 0\nabc\n", {}, -1, 3, {{3, 293000}}, "Error parsing degrees\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // UTM gets zone 33 because it asks for a point when it has no zone; the other projections run
    // with zone 0.
    const Prompted r = run(c.projection, c.answers, 1, c.projection == 1 ? 33 : 0, c.start);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.projection, c.projection_after);
    EXPECT_EQ(r.out, c.out);
    // The 1 added to the size of the value gives zeros a tolerance of 1e-9, where a purely
    // relative one would demand an exact match. For 2000000 the tolerance is about 0.002.
    for (auto [i, v] : c.expect) EXPECT_NEAR(r.p[i - 1], v, 1e-9 * (1 + std::fabs(v))) << "p" << i;
  }
}

// The common holds the central meridian in radians whatever form the projection's own parameter
// has, so the packed -963000 of projection 5 and the radian parameter of projection 29 are both
// compared with rad().
TEST(ParameterPrompts, CentralMeridianRecorded) {
  run(5, "-96 30 0\n\n\n\n");  // packed: a converted copy
  EXPECT_DOUBLE_EQ(prjcmn.central_meridian, rad(-963000));
  run(29, "12 0 0\n\n\n");  // radians: the value itself
  EXPECT_DOUBLE_EQ(prjcmn.central_meridian, rad(120000));
  // Cleared so that the value recorded by the run before cannot satisfy the next check.
  prjcmn.central_meridian = 0;
  run(42, "", 2);  // the New Zealand grid records 173 degrees in every mode
  EXPECT_DOUBLE_EQ(prjcmn.central_meridian, rad(1730000));
  prjcmn.central_meridian = 0;
  run(48, "", 2);  // ALASKA_E only in mode 1
  EXPECT_EQ(prjcmn.central_meridian, 0);
  run(48, "", 1);
  // This is -150 degrees in radians, a fixed value of the projection: the run was given no
  // answers.
  EXPECT_DOUBLE_EQ(prjcmn.central_meridian, -2.6179938779914944);
}

TEST(ParameterPrompts, ReportLines) {
  // The lines follow the order of p3 to p8. Packed angles are shown as degrees, minutes and
  // seconds, the two distances with five decimals.
  Prompted r = run(3, "", 2, 0, {{3, 293000}, {4, 453000}, {5, -960000}, {6, 230000}, {7, 1.5}, {8, -2}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "1st standard parallel                                   29 30 0.000\n"
            "2nd standard parallel                                   45 30 0.000\n"
            "central meridian                                       -96 0  0.000\n"
            "latitude of projection's origin                         23 0  0.000\n"
            "false easting (meters)                                 1.50000\n"
            "false northing (meters)                                -2.00000\n");
  // Projection 10 reports type 1, 32 type 2 with its view.
  r = run(10, "", 2, 0, {{1, 6370997}});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Projection type < 1 | 2 >" + std::string(29, ' ') + " 1");
  // p5 codes the view: NORTHPOLE is stored as 1 and EQUATORIAL as 0 by the prompts, and -1 is
  // reported as SOUTHPOLE.
  r = run(32, "", 2, 0, {{5, -1}});
  EXPECT_NE(r.out.find("View <EQUATORIAL | NORTHPOLE | SOUTHPOLE>              SOUTHPOLE\n"), std::string::npos) << r.out;
  r = run(38, "", 2, 0, {{6, -810652.3}});
  EXPECT_EQ(r.out, "Pole < NORTHPOLE | SOUTHPOLE >" + std::string(24, ' ') + " SOUTHPOLE\n");
  // 4.7 is reported as 4: the fraction is cut off, not rounded.
  r = run(39, "", 2, 0, {{3, 4.7}, {4, 12}});
  EXPECT_EQ(r.out, "LANDSAT vehicle ID (1,2,3,4,5)" + std::string(24, ' ') + " 4\n" + "Orbital path number (1-233)" +
                       std::string(27, ' ') + " 12\n");
  // A recorded choice that is none of the answers is refused.
  r = run(8, "", 2, 0, {{9, 0.5}});
  // The prompt stores 0 in p9 for one parallel. 0.5 is neither choice and gets the same message as
  // a wrong answer typed in mode 1.
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.out, "Illegal number of parallels\n");
  // SIMPLE_CONIC checks its parallels in every mode.
  r = run(54, "", 2, 0, {{5, rad(300000)}, {6, rad(-300000)}, {15, 1.0}});
  EXPECT_EQ(r.status, -1);
  EXPECT_NE(r.out.find("Invalid standard parallel(s).\n"), std::string::npos);
  // UTM reports a point only without a zone.
  r = run(1, "", 2, 17);
  // Zone 17 is enough to define the projection, so nothing is printed; with zone 0 the point in p3
  // and p4 is reported.
  EXPECT_EQ(r.out, "");
  r = run(1, "", 2, 0, {{3, 150000}});
  EXPECT_EQ(r.out.substr(0, 9), "longitude");
}

TEST(ParameterPrompts, TextAfterTheLastAnswerIsDropped) {
  // ALBERS takes six answers. The sixth line has words after its 0, and the seventh is there to
  // show that no further line is taken.
  prjtest::fresh({"29 30 0", "45 30 0", "-96 0 0", "23 0 0", "0", "0 and some text", "NEXT LINE"});
  LNTVOC(2);
  int32_t projection = 3, st = 0;
  double p[kPrjParameters] = {};
  PRJPAR(projection, p, 0, 1, 0, st);
  EXPECT_EQ(st, 0);
  int32_t cls = 0;
  // Peeks at the token that follows. End of line means that "and some text" was dropped and that
  // NEXT LINE has not been read, since either would show up here as a word.
  PRSPEK(1, cls, st);
  EXPECT_EQ(cls, tokclass::end_of_line);
  LNTVOC(0);
  // Report mode reads no line.
  prjtest::fresh({"untouched"});
  capture();
  PRJPAR(projection, p, 0, 2, 0, st);
  captured();
  // The line queued before the report is still waiting, so mode 2 took no input.
  EXPECT_EQ(prjtest::replies().size(), 1u);
}

}  // namespace
