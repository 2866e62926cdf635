// Workspaces end to end: TOVRAN through zemexec on a coverage of a PRE-7.0 workspace copied
// in a NEW session (its grid opens in gdalinfo), and TOVRAN in a PRE-7.0 session, which writes
// its grids with PRE-7.0 names and keeps the PRE-7.0 QIRO directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "wstest.h"

namespace {

using wstest::TempDir;
using wstest::contains;
namespace fs = std::filesystem;

wstest::Result zemexec(const std::string& dir, const std::string& line, const std::vector<std::string>& env) {
  wstest::spit(dir + "/commands", line + "\n");
  std::vector<std::string> e = env;
  e.push_back("ZEMBIN=" + wstest::kBin);
  return wstest::run({wstest::kBin + "/zemexec", "commands"}, dir, e);
}

TEST(WrksysEndToEnd, TovranOnACopiedPreSeventyWorkspace) {
  TempDir dir;
  wstest::build_file(dir / "pre", "pre70.zfx");
  auto r = wstest::drv({"copy", "pre", "copy"}, dir.path, {"ZEM_NAMES=NEW"});
  ASSERT_EQ(r.result(), 0) << r.out;
  r = zemexec(dir / "copy", "TOVRAN roads V # # # roadgrid 10", {"ZEM_NAMES=NEW"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "AOK")) << r.out;
  EXPECT_TRUE(fs::exists(dir / "copy/roadgrid/hdr.adf"));
  ASSERT_TRUE(fs::exists(dir / "copy/roadgrid/cells.tif"));
  const std::string info = dir / "gdalinfo.txt";
  const std::string cmd = "gdalinfo '" + (dir / "copy/roadgrid/cells.tif") + "' > '" + info + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "gdalinfo (gdal-bin) is needed: " << wstest::slurp(info);
  EXPECT_TRUE(contains(wstest::slurp(info), "Size is 5, 5")) << wstest::slurp(info);
}

// [COPY ... -WORKSPACE] in a macro, with the session's default NEW names: a PRE-7.0 workspace
// holding a coverage in a plain sub-directory is copied and converted whole, the copy gives 0
// and the macro goes on.
TEST(WrksysEndToEnd, MacroCopiesAPreSeventyWorkspaceWithANestedCoverage) {
  TempDir dir;
  wstest::build(dir / "pre", "workspace pre70\ncoverage top\n  arc 1\n    0 0\n    1 1\nend\n");
  wstest::build(dir / "other", "workspace pre70\ncoverage inner\n  arc 1\n    0 0\n    1 1\nend\n");
  fs::create_directories(dir / "pre/sub");
  fs::rename(dir / "other/inner", dir / "pre/sub/inner");
  ::unsetenv("ZEM_NAMES");
  wstest::spit(dir / "m.qex", "&TYPE copied [COPY pre copy -WORKSPACE]\n&TYPE after\n");
  auto r = wstest::run({wstest::kBin + "/zemexec", "m.qex"}, dir.path, {"ZEMBIN=" + wstest::kBin});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "copied 0\nafter\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "INFO : Workspace \"" + (dir / "copy") + "\" successfully converted...")) << r.out;
  for (const auto& f : {"copy/qiro/zem.dir", "copy/sub/qiro/zem.dir", "copy/sub/inner/arc.adf", "copy/top/tic.adf"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  for (const auto& name : wstest::file_names(dir / "copy"))
    EXPECT_TRUE(name == "log" || name.find('.') != std::string::npos) << name << " keeps a PRE-7.0 name";
}

TEST(WrksysEndToEnd, PreSeventySessionWritesPreSeventyGrids) {
  TempDir dir;
  wstest::build_file(dir / "pre", "pre70.zfx");
  auto r = zemexec(dir / "pre", "TOVRAN roads V # # # roadgrid 10", {"ZEM_NAMES=PRE70"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(dir / "pre/roadgrid/hdr"));
  EXPECT_TRUE(fs::exists(dir / "pre/roadgrid/cells.tif"));
  EXPECT_FALSE(fs::exists(dir / "pre/roadgrid/hdr.adf"));
  EXPECT_TRUE(fs::exists(dir / "pre/qiro/zemdr9"));
  EXPECT_FALSE(fs::exists(dir / "pre/qiro/zem.dir"));
  // A fresh workspace of a PRE-7.0 session is a PRE-7.0 one.
  wstest::copy_tree(dir / "pre/roads", dir / "fresh/roads");
  r = zemexec(dir / "fresh", "TOVRAN roads # # # # roadgrid 10", {"ZEM_NAMES=PRE70"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(dir / "fresh/roadgrid/hdr"));
}

}  // namespace
