// The feature library's workspace services: the workspace test, QIRO directories set up for a
// new workspace and for a registered dataset (in the right convention, never mixed), the
// coverage and table tests, the TIC and BND templates; and coverages and tables of a PRE-7.0
// workspace keeping its names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mobase/base.h"
#include "mobase/wsnames.h"
#include "mofeat/feat.h"
#include "mofeat/qiro.h"
#include "mofeat/wrk.h"
#include "workspace.h"
#include "zemfix/zemfix.h"

namespace fs = std::filesystem;

namespace {

const char* const kLine = R"(
coverage roads double
  arc 1
    3 23
    47 23
  table aat
    item V      4   5  B  0
    rows
      5
  end
end
)";

class MofeatWrk : public Workspace {
 protected:
  void SetUp() override {
    Workspace::SetUp();
    int32_t st = 0;
    BASEINIT(st);
    FEATINIT(st);
    ::unsetenv("ZEM_NAMES");
  }
  void TearDown() override {
    ::unsetenv("ZEM_NAMES");
    Workspace::TearDown();
  }
  void build(const std::string& ws, const std::string& text) {
    zemfix::build(zemfix::parse(text, "fixture"), at(ws));
  }
  int32_t flags(const std::string& rel) {
    int32_t f = -1;
    WRKEXI(Fstr(at(rel)), f);
    return f;
  }
};

TEST_F(MofeatWrk, CreiftSetsUpTheQiroDirectoryInTheSessionsConvention) {
  fs::create_directories(at("a"));
  fs::create_directories(at("b"));
  EXPECT_EQ(flags("a"), 0);
  int32_t st = 1;
  CREIFT(Fstr(at("a/DUMMY")), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(flags("a"), 1);
  EXPECT_TRUE(exists("a/qiro/zem.dir"));
  ::setenv("ZEM_NAMES", "PRE70", 1);
  EXPECT_EQ(creiftC(at("b/DUMMY").c_str()), 0);
  EXPECT_TRUE(exists("b/qiro/zemdr9"));
  EXPECT_FALSE(exists("b/qiro/zem.dir"));
  EXPECT_EQ(creiftC(at("b/DUMMY").c_str()), 0) << "set up already: left as it is";
  EXPECT_EQ(creiftC(at("missing/DUMMY").c_str()), -1);
  // The empty directory file is one the library reads.
  int32_t h = 0, n = 0, len = 0;
  VIVIRU(Fstr("none"), Fstr(at("b/qiro")), Fstr("ZEM"), 1, h, n, len, st);
  EXPECT_EQ(st, -1) << "no such table, and no corrupt directory";
}

TEST_F(MofeatWrk, CoverageAndTableTests) {
  build("ws", kLine);
  int32_t e = -1;
  CEXIST(Fstr(at("ws/roads")), e);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(cexistC(at("ws/ROADS").c_str()), 1) << "coverage names are lower case";
  EXPECT_EQ(cexistC(at("ws/qiro").c_str()), 0);
  EXPECT_EQ(cexistC(at("ws/none").c_str()), 0);
  INFEXF(Fstr("roads.tic"), Fstr(at("ws/qiro")), Fstr("ZEM"), e);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(infexfC("ROADS.AAT", at("ws/qiro").c_str(), "zem"), 1);
  EXPECT_EQ(infexfC("roads.pat", at("ws/qiro").c_str(), "ZEM"), 0);
  EXPECT_EQ(infexfC("roads.tic", at("nowhere").c_str(), "ZEM"), 0);
}

TEST_F(MofeatWrk, BldexsBuildsTheTicAndBndTables) {
  build("ws", kLine);
  int32_t st = 0;
  INFERS(Fstr("roads.tic"), Fstr(at("ws/qiro")), Fstr("ZEM"), st);
  INFERS(Fstr("roads.bnd"), Fstr(at("ws/qiro")), Fstr("ZEM"), st);
  EXPECT_EQ(infexfC("roads.tic", at("ws/qiro").c_str(), "ZEM"), 0);
  Ftext<16> work;
  BLDEXS(Fstr(at("ws/roads")), Fstr(at("ws/roads")), 4, Fstr("roads"), Fstr("roads.tic"), work, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(infexfC("roads.tic", at("ws/qiro").c_str(), "ZEM"), 1);
  EXPECT_EQ(infexfC("roads.bnd", at("ws/qiro").c_str(), "ZEM"), 1);
}

TEST_F(MofeatWrk, ExqiroRegistersADatasetInItsOwnConvention) {
  build("ws", kLine);
  // Moved into a plain directory: the directory becomes a workspace of the coverage's kind.
  fs::create_directories(at("pre/roads"));
  for (const char* f : {"arc", "dbltic"}) fs::copy_file(at(std::string("ws/roads/") + f + ".adf"), at(std::string("pre/roads/") + f));
  fs::create_directories(at("new"));
  fs::copy(at("ws/roads"), at("new/roads"));
  int32_t st = 1;
  EXQIRO(Fstr(at("new/roads")), st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(exists("new/qiro/zem.dir"));
  EXQIRO(Fstr(at("pre/roads")), st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(exists("pre/qiro/zemdr9"));
  // A dataset of the other convention than its workspace is refused: one workspace, one
  // convention.
  fs::copy(at("ws/roads"), at("pre/newer"));
  ::testing::internal::CaptureStdout();
  EXQIRO(Fstr(at("pre/newer")), st);
  std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, -2);
  EXPECT_NE(said.find(at("pre/newer")), std::string::npos) << said;
  EXQIRO(Fstr(at("pre/missing")), st);
  EXPECT_EQ(st, -1);
  put_bytes("ws/qiro/zem.dir", "not a directory file");
  ::testing::internal::CaptureStdout();
  EXQIRO(Fstr(at("ws/roads")), st);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, -4);
  RESETQIRO83();
}

// A PRE-7.0 workspace keeps its names when coverages and tables are written into it, also
// in a NEW session; a fresh workspace in a PRE-7.0 session is PRE-7.0.
TEST_F(MofeatWrk, PreSeventyWorkspacesKeepTheirNames) {
  build("pre", std::string("workspace pre70\n") + kLine);
  EXPECT_EQ(entries("pre/roads"), (std::vector<std::string>{"arc", "bnd", "dbltic"}));
  EXPECT_EQ(entries("pre/qiro"), (std::vector<std::string>{"zem001dat", "zem002dat", "zem003dat", "zemdr9"}));
  build("pre", "table more\n  item V 4 5 B 0\n  rows\n    1\nend\n");
  EXPECT_TRUE(exists("pre/qiro/zem004dat"));
  EXPECT_FALSE(exists("pre/qiro/zem.dir"));
  ::setenv("ZEM_NAMES", "PRE70", 1);
  build("fresh", kLine);
  EXPECT_TRUE(exists("fresh/roads/arc"));
  EXPECT_TRUE(exists("fresh/qiro/zemdr9"));
  ::unsetenv("ZEM_NAMES");
  zemfix::Dataset d = zemfix::read_dataset(at("fresh"), "roads");
  EXPECT_EQ(d.cover.arcs.size(), 1u);
  ASSERT_EQ(d.cover.tables.size(), 1u);
  EXPECT_EQ(d.cover.tables[0].rows[0][0], "5");
}

}  // namespace
