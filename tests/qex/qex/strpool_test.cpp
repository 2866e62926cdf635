// The string pool: growth, free-list order, field copies, releases and the strings part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/strpool.h"
#include "stream_util.h"

namespace {

using namespace qex;

// Gives back the handle of a new string that holds exactly the characters of s, including trailing
// blanks.
int32_t make(const std::string& s) { return strmak(Fstr(s), static_cast<int32_t>(s.size())); }

// Counting starts at 1 because handle 0 stands for no string.
int32_t in_use() {
  const StringPool& p = core().pool;
  int32_t n = 0;
  for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) n += p.in_use(i) ? 1 : 0;
  return n;
}

class QexStringPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { strini(); }
  void TearDown() override { strfre(); }
};

TEST_F(QexStringPoolTest, GrowsByOnePointSixKeepingEveryHandle) {
  std::vector<int32_t> handles;
  // Index 0 is not given out, so a pool of size 2000 is full after 1999 strings.
  for (int i = 1; i <= 1999; ++i) handles.push_back(make("v" + std::to_string(i)));
  EXPECT_EQ(handles.front(), 1);
  EXPECT_EQ(handles.back(), 1999);
  EXPECT_EQ(core().pool.size, 2000);
  // The 2000th string grows the pool; the handle given out is the lowest free index.
  EXPECT_EQ(make("v2000"), 2000);
  EXPECT_EQ(core().pool.size, 3200);
  for (int i = 1; i <= 1999; ++i) ASSERT_EQ(strview(handles[i - 1]), "v" + std::to_string(i));
  // The pool of 3200 holds handles up to 3199. The last string of this loop, 3200, forces the next
  // step to 3200 * 1.6 = 5120.
  for (int i = 2001; i <= 3200; ++i) make("w");
  EXPECT_EQ(core().pool.size, 5120);
  EXPECT_EQ(in_use(), 3200);
  EXPECT_EQ(strview(3200), "w");
}

TEST_F(QexStringPoolTest, AReleasedHandleIsTheNextGivenOut) {
  int32_t a = make("a"), b = make("b"), c = make("c");
  // The free list works last in, first out: releasing b and then a puts a at its head, followed by
  // b and then the first unused index, c + 1.
  strrel(b);
  strrel(a);
  int32_t h = 0;
  strnew(h);
  EXPECT_EQ(h, a);
  strnew(h);
  EXPECT_EQ(h, b);
  strnew(h);
  EXPECT_EQ(h, c + 1);
  EXPECT_EQ(strlng(a), 0) << "a fresh handle holds no string";
}

TEST_F(QexStringPoolTest, ReleasingTwiceOnlyShowsTheMessage) {
  int32_t a = make("a");
  make("b");
  strrel(a);
  testing::internal::CaptureStdout();
  strrel(a);
  strrel(0);
  strrel(99999);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Attempt to release an unallocated string handle.\n"
            "Attempt to release an unallocated string handle.\n"
            "Attempt to release an unallocated string handle.\n");
  // The free list holds a once: the next two handles are a, then a fresh one.
  int32_t h = 0;
  strnew(h);
  EXPECT_EQ(h, a);
  strnew(h);
  // With a and b on 1 and 2, the next fresh handle is 3. Had the second release linked a in again,
  // the same handle would have been given to two owners.
  EXPECT_EQ(h, 3);
}

// A pool whose own state is broken stops every routine at its entry, naming it, before it
// reads or writes an entry; a caller's bad handle does not (above).
struct BrokenPoolCase {
  const char* what;
  // Damages the pool after two strings have been made on handles 1 and 2, so a head of 7 lies past
  // them and a head of 1 points at a live string.
  void (*breaks)(StringPool&);
  void (*calls)();
  const char* routine;
};

