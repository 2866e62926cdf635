// The clock and its fixing setting, the shortest number texts, and the text services of the
// function library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "mobase/chr.h"
#include "mobase/date.h"
#include "mobase/mes.h"
#include "mobase/mesonf.h"
#include "mobase/names.h"
#include "mobase/textfn.h"

namespace {

// Checks the clock with and without a fixed setting, the shortest texts of numbers, the text and
// path helpers, and the switch that hides information messages. Clock readings are gathered into
// one value by a small helper so that each setting can be followed by a fresh reading. The clock
// setting, the message switches and the recorded severity belong to the whole process, so the
// tests that change them put them back or clear them before they end.
struct Clock {
  int32_t year = 0, month = 0, day = 0, hour = 0, weekday = 0;
  std::string stamp;
};

Clock now() {
  Clock c;
  Ftext<16> s;
  OSTIME(c.year, c.month, c.day, c.hour, c.weekday, s);
  c.stamp = s.str();
  return c;
}

TEST(MobaseClock, FixedBySettingOrReal) {
  ::setenv("ZEM_CLOCK", "20240305130759", 1);
  // A setting of 14 digits gives date and time to the second, and the stamp is filled up to 16
  // digits with "00". The next setting has all 16 digits and comes back unchanged.
  Clock c = now();
  EXPECT_EQ(c.stamp, "2024030513075900");
  EXPECT_EQ(c.year, 2024);
  EXPECT_EQ(c.month, 3);
  EXPECT_EQ(c.day, 5);
  EXPECT_EQ(c.hour, 13);
  EXPECT_EQ(c.weekday, 2);  // a Tuesday
  ::setenv("ZEM_CLOCK", "2000022923595942", 1);
  c = now();
  EXPECT_EQ(c.stamp, "2000022923595942");
  EXPECT_EQ(c.weekday, 2);
  ::setenv("ZEM_CLOCK", "19991231000000", 1);
  EXPECT_EQ(now().weekday, 5);  // a Friday
  // A setting that is no valid date and time is ignored: the clock runs.
  for (const char* bad : {"20230229000000", "2024030525000", "20240305240000", "2024030513075", "x"}) {
    ::setenv("ZEM_CLOCK", bad, 1);
    c = now();
    // The bad settings are a 29 February in a common year, an hour 24, two texts of 13 digits and
    // a plain letter. The real clock takes over, so this check relies on the machine's date being
    // 2024 or later.
    EXPECT_GE(c.year, 2024) << bad;
    EXPECT_EQ(c.stamp.size(), 16u) << bad;
    EXPECT_NE(c.stamp.substr(0, 8), std::string(bad).substr(0, 8)) << bad;
  }
  ::unsetenv("ZEM_CLOCK");
}

TEST(MobaseNumbers, ShortestTextsAndWholeNumbers) {
  struct Row {
    double value;
    const char* text;
  };
  // Negative zero is written without its sign and still passes the read-back check, because 0 and
  // -0.0 compare equal. The value 123456789012345678 is not a double; the nearest one is
  // 123456789012345680, which is the text expected.
  const Row rows[] = {
      {3, "3"},         {-3, "-3"},           {1e6, "1000000"},   {-0.0, "0"},        {0.1, "0.1"},
      {2.5, "2.5"},     {1e-7, "1e-07"},      {1e20, "1e+20"},    {123456789012345678.0, "123456789012345680"},
      {0.30000000000000004, "0.30000000000000004"}, {500000500000.0, "500000500000"},
  };
  for (const Row& r : rows) {
    Ftext<32> t;
    int32_t n = 0;
    CHRDBL(r.value, t, n);
    EXPECT_EQ(t.str(), r.text) << r.value;
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(r.text)));
    EXPECT_EQ(std::stod(t.str()), r.value);
  }
  char b[33];
  // The result is the text length without the NUL. When the number does not fit, the buffer is
  // filled with stars up to the NUL: size 5 gives four stars and the result 4.
  EXPECT_EQ(chrdblC(1.5, b, sizeof b), 3);
  EXPECT_STREQ(b, "1.5");
  EXPECT_EQ(chrdblC(1.0 / 3, b, 5), 4);
  EXPECT_STREQ(b, "****");
}

