// The line engine in process: substitution of %variables%, set-aside text, in-line expansion
// and command repetition, &IF / &ELSE statements and skipped blocks, the &SEVERITY actions,
// the search for &ROUTINE and &LABEL lines, the trace switches, the fault return, and the
// &DATA, &TEST and watch modes.
#include <gtest/gtest.h>

#include "mobase/mesdir.h"
#include "qex/entry.h"
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "mobase/lun.h"
#include "mobase/mesdir.h"
#include "mobase/watch.h"
#include "qex/blocksys.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/subst.h"
#include "qex/symtab.h"
#include "qex/tok.h"

namespace {

using namespace qex;
using Lines = std::vector<std::string>;

class QexEngine : public qextest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // &ROUTINE and &LABEL lines met on the way run as nothing.
    set_directive_handler(20, [](const int32_t&, int32_t& s) { s = 0; });
    set_directive_handler(13, [](const int32_t&, int32_t& s) { s = 0; });
  }
  static int32_t strings_in_use() {
    int32_t used = 0;
    for (int32_t h = 1; h < static_cast<int32_t>(core().pool.entries.size()); ++h) used += core().pool.in_use(h) ? 1 : 0;
    return used;
  }
  static void set_var(const std::string& name, const std::string& value) {
    SYMSET(Fstr(name), Fstr(value), static_cast<int32_t>(value.size()));
  }
  // Puts a text in the current line, quoted strings hidden as the engine does.
  static void put_line(const std::string& text) {
    LineBlock& l = core().line;
    l.line.f().set(text);
    l.length = static_cast<int32_t>(text.size());
    int32_t st = 0;
    QEXCRV(l.line, l.length, 1, st);
  }
};

// %variable% substitution: values, the environment, quoted strings, and every error.
TEST_F(QexEngine, VariableSubstitution) {
  set_var(".A", "x");
  set_var(".REF", "%.A%");
  set_var(".EMPTY", "");
  set_var(".QUOTED", "'a b'");
  set_var(".GROW", "y%.GROW%");
  set_var(".SELF", "%.SELF%");
  ::setenv("QEXENGINE_ENV", "from env", 1);
  ::unsetenv("QEXENGINE_NONE");
  struct Case {
    const char* line;
    int32_t status;
    const char* result;  // the restored line on success
    const char* messages;
  };
  const Case cases[] = {
      {"a %.A% b", 0, "a x b", ""},
      {"%.REF%%.A%", 0, "xx", ""},
      {"[%.EMPTY%]", 0, "[]", ""},
      {"say %QEXENGINE_ENV%", 0, "say from env", ""},
      {"'%.A%' %.A%", 0, "'%.A%' x", ""},
      {"v=%.QUOTED%", 0, "v='a b'", ""},
      {"abc %", -1, "", "QEX ERROR - Unmatched variable delimiter at end of line\n"},
      {"a %b c", -1, "", "QEX ERROR - Unmatched variable delimiter\n"},
      {"a %% b", -1, "", "QEX ERROR - Two consecutive variable delimiters invalid\n"},
      {"%a b%", -1, "", "QEX ERROR - Blanks invalid between variable delimiters\n"},
      {"%QEXENGINE_NONE%", -1, "", "QEX ERROR - Undefined variable: QEXENGINE_NONE\n"},
      {"%.GROW%", -1, "",
       "QEX ERROR - Line resulting from variable substitution too long.\nQEX ERROR - Check for recursion\n"},
      {"%.SELF%", -1, "",
       "QEX ERROR - Line resulting from variable substitution too long.\nQEX ERROR - Check for recursion\n"},
  };
  for (const Case& c : cases) {
    put_line(c.line);
    int32_t st = 0;
    std::string out = qextest::captured([&] { QEXVAR(st); });
    EXPECT_EQ(st, c.status) << c.line;
    EXPECT_EQ(out, c.messages) << c.line;
    if (c.status == 0) {
      EXPECT_EQ(qextest::restored(), c.result) << c.line;
    }
    // A quoted value stays hidden behind a symbol for the later stages.
    if (std::string(c.line) == "v=%.QUOTED%") {
      EXPECT_EQ(qextest::current().substr(0, 5), "v=$$$");
    }
  }
  ::unsetenv("QEXENGINE_ENV");
}

