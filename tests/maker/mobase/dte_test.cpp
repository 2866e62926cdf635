// mobase date numbers in date formats: writing, reading back, the default format, and the
// numbers, texts and formats that are refused.
#include <gtest/gtest.h>

#include <string>

#include "mobase/dte.h"

namespace {

// Writes dates held as numbers such as 19990131 in several six-character formats, reads the texts
// back, and tries numbers, texts and formats that must be refused. The number 0 stands for no date
// and goes with an empty text in both directions. The C forms use NUL-ended buffers, while the
// field forms fill a fixed width with blanks.
TEST(DateFormats, WriteAndReadBack) {
  const struct {
    double number;
    const char* format;
    const char* text;
  } cases[] = {
      {19990131, "YMD-- ", "1999-01-31"}, {19990131, "MDY/- ", "01/31/1999"}, {19990131, "DMY-2A", "31-JAN-99"},
      {20050305, "DMY 4A", "05MAR2005"},  {20000229, "YMD.4-", "2000.02.29"}, {19491231, "YMD-2 ", "49-12-31"},
      {0, "YMD-- ", ""},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.format);
    char text[32];
    ASSERT_EQ(dtechrC(c.number, c.format, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, c.text);
    double back = -1;
    EXPECT_EQ(dtenumC(text, c.format, back), 0);
    // Two-digit years read back in 1950-2049.
    const double expected = (c.number == 19491231) ? 20491231 : c.number;
    EXPECT_EQ(back, expected);
  }
  double n = 0;
  EXPECT_EQ(dtenumC("31-jan-99", "DMY-2A", n), 0) << "month names in any case";
  EXPECT_EQ(n, 19990131);
}

TEST(DateFormats, Refused) {
  char text[32];
  // In turn: month 13, 30 February, day 0, a fraction, a negative number and one with too many
  // digits.
  for (double bad : {19991301.0, 19990230.0, 19990100.0, 19990131.5, -19990131.0, 1e12})
    EXPECT_EQ(dtechrC(bad, "YMD-- ", 0, text, sizeof text), -1) << bad;
  EXPECT_EQ(dtechrC(19990131, "YMD-- ", 9, text, sizeof text), -1) << "ten characters are wider than 9";
  EXPECT_EQ(dtechrC(19990131, "YMD-- ", 10, text, sizeof text), 0);
  EXPECT_EQ(dtechrC(19990131, "YMD-- ", 0, text, 10), -1) << "no room for the NUL";
  // A format needs Y, M and D once each: "YYD" repeats one and "XMD" has a foreign letter. The
  // others fail on a later character or are empty.
  for (const char* f : {"YYD-- ", "XMD-- ", "YMDa- ", "YMD-3 ", "YMD--Q", ""})
    EXPECT_EQ(dtechrC(19990131, f, 0, text, sizeof text), -1) << f;
  // Starts at 1 so that the 0 expected after a refusal proves dtenumC resets the number rather
  // than leaving it alone.
  double n = 1;
  for (const char* t : {"1999-13-01", "1999-02-30", "1999/01/31", "99-01-31", "1999-01-31x", "1999-1"}) {
    EXPECT_EQ(dtenumC(t, "YMD-- ", n), -1) << t;
    EXPECT_EQ(n, 0);
  }
  EXPECT_EQ(dtenumC("   ", "YMD-- ", n), 0) << "a blank text is no date";
  EXPECT_EQ(n, 0);
}

TEST(DateFormats, DefaultAndFixedFields) {
  char f[8];
  ASSERT_EQ(mesrdfC(f, sizeof f), 0);
  EXPECT_STREQ(f, "YMD-- ");
  char field[6];
  MESRDF(Fstr(field, 6));
  EXPECT_EQ(std::string(field, 6), "YMD-- ");
  char out[12];
  int32_t status = 1;
  DTECHR(19990131, Fstr(field, 6), Fstr(out, 12), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(out, 12), "1999-01-31  ");
  double n = 0;
  // The whole field of 12 is passed, so the two blanks after the date must be accepted.
  DTENUM(Fstr(out, 12), Fstr(field, 6), n, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(n, 19990131);
  DTECHR(19990131, Fstr(field, 6), Fstr(out, 8), status);
  EXPECT_EQ(status, -1) << "the field is too narrow";
}

}  // namespace
