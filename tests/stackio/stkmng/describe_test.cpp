// The image, grid, stack and TIN describers on zemfix fixtures: the blocks they fill, the
// messages of stacks that cannot be described, the printed stack and TIN descriptions against
// golden files (TIN through a stand-in of the TIN services), and the getters' code checks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mogridio/gdesc.h"
#include "mogridio/stkquery.h"
#include "stkmng/rpt.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that golden files compare byte for byte. A file that cannot be opened gives
// an empty string.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Describe : public ::testing::Test {
 protected:
  // Runs once for the whole suite: the base library is set up before any describer is called, and
  // the tests share one set of fixtures in a temporary folder.
  static void SetUpTestSuite() {
    int32_t st = 0;
    BASEINIT(st);
    char tmpl[] = "/tmp/stkmng.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ws_ = dir_ + "/ws";
    fs::create_directories(ws_);
    zemfix::build_grid_fixtures(ws_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static std::string at(const std::string& name) { return ws_ + "/" + name; }
  // A describer's status and what it printed.
  template <typename F>
  static std::pair<int32_t, std::string> run(F describer, const std::string& name, int32_t print) {
    // Neither 0 nor -1, so a describer that leaves the status unset cannot pass for either
    // outcome.
    int32_t status = 99;
    testing::internal::CaptureStdout();
    describer(Fstr(name), print, status);
    // Braces evaluate from left to right, and the call is already done, so status holds the
    // describer's answer.
    return {status, testing::internal::GetCapturedStdout()};
  }
  static std::string dir_, ws_;
};
std::string Describe::dir_, Describe::ws_;

// The getters read the block left by the last description, so the matching describer has to run
// first. The same holds for dbl and integer, which start from -1 to expose a getter that writes
// nothing.
std::string text(void (*getter)(const int32_t&, Fstr), int32_t code) {
  Ftext<200> t;
  getter(code, t);
  return t.str();
}
double dbl(void (*getter)(const int32_t&, double&), int32_t code) {
  double v = -1;
  getter(code, v);
  return v;
}
int32_t integer(void (*getter)(const int32_t&, int32_t&), int32_t code) {
  int32_t v = -1;
  getter(code, v);
  return v;
}

TEST_F(Describe, GridFillsTheGridBlockWithItsValueTable) {
  // The upper-case name is deliberate: the fixture is found as "ig", and the getters below must
  // give that spelling.
  auto [st, out] = run(RPTGRD, at("IG"), 0);
  ASSERT_EQ(st, 0) << out;
  EXPECT_EQ(RPGVLD(), 1);
  // The name's last component is lower-cased into the full path.
  EXPECT_EQ(text(RPGCHR, 1), "ig");
  EXPECT_EQ(text(RPGCHR, 2), at("ig"));
  const std::vector<int32_t> ints = {3, 2, 3, 1, 8};  // columns, rows, classes, type, bytes
  // Getter codes count from 1, the vector from 0.
  for (int32_t c = 1; c <= 5; ++c) EXPECT_EQ(integer(RPGINT, c), ints[c - 1]) << c;
  // The box agrees with the size: 100 + 3*10 = 130 and 200 + 2*20 = 240.
  const std::vector<double> dbls = {10, 20, 100, 200, 130, 240, 1, 3, 2.4, 0.8};
  for (int32_t c = 1; c <= 10; ++c) EXPECT_NEAR(dbl(RPGDBL, c), dbls[c - 1], 1e-9) << c;
  // A float grid has no value table.
  ASSERT_EQ(run(RPTGRD, at("fg"), 0).first, 0);
  // Type 2 marks the float grid, where the integer grid gave 1. The zeros also show that the 3
  // classes and 8 bytes of the earlier description are gone.
  EXPECT_EQ(integer(RPGINT, 4), 2);
  EXPECT_EQ(integer(RPGINT, 3), 0);
  EXPECT_EQ(integer(RPGINT, 5), 0);
}

TEST_F(Describe, FailedDescriptionsDropTheirMadeFlag) {
  struct Case {
    void (*describer)(Fstr, const int32_t&, int32_t&);
    int32_t (*made)();
    const char* good;
    const char* message;
  };
  // A grid also serves as the good image, since the image describer accepts one.
  const Case cases[] = {
      {RPTGRD, RPGVLD, "ig", "Unable to describe grid "},
      {RPTSTK, RPKVLD, "st", "Unable to describe stack "},
      {RPTIMG, RPIVLD, "ig", "Unable to describe image "},
  };
  for (const Case& c : cases) {
    // A successful description comes first, so that the flag is 1 and its later 0 can only come
    // from the failure.
    ASSERT_EQ(run(c.describer, at(c.good), 0).first, 0) << c.good;
    ASSERT_EQ(c.made(), 1);
    // Without the print flag nothing is said; with it, the kind's message names the name.
    auto quiet = run(c.describer, at("none"), 0);
    EXPECT_EQ(quiet.first, -1);
    EXPECT_EQ(c.made(), 0) << c.message;
    auto loud = run(c.describer, at("none"), 1);
    EXPECT_EQ(loud.first, -1);
    EXPECT_NE(loud.second.find(c.message + at("none")), std::string::npos) << loud.second;
  }
}

TEST_F(Describe, StackValuesAndItsPrintedDescription) {
  auto [st, out] = run(RPTSTK, at("st"), 1);
  ASSERT_EQ(st, 0) << out;
  EXPECT_EQ(RPKVLD(), 1);
  EXPECT_EQ(text(RPKCHR, 1), "st");
  // Common area 10..30 x 0..20 of 10-unit cells; a float layer makes the stack float.
  const std::vector<int32_t> ints = {2, 2, 2, 2, 20};
  for (int32_t c = 1; c <= 5; ++c) EXPECT_EQ(integer(RPKINT, c), ints[c - 1]) << c;
  // Cell size, then the box. The common area is 20 units wide and high, which at 10 units a cell
  // gives the 2 by 2 above.
  const std::vector<double> dbls = {10, 10, 10, 0, 30, 20};
  for (int32_t c = 1; c <= 6; ++c) EXPECT_EQ(dbl(RPKDBL, c), dbls[c - 1]) << c;
  // The golden file holds the lines after the title, which is centred on the full path.
  const size_t end = out.find('\n');
  ASSERT_NE(end, std::string::npos);
  // Only the first 79 characters of the title are compared, as the temporary path can make it
  // longer than that. The path also differs between runs, which keeps the title out of the golden
  // file.
  EXPECT_NE(out.substr(0, end).find(("Description of Stack " + at("st")).substr(0, 79)), std::string::npos) << out;
  EXPECT_EQ(out.substr(end + 1), slurp(STKMNG_GOLDEN "/stack.txt"));
}

TEST_F(Describe, StacksThatCannotBeDescribed) {
  struct Case {
    const char* name;
    const char* message;  // after the expanded name; empty: no message
  };
  // "noindex" fails without a word, and a grid is reported as a stack that was not found.
  const Case cases[] = {
      {"apart", "The layers in the stack %s have no common area."},
      {"none", "Stack %s not found"},
      {"noindex", ""},
      {"ig", "Stack %s not found"},
  };
  for (const Case& c : cases) {
    int32_t type = 0, size[2] = {0, 0}, layers = 0, bytes = 0;
    double cell[2] = {0, 0}, box[4] = {0, 0, 0, 0};
    testing::internal::CaptureStdout();
    // Called directly rather than through RPTSTK, so the captured text is what StakDescribe itself
    // prints.
    const int32_t r = StakDescribe(at(c.name).c_str(), &type, cell, size, box, &layers, &bytes);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -1) << c.name;
    std::string m = c.message;
    if (m.empty()) {
      EXPECT_EQ(out, "") << c.name;
    } else {
      m.replace(m.find("%s"), 2, at(c.name));
      EXPECT_NE(out.find(m), std::string::npos) << c.name << "\n" << out;
    }
  }
  // The describer keeps the stack values unavailable.
  ASSERT_EQ(run(RPTSTK, at("st"), 0).first, 0);
  EXPECT_EQ(run(RPTSTK, at("apart"), 0).first, -1);
  EXPECT_EQ(RPKVLD(), 0);
}

