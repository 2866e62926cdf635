// The priority queue: the top is always the greatest element; empty queues; bad comparisons.
#include <unistd.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "hpsort/hpsort.h"

namespace {

// A greater element gives 1, so that 1 means "a goes above b" and the greatest one reaches the
// top.
int32_t greater(const int32_t& a, const int32_t& b, HsArg, HsArg) { return a > b ? 1 : (a < b ? -1 : 0); }
// Gives 2 for every pair, outside the 1, 0 and -1 that greater keeps to.
int32_t two(const int32_t&, const int32_t&, HsArg, HsArg) { return 2; }

TEST(ZemlibHeap, TakesElementsGreatestFirst) {
  // The fixed seed makes a failure repeat with the same elements.
  std::mt19937 rng(7);
  std::vector<int32_t> v(1000);
  for (auto& x : v) x = static_cast<int32_t>(rng() % 200);  // with repeats
  int32_t h[2];
  HSINIT(h);
  int32_t status = 1;
  for (int32_t x : v) {
    HSADD(h, x, HSNOAR, greater, HSNOAR, status);
    ASSERT_EQ(status, 0);
  }
  // h[1] counts the elements held: 1000 here, 0 after the last removal.
  EXPECT_EQ(h[1], 1000);
  // Sorting through reverse iterators leaves v in descending order, the order the removals must
  // follow.
  std::sort(v.rbegin(), v.rend());
  for (size_t i = 0; i < v.size(); ++i) {
    int32_t top = -1;
    HSPEEK(h, top, status);
    ASSERT_EQ(status, 0);
    int32_t e = -1;
    HSRMOV(h, e, HSNOAR, greater, HSNOAR, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(e, top);
    ASSERT_EQ(e, v[i]) << "at " << i;
  }
  int32_t e = 0;
  HSRMOV(h, e, HSNOAR, greater, HSNOAR, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(h[1], 0);
  HSPEEK(h, e, status);
  EXPECT_EQ(status, -1);
  HSDEL(h);
  EXPECT_EQ(h[0], 0);
  EXPECT_EQ(h[1], 0);
}

TEST(ZemlibHeap, InterleavedAddsAndRemovals) {
  int32_t h[2];
  HSINIT(h);
  int32_t status = 0, e = 0;
  for (int32_t x : {5, 1, 9}) HSADD(h, x, HSNOAR, greater, HSNOAR, status);
  HSRMOV(h, e, HSNOAR, greater, HSNOAR, status);
  EXPECT_EQ(e, 9);
  // With 9 gone, 5 and 1 are still held; 7 and 2 must sort in among them.
  for (int32_t x : {7, 2}) HSADD(h, x, HSNOAR, greater, HSNOAR, status);
  std::vector<int32_t> out;
  while (HSRMOV(h, e, HSNOAR, greater, HSNOAR, status), status == 0) out.push_back(e);
  EXPECT_EQ(out, (std::vector<int32_t>{7, 5, 2, 1}));
  HSDEL(h);
}

void add_with_bad_comparison() {
  dup2(2, 1);  // messages go to standard output; the death test reads standard error
  int32_t h[2], status = 0;
  HSINIT(h);
  HSADD(h, 1, HSNOAR, two, HSNOAR, status);
  // Only a second element gives the comparison something to compare.
  HSADD(h, 2, HSNOAR, two, HSNOAR, status);
}

TEST(ZemlibHeapDeath, IllegalComparisonValue) {
  // The call runs in a child process, so its exit does not end the test program.
  EXPECT_EXIT(add_with_bad_comparison(), ::testing::ExitedWithCode(1),
              "ILLEGAL VALUE 2 RETURNED FROM HSCOMP \\(HSADD\\)");
}

}  // namespace
