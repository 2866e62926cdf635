// What can go wrong in a conversion or a copy: a rename or a write that fails at every place
// in turn, an interrupt, symbolic links to files outside the workspace, and users without
// write access (run as the unprivileged user 65534).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mofeat/wrk.h"
#include "wstest.h"

namespace {

using wstest::TempDir;
using wstest::contains;
using wstest::count;
using wstest::drv;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const char* const kRestore = "ERROR: Process failed - data must be restored from backup";
const char* const kIntact = "ERROR: Process failed - data still intact";

// The PRE-7.0 fixture, built once for the whole suite.
class WrksysFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new TempDir;
    wstest::build_file(*fixture_ / "pre", "pre70.zfx");
    wstest::copy_tree(*fixture_ / "pre", *fixture_ / "done");
    auto r = drv({"convert", "done", "2"}, fixture_->path);
    ASSERT_EQ(r.result(), 0) << r.out;
  }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
  }
  // A fresh copy of the PRE-7.0 fixture in dir/ws.
  static void fresh(const TempDir& dir) { wstest::copy_tree(*fixture_ / "pre", dir / "ws"); }
  static std::string converted() { return *fixture_ / "done"; }

  // The feature library reads the QIRO directory file it finds and its tables' records.
  static void expect_readable_directory(const std::string& qiro, const std::string& what) {
    wstest::libraries();
    ::testing::internal::CaptureStdout();
    const int32_t found = infexfC("landuse", qiro.c_str(), "ZEM") + infexfC("history", qiro.c_str(), "ZEM");
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(found, 2) << what << ": " << said;
  }

  static TempDir* fixture_;
};
TempDir* WrksysFaults::fixture_ = nullptr;

// A conversion whose n-th rename (or write) fails, for every n: it ends with one of the two
// lines, loses no file (a rename never goes over one) and leaves a directory file that the
// feature library reads. The run after the last fault converts completely.
void every_fault(const char* kind, const std::string& converted, void (*fresh)(const TempDir&),
                 void (*readable)(const std::string&, const std::string&)) {
  for (int n = 1; n <= 400; ++n) {
    TempDir dir;
    fresh(dir);
    const size_t files = wstest::file_names(dir / "ws").size();
    auto r = drv({"convert", "ws", "2"}, dir.path, {std::string("ZEM_FAULT=") + kind + ":" + std::to_string(n)});
    const std::string what = std::string(kind) + ":" + std::to_string(n);
    if (!contains(r.err, "ZEM_FAULT:")) {
      EXPECT_EQ(r.result(), 0) << what << "\n" << r.out;
      EXPECT_EQ(wstest::tree(dir / "ws"), wstest::tree(converted)) << what;
      EXPECT_GT(n, 1) << "no " << kind << " was made at all";
      return;
    }
    EXPECT_EQ(count(r.out, kRestore) + count(r.out, kIntact), 1) << what << "\n" << r.out;
    EXPECT_LT(r.result(), -1) << what;
    // No file is lost; the new directory file may stand beside the old one (it is put into
    // place before the tables' files are renamed, and the old one goes last).
    const size_t now = wstest::file_names(dir / "ws").size();
    const bool both = fs::exists(dir / "ws/qiro/zemdr9") && fs::exists(dir / "ws/qiro/zem.dir");
    EXPECT_EQ(now, files + (both ? 1 : 0)) << what << ": a file was lost";
    if (contains(r.out, kIntact)) {
      EXPECT_TRUE(fs::exists(dir / "ws/qiro/zemdr9")) << what;
    }
    readable(dir / "ws/qiro", what);
  }
  ADD_FAILURE() << "the faults of kind " << kind << " never end";
}

TEST_F(WrksysFaults, EveryRenameFailingInTurn) { every_fault("rename", converted(), fresh, expect_readable_directory); }

TEST_F(WrksysFaults, EveryWriteFailingInTurn) { every_fault("write", converted(), fresh, expect_readable_directory); }

// An interrupt at the k-th rename: the conversion finishes, says BREAK once and returns -1.
TEST_F(WrksysFaults, InterruptFinishesTheWorkspaceAndReportsOnce) {
  for (int k : {1, 9, 30}) {
    TempDir dir;
    fresh(dir);
    auto r = drv({"convert", "ws", "2"}, dir.path, {"ZEM_FAULT=interrupt:" + std::to_string(k)});
    ASSERT_TRUE(r.exited()) << "the interrupt only sets the flag";
    EXPECT_TRUE(contains(r.err, "ZEM_FAULT: interrupt")) << k;
    EXPECT_EQ(r.result(), -1) << k << "\n" << r.out;
    EXPECT_EQ(count(r.out, "BREAK: Command will terminate upon complete conversion of current workspace."), 1) << r.out;
    EXPECT_TRUE(contains(r.out, "successfully converted")) << r.out;
    EXPECT_EQ(wstest::tree(dir / "ws"), wstest::tree(converted())) << k;
  }
}