TEST_F(Describe, PrintedStackDataTypeByCode) {
  // The box is 10 wide and 5 high, so cells of 2.5 give 4 columns and 2 rows; size holds the rows
  // first.
  const double cell[2] = {2.5, 2.5}, box[4] = {0, 0, 10, 5};
  const int32_t size[2] = {2, 4};
  for (auto [type, shown] : std::vector<std::pair<int32_t, std::string>>{
           {1, "Data Type:   Integer\n"}, {2, "Data Type:   Floating Point\n"}, {7, "Data Type:\n"}}) {
    int32_t status = 9;
    testing::internal::CaptureStdout();
    PRTSTK(Fstr("s"), type, cell, size, box, 3, 12, status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // The leading newline ties the label to the start of a line. For type 7 the text ends right
    // after the colon, so an unknown code must print the label and nothing else.
    EXPECT_NE(out.find("\n" + shown), std::string::npos) << type << "\n" << out;
  }
}

// The TIN services' stand-in: one TIN, "tin1", whose version the test sets.
float g_version = 7.01f;
// Set by tin_open and cleared by tin_close, which fails when no TIN is open.
bool g_open = false;
void tin_init() {}
void tin_open(Fstr name, const int32_t&, int32_t& status) {
  // The slash means that a bare "tin1" is not enough: the describer must have expanded the name to
  // a path before opening it.
  g_open = name.str().ends_with("/tin1");
  status = g_open ? 0 : -1;
}
// The code decides what value points to: four doubles for 6, a float for 9, 10 and 12, an int32_t
// for 13 and 14. Other codes leave it untouched.
void tin_property(const int32_t& code, void* value) {
  switch (code) {
    case 6: {
      const double box[4] = {1.5, 2.25, 101.5, 52.25};
      std::memcpy(value, box, sizeof box);
      break;
    }
    case 9: *static_cast<float*>(value) = -3.5f; break;
    case 10: *static_cast<float*>(value) = 812.125f; break;
    case 12: *static_cast<float*>(value) = g_version; break;
    case 13: *static_cast<int32_t*>(value) = 96; break;
    case 14: *static_cast<int32_t*>(value) = 60; break;
  }
}
void tin_close(int32_t& status) {
  status = g_open ? 0 : -1;
  g_open = false;
}

TEST_F(Describe, TinThroughTheTinServices) {
  // The services table is shared by the whole process, so it is kept here and put back at the end.
  const TinServices saved = tin_services();
  tin_services() = TinServices{tin_init, tin_open, tin_property, tin_close};
  // Versions as the TIN library gives them: the heading shows their two digits.
  for (auto [version, digits] : std::vector<std::pair<float, std::string>>{{7.01f, "7.0"}, {6.1f, "6.1"}, {7.0f, "7.0"}}) {
    g_version = version;
    auto [st, out] = run(RPTTIN, "tin1", 1);
    ASSERT_EQ(st, 0) << out;
    const size_t end = out.find('\n');
    EXPECT_NE(out.substr(0, end).find("Description of " + digits + " TIN tin1"), std::string::npos) << out;
    if (version == 7.01f) {
      // The golden file was made for version 7.01 only. It covers the title too, because the name
      // printed there is the bare "tin1" without a temporary path.
      EXPECT_EQ(out, slurp(STKMNG_GOLDEN "/tin.txt"));
    }
  }
  EXPECT_EQ(RTIVLD(), 1);
  EXPECT_EQ(text(RTICHR, 1), "tin1");
  EXPECT_EQ(integer(RTIINT, 1), 60);
  EXPECT_EQ(integer(RTIINT, 2), 96);
  float z = 0;
  RTIRL(2, z);
  EXPECT_EQ(z, 812.125f);
  EXPECT_EQ(dbl(RTIDBL, 4), 52.25);
  // A TIN that cannot be loaded is reported with or without the print flag and keeps the
  // earlier description.
  for (int32_t print : {0, 1}) {
    auto [st, out] = run(RPTTIN, "other", print);
    EXPECT_EQ(st, -1);
    EXPECT_NE(out.find("Unable to load environment for other"), std::string::npos) << out;
    EXPECT_EQ(RTIVLD(), 1);
    EXPECT_EQ(text(RTICHR, 1), "tin1");
  }
  tin_services() = saved;
  // Without a TIN library no TIN loads.
  EXPECT_EQ(run(RPTTIN, "tin1", 0).first, -1);
}

TEST_F(Describe, ImageOfAGridNamesTheGridFormat) {
  auto [st, out] = run(RPTIMG, at("ig"), 0);
  ASSERT_EQ(st, 0) << out;
  EXPECT_EQ(text(RPICHR, 1), "ig");
  EXPECT_EQ(text(RPICHR, 3), "GRID");
  EXPECT_EQ(integer(RPIINT, 2), 3);
  EXPECT_EQ(integer(RPIINT, 3), 2);
  EXPECT_EQ(dbl(RPIDBL, 9), 10);
  EXPECT_EQ(dbl(RPIDBL, 10), 20);
  // These three values are not fixed by the fixture, so any of the three allowed words is
  // accepted.
  for (int32_t c : {5, 6, 7}) {
    const std::string v = text(RPICHR, c);
    EXPECT_TRUE(v == ".TRUE." || v == ".FALSE." || v == "UNKNOWN") << c << " " << v;
  }
}

// EXPECT_EXIT matches against standard error only, so the child sends its standard output there
// before the call.
void to_stderr() { ::dup2(2, 1); }

TEST(DescribeDeathTest, GetterCodesOutsideTheirRange) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    void (*call)();
    const char* message;
  };
  // The codes lie just outside the ranges: RPGDBL answers 10 in the grid test and must refuse 11.
  // The parentheses are escaped because the message is matched as a regular expression.
  const Case cases[] = {
      {[] { int32_t v; RPIINT(5, v); }, "Invalid CODE \\(RPIINT\\)"},
      {[] { double v; RPIDBL(0, v); }, "Invalid CODE \\(RPIDBL\\)"},
      {[] { Ftext<8> t; RPICHR(8, t); }, "Invalid CODE \\(RPICHR\\)"},
      {[] { int32_t v; RTIINT(3, v); }, "Invalid CODE \\(RTIINT\\)"},
      {[] { float v; RTIRL(3, v); }, "Invalid CODE \\(RTIRL\\)"},
      {[] { double v; RTIDBL(5, v); }, "Invalid CODE \\(RTIDBL\\)"},
      {[] { Ftext<8> t; RTICHR(3, t); }, "Invalid CODE \\(RTICHR\\)"},
      {[] { int32_t v; RPKINT(6, v); }, "Invalid CODE \\(RPKINT\\)"},
      {[] { double v; RPKDBL(7, v); }, "Invalid CODE \\(RPKDBL\\)"},
      {[] { Ftext<8> t; RPKCHR(0, t); }, "Invalid CODE \\(RPKCHR\\)"},
      {[] { int32_t v; RPGINT(6, v); }, "Invalid CODE \\(RPGINT\\)"},
      {[] { double v; RPGDBL(11, v); }, "Invalid CODE \\(RPGDBL\\)"},
      {[] { Ftext<8> t; RPGCHR(3, t); }, "Invalid CODE \\(RPGCHR\\)"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(
        {
          to_stderr();
          c.call();
        },
        ::testing::ExitedWithCode(1), c.message);
}

}  // namespace
