// A grid appears under its name only when complete; an old grid of the name stays intact
// until then, also when the writing process ends half-way.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "mobase/exit.h"
#include "testgrid.h"

namespace {

using gridtest::GridDir;
using gridtest::open_whole;
using gridtest::read_window;
using gridtest::write_grid;

// Writes integer grids of 3 columns and 2 rows through ggrcrtC, ggrwrtC and gclsvtC and checks
// what stands under the name before the close, after it, and after the writing process has ended.
// Replacements start from a grid of ones put down by write_old and bring rows of 7 8 9, so cells()
// tells old from new. Process endings are played in a forked child, which leaves the test itself
// alive to look at the directory.
const double kBox[4] = {0, 0, 3, 2};

class MogridioAtomic : public GridDir {
 protected:
  // The grid's cells, or an empty table when it does not open.
  std::vector<std::vector<int32_t>> cells(const std::string& name) {
    int32_t h = open_whole(name);
    if (h < 0) return {};
    auto out = read_window<int32_t>(h);
    CellLyrClose(h);
    return out;
  }
  void write_old() {
    ASSERT_EQ(write_grid<int32_t>(at("g"), kGridInteger, kBox, 1, 1, {{1, 1, 1}, {1, 1, 1}}), 0);
  }
  // Runs `body` in a child process, which is expected to end inside it; its wait status.
  template <typename F>
  int in_child(F body) {
    pid_t pid = fork();
    if (pid == 0) {
      body();
      // _exit skips exit handlers and keeps the child from returning into the test framework; 99
      // differs from the statuses the bodies use themselves.
      _exit(99);  // not reached when body ends the process
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // This is the raw wait status, so callers test WIFEXITED or WIFSIGNALED before they take a
    // value from it.
    return status;
  }
  const std::vector<std::vector<int32_t>> old_ = {{1, 1, 1}, {1, 1, 1}};
};

TEST_F(MogridioAtomic, OldGridStaysIntactUntilTheNewOneIsComplete) {
  write_old();
  int32_t h;
  ASSERT_EQ(ggrcrtC(&h, at("g").c_str(), kGridInteger, kBox, 1.0), 0);
  int32_t row[3] = {7, 8, 9};
  ASSERT_EQ(ggrwrtC(h, kGridInteger, 3, row, 1), 0);
  EXPECT_EQ(cells(at("g")), old_);
  ASSERT_EQ(ggrwrtC(h, kGridInteger, 3, row, 2), 0);
  // Both rows are written, yet readers still get the old cells: the switch belongs to gclsvtC, not
  // to the last row.
  EXPECT_EQ(cells(at("g")), old_);
  ASSERT_EQ(gclsvtC(h, 0), 0);
  EXPECT_EQ(cells(at("g")), (std::vector<std::vector<int32_t>>{{7, 8, 9}, {7, 8, 9}}));
  EXPECT_EQ(entries(), std::vector<std::string>{"g"});
}

TEST_F(MogridioAtomic, AnAbandonedReplacementLeavesTheOldGrid) {
  write_old();
  int32_t h;
  ASSERT_EQ(ggrcrtC(&h, at("g").c_str(), kGridInteger, kBox, 1.0), 0);
  int32_t row[3] = {7, 8, 9};
  ASSERT_EQ(ggrwrtC(h, kGridInteger, 3, row, 1), 0);
  // Only row 1 of 2 was written, so the close reports -2 and the old grid keeps the name.
  EXPECT_EQ(gclsvtC(h, 0), -2);
  EXPECT_EQ(cells(at("g")), old_);
  EXPECT_EQ(entries(), std::vector<std::string>{"g"});
}

TEST_F(MogridioAtomic, ACommandEndingMidWriteLeavesNothing) {
  int st = in_child([&] {
    int32_t h;
    // A failed creation ends the child with 2, which the parent's check for status 0 then shows.
    if (ggrcrtC(&h, at("g").c_str(), kGridInteger, kBox, 1.0) != 0) _exit(2);
    int32_t row[3] = {7, 8, 9};
    ggrwrtC(h, kGridInteger, 3, row, 1);
    EXIT(0);
  });
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_EQ(gexistC(at("g").c_str()), 0);
  EXPECT_TRUE(entries().empty());  // the end hook removed the unfinished grid
}

TEST_F(MogridioAtomic, ACommandEndingMidReplacementKeepsTheOldGrid) {
  write_old();
  int st = in_child([&] {
    int32_t h;
    if (ggrcrtC(&h, at("g").c_str(), kGridInteger, kBox, 1.0) != 0) _exit(2);
    int32_t row[3] = {7, 8, 9};
    ggrwrtC(h, kGridInteger, 3, row, 1);
    EXIT(1);
  });
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_EQ(cells(at("g")), old_);
  EXPECT_EQ(entries(), std::vector<std::string>{"g"});
}

TEST_F(MogridioAtomic, AForkedChildEndingLeavesItsParentsGridAlone) {
  int32_t h;
  ASSERT_EQ(ggrcrtC(&h, at("g").c_str(), kGridInteger, kBox, 1.0), 0);
  int32_t row[3] = {7, 8, 9};
  ASSERT_EQ(ggrwrtC(h, kGridInteger, 3, row, 1), 0);
  // The child inherits a copy of the open handle h, but the unfinished grid belongs to the parent.
  // Both EXIT and std::exit are tried, and the parent then writes row 2 and closes to prove that
  // its files were left in place.
  int st = in_child([] { EXIT(0); });
  ASSERT_TRUE(WIFEXITED(st));
  st = in_child([] { std::exit(0); });
  ASSERT_TRUE(WIFEXITED(st));
  ASSERT_EQ(ggrwrtC(h, kGridInteger, 3, row, 2), 0);
  ASSERT_EQ(gclsvtC(h, 0), 0);
  EXPECT_EQ(cells(at("g")), (std::vector<std::vector<int32_t>>{{7, 8, 9}, {7, 8, 9}}));
}

TEST_F(MogridioAtomic, AProcessKilledMidWriteLeavesNoGridUnderTheName) {
  write_old();
  ASSERT_EQ(mkdir(at("sub").c_str(), 0755), 0);
  int st = in_child([&] {
    int32_t h1, h2;
    if (ggrcrtC(&h1, at("g").c_str(), kGridInteger, kBox, 1.0) != 0) _exit(2);
    if (ggrcrtC(&h2, at("sub/new").c_str(), kGridInteger, kBox, 1.0) != 0) _exit(2);
    int32_t row[3] = {7, 8, 9};
    ggrwrtC(h1, kGridInteger, 3, row, 1);
    ggrwrtC(h2, kGridInteger, 3, row, 1);
    // SIGKILL cannot be caught, so no end hook runs here, unlike with EXIT.
    raise(SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(st));
  EXPECT_EQ(cells(at("g")), old_);
  EXPECT_EQ(gexistC(at("sub/new").c_str()), 0);
  // Only hidden temporary directories can remain beside the names.
  for (auto& e : std::filesystem::directory_iterator(at("sub")))
    EXPECT_EQ(e.path().filename().string()[0], '.');
}

}  // namespace
