// The settings report: answers and statuses of &SHOW questions, the fit of the result, and the
// command's own SHOW hook behind [SHOW].
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "mobase/mesdir.h"
#include "mobase/mesonf.h"
#include "mobase/pager.h"
#include "qex/core.h"
#include "qex/engine.h"
#include "qex/kfile.h"
#include "qex/names.h"
#include "qex/quote.h"
#include "qex/show.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"
#include "raw_fixture.h"

namespace {

using namespace qex;

// On status 0 the text is the answer cut to its returned length. On any other status it is the
// whole field, so that a test can see whether a failed question has written to it.
struct Shown {
  std::string text;
  int32_t status;
};

// Each test starts from the raw fixture with the directive tables built and the engine reset.
// Questions then go through show(), which hides the fixed field and the in-and-out length that
// QEXSHO works with.
class QexShow : public qextest::RawTest {
 protected:
  void SetUp() override {
    RawTest::SetUp();
    DIRBD();
    engine_reset();
  }
  static Shown show(const std::string& question, int32_t capacity = 1024) {
    // The field is filled with a character that no expected answer contains, so any write to it
    // can be seen.
    std::string field(static_cast<size_t>(capacity), '#');
    // The length goes in as the capacity of the field and comes back as the length of the answer.
    // None of the tests expects status 99, so a status that was never set shows up.
    int32_t length = capacity, status = 99;
    QEXSHO(Fstr(question), Fstr(field.data(), capacity), length, status);
    if (status != 0) return {field, status};
    return {field.substr(0, static_cast<size_t>(length)), status};
  }
  void thread(const std::string& name) {
    Ftext<kThreadName> f(name);
    int32_t st = 0;
    THRCRE(f, st);
    // An ASSERT leaves only this helper. The test that called it is marked as failed but runs on.
    ASSERT_EQ(st, 0);
  }
};

struct Case {
  const char* question;
  const char* want;  // nullptr: only the status is checked
  int32_t status;
};

// The question function comes in as a pointer because it is a protected member of the fixture,
// which a free function cannot name. A pointer carries no default argument, so the capacity has to
// be passed here.
void check(const std::vector<Case>& cases, Shown (*show)(const std::string&, int32_t)) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    Shown got = show(c.question, 1024);
    EXPECT_EQ(got.status, c.status);
    // The text is compared only for rows that expect status 0. A wanted text in a row with another
    // status would be ignored.
    if (c.want && c.status == 0) {
      EXPECT_EQ(got.text, c.want);
    }
  }
}

TEST_F(QexShow, InterpreterSettings) {
  core().eng.echo = kEchoBrief;
  // A positive status is the position of the word that was refused. "PIZZA" gives 1, "&ECHO &ON"
  // gives 2 and "&PT TIME CPU" gives 3. A missing word counts at the place where it should stand,
  // so "VARIABLES" alone gives 2. Ten words still reach the check of the first one and give 1, but
  // an eleventh is refused as such and gives 11.
  check({{"&ECHO", "&BRIEF", 0},
         {"&echo", "&BRIEF", 0},
         {"&ECHO &ON", nullptr, 2},
         {"&ABBREVIATIONS", "&OFF", 0},
         {"&TEST", "&OFF", 0},
         {"&MESSAGES", "&ON", 0},
         {"&WATCH", "&OFF", 0},
         {"&DATA", ".FALSE.", 0},
         {"&FULLSCREEN", "&OFF", 0},
         {"&SEVERITY", "&IGNORE,&FAIL", 0},
         {"&SEVERITY &ERROR", "&FAIL", 0},
         {"&SEVERITY &WARNING", "&IGNORE", 0},
         {"&SEVERITY &BOGUS", nullptr, 2},
         {"&SEVERITY &ERROR &WARNING", nullptr, 3},
         {"&TERMINAL", "' ',' '", 0},
         {"&GETPOINT", "0,0,0", 0},
         {"&GETPOINT KEY", "0", 0},
         {"&GETPOINT Z", nullptr, 2},
         {"&PT", "&OFF", 0},
         {"&PT NOW", nullptr, 2},
         {"&PT TIME CPU", nullptr, 3},
         {"&RUN", nullptr, 1},
         {"", nullptr, 1},
         {"PIZZA", nullptr, 1},
         {"PORTINFO", nullptr, 1},
         {"GRAPHIC", ".FALSE.", 0},
         {"SCREENSIZE", "0,0", 0},
         {"VARIABLES", nullptr, 2},
         {"VARIABLES LOCAL GLOBAL", nullptr, 3},
         {"VARIABLES NONE", nullptr, 2},
         {"VARIABLES FREE", "0", 0},
         {"a b c d e f g h i j", nullptr, 1},
         {"a b c d e f g h i j k", nullptr, 11}},
        show);
}

