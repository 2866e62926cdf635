// The text services of the macro language: substitution, replacement, counting, case folding
// by code page, number reading, the macro formatter and the message settings, the date
// formatter (against the C library's own calendar).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "mobase/date.h"
#include "mobase/mes.h"
#include "mobase/text.h"

namespace {

// Drives the macro language's text services and the date formatter through short literal cases,
// with small wrappers that turn C-style results into strings. Several calls share settings inside
// the library: ceucset picks the code page for later folding, mesintC, meschrC and mesdblC queue
// values that mesqexC uses up, and the MESOFF family changes what VALMES reports. The order of
// calls within a test therefore matters, and the tests leave the code page and message setting at
// 0. The last test compares the formatter with strftime day by day.
std::string sub(std::string text, const char* from, const char* to) {
  // strsub works in place, on the copy that passing text by value has made.
  strsub(text.data(), from, to);
  return text;
}

std::string rpl(const char* text, const char* search, const char* with, int32_t& count) {
  char* out = strrpl(text, search, with, &count);
  std::string s = out ? out : "<null>";
  // The result is copied into s first, because strrpl's memory must be released with its own
  // function.
  strrpl_mem_free(out);
  return s;
}

TEST(MobaseText, SubstitutionReplacementAndCounting) {
  // Characters map by position: a becomes x, b becomes y, and c is not in from, so it stays.
  EXPECT_EQ(sub("abcab", "ab", "xy"), "xycxy");
  EXPECT_EQ(sub("abcab", "aba", "xyz"), "xycxy");  // the first occurrence in from counts
  EXPECT_EQ(sub("abc", "abc", "x"), "xbc");        // b and c have no replacement
  EXPECT_EQ(sub("abc", "", "xyz"), "abc");
  int32_t n = -1;
  EXPECT_EQ(rpl("a-b-c", "-", "+", n), "a+b+c");
  EXPECT_EQ(n, 2);
  // Matches do not overlap: aaaa counts as two aa, not three.
  EXPECT_EQ(rpl("aaaa", "aa", "b", n), "bb");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(rpl("abc", "b", "", n), "ac");
  EXPECT_EQ(rpl("abc", "", "x", n), "abc");  // an empty search string replaces nothing
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rpl("", "x", "y", n), "");
  // Inserted text is not searched again, or replacing x by xx would never end.
  EXPECT_EQ(rpl("xx", "x", "xx", n), "xxxx");
  EXPECT_EQ(strcnt("it''s", -1, '\''), 2);
  // Only the first three characters count here, and they hold one quote; -1 means up to the
  // closing null.
  EXPECT_EQ(strcnt("it''s", 3, '\''), 1);
  EXPECT_EQ(strcnt(nullptr, -1, 'a'), 0);
}

TEST(MobaseText, CaseFoldingByCodePage) {
  // The literal is split because a hex escape takes every hex digit that follows, so the letter a
  // would become part of it.
  char t[] = "abc\xe9z\x88" "a";
  ceucset(0);
  chrfcs8C(t);
  EXPECT_STREQ(t, "ABC\xe9Z\x88" "A");  // bytes of 128 or more are left alone
  char d[] = "ab\x88" "a" "c";
  ceucset(12);
  EXPECT_EQ(ceucchk(), 12);
  chrfcs8C(d);
  EXPECT_STREQ(d, "AB\x88" "aC");  // the second byte of a character is not a letter
  char f[] = "MiXed\x88" "A";
  // The length 7 covers five letters and one two-byte character, without the closing null.
  CHRFLW8(Fstr(f, 7));
  EXPECT_EQ(std::string(f), "mixed\x88" "A");
  CHRFCS8(Fstr(f, 7));
  EXPECT_EQ(std::string(f), "MIXED\x88" "A");
  ceucset(0);
  EXPECT_EQ(chrmbl("\x88\xa0", 2, 0), 1);
  EXPECT_EQ(chrmbl("\x88\xa0", 2, 13), 2);
  EXPECT_EQ(chrmbl("\x8e\xa2xy", 4, 11), 4);
  // Page 11 gives this character four bytes, but only three are available, so the answer is cut to
  // 3.
  EXPECT_EQ(chrmbl("\x8e\xa2xy", 3, 11), 3);
  EXPECT_EQ(chrmbl("\xc2\xcbxy", 4, 12), 4);
  // The same bytes are a four-byte character on page 12 and a two-byte one on page 11.
  EXPECT_EQ(chrmbl("\xc2\xcbxy", 4, 11), 2);
  EXPECT_EQ(chrmbl("a", 1, 12), 1);
}

TEST(MobaseText, Numbers) {
  double v = 0;
  EXPECT_EQ(decstrC(" 2.5 ", &v), 0);
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(decstrC("1e3", &v), 0);
  EXPECT_EQ(v, 1000);
  // D works as an exponent letter like E, so -4D1 is -40.
  EXPECT_EQ(decstrC("-4D1", &v), 0);
  EXPECT_EQ(v, -40);
  EXPECT_NE(decstrC("'5'", &v), 0);
  EXPECT_NE(decstrC("", &v), 0);
  EXPECT_NE(decstrC("1 2", &v), 0);
}

