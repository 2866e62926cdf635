// The workspace operations and their statuses: create, make current, copy, rename, delete.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wstest.h"

namespace {

using wstest::TempDir;
using wstest::contains;
using wstest::drv;
namespace fs = std::filesystem;

// Runs workspace operations through the driver program in a child process and checks the status it
// prints and what it leaves on disk. Rows of a table feed one parameterized test: it makes a fresh
// directory with four known entries, runs the row's arguments there, compares the status and then
// calls the row's own check. Rows share no files, so they can run in any order or alone. The
// one-arc coverage text here is what puts c/arc.adf into the workspace, and the checks look for
// that file.
const char* const kCover = "coverage c\n  arc 1\n    0 0\n    1 1\nend\n";

// dir holds: "ws" a workspace with a coverage, "plain" a directory with a file, "empty" an
// empty directory, "file" a plain file.
void standard(const TempDir& dir) {
  wstest::build(dir / "ws", kCover);
  wstest::spit(dir / "plain/keep", "kept");
  // Made explicitly because no file is written here; spit creates plain as the parent of its file.
  fs::create_directories(dir / "empty");
  wstest::spit(dir / "file", "a file");
}

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// just letters, digits and underscores. Entries of env are NAME=value strings added to the
// inherited environment.
struct Op {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // The number on the driver's last line, not its exit code: the driver exits with 0 even after an
  // operation reports -1. A run that prints no status line gives -999, which matches no row.
  int status;
  std::function<void(const TempDir&, const wstest::Result&)> check;
};

class WrksysOps : public ::testing::TestWithParam<Op> {};

TEST_P(WrksysOps, Status) {
  const Op& c = GetParam();
  TempDir dir;
  standard(dir);
  // The temporary directory is the child's working directory, so rows can use short relative names
  // such as ws.
  auto r = drv(c.args, dir.path, c.env);
  // An expectation rather than an assertion, so the check on the files still runs after a wrong
  // status.
  EXPECT_EQ(r.result(), c.status) << r.out << r.err;
  if (c.check) c.check(dir, r);
}

// Returns a check for one of the standard entries; a name other than ws or plain means the empty
// directory. The pointer is captured, not the text, so pass a string literal.
auto unchanged(const char* what) {
  return [what](const TempDir& dir, const wstest::Result&) {
    if (std::string(what) == "ws") {
      EXPECT_TRUE(fs::exists(dir / "ws/c/arc.adf"));
      EXPECT_TRUE(fs::exists(dir / "ws/qiro/zem.dir"));
    } else if (std::string(what) == "plain") {
      // Compares the whole listing, so a stray new file or a qiro directory left by a refused
      // operation fails the check.
      EXPECT_EQ(wstest::tree(dir / "plain"), (std::vector<std::string>{"keep"}));
    } else {
      EXPECT_TRUE(fs::is_directory(dir / "empty"));
      EXPECT_TRUE(fs::is_empty(dir / "empty"));
    }
  };
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrksysOps,
    ::testing::Values(
        // Create: a plain directory keeps its files and gains a QIRO directory; a workspace
        // again is refused and unchanged; a new directory is made.
        Op{"create_in_plain", {"create", "plain"}, {}, 0,
           [](const TempDir& d, const wstest::Result&) {
             // Listings are sorted and directories end in a slash, which gives this exact order.
             EXPECT_EQ(wstest::tree(d / "plain"), (std::vector<std::string>{"keep", "qiro/", "qiro/zem.dir"}));
           }},
        Op{"create_on_workspace", {"create", "ws"}, {}, -1, unchanged("ws")},
        Op{"create_new", {"create", "fresh"}, {"ZEM_NAMES=PRE70"}, 0,
           [](const TempDir& d, const wstest::Result&) { EXPECT_TRUE(fs::exists(d / "fresh/qiro/zemdr9")); }},
        Op{"create_without_parent", {"create", "no/such/place"}, {}, -1, nullptr},
        // Make current: a plain directory becomes the current one and still reports -1.
        Op{"set_workspace", {"set", "ws"}, {}, 0,
           [](const TempDir& d, const wstest::Result& r) { EXPECT_TRUE(contains(r.out, "cwd " + (d / "ws") + "\n")); }},
        Op{"set_plain", {"set", "plain"}, {}, -1,
           [](const TempDir& d, const wstest::Result& r) { EXPECT_TRUE(contains(r.out, "cwd " + (d / "plain") + "\n")); }},
        Op{"set_missing", {"set", "missing"}, {}, -2,
           [](const TempDir& d, const wstest::Result& r) { EXPECT_TRUE(contains(r.out, "cwd " + d.path + "\n")); }},
        // Copy.
        Op{"copy", {"copy", "ws", "other"}, {}, 0,
           [](const TempDir& d, const wstest::Result& r) {
             EXPECT_TRUE(fs::exists(d / "other/c/arc.adf"));
             // The arguments were relative, but the message must carry the full path of the copied
             // coverage.
             EXPECT_TRUE(contains(r.out, "Externalled geo_dataset " + (d / "other/c")));
             // A copy must also leave its source in place, so the check made by unchanged is
             // called at once with the same arguments.
             unchanged("ws")(d, r);
           }},
        Op{"copy_from_plain", {"copy", "plain", "other"}, {}, -1,
           [](const TempDir& d, const wstest::Result&) { EXPECT_FALSE(fs::exists(d / "other")); }},
        Op{"copy_onto_empty_directory", {"copy", "ws", "empty"}, {}, -2, unchanged("empty")},
        Op{"copy_onto_workspace", {"copy", "ws", "ws"}, {}, -2, unchanged("ws")},
        Op{"copy_onto_file", {"copy", "ws", "file"}, {}, -3,
           [](const TempDir& d, const wstest::Result&) { EXPECT_EQ(wstest::slurp(d / "file"), "a file"); }},
        // Rename: never onto an existing directory (both stay as they were).
        Op{"rename", {"rename", "ws", "moved"}, {}, 0,
           [](const TempDir& d, const wstest::Result& r) {
             EXPECT_FALSE(fs::exists(d / "ws"));
             EXPECT_TRUE(fs::exists(d / "moved/c/arc.adf"));
             // The coverage is announced under its new full path, as it is after a copy.
             EXPECT_TRUE(contains(r.out, "Externalled geo_dataset " + (d / "moved/c")));
           }},
        Op{"rename_onto_directory", {"rename", "ws", "empty"}, {}, -1,
           [](const TempDir& d, const wstest::Result& r) {
             // Source and target are both checked, since a refused rename could damage either.
             unchanged("ws")(d, r);
             unchanged("empty")(d, r);
           }},
        Op{"rename_onto_file", {"rename", "ws", "file"}, {}, -1, unchanged("ws")},
        Op{"rename_plain", {"rename", "plain", "moved"}, {}, -1, unchanged("plain")},
        // Delete.
        Op{"delete", {"delete", "ws"}, {}, 0,
           [](const TempDir& d, const wstest::Result&) { EXPECT_FALSE(fs::exists(d / "ws")); }},
        Op{"delete_plain", {"delete", "plain"}, {}, -1, unchanged("plain")}),
    [](const ::testing::TestParamInfo<Op>& i) { return std::string(i.param.name); });

}  // namespace