// The message catalogue: each switch, the current domain's catalogue (only a bound domain has
// one), and the bound domains from the latest bound, each as its directory joined with its
// name, lower case.
TEST_F(QexShow, MessageCatalogue) {
  // The mixed case and the closing slash are deliberate: the report shows /cat/one/first in lower
  // case and /cat/two/second with a single slash.
  I18NBIND(Fstr("first"), Fstr("/Cat/One"), 2);
  I18NBIND(Fstr("second"), Fstr("/cat/two/"), 2);
  // The switch works in reverse: 1 makes the report say &OFF, and the 0 at the end of the test
  // makes it say &ON.
  I18NZEM(1);
  check({{"&TRANSLATE &ZEM", "&OFF", 0},
         {"&TRANSLATE &Q", "&ON", 0},
         {"&TRANSLATE &DOMAIN", "' '", 0},
         {"&TRANSLATE &BINDDOMAIN", "2,/cat/two/second,/cat/one/first", 0},
         {"&TRANSLATE", nullptr, 2},
         {"&TRANSLATE &ON", nullptr, 2},
         {"&TRANSLATE &OFF", nullptr, 2},
         {"&TRANSLATE &DROPDOMAIN", nullptr, 2},
         {"&TRANSLATE &BOGUS", nullptr, 2},
         {"&TRANSLATE &ZEM &ON", nullptr, 3}},
        show);
  // A domain can be made current without being bound. It then has no catalogue, and the answer is
  // a quoted blank.
  I18NSET(Fstr("unbound"), 2);
  check({{"&TRANSLATE &DOMAIN", "' '", 0}}, show);
  I18NSET(Fstr("First"), 2);
  check({{"&TRANSLATE &DOMAIN", "/cat/one/first", 0}}, show);
  // Binding a domain again does not add a second entry. The count stays 2 and the domain moves to
  // the front.
  I18NBIND(Fstr("first"), Fstr("/cat/one"), 2);
  check({{"&TRANSLATE &BINDDOMAIN", "2,/cat/one/first,/cat/two/second", 0}}, show);
  // The domain "first" is still the current one when it is dropped, so this also checks that its
  // catalogue is no longer reported.
  I18NDROP(Fstr("first"), 2);
  I18NDROP(Fstr("second"), 2);
  I18NZEM(0);
  check({{"&TRANSLATE &BINDDOMAIN", "0", 0}, {"&TRANSLATE &DOMAIN", "' '", 0}, {"&TRANSLATE &ZEM", "&ON", 0}},
        show);
}

TEST_F(QexShow, TimeStampsRestartTheDifferences) {
  Shown all = show("&PT ALL");
  ASSERT_EQ(all.status, 0);
  // The values change from run to run, so only their form is checked: a time of day and three
  // numbers.
  EXPECT_TRUE(std::regex_match(all.text, std::regex(R"(\d\d:\d\d:\d\d,\d+\.\d\d,\d+\.\d\d,\d+(\.\d+)?)"))) << all.text;
  Shown time = show("&PT TIME");
  ASSERT_EQ(time.status, 0);
  EXPECT_TRUE(std::regex_match(time.text, std::regex(R"(\d+\.\d\d)"))) << time.text;
  // The reading just taken restarted the wall-clock difference.
  EXPECT_LT(std::stod(time.text), 60.0);
}