TEST_F(QexStringPoolTest, ABrokenPoolStopsAtTheEntry) {
  const BrokenPoolCase cases[] = {
      {"free list past the stored entries", [](StringPool& p) { p.head = 7; },
       [] { int32_t h = 0; strnew(h); }, "strnew"},
      {"free list on an entry in use", [](StringPool& p) { p.head = 1; },
       [] { strput(1, Fstr("x"), 1); }, "strput"},
      {"more entries stored than the pool holds", [](StringPool& p) { p.size = 1; },
       [] { strlng(1); }, "strlng"},
      {"size below zero", [](StringPool& p) { p.size = -1; }, [] { strrel(1); }, "strrel"},
      {"size past the largest pool", [](StringPool& p) { p.size = kPoolMax + 1; }, [] { strsnd(); }, "strsnd"},
  };
  // Each case breaks the pool in a child process, so the parent's pool is still good for the next
  // one.
  for (const BrokenPoolCase& c : cases) {
    EXPECT_DEATH(
        {
          make("a");
          make("b");
          c.breaks(core().pool);
          c.calls();
        },
        std::string("The string pool is broken on entry to ") + c.routine)
        << c.what;
  }
}

struct GetCase {
  std::string text;
  int32_t width;
  std::string field;
  // The smaller of the text's length and the field's width. Trailing blanks that belong to the
  // string count: "  x " has length 4.
  int32_t length;
};

TEST_F(QexStringPoolTest, GetFillsTheFieldAndCutsToIt) {
  const GetCase cases[] = {
      {"abcdef", 10, "abcdef    ", 6},
      {"abcdef", 6, "abcdef", 6},
      {"abcdef", 4, "abcd", 4},
      {"abcdef", 1, "a", 1},
      {"abcdef", 0, "", 0},
      {"", 3, "   ", 0},
      {"  x ", 5, "  x  ", 4},
  };
  for (const GetCase& c : cases) {
    int32_t h = make(c.text);
    // Filled with # so that padding has to be written by strget, and the length starts at -1 so
    // that a 0 has to be set by it.
    std::string field(static_cast<size_t>(c.width), '#');
    int32_t length = -1;
    strget(h, Fstr(field.data(), c.width), length);
    EXPECT_EQ(field, c.field) << c.text << " into " << c.width;
    EXPECT_EQ(length, c.length) << c.text << " into " << c.width;
  }
  // A handle not in use gives blanks and length 0.
  char field[4] = {'#', '#', '#', '#'};
  int32_t length = -1;
  strget(1234, Fstr(field), length);
  EXPECT_EQ(std::string(field, 4), "    ");
  EXPECT_EQ(length, 0);
}

