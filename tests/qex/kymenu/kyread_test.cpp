// The key menu reader: the help text, the responses and their case twins, and the errors of a
// key menu file with the line each names.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../mnmenu/menu_fixture.h"
#include "mobase/lun.h"
#include "qex/kymenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/strpool.h"
#include "qex/core.h"

namespace {

using namespace qex;
using menutest::captured;

// Each test writes a file and reads it with read(), then looks at the current key menu through
// response() and help(). That menu is shared state, and a further read() replaces it.
class KeyReader : public ::testing::Test {
 protected:
  // Reads a key menu file; the reader's status and messages.
  std::pair<int32_t, std::string> read(const std::string& text) {
    // The name is the same for every read, so a later text overwrites the earlier file; the store
    // tests build their path from it.
    const std::string file = dir.write("k.menu", text);
    int32_t handle = 0, st = 0;
    MNOPEN(Fstr(file), handle, st);
    EXPECT_EQ(st, 0);
    const int32_t key = kMenuKey;
    // The file must first pass as a key menu, so the texts all begin with a valid "4" line and the
    // errors tested below come from KYREAD.
    MNVLID(handle, Fstr(file), key, st);
    EXPECT_EQ(st, 0);
    // A value no test expects, so a reader that leaves the status unset is noticed.
    int32_t status = 99;
    std::string out = captured([&] { KYREAD(handle, status); });
    // Checked after failed reads too, so the reader has to close the file on its error paths as
    // well.
    EXPECT_EQ(OPENFILES(), 0) << "the reader closes the file";
    return {status, out};
  }
  // The response of a key, "-" for none.
  static std::string response(char key) {
    // The cast keeps a char above 127 from turning into a negative key code where char is signed.
    const int32_t h = key_handle(static_cast<unsigned char>(key));
    return h == 0 ? std::string("-") : std::string(strview(h));
  }
  static std::string help() { return std::string(kycmn().help.trim().substr(0, static_cast<size_t>(key_help_length()))); }
  menutest::TempDir dir{"kyread"};
  menutest::Interpreter interpreter;
};

TEST_F(KeyReader, HelpAndResponses) {
  auto [status, out] = read(
      "4\n"
      "2\n"
      "Pick a key:\n"
      "  a = show, q = leave\n"
      "a &TYPE alpha\n"
      "\n"
      "Q &RETURN\n"
      "t TOVRAN ws/roads V # # # ws/g 10 ZERO\n"
      "/* a comment is no key\n"
      "? 'quoted, as written'\n"
      "z first\n"
      "z second\n"
      "x &TYPE ~\n"
      "continued\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "");
  // The lines are joined by "/&": 11 characters, 2 for the break and 21 for the second line with
  // its leading blanks make 34.
  EXPECT_EQ(key_help_length(), 34);
  EXPECT_EQ(help(), "Pick a key:/&  a = show, q = leave");
  // A repeated key keeps its last response, as z shows, and a letter given in one case only
  // answers in the other too.
  const std::map<char, std::string> want = {
      {'a', "&TYPE alpha"}, {'A', "&TYPE alpha"}, {'Q', "&RETURN"}, {'q', "&RETURN"},
      {'t', "TOVRAN ws/roads V # # # ws/g 10 ZERO"}, {'T', "TOVRAN ws/roads V # # # ws/g 10 ZERO"},
      {'?', "'quoted, as written'"}, {'z', "second"}, {'x', "&TYPE continued"}, {'b', "-"}, {'/', "-"}};
  for (const auto& [key, text] : want) EXPECT_EQ(response(key), text) << key;
  // The twins share the response.
  EXPECT_EQ(key_handle('a'), key_handle('A'));
}

// The twin is filled in only where the file gives no response of its own for that case.
TEST_F(KeyReader, EachCaseKeepsItsOwnResponse) {
  EXPECT_EQ(read("4\n0\na lower\nA upper\n").first, 0);
  EXPECT_EQ(response('a'), "lower");
  EXPECT_EQ(response('A'), "upper");
  EXPECT_EQ(key_help_length(), 0);
}

TEST_F(KeyReader, TheHelpText) {
  // Blank lines count towards the declared number, comments do not, and a line continued with "~"
  // counts once with its continuation. The long help stops at 2048 characters: 1000 + 2 + 1000 + 2
  // leaves 44 for the third line, and the fourth is lost.
  const struct {
    const char* what;
    std::string text;
    std::string help;
  } cases[] = {
      {"no help", "4\n0\n", ""},
      {"two lines", "4\n2\none\ntwo\n", "one/&two"},
      {"a blank line adds a break", "4\n3\none\n\ntwo\n", "one/&/&two"},
      {"a first blank line", "4\n2\n\ntwo\n", "/&two"},
      {"continued help", "4\n1\none ~\nline\n", "one line"},
      {"a comment in the help", "4\n2\none\n/* not help\ntwo\n", "one/&two"},
      {"a long help is cut",
       "4\n4\n" + std::string(1000, 'h') + "\n" + std::string(1000, 'j') + "\n" + std::string(100, 'i') + "\nlost\n",
       std::string(1000, 'h') + "/&" + std::string(1000, 'j') + "/&" + std::string(44, 'i')},
  };
  for (const auto& c : cases) {
    // Cutting a long help is not an error: the status stays 0.
    EXPECT_EQ(read(c.text).first, 0) << c.what;
    EXPECT_EQ(help(), c.help) << c.what;
  }
}

TEST_F(KeyReader, Errors) {
  // An unreadable count gives -2, the other failures here -3. The line named is the line of the
  // file, with comments and blank lines counted. The text with key code 0 is joined from pieces
  // because a plain literal would end at the NUL.
  const struct {
    const char* what;
    std::string text;
    int32_t status;
    const char* message;
  } cases[] = {
      {"no second line", "4\n", -3, "End of file while reading second line"},
      {"a word for the count", "4\nx\n", -2, "Error reading menu file at line 2"},
      {"two numbers for the count", "4\n2 3\nx\ny\n", -2, "Error reading menu file at line 2"},
      {"a negative count", "4\n-1\na x\n", -2, "Error reading menu file at line 2"},
      {"the count after comments", "4\n/* c\nx\n", -2, "Error reading menu file at line 3"},
      {"too few help lines", "4\n2\none\n", -3, "Fewer lines of help than the declared number"},
      {"a two-character key", "4\n0\nab &TYPE\n", -3, "First token on line contains too many characters on line 3"},
      {"a key without response", "4\n1\nhelp\n\na\n", -3, "No key return value on line 5"},
      {"the key of code 128", "4\n0\n\x80 x\n", -3, "First token on line contains too many characters on line 3"},
      {"the key of code 0", std::string("4\n0\n") + '\0' + " x\n", -3,
       "First token on line contains too many characters on line 3"},
  };
  for (const auto& c : cases) {
    auto [status, out] = read(c.text);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(out, std::string(c.message) + "\n") << c.what;
  }
}

TEST_F(KeyReader, HighKeysStandForTheirLowerCodes) {
  EXPECT_EQ(read("4\n0\n\xe1 high\n").first, 0);  // 225 stands for 97, "a"
  EXPECT_EQ(response('a'), "high");
  EXPECT_EQ(response('A'), "high");
}

TEST_F(KeyReader, AFailedFileGivesItsResponsesBack) {
  const StringPool& p = core().pool;
  // Counting starts at 1 because handle 0 means no string.
  auto in_use = [&] {
    int32_t n = 0;
    for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) n += p.in_use(i) ? 1 : 0;
    return n;
  };
  const int32_t before = in_use();
  // The keys a and b are stored before the third fails for want of a response, so their strings
  // must be released for the count to match.
  EXPECT_EQ(read("4\n0\na one\nb two\nc\n").first, -3);
  EXPECT_EQ(in_use(), before);
}

TEST_F(KeyReader, StoredAndLoadedWithItsHelp) {
  ASSERT_EQ(read("4\n1\nthe help\na alpha\n").first, 0);
  int32_t id = 0;
  KYSTOR(Fstr(dir.path.string() + "/k.menu"), Fstr("thread"), id);
  EXPECT_EQ(id, 4000001);
  // Replaces the current menu, so that what KYLOAD brings back can only come from the store.
  ASSERT_EQ(read("4\n1\nother help\nb beta\n").first, 0);
  EXPECT_EQ(help(), "other help");
  KYLOAD(id);
  EXPECT_EQ(help(), "the help");
  EXPECT_EQ(response('a'), "alpha");
  // Loading replaces the whole set of keys; b from the menu read in between does not survive.
  EXPECT_EQ(response('b'), "-");
  int32_t copy = id;
  // The id goes in as the menu to copy and comes back as the id of the new copy.
  KYCOPY(Fstr("x"), Fstr("thread"), copy);
  EXPECT_EQ(copy, 4000002);
  EXPECT_EQ(help(), "the help");
}

TEST_F(KeyReader, TheSourceMenuSavedAndReloadedAroundBorrowedWork) {
  ASSERT_EQ(read("4\n1\nsource help\na alpha\n").first, 0);
  int32_t id = 0;
  KYSTOR(Fstr(dir.path.string() + "/k.menu"), Fstr("thread"), id);
  SourceBlock& s = core().src;
  // The source block is shared by the interpreter, so it is kept here and put back at the end.
  const SourceBlock saved = s;
  s.qalpha = 1;
  s.filtyp = kSrcKey;
  s.menuid = id;
  // Changes only the current menu, not the stored one. Getting this text back after MNLODC, and
  // not "source help", proves that MNSAVC wrote the current state to the store.
  kycmn().help.f().set("changed while shown");
  MNSAVC();
  ASSERT_EQ(read("4\n1\nborrowed\n").first, 0);
  MNLODC();
  EXPECT_EQ(kycmn().help.trim(), "changed while shown");
  EXPECT_EQ(response('a'), "alpha");
  // No screen menu as the source: nothing is saved or loaded.
  s.qalpha = 0;
  // Read again because the reload replaced the borrowed menu; it must now stay current through
  // MNLODC.
  ASSERT_EQ(read("4\n1\nborrowed\n").first, 0);
  MNLODC();
  EXPECT_EQ(help(), "borrowed");
  s = saved;
}

}  // namespace
