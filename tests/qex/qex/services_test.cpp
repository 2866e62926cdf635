// The small interpreter services: the yes/no question, the settings by number and by code,
// messages on and off, the reset, and the helpers of the directive handlers.
#include <regex>
#include <string>
#include <vector>

#include "entry_fixture.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "qex/core.h"
#include "qex/reserved.h"
#include "qex/services.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

using qextest::captured;
using qextest::EntryTest;
using qextest::shown_prompts;
using Prompts = std::vector<std::string>;

// A row checks the number of prompts as well as the answer, so asking once too often fails too.
// Short forms such as "n" and "qu" are accepted, but "yess" and "no thanks" are not, since the
// whole reply line has to match. An empty reply takes the default exactly as given (MAYBE), or
// .FALSE. when there is none.
TEST_F(EntryTest, YesNoQuestion) {
  struct Case {
    const char* replies;
    const char* dflt;
    const char* answer;
    Prompts prompts;
  };
  const Case cases[] = {
      {"ok\n", "", ".TRUE.", {"Continue?"}},
      {"n\n", "", ".FALSE.", {"Continue?"}},
      {"Yes\n", "", ".TRUE.", {"Continue?"}},
      {"OKAY\n", "", ".TRUE.", {"Continue?"}},
      {"qu\n", "", ".FALSE.", {"Continue?"}},
      {"perhaps\nyess\ny\n", "", ".TRUE.",
       {"Continue?", "Enter YES, OKAY, NO, or QUIT:", "Enter YES, OKAY, NO, or QUIT:"}},
      {"\n", "", ".FALSE.", {"Continue?"}},
      {"\n", "MAYBE", "MAYBE", {"Continue?"}},
      {"no thanks\nNO\n", "", ".FALSE.", {"Continue?", "Enter YES, OKAY, NO, or QUIT:"}},
      // The end of input counts as QUIT: the question is never asked again.
      {"", "", ".FALSE.", {"Continue?"}},
      {"perhaps\n", "", ".FALSE.", {"Continue?", "Enter YES, OKAY, NO, or QUIT:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replies);
    feed(c.replies);
    // The prompt list is shared and keeps growing, so it is emptied before each row. Otherwise a
    // row would also see the prompts of the rows before it.
    shown_prompts().clear();
    // The program's own prompt is set first so that the check after the question can tell whether
    // FUNQRY put it back.
    qex::QEXPRM(Fstr("Cell Size"));
    Ftext<16> answer;
    // Status starts at 9 so that a zero afterwards proves that the call has written it.
    int32_t length = 0, status = 9;
    // The question is passed in quotes. The prompt shown has lost them and gained a question mark:
    // 'Continue' becomes Continue?.
    captured([&] { ::FUNQRY(Fstr("'Continue'"), Fstr(c.dflt), answer, length, status); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(answer.c, static_cast<size_t>(length)), c.answer);
    EXPECT_EQ(shown_prompts(), c.prompts);
    // The program's prompt is back.
    EXPECT_EQ(qex::core().ent.prompt.str(), "Cell Size");
    EXPECT_EQ(qex::core().ent.saved_flag, 0);
  }
  // The empty reply selects the default MAYBE, whose five characters do not fit the four of the
  // field, so the status is -1.
  feed("\n");
  Ftext<4> small;
  int32_t length = 0, status = 0;
  ::FUNQRY(Fstr("Go"), Fstr("MAYBE"), small, length, status);
  EXPECT_EQ(status, -1);
}

TEST_F(EntryTest, SettingsByNumber) {
  struct Case {
    int32_t number;
    int32_t expected;
  };
  // Both flags are set before the tables are read, because the expected values below hold for this
  // state and not for a fresh one.
  qex::core().ent.saved_flag = 1;
  qex::core().line.abbreviations = 1;
  const Case cases[] = {{1001, 1}, {1002, 0}, {1003, qex::kSrcTerminal}, {1004, -1}, {1005, 3}, {1006, 0},
                        {6001, 1}, {6002, 128}};
  // Each number is asked through both entries, which have to agree. The number is added to the
  // failure text because the loop has no trace of its own.
  for (const Case& c : cases) {
    EXPECT_EQ(::QEXINT(c.number), c.expected) << c.number;
    EXPECT_EQ(qex::qexintC(c.number), c.expected) << c.number;
  }
  const Case logicals[] = {{2001, 0}, {2002, 0}, {2003, 0}, {2004, 1}, {2005, 0}, {2006, 1}, {2007, 0}, {2008, 1}};
  for (const Case& c : logicals) {
    EXPECT_EQ(::QEXLOG(c.number), c.expected) << c.number;
    EXPECT_EQ(qex::qexlogC(c.number), c.expected) << c.number;
  }
  // Three states are changed together and three numbers are read again. Each has flipped from its
  // value in the table above: 2001 and 2002 from 0 to 1, and 2004 from 1 to 0.
  qex::set_trace(qex::Trace::gen, true);
  qex::core().eng.echo = qex::kEchoBrief;
  qex::core().ent.messages_all = 1;
  EXPECT_EQ(::QEXLOG(2001), 1);
  EXPECT_EQ(::QEXLOG(2002), 1);
  EXPECT_EQ(::QEXLOG(2004), 0);
  qex::set_trace(qex::Trace::gen, false);
}

TEST_F(EntryTest, SettingNumbersOutsideTheTablesEndTheCommand) {
  // A bad number ends the process, so the call runs in the child process of EXPECT_EXIT. The
  // pattern is matched against the child's standard error, which is why to_stderr() comes first,
  // and the parentheses are escaped because the text is a regular expression.
  EXPECT_EXIT(
      {
        qextest::to_stderr();
        ::QEXINT(7);
      },
      testing::ExitedWithCode(1), "Invalid VARNUM\\(QEX_QEXINT\\)");
  // The number 1001 is valid for QEXINT, so this also shows that the two tables are separate.
  EXPECT_EXIT(
      {
        qextest::to_stderr();
        ::QEXLOG(1001);
      },
      testing::ExitedWithCode(1), "Invalid VARNUM \\(QEX_QEXLOG\\)");
  // The highest code read in the test below is 5009, and 5010 is the one after it. The message
  // names QEXCHR although the call goes through QEXCHS.
  EXPECT_EXIT(
      {
        qextest::to_stderr();
        Ftext<128> t;
        ::QEXCHS(5010, t);
      },
      testing::ExitedWithCode(1), "Invalid VARNUM \\(QEXCHR\\)");
}

TEST_F(EntryTest, TextSettingsByCode) {
  qex::QEXPRM(Fstr("Cell Size"));
  qex::core().ent.watch_file.f().set("/tmp/session.wat");
  struct Case {
    int32_t code;
    const char* value;
  };
  // Codes 5003 and 5004 return the prompt and the watch file set just above. Code 5005 is still
  // empty because no search path has been set yet.
  const Case cases[] = {{5001, "~"}, {5002, "tty"}, {5003, "Cell Size"}, {5004, "/tmp/session.wat"},
                        {5005, ""},  {5006, "QUIT"}, {5007, "["},        {5008, "]"},
                        {5009, "0"}};
  for (const Case& c : cases) {
    // The field starts with other text so that an empty setting has to overwrite it and cannot
    // pass by leaving it alone.
    Ftext<128> t("junk");
    ::QEXCHS(c.code, t);
    EXPECT_EQ(t.str(), c.value) << c.code;
  }
  qex::core().ent.terminal_set = 1;
  // The buffer has room for 128 characters and the closing null.
  char buf[129];
  qex::qexchsC(5009, buf);
  EXPECT_STREQ(buf, "1");
  // A field shorter than the setting gets its first characters.
  Ftext<4> part;
  qex::QEXCHR(part, 4, 5003);
  EXPECT_EQ(part.str(), "Cell");
  int32_t st = 0;
  // The current directory is used because it surely exists: SRCPTH drops a directory that it
  // cannot find.
  const std::string here = std::filesystem::current_path().string();
  qex::SRCPTH(1, Fstr(here), st);
  Ftext<128> first;
  ::QEXCHS(5005, first);
  EXPECT_EQ(first.str(), here);
}

TEST_F(EntryTest, MessagesOnAndOffAndTheReset) {
  ::QEXMOF(0);
  EXPECT_EQ(captured([] { INFORM(Fstr("hidden"), -1); }), "");
  ::QEXMON();
  EXPECT_EQ(captured([] { INFORM(Fstr("shown"), -1); }), "shown\n");
  // With messages_all set, QEXMON no longer turns the output on, so the next message is lost.
  qex::core().ent.messages_all = 1;
  ::QEXMON();
  EXPECT_EQ(captured([] { INFORM(Fstr("forced off"), -1); }), "");
  // Opening a macro file adds a level above the terminal, which gives the reset something to
  // close.
  write("m.qex", "line\n");
  int32_t st = 0;
  qex::SRCFIL(Fstr("m"), Fstr(""), st);
  qex::core().line.watching = 1;
  // The reset starts with messages_all still set, a file open and watching on. Its own message
  // must still come out, so output has to be back before the message is sent.
  std::string out = captured([] { ::QEXRST(); });
  // Each "/&" is a new line of the message system: blank lines around the message.
  EXPECT_EQ(out, "\n\nQEX MESSAGE - Reinitializing input source and message environment\n\n\n");
  EXPECT_EQ(qex::core().src.depth, 1);
  EXPECT_EQ(qex::core().src.filtyp, qex::kSrcTerminal);
  EXPECT_EQ(qex::core().line.watching, 0);
  EXPECT_EQ(qex::core().ent.messages_all, 0);
  // Information messages work again without another call to QEXMON.
  EXPECT_EQ(captured([] { INFORM(Fstr("on again"), -1); }), "on again\n");
}

TEST_F(EntryTest, TerminalLevelAndSourceEnd) {
  write("m.qex", "line\n");
  int32_t st = 0;
  qex::SRCFIL(Fstr("m"), Fstr(""), st);
  ::QEXTTY();
  // The levels are now the terminal at 1, the file at 2 and a second terminal at 3. QEXEND takes
  // off the top one and uncovers the file, and qexendC then takes off the file.
  EXPECT_EQ(qex::core().src.depth, 3);
  EXPECT_EQ(qex::core().src.filtyp, qex::kSrcTerminal);
  EXPECT_EQ(qex::core().src.filnam.str(), "tty");
  ::QEXEND();
  EXPECT_EQ(qex::core().src.filtyp, qex::kSrcFile);
  qex::qexendC();
  EXPECT_EQ(qex::core().src.depth, 1);
}

TEST_F(EntryTest, TerminalTypeGuard) {
  int32_t status = 0;
  // The guard gives its answer twice, as the return value and in the status: false with -1, true
  // with 0. It prints the message itself, so a caller need only stop.
  std::string out = captured([&] { EXPECT_FALSE(qex::QEXOKT(status)); });
  EXPECT_EQ(status, -1);
  EXPECT_NE(out.find("Terminal type has not been set with the &TERMINAL directive"), std::string::npos);
  qex::core().ent.terminal_set = 1;
  EXPECT_TRUE(qex::QEXOKT(status));
  EXPECT_EQ(status, 0);
}

TEST_F(EntryTest, ValuesAsFixedFields) {
  // The second argument is the length of the text, 11 characters. The field below has 8, so STRVAL
  // delivers "pooled t".
  int32_t h = qex::strmak(Fstr("pooled text"), 11);
  Ftext<8> f("junk");
  qex::STRVAL(f, h);
  EXPECT_EQ(f.str(), "pooled t");
  // Handle 0 stands for the empty text and blanks the field, so nothing of "pooled t" is left.
  qex::STRVAL(f, 0);
  EXPECT_EQ(f.str(), "");
  qex::strrel(h);
  qex::QEXSVR(Fstr(".COLOUR"), Fstr("red   "));
  Ftext<16> v;
  qex::QEXGVR(Fstr(".COLOUR"), v);
  EXPECT_EQ(v.str(), "red");
  // An unknown variable overwrites the field with blanks, so the "red" of the call before does not
  // stay behind.
  qex::QEXGVR(Fstr(".NOSUCH"), v);
  EXPECT_EQ(std::string(v.c, 2), "  ");
  qex::qexsvrC(".SHAPE", "round");
  int32_t length = 0, found = 0;
  // The variable was set through the C entry and is read here through SYMVAL, which shows that
  // both use one table. SYMVAL also returns a length, so the text is compared at exactly that
  // length.
  qex::SYMVAL(Fstr(".SHAPE"), v, length, found);
  EXPECT_EQ(std::string(v.c, static_cast<size_t>(length)), "round");
}

TEST_F(EntryTest, DelimiterWordsOfADirectiveLine) {
  // This loads a directive line and sets the reading position to its first character, counted from
  // 1. QEXGT1 and QEXGT2 read on from that position, so calls in a row walk along the line.
  auto line = [](const std::string& text) {
    qex::LineBlock& l = qex::core().line;
    l.line.f().set(text);
    l.length = static_cast<int32_t>(text.size());
    l.position = 1;
  };
  Ftext<128> a, b;
  int32_t la = 0, lb = 0, st = 9;
  line("&SETCHAR &FUNCTION '<<' '>>'");
  int32_t skip_length = 0;
  // Two words have to be read off before the delimiters are next in line. The quotes around << and
  // >> are not part of what QEXGT2 returns.
  qex::QEXGT1(a, skip_length, st);  // &SETCHAR
  qex::QEXGT1(a, skip_length, st);  // &FUNCTION
  EXPECT_EQ(a.str(), "&FUNCTION");
  qex::QEXGT2(a, la, b, lb, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(a.c, static_cast<size_t>(la)), "<<");
  EXPECT_EQ(std::string(b.c, static_cast<size_t>(lb)), ">>");
  // Delimiters that differ only in case count as the same, which has its own status, -2.
  line("'ab' 'AB'");
  qex::QEXGT2(a, la, b, lb, st);
  EXPECT_EQ(st, -2);
  // An empty quoted word, an empty line and a missing second word all give -1.
  line("''");
  qex::QEXGT1(a, la, st);
  EXPECT_EQ(st, -1);
  line("");
  qex::QEXGT1(a, la, st);
  EXPECT_EQ(st, -1);
  line("only");
  qex::QEXGT2(a, la, b, lb, st);
  EXPECT_EQ(st, -1);
}

TEST_F(EntryTest, FunctionNamesAndCodes) {
  struct Case {
    const char* name;
    int32_t code;
  };
  for (const Case& c : {Case{"MOD", 1}, Case{"getlayerc", 99}, Case{"LOG", 94}, Case{"NOSUCH", 0}}) {
    EXPECT_EQ(qex::FUNCOD(Fstr(c.name)), c.code) << c.name;
    EXPECT_EQ(qex::funnamC(c.name), c.code) << c.name;
  }
  // GETL is only the beginning of GETLAYERC. It gives a negative code, which a caller can tell
  // from the 0 of an unknown name.
  EXPECT_LT(qex::FUNCOD(Fstr("GETL")), 0);
  char buf[13];
  qex::funndxC(1, buf, 12);
  EXPECT_STREQ(buf, "MOD");
  // A number without a name gives an empty string and does not end the command.
  qex::funndxC(73, buf, 12);
  EXPECT_STREQ(buf, "");
  Ftext<12> n;
  qex::FUNNDX(n, 82);
  // The name fills all 12 characters of the field.
  EXPECT_EQ(n.str(), "IACDISCONNEC");
  ::QEXNTT();
  qex::qexyttC();
  // The second call undoes the first, and only the state after both is checked.
  EXPECT_EQ(qex::core().line.no_terminal, 0);
}

TEST_F(EntryTest, HostDescription) {
  ::setenv("COMPUTERNAME", "bench7", 1);
  Ftext<80> host;
  qex::OSHOST(host, 80);
  ::unsetenv("COMPUTERNAME");
  // The version numbers differ between machines, so only their form is checked. The last part
  // comes from COMPUTERNAME and reads Unknown once the variable is gone.
  EXPECT_TRUE(std::regex_match(host.str(), std::regex(R"(Windows_NT,\d+,\d+\.\d+,Unknown,bench7)"))) << host.str();
  qex::OSHOST(host, 80);
  EXPECT_TRUE(host.str().ends_with(",Unknown,Unknown")) << host.str();
}

}  // namespace