// The text after &THEN, &ELSE, &WHILE / &UNTIL / &REPEAT is set aside unsubstituted.
TEST_F(QexEngine, SetAsideText) {
  struct Case {
    const char* line;
    int32_t status;
    const char* cut;    // the line that stays
    const char* aside;  // the set-aside text ("" = none)
  };
  const Case cases[] = {
      {"&IF %a% &THEN say %b%", 0, "&IF %a% &THEN", " say %b%"},
      {"&if x &then y", 0, "&if x &then", " y"},
      {"&IF x &THEN", 0, "&IF x &THEN", ""},
      // "&TH" fits &THEN and &THREAD: taken only when no unambiguous &THEN follows.
      {"&IF x &TH y", 0, "&IF x &TH", " y"},
      {"&IF x &TH y &THEN z", 0, "&IF x &TH y &THEN", " z"},
      {"&IF x &TH y &T z", 0, "&IF x &TH y &T", " z"},
      {"&IF x &TO y &THREAD z &THEN w", 0, "&IF x &TO y &THREAD z &THEN", " w"},
      {"&IF x = 1", -1, "&IF x = 1", ""},
      {"&ELSE do it", 0, "&ELSE", " do it"},
      {"&DO i := 1 &TO 3 &WHILE %x% > 1", 0, "&DO i := 1 &TO 3 &WHILE", " %x% > 1"},
      {"&DO &UNTIL %done%", 0, "&DO &UNTIL", " %done%"},
      {"&DO &LIST a b", 0, "&DO &LIST a b", ""},
      {"say &THEN x", 0, "say &THEN x", ""},
  };
  for (const Case& c : cases) {
    put_line(c.line);
    core().eng.aside_length = 0;
    int32_t st = 0;
    std::string out = qextest::captured([&] { QEXTCN(st); });
    EXPECT_EQ(st, c.status) << c.line;
    EXPECT_EQ(out, c.status == 0 ? "" : "QEX ERROR - &IF directive lacking &THEN keyword\n") << c.line;
    EXPECT_EQ(qextest::current(), c.cut) << c.line;
    const EngineBlock& e = core().eng;
    EXPECT_EQ(std::string(e.aside.c, static_cast<size_t>(e.aside_length)), c.aside) << c.line;
  }
}

// In-line expansion and command repetition: results and error texts. A failing line reaches
// the program blank; the error then stops the macro.
TEST_F(QexEngine, ExpansionAndRepetition) {
  struct Case {
    const char* line;
    Lines lines;
    const char* message;
  };
  const Case cases[] = {
      {"copy {!a b!}.txt", {"copy a.txt b.txt"}, ""},
      {"x{!1 2!}", {" x1 x2"}, ""},
      {"x{! 1 2!}", {" x 1 x 2"}, ""},
      {"{!a b !}y", {"a y b y"}, ""},
      {"pre{!a b!}suf end", {" preasuf prebsuf end"}, ""},
      {"copy {!'a b' c!}.txt", {"copy 'a b'.txt c.txt"}, ""},
      {"(!a b!) run", {"a run", "b run"}, ""},
      {"(!'x y' z!)", {"'x y'", "z"}, ""},
      {"cp {!a b!} (!1 2!)", {"cp a b 1", "cp a b 2"}, ""},
      {"a {!x", {""}, "QEX ERROR   - In-line expansion symbol \"!}\" missing"},
      {"a x!}", {""}, "QEX ERROR   - In-line expansion symbol \"{!\" missing"},
      {"a !} {!x", {""}, "QEX ERROR   - In-line expansion symbol \"!}\" precedes \"{!\""},
      {"{!a!} {!b!}", {""}, "QEX ERROR   - Too many in-line expansion symbols \"{!\" found"},
      {"{!a!} b!}", {""}, "QEX ERROR   - Too many in-line expansion symbols \"!}\" found"},
      {"(!a b", {""}, "QEX ERROR   - Command repetition character \"!)\" missing"},
      {"a b!)", {""}, "QEX ERROR   - Command repetition character \"(!\" missing"},
      {"a !) (!b", {""}, "QEX ERROR   - Command repetition character \"!)\" precedes \"(!\""},
      {"(!a!) (!b!)", {""}, "QEX ERROR   - Too many command repetition characters \"(!\" found"},
      {"x {!a b!} !)", {""}, "QEX ERROR   - Command repetition character \"(!\" missing"},
  };
  const int32_t strings = strings_in_use();
  for (const Case& c : cases) {
    MESSET(0);
    ASSERT_EQ(run("x", std::string(c.line) + "\nnext\n"), 0);
    Lines got;
    std::string out = qextest::captured([&] {
      for (size_t i = 0; i < c.lines.size(); ++i) got.push_back(next());
    });
    EXPECT_EQ(got, c.lines) << c.line;
    EXPECT_EQ(out.substr(0, out.find('\n')), c.message) << c.line;
    // A good line leaves the macro running; an error stops it before its next line.
    std::string after;
    out = qextest::captured([&] { after = next(); });
    EXPECT_EQ(after, *c.message ? "QUIT" : "next") << c.line;
    while (core().src.filtyp != kSrcTerminal) SRCRTN();
    EXPECT_EQ(strings_in_use(), strings) << c.line;
  }
  // No reserved symbol is left behind by the expansions, the repetitions and the errors.
  EXPECT_EQ(strings_in_use(), strings);
}