TEST_F(QexShow, VariablesAndProgram) {
  // The leading dot decides the group: .one and .two count as global, mine as local.
  SYMSET(Fstr(".one"), Fstr("1"), 1);
  SYMSET(Fstr(".two"), Fstr("2"), 1);
  SYMSET(Fstr("mine"), Fstr("3"), 1);
  core().line.program.f().set("TOVRAN");
  check({{"VARIABLES GLOBAL", "2", 0}, {"VARIABLES LOCAL", "1", 0}, {"PROGRAM", "TOVRAN", 0}, {"PROG", "TOVRAN", 0}},
        show);
}

TEST_F(QexShow, SearchPaths) {
  mkdir("d1");
  mkdir("d2");
  int32_t st = 0;
  SRCPTH(1, Fstr(full("d1") + " " + full("d2")), st);
  ASSERT_EQ(st, 0);
  Shown all = show("&QEXPATH");
  ASSERT_EQ(all.status, 0);
  // The answer is cut at its first comma, which works because exactly two directories were set and
  // as long as the first has no comma in its name.
  const std::string d1 = all.text.substr(0, all.text.find(','));
  const std::string d2 = all.text.substr(all.text.find(',') + 1);
  EXPECT_NE(d1.find("d1"), std::string::npos) << all.text;
  EXPECT_NE(d2.find("d2"), std::string::npos) << all.text;
  // Position 3 is within the range but unused, so it gives a quoted blank with status 0. Positions
  // 0 and 31 are outside the range and are refused as the second word.
  check({{"&QEXPATH 3", "' '", 0},
         {"&QEXPATH 2", d2.c_str(), 0},
         {"&QEXPATH NPATH", "2", 0},
         {"&QEXPATH ALL", all.text.c_str(), 0},
         {"&QEXPATH 31", nullptr, 2},
         {"&QEXPATH 0", nullptr, 2},
         {"&QEXPATH 1 2", nullptr, 3},
         {"&MENUPATH", "' '", 0},
         {"&MENUPATH NPATH", "0", 0}},
        show);
  // A result longer than the field leaves the field as it was.
  Shown tight = show("&QEXPATH", static_cast<int32_t>(all.text.size()) - 1);
  EXPECT_EQ(tight.status, -1);
  EXPECT_EQ(tight.text, std::string(all.text.size() - 1, '#'));
  // A field of exactly the right size is enough, while one character less has just failed. No room
  // is kept for a closing character.
  EXPECT_EQ(show("&QEXPATH", static_cast<int32_t>(all.text.size())).text, all.text);
}

TEST_F(QexShow, SpecialCharacters) {
  check({{"&SETCHAR &FUNCTION", "'[',']'", 0},
         {"&SC &FUNCTION", "'[',']'", 0},
         {"&SETCHAR &SEPARATOR", "';'", 0},
         {"&SETCHAR &STANDARD", nullptr, 2},
         {"&SETCHAR &IBM", nullptr, 2},
         {"&SETCHAR &FUNCTION &ALL", nullptr, 3}},
        show);
  Shown all = show("&SETCHAR");
  ASSERT_EQ(all.status, 0);
  EXPECT_EQ(show("&SETCHAR &ALL").text, all.text);
  // Ten quoted strings: the three pairs, then suppression, continuation, separator and
  // substitution.
  std::vector<std::string> parts;
  std::smatch m;
  std::string rest = all.text;
  // The answer cannot simply be split at commas, since a special character could itself be a
  // comma. The pattern takes one quoted string from the front, with a doubled quote counting as
  // part of it, and then the comma if there is one.
  std::regex one(R"(^'((?:[^']|'')*)',?)");
  while (std::regex_search(rest, m, one)) {
    // The string is copied out before rest is replaced, because the match refers to the characters
    // of rest.
    parts.push_back(m[1]);
    rest = m.suffix();
  }
  // An empty remainder proves that the whole answer was made of quoted strings. The loop alone
  // would stop without a word at anything else.
  EXPECT_EQ(rest, "");
  ASSERT_EQ(parts.size(), 10u) << all.text;
  EXPECT_EQ(parts[0], "[");
  EXPECT_EQ(parts[1], "]");
  EXPECT_EQ(parts[8], ";");
}