TEST(MobaseTextFunctions, ClassesCollatingAndTrimming) {
  struct Class {
    const char* text;
    int32_t cls;
  };
  // Class 0 is blank, 1 a number, 2 a logical word and 3 other text. The exponent letter may be e,
  // D or q, but it needs digits after it, so "1e" falls into class 3.
  const Class classes[] = {{"", 0},      {"   ", 0},    {"12", 1},   {" -1.5e3 ", 1}, {"1D2", 1},    {"2q-1", 1},
                           {".5", 1},    {"5.", 1},    {"1e", 3},   {"1 2", 3},      {".TRUE.", 2}, {".false.", 2},
                           {"abc", 3},   {"+", 3},     {".", 3},    {"1.2.3", 3}};
  for (const Class& c : classes) EXPECT_EQ(chrtypC(c.text), c.cls) << c.text;
  // The shorter text compares as if padded with blanks: "abc" equals "abc   ", and "ab" comes
  // before "abc" because a blank sorts below "c".
  EXPECT_EQ(CHRCOL(Fstr("abc"), Fstr("abc   ")), 0);
  EXPECT_EQ(CHRCOL(Fstr("ab"), Fstr("abc")), -1);
  EXPECT_EQ(CHRCOL(Fstr("b"), Fstr("abc")), 1);
  EXPECT_EQ(CHRCOL(Fstr("a\xe9"), Fstr("az")), 1);  // bytes compare unsigned
  char t[] = "***abc";
  // The first three characters are dropped, the rest moves left and blanks fill the end. The
  // length 6 keeps the array's NUL out of the field.
  SQEEZE(Fstr(t, 6), 3);
  EXPECT_EQ(std::string(t, 6), "abc   ");
  char u[] = " \t file x  y ";
  int32_t n = 0;
  // Blanks and tabs go at both ends, while the two blanks between x and y stay; n is then 9.
  TRBLNK(Fstr(u, 13), n);
  EXPECT_EQ(std::string(u, static_cast<size_t>(n)), "file x  y");
  char j[] = "ab  ";
  chrjstC(j, 1);
  EXPECT_STREQ(j, "  ab");
  double v = 0;
  // The suffix scales the value to metres, so 2 km gives 2000, and an unknown unit is an error.
  // The angle below is read as degrees and returned in radians, 90 giving half of pi.
  EXPECT_EQ(chrsdiC("2KM", 0, &v), 0);
  EXPECT_EQ(v, 2000);
  EXPECT_NE(chrsdiC("2 parsecs", 0, &v), 0);
  EXPECT_EQ(chrsanC("90", 1, 0, &v), 0);
  EXPECT_DOUBLE_EQ(v, 1.5707963267948966);
  char name[64];
  EXPECT_GT(chrusrC(name, sizeof name), 0);
  // A buffer of two bytes has room for one character and the NUL, so the name is cut and the
  // result is 1.
  EXPECT_EQ(chrusrC(name, 2), 1);
  ::setenv("MOBASE_TEXTFN_TEST", "v a l", 1);
  EXPECT_STREQ(VELK_getenv("MOBASE_TEXTFN_TEST"), "v a l");
  EXPECT_EQ(VELK_getenv("MOBASE_TEXTFN_UNSET_NAME"), nullptr);
  EXPECT_EQ(VELK_getenv(""), nullptr);
}

TEST(MobaseTextFunctions, PathParts) {
  Ftext<32> e;
  for (const auto& [in, want] : std::initializer_list<std::pair<const char*, const char*>>{
           {"/a/b/c.txt", "c"}, {"c.tar.gz", "c.tar"}, {"/a/.profile", ".profile"}, {"/a/b/", ""}, {"x", "x"}}) {
    // Just the last extension is removed, so "c.tar.gz" keeps ".tar". A dot that starts the name
    // begins no extension, and a path ending in a slash has no name.
    ENAME(Fstr(in), e);
    EXPECT_EQ(e.str(), want) << in;
  }
  int32_t st = 1;
  // A dot is added unless the extension brings its own. An extension already there is kept, not
  // replaced, and a blank one adds nothing.
  EEXTND(Fstr("a"), Fstr("txt"), e, st);
  EXPECT_EQ(e.str(), "a.txt");
  EEXTND(Fstr("a.dat"), Fstr(".txt"), e, st);
  EXPECT_EQ(e.str(), "a.dat.txt");
  EEXTND(Fstr("a"), Fstr(" "), e, st);
  EXPECT_EQ(e.str(), "a");
  Ftext<4> small;
  // "a.txt" style results are not cut to fit: "abc.txt" needs 7 characters, so the field of 4 is
  // left blank and the status is -1.
  EEXTND(Fstr("abc"), Fstr("txt"), small, st);
  EXPECT_EQ(st, -1);
  EXPECT_TRUE(small.f().blank());
  Ftext<1024> dir;
  ECWD(dir);
  EXPECT_EQ(dir.str().front(), '/');
  ECWD(small);
  EXPECT_TRUE(small.f().blank());
}

// &MESSAGES &OFF passes the information switch twice: information messages are hidden,
// warnings and errors still show, whatever the second word says.
TEST(MobaseMessageSwitch, InformationOffWarningsAndErrorsShown) {
  testing::internal::CaptureStdout();
  // Clears the recorded severity, so the MESSEV result below comes from this test's messages
  // alone.
  MESSET(0);
  MESONF(0, 0, 7);
  INFORM(Fstr("hidden information"), -1);
  WARN(Fstr("shown warning"), -1);
  NONFTL(Fstr("shown error"), -1);
  // The switches are read while output is still captured, but checked after it ends, because a
  // failure report printed earlier would land in the captured text.
  int32_t inform = 9, again = 9, word = 0;
  MESONG(inform, again, word);
  MESONF(1, 0, 7);
  INFORM(Fstr("shown information"), -1);
  WARN(Fstr("shown warning again"), -1);
  // Turns both switches on again for tests that run later in the same process.
  MESONF(1, 1, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "shown warning\nshown error\nshown information\nshown warning again\n");
  EXPECT_EQ(inform, 0);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(word, 7);
  EXPECT_EQ(MESSEV(), 2);  // hidden messages still count
  MESSET(0);
}

}  // namespace