TEST_F(QexEngine, LongExpansionListIsRefused) {
  ASSERT_EQ(run("x", "a{!" + std::string(129, 'b') + "!}\n"), 0);
  std::string line;
  std::string out = qextest::captured([&] { line = next(); });
  EXPECT_EQ(line, "");
  EXPECT_NE(out.find("In-line expansion list too long"), std::string::npos);
}

TEST_F(QexEngine, SuppressedLinesPassUnprocessed) {
  ASSERT_EQ(run("s", "~cmd %x% {!a b!} [f]\n~\n  ~ spaced %y%\nlast\n"), 0);
  EXPECT_EQ(received(), (Lines{"cmd %x% {!a b!} [f]", "", " spaced %y%", "last"}));
}

// &IF / &ELSE statements with the stand-in handlers: which lines reach the program.
TEST_F(QexEngine, IfAndElseStatements) {
  struct Case {
    const char* name;
    const char* macro;
    Lines lines;
  };
  const Case cases[] = {
      {"false then else", "&IF .FALSE. &THEN a\n&ELSE b\nc\n", {" b", "c"}},
      {"true then else", "&IF .TRUE. &THEN a\n&ELSE b\nc\n", {" a", "c"}},
      {"false without else", "&IF .FALSE. &THEN a\nb\n", {"b"}},
      {"statements on the next lines", "&IF .FALSE. &THEN\na\n&ELSE\nb\nc\n", {"b", "c"}},
      {"false block", "&IF .FALSE. &THEN\n&DO\nx\n&IF .TRUE. &THEN y\n&END\nz\n", {"z"}},
      {"true block", "&IF .TRUE. &THEN\n&DO\nx\n&END\nz\n", {"x", "z"}},
      {"else block runs", "&IF .FALSE. &THEN x\n&ELSE &DO\ny\n&END\nz\n", {"y", "z"}},
      {"else block skipped", "&IF .TRUE. &THEN x\n&ELSE &DO\ny\n&END\nz\n", {" x", "z"}},
      {"nested if takes the else", "&IF .FALSE. &THEN &IF .TRUE. &THEN a\n&ELSE b\nc\n", {"c"}},
      {"nested false inside true", "&IF .TRUE. &THEN &IF .FALSE. &THEN a\n&ELSE b\nc\n", {" b", "c"}},
      {"blocks nest", "&DO\n&IF .FALSE. &THEN\n&DO\n&DO\nq\n&END\n&END\nr\n&END\ns\n", {"r", "s"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run("b", c.macro), 0);
    EXPECT_EQ(received(), c.lines) << c.name;
    EXPECT_EQ(MESSEV(), 0) << c.name;
    EXPECT_EQ(core().blk.dirtyp, kBlockNone) << c.name;
  }
}

TEST_F(QexEngine, ElseWithoutCompletedIfFails) {
  ASSERT_EQ(run("e", "&IF .TRUE. &THEN a\nb\n&ELSE c\nd\n"), 0);
  Lines got;
  std::string out = qextest::captured([&] { got = received(); });
  EXPECT_EQ(got, (Lines{" a", "b"}));
  EXPECT_NE(out.find("&ELSE directive must follow &IF statement block"), std::string::npos);
  EXPECT_NE(out.find("Stopping execution of QEX file due to ERROR condition"), std::string::npos);
}

TEST_F(QexEngine, UnclosedBlockWhileSkipping) {
  ASSERT_EQ(run("u", "&IF .FALSE. &THEN\n&DO\nx\n"), 0);
  std::string out = qextest::captured([] { received(); });
  EXPECT_NE(out.find("QEX ERROR   - Premature end-of-file or unclosed block construct"), std::string::npos);
}

// &ROUTINE and &LABEL lines are found from the current line on, round the end of the file.
TEST_F(QexEngine, LocateRoutinesAndLabels) {
  const std::string macro = "one\n&ROUTINE ALPHA\nthree\n&label 'Beta'\nfive\nsix\n&LABEL GAMMA\n";
  for (int32_t caching_off : {0, 1}) {
    core().kf.caching_off = caching_off;
    ASSERT_EQ(run("loc", macro), 0);
    EXPECT_EQ(next(), "one");
    EXPECT_EQ(next(), "three");
    EXPECT_EQ(next(), "five");
    int32_t st = -9;
    // Above the current line: found by continuing from line 1.
    QEXLOC(kLocRoutine, Fstr("ALPHA"), st);
    EXPECT_EQ(st, 0) << caching_off;
    EXPECT_EQ(next(), "three") << caching_off;
    QEXLOC(kLocLabel, Fstr("'BETA'"), st);
    EXPECT_EQ(st, 0) << caching_off;
    EXPECT_EQ(next(), "five") << caching_off;
    // Not there: the search ends where it began, and reading goes on after it.
    std::string out = qextest::captured([&] { QEXLOC(kLocLabel, Fstr("DELTA"), st); });
    EXPECT_EQ(st, -1) << caching_off;
    EXPECT_EQ(out, "");
    EXPECT_EQ(next(), "six") << caching_off;
    QEXLOC(kLocLabel, Fstr("GAMMA"), st);
    EXPECT_EQ(st, 0);
    while (core().src.filtyp != kSrcTerminal) SRCRTN();
  }
}

// A search that never meets its starting line again (the file is shorter than the line the
// search started from) ends after two passes of the file.
TEST_F(QexEngine, LocateStopsAfterTwoPasses) {
  for (int32_t caching_off : {0, 1}) {
    core().kf.caching_off = caching_off;
    ASSERT_EQ(run("short", "a\nb\n"), 0);
    core().src.fillin = 40;  // as if the file had been read that far before it was rewritten
    int32_t st = 0;
    QEXLOC(kLocLabel, Fstr("NOWHERE"), st);
    EXPECT_EQ(st, -1) << caching_off;
    while (core().src.filtyp != kSrcTerminal) SRCRTN();
  }
}

// Messages of the QEX file name the line and the file; the default error action stops the
// file, warnings are ignored; &IGNORE and a routine change that.
TEST_F(QexEngine, SeverityActions) {
  ASSERT_EQ(run("w", "a\n&FOO\nb\n"), 0);
  Lines got;
  std::string out = qextest::captured([&] { got = received(); });
  EXPECT_EQ(got, (Lines{"a"}));
  EXPECT_EQ(out, "QEX ERROR   - Unrecognized directive :  &FOO\n              line 2 of file " + full("w.qex") +
                     "\nQEX MESSAGE - Stopping execution of QEX file due to ERROR condition\n");
  EXPECT_EQ(core().eng.err_line, 2);
  EXPECT_EQ(core().eng.err_file.trim(), full("w.qex"));

  ASSERT_EQ(run("i", "&SEVERITY &ERROR &IGNORE\na\n&FOO\nb\n"), 0);
  out = qextest::captured([&] { got = received(); });
  EXPECT_EQ(got, (Lines{"a", "b"}));
  EXPECT_EQ(out.find("Stopping"), std::string::npos);

  // A routine takes over: the block is a routine call that returns after the error line.
  ASSERT_EQ(run("r", "&SEVERITY &ERROR &ROUTINE oops\na\n&FOO\nnever\n&ROUTINE OOPS\nin routine\n"), 0);
  out = qextest::captured([&] { got = received(2); });
  EXPECT_EQ(got, (Lines{"a", "in routine"}));
  EXPECT_EQ(core().blk.dirtyp, kBlockCall);
  EXPECT_EQ(core().blk.rtnpos, 4);
  EXPECT_EQ(core().src.qhndlr, 1);
  EXPECT_EQ(MESSEV(), 0);
  while (core().src.filtyp != kSrcTerminal) SRCRTN();

  ASSERT_EQ(run("m", "&SEVERITY &ERROR &ROUTINE missing\n&FOO\nnever\n"), 0);
  out = qextest::captured([&] { got = received(); });
  EXPECT_TRUE(got.empty());
  EXPECT_NE(out.find("QEX ERROR   - Cannot find routine MISSING when executing &SEVERITY handler for condition ERROR"),
            std::string::npos);
}

// "&TRACE&" keywords switch, report and dump; a wrong word prints the usage.
TEST_F(QexEngine, TraceKeywords) {
  struct Case {
    const char* line;
    std::vector<int32_t> on;  // the flags on afterwards (1..9)
    bool report;
    const char* first_line;   // the first line printed
  };
  const Case cases[] = {
      {"&TRACE&", {1}, true, "***    gen .TRUE."},
      {"&trace& GEN SRC", {1, 3}, true, "***    gen .TRUE."},
      {"&TRACE& ALL ON SYM OFF", {1, 2, 3, 5, 6, 7, 8, 9}, true, "***    gen .TRUE."},
      {"&TRACE& STR DUMP", {}, false, "***    Entry "},
      {"&TRACE& THR", {7}, true, "***    gen .FALSE."},
      {"&TRACE& BOGUS", {}, false, "Usage: &TRACE& gen str src sym stk fun thr menu iac all on|off|dump"},
  };
  for (const Case& c : cases) {
    QEXDBG(-100);
    ASSERT_EQ(run("t", std::string(c.line) + "\n&TRACE& ALL OFF\n"), 0);
    std::string out = qextest::captured([&] {
      // Up to the line read after the directive, with the tracing it switched on.
      LineBlock& l = core().line;
      int32_t st = 0;
      SRCGET(st);
      int32_t position = 1;
      evl_GetToken(l.line, l.length, position, l.token, l.token_length, l.token_class);
      l.position = position;
      QEXDIR(st);
      EXPECT_EQ(st, 0) << c.line;
    });
    for (int32_t n = 1; n <= 9; ++n) {
      bool want = std::find(c.on.begin(), c.on.end(), n) != c.on.end();
      EXPECT_EQ(tracing(static_cast<Trace>(n == 9 ? 9 : n - 1)), want) << c.line << " flag " << n;
    }
    EXPECT_EQ(out.substr(0, std::string(c.first_line).size()), c.first_line) << c.line;
    EXPECT_EQ(out.find("***    iac ") != std::string::npos, c.report) << c.line;
    QEXDBG(-100);
    while (core().src.filtyp != kSrcTerminal) SRCRTN();
  }
}

// Directive words: unique abbreviations, the hidden debug words in exactly two spellings,
// &HELP and &OS without handlers, and directives whose handlers are not installed.
TEST_F(QexEngine, DirectiveDispatch) {
  struct Case {
    const char* line;
    int32_t status;
    const char* output;
  };
  const Case cases[] = {
      {"&LI", -1, "QEX ERROR - Ambiguous directive: &LI\n"},
      {"&FOO bar", -1, "QEX ERROR - Unrecognized directive :  &FOO\n"},
      {"&Trace&", -1, "QEX ERROR - Unrecognized directive :  &Trace&\n"},
      {"&KFILE&", 0, "QEX file caching (KFILE) is now OFF\n"},
      {"&kfile&", 0, "QEX file caching (KFILE) is now ON\n"},
      {"&os whatever it says", 0, ""},
      {"&HELP me", 0, "&HELP not available anymore.  Type HELP to start Dravik instead.\n"},
      {"&GOTO somewhere", -1, "QEX ERROR - Unrecognized directive :  &GOTO\n"},
      {"&ec &on", 0, ""},
  };
  for (const Case& c : cases) {
    put_line(c.line);
    LineBlock& l = core().line;
    int32_t position = 1, st = 0;
    evl_GetToken(l.line, l.length, position, l.token, l.token_length, l.token_class);
    l.position = position;
    std::string out = qextest::captured([&] { QEXDIR(st); });
    EXPECT_EQ(st, c.status) << c.line;
    EXPECT_EQ(out, c.output) << c.line;
  }
  EXPECT_EQ(core().eng.echo, kEchoOn);
  EXPECT_EQ(core().kf.caching_off, 0);
}

// The point request goes out as the status of the read and comes back into the handler.
TEST_F(QexEngine, FaultReturnRoundTrip) {
  QEXGRA();
  VALOFS(1, 5);
  ASSERT_EQ(run("p", "&GETPOINT\nafter\n"), 0);
  char buf[kLineMax];
  Fstr line(buf);
  int32_t status = 0;
  QEXRDX(line, status);
  ASSERT_EQ(status, kRequestPoint);
  FaultBlock& f = core().eng.fault;
  EXPECT_EQ(f.flag, 1);
  EXPECT_EQ(f.state, kStateRdx);
  // The waiting routines from the bottom: the handler, the dispatcher, the line loop.
  std::vector<int32_t> states;
  int32_t cursor = 0, n = STKSIZ(f.stack), v = 0;
  STKSCN(f.stack, 1, cursor);
  for (int32_t i = 0; i < n; ++i) {
    STKNXT(f.stack, cursor, v);
    if (i % 2 == 1) states.push_back(v);
  }
  EXPECT_EQ(states, (std::vector<int32_t>{kStateGetp, kStateDir, kStateRdl}));
  f.x = 3;
  f.y = 4;
  f.key = 7;
  std::string out = qextest::captured([&] { QEXRDX(line, status); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(line.trim(), "after");
  EXPECT_EQ(out, "");
  EXPECT_EQ(core().ent.point.set, 1);
  EXPECT_EQ(core().ent.point.x, 3);
  EXPECT_EQ(core().ent.point.y, 4);
  EXPECT_EQ(core().ent.point.key, 7);
  EXPECT_EQ(f.flag, 0);
  EXPECT_EQ(STKSIZ(f.stack), 0);
}

TEST_F(QexEngine, ResumingWithoutAFaultIsFatal) {
  auto resume = [] {
    qextest::to_stderr();
    char buf[16];
    Fstr line(buf);
    int32_t status = 2;
    QEXRDX(line, status);
  };
  EXPECT_DEATH(resume(), "QEX FATAL ERROR - bad fault return");
}

// &DATA collects the lines instead of returning them, &TEST shows them, and a watch file with
// &COMMANDS records the lines returned.
TEST_F(QexEngine, DataTestAndWatchModes) {
  int32_t unit = 0, st = 0;
  LUNGET(unit);
  MOPEN(unit, Fstr("data.txt"), 3, st);
  ASSERT_EQ(st, 0);
  // Stand-ins: &DATA starts collecting into the unit, &END stops; &TEST &ON|&OFF.
  set_directive_handler(37, [](const int32_t&, int32_t& s) {
    core().line.data_active = 1;
    s = 0;
  });
  set_directive_handler(8, [](const int32_t&, int32_t& s) {
    core().line.data_active = 0;
    s = 0;
  });
  set_directive_handler(4, [](const int32_t&, int32_t& s) {
    core().eng.test = qextest::fake::next_word() == "&ON" ? 1 : 0;
    s = 0;
  });
  core().eng.data_unit = unit;
  MESWAT(2, Fstr("w.wat"), st);
  ASSERT_EQ(st, 0);
  core().line.watching = 1;
  core().line.watch_commands = 1;
  ASSERT_EQ(run("d", "&DATA\nx {!1 2!}\n\nz\n&END\n&TEST &ON\nshown\n&TEST &OFF\nback\n~\n"), 0);
  Lines got;
  std::string out = qextest::captured([&] { got = received(); });
  EXPECT_EQ(got, (Lines{"back", ""}));
  EXPECT_EQ(out, "shown\n");
  MCLOSE(unit);
  LUNGIV(unit);
  MESWAT(1, Fstr(""), st);
  std::ifstream data("data.txt"), watch("w.wat");
  std::stringstream d, w;
  d << data.rdbuf();
  w << watch.rdbuf();
  EXPECT_EQ(d.str(), "x 1 2\n\nz\n");
  EXPECT_EQ(w.str(), "|> back <|\n|><|\n|> QUIT <|\n");
}

// &ARGS stays allowed after &ECHO, &RUN, &SEVERITY, &STATION; any other directive ends it.
TEST_F(QexEngine, ArgsAllowedWord) {
  static std::vector<int32_t> seen;
  seen.clear();
  set_directive_handler(2, [](const int32_t&, int32_t& s) {
    seen.push_back(core().line.args_allowed);
    s = 0;
  });
  ASSERT_EQ(run("a", "&ECHO &OFF\n&SEVERITY &WARNING &IGNORE\n&ARGS\n&ARGS\n"), 0);
  received();
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 0}));
}

