// Quoted strings, replacement, word lists and line edits on text fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mobase/edit.h"

namespace {

// Exercises the editing routines on fixed-width text: finding quoted strings, searching outside
// quotes, replacing a range, splitting into words and applying one-line edit commands. Positions
// count from 1 and ranges include both ends. Most routines return a status, and the tests check
// that a refused change leaves both text and length as they were.
TEST(MobaseEdit, LocatesQuotedStrings) {
  struct Case {
    const char* text;
    int32_t from, start, end;
  };
  const Case cases[] = {
      {"a 'b c' d", 1, 3, 7}, {"'it''s' x", 1, 1, 7}, {"''", 1, 1, 2},
      {"x 'open", 1, 3, 0},   {"none", 1, 0, 0},      {"'a' 'b'", 4, 5, 7},
  };
  for (const Case& c : cases) {
    int32_t start = -1, end = -1;
    // A doubled quote does not end the string, so "'it''s'" runs from 1 to 7. An open string gives
    // its start with end 0, and no quote gives 0 for both. The search starts at the given
    // position, but results still count from the start of the text.
    LOCQOT(Fstr(c.text), c.from, start, end);
    EXPECT_EQ(start, c.start) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
}

TEST(MobaseEdit, IndexOutsideQuotes) {
  EXPECT_EQ(WIDX(Fstr("a;b"), Fstr(";")), 2);
  EXPECT_EQ(WIDX(Fstr("'a;b' c;d"), Fstr(";")), 8);
  EXPECT_EQ(WIDX(Fstr("'a;b'"), Fstr(";")), 0);
  // An unclosed quote is ordinary text, and so is every quote after it.
  EXPECT_EQ(WIDX(Fstr("x 'a;b"), Fstr(";")), 5);
  // The doubled quote at 5 and 6 closes nothing, so the string opened at 3 stays open and the
  // semicolon at 7 counts as ordinary text.
  EXPECT_EQ(WIDX(Fstr("x 'a'';b"), Fstr(";")), 7);
  EXPECT_EQ(WIDX(Fstr("a /* b"), Fstr("/*")), 3);
}

TEST(MobaseEdit, Replaces) {
  char buf[12];
  Fstr f(buf);
  f.set("abcdef");
  int32_t len = 6, st = -9;
  RPLSTR(f, len, 2, 3, Fstr("XYZ"), 3, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "aXYZdef");
  // An end one below the start is an empty range, so nothing is removed and the text goes in
  // before position 8, just past the seven characters present.
  RPLSTR(f, len, 8, 7, Fstr("!"), 1, st);  // insert at the end
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "aXYZdef!");
  RPLSTR(f, len, 1, 8, Fstr("x"), 1, st);
  // Checks the full width: seven old characters must be blanked, not just left out of the length.
  EXPECT_EQ(f.all(), "x           ");
  RPLSTR(f, len, 1, 1, Fstr("0123456789abc"), 13, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(buf[0], 'x');
  // With length 1 the last possible insertion point is 2, so a start at 3 would leave a gap and is
  // refused.
  RPLSTR(f, len, 3, 3, Fstr("y"), 1, st);
  EXPECT_EQ(st, -1);
}

TEST(MobaseEdit, SplitsWords) {
  char words[4 * 8];
  int32_t count = 0, st = -9;
  // Blanks and commas separate words and a run of them counts once, but a blank inside quotes does
  // not split, so "'c d'e" is one word. Word 3 starts at offset 2 * 8 = 16.
  CHRTKN(Fstr(" a,b  'c d'e "), 4, words, 8, count, st);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::string(words, 8), "a       ");
  EXPECT_EQ(std::string(words + 16, 8), "'c d'e  ");
  // Five words for four places give -1; a word of nine characters for a width of eight gives -2.
  CHRTKN(Fstr("1 2 3 4 5"), 4, words, 8, count, st);
  EXPECT_EQ(st, -1);
  CHRTKN(Fstr("123456789"), 4, words, 8, count, st);
  EXPECT_EQ(st, -2);
}

TEST(MobaseEdit, LineEdits) {
  struct Case {
    const char* text;
    const char* edit;
    int32_t status;
    const char* want;
  };
  // The command letter may be in either case. C changes the first match, or each match with G, and
  // M finds its text in any case. One blank after the letter is skipped, so "a  -l" appends " -l".
  // O lays its text over the line and its blanks keep what is there: "X Y" over "abcdef" gives
  // "XbYdef". The last row would need 6 + 13 = 19 characters in a field of 16 and gives -2.
  const Case cases[] = {
      {"copy a a", "C/a/b/", 0, "copy b a"},
      {"copy a a", "c/a/b/G", 0, "copy b b"},
      {"copy a a", "C/a/b", 0, "copy b a"},
      {"Copy A", "M/copy a/move b/", 0, "move b"},
      {"ls", "A -l", 0, "ls-l"},
      {"ls", "a  -l", 0, "ls -l"},
      {"abcdef", "O X Y", 0, "XbYdef"},
      {"ab", "O    Z", 0, "ab Z"},
      {"old", "R new text", 0, "new text"},
      {"copy a", "C/zz/b/", -1, "copy a"},
      {"copy a", "C//b/", -1, "copy a"},
      {"copy a", "C/a/b/X", -1, "copy a"},
      {"copy a", "Q x", -1, "copy a"},
      {"copy a", "A 0123456789abc", -2, "copy a"},
  };
  for (const Case& c : cases) {
    char buf[16];
    Fstr f(buf);
    f.set(c.text);
    int32_t len = Fstr(c.text).len(), st = -9;
    CHREDT(f, len, Fstr(c.edit), st);
    EXPECT_EQ(st, c.status) << c.edit;
    EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), c.want) << c.edit;
    // Looks at the whole field, so leftovers beyond the new length would be noticed too.
    EXPECT_EQ(f.trim(), std::string_view(c.want)) << c.edit;
  }
}

}  // namespace
