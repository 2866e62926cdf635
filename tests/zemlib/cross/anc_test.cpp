// The ancestor table: list contents, duplicates, release and re-use, and its limits.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "cross/anc.h"

namespace {

std::vector<int32_t> read(int32_t head, int32_t max = kAncestorMax) {
  std::vector<int32_t> v(static_cast<size_t>(max) + 1);
  int32_t n = 0;
  ANCGET(head, max, v.data(), n);
  v.resize(static_cast<size_t>(n));
  return v;
}

struct AddCase {
  const char* what;
  std::vector<int32_t> adds;
  std::vector<int32_t> list;
};

TEST(ZemlibAncestors, Lists) {
  const AddCase cases[] = {
      {"duplicates keep their first place, sign counts", {5, -5, 5}, {5, -5}},
      {"nothing added", {}, {}},
      // The first input segment has sequence 0: it is recorded like any other.
      {"zero is stored", {0}, {0}},
      {"zero among others", {-1, 0, 2, 0}, {-1, 0, 2}},
      {"order of arrival", {3, 1, 2, -7}, {3, 1, 2, -7}},
  };
  ANCINI();
  for (const AddCase& c : cases) {
    int32_t head = 0;
    ANCPTR(head);
    for (int32_t v : c.adds) ANCADD(head, v);
    EXPECT_EQ(read(head), c.list) << c.what;
  }
  ANCEND();
}

TEST(ZemlibAncestors, ReadingReleasesForReuse) {
  ANCINI();
  int32_t a = 0, b = 0;
  ANCPTR(a);
  for (int32_t v : {1, 2, 3}) ANCADD(a, v);
  int32_t highest = ancblk.highest;
  EXPECT_EQ(read(a), (std::vector<int32_t>{1, 2, 3}));
  // Three records were released; a new list of three takes them again.
  ANCPTR(b);
  for (int32_t v : {7, 8}) ANCADD(b, v);
  EXPECT_EQ(ancblk.highest, highest);
  EXPECT_EQ(read(b), (std::vector<int32_t>{7, 8}));
  ANCEND();
  EXPECT_FALSE(ancblk.live);
}

TEST(ZemlibAncestors, NegateAndCopy) {
  struct {
    int32_t mode;
    std::vector<int32_t> target;
  } cases[] = {
      {0, {1, -2, 3, -4}},   // source as it is
      {1, {1, -2, -3, 4}},   // source negated
      {2, {-1, 2, 3, -4}},   // target negated first, source as it is
  };
  ANCINI();
  for (auto& c : cases) {
    int32_t src = 0, dst = 0;
    ANCPTR(dst);
    ANCADD(dst, 1);
    ANCADD(dst, -2);
    ANCPTR(src);
    ANCADD(src, 3);
    ANCADD(src, -4);
    ANCCPY(src, dst, c.mode);
    EXPECT_EQ(read(dst), c.target) << "mode " << c.mode;
  }
  // A copy that meets a value already present keeps one.
  int32_t src = 0, dst = 0;
  ANCPTR(dst);
  ANCADD(dst, 4);
  ANCPTR(src);
  ANCADD(src, -4);
  ANCCPY(src, dst, 1);
  EXPECT_EQ(read(dst), (std::vector<int32_t>{4}));
  ANCEND();
}

// Many lists at once under random adds (repeats of either sign, values out of order, the
// largest magnitudes), negations, copies and reads: each list holds its values once, in the
// order they first came, as a plain list with a search would.
TEST(ZemlibAncestors, RandomUseAgainstPlainLists) {
  std::mt19937 rng(42);
  auto value = [&rng]() -> int32_t {
    switch (rng() % 8) {
      case 0: return 2147483647;
      case 1: return -2147483647;
      case 2: return static_cast<int32_t>(rng() % 2000) - 1000;
      default: return static_cast<int32_t>(rng() % 41) - 20;
    }
  };
  ANCINI();
  std::vector<std::pair<int32_t, std::vector<int32_t>>> lists;  // head, expected values
  auto add = [](std::vector<int32_t>& model, int32_t v) {
    if (std::find(model.begin(), model.end(), v) == model.end()) model.push_back(v);
  };
  for (int32_t step = 0; step < 20000; ++step) {
    if (lists.size() < 6 || rng() % 50 == 0) {
      int32_t h = 0;
      ANCPTR(h);
      lists.push_back({h, {}});
      continue;
    }
    const size_t i = rng() % lists.size();
    auto& [head, model] = lists[i];
    const uint32_t op = rng() % 100;
    if (op < 85) {
      const int32_t v = value();
      if (model.size() < static_cast<size_t>(kAncestorMax) || std::find(model.begin(), model.end(), v) != model.end()) {
        ANCADD(head, v);
        add(model, v);
      }
    } else if (op < 90) {
      ANCNEG(head);
      for (int32_t& v : model) v = -v;
    } else if (op < 95) {
      // Copy this list into another one; this list goes.
      const size_t j = (i + 1 + rng() % (lists.size() - 1)) % lists.size();
      auto& target = lists[j].second;
      const int32_t mode = static_cast<int32_t>(rng() % 3);
      std::vector<int32_t> want = target;
      if (mode == 2)
        for (int32_t& v : want) v = -v;
      for (int32_t v : model) add(want, mode == 1 ? -v : v);
      if (want.size() > static_cast<size_t>(kAncestorMax)) continue;
      ANCCPY(head, lists[j].first, mode);
      target = want;
      lists.erase(lists.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ASSERT_EQ(read(head), model) << "step " << step;
      lists.erase(lists.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (auto& [head, model] : lists) EXPECT_EQ(read(head), model);
  ANCEND();
}

// Messages that end the command end the process: each case runs in a child process whose
// output (sent to standard error for the death test) is checked.
void too_long() {
  dup2(2, 1);
  ANCINI();
  int32_t h = 0;
  ANCPTR(h);
  for (int32_t v = 1; v <= 500; ++v) ANCADD(h, v);
  std::vector<int32_t> list(kAncestorMax);
  int32_t n = 0;
  ANCGET(h, kAncestorMax, list.data(), n);
}

void beyond_table() {
  dup2(2, 1);
  ANCINI();
  int32_t h = 0;
  ANCPTR(h);
  ANCADD(h + 5, 1);
}

void released_list() {
  dup2(2, 1);
  ANCINI();
  int32_t h = 0;
  ANCPTR(h);
  std::vector<int32_t> list(1);
  int32_t n = 0;
  ANCGET(h, 1, list.data(), n);
  ANCADD(h, 1);  // a released list is the free head
}

TEST(ZemlibAncestorsDeath, Limits) {
  EXPECT_EXIT(too_long(), ::testing::ExitedWithCode(1), "Ancestor list greater than 499 long\\.");
  EXPECT_EXIT(beyond_table(), ::testing::ExitedWithCode(1), "Bad Pointer\\.");
  EXPECT_EXIT(released_list(), ::testing::ExitedWithCode(1), "Bad Pointer\\.");
}

TEST(ZemlibAncestors, ExactlyTheLimitIsRead) {
  ANCINI();
  int32_t h = 0;
  ANCPTR(h);
  for (int32_t v = 1; v <= kAncestorMax; ++v) ANCADD(h, v);
  std::vector<int32_t> l = read(h);
  ASSERT_EQ(l.size(), 499u);
  EXPECT_EQ(l.front(), 1);
  EXPECT_EQ(l.back(), 499);
  ANCEND();
}

}  // namespace