// With abbreviations on, the first word of a line and of every piece of a split line is
// replaced by the variable of that name (local, else global).
TEST_F(QexEngine, Abbreviations) {
  set_var(".LS", "list -long");
  set_var(".SAY", "type 'a b'");
  core().line.abbreviations = 1;
  ASSERT_EQ(run("ab", "ls x\nother; ls y\nsay it\n.ls\nlsx\n"), 0);
  // A piece keeps the blank after the separator; ".ls" names the global variable itself.
  EXPECT_EQ(received(), (Lines{"list -long x", "other", " list -long y", "type 'a b' it", "list -long", "lsx"}));
  core().line.abbreviations = 0;
  ASSERT_EQ(run("ab", "ls x\n"), 0);
  EXPECT_EQ(received(), (Lines{"ls x"}));
}

// Interpreter messages by kind; trace lines are indented by level and never raise the
// severity; a "~" that begins a message reads "Unable to".
TEST_F(QexEngine, MessageKinds) {
  std::string out = qextest::captured([] {
    QEXMSG(0, Fstr("~ open file (X)"));
    QEXMSG(-1, Fstr("enter"));
    QEXMSG(4, Fstr("inside"));
    QEXMSG(-2, Fstr("leave"));
    QEXMSG(4, Fstr("outside"));
  });
  EXPECT_EQ(out,
            "QEX MESSAGE - Unable to open file (X)\n***    -> enter\n***       inside\n***    <- leave\n"
            "***    outside\n");
  EXPECT_EQ(MESSEV(), 0);
  out = qextest::captured([] { QEXMSG(1, Fstr("careful")); });
  EXPECT_EQ(out, "QEX WARNING - careful\n");
  EXPECT_EQ(MESSEV(), 1);
  // Warnings are ignored by default: the macro reads on.
  ASSERT_EQ(run("k", "a\nb\n"), 0);
  EXPECT_EQ(next(), "a");
  EXPECT_EQ(MESSEV(), 0);
  out = qextest::captured([] { QEXMSG(2, Fstr("bad")); });
  EXPECT_EQ(out, "QEX ERROR   - bad\n              line 1 of file " + full("k.qex") + "\n");
  EXPECT_EQ(core().eng.err_kind, 2);
}

