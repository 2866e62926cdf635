// Menu files: the words of a line, handles, logical lines (comments, quotes, continuation, line
// ends), the header check of every wanted kind against every kind found, and encoded files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "qex/encsys.h"
#include "qex/mnfile.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::has;

// Fixture for the tests that read files. The directory is declared before the interpreter, so
// members are destroyed in the reverse order: the interpreter is released first, and only then are
// the menu files removed.
class MenuFile : public ::testing::Test {
 protected:
  menutest::TempDir dir{"mnfile"};
  menutest::Interpreter interpreter;
};

// One case of menu_words: the line, the largest number of words to split it into, the words
// expected and the returned status. Quotes stay part of a word, so 'x y' is expected with its
// quote marks.
struct Words {
  const char* line;
  int32_t max;
  std::vector<std::string> want;
  int32_t status;
};

// The status is -1 whenever the last word took more than one word of the line.
TEST(MenuWords, LastWordTakesTheRestOfTheLine) {
  // With a maximum of 2, "a &TYPE alpha" gives "a" and then "&TYPE alpha"; the second holds two
  // words, so the status is -1. "a,&TYPE" also gives two words, but nothing is left over and the
  // status is 0. Blanks inside the last word are kept, those after it are dropped.
  const Words cases[] = {
      {"a &TYPE alpha", 2, {"a", "&TYPE alpha"}, -1},
      {"a   &TYPE  alpha  ", 2, {"a", "&TYPE  alpha"}, -1},
      {"a,&TYPE", 2, {"a", "&TYPE"}, 0},
      {"t TOVRAN ws/roads V # # # ws/g 10 ZERO", 2, {"t", "TOVRAN ws/roads V # # # ws/g 10 ZERO"}, -1},
      {"'x y' z", 2, {"'x y'", "z"}, 0},
      {"\"x, y\",z", 2, {"\"x, y\"", "z"}, 0},
      {"' &TYPE quote", 2, {"'", "&TYPE quote"}, -1},  // an unclosed quote is a character
      {"a", 2, {"a"}, 0},
      {"   ", 2, {}, 0},
      {"4", 2, {"4"}, 0},
      {"7 further words", 1, {"7 further words"}, -1},
      {"one two three", 3, {"one", "two", "three"}, 0},
      {"x y", 1, {"x y"}, -1},
      {"2 3", 2, {"2", "3"}, 0},
  };
  for (const Words& c : cases) {
    std::vector<std::string> got;
    std::string line(c.line);
    EXPECT_EQ(menu_words(Fstr(line), c.max, got), c.status) << c.line;
    EXPECT_EQ(got, c.want) << c.line;
  }
}