// Just the first character decides: " abc" counts as blank and "a   " does not. Handle 0 counts as
// blank too, but an empty string does not.
TEST_F(QexStringPoolTest, BlankTest) {
  EXPECT_EQ(strqbl(0), 1);
  EXPECT_EQ(strqbl(make(" abc")), 1);
  EXPECT_EQ(strqbl(make("a   ")), 0);
  EXPECT_EQ(strqbl(make("")), 0);
  int32_t fresh = 0;
  strnew(fresh);
  testing::internal::CaptureStdout();
  // A handle that was given out but has no string yet brings the message and the answer 0.
  EXPECT_EQ(strqbl(fresh), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Empty string passed to strqbl()\n");
}

TEST_F(QexStringPoolTest, CopyAppendBlankAndLength) {
  int32_t a = make("abc"), b = make("xy");
  // Appends the first string to the second and returns the new length, 2 + 3. Appending b to
  // itself is the harder case, since the source grows while it is being copied.
  EXPECT_EQ(strapp(a, b), 5);
  EXPECT_EQ(strview(b), "xyabc");
  EXPECT_EQ(strapp(b, b), 10);
  EXPECT_EQ(strview(b), "xyabcxyabc");
  strcop(a, b);
  EXPECT_EQ(strview(b), "abc");
  strcop(b, b);
  EXPECT_EQ(strview(b), "abc");
  strblk(a);
  EXPECT_EQ(strview(a), " ");
  EXPECT_EQ(strlng(0), 0);
  EXPECT_EQ(strlng(b), 3);
  // A string that is replaced by a substring of itself.
  std::string whole(strview(b));
  // The new text is a view into the very entry being replaced, so strput must not destroy the old
  // characters before it has taken them.
  strput(b, Fstr(strview(b).substr(1)), 2);
  EXPECT_EQ(strview(b), whole.substr(1));
}

TEST_F(QexStringPoolTest, NulTerminatedSide) {
  int32_t h = strmakC("hello world", 5);
  EXPECT_EQ(strview(h), "hello");
  strputC(h, "ab\0cd", 5);
  EXPECT_EQ(strview(h), "ab") << "the text ends at its terminator";
  strputC(h, "long text  ", 11);
  char buf[6];
  int32_t length = 0;
  // The buffer takes 5 characters and a terminator. "long " is cut from the text and the returned
  // length counts its blank, while the buffer itself ends after "long".
  strgetC(h, buf, &length, sizeof buf);
  EXPECT_STREQ(buf, "long");
  EXPECT_EQ(length, 5);
}

TEST_F(QexStringPoolTest, StringsPartOfAnEmptyPoolIsSizeAndCountZero) {
  EXPECT_EQ(qextest::sent("empty", [] { strsnd(); }), (std::vector<int32_t>{2000, 0}));
}

TEST_F(QexStringPoolTest, StringsPartLayoutAndReceipt) {
  int32_t a = make("abc"), b = make("defgh"), c = make("");
  int32_t d = make("wxyz");
  strrel(b);
  std::vector<int32_t> w = qextest::sent("layout", [] { strsnd(); });
  // Packs four characters in the machine's own byte order, the same way read_words turns the file
  // into words.
  auto word = [](const char* four) {
    int32_t v = 0;
    std::memcpy(&v, four, 4);
    return v;
  };
  // Size, count; per string in use: index, length, length/4+1 words padded with zeros.
  std::vector<int32_t> want = {2000, 3, a, 3, word("abc\0"), c, 0, 0, d, 4, word("wxyz"), 0};
  EXPECT_EQ(w, want);

  strini();
  // Occupies handle 1 before the receipt. Finding "abc" there afterwards shows that the received
  // strings replace the old ones.
  make("other");
  qextest::received("layout", w, [] { strrcv(); });
  EXPECT_EQ(core().pool.size, 2000);
  EXPECT_EQ(strview(a), "abc");
  EXPECT_EQ(strview(c), "");
  EXPECT_EQ(strview(d), "wxyz");
  // The handles keep their numbers, so the gap left by b is still a gap.
  EXPECT_EQ(strlng(b), 0);
  // The free list runs upwards from the lowest free index.
  int32_t h = 0;
  strnew(h);
  EXPECT_EQ(h, b);
  strnew(h);
  EXPECT_EQ(h, d + 1);
}

TEST_F(QexStringPoolTest, AReceivedPoolOfSizeZeroStillGrows) {
  qextest::received("zero", {0, 0}, [] { strrcv(); });
  EXPECT_EQ(core().pool.size, 0);
  testing::internal::CaptureStdout();
  strlst();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("The string pool is not initialized."), std::string::npos);
  std::vector<int32_t> handles;
  for (int i = 0; i < 5; ++i) handles.push_back(make("x"));
  EXPECT_EQ(handles, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // Growth by a factor alone would stay at 0. Five strings and the unused index 0 need room for at
  // least 6.
  EXPECT_GE(core().pool.size, 6);
}

TEST_F(QexStringPoolTest, ListingTraceLines) {
  testing::internal::CaptureStdout();
  // The first listing runs on a pool that is set up but empty, which has a message of its own,
  // unlike the pool of size 0 above.
  strlst();
  make("first");
  make("second");
  strlst();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "***    There are no strings allocated\n"
            "***    Entry 1 has string first\n"
            "***    Entry 2 has string second\n");
}

}  // namespace