// A &DO frame goes onto the directive stack and comes back whole; its texts are held in the
// string pool only while the frame waits.
TEST_F(QexEngine, BlockFramesRoundTrip) {
  const int32_t strings = strings_in_use();
  BlockRecord& b = core().blk;
  b = BlockRecord{};
  b.dirtyp = kBlockDo;
  b.rtnpos = 12;
  b.dotype = 105;
  b.beg = 1.5;
  b.end = -2.25;
  b.inc = 0.125;
  b.qwhile = 1;
  b.exp1.f().set("%x% < 3");
  b.exp1ln = 7;
  b.exp2.f().set(" a b");
  b.exp2ln = 4;
  b.idxvar.f().set("I");
  b.idxlen = 1;
  b.lstpos = 3;
  b.qthend = 1;
  b.qinrtn = 1;
  const BlockRecord saved = b;
  QEXDPS();
  EXPECT_EQ(b.qthend, 0);
  EXPECT_EQ(strings_in_use(), strings + 3);
  b = BlockRecord{};
  b.dirtyp = kBlockIf;
  QEXDPS();
  QEXDPP();
  EXPECT_EQ(b.dirtyp, kBlockIf);
  QEXDPP();
  EXPECT_EQ(b.dirtyp, saved.dirtyp);
  EXPECT_EQ(b.rtnpos, 12);
  EXPECT_EQ(b.dotype, 105);
  EXPECT_EQ(b.beg, 1.5);
  EXPECT_EQ(b.end, -2.25);
  EXPECT_EQ(b.inc, 0.125);
  EXPECT_EQ(b.qwhile, 1);
  EXPECT_EQ(std::string(b.exp1.c, 7), "%x% < 3");
  EXPECT_EQ(std::string(b.exp2.c, 4), " a b");
  EXPECT_EQ(b.idxvar.trim(), "I");
  EXPECT_EQ(b.lstpos, 3);
  EXPECT_EQ(b.qthend, 1);
  EXPECT_EQ(b.qinrtn, 1);
  EXPECT_EQ(strings_in_use(), strings);
  // An empty stack leaves no block.
  QEXDPP();
  EXPECT_EQ(b.dirtyp, kBlockNone);
  EXPECT_EQ(b.qthend, 0);
}

