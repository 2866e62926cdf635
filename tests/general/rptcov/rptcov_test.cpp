// The coverage description on the coverage fixtures of zemfix: the DSC$ values by direct
// calls of RPTCOV and its getters, the printed description against a golden file, failures
// that must leave the previous description whole, the parallel lists at their limit and the
// edit-mask percentage.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "mofeat/covinfo.h"
#include "rptcov/rptcov.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

std::string scratch(const char* stem) {
  std::string t = std::string("/tmp/") + stem + ".XXXXXX";
  if (!mkdtemp(t.data())) ADD_FAILURE() << "mkdtemp";
  return t;
}

std::string text(int32_t code) {
  char b[128];
  RPTCHR(code, Fstr(b));
  return Fstr(b).str();
}

std::string list(int32_t code) {
  char b[1024];
  RPTCH2(code, Fstr(b));
  return Fstr(b).str();
}

int32_t integer(int32_t code) {
  int32_t v = -99;
  RPTINT(code, v);
  return v;
}

double real(int32_t code) {
  double v = -99;
  RPTDBL(code, v);
  return v;
}

int32_t describe(const std::string& path, int32_t print = 0) {
  int32_t status = -99;
  RPTCOV(Fstr(path), print, status);
  return status;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Rptcov : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = scratch("rptcov_test");
    zemfix::build_coverage_fixtures(dir_ + "/ws");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static std::string ws() { return dir_ + "/ws"; }
  static std::string dir_;
};
std::string Rptcov::dir_;