TEST(MobaseText, MacroFormatterAndMessageSetting) {
  char out[64];
  mesintC(5);
  meschrC("ab", -1);
  mesdblC(2.5);
  // %2,4% sets ab to the right in four columns and %3,-5% sets 2.5 to the left in five. %4% has no
  // queued value and gives nothing, while %11%, %% and ~x stay as written. That makes 27
  // characters.
  EXPECT_EQ(mesqexC("%1%/%2,4%/%3,-5%|%4%|%11%|%% ~x /&", out, 63), 27);
  EXPECT_STREQ(out, "5/  ab/2.5  ||%11%|%% ~x /&");
  meschrC("abcdef", -1);
  EXPECT_EQ(mesqexC("%1%%1%", out, 8), 8);  // at most the capacity, the queue consumed
  EXPECT_STREQ(out, "abcdefab");
  // The call before emptied the queue, so %1% has no value left.
  EXPECT_EQ(mesqexC("%1%", out, 63), 0);
  EXPECT_EQ(VALMES(4), 0);
  // MESOFF(0) leads to 1, while mesoffC(0) below leads to 0: the two entries treat 0 differently.
  MESOFF(0);
  EXPECT_EQ(VALMES(4), 1);
  mesoffC(2);
  EXPECT_EQ(valmesC(4), 2);
  mesoffC(0);
  EXPECT_EQ(VALMES(4), 0);
  mesoffC(2);
  MESON();
  EXPECT_EQ(VALMES(4), 0);
  EXPECT_EQ(VALMES(3), 0);
}

std::string formatted(const char* datetime, const char* format, int32_t capacity = 200) {
  char out[256];
  // The capacity leaves out the closing null, as the ten-character date below fits in 10, so it
  // must stay under the 256 bytes of out.
  int32_t st = mo_formatdate(datetime, format, out, capacity);
  return st == 0 ? std::string(out) : "status " + std::to_string(st);
}

TEST(MobaseDate, FormsOfTheDateTimeText) {
  struct Row {
    const char* datetime;
    const char* want;  // in the default format
  };
  const Row rows[] = {
      {"20240229", "2024-02-29 00:00:00"},
      {"20240229134509", "2024-02-29 13:45:09"},
      {"2024022913450977", "2024-02-29 13:45:09"},
      {"240229", "2024-02-29 00:00:00"},
      {"991231.235959", "1999-12-31 23:59:59"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"2024-2-9T7:05", "2024-02-09 07:05:00"},
      {"2024-02-29 13:45:09", "2024-02-29 13:45:09"},
      {"'2024-02-29 13:45:09'", "2024-02-29 13:45:09"},
      {"24-02-29.13:45:09.Thu", "2024-02-29 13:45:09"},
      {"02/29/24", "2024-02-29 00:00:00"},
      {"2/29/2024.13:45:09.Thursday", "2024-02-29 13:45:09"},
      {"29-FEB-2024", "2024-02-29 00:00:00"},
      {"29-Feb-2024:13:45:09.77", "2024-02-29 13:45:09"},
      {"2024-02-29.13.45.09", "2024-02-29 13:45:09"},
      {"20230229", "status -1"},
      {"2024-13-01", "status -1"},
      {"2024-02-29 24:00", "status -1"},
      {"2024-02-29 13:60", "status -1"},
      {"29-Fbr-2024", "status -1"},
      {"2024-02-29 x", "status -1"},
      {"2024-02-29.13:45:09.Xyz", "status -1"},
      {"2024-02-29.13:45:09.Fri", "status -1"},  // not that date's weekday
      {"2024-02-29 thursday", "2024-02-29 00:00:00"},
      {"2024/02/29", "status -1"},
      {"", "status -1"},
      {"123", "status -1"},
  };
  for (const Row& r : rows) EXPECT_EQ(formatted(r.datetime, "DEFAULT"), r.want) << r.datetime;
  EXPECT_EQ(formatted("20240229", "default"), "2024-02-29 00:00:00");
  // %e and %n drop the leading zero, hour 13 is 01 PM, and an unknown code or a lone % is copied
  // as it is.
  EXPECT_EQ(formatted("2024022913450977", "%f %e %n %I %p %Q %"), "77 29 2 01 PM %Q %");
  EXPECT_EQ(formatted("2024022900000000", "%I %p"), "12 AM");
  EXPECT_EQ(formatted("20240229", "%Y-%m-%d", 9), "status -2");
  EXPECT_EQ(formatted("20240229", "%Y-%m-%d", 10), "2024-02-29");
  EXPECT_EQ(formatted("20240229", ""), "");
}

// Every day of two centuries, in every code the C library also knows, equals its strftime in
// the C locale.
TEST(MobaseDate, AgreesWithTheCLibraryCalendar) {
  const char* format = "%Y %y %m %d %H %I %M %S %p %b %B %a %A %j %u";
  std::tm tm{};
  // tm_year counts from 1900, so the walk starts on 1 January 1900.
  tm.tm_year = 0;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = 13;
  tm.tm_min = 7;
  tm.tm_sec = 5;
  time_t t = timegm(&tm);
  int checked = 0;
  // 1900 is no leap year, so 1900 to 2099 have 73049 days and the last one checked is 1 January
  // 2100. UTC has no clock changes, so adding 86400 seconds keeps the time at 13:07:05.
  for (; checked < 73050; ++checked, t += 86400) {
    std::tm d{};
    gmtime_r(&t, &d);
    char want[128], stamp[32];
    std::strftime(want, sizeof want, format, &d);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &d);
    ASSERT_EQ(formatted(stamp, format), want) << stamp;
  }
  EXPECT_EQ(checked, 73050);
}

}  // namespace