TEST_F(QexShow, Threads) {
  check({{"&THREAD", "1", 0}, {"&THREAD &LIST &OTHERS", "", 0}, {"&THREAD &SELF", "thread0001", 0}}, show);
  // The file is opened before the other threads exist, so its level belongs to the first thread.
  // The depth and the stack are checked there further down.
  write("a.qex", "x\n");
  int32_t st = 0;
  SRCFIL(Fstr("a.qex"), Fstr(""), st);
  ASSERT_EQ(st, 0);
  thread("alpha");
  thread("my thread");
  // A new thread becomes the current one, so &SELF is 'my thread' and &OTHERS leaves that one out.
  // A name with a blank is quoted in the answer and has to be quoted in the question.
  check({{"&THREAD", "3", 0},
         {"&THREAD &LIST", "thread0001,alpha,'my thread'", 0},
         {"&THREAD &LIST &ALL", "thread0001,alpha,'my thread'", 0},
         {"&THREAD &LIST &OTHERS", "thread0001,alpha", 0},
         {"&THREAD &LIST &NONE", nullptr, 3},
         {"&THREAD &LIST &ALL x", nullptr, 4},
         {"&THREAD &SELF", "'my thread'", 0},
         {"&THREAD &SELF x", nullptr, 3},
         {"&THREAD &EXISTS ALPHA", ".TRUE.", 0},
         {"&THREAD &EXISTS 'my thread'", ".TRUE.", 0},
         {"&THREAD &EXISTS beta", ".FALSE.", 0},
         {"&THREAD &EXISTS", nullptr, 3},
         {"&THREAD &EXISTS alpha beta", nullptr, 4},
         {"&THREAD &FOCUS alpha", ".TRUE.", 0},
         {"&THREAD &MODAL alpha", ".FALSE.", 0},
         {"&THREAD &POSITION alpha", "0,0", 0},
         {"&THREAD &SIZE alpha", "0,0", 0},
         {"&THREAD &BOGUS", nullptr, 2}},
        show);
  // Back in the first thread, &OTHERS lists the two new ones, and the levels reported are those of
  // the terminal and the file.
  THRCTX(1);
  // The stack is listed from the lowest level up, so the terminal stands before the file.
  const std::string stack = "tty," + full("a.qex");
  check({{"&THREAD &LIST &OTHERS", "alpha,'my thread'", 0},
         {"&THREAD &DEPTH", "2", 0},
         {"&THREAD &DEPTH extra words", "2", 0},
         {"&THREAD &STACK", stack.c_str(), 0}},
        show);
  // Reading the levels changed nothing: the file still delivers its line.
  EXPECT_EQ(qextest::pieces(1), std::vector<std::string>{"x"});
  // The threads count from 0 here, in the order of their creation: index 0 is thread0001 and index
  // 1 is alpha.
  core().thr.focus[1] = 0;
  EXPECT_EQ(show("&THREAD &FOCUS alpha").text, ".FALSE.");
}

TEST_F(QexShow, HelpListsTheReportsThatMatchTheTemplate) {
  struct {
    const char* question;
    int32_t lines;
  } cases[] = {{"&HELP", 38}, {"&USAGE", 38}, {"&HELP &S*", 4}, {"&HELP *PATH", 2}, {"&USAGE V*", 2},
               {"&HELP &NOSUCH", 0}};
  for (const auto& c : cases) {
    // The help goes to standard output while the answer field stays empty, so the output is
    // captured and its lines are counted with P23CNT.
    testing::internal::CaptureStdout();
    Shown got = show(c.question);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got.status, 0) << c.question;
    EXPECT_EQ(got.text, "") << c.question;
    EXPECT_EQ(P23CNT(), c.lines) << c.question << "\n" << out;
  }
  testing::internal::CaptureStdout();
  show("&HELP &TH*");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("&THREAD {&SELF | &EXISTS <thread> | &LIST {&ALL | &OTHERS}"), std::string::npos) << out;
  // The help takes one template, so a second one is refused as the third word.
  EXPECT_EQ(show("&HELP a b").status, 3);
}

