// The string list of 256-character entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mobase/base.h"
#include "qex/core.h"
#include "qex/strlist.h"

// Stand-ins for the services the drive list and the pause use: a machine with drives C and D,
// and timers that record how they were called.
namespace {
std::vector<std::string> calls;
}  // namespace

// Bit 0 stands for drive A, so bits 2 and 3 are C and D.
unsigned long GetLogicalDrives() { return (1ul << 2) | (1ul << 3); }
// Calls the timer routine at once instead of after the given seconds, so the test does not have to
// wait.
void PushTimer(TimerCallback fired, int32_t zero, int32_t seconds) {
  calls.push_back("push " + std::to_string(zero) + " " + std::to_string(seconds));
  fired();
}
void PAUSE() { calls.push_back("pause"); }
void PopTimer() { calls.push_back("pop"); }

namespace {

using namespace qex;

void lset(int32_t index, const std::string& text) { LSTSET(Fstr(text), index, static_cast<int32_t>(text.size())); }

// The field starts full of # characters. A place that LSTGET does not fill would therefore show up
// in the comparison.
std::string lget(int32_t index, int32_t width = 8) {
  std::string field(static_cast<size_t>(width), '#');
  LSTGET(Fstr(field.data(), width), index);
  return field;
}

class QexStringListTest : public ::testing::Test {
 protected:
  void SetUp() override { LSTCLR(); }
  void TearDown() override { LSTCLR(); }
};

TEST_F(QexStringListTest, SetGrowsTheListWithBlankEntries) {
  // Setting entry 3 of an empty list has to create entries 1 and 2 as well, and they read as
  // blanks.
  lset(3, "three");
  EXPECT_EQ(core().lst.count, 3);
  EXPECT_EQ(lget(1), "        ");
  EXPECT_EQ(lget(2), "        ");
  EXPECT_EQ(lget(3), "three   ");
  lset(1, "one");
  // Without the blanking, the shorter text would leave the tail of the old one behind and read
  // "1ne".
  lset(1, "1");
  EXPECT_EQ(lget(1), "1       ") << "an entry is blanked before it is set";
  EXPECT_EQ(core().lst.count, 3) << "a lower index does not shrink the list";
}

struct GetCase {
  int32_t index;
  int32_t width;
  std::string field;
};

TEST_F(QexStringListTest, GetByIndex) {
  lset(1, "alpha");
  lset(2, "beta");
  lset(3, "gamma");
  lset(4, "delta");
  // An index of 5 with four entries, 0 and -1 all give a blank field and no error. A width of 0
  // copies nothing.
  const GetCase cases[] = {
      {1, 8, "alpha   "}, {4, 3, "del"},     {5, 4, "    "}, {0, 4, "    "},
      {-1, 4, "    "},    {2, 0, ""},        {3, 5, "gamma"},
  };
  for (const GetCase& c : cases) EXPECT_EQ(lget(c.index, c.width), c.field) << c.index << "/" << c.width;
  // A field wider than an entry gets the entry's 256 characters, then blanks.
  std::string wide = lget(1, 300);
  EXPECT_EQ(wide.substr(0, 5), "alpha");
  EXPECT_EQ(wide.substr(5), std::string(295, ' '));
}

TEST_F(QexStringListTest, EntriesHoldAtMost256Characters) {
  std::string long_text(300, 'x');
  // The digits sit at offsets 250 to 259, across the limit, so a correct cut keeps "012345" and
  // loses the other four.
  long_text.replace(250, 10, "0123456789");
  lset(1, long_text);
  EXPECT_EQ(lget(1, 300), long_text.substr(0, 256) + std::string(44, ' '));
  // The given length, not the text's, decides how much is taken.
  LSTSET(Fstr("abcdef"), 2, 3);
  EXPECT_EQ(lget(2, 6), "abc   ");
}

// The list must not grow either: both the count and the stored entries are checked.
TEST_F(QexStringListTest, AnIndexBelowOneIsIgnored) {
  lset(0, "zero");
  lset(-5, "minus");
  EXPECT_EQ(core().lst.count, 0);
  EXPECT_TRUE(core().lst.entries.empty());
}

TEST_F(QexStringListTest, InsertAndDelete) {
  lset(1, "a");
  lset(2, "c");
  // The index comes before the length here: "b" goes in at 2 and "c" moves up to 3. An insert
  // needs an existing entry at its index, so it cannot be used to append.
  LSTINS(Fstr("b"), 2, 1);
  EXPECT_EQ(core().lst.count, 3);
  EXPECT_EQ(lget(1, 1) + lget(2, 1) + lget(3, 1), "abc");
  LSTINS(Fstr("z"), 4, 1);  // beyond the count: nothing
  LSTINS(Fstr("z"), 0, 1);
  EXPECT_EQ(core().lst.count, 3);
  LSTDEL(1);
  EXPECT_EQ(lget(1, 1) + lget(2, 1), "bc");
  // Two entries are left after the first delete, so 3 is out of range and, like 0, changes
  // nothing.
  LSTDEL(3);
  LSTDEL(0);
  EXPECT_EQ(core().lst.count, 2);
  LSTCLR();
  EXPECT_EQ(core().lst.count, 0);
  EXPECT_EQ(lget(1, 2), "  ");
}

TEST_F(QexStringListTest, NulTerminatedSide) {
  lstsetC("text\0hidden", 2, 11);
  // Eight characters and the terminator. The length passed to lstgetC counts the characters
  // without the terminator.
  char buf[9];
  lstgetC(buf, 2, 8);
  EXPECT_STREQ(buf, "text");
  lstgetC(buf, 7, 8);
  EXPECT_STREQ(buf, "");
  lstsetC("abcdefghijkl", 1, 12);
  lstgetC(buf, 1, 8);
  EXPECT_STREQ(buf, "abcdefgh");
}

TEST_F(QexStringListTest, DriveRootsFollowTheEntriesCounted) {
  lset(1, "first");
  // The count goes in as the number of entries to keep and comes back with the roots added: 1 + 2
  // = 3.
  int32_t count = 1;
  LSTDRV(count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(lget(2, 4), "C:\\ ");
  EXPECT_EQ(lget(3, 4), "D:\\ ");
}

TEST(QexTimedPause, ShowsTheTextAndWaitsOnATimer) {
  calls.clear();
  testing::internal::CaptureStdout();
  std::string text(90, 'm');
  // Marks offsets 80 to 82. The shown text must end right after "end", so 83 of the 90 characters
  // are printed.
  text.replace(80, 3, "end");
  qexwaitC(text.c_str(), 90, 3);
  qexwaitC("   ", 3, 1);
  // A null text with length 0 shows nothing but still waits its 2 seconds, as the third group of
  // calls proves.
  qexwaitC(nullptr, 0, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text.substr(0, 83) + "\n") << "a blank text shows nothing";
  EXPECT_EQ(calls, (std::vector<std::string>{"push 0 3", "pause", "pop", "push 0 1", "pause", "pop", "push 0 2",
                                             "pause", "pop"}));
}

}  // namespace