// Each &SELECT line position is cleared in turn; a statement out of place ends the block.
TEST_F(QexEngine, SelectPositions) {
  BlockRecord& b = core().blk;
  QEXDPS();
  b.dirtyp = kBlockSelect;
  b.qslnew = b.qwhnew = b.qstmt = 1;
  QEXSLU();
  EXPECT_EQ(b.qslnew, 0);
  QEXSLU();
  EXPECT_EQ(b.qwhnew, 0);
  QEXSLU();
  EXPECT_EQ(b.qstmt, 0);
  std::string out = qextest::captured([] { QEXSLU(); });
  EXPECT_EQ(out, "QEX ERROR - Statement position invalid in &SELECT block\n");
  EXPECT_EQ(b.dirtyp, kBlockNone);
}

// &WHILE / &UNTIL conditions: literal logicals, substituted ones, evaluated expressions, the
// failures, and the fault return of a function that needs the host program.
TEST_F(QexEngine, LoopConditions) {
  set_var(".NO", ".FALSE.");
  core().hooks.expression = [](Fstr text, const int32_t& length, Fstr result, int32_t& rl, int32_t& st) {
    std::string e(text.data(), static_cast<size_t>(length));
    result.set(e == "1 < 2" ? ".TRUE." : e == "5" ? "5" : ".FALSE.");
    rl = result.lenchr();
    st = e == "bad" ? -1 : 0;
  };
  struct Case {
    const char* expression;
    int32_t result;
    int32_t status;
  };
  const Case cases[] = {
      {".TRUE.", 1, 0}, {"  .FALSE.", 0, 0}, {"%.NO%", 0, 0}, {"1 < 2", 1, 0},
      {"5", 0, -1},     {"bad", 0, -1},      {"", 0, -1},     {"%", 0, -1},
  };
  for (const Case& c : cases) {
    int32_t result = -1, st = 0;
    std::string out = qextest::captured([&] {
      ADDOEX(Fstr(c.expression), static_cast<int32_t>(std::string(c.expression).size()), result, st);
    });
    EXPECT_EQ(result, c.result) << c.expression;
    EXPECT_EQ(st, c.status) << c.expression;
    EXPECT_EQ(out.find("Error occured while evaluating &WHILE or &UNTIL expression") != std::string::npos, st != 0)
        << c.expression;
  }
  // A function that asks the host program: the condition waits (state 106) and resumes.
  core().hooks.evaluate = [](int32_t& st, Fstr line, int32_t& length) {
    FaultBlock& f = core().eng.fault;
    st = 0;
    if (f.flag) {
      f.flag = 0;
      line.set(".TRUE.");
      length = 6;
      return;
    }
    f.flag = 1;
    f.state = kStateFun;
    f.resume = 9;
  };
  int32_t result = -1, st = 0;
  ADDOEX(Fstr("[ask]"), 5, result, st);
  FaultBlock& f = core().eng.fault;
  ASSERT_EQ(f.flag, 1);
  EXPECT_EQ(f.state, kStateDoex);
  EXPECT_EQ(STKSIZ(f.stack), 2);
  ADDOEX(Fstr("[ask]"), 5, result, st);
  EXPECT_EQ(f.flag, 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(st, 0);
}

// The location guard and the field scanner of the handlers.
TEST_F(QexEngine, LocationGuardAndFieldScanner) {
  LineBlock& l = core().line;
  l.token.f().set("&goto");
  l.token_length = 5;
  int32_t st = 0;
  std::string out = qextest::captured([&] { EXPECT_FALSE(QEXOKD(kOkdFilesOnly, st)); });
  EXPECT_EQ(st, -1);
  EXPECT_EQ(out, "QEX ERROR - &GOTO is valid in QEX files only\n");
  out = qextest::captured([&] { EXPECT_FALSE(QEXOKD(kOkdFilesOrPieces, st)); });
  EXPECT_EQ(out, "QEX ERROR - &GOTO is valid in QEX files or between line delimiters only\n");
  core().src.qbrkup = 1;
  EXPECT_TRUE(QEXOKD(kOkdFilesOrPieces, st));
  EXPECT_FALSE(qextest::captured([&] { QEXOKD(kOkdFilesOnly, st); }).empty());
  core().src.qbrkup = 0;

  const std::string text = "a,'b,c',,dd";
  struct Field {
    std::string token;
    int32_t cls;
  };
  std::vector<Field> fields;
  int32_t position = 1;
  for (int i = 0; i < 6; ++i) {
    char buf[16];
    Fstr token(buf);
    int32_t length = 0, cls = 0;
    SCNCHR(Fstr(","), Fstr(text), static_cast<int32_t>(text.size()), position, token, length, cls);
    fields.push_back({std::string(buf, static_cast<size_t>(length)), cls});
  }
  std::vector<std::pair<std::string, int32_t>> got;
  for (const Field& f : fields) got.emplace_back(f.token, f.cls);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int32_t>>{
                     {"a", 2}, {"'b,c'", 2}, {"", 4}, {"dd", 2}, {"<end-of-line>", 1}, {"<end-of-line>", 1}}));
  // A field longer than the token field.
  char small[2];
  int32_t length = 0, cls = 0;
  position = 1;
  out = qextest::captured(
      [&] { SCNCHR(Fstr(","), Fstr(text), static_cast<int32_t>(text.size()), position, Fstr(small), length, cls); });
  position = 3;
  out = qextest::captured(
      [&] { SCNCHR(Fstr(","), Fstr(text), static_cast<int32_t>(text.size()), position, Fstr(small), length, cls); });
  EXPECT_EQ(cls, 5);
  EXPECT_GT(position, static_cast<int32_t>(text.size()));
  EXPECT_EQ(out, "QEX ERROR - token too long (SCNCHR)\n");

  ASSERT_EQ(run("g", "x\n"), 0);
  EXPECT_TRUE(QEXOKD(kOkdFilesOnly, st));
  EXPECT_EQ(st, 0);
}

}  // namespace
