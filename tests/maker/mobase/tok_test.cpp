// Text services of replies and usage strings, word moves and the empty box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mobase/tok.h"
#include "mobase/words.h"

namespace {

// Runs the quote scanner over a text as the tokeniser does: the results per character, and
// whether a string is still open at the end.
std::string scan(const std::string& text) {
  // These two characters carry the scanner from call to call: first argument 0 starts it, 1 takes
  // the next character, 9 asks whether a string is open.
  char state[2];
  Fstr s(state, 2);
  AQUOTE(0, ' ', s);
  std::string out;
  for (char c : text) out += std::to_string(AQUOTE(1, c, s));
  return out + (AQUOTE(9, ' ', s) ? " open" : " closed");
}

TEST(MobaseTok, QuoteScanner) {
  EXPECT_EQ(scan("ab"), "11 closed");
  // The opening quote gives 3, characters inside the string 1 (the blank too), the closing quote
  // 0.
  EXPECT_EQ(scan("'a b'x"), "31110" "1 closed");
  // The apostrophe gives 1, since only the kind of quote that opened a string closes it.
  EXPECT_EQ(scan("\"it's\""), "31111" "0 closed");
  EXPECT_EQ(scan("'abc"), "3111 open");
}

TEST(MobaseTok, ContinuationMark) {
  char line[] = "abc\\   ";
  Fstr f(line, 7);
  char marks[] = "\\\\";
  // Positions count from 1: the backslash is character 4, and position 0 finds nothing.
  EXPECT_EQ(WCHK(f, 7, 4, Fstr(marks, 2), 2), 1);
  EXPECT_EQ(WCHK(f, 7, 3, Fstr(marks, 2), 2), 0);
  EXPECT_EQ(WCHK(f, 7, 0, Fstr(marks, 2), 2), 0);
  EXPECT_EQ(WCHK(f, 3, 4, Fstr(marks, 2), 2), 0);  // beyond the width
}

TEST(MobaseTok, DistanceAndAngleReaders) {
  struct Case {
    const char* text;
    int32_t status;
    double value;
  };
  const double pi = 3.14159265358979323846;
  // No unit means metres; a blank before the unit, a missing number and an exponent are refused.
  const Case distances[] = {{"10km", 0, 10000}, {"2.5M", 0, 2.5}, {"3ft", 0, 0.9144}, {"-1IN", 0, -0.0254},
                            {"7", 0, 7},       {"10 km", -1, 0}, {"km", -1, 0},     {"1e3m", -1, 0},
                            {"5parsec", -1, 0}};
  for (const Case& c : distances) {
    double v = 0;
    int32_t st = 0;
    const int32_t len = static_cast<int32_t>(std::strlen(c.text));
    CHRSDI(Fstr(c.text), len, v, st);
    EXPECT_EQ(st, c.status) << c.text;
    if (st == 0) {
      EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    }
  }
  // A bare number is degrees, and the sign covers all parts: 10 + 15/60 + 36/3600 = 10.26, then
  // negated. Parts must run D, M, S, each with its letter.
  const Case angles[] = {{"90", 0, pi / 2},        {"45d30m", 0, 45.5 * pi / 180}, {"-10D15M36S", 0, -10.26 * pi / 180},
                         {"0.5r", 0, 0.5},         {"12D30", -1, 0},               {"30M10D", -1, 0},
                         {"1.5R2", -1, 0},         {"abc", -1, 0},                 {"", -1, 0}};
  for (const Case& c : angles) {
    double v = 0;
    int32_t st = 0;
    const int32_t len = static_cast<int32_t>(std::strlen(c.text));
    CHRSAN(Fstr(c.text), len, v, st);
    EXPECT_EQ(st, c.status) << c.text;
    if (st == 0) {
      EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    }
  }
}

// Returns the field at its full width, so the expected texts include the trailing blanks.
std::string apply(void (*f)(Fstr), const std::string& in, int32_t width) {
  std::vector<char> b(static_cast<size_t>(width), ' ');
  Fstr field(b.data(), width);
  field.set(in);
  f(field);
  return std::string(field.all());
}

TEST(MobaseTok, QuoteRemovalAndPacking) {
  // Inside the quotes a doubled quote stands for one.
  EXPECT_EQ(apply(CHRUNQ, "  'a ''b'''  ", 12), "a 'b'       ");
  EXPECT_EQ(apply(CHRUNQ, "\"x\"", 4), "x   ");
  EXPECT_EQ(apply(CHRUNQ, "'x\"", 4), "'x\" ");
  EXPECT_EQ(apply(CHRUNQ, "plain", 6), "plain ");
  EXPECT_EQ(apply(CHRPAK, "   ZEM    qiro  dir ", 20), "ZEM qiro dir        ");
}

TEST(MobaseTok, ExpandUpperOnlyAndWildCards) {
  char text[24];
  Fstr f(text, 24);
  f.set("<INT x>{a|b}");
  CHREXP(f, Fstr("<>{}|"));
  // Each listed character gets a blank on both sides, hence two between > and {.
  EXPECT_EQ(std::string(f.all()), " < INT x >  { a | b }   ");
  char small[6];
  Fstr s(small, 6);
  s.set("a<b>");
  CHREXP(s, Fstr("<>"));
  // Expanded, the text needs 8 characters; the field holds 6, so the > is cut off.
  EXPECT_EQ(std::string(s.all()), "a < b ");

  char out[8];
  int32_t len = 0;
  CHRUPO(Fstr("ListCoverAges"), Fstr(out, 8), len);
  EXPECT_EQ(std::string(out, static_cast<size_t>(len)), "LCA");
  // 0 means a match, and the word's trailing blanks don't count.
  EXPECT_EQ(CHRMWD(Fstr("GRID*"), Fstr("GRIDLINE  ")), 0);
  EXPECT_EQ(CHRMWD(Fstr("G?D"), Fstr("GRID")), 1);
}

TEST(MobaseWords, MovesSwapAndEmptyBox) {
  int32_t a[4] = {1, 2, 3, 4};
  // Source and destination overlap: a plain forward copy would spread the 1 and leave a[3] at 1.
  MOVEI(3, a, a + 1);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[3], 3);
  int32_t w = 0x12345678;
  SWPWRD(w);
  EXPECT_EQ(w, 0x56781234);
  double box[4];
  BOXEMP(box);
  // Empty means the first two values lie above the last two.
  EXPECT_GT(box[0], box[2]);
  EXPECT_GT(box[1], box[3]);
}

}  // namespace
