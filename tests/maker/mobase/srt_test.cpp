// The external sort: order, stability, spilling to scratch files and scratch failures.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "mobase/srt.h"

namespace {

// The sort calls back without context, so the test's records live here.
struct SortState {
  // supply reads input through next, and the output callback fills output. make_input resets the
  // whole state, so a sort starts with next at 0 and no results.
  std::vector<std::vector<int32_t>> input;
  size_t next = 0;
  std::vector<std::vector<int32_t>> output;
  int32_t reclen = 0;
} state;

void supply(int32_t* rec, int32_t& end) {
  if (state.next == state.input.size()) {
    // The end is a call of its own after the last record, and rec is left untouched by it.
    end = 1;
    return;
  }
  const auto& r = state.input[state.next++];
  std::copy(r.begin(), r.end(), rec);
  end = 0;
}

// Orders by the first word only; the second word is the supply sequence.
int32_t compare(const int32_t* a, const int32_t* b) { return a[0] < b[0] ? -1 : (a[0] > b[0] ? 1 : 0); }

// rec is a bare pointer without a length, so state.reclen must equal the length given to SRTFIL.
void output(const int32_t* rec) { state.output.emplace_back(rec, rec + state.reclen); }

// Word 0 is the random key, word 1 the supply sequence, and later words are computed from both, so
// words mixed between records are noticed. key_range must be above 0, as it is a divisor. The same
// seed gives the same input.
void make_input(size_t n, int32_t reclen, int32_t key_range, unsigned seed) {
  std::mt19937 rng(seed);
  state = SortState{};
  state.reclen = reclen;
  for (size_t i = 0; i < n; ++i) {
    std::vector<int32_t> r(static_cast<size_t>(reclen));
    // With key_range 5 the remainders 0 to 4 become -2 to 2, so negative keys are sorted too.
    r[0] = static_cast<int32_t>(rng() % static_cast<unsigned>(key_range)) - key_range / 2;
    if (reclen > 1) r[1] = static_cast<int32_t>(i);
    for (int32_t w = 2; w < reclen; ++w) r[static_cast<size_t>(w)] = r[0] * 31 + static_cast<int32_t>(i) * 7 + w;
    state.input.push_back(std::move(r));
  }
}

// Every record out once, in key order, equal keys in supply order, contents unchanged.
void check_output() {
  // A failed ASSERT leaves only this function; the calling test goes on with its next statement.
  ASSERT_EQ(state.output.size(), state.input.size());
  std::vector<bool> seen(state.input.size());
  for (size_t i = 0; i < state.output.size(); ++i) {
    const auto& r = state.output[i];
    if (i > 0) {
      const auto& p = state.output[i - 1];
      ASSERT_LE(p[0], r[0]) << "order at " << i;
      // Records of one word carry no sequence, so for them only the count and the order can be
      // checked.
      if (state.reclen > 1 && p[0] == r[0]) {
        ASSERT_LT(p[1], r[1]) << "stability at " << i;
      }
    }
    if (state.reclen > 1) {
      size_t seq = static_cast<size_t>(r[1]);
      ASSERT_LT(seq, seen.size());
      ASSERT_FALSE(seen[seq]);
      seen[seq] = true;
      // The sequence is also the index into input, so the whole record can be compared with what
      // was supplied.
      ASSERT_EQ(r, state.input[seq]);
    }
  }
}

class MobaseSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mobase-srt-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    const char* old = std::getenv("TMP");
    had_tmp = old != nullptr;
    if (old) old_tmp = old;
    setenv("TMP", dir.c_str(), 1);
  }
  void TearDown() override {
    if (had_tmp) setenv("TMP", old_tmp.c_str(), 1);
    else unsetenv("TMP");
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  int entries() const {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
      closedir(d);
    }
    return n;
  }
  std::string dir, old_tmp;
  bool had_tmp = false;
};

TEST_F(MobaseSortTest, OrderAndStabilityInMemoryAndSpilled) {
  // Records spill when n is above memrecs: 10 records with room for 10 stay in one run, 11 need a
  // second. 5000 records with room for 64 make 79 runs.
  struct C {
    size_t n;
    int32_t reclen, memrecs, key_range;
  } cases[] = {
      {0, 4, 10, 5},        {1, 4, 10, 5},         {10, 4, 10, 3},    // exactly one run
      {11, 4, 10, 3},       {1000, 5, 1000, 50},   {5000, 5, 1000, 50},
      {3000, 6, 1000, 7},   {4000, 66, 256, 40},   {777, 2, 1, 4},    // runs of one record
      {20000, 3, 10, 100},  {100000, 2, 97, 1000}, {5000, 1, 64, 10},  // more runs than one merge takes
      {3000, 300, 100, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " reclen " << c.reclen << " memrecs " << c.memrecs);
    // The seed comes from the case itself, so a failing case repeats with the same records.
    make_input(c.n, c.reclen, c.key_range, static_cast<unsigned>(c.n * 31 + static_cast<size_t>(c.reclen)));
    int32_t status = -9;
    SRTFIL(supply, compare, output, c.reclen, c.memrecs, status);
    ASSERT_EQ(status, 0);
    check_output();
    EXPECT_EQ(entries(), 0) << "scratch files left behind";
  }
}

TEST_F(MobaseSortTest, ScratchFailureOutputsNothing) {
  setenv("TMP", (dir + "/missing").c_str(), 1);
  make_input(500, 4, 10, 1);
  int32_t status = 0;
  // 500 records with room for 100 must spill, and the missing directory makes that fail. No record
  // may have been output by then.
  SRTFIL(supply, compare, output, 4, 100, status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(state.output.empty());
  // What fits in memory needs no scratch file.
  make_input(100, 4, 10, 2);
  // TMP still names the missing directory, so success here shows that no scratch file was needed.
  SRTFIL(supply, compare, output, 4, 100, status);
  EXPECT_EQ(status, 0);
  check_output();
}

TEST_F(MobaseSortTest, RefusedArguments) {
  make_input(5, 2, 3, 3);
  int32_t status = 0;
  SRTFIL(supply, compare, output, 0, 10, status);
  EXPECT_EQ(status, -1);
  SRTFIL(supply, compare, output, 2, 0, status);
  EXPECT_EQ(status, -1);
  SRTFIL(nullptr, compare, output, 2, 10, status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(state.output.empty());
  // next is still 0: bad arguments are refused before the first record is asked for.
  EXPECT_EQ(state.next, 0u);
}

}  // namespace
