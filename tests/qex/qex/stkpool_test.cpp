// Interpreter stacks and the command cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qex/cache.h"
#include "qex/core.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"

namespace {

using namespace qex;

// The stack pool lives in core(), which the tests share. It is set up and shut down around each
// test so that cells and records do not carry over.
class QexStackTest : public ::testing::Test {
 protected:
  void SetUp() override { STKINI(); }
  void TearDown() override { STKQIT(); }
};

// Reads a whole stack without changing it: STKSCN places the cursor, then STKNXT is called exactly
// STKSIZ times, since one call more is fatal. Direction 1 starts at the bottom; 0 and 2 start at
// the top.
std::vector<int32_t> scan(int32_t stack, int32_t direction) {
  std::vector<int32_t> out;
  int32_t cursor = 0, value = 0;
  STKSCN(stack, direction, cursor);
  int32_t n = STKSIZ(stack);
  for (int32_t i = 0; i < n; ++i) {
    STKNXT(stack, cursor, value);
    out.push_back(value);
  }
  EXPECT_EQ(cursor, 0) << "the scan ends on cursor 0";
  return out;
}

TEST_F(QexStackTest, PushPopTop) {
  // A stack is just a word held by the caller, and 0 is the empty stack. Pushing and popping
  // change that word, so it returns to 0 after the last pop.
  int32_t s = 0, v = 0, empty = 0;
  STKNUL(s, empty);
  EXPECT_EQ(empty, 1);
  STKPSH(s, 10);
  STKPSH(s, 20);
  STKNUL(s, empty);
  EXPECT_EQ(empty, 0);
  STKTOP(s, v);
  EXPECT_EQ(v, 20);
  EXPECT_EQ(STKSIZ(s), 2);
  STKPOP(s, v);
  EXPECT_EQ(v, 20);
  STKPOP(s, v);
  EXPECT_EQ(v, 10);
  EXPECT_EQ(s, 0);
  // A double takes two cells, hence the size of 2. The value must come back exactly, which is why
  // it is compared without a tolerance.
  double d = -1234.5678e-100;
  STKPSD(s, d);
  EXPECT_EQ(STKSIZ(s), 2);
  double back = 0;
  STKPPD(s, back);
  EXPECT_EQ(back, d);
}

TEST_F(QexStackTest, ScansBothWays) {
  // The last set holds a zero, a negative and a repeated value, so a scan may not use the values
  // themselves to find its end.
  const std::vector<std::vector<int32_t>> cases = {{7}, {1, 2, 3}, {5, -5, 0, 9, 9}};
  for (const auto& values : cases) {
    int32_t s = 0;
    for (int32_t v : values) STKPSH(s, v);
    std::vector<int32_t> top_down(values.rbegin(), values.rend());
    EXPECT_EQ(scan(s, 1), values) << "from the bottom";
    EXPECT_EQ(scan(s, 2), top_down) << "from the top";
    EXPECT_EQ(scan(s, 0), top_down);
    STKREL(s);
    EXPECT_EQ(s, 0);
  }
}

TEST_F(QexStackTest, PushesContinueInTheChannelAndCellsComeBack) {
  const int32_t n = 40000;
  int32_t a = 0, b = 0;
  // b takes every fixed cell; a lives in the channel records, with b growing beside it.
  for (int32_t i = 0; i < kStackCells; ++i) STKPSH(b, i);
  // Odd numbers go to a and even ones to b, so a ends up with the 200 values 1, 3, ... 399, its
  // cells interleaved with those of b.
  for (int32_t i = 0; i < 400; ++i) STKPSH(i % 2 ? a : b, i);
  for (int32_t i = 400; i < n - kStackCells; ++i) STKPSH(b, i);
  const StackPool& p = core().stk;
  // All n pushes are still held and kStackCells of them fit the fixed cells, so the remainder must
  // be in records.
  EXPECT_EQ(p.records, n - kStackCells);
  EXPECT_EQ(STKSIZ(a) + STKSIZ(b), n);
  std::vector<int32_t> bottom_up = scan(a, 1);
  ASSERT_EQ(bottom_up.size(), 200u);
  for (size_t i = 0; i < bottom_up.size(); ++i) ASSERT_EQ(bottom_up[i], static_cast<int32_t>(2 * i + 1));
  std::vector<int32_t> top_down = scan(a, 2);
  EXPECT_EQ(std::vector<int32_t>(top_down.rbegin(), top_down.rend()), bottom_up);
  int32_t v = 0;
  STKTOP(b, v);
  // The last loop stopped just below n - kStackCells, so that is the value on top less one.
  EXPECT_EQ(v, n - kStackCells - 1);
  // Popping returns the cells to the free list: pushing again needs no new records.
  STKREL(a);
  STKREL(b);
  for (int32_t i = 0; i < n; ++i) STKPSH(a, i);
  // p refers to the live pool. The same n values fit into the cells given back, so the record
  // count has not moved.
  EXPECT_EQ(p.records, n - kStackCells);
  STKTOP(a, v);
  EXPECT_EQ(v, n - 1);
  EXPECT_EQ(STKSIZ(a), n);
  EXPECT_TRUE(stk_word_ok(a));
  // With n cells in existence, n + 1 is the first word that cannot name one.
  EXPECT_FALSE(stk_word_ok(n + 1));
}

void pop_empty() {
  int32_t s = 0, v = 0;
  STKPOP(s, v);
}

// The stack holds one value: the first STKNXT returns it and the second has nothing left to read.
void scan_past_the_end() {
  int32_t s = 0, cursor = 0, v = 0;
  STKPSH(s, 1);
  STKSCN(s, 2, cursor);
  STKNXT(s, cursor, v);
  STKNXT(s, cursor, v);
}

TEST_F(QexStackTest, MisuseIsFatal) {
  // The messages go to standard output; the death test reads standard error.
  EXPECT_EXIT((::dup2(2, 1), pop_empty()), testing::ExitedWithCode(1), "empty stack \\(STKPOP\\)");
  // The call runs in the death test's child process, so joining the two outputs there does not
  // disturb the output of the tests that follow.
  EXPECT_EXIT((::dup2(2, 1), scan_past_the_end()), testing::ExitedWithCode(1),
              "tried to scan past end of stack \\(STKNXT\\)");
}

// A pool whose own state is broken stops its routines at the entry, naming them; a stack word
// a caller passes is checked where it is used (above).
TEST_F(QexStackTest, ABrokenPoolStopsAtTheEntry) {
  struct Case {
    const char* what;
    // Cells run up to kStackCells + records, so a head of kStackCells + 3 with 2 records is one
    // past the last cell.
    int32_t free_head, records;
    void (*calls)();
    const char* routine;
  } const cases[] = {
      {"free list past the pool", kStackCells + 1, 0, [] { int32_t s = 0; STKPSH(s, 1); }, "STKPSH"},
      {"free list below zero", -1, 0, [] { int32_t s = 1, v = 0; STKPOP(s, v); }, "STKPOP"},
      {"records below zero", 1, -1, [] { int32_t v = 0; STKTOP(1, v); }, "STKTOP"},
      {"free list past the records", kStackCells + 3, 2, [] { STKSND(); }, "STKSND"},
  };
  // The damage is done inside the death test's child process. The parent's pool stays whole for
  // the next case and for TearDown.
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          core().stk.free_head = c.free_head;
          core().stk.records = c.records;
          c.calls();
        },
        std::string("The stack pool is broken on entry to ") + c.routine)
        << c.what;
  }
}

