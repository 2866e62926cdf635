// A process that ends before its datasets are complete leaves none of them under their names:
// ending through mobase's EXIT (the end hook removes them) or killed outright.
#include "mobase/exit.h"

#include <gtest/gtest.h>

#include <csignal>

#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/qiro.h"
#include "mofeat/qraw.h"
#include "workspace.h"

namespace {

using namespace mofeat;

// Starts a coverage with a few arcs, a PAT kept for it, and a raw data file inside it.
void half_a_coverage(const std::string& ws, const std::string& name, int32_t mode) {
  std::string cover = ws + "/" + name;
  int32_t st = 1, h = 0, unit = 0;
  COVCRE(Fstr(cover), mode, st);
  for (int i = 1; i <= 50; ++i) {
    const double xy[] = {0, 0, double(i), double(i)};
    PUTLIN(i, 2, xy);
  }
  COVCLS();
  INFDEF(Fstr(name + ".pat"), Fstr(ws + "/qiro"), Fstr("ZEM"), 0, h, st);
  const int32_t def[kItemDef] = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
  INFADI(h, Fstr("N"), Fstr(""), Fstr(""), def, kAddLast, st);
  int32_t rec = 7;
  INFPUT(h, 1, &rec, st);
  INFCLS(h);
  ICREAT(unit, Fstr(cover + "/raw.dat"), 4, st);
  IWRITE(unit, 1, &rec, 4, st);
}

using Death = Workspace;

TEST_F(Death, EndingThroughExitLeavesNoDataset) {
  auto child = [&] {
    half_a_coverage(ws_, "dead", kCovNew);
    // A temporary table, stored in the directory: erased at the end.
    Ftext<32> tmp("xyz");
    int32_t st = 1, h = 0;
    INFTMP(tmp, Fstr(at("qiro")), Fstr("ZEM"), st);
    INFDEF(tmp, Fstr(at("qiro")), Fstr("ZEM"), 0, h, st);
    INFCLS(h);
    // A table being written when the process ends is never stored.
    INFDEF(Fstr("open.tab"), Fstr(at("qiro")), Fstr("ZEM"), 0, h, st);
    EXIT(3);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(entries(), std::vector<std::string>{"qiro"});
  EXPECT_EQ(entries("qiro"), std::vector<std::string>{"zem.dir"});
  int32_t h = 0, n = 0, len = 0, st = 0;
  for (const char* t : {"dead.pat", "open.tab"}) {
    VIVIRU(Fstr(t), Fstr(at("qiro")), Fstr("ZEM"), 1, h, n, len, st);
    EXPECT_EQ(st, -1) << t;
  }
}

TEST_F(Death, KilledProcessLeavesNothingUnderTheFinalNames) {
  // An existing coverage that the killed process was replacing.
  int32_t st = 1;
  COVCRE(Fstr(at("kept")), kCovNew, st);
  const double xy[] = {1, 2, 3, 4};
  PUTLIN(1, 2, xy);
  COVCLS();
  EXTCOV(Fstr(at("kept")), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  const std::string before = bytes("kept/arc.adf");
  EXPECT_EXIT(
      {
        half_a_coverage(ws_, "dead", kCovNew);
        half_a_coverage(ws_, "kept", kCovReplace);
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_FALSE(exists("dead"));
  EXPECT_EQ(bytes("kept/arc.adf"), before);
  for (auto& e : entries()) EXPECT_TRUE(e == "kept" || e == "qiro" || e[0] == '.') << e;
  int32_t h = 0, n = 0, len = 0;
  VIVIRU(Fstr("dead.pat"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, n, len, st);
  EXPECT_EQ(st, -1);
  VIVIRU(Fstr("kept.pat"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, n, len, st);
  EXPECT_EQ(st, -1);
}

TEST_F(Death, TemporaryArcFileRemovedAndCompleteCoverageKept) {
  int32_t st = 1;
  COVCRE(Fstr(at("lines")), kCovNew, st);
  const double xy[] = {1, 2, 3, 4};
  PUTLIN(1, 2, xy);
  COVCLS();
  EXTCOV(Fstr(at("lines")), kExtBndTic, st);
  const std::string before = bytes("lines/arc.adf");
  auto child = [&] {
    int32_t unit = 0, s = 1;
    ARCCRE(unit, Fstr(at("lines")), 1, 2, s);
    ARCCLS(unit);
    if (!exists("lines/arc.tmp")) EXIT(9);
    // A coverage completed before the end stays.
    COVCRE(Fstr(at("done")), kCovNew, s);
    PUTLIN(1, 2, xy);
    COVCLS();
    EXTCOV(Fstr(at("done")), kExtBndTic, s);
    EXIT(s == 0 ? 0 : 8);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(exists("lines/arc.tmp"));
  EXPECT_EQ(bytes("lines/arc.adf"), before);
  EXPECT_TRUE(exists("done/arc.adf"));
  int32_t h = 0, n = 0, len = 0;
  VIVIRU(Fstr("done.tic"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, n, len, st);
  EXPECT_EQ(st, 0);
  INFCLS(h);
}

}  // namespace