TEST_F(QexShow, ShowDirectivePrintsTheAnswerOrTheUsage) {
  thread("my thread");
  // This plays the part of the line engine: it loads the line, hides the quoted strings and sets
  // the position before it calls the handler. The status comes back through the argument because
  // the return value is the printed output.
  auto directive = [](const std::string& text, int32_t& status) {
    LineBlock& l = core().line;
    l.line.f().set(text);
    l.length = static_cast<int32_t>(text.size());
    int32_t st = 0;
    QEXCRV(l.line, l.length, 0, st);  // quoted strings hidden, as the line engine leaves them
    l.position = 7;                   // past "&SHOW "
    testing::internal::CaptureStdout();
    ADSHOW(0, status);
    return testing::internal::GetCapturedStdout();
  };
  int32_t status = 99;
  EXPECT_EQ(directive("&SHOW &THREAD &EXISTS 'my thread'", status), ".TRUE.\n");
  EXPECT_EQ(status, 0);
  // As &MESSAGES &OFF leaves them (information messages hidden), then &OFF &ALL (all output off).
  core().line.messages_off = 1;
  MESONF(0, 0, 0);
  // The answer to &SHOW was asked for, so it is printed even while information messages are
  // hidden, and also below while all output is off.
  EXPECT_EQ(directive("&SHOW &ECHO", status), "&OFF\n");
  EXPECT_EQ(status, 0);
  // The message system and the flags are changed in pairs. Information messages are put back
  // before the second state is set up, so that the two are tested apart.
  MESONF(1, 1, 0);
  core().line.messages_off = 0;
  core().ent.messages_all = 1;
  MESOFF(1);
  EXPECT_EQ(directive("&SHOW &ECHO", status), "&OFF\n");
  MESON();
  core().ent.messages_all = 0;
  std::string usage = directive("&SHOW PIZZA", status);
  // The handler reports every refused question as -1. The position of the refused word, which
  // QEXSHO returns, does not reach the caller.
  EXPECT_EQ(status, -1);
  EXPECT_NE(usage.find("&SHOW"), std::string::npos) << usage;
  EXPECT_EQ(directive("&SHOW &ECHO &ON", status).find("&OFF"), std::string::npos);
  EXPECT_EQ(status, -1);
}

