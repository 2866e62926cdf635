// Formatted reads with a run-time format (a text, then two numbers, as a digitizer record is
// read), and the display update that runs the window layer's pump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "mobase/base.h"
#include "mobase/fmtread.h"
#include "mobase/slots.h"

namespace {

struct Read {
  int32_t status;
  std::string text;
  double x, y;
};

// The record read with the format into a 4-character text and two doubles.
Read read3(const std::string& format, const std::string& record) {
  Read r{0, "????", -1, -1};
  char text[4] = {'?', '?', '?', '?'};
  FmtItem items[3] = {FmtItem::of(Fstr(text, 4)), FmtItem::of(r.x), FmtItem::of(r.y)};
  r.status = FMTRD(Fstr(format), Fstr(record), items, 3);
  r.text.assign(text, 4);
  return r;
}

TEST(FormattedRead, TextThenTwoReals) {
  const struct {
    std::string format, record;
    int32_t status;
    std::string text;
    double x, y;
  } cases[] = {
      {"(A4,2F10.0)", "K1  " "    1234.5" "     -67.0", 0, "K1  ", 1234.5, -67.0},
      // Blanks inside a field are ignored; an all-blank field is 0.
      {"(A4,2F10.0)", "K1  " "1 2 3     " "          ", 0, "K1  ", 123.0, 0.0},
      // Without a point the last d digits are decimals; a point overrides d.
      {"(A4,2F10.2)", "    " "     12345" "       1.5", 0, "    ", 123.45, 1.5},
      // Exponents: E, D, Q, or a sign alone.
      {"(A4,2F10.0)", "X   " "1.5E3     " "-2D-1     ", 0, "X   ", 1500.0, -0.2},
      {"(A4,2F10.0)", "X   " "25+2      " "1Q1       ", 0, "X   ", 2500.0, 10.0},
      // Blanks and case in the format do not matter; skips, groups and repeat counts.
      {" ( a4 , 2 f 10 . 0 ) ", "K1  " "    1234.5" "     -67.0", 0, "K1  ", 1234.5, -67.0},
      {"(1X,A3,1X,F5.0,1X,F5.0)", "#AB  12345 67890", 0, "AB  ", 12345.0, 67890.0},
      {"(A4,2(1X,F4.0))", "KEY  1234 5678", 0, "KEY ", 1234.0, 5678.0},
      {"(2X,A2,3(2X),F3.0,F3.0)", "..K1......12 34 ", 0, "K1  ", 12.0, 34.0},
      // A wider A field keeps its rightmost characters, a narrower one is padded.
      {"(A6,F2.0,F2.0)", "xxABCD1234", 0, "ABCD", 12.0, 34.0},
      {"(A2,F2.0,F2.0)", "AB1234", 0, "AB  ", 12.0, 34.0},
      // A alone takes the item's length.
      {"(A,F2.0,F2.0)", "ABCD1234", 0, "ABCD", 12.0, 34.0},
      // The items done, the rest of the format is not used.
      {"(A4,2F10.0,I5,A3)", "K1  " "    1234.5" "     -67.0", 0, "K1  ", 1234.5, -67.0},
      // Fields that are no numbers; descriptors of another kind than the item.
      {"(A4,2F10.0)", "K1  " "    12x4.5" "     -67.0", 1, "K1  ", -1, -1},
      {"(A4,2F10.0)", "K1  " "     1.2.3" "       1.0", 1, "K1  ", -1, -1},
      {"(A4,2F10.0)", "K1  " "    -     " "       1.0", 1, "K1  ", -1, -1},
      {"(A4,2F10.0)", "K1  " "    1E    " "       1.0", 1, "K1  ", -1, -1},
      {"(A4,2F10.0)", "K1  " "    1E999 " "       1.0", 1, "K1  ", -1, -1},
      {"(A4,I10,F10.0)", "K1  " "      1234" "     -67.0", 1, "K1  ", -1, -1},
      {"(F4.0,2F10.0)", "K1  " "    1234.5" "     -67.0", 1, "????", -1, -1},
      // Bad formats.
      {"A4,2F10.0", "K1  " "    1234.5" "     -67.0", 1, "????", -1, -1},
      {"(A4,2F10.0", "K1  " "    1234.5" "     -67.0", 1, "????", -1, -1},
      {"(A4,2F10)", "K1  " "    1234.5" "     -67.0", 1, "????", -1, -1},
      {"(A4,2G10.0)", "K1  " "    1234.5" "     -67.0", 1, "????", -1, -1},
      {"(A4,0F10.0)", "K1  " "    1234.5" "     -67.0", 1, "????", -1, -1},
      {"(A4,,F10.0)", "K1  " "    1234.5" "     -67.0", 1, "????", -1, -1},
      {"(A4,2F10.0))", "K1  " "    1234.5" "     -67.0", 1, "????", -1, -1},
      {"(A4,2F99999.0)", "K1", 1, "????", -1, -1},
      // The record ends inside a field, or the format before the items.
      {"(A4,2F10.0)", "K1  " "    1234.5" "     -67", -1, "K1  ", 1234.5, -1},
      {"(A4,F10.0)", "K1  " "    1234.5" "     -67.0", -1, "K1  ", 1234.5, -1},
      {"(A4,99999X,F1.0,F1.0)", "K1  12", 1, "????", -1, -1},
      {"(A4,9999(9999(9999X)),F1.0,F1.0)", "K1  12", -1, "K1  ", -1, -1},
      {"(A4,9999(F1.0))", "K1  12", 0, "K1  ", 1, 2},
  };
  for (const auto& c : cases) {
    const Read r = read3(c.format, c.record);
    EXPECT_EQ(r.status, c.status) << c.format << " [" << c.record << "]";
    EXPECT_EQ(r.text, c.text) << c.format << " [" << c.record << "]";
    EXPECT_EQ(r.x, c.x) << c.format << " [" << c.record << "]";
    EXPECT_EQ(r.y, c.y) << c.format << " [" << c.record << "]";
  }
}

TEST(FormattedRead, Integers) {
  const struct {
    std::string record;
    int32_t status, a, b;
  } cases[] = {
      {"   12   -7", 0, 12, -7},
      {"1 2 3     ", 0, 123, 0},
      {"  +5     0", 0, 5, 0},
      {" 1.5     0", 1, -1, -1},
      {"    -    0", 1, -1, -1},
  };
  for (const auto& c : cases) {
    int32_t a = -1, b = -1;
    FmtItem items[2] = {FmtItem::of(a), FmtItem::of(b)};
    EXPECT_EQ(FMTRD(Fstr("(2I5)"), Fstr(c.record), items, 2), c.status) << c.record;
    EXPECT_EQ(a, c.a) << c.record;
    if (c.status == 0) {
      EXPECT_EQ(b, c.b) << c.record;
    }
  }
  int32_t big = 0;
  FmtItem one = FmtItem::of(big);
  EXPECT_EQ(FMTRD(Fstr("(I11)"), Fstr("-2147483648"), &one, 1), 0);
  EXPECT_EQ(big, INT32_MIN);
  EXPECT_EQ(FMTRD(Fstr("(I11)"), Fstr(" 2147483648"), &one, 1), 1);
}

int pumps = 0;
void pump() { ++pumps; }

TEST(DisplayUpdate, ShowsPendingOutputAndRunsThePump) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(fds[1], 1);
  std::fputs("pending", stdout);
  UPDDISP();  // no pump registered: the output is shown all the same
  char buf[16] = {};
  EXPECT_EQ(::read(fds[0], buf, sizeof buf - 1), 7);
  EXPECT_STREQ(buf, "pending");
  CALL_SetCall(BASE_Call(66, slot_routine(&pump)));
  UPDDISP();
  UPDDISP();
  ::dup2(saved, 1);
  ::close(saved);
  ::close(fds[1]);
  ::close(fds[0]);
  EXPECT_EQ(pumps, 2);
  CALL_SetCall(BASE_Call(66, nullptr));
}

}  // namespace