// A negative handle packs both values as -(code * 1000 + unit): -2005 is unit 5 with code 2, and
// -1512 is unit 512 with code 1. A handle of 0 or more is the unit itself, with code 0.
TEST(MenuHandle, UnitAndEncodingCode) {
  const struct {
    int32_t handle, unit, code;
  } cases[] = {{-2005, 5, 2}, {-3007, 7, 3}, {-1512, 512, 1}, {12, 12, 0}, {1, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    // No case expects -9, so an output that MNUNIT leaves unset fails the test.
    int32_t unit = -9, code = -9;
    MNUNIT(c.handle, unit, code);
    EXPECT_EQ(unit, c.unit) << c.handle;
    EXPECT_EQ(code, c.code) << c.handle;
  }
}

// The logical lines of a file: each line with the line counter after it, then "<end>".
std::vector<std::string> logical_lines(const std::string& file, int32_t width = kMenuKeyWidth) {
  int32_t handle = 0, st = 0;
  MNOPEN(Fstr(file), handle, st);
  EXPECT_EQ(st, 0);
  std::vector<std::string> out;
  // MNREAD advances this counter by physical lines, so it must live across the calls. A line
  // continued once moves it by two.
  int32_t counter = 0;
  // The bound keeps a reader that never reports the end from hanging the test; the list then lacks
  // its "<end>" entry and the comparison fails.
  for (int32_t guard = 0; guard < 100; ++guard) {
    // A fresh buffer for each call keeps text of an earlier line from showing through in a shorter
    // one.
    std::vector<char> buf(static_cast<size_t>(width));
    Fstr line(buf.data(), width);
    int32_t error = 0, end = 0;
    MNREAD(handle, counter, error, end, line);
    if (end != 0) {
      out.push_back("<end " + std::to_string(counter) + ">");
      break;
    }
    // Trimming drops the padding up to the buffer's width, so a blank line appears as " @2", with
    // nothing before the blank.
    out.push_back(std::string(line.trim()) + " @" + std::to_string(counter));
  }
  MNCLOS(handle);
  return out;
}

struct Lines {
  const char* what;
  const char* text;
  std::vector<std::string> want;
};

TEST_F(MenuFile, LogicalLines) {
  const Lines cases[] = {
      {"a comment at column 1 is no line", "/* note\nkey\n", {"key @2", "<end 2>"}},
      {"blanks and a comment are no line", "   /* note\nkey\n", {"key @2", "<end 2>"}},
      {"text before a comment", "a &TYPE x /* note\n", {"a &TYPE x @1", "<end 1>"}},
      {"a comment after an even quote count", "a 'x' /* note\n", {"a 'x' @1", "<end 1>"}},
      {"a comment mark after an odd quote count", "a 'x /* y'\n", {"a 'x /* y' @1", "<end 1>"}},
      {"a comment after a quoted comment mark", "a 'x /* y' /* z\n", {"a 'x /* y' @1", "<end 1>"}},
      {"double quotes hide it too", "a \"it's /* here\"\n", {"a \"it's /* here\" @1", "<end 1>"}},
      {"continuation", "a &TYPE ~\nalpha\nb\n", {"a &TYPE alpha @2", "b @3", "<end 3>"}},
      {"continuation of continuation", "a~\nb~\nc\n", {"abc @3", "<end 3>"}},
      {"a line continued into the end is no line", "a &TYPE~\n", {"<end 1>"}},
      {"nor after a first line", "k\na &TYPE~\n", {"k @1", "<end 2>"}},
      {"a comment inside a continuation", "a ~\n/* c\nb\n", {"a @2", "b @3", "<end 3>"}},
      {"carriage returns", "4\r\n0\r\na x\r\n\r\n", {"4 @1", "0 @2", "a x @3", " @4", "<end 4>"}},
      {"blank lines are lines", "a\n\n   \nb\n", {"a @1", " @2", " @3", "b @4", "<end 4>"}},
      {"a file of comments", "/* a\n  /* b\n", {"<end 2>"}},
      {"an empty file", "", {"<end 0>"}},
  };
  for (const Lines& c : cases) {
    // Each case overwrites the same file, which the previous reading has already closed.
    const std::string file = dir.write("l.menu", c.text);
    EXPECT_EQ(logical_lines(file), c.want) << c.what;
  }
  EXPECT_EQ(OPENFILES(), 0);
}

TEST_F(MenuFile, TextBeyondTheBufferIsLost) {
  const std::string file = dir.write("w.menu", std::string(300, 'x') + "\nshort\n");
  std::vector<std::string> got = logical_lines(file, 10);
  EXPECT_EQ(got, (std::vector<std::string>{"xxxxxxxxxx @1", "short @2", "<end 2>"}));
}

// The messages and status of the header check of a file whose first line is `header`.
std::pair<int32_t, std::string> check(const std::string& file, int32_t wanted) {
  int32_t handle = 0, st = 0;
  MNOPEN(Fstr(file), handle, st);
  EXPECT_EQ(st, 0);
  int32_t status = 99;
  std::string out = captured([&] { MNVLID(handle, Fstr(file), wanted, status); });
  // MNVLID closes the file itself when it fails, so only a status of 0 or more leaves a handle to
  // close here.
  if (status >= 0) MNCLOS(handle);
  return {status, out};
}

TEST_F(MenuFile, HeaderKindWantedAgainstFound) {
  // Indexed by kind number. Entry 0 is a placeholder, because a wanted kind of 0 accepts any menu
  // and prints no message.
  const char* names[] = {"", "pulldown", "sidebar", "matrix", "key", "tablet", "digitizer", "form", "new pulldown"};
  for (int32_t found = 1; found <= 8; ++found) {
    const std::string file = dir.write("h" + std::to_string(found) + ".menu", std::to_string(found) + "\n");
    for (int32_t wanted = 0; wanted <= 8; ++wanted) {
      SCOPED_TRACE("found " + std::to_string(found) + ", wanted " + std::to_string(wanted));
      // Kinds 1 and 2 stand in for each other, and so do 5 and 6; any other kind matches only
      // itself. A file of kind 2 passes when 1 is wanted, one of kind 8 does not.
      const bool same = found == wanted || (found <= 2 && wanted <= 2 && wanted >= 1) ||
                        (found >= 5 && found <= 6 && wanted >= 5 && wanted <= 6);
      auto [status, out] = check(file, wanted);
      // With no kind wanted the status carries the kind found, such as 2 for a sidebar. With a
      // kind wanted, success is 0.
      if (wanted == 0) {
        EXPECT_EQ(status, found);
        EXPECT_EQ(out, "");
      } else if (same) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, "");
      } else {
        EXPECT_EQ(status, -3);
        EXPECT_EQ(out, "Menu file " + file + " contains a " + names[found] + " menu.\nIt does not contain a " +
                           names[wanted] + " menu.\n");
      }
    }
  }
  // A new pulldown stands in for no other kind, a sidebar of the block layout (9) neither.
  EXPECT_EQ(check(dir.write("b.menu", "8\n"), kMenuSidebarBlock).first, -3);
  // Every failed check closed its file.
  EXPECT_EQ(OPENFILES(), 0);
}

