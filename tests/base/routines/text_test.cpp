// Case folding, trimming and joining on bytes.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct FoldCase {
  std::string in, up, low;
};

TEST(Text, FoldsOnlyAsciiLetters) {
  const std::vector<FoldCase> cases = {
      {"", "", ""},
      {"abcXYZ09_-", "ABCXYZ09_-", "abcxyz09_-"},
      {"@[`{", "@[`{", "@[`{"},  // the neighbours of the letter ranges
      {"caf\xc3\xa9", "CAF\xc3\xa9", "caf\xc3\xa9"},  // a multi-byte character is left as it is
      {"\xe9\xc9\xff", "\xe9\xc9\xff", "\xe9\xc9\xff"},  // single high bytes too
      {"ab\0cd"s, "AB\0CD"s, "ab\0cd"s},  // a NUL neither stops the fold nor is dropped
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(base::upper(c.in), c.up) << c.in;
    EXPECT_EQ(base::lower(c.in), c.low) << c.in;
    EXPECT_EQ(base::upper(c.in).size(), c.in.size());
  }
  static_assert(base::upper('q') == 'Q' && base::lower('Q') == 'q' && base::upper('\xe9') == '\xe9');
}

struct TrimCase {
  std::string in;
  std::string_view chars;
  std::string left, right, both;
};

TEST(Text, TrimsTheGivenCharactersOnly) {
  const std::vector<TrimCase> cases = {
      {"", base::kBlanks, "", "", ""},
      {"   ", base::kBlanks, "", "", ""},
      {"  a b  ", base::kBlanks, "a b  ", "  a b", "a b"},
      {"\t a \t", base::kBlanks, "\t a \t", "\t a \t", "\t a \t"},  // blanks only: tabs stay
      {"\t a \t", base::kBlanksTabs, "a \t", "\t a", "a"},
      {"\r\n a\f\v", base::kBlanksTabs, "\r\n a\f\v", "\r\n a\f\v", "\r\n a\f\v"},
      {"\r\n a\f\v", base::kWhiteSpace, "a\f\v", "\r\n a", "a"},
      {" \0a\0 "s, base::kBlanks, "\0a\0 "s, " \0a\0"s, "\0a\0"s},  // a NUL is not a blank
      {" \xc2\xa0x\xc2\xa0 ", base::kWhiteSpace, "\xc2\xa0x\xc2\xa0 ", " \xc2\xa0x\xc2\xa0",
       "\xc2\xa0x\xc2\xa0"},  // nor is a no-break space
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(base::trim_left(c.in, c.chars), c.left) << '[' << c.in << ']';
    EXPECT_EQ(base::trim_right(c.in, c.chars), c.right) << '[' << c.in << ']';
    EXPECT_EQ(base::trim(c.in, c.chars), c.both) << '[' << c.in << ']';
  }
}

TEST(Text, JoinPutsTheSeparatorBetweenPartsOnly) {
  struct Case {
    std::vector<std::string> parts;
    std::string sep, out;
  };
  const std::vector<Case> cases = {
      {{}, ",", ""},
      {{"a"}, ",", "a"},
      {{"a", "b", "c"}, ",", "a,b,c"},
      {{"", ""}, ",", ","},          // empty parts keep their place
      {{"a,", "b"}, ",", "a,,b"},    // a separator already at a part's end is not merged
      {{"x", "y"}, "", "xy"},
      {{"x", "y"}, " - ", "x - y"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::join(c.parts, c.sep), c.out);
}

}  // namespace
