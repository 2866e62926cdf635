// The environment file's serialisers: word layouts of the channel, bit-set, symbols, strings and
// stack parts, and their receivers' checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "mobase/mem.h"
#include "qex/core.h"
#include "qex/envio.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "stream_util.h"

namespace {

using namespace qex;
using qextest::received;
using qextest::sent;
using Words = std::vector<int32_t>;

// Packs the first four bytes at `four` into one stream word by plain copy, so the expected value
// follows the byte order of the machine running the test. Four bytes are read whatever the length
// of the text, which is why shorter names are written with explicit zeros, as in "B\0\0\0".
int32_t word(const char* four) {
  int32_t v = 0;
  std::memcpy(&v, four, 4);
  return v;
}

// Death tests look for the fatal message on standard error: the messages go to standard output.
void to_stderr() { ::dup2(2, 1); }

// The part is the record count, the words per record, then the records in the order they were put:
// two records of three words give 2, 3 and six data words.
TEST(QexChannelPart, LayoutAndRoundTrip) {
  MEMINI();
  int32_t ch = 0, status = 0, three = 3;
  MEMCRE(three, ch, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(sent("ch0", [&] { MEMSND(ch, 0, 3); }), (Words{0, 3})) << "an empty channel";
  int32_t r1[3] = {1, 2, 3}, r2[3] = {-4, 5, -6};
  MEMPUT(ch, 1, r1, status);
  MEMPUT(ch, 2, r2, status);
  Words w = sent("ch2", [&] { MEMSND(ch, 2, 3); });
  EXPECT_EQ(w, (Words{2, 3, 1, 2, 3, -4, 5, -6}));

  // Starting at -1 means the 2 checked below can only have been stored by the receiver.
  int32_t other = 0, n = -1;
  MEMCRE(three, other, status);
  received("ch2", w, [&] { MEMRCV(other, n, 3); });
  EXPECT_EQ(n, 2);
  int32_t back[3];
  MEMGET(other, 2, back, status);
  EXPECT_EQ(Words(back, back + 3), (Words{-4, 5, -6}));
}

TEST(QexChannelPart, ReceiverChecks) {
  MEMINI();
  int32_t ch = 0, status = 0, two = 2;
  MEMCRE(two, ch, status);
  // `r` is the record length the receiver expects; the second word of `w` is the length the stream
  // claims.
  auto receive = [&](const Words& w, int32_t r) {
    int32_t n = 0;
    received("chbad", w, [&] { MEMRCV(ch, n, r); });
  };
  // The death-test statement runs in a child process, so both the redirected output and the fatal
  // exit leave this process untouched.
  EXPECT_EXIT((to_stderr(), receive({1, 3, 7, 7, 7}, 2)), testing::ExitedWithCode(1),
              "Inconsistent record length \\(MEMRCV\\)");
  // Two records of two words need four data words, and only three follow.
  EXPECT_EXIT((to_stderr(), receive({2, 2, 7, 7, 7}, 2)), testing::ExitedWithCode(1), "End of SFILE \\(MEMRCV\\)");
  EXPECT_EXIT((to_stderr(), receive({-1, 2}, 2)), testing::ExitedWithCode(1), "End of SFILE \\(MEMRCV\\)");
  EXPECT_EXIT((to_stderr(), receive({5}, 2)), testing::ExitedWithCode(1), "End of SFILE \\(MEMRCV\\)");
  // The length alone is refused here: the channel is empty, so no record is being written.
  EXPECT_EXIT((to_stderr(), sent("chlong", [&] { MEMSND(ch, 0, 10001); })), testing::ExitedWithCode(1),
              "record too long \\(MEMSND\\)");
}

TEST(QexBitSetPart, LayoutAndChecks) {
  int32_t set = 0, status = 0, one = 1;
  BITCRE(set, status);
  EXPECT_EQ(sent("bits0", [&] { BITSND(set); }), (Words{-1})) << "an empty bit set";
  // Set out of order on purpose: the stream lists the bits ascending. There is no count in front,
  // so -1 marks the end.
  for (int32_t b : {1000, 3, 70}) BITSET(set, b, one);
  Words w = sent("bits", [&] { BITSND(set); });
  EXPECT_EQ(w, (Words{3, 70, 1000, -1}));

  int32_t other = 0;
  BITCRE(other, status);
  BITSET(other, 5, one);
  received("bits", w, [&] { BITRCV(other); });
  int32_t next = 0;
  BITNXT(other, 1, next);
  EXPECT_EQ(next, 3) << "the receiver clears the set first";
  EXPECT_EQ(BITTST(other, 1000), 1);

  auto receive = [&](const Words& bad) { received("bitsbad", bad, [&] { BITRCV(other); }); };
  EXPECT_EXIT((to_stderr(), receive({3, 70})), testing::ExitedWithCode(1), "End of SFILE \\(BITRCV\\)");
  // Ascending order is part of the format, so a descending pair is refused even though its
  // terminator is present.
  EXPECT_EXIT((to_stderr(), receive({70, 3, -1})), testing::ExitedWithCode(1), "End of SFILE \\(BITRCV\\)");
  EXPECT_EXIT((to_stderr(), receive({0, -1})), testing::ExitedWithCode(1), "End of SFILE \\(BITRCV\\)");
  EXPECT_EXIT((to_stderr(), receive({kBitMax + 1, -1})), testing::ExitedWithCode(1), "End of SFILE \\(BITRCV\\)");
}

class QexSymbolsPart : public ::testing::Test {
 protected:
  void SetUp() override {
    strini();
    SYMINI();
  }
  void TearDown() override {
    SYMFRE();
    strfre();
  }
  static void set(const std::string& name, const std::string& value) {
    SYMSET(Fstr(name), Fstr(value), static_cast<int32_t>(value.size()));
  }
};

TEST_F(QexSymbolsPart, Layout) {
  EXPECT_EQ(sent("sym0", [] { SYMSND(0); }), (Words{1, 0, 0, 0})) << "no variables, no scope";
  set(".A", "x");     // handle 1, bucket 46 + 65
  // SYMSCP(0) opens a new scope and makes it current; a positive argument, as further down, goes
  // back to the scope of that number.
  SYMSCP(0);          // scope 1
  set("B", "y");      // handle 2
  SYMSCP(0);          // scope 2
  SYMSCP(-1);
  set("NAME5", "z");  // handle 3
  SYMSCP(1);
  Words w = sent("sym", [] { SYMSND(1); });
  // Names are padded with zeros to whole words, so the five characters of NAME5 take two words.
  // The values "x", "y" and "z" do not appear: an entry carries only its handle, length and name.
  Words want = {3, 1,                         // next scope number, current scope
                1, 1, 2, word(".A\0\0"),       // global table: one entry
                2,                             // two scopes, newest first
                2, 2, 1, 3, 5, word("NAME"), word("5\0\0\0"),
                1, 1, 1, 2, 1, word("B\0\0\0")};
  EXPECT_EQ(w, want);

  // Received back: the same tables and the same current scope.
  SYMINI();
  received("sym", w, [] { SYMRCV(); });
  EXPECT_EQ(sent("sym2", [] { SYMSND(1); }), want);
  int32_t n = 0;
  SYMCSC(n);
  EXPECT_EQ(n, 1);
}

// The bucket numbers fit a byte sum taken modulo 151: .AA gives 46 + 65 + 65 = 176, which wraps to
// 25, so it leaves first although it was set second.
TEST_F(QexSymbolsPart, EntriesTravelInBucketOrder) {
  // Byte sums: ".B" 112, ".!A" 144, ".AA" 176 = bucket 25.
  set(".B", "1");
  set(".AA", "2");
  set(".!A", "3");
  Words w = sent("order", [] { SYMSND(1); });
  // Three leading words and three entries of three words make 12, the least needed for the
  // indexing below.
  ASSERT_GE(w.size(), 12u);
  EXPECT_EQ(w[2], 3);
  // Each entry is three words (handle, length, one word of name).
  EXPECT_EQ(w[3], 2) << "bucket 25 (.AA) first";
  EXPECT_EQ(w[6], 1) << "then bucket 112 (.B)";
  EXPECT_EQ(w[9], 3) << "then bucket 144 (.!A)";
}

TEST_F(QexSymbolsPart, ReceiverChecks) {
  auto receive = [](const Words& w) { received("symbad", w, [] { SYMRCV(); }); };
  const char* msg = "Cannot read from symbol environment file";
  // In the row with the name cut short, the length 8 calls for two words of text and only one
  // follows.
  const std::vector<Words> bad = {
      {},                                   // nothing at all
      {1, 0, 0},                            // no scope count
      {0, 0, 0, 0},                         // scope counter below 1
      {2, 5, 0, 0},                         // current scope beyond the counter
      {2, 1, 0, 0},                         // current scope 1 not among the scopes
      {1, 0, -1, 0},                        // negative entry count
      {1, 0, 1, 0, 1, 0},                   // handle 0
      {1, 0, 1, 1, -1, 0, 0},               // negative name length
      {1, 0, 1, 1, kNameMax + 1, 0, 0},     // name too long
      {1, 0, 1, 1, 8, word("abcd")},        // name cut short
      {2, 1, 0, 1, 1, 2, 0},                // scope number not below the counter
      {2, 1, 0, 1, 1, 1},                   // scope table missing
  };
  for (const Words& w : bad)
    EXPECT_EXIT((to_stderr(), receive(w)), testing::ExitedWithCode(1), msg) << testing::PrintToString(w);
}

TEST(QexStringsPart, ReceiverChecks) {
  auto receive = [](const Words& w) { received("strbad", w, [] { strrcv(); }); };
  const char* msg = "Cannot read from string environment file";
  // A size of 10 gives handles 1 to 9, so ten strings are too many and index 10 is already
  // outside. Indexes must also rise strictly from record to record.
  const std::vector<Words> bad = {
      {},                                // no size
      {2000},                            // no count
      {-1, 0},                           // negative size
      {kPoolMax + 1, 0},                 // size too large
      {10, 10},                          // more strings than handles
      {10, 2, 3, 0, 0},                  // second record missing
      {10, 1, 0, 0, 0},                  // index 0
      {10, 1, 10, 0, 0},                 // index beyond the pool
      {10, 2, 3, 0, 0, 3, 0, 0},         // index repeated
      {10, 2, 4, 0, 0, 3, 0, 0},         // indexes descending
      {10, 1, 3, -1, 0},                 // negative length
      {10, 1, 3, 8, word("abcd")},       // string cut short
      {10, 1, 3, 1 << 30, 0, 0, 0},      // a length that runs past the end of the file
  };
  for (const Words& w : bad)
    EXPECT_EXIT((to_stderr(), receive(w)), testing::ExitedWithCode(1), msg) << testing::PrintToString(w);
}

TEST(QexStackPart, LayoutAndChecks) {
  STKINI();
  int32_t s = 0;
  // Three pushes more than there are fixed cells, so the last three spill into the channel. Cell n
  // ends up holding the value n - 1.
  for (int32_t i = 0; i < kStackCells + 3; ++i) STKPSH(s, i);
  Words w = sent("stk", [] { STKSND(); });
  ASSERT_EQ(w.size(), 1u + 2 * kStackCells + 2 + 2 * 3);
  EXPECT_EQ(w[0], 0) << "every fixed cell and channel record is in use";
  EXPECT_EQ(w[1], 0) << "cell 1 is the bottom";
  EXPECT_EQ(w[2], 0);
  EXPECT_EQ(w[3], 1) << "cell 2 lies on cell 1";
  size_t ch = 1 + 2 * kStackCells;
  // After the count 3 and length 2, each record is the cell below and the value. The first spilled
  // cell is kStackCells + 1: it lies on cell kStackCells and holds the value kStackCells.
  EXPECT_EQ(Words(w.begin() + static_cast<long>(ch), w.end()),
            (Words{3, 2, kStackCells, kStackCells, kStackCells + 1, kStackCells + 1, kStackCells + 2,
                   kStackCells + 2}));

  // Dropping the cells while keeping `s` shows that the receiver restores them under the same
  // numbers, since `s` must still name the top.
  STKQIT();
  received("stk", w, [] { STKRCV(); });
  EXPECT_EQ(STKSIZ(s), kStackCells + 3);
  int32_t v = 0;
  STKPOP(s, v);
  EXPECT_EQ(v, kStackCells + 2);
  // The popped cell still travels: the channel keeps its record, so the stream does not shrink.
  EXPECT_EQ(sent("stk2", [] { STKSND(); }).size(), w.size());

  auto receive = [](const Words& bad) { received("stkbad", bad, [] { STKRCV(); }); };
  Words cut(w.begin(), w.begin() + 100);
  EXPECT_EXIT((to_stderr(), receive(cut)), testing::ExitedWithCode(1), "End of SFILE \\(STKRCV\\)");
  Words head = w;
  // The highest cell in this stream is kStackCells + 3, so the first word names one cell too many.
  head[0] = kStackCells + 4;
  EXPECT_EXIT((to_stderr(), receive(head)), testing::ExitedWithCode(1), "End of SFILE \\(STKRCV\\)");
  Words link = w;
  // The link word of cell 101, as cell n has its pair at 1 + 2 * (n - 1).
  link[1 + 2 * 100] = -7;
  EXPECT_EXIT((to_stderr(), receive(link)), testing::ExitedWithCode(1), "End of SFILE \\(STKRCV\\)");
  Words record = w;
  record[ch + 2] = kStackCells + 9;
  EXPECT_EXIT((to_stderr(), receive(record)), testing::ExitedWithCode(1), "End of SFILE \\(STKRCV\\)");
  // Ends one word into the first channel record, so the channel's own receiver reports the failure
  // instead of STKRCV.
  Words channel(w.begin(), w.begin() + static_cast<long>(ch) + 3);
  EXPECT_EXIT((to_stderr(), receive(channel)), testing::ExitedWithCode(1), "End of SFILE \\(MEMRCV\\)");
  STKQIT();
}

}  // namespace
