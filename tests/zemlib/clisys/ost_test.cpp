// The output-line builder: the pieces of a line, columns, and the limits of the line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "clisys/ost.h"

namespace {

// Each table row builds a line in the shared ostsys buffer through OST calls, and one
// parameterised test compares the resulting length and text. The buffer outlives a test, so OSTRST
// comes first. A last test writes a built line to standard output.
struct OstCase {
  const char* name;
  std::function<void()> build;
  std::string text;  // the first `length` characters of the line
  int32_t length;
};

// Trailing blanks are kept, because the blank after each piece counts in the length.
std::string line_text() { return std::string(ostsys.line, static_cast<size_t>(ostsys.length)); }

// Makes failure reports show the case name.
void PrintTo(const OstCase& c, std::ostream* os) { *os << c.name; }

class ClisysOutputLine : public ::testing::TestWithParam<OstCase> {};

TEST_P(ClisysOutputLine, Builds) {
  OSTRST();
  OSTDEL(128);  // an old line's text does not matter
  GetParam().build();
  int32_t length = 0;
  OSTLEN(length);
  EXPECT_EQ(length, GetParam().length);
  EXPECT_EQ(line_text(), GetParam().text);
}

// With the blank that follows it, this text fills the line's 128 characters exactly.
const std::string k127(127, 'a');

// Strings lose their trailing blanks and gain one: "one" and "two  " take 4 + 4 = 8. Padding comes
// after that blank, so "a", 3 and "b" take 2 + 3 + 2 = 7.
INSTANTIATE_TEST_SUITE_P(
    Table, ClisysOutputLine,
    ::testing::Values(
        OstCase{"words", [] { OSTSTR(Fstr("one")); OSTSTR(Fstr("two  ")); }, "one two ", 8},
        OstCase{"back_joins", [] { OSTSTR(Fstr("one")); OSTBCK(1); OSTSTR(Fstr("two")); }, "onetwo ", 7},
        OstCase{"column", [] { OSTSTR(Fstr("abcd")); OSTCOL(20); OSTSTR(Fstr("x")); },
                "abcd                x ", 22},
        OstCase{"column_cuts", [] { OSTSTR(Fstr("abcdefgh")); OSTCOL(3); OSTSTR(Fstr("x")); }, "abcx ", 5},
        OstCase{"pad", [] { OSTSTR(Fstr("a")); OSTPAD(3); OSTSTR(Fstr("b")); }, "a    b ", 7},
        OstCase{"numbers", [] { OSTINT(42); OSTREL(1.5f); OSTDBL(-0.0625); }, "42 1.500 -0.063 ", 16},
        OstCase{"delete_blanks", [] { OSTCOL(2); OSTSTR(Fstr("x")); OSTDEL(2); }, "x ", 2},
        OstCase{"delete_not_blank", [] { OSTCOL(2); OSTSTR(Fstr("x")); OSTDEL(3); }, "  x ", 4},
        OstCase{"delete_zero", [] { OSTCOL(2); OSTDEL(0); }, "  ", 2},
        // The length never passes the line: a full line keeps its text.
        OstCase{"full_line", [] { OSTSTR(Fstr(k127)); OSTSTR(Fstr("more")); }, k127 + " ", 128},
        OstCase{"full_then_column", [] { OSTSTR(Fstr(k127)); OSTSTR(Fstr("z")); OSTCOL(200); OSTPAD(5); },
                k127 + " ", 128},
        OstCase{"back_past_start", [] { OSTSTR(Fstr("ab")); OSTBCK(10); OSTSTR(Fstr("c")); }, "c ", 2}));

TEST(ClisysOutputLineWrite, WritesTheWholeLine) {
  OSTRST();
  OSTSTR(Fstr("Usage:"));
  OSTSTR(Fstr("CMD"));
  ::testing::internal::CaptureStdout();
  // OSTLIN ends the line and OSTMES does not. Neither clears it, so the text appears twice.
  OSTLIN();
  OSTMES();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Usage: CMD\nUsage: CMD");
}

}  // namespace