// Integer values of each fixture (code, value), with the route, annotation and region lists.
TEST_F(Rptcov, ValuesOfTheFixtures) {
  struct Case {
    const char* cover;
    std::vector<std::pair<int32_t, int32_t>> ints;
    std::vector<std::pair<int32_t, const char*>> lists;
  } cases[] = {
      // Polygons: the PAL with the universe; AREA, PERIMETER, LANDUSE, CLASS = 28 bytes.
      {"cov",
       {{4, 3}, {6, 2}, {8, 28}, {10, 0}, {13, 1}, {27, 2}, {5, 4}, {14, 1}, {15, 0}, {11, 0}, {16, 2}, {19, 0}, {25, 0}},
       {{1, ""}, {4, ""}, {6, ""}}},
      // Points: the attribute bytes count as point bytes.
      {"pts", {{6, 3}, {10, 4}, {8, 0}, {4, 0}, {13, 0}, {27, 0}, {16, 1}}, {}},
      // Preliminary polygons: no PAL, first record with AREA and PERIMETER.
      {"prelim", {{4, 2}, {8, 8}, {13, 0}, {27, 1}, {1, 1}, {2, 0}, {3, 1}}, {}},
      {"subs",
       {{19, 2}, {25, 2}, {7, 7}, {26, 2}, {11, 1}, {12, 1}, {22, 1}, {21, 0}, {1, 2}, {3, 3}, {2, 3}, {20, 4}},
       {{1, "R1,S2"},
        {2, "12,0"},
        {3, "7,3"},
        {4, "-,STREETS"},
        {5, "2,5"},
        {10, ".FALSE.,.TRUE."},
        {6, "PARCELS,ZONES"},
        {7, "2,4"},
        {8, "4,4"},
        {9, "2,1"},
        {11, ".TRUE.,.FALSE."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cover);
    ASSERT_EQ(describe(ws() + "/" + c.cover), 0);
    EXPECT_EQ(RPTVLD(), 1);
    EXPECT_EQ(text(1), c.cover);
    EXPECT_EQ(text(2), ws() + "/" + c.cover);
    for (auto [code, value] : c.ints) EXPECT_EQ(integer(code), value) << "code " << code;
    for (auto [code, value] : c.lists) EXPECT_EQ(list(code), value) << "list " << code;
  }
}

TEST_F(Rptcov, TolerancesAndBox) {
  ASSERT_EQ(describe(ws() + "/cov"), 0);
  EXPECT_DOUBLE_EQ(real(1), 0.002);
  EXPECT_DOUBLE_EQ(real(2), 0.5);
  const double box[4] = {0, 0, 20, 10};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(real(3 + i), box[i]);
}

// The highest node number is counted only for the printed description.
TEST_F(Rptcov, NodesWithoutATableNeedThePrintFlag) {
  ASSERT_EQ(describe(ws() + "/prelim"), 0);
  EXPECT_EQ(integer(2), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(describe(ws() + "/prelim", 1), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(integer(2), 2);
  EXPECT_NE(out.find("Use BUILD or CLEAN to create Topology from Preliminary POLYGONS."), std::string::npos) << out;
  EXPECT_NE(out.find("POLYGONS                           2                  8             Preliminary"),
            std::string::npos)
      << out;
}

// The polygon coverage and the coverage of subclasses, named as a user in the workspace would.
TEST_F(Rptcov, PrintedDescriptionMatchesTheGoldenFile) {
  const fs::path here = fs::current_path();
  fs::current_path(ws());
  testing::internal::CaptureStdout();
  const int32_t polygons = describe("cov", 1), subclasses = describe("subs", 1);
  const std::string out = testing::internal::GetCapturedStdout();
  fs::current_path(here);
  EXPECT_EQ(polygons, 0);
  EXPECT_EQ(subclasses, 0);
  EXPECT_EQ(out, slurp(MORVANE_SOURCE_DIR "/tests/general/rptcov/reports.txt"));
}

// A name that is no coverage leaves the previous description, made-flag included; the message
// comes only with the print flag.
TEST_F(Rptcov, NotACoverageKeepsThePreviousDescription) {
  ASSERT_EQ(describe(ws() + "/subs"), 0);
  fs::create_directories(ws() + "/plain");
  for (const char* name : {"plain", "missing", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(describe(ws() + "/" + name), -1);
    EXPECT_EQ(RPTVLD(), 1);
    EXPECT_EQ(text(1), "subs");
    EXPECT_EQ(integer(19), 2);
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(describe("nowhere_cov", 1), -1);
  const std::string shown = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Coverage nowhere_cov not found"), std::string::npos) << shown;
}

// A subclass table that does not open fails the description: nothing of the new coverage
// replaces the previous one, not even its name.
TEST_F(Rptcov, FailedSubclassLeavesTheBlockWhole) {
  const std::string other = dir_ + "/broken";
  zemfix::build(zemfix::parse("coverage bad\n  arc 1\n    0 0, 1 1\nend\n"
                              "table bad.ratr1\n  item ID 4 5 B 0\n  rows\n    1\nend\n",
                              "broken fixture"),
                other);
  for (const auto& e : fs::directory_iterator(other + "/qiro"))
    if (e.path().extension() == ".dat") fs::resize_file(e.path(), 8);
  ASSERT_EQ(describe(ws() + "/subs"), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(describe(other + "/bad"), -1);
  const std::string shown = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Error opening RAT file for subclass r1."), std::string::npos) << shown;
  EXPECT_EQ(text(1), "subs");
  EXPECT_EQ(text(2), ws() + "/subs");
  EXPECT_EQ(list(1), "R1,S2");
  EXPECT_EQ(integer(1), 2);
}

// Route systems beyond 1024 characters of names: the names, route and section lists stop at
// the same entry; the count of route systems is whole.
TEST_F(Rptcov, ParallelListsStopTogether) {
  const std::string other = dir_ + "/long";
  std::string d = "coverage many\n  arc 1\n    0 0, 1 1\nend\n";
  for (int i = 1; i <= 70; ++i) {
    char sub[16];
    std::snprintf(sub, sizeof sub, "routesystem%04d", i);
    d += std::string("table many.rat") + sub + "\n  item ID 4 5 B 0\n  rows\n    1\nend\n";
  }
  zemfix::build(zemfix::parse(d, "long fixture"), other);
  ASSERT_EQ(describe(other + "/many"), 0);
  EXPECT_EQ(integer(19), 70);
  auto entries = [](const std::string& l) { return std::count(l.begin(), l.end(), ',') + 1; };
  const std::string names = list(1), routes = list(2), sections = list(3);
  EXPECT_LE(names.size(), 1024u);
  EXPECT_EQ(entries(names), 64);
  EXPECT_EQ(entries(routes), 64);
  EXPECT_EQ(entries(sections), 64);
  EXPECT_EQ(names.substr(names.size() - 15), "ROUTESYSTEM0064");
}

// 501 annotation subclasses: one warning, the first 500 described.
TEST_F(Rptcov, FiveHundredAndOneAnnotationSubclasses) {
  const std::string other = dir_ + "/annos";
  zemfix::build(zemfix::parse("coverage lots\n  arc 1\n    0 0, 1 1\nend\n", "annotation fixture"), other);
  const double at[2] = {0, 0};
  for (int i = 1; i <= 501; ++i) {
    char sub[8];
    std::snprintf(sub, sizeof sub, "a%03d", i);
    int32_t st = 0;
    ANOWRT(Fstr(other + "/lots"), Fstr(std::string(sub)), 1, at, st);
    ASSERT_EQ(st, 0);
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(describe(other + "/lots"), 0);
  const std::string shown = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  const std::string warning = "Maximum number of annotation subclasses exceeded.";
  ASSERT_NE(shown.find(warning), std::string::npos) << shown;
  EXPECT_EQ(shown.find(warning, shown.find(warning) + 1), std::string::npos) << shown;
  EXPECT_NE(shown.find("Only first 500 subclasses are displayed."), std::string::npos) << shown;
  EXPECT_EQ(integer(25), 500);
  EXPECT_EQ(integer(7), 500);
  // The names list holds whole entries only, within its 1024 characters.
  const std::string names = list(4);
  EXPECT_LE(names.size(), 1024u);
  EXPECT_EQ(names.substr(0, 10), "A001,A002,");
  const std::string counts = list(5), flags = list(10);
  EXPECT_EQ(std::count(names.begin(), names.end(), ','), std::count(counts.begin(), counts.end(), ','));
  EXPECT_EQ(std::count(names.begin(), names.end(), ','), std::count(flags.begin(), flags.end(), ','));
}

// Masks covering more than the boundary show 100 percent; a quarter shows 25.
TEST_F(Rptcov, MaskPercentage) {
  const std::string other = dir_ + "/masks";
  zemfix::build(zemfix::parse("coverage over double\n  arc 1\n    0 0, 10 10\n  bnd 0 0 10 10\nend\n", "mask fixture"),
                other);
  const double boxes[8] = {0, 0, 10, 10, 0, 0, 10, 10};
  int32_t st = 0;
  MSKWRT(Fstr(other + "/over"), 2, boxes, st);
  ASSERT_EQ(st, 0);
  struct Case {
    std::string cover;
    const char* line;
  } cases[] = {{other + "/over", "Coverage is 100% covered by edit masks, BUILD or CLEAN to restore topology"},
               {ws() + "/subs", "Coverage is 25% covered by edit masks, BUILD or CLEAN to restore topology"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(describe(c.cover, 1), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_EQ(integer(11), 1);
  }
}

TEST(RptcovGetters, CodesOutsideTheirRangeEndTheCommand) {
  struct Case {
    const char* getter;
    int32_t code;
  } cases[] = {{"RPTINT", 0}, {"RPTINT", 17}, {"RPTINT", 18}, {"RPTINT", 28}, {"RPTDBL", 7},
               {"RPTCHR", 3}, {"RPTCH2", 0},  {"RPTCH2", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.getter) + " " + std::to_string(c.code));
    const std::string g = c.getter;
    auto call = [&] {
      ::dup2(2, 1);
      char b[1024];
      int32_t i = 0;
      double d = 0;
      if (g == "RPTINT") RPTINT(c.code, i);
      if (g == "RPTDBL") RPTDBL(c.code, d);
      if (g == "RPTCHR") RPTCHR(c.code, Fstr(b, 128));
      if (g == "RPTCH2") RPTCH2(c.code, Fstr(b));
    };
    EXPECT_DEATH(call(), "Invalid CODE \\(" + g + "\\)");
  }
}

// The part that travels to a started command, and the made-flag that does not.
TEST_F(Rptcov, TravellingPartAndMadeFlag) {
  ASSERT_EQ(describe(ws() + "/cov"), 0);
  RptcovPart part;
  RPTCSV(part);
  ASSERT_EQ(describe(ws() + "/pts"), 0);
  RPTCLR();
  EXPECT_EQ(RPTVLD(), 0);
  RPTCLD(part);
  EXPECT_EQ(RPTVLD(), 0);
  EXPECT_EQ(text(1), "cov");
  EXPECT_EQ(integer(4), 3);
  EXPECT_DOUBLE_EQ(real(1), 0.002);
}

}  // namespace
