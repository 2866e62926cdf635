// Array helpers and progress reports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mogridio/gutil.h"
#include "mogridio/progress.h"

namespace {

// Exercises dminidx1d, the CAllocate2 and CFree2 pair, and ProgressReport. The first two are
// called directly and their results compared. Progress goes to standard error, so with_stderr
// points that descriptor at a pipe or a pseudo-terminal while the reports run, and drain then
// collects what was written. One pseudo-terminal serves several runs in turn, so each run is
// drained before the next begins.
TEST(MogridioMinimumIndex, EarliestSmallestValue) {
  const struct {
    std::vector<double> v;
    int32_t want;
  } cases[] = {
      {{5}, 0},
      {{3, 1, 2}, 1},
      {{2, 1, 1, 0.5, 0.5}, 3},
      {{-1, -1}, 0},
      {{NAN, 4, 2}, 2},
      {{4, NAN, 2}, 2},
      {{NAN, NAN}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dminidx1d(static_cast<int32_t>(c.v.size()), c.v.data()), c.want);
  double one = 1;
  EXPECT_EQ(dminidx1d(0, &one), -1);
  EXPECT_EQ(dminidx1d(3, nullptr), -1);
}

TEST(MogridioArray2, RowsAreZeroedAndIndependent) {
  void** a = CAllocate2(5, 7, 4);
  ASSERT_NE(a, nullptr);
  auto rows = reinterpret_cast<int32_t**>(a);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(rows[r][c], 0);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 7; ++c) rows[r][c] = r * 7 + c;
  for (int r = 0; r < 5; ++r) EXPECT_EQ(rows[r][6], r * 7 + 6);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(rows[0]) % 16, 0u);
  CFree2(a);
  CFree2(nullptr);
  EXPECT_EQ(CAllocate2(0, 7, 4), nullptr);
  EXPECT_EQ(CAllocate2(5, -1, 4), nullptr);
  // The product of the three sizes is about 2 to the power 93, so a size multiplied out in 64 bits
  // would wrap.
  EXPECT_EQ(CAllocate2(2147483647, 2147483647, 2147483647), nullptr);
}

// Runs the calls with standard error on the given descriptor; what they wrote there.
template <typename F>
void with_stderr(int fd, F calls) {
  // Text buffered earlier goes to the old descriptor before the switch; the second flush, before
  // the restore, sends what the calls buffered to fd.
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  calls();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
}

std::string drain(int fd) {
  std::string out;
  // The test keeps the pseudo-terminal's slave end open, so a blocking read would wait for ever
  // once the output is used up; this way it fails and ends the loop.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  char buf[1024];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

void report(int32_t step, int32_t total) {
  ProgressReport(-1, "Percentage of Gridded Cells...", step, total);
  for (int32_t k = 1; k <= total; ++k) ProgressReport(k);
}

TEST(MogridioProgress, NothingIsWrittenWhenStandardErrorIsNoTerminal) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  with_stderr(p[1], [] {
    report(0, 5);
    report(1, 250);
    ProgressReport(3);  // no report running
  });
  close(p[1]);
  EXPECT_EQ(drain(p[0]), "");
  close(p[0]);
}

TEST(MogridioProgress, ATerminalShowsTheTitleAndPercentages) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  with_stderr(slave, [] { report(0, 4); });  // a step of 0 redraws at every count
  std::string out = drain(master);
  EXPECT_NE(out.find("Percentage of Gridded Cells...   0%"), std::string::npos) << out;
  EXPECT_NE(out.find(" 50%"), std::string::npos) << out;
  EXPECT_NE(out.find("100%"), std::string::npos) << out;
  with_stderr(slave, [] { report(10, 200); });
  out = drain(master);
  // Count 90 of 200 is 45% and falls on a step of 10, so the text must occur; the next search
  // starts one character past that hit to look for a second drawing.
  EXPECT_NE(out.find(" 45%"), std::string::npos);
  EXPECT_EQ(out.find(" 45%", out.find(" 45%") + 1), std::string::npos) << "drawn once per step";
  with_stderr(slave, [] {
    ProgressReport(-1, "Empty", 0, 0);
    ProgressReport(0);
  });
  EXPECT_NE(drain(master).find("Empty 100%"), std::string::npos);
  close(slave);
  close(master);
}

}  // namespace