// A copy that fails leaves no copy behind, whether the tree copy, EXTERNAL or the conversion
// failed; the source is untouched.
TEST_F(WrksysFaults, FailedCopyLeavesNoPartialCopy) {
  TempDir dir;
  fresh(dir);
  const Lines source = wstest::tree(dir / "ws");
  for (const std::string fault : {"write:1", "write:20", "rename:1", "rename:12"}) {
    auto r = drv({"copy", "ws", "copy"}, dir.path, {"ZEM_FAULT=" + fault});
    EXPECT_TRUE(contains(r.err, "ZEM_FAULT:")) << fault;
    EXPECT_TRUE(r.result() == -3 || r.result() == -4) << fault << "\n" << r.out;
    EXPECT_FALSE(fs::exists(dir / "copy")) << fault;
    EXPECT_EQ(wstest::tree(dir / "ws"), source) << fault;
  }
}

// A symbolic link to something outside the workspace is followed by no copy, delete or walk:
// what it points at stays as it was.
TEST_F(WrksysFaults, LinksToOutsideAreNeverFollowed) {
  TempDir dir;
  fresh(dir);
  wstest::build(dir / "outside", "workspace pre70\ncoverage far\n  arc 1\n    0 0\n    1 1\nend\n");
  wstest::spit(dir / "outside/secret.tif", "not to be touched");
  wstest::spit(dir / "outside/secret.tifw", "1 0 0 -1 0 0\n");
  fs::create_symlink(dir / "outside/secret.tif", dir / "ws/roads/lab");
  fs::create_symlink(dir / "outside/secret.tif", dir / "ws/linked.tif");
  fs::create_symlink(dir / "outside", dir / "ws/elsewhere");
  const Lines outside = wstest::tree(dir / "outside");
  auto r = drv({"copy", "ws", "copy"}, dir.path, {"ZEM_NAMES=NEW"});
  ASSERT_EQ(r.result(), 0) << r.out;
  EXPECT_TRUE(fs::is_symlink(dir / "copy/roads/lab.adf")) << "the link itself is renamed";
  EXPECT_TRUE(fs::is_symlink(dir / "copy/linked.tif"));
  EXPECT_TRUE(fs::is_symlink(dir / "copy/elsewhere"));
  EXPECT_FALSE(contains(r.out, "far")) << "no dataset behind a link is externalled";
  r = drv({"convert", "ws", "2"}, dir.path);
  ASSERT_EQ(r.result(), 0) << r.out;
  r = drv({"delete", "copy"}, dir.path);
  EXPECT_EQ(r.result(), 0);
  r = drv({"delete", "ws"}, dir.path);
  EXPECT_EQ(r.result(), 0);
  EXPECT_FALSE(fs::exists(dir / "ws"));
  EXPECT_EQ(wstest::tree(dir / "outside"), outside);
  EXPECT_EQ(wstest::slurp(dir / "outside/secret.tif"), "not to be touched");
}

// Each write-access message, for a user who owns the workspace but lacks one right (root
// has every right, so the driver runs as user 65534 then).
struct Access {
  const char* name;
  const char* path;  // made read-only (a directory: no write; a file: read only)
  bool directory;
  const char* message;  // "@" for the path
};

class WrksysAccess : public ::testing::TestWithParam<Access> {};

TEST_P(WrksysAccess, RefusedBeforeAnythingChanges) {
  const Access& c = GetParam();
  TempDir dir;
  wstest::build(dir / "ws",
                "workspace pre70\ncoverage c\n  arc 1\n    0 0\n    1 1\nend\ntin t\nmapcomp m\n");
  if (::geteuid() == 0) {
    for (auto& e : fs::recursive_directory_iterator(dir / "ws")) ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((dir / "ws").c_str(), 65534, 65534), 0);
  }
  const std::string target = dir / c.path;
  ASSERT_EQ(::chmod(target.c_str(), c.directory ? 0555 : 0444), 0);
  const Lines before = wstest::tree(dir / "ws");
  auto r = drv({"convert", "ws", "2"}, dir.path, {}, true);
  ASSERT_TRUE(r.exited()) << r.err;
  std::string want = c.message;
  want.replace(want.find('@'), 1, target);
  EXPECT_TRUE(contains(r.out, want)) << "missing: " << want << "\n--- output:\n" << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "not eligible for conversion.")) << r.out;
  EXPECT_EQ(r.result(), -2);
  ::chmod(target.c_str(), c.directory ? 0755 : 0644);
  EXPECT_EQ(wstest::tree(dir / "ws"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrksysAccess,
    ::testing::Values(Access{"workspace", "ws", true, "ERROR: You lack write access to workspace \"@\""},
                      Access{"coverage", "ws/c", true, "ERROR: You lack write access to the coverage directory \"@\""},
                      Access{"file", "ws/c/arc", false, "ERROR: You lack write access to the file \"@\""},
                      Access{"tin", "ws/t", true, "ERROR: You lack write access to the tin directory \"@\""},
                      Access{"mapcomp", "ws/m", true,
                             "ERROR: You lack write access to the map composition directory \"@\""},
                      Access{"qiro", "ws/qiro", true, "ERROR: You lack write access to the QIRO directory \"@\""}),
    [](const ::testing::TestParamInfo<Access>& i) { return std::string(i.param.name); });

}  // namespace