TEST_F(MenuFile, HeaderFailures) {
  // A header that cannot be used gives -10, unlike the -3 of a valid but different kind. A file of
  // comments has no logical line and counts as empty, while a blank first line is a line and so an
  // invalid header. Only the first word is judged, so "7 a form of mine" passes as kind 7.
  const struct {
    const char* what;
    const char* text;
    int32_t wanted, status;
    const char* message;  // %s: the file
  } cases[] = {
      {"an empty file", "", 4, -10, "Menu file %s is empty"},
      {"a file of comments", "/* 4\n", 0, -10, "Menu file %s is empty"},
      {"a blank first line", "\n4\n", 4, -10, "Invalid menu header in file %s"},
      {"a word that is no number", "key\n", 4, -10, "Invalid menu header in file %s"},
      {"a real number", "4.5\n", 0, -10, "Invalid menu header in file %s"},
      {"kind 0", "0\n", 4, -10, "Menu header type code 0 is not a valid menu type (menu %s)"},
      {"kind 9", "9 block sidebar\n", 0, -10, "Menu header type code 9 is not a valid menu type (menu %s)"},
      {"further words count for nothing", "7 a form of mine\n", 7, 0, nullptr},
      {"a comma after the kind", "4,keys\n", 4, 0, nullptr},
      {"a comment after the kind", "4 /* keys */\n", 0, 4, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.write("f.menu", c.text);
    auto [status, out] = check(file, c.wanted);
    EXPECT_EQ(status, c.status);
    // A null message means that the check must print nothing.
    if (c.message) {
      std::string want(c.message);
      want.replace(want.find("%s"), 2, file);
      EXPECT_EQ(out, want + "\n");
    } else {
      EXPECT_EQ(out, "");
    }
  }
  EXPECT_EQ(OPENFILES(), 0);
}

TEST_F(MenuFile, OpenFailures) {
  // The handle starts at 7 so that the test sees the failed open set it to 0.
  int32_t handle = 7, st = 0;
  const std::string missing = (dir.path / "none.menu").string();
  std::string out = captured([&] { MNOPEN(Fstr(missing), handle, st); });
  EXPECT_NE(st, 0);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(out, "Cannot open menu file " + missing + "\n");
  // A directory is no menu file.
  out = captured([&] { MNOPEN(Fstr(dir.path.string()), handle, st); });
  EXPECT_NE(st, 0);
  // An encoded file whose header cannot be read, and one whose code is no encoding: both are
  // reported and closed.
  std::string header = "7 made by hand";
  // The header is scrambled in place, so this must come before it is joined to the menu text
  // below. It can then be decoded, but its leading 7 names no encoding.
  ENCENC(3, Fstr(header.data(), static_cast<int32_t>(header.size())), static_cast<int32_t>(header.size()));
  for (const std::string& text : {std::string(), header + "\n4\n"}) {
    const std::string file = dir.write("bad.emf", text);
    out = captured([&] { MNOPEN(Fstr(file), handle, st); });
    EXPECT_NE(st, 0) << text;
    EXPECT_EQ(out, "Cannot read encoded menu file " + file + "\n");
  }
  EXPECT_EQ(OPENFILES(), 0);
}

TEST_F(MenuFile, EncodedFilesReadAsTheirPlainForm) {
  const std::string plain = dir.write("keys.menu", "4\n0\n/* a comment\na &TYPE ~\nalpha\n");
  const std::string encoded = (dir.path / "keys.emf").string();
  int32_t st = 0;
  ENCFIL(Fstr(plain), Fstr(encoded), Fstr("made for the test"), st);
  // The rest of the test reads the encoded file, so a failed encoding stops it here.
  ASSERT_EQ(st, 0);
  // The scrambled lines do not read as the menu.
  EXPECT_EQ(menutest::slurp(encoded).find("&TYPE"), std::string::npos);
  int32_t handle = 0;
  MNOPEN(Fstr(encoded), handle, st);
  ASSERT_EQ(st, 0);
  int32_t unit = 0, code = 0;
  MNUNIT(handle, unit, code);
  EXPECT_EQ(code, 3);
  // The handle carries the encoding code along with the unit: unit 5 would give -3005.
  EXPECT_EQ(handle, -(3000 + unit));
  const int32_t any = 0;
  int32_t kind = 0;
  MNVLID(handle, Fstr(encoded), any, kind);
  EXPECT_EQ(kind, 4);
  // The check has already read the menu's header line. Closing here lets the next reading open the
  // file anew and start from the top.
  MNCLOS(handle);
  // The lines after the header, counted from the header line of the menu.
  std::vector<std::string> got = logical_lines(encoded);
  EXPECT_EQ(got, (std::vector<std::string>{"4 @1", "0 @2", "a &TYPE alpha @5", "<end 5>"}));
  EXPECT_EQ(OPENFILES(), 0);
}

}  // namespace