// Cached lines are held as strings in the string pool, so the pool has to exist before the first
// write. The cache is reset by hand, because setting up the pool is a separate step.
class QexCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strini();
    core().cache = CommandCache{};
  }
  void TearDown() override { strfre(); }
  int32_t write(const std::string& line) {
    int32_t status = 0;
    SRCWRC(Fstr(line), static_cast<int32_t>(line.size()), status);
    return status;
  }
  // The field is 16 characters wide on purpose: a longer line shows how the reader cuts it. The
  // text and the status come back together, so one comparison covers both.
  std::pair<std::string, int32_t> read() {
    char buf[16];
    int32_t length = 0, status = 0;
    SRCRDC(Fstr(buf), length, status);
    return {std::string(buf, static_cast<size_t>(length)), status};
  }
};

TEST_F(QexCacheTest, TheEleventhLineIsRefused) {
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(write("line " + std::to_string(i)), 0);
  EXPECT_EQ(write("line 11"), -1);
  // The lines come out in the order they went in, and the refused eleventh has not overwritten any
  // of them.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(read(), std::make_pair("line " + std::to_string(i), 0));
  EXPECT_EQ(read().second, -1);
  // Once the ring is empty both ends go back to 0, rather than staying where the last read left
  // them.
  EXPECT_EQ(core().cache.low, 0);
  EXPECT_EQ(core().cache.high, 0);
}

TEST_F(QexCacheTest, TheRingWrapsAround) {
  // Seven lines at a time do not divide evenly into ten places, so the 21 lines of the three
  // rounds start at different positions and cross the end of the ring.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 7; ++i) ASSERT_EQ(write(std::to_string(round) + ":" + std::to_string(i)), 0);
    for (int i = 0; i < 7; ++i) ASSERT_EQ(read().first, std::to_string(round) + ":" + std::to_string(i));
  }
  // Interleaved: the ring holds ten lines whatever its position.
  for (int i = 0; i < 4; ++i) write("x");
  read();
  read();
  // Four lines written and two read leave 2; these 8 make 10, so the next write must be refused.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(write("y" + std::to_string(i)), 0);
  EXPECT_EQ(write("z"), -1);
  EXPECT_EQ(read().first, "x");
  EXPECT_EQ(read().first, "x");
  EXPECT_EQ(read().first, "y0");
  // Lines longer than the reader's field are cut to it; every handle goes back to the pool.
  write("a line longer than sixteen");
  // Seven lines, y1 to y7, still stand before the long one.
  for (int i = 1; i < 8; ++i) read();
  EXPECT_EQ(read().first, "a line longer th");
  const StringPool& p = core().pool;
  // Handles start at 1. One still in use here would mean that a line was read without its string
  // being released.
  for (int32_t h = 1; h < static_cast<int32_t>(p.entries.size()); ++h) EXPECT_FALSE(p.in_use(h)) << h;
}

}  // namespace
