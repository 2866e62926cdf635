// Context items and number formatting by the format code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ctxsys/ctxsys.h"

namespace {

// CTXPRE leaves the code in shared state that CTXNUM then reads. A code of 0 or more is the number
// of decimals; code -n keeps n leading digits and writes x for the others, so -2 turns 12345 into
// "12xxx.".
TEST(CtxsysNumber, FormatCodes) {
  struct Case {
    int32_t code;
    double value;
    const char* text;
  } cases[] = {
      {99, 2.5, "2.5"},    {99, 0.1, "0.1"},     {2, 2.5, "2.50"},      {0, 3.7, "4"},
      {-1, -345, "-3xx."}, {-2, 12345, "12xxx."}, {-5, 12, "12."},      {-3, 0.4, "0."},
  };
  for (const Case& c : cases) {
    CTXPRE(c.code);
    char text[16];
    CTXNUM(c.value, Fstr(text, 16));
    EXPECT_EQ(Fstr(text, 16).str(), c.text) << c.code << " " << c.value;
  }
  // The point goes only where the field has room.
  CTXPRE(-1);
  char tight[4];
  CTXNUM(-345, Fstr(tight, 4));
  EXPECT_EQ(std::string(tight, 4), "-3xx");
}

TEST(CtxsysItems, GlobalAndPerEntryItems) {
  ctxcmn = ContextBlock();
  CTXPRE(99);
  EXPECT_EQ(VALCTX(15), 99.0f);
  EXPECT_EQ(VALCTX(20), 0.0f);
  ctxcmn.item1[7] = 42;
  ctxcmn.pair_a[7][1] = 2.5f;
  ctxcmn.item23[0] = 1.25f;
  ctxcmn.packed3[7][0] = static_cast<int32_t>(0xFFFE0000u);  // a negative packed value
  EXPECT_EQ(VALCTX(1), 0.0f);  // no current entry
  ctxcmn.current = 3;
  // The current entry counts from 1 and the map from 0: entry 3 reads map[2], which leads to slot
  // 7 of the tables.
  ctxcmn.map[2] = 7;
  EXPECT_EQ(VALCTX(1), 42.0f);
  EXPECT_EQ(VALCTX(4), 2.5f);
  EXPECT_EQ(VALCTX(5), 3.0f);
  EXPECT_EQ(VALCTX(14), 1.25f);
  EXPECT_EQ(VALCTX(3), -1.0f);
  float v = 0;
  VALCTR(15, v);
  EXPECT_EQ(v, 99.0f);
  ctxcmn.map[2] = 5000;  // a slot outside the tables reads 0
  EXPECT_EQ(VALCTX(1), 0.0f);
  ctxcmn = ContextBlock();
}

TEST(CtxsysItems, UnpackedValues) {
  // The value sits in the upper 16 bits: 0x0012 is 18.
  int32_t words[3] = {0x00120000, 0, 0};
  int32_t value = 0, st = -5;
  CTXUNP(words, value, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(value, 18);
  words[0] = static_cast<int32_t>(0xFFFE0000u);
  CTXUNP(words, value, st);
  EXPECT_EQ(st, -1);
}

// The death test matches only standard error, so standard output is pointed there before the
// message is written.
void bad_item() {
  ::dup2(2, 1);
  VALCTX(31);
}

TEST(CtxsysDeathTest, BadItemIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bad_item(), ::testing::ExitedWithCode(1), "BAD ITYPE");
}

}  // namespace
