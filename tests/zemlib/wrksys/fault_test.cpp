// What can go wrong in a conversion or a copy: a rename or a write that fails at every place
// in turn, an interrupt, each failure in a copy, symbolic links to files outside the
// workspace, and users without write access (run as the unprivileged user 65534).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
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
const char* const kKept = "converted, but these files keep their pre-70 names:";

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

// The files a conversion named as left in the old names (the lines under its warning).
Lines left_named(const std::string& out) {
  Lines named;
  size_t at = out.find(kKept);
  if (at == std::string::npos) return named;
  std::istringstream in(out.substr(out.find('\n', at) + 1));
  for (std::string line; std::getline(in, line) && line.rfind("       ", 0) == 0;) named.push_back(line.substr(7));
  return named;
}

// A conversion whose n-th rename (or write) fails, for every n. A dataset file, a map
// composition or a world file that cannot be renamed is reported and the conversion goes on:
// it ends with a warning naming exactly the files that kept their old names. Any other
// failure ends it with one of the two lines, and "data still intact" only when nothing was
// renamed. The status is 0 either way; no file is lost (a rename never goes over one) and the
// directory file left is one that the feature library reads. The run after the last fault
// converts completely.
void every_fault(const char* kind, const std::string& converted, void (*fresh)(const TempDir&),
                 void (*readable)(const std::string&, const std::string&)) {
  for (int n = 1; n <= 400; ++n) {
    TempDir dir;
    fresh(dir);
    const Lines before = wstest::tree(dir / "ws");
    const size_t files = wstest::file_names(dir / "ws").size();
    auto r = drv({"convert", "ws", "2"}, dir.path, {std::string("ZEM_FAULT=") + kind + ":" + std::to_string(n)});
    const std::string what = std::string(kind) + ":" + std::to_string(n);
    EXPECT_EQ(r.result(), 0) << what << "\n" << r.out;
    if (!contains(r.err, "ZEM_FAULT:")) {
      EXPECT_EQ(wstest::tree(dir / "ws"), wstest::tree(converted)) << what;
      EXPECT_GT(n, 1) << "no " << kind << " was made at all";
      return;
    }
    EXPECT_EQ(count(r.out, kRestore) + count(r.out, kIntact) + count(r.out, kKept), 1) << what << "\n" << r.out;
    EXPECT_FALSE(contains(r.out, "successfully converted")) << what << "\n" << r.out;
    // No file is lost; the new directory file may stand beside the old one (it is put into
    // place before the tables' files are renamed, and the old one goes last).
    const size_t now = wstest::file_names(dir / "ws").size();
    const bool both = fs::exists(dir / "ws/qiro/zemdr9") && fs::exists(dir / "ws/qiro/zem.dir");
    EXPECT_EQ(now, files + (both ? 1 : 0)) << what << ": a file was lost";
    if (contains(r.out, kIntact)) {
      EXPECT_EQ(wstest::tree(dir / "ws"), before) << what;
    }
    if (contains(r.out, kKept)) {
      // Converted but for the files named, which keep their names.
      const Lines named = left_named(r.out);
      ASSERT_FALSE(named.empty()) << what << "\n" << r.out;
      const Lines done = wstest::tree(converted), got = wstest::tree(dir / "ws");
      EXPECT_EQ(got.size(), done.size()) << what;
      for (const auto& line : got) {
        if (std::find(done.begin(), done.end(), line) != done.end()) continue;
        EXPECT_NE(std::find(named.begin(), named.end(), dir / ("ws/" + line)), named.end())
            << what << ": " << line << " is in neither convention's place and not named\n" << r.out;
      }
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

// Once the tree is copied, a copy keeps it whatever follows, with the status and the messages
// of what happened; the source is untouched. Only a failed tree copy leaves nothing.
struct CopyFault {
  const char* name;
  const char* fault;
  int status;
  bool kept;
  Lines said;  // in order; "@" stands for the copy's path
  bool converted;  // the copy ends in the NEW names
};

class WrksysCopyFaults : public WrksysFaults, public ::testing::WithParamInterface<CopyFault> {};

TEST_P(WrksysCopyFaults, KeepTheCopiedTree) {
  const CopyFault& c = GetParam();
  TempDir dir;
  fresh(dir);
  const Lines source = wstest::tree(dir / "ws");
  auto r = drv({"copy", "ws", "copy"}, dir.path, {std::string("ZEM_FAULT=") + c.fault});
  EXPECT_TRUE(contains(r.err, "ZEM_FAULT:")) << r.err;
  EXPECT_EQ(r.result(), c.status) << r.out;
  EXPECT_EQ(fs::exists(dir / "copy"), c.kept);
  EXPECT_EQ(wstest::tree(dir / "ws"), source);
  size_t at = 0;
  for (std::string s : c.said) {
    for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, dir / "copy");
    const size_t p = r.out.find(s, at);
    EXPECT_NE(p, std::string::npos) << "missing (in order): " << s << "\n--- output:\n" << r.out;
    if (p != std::string::npos) at = p + s.size();
  }
  if (c.converted) {
    // The converted fixture, with the log lines EXTERNAL wrote.
    Lines copy;
    for (const auto& line : wstest::tree(dir / "copy"))
      if (line.size() < 4 || line.substr(line.size() - 4) != "/log") copy.push_back(line);
    EXPECT_EQ(copy, wstest::tree(converted()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrksysCopyFaults,
    ::testing::Values(
        CopyFault{"tree_copy", "write:1", -3, false, {}, false},
        CopyFault{"dataset_file", "rename:1", 0, true,
                  {"ERROR: rename @/depth/hdr to @/depth/hdr.adf failed.",
                   "WARN : Workspace \"@\" converted, but these files keep their pre-70 names:", "       @/depth/hdr"},
                  false},
        CopyFault{"map_composition", "rename:2", 0, true,
                  {"Bad Map Composition Convert", "converted, but these files keep their pre-70 names:",
                   "       @/layout/env"},
                  false},
        CopyFault{"world_file", "rename:13", 0, true,
                  {"ERROR: rename @/photo.tifw to @/photo.tfw failed.", "       @/photo.tifw"}, false},
        CopyFault{"tin_file", "rename:3", 0, true, {"ERROR: RENAME FAILED", "Bad tin Convert (-1)", kRestore}, false},
        CopyFault{"qiro_table_file", "rename:30", 0, true,
                  {"ERROR: rename @/qiro/zem003dat to @/qiro/zem0002.dat failed.", kRestore}, false},
        CopyFault{"interrupt", "interrupt:3", -4, true,
                  {"BREAK: Command will terminate upon complete conversion of current workspace.",
                   "INFO : Workspace \"@\" successfully converted..."},
                  true}),
    [](const ::testing::TestParamInfo<CopyFault>& i) { return std::string(i.param.name); });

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
  EXPECT_EQ(r.result(), 0);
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