TEST_F(QexShow, ShowFunctionAsksTheCommandForWhatTheInterpreterDoesNotKnow) {
  std::string field(1025, ' ');
  int32_t length = 1025, status = 99;
  // The interpreter has no report of this name, so the command's hook supplies the answer. The
  // hook finds it in lower case too.
  show_function(Fstr("pizza"), Fstr(field.data(), 1025), length, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(field.substr(0, static_cast<size_t>(length)), "'double cheese', with olives, mushrooms, and tomatoes");
  // The length was overwritten with that of the answer, 53 here, and would be taken as the
  // capacity of the next call. It has to be set again each time.
  length = 1025;
  show_function(Fstr("&ECHO"), Fstr(field.data(), 1025), length, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(field.substr(0, static_cast<size_t>(length)), "&OFF");
  length = 1025;
  show_function(Fstr("PASTA"), Fstr(field.data(), 1025), length, status);
  // A name that neither the interpreter nor the command knows keeps status 1.
  EXPECT_EQ(status, 1);
  std::string small(10, '#');
  length = 10;
  // The 53 characters of the answer do not fit in 10, so the status is -1 and the field keeps its
  // filling, as with the interpreter's own reports.
  show_function(Fstr("PIZZA"), Fstr(small.data(), 10), length, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(small, std::string(10, '#'));
  char buf[8];
  int32_t n = 0;
  // The capacity passed to the C entry leaves out the closing null, so a buffer of 8 is announced
  // as 7. The answer &OFF needs 4, which is why a capacity of 3 fails below.
  EXPECT_EQ(qexshoC("&ECHO", buf, 7, &n), 0);
  EXPECT_STREQ(buf, "&OFF");
  EXPECT_EQ(n, 4);
  EXPECT_EQ(qexshoC("&ECHO", buf, 3, &n), -1);
}

// The development host answers the questions of a macro session, one "show" line each.
TEST(QexShowHost, AnswersATableOfQuestions) {
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as not set.
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qexshow_XXXXXX";
  // The call mkdtemp writes the final name over the six X characters, so it needs a writable copy
  // that ends in a null.
  std::vector<char> t(tmpl.begin(), tmpl.end());
  t.push_back('\0');
  const std::filesystem::path dir = ::mkdtemp(t.data());
  std::filesystem::create_directories(dir / "d1");
  std::filesystem::create_directories(dir / "d2");
  struct Step {
    const char* line;
    const char* want;  // the host's answer line; nullptr for a step that answers nothing here
  };
  // The steps form one session, so their order matters: the second &ECHO answer depends on the
  // echomode line before it. The full &SETCHAR answer is 43 characters long, so a field of 43
  // holds it and one of 42 gives -1.
  const Step steps[] = {
      {"qexini", nullptr},
      {"show 1024 &ECHO", "show 0 [&OFF]"},
      {"echomode brief", nullptr},
      {"show 1024 &ECHO", "show 0 [&BRIEF]"},
      {"show 1024 &ECHO &ON", "show 2 []"},
      {"path 1 d1 d2", nullptr},
      {"show 1024 &QEXPATH 3", "show 0 [' ']"},
      {"show 1024 &QEXPATH NPATH", "show 0 [2]"},
      {"show 1024 &THREAD &LIST &OTHERS", "show 0 []"},
      {"thread alpha", nullptr},
      {"show 1024 &THREAD &LIST &OTHERS", "show 0 [thread0001]"},
      {"show 1024 &THREAD &LIST", "show 0 [thread0001,alpha]"},
      {"show 1024 &SETCHAR &FUNCTION", "show 0 ['[',']']"},
      {"show 1024 &SETCHAR", "show 0 ['[',']','{!','!}','(!','!)','~','~',';','%']"},
      {"show 1024 &PT", "show 0 [&OFF]"},
      {"show 1024 &PT WHEN", "show 2 []"},
      {"show 42 &SETCHAR", "show -1 []"},
      {"show 43 &SETCHAR", "show 0 ['[',']','{!','!}','(!','!)','~','~',';','%']"},
      {"show 1024 PIZZA", "show 1 []"},
  };
  std::string script, want;
  for (const Step& s : steps) {
    script += std::string(s.line) + "\n";
    if (s.want) want += std::string(s.want) + "\n";
  }
  // The stream is a temporary and closes at the end of this statement, so the script is complete
  // on disk before the host starts.
  std::ofstream(dir / "script.qxh") << script;
  // The host runs inside the new directory because the script names d1 and d2 without a path. The
  // quotes keep a directory name with blanks together.
  std::string cmd = "cd '" + dir.string() + "' && '" + std::string(MORVANE_BIN_DIR) + "/qexhost' script.qxh > out.txt 2>&1";
  int rc = std::system(cmd.c_str());
  std::ifstream in(dir / "out.txt");
  // Other output of the host is passed over, and only the answer lines are compared.
  std::string got, l;
  while (std::getline(in, l))
    if (l.rfind("show ", 0) == 0) got += l + "\n";
  // The directory is removed before the checks, so that it goes away when they fail as well.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(got, want);
}

}  // namespace
