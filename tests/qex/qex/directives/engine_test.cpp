// The directive handlers in process, on the line engine: every failure of the three families
// with its message, macro levels one inside the other (a &RETURN's condition is the caller's,
// &STOP leaves them all), the blocks a jump leaves open or a return removes, loops that hand
// control back to the host program in the middle of a condition or an expansion, and the
// string pool after many passes.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qex/blocksys.h"
#include "qex/core.h"
#include "qex/directives.h"
#include "qex/engine.h"
#include "qex/qexmsg.h"
#include "qex/stkpool.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

using namespace qex;
using Lines = std::vector<std::string>;

class QexDirectives : public qextest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_register();
  }
  // Runs a macro: the lines the program receives and everything written, the test directory
  // written DIR.
  std::string run_macro(const std::string& text, Lines* got = nullptr) {
    EXPECT_EQ(run("m", text), 0);
    Lines lines;
    std::string out = qextest::captured([&] { lines = received(); });
    if (got) *got = lines;
    while (core().src.filtyp != kSrcTerminal) SRCRTN();
    const std::string d = dir().string();
    for (size_t at = out.find(d); at != std::string::npos; at = out.find(d)) out.replace(at, d.size(), "DIR");
    return out;
  }
  static int32_t strings_in_use() {
    int32_t used = 0;
    for (int32_t h = 1; h < static_cast<int32_t>(core().pool.entries.size()); ++h) used += core().pool.in_use(h) ? 1 : 0;
    return used;
  }
};

const char* const kStop = "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition\n";

std::string error_at(const std::string& message, int line) {
  return "QEX ERROR   - " + message + "\n              line " + std::to_string(line) + " of file DIR/m.qex\n";
}

// Each failure of the directives with its message (and usage text), then the default error
// action; the usage failures print the usage alone.
TEST_F(QexDirectives, Failures) {
  const std::string do_usage = "Usage: &DO - use HELP for more information\n";
  struct Case {
    std::string macro;
    std::string out;
  };
  const std::string setchar_usage =
      "Usage: &SETCHAR <&FUNCTION <fun_begin_str> <fun_end_str> |\n                 &EXPANSION <exp_begin_str> "
      "<exp_end_str> |\n                 &REPETITION <rep_begin_str> <rep_end_str> |\n                 "
      "&SUPPRESSION <sup_str> |\n                 &CONTINUATION <con_str> |\n                 &SEPARATOR "
      "<sep_str> |\n                 &SUBSTITUTION <sub_str>>\nUsage: &SETCHAR <&ALL <fun_begin_str> "
      "<fun_end_str>\n                      <exp_begin_str> <exp_end_str>\n                      <rep_begin_str> "
      "<rep_end_str>\n                      <sup_str> <con_str> <sep_str> <sub_str>>\nUsage: &SETCHAR <&STANDARD | "
      "&IBM>\n";
  const Case cases[] = {
      // Blocks.
      {"&DO 'x' = 1 &TO 2\n", error_at("Invalid index variable:  'x'", 1) + kStop},
      {"&DO abcdefghijabcdefghijabcdefghijklm = 1\n",
       error_at("Index variable name too long:  abcdefghijabcdefghijabcdefghijklm", 1) + kStop},
      {"&DO abcdefghijabcdefghijabcdefghijkl = 1\n&END\n", ""},
      {"&DO i + 1\n", error_at("Expecting =, := or &LIST, found:  +", 1) + do_usage + kStop},
      {"&DO i\n", error_at("Expecting =, := or &LIST, found:  <end-of-line>", 1) + do_usage + kStop},
      {"&DO i = x &TO 3\n", error_at("Expecting an integer value, found:  x", 1) + do_usage + kStop},
      {"&DO i = 1 &TO y\n", error_at("Expecting an integer value, found:  y", 1) + do_usage + kStop},
      {"&DO i = 1 &TO 3 &BY 0\n", error_at("Zero increment invalid", 1) + do_usage + kStop},
      {"&DO i = 1 &TO 3 &BY 1 x\n", error_at("Invalid token after &BY increment:  x", 1) + kStop},
      {"&DO i = 1 x\n", error_at("Invalid token after index variable initial value:  x", 1) + kStop},
      {"&DO i = 1 &TO 3 x\n", do_usage},
      {"&DO &LIST a\n", do_usage},
      {"&DO &WHILE\n", error_at("End-of-line invalid after &UNTIL and &WHILE", 1) + kStop},
      {"&DO &WHILE no engine\n", error_at("Error occured while evaluating &WHILE or &UNTIL expression", 1) + kStop},
      {"&END\n", error_at("&END matches an unrecognized directive", 1) + kStop},
      {"&DO\n&END x\n", "Usage: &END - use HELP for more information\n"},
      {"&IF no engine &THEN x\n", error_at("Invalid expression on &IF directive", 1) + kStop},
      {"&IF .TRUE.\n", error_at("&IF directive lacking &THEN keyword", 1) + kStop},
      {"&ELSE x\n", error_at("&ELSE directive must follow &IF statement block", 1) + kStop},
      {"&SELECT\n", "Usage: &SELECT <expression>\n                 {&WHEN <value...value>\n"
                    "                  <statement>...\n                 &WHEN <value...value>\n"
                    "                  <statement>}\n                 {&OTHERWISE\n                  <statement>}\n"
                    "               &END\n"},
      {"&SELECT " + std::string(129, 'a') + "\n", error_at("Select expression too long", 1) + kStop},
      {"&SELECT " + std::string(128, 'a') + "\n&END\n", ""},
      {"&WHEN a\n", error_at("&WHEN directive occurs outside of a &SELECT block", 1) + kStop},
      {"&OTHERWISE\n", error_at("&OTHERWISE directive occurs outside of a &SELECT block", 1) + kStop},
      {"&SELECT a\n&OTHERWISE x\n", "Usage: &SELECT <expression>\n                 {&WHEN <value...value>\n"
                                    "                  <statement>...\n                 &WHEN <value...value>\n"
                                    "                  <statement>}\n                 {&OTHERWISE\n"
                                    "                  <statement>}\n               &END\n" +
                                        error_at("Statement position invalid in &SELECT block", 2) + kStop},
      // Variables and arguments.
      {"&SETVAR\n", "Usage: &SETVAR <variable> {{:}=} {value}\n"},
      {"&SETVAR 'x' 1\n", error_at("Invalid variable name:  'x'", 1) + kStop},
      {"&LV &F x\n", error_at("Keyword &F is ambiguous.", 1) + kStop},
      {"&LV &FILE\n", error_at("Expected a file name after &file", 1) + kStop},
      {"&LV &FORMAT\n", error_at("Expected a format string after &format.", 1) + kStop},
      {"&LV &APPEND x\n", error_at("Use &file <file name> with &append", 1) + kStop},
      {"&ARGS\n", "Usage: &ARGS <variable...variable>{:REST}\n"},
      {"&ARGS 'a'\n", error_at("Invalid argument name:  'a'", 1) + kStop},
      {"&ARGS a:rest b\n",
       error_at(":REST must be the last token", 1) + "Usage: &ARGS <variable...variable>{:REST}\n" + kStop},
      {"&SETCHAR &FUNCTION [\n", setchar_usage},
      {"&SETCHAR &NONE\n", setchar_usage},
      {"&SETCHAR\n", setchar_usage},
      {"&SETCHAR &SUBSTITUTION $\n",
       error_at("String $ invalid for &SUBSTITUTION option: \"$\" and digits make the names of quoted strings", 1) +
           kStop},
      {"&SETCHAR &FUNCTION 1 2\n",
       error_at("String 1 invalid for &FUNCTION option: \"$\" and digits make the names of quoted strings", 1) +
           kStop},
      {"&LISTCHAR x\n", "Usage: &LISTCHAR\n"},
      {"&ABBREVIATIONS\n", "Usage: &ABBREVIATIONS <&OFF | &ON>\n"},
      {"&ABBREVIATIONS &ON &OFF\n", "Usage: &ABBREVIATIONS <&OFF | &ON>\n"},
      // Jumps, routines and condition actions.
      {"&GOTO\n", "Usage: &GOTO <label>\n"},
      {"&GOTO a b\n", "Usage: &GOTO <label>\n"},
      {"&GOTO nowhere\n", error_at("Cannot find label NOWHERE", 1) + kStop},
      {"&LABEL\n", "Usage: &LABEL <label>\n"},
      {"&CALL nowhere\n", error_at("Cannot find routine NOWHERE", 1) + kStop},
      {"&ROUTINE r\n", error_at("&ROUTINE directive encountered.  &ROUTINEs may only be executed by being &CALLed", 1) +
                           kStop},
      {"&SEVERITY\n", "Usage: &SEVERITY <&WARNING | &ERROR> <&IGNORE | &ROUTINE <routine> | &FAIL>\n"},
      {"&SEVERITY &ERROR &IGNORE x\n", "Usage: &SEVERITY <&WARNING | &ERROR> <&IGNORE | &ROUTINE <routine> | &FAIL>\n"},
      {"&SEVERITY &ERROR &ROUTINE\n", "Usage: &SEVERITY <&WARNING | &ERROR> <&IGNORE | &ROUTINE <routine> | &FAIL>\n"},
      {"&SEVERITY &IGNORE &ERROR\n", "Usage: &SEVERITY <&WARNING | &ERROR> <&IGNORE | &ROUTINE <routine> | &FAIL>\n"},
      {"&SEVERITY &ERROR &ROUTINE missing\n&END\n",
       error_at("&END matches an unrecognized directive", 2) +
           error_at("Cannot find routine MISSING when executing &SEVERITY handler for condition ERROR", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.macro.substr(0, 60));
    MESSET(0);
    Lines got;
    EXPECT_EQ(run_macro(c.macro, &got), c.out);
  }
}

// The &SETCHAR options that install: every one of &ALL in its order, and &STANDARD back.
TEST_F(QexDirectives, SpecialCharacters) {
  std::string out = run_macro("&SETCHAR &ALL <+ +> {{ }} (( )) ^ \\ | #\n&LISTCHAR\n&SETCHAR &STANDARD\n&LISTCHAR\n");
  EXPECT_EQ(out,
            "Function delimiters    <+ +>\nInline expansion       {{ }}\nCommand repetition     (( ))\n"
            "QEX suppression        ^\nLine continuation      \\\nLine separation        |\n"
            "Variable substitution  #\n"
            "Function delimiters    [ ]\nInline expansion       {! !}\nCommand repetition     (! !)\n"
            "QEX suppression        ~\nLine continuation      ~\nLine separation        ;\n"
            "Variable substitution  %\n");
  // Options installed before a failure stay.
  out = run_macro("&SC &SEPARATOR | &FUNCTION < <\n");
  EXPECT_EQ(out, error_at("Strings must be different for &FUNCTION option", 1) + kStop);
  EXPECT_EQ(core().chars.separator.first(), "|");
}

// A &RETURN's message or condition is the caller's: the calling macro's actions apply to it.
// &STOP leaves every macro at once.
TEST_F(QexDirectives, LevelsOneInsideTheOther) {
  struct Case {
    const char* outer;  // its first line is read before the inner macro starts
    const char* inner;
    Lines got;          // the lines received after the inner macro started
    std::string out;
  };
  const Case cases[] = {
      {"first\nafter\n", "&RETURN &WARNING\nnever\n", {"after"}, ""},
      {"&SEVERITY &WARNING &FAIL\nfirst\nnever\n", "&RETURN &WARNING\n", {},
       "QEX MESSAGE - Stopping execution of QEX file due to WARNING condition\n"},
      {"first\nnever\n", "&RETURN &ERROR bad\n", {}, "bad\n" + std::string(kStop)},
      {"&SEVERITY &ERROR &IGNORE\nfirst\nafter\n", "&RETURN &ERROR\n", {"after"}, ""},
      {"first\nafter\n", "&RETURN &INFORM fine\n", {"after"}, "fine\n"},
      {"first\nafter\n", "&RETURN a message\n", {"after"}, "a message\n"},
      {"first\nnever\n", "&STOP 'it''s over'\nnever\n", {}, "it's over\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inner);
    MESSET(0);
    ASSERT_EQ(run("outer", c.outer), 0);
    ASSERT_EQ(next(), "first");
    ASSERT_EQ(run("inner", c.inner), 0);
    Lines got;
    std::string out = qextest::captured([&] { got = received(); });
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(core().src.filtyp, kSrcTerminal);
    while (core().src.filtyp != kSrcTerminal) SRCRTN();
  }
}

// The blocks left behind: a &GOTO out of a loop leaves it open, and a later &END closes that
// loop, not the enclosing one; a plain &RETURN removes the blocks its routine opened.
TEST_F(QexDirectives, BlocksLeftByJumpsAndReturns) {
  std::string out = run_macro(
      "&SV p .\n&DO i = 1 &TO 2\n  &DO j = 1 &TO 5\n    &GOTO out\n  &END\n  &LABEL out\n"
      "  &LV &FORMAT '%1% %2%' i j\n&END\n&LV &FORMAT 'left %2%' i\n");
  EXPECT_EQ(out, "I 1\nJ 1\nI 1\nJ 2\nI 1\nJ 3\nI 1\nJ 4\nI 1\nJ 5\nleft 1\n");

  ASSERT_EQ(run("m", "&DO i = 1 &TO 3\n&GOTO out\n&END\n&LABEL out\nhere\n"), 0);
  EXPECT_EQ(next(), "here");
  EXPECT_EQ(core().blk.dirtyp, kBlockDo);
  EXPECT_EQ(core().blk.dotype, 103);
  while (core().src.filtyp != kSrcTerminal) SRCRTN();

  ASSERT_EQ(run("m", "&DO k = 1\n&CALL sub\nback\n&END\n&ROUTINE sub\n&DO i = 1 &TO 3\n"
                     "&SELECT a\n&WHEN a\n&RETURN\n&END\n&END\n"),
            0);
  EXPECT_EQ(next(), "back");
  EXPECT_EQ(core().blk.dirtyp, kBlockDo);
  EXPECT_EQ(core().blk.dotype, 100);
  EXPECT_EQ(core().blk.qinrtn, 0);
  while (core().src.filtyp != kSrcTerminal) SRCRTN();
}

// &END of a &DATA block (opened here by a stand-in of its directive) hands the block to its
// runner and closes it; its location is never checked, and a word after it is a usage failure.
TEST_F(QexDirectives, EndOfADataBlockRunsIt) {
  static std::vector<int32_t> runs;
  runs.clear();
  core().hooks.data_end = [](const int32_t& run) { runs.push_back(run); };
  set_directive_handler(kBlockData, [](const int32_t&, int32_t& status) {
    QEXDPS();
    core().blk.dirtyp = kBlockData;
    status = 0;
  });
  Lines got;
  std::string out = run_macro("&DATA x\n&END\nafter\n&DATA y\n&END y\n", &got);
  EXPECT_EQ(runs, (std::vector<int32_t>{1}));
  EXPECT_EQ(got, (Lines{"after"}));
  EXPECT_NE(out.find("Usage: &END"), std::string::npos) << out;
}

// &DELVAR's status is 0 whatever the symbol tables said: no line is reported as failing.
TEST_F(QexDirectives, DelvarNeverFails) {
  core().eng.echo = kEchoOn;
  const std::string out = run_macro("&DV :X y\n");
  core().eng.echo = kEchoOff;
  EXPECT_NE(out.find("Cannot delete program symbols"), std::string::npos) << out;
  EXPECT_EQ(out.find("Line causing error"), std::string::npos) << out;
}

// The text of &TYPE stays pending while the next line is read: the reader flushes messages
// before each line it reads except the one after a &TYPE, and flushes once that line is done.
// Each flush is noted with the number of lines read so far.
TEST_F(QexDirectives, TypeTextStaysPendingUntilTheNextLineIsDone) {
  static std::vector<int32_t> flushes;
  flushes.clear();
  core().hooks.flush_messages = [] { flushes.push_back(core().src.fillin); };
  Lines got;
  const std::string out = run_macro("&TYPE one\n&TYPE two\n&SV x 1\nline\n&TYPE last\n", &got);
  EXPECT_EQ(out, "one\ntwo\nlast\n");
  EXPECT_EQ(got, Lines{"line"});
  // Before line 1; not before lines 2 and 3, which follow a &TYPE; before line 4, once &SV
  // is done; as the plain line is returned, and before line 5 at the next read; the end of
  // the file after the last &TYPE flushes as its level is left.
  EXPECT_EQ(flushes, (std::vector<int32_t>{0, 3, 4, 4, 5}));
  EXPECT_EQ(core().eng.hold, 1) << "the last &TYPE's text is pending for the next read";
}

// The string pool holds as many strings after many passes of loops, lists, selections and
// conditions with quoted strings as after a few.
TEST_F(QexDirectives, StringPoolAfterManyPasses) {
  auto after = [&](int passes) {
    const std::string macro = "&DO n = 1 &TO " + std::to_string(passes) +
                              "\n  &DO i &LIST 'a b' c 'd'\n    &SELECT 'x y'\n    &WHEN 'q', 'x y'\n"
                              "      &SV v 'quoted' %i%\n    &END\n    &IF .TRUE. &THEN &SV w 'then'\n"
                              "    &ELSE &SV w 'else'\n  &END\n&END\n&LV &FORMAT '%2%' v w\n";
    EXPECT_EQ(run_macro(macro), "'quoted' 'd'\n'then'\n");
    return strings_in_use();
  };
  const int32_t few = after(3);
  EXPECT_EQ(after(300), few);

  // A macro that ends inside its blocks (a return, a stop on an error) leaves none of their
  // strings behind either.
  auto ended_inside = [&](int runs) {
    for (int r = 0; r < runs; ++r) {
      EXPECT_EQ(run_macro("&DO i = 1 &TO 2\n  &SELECT 'a b'\n  &WHEN 'a b'\n    &DO j &LIST x y\n"
                          "      &IF .TRUE. &THEN &RETURN &INFORM out\n    &END\n  &END\n&END\n"),
                "out\n");
      EXPECT_EQ(run_macro("&SELECT 'a'\n&WHEN 'a'\n  &DO i = 1 &TO 2\n    &END x\n  &END\n&END\n"),
                "Usage: &END - use HELP for more information\nUsage: &END - use HELP for more information\n");
      EXPECT_EQ(run_macro("&SELECT 'a'\n&WHEN 'a'\n  &SV x 1\n  &SV y 2\n&END\n"),
                error_at("Statement position invalid in &SELECT block", 4) + kStop);
    }
    return strings_in_use();
  };
  const int32_t once = ended_inside(1);
  EXPECT_EQ(ended_inside(30), once);
}

// Loops whose condition or expansion hands control back to the host program: the handler
// records its state and goes on from it when the next read calls it again.
class QexDirectivesSuspended : public QexDirectives {
 protected:
  void SetUp() override {
    QexDirectives::SetUp();
    answers.clear();
    // An evaluator that suspends on a line that begins with SUSPEND and, called again, puts the next
    // answer in its place; other lines stay as they are.
    core().hooks.evaluate = [](int32_t& status, Fstr line, int32_t& length) {
      FaultBlock& f = core().eng.fault;
      status = 0;
      if (f.flag) {
        if (f.state != kStateFun) QEXMSG(3, Fstr("bad fault return"));
        f.flag = 0;
        const std::string a = answers.empty() ? std::string("?") : answers.front();
        if (!answers.empty()) answers.pop_front();
        line.set(a);
        length = static_cast<int32_t>(a.size());
        return;
      }
      const std::string_view text(line.data(), static_cast<size_t>(length));
      if (text.substr(std::min(text.find_first_not_of(' '), text.size())).substr(0, 7) != "SUSPEND") return;
      f.flag = 1;
      f.state = kStateFun;
      f.resume = 1;
      f.request = kRequestPoint;
    };
    // Numbers are their own value.
    core().hooks.expression = [](Fstr text, const int32_t& length, Fstr result, int32_t& n, int32_t& status) {
      result.set(std::string_view(text.data(), static_cast<size_t>(length)));
      n = length;
      status = 0;
    };
  }
  // The lines received until the terminal, serving every request; the requests counted.
  Lines served(int32_t& requests) {
    Lines got;
    requests = 0;
    for (int i = 0; i < 50; ++i) {
      char buf[kLineMax];
      Fstr line(buf);
      int32_t status = 0;
      QEXRDX(line, status);
      while (status != 0) {
        ++requests;
        QEXRDX(line, status);
      }
      if (core().src.filtyp == kSrcTerminal) break;
      got.emplace_back(line.trim());
    }
    return got;
  }
  static inline std::deque<std::string> answers;
};

TEST_F(QexDirectivesSuspended, LoopsGoOnWhereTheyStopped) {
  struct Case {
    const char* macro;
    std::deque<std::string> answers;
    Lines got;
    int32_t requests;
  };
  const Case cases[] = {
      // The entry test of &DO (state 112) and the condition at &END (107, step 701).
      {"&DO &WHILE SUSPEND\nbody\n&END\nafter\n", {".TRUE.", ".FALSE."}, {"body", "after"}, 2},
      // &UNTIL of a counted loop (step 702).
      {"&DO i = 1 &TO 3 &UNTIL SUSPEND\nbody %i%\n&END\nafter %i%\n", {".FALSE.", ".TRUE."},
       {"body 1", "body 2", "after 2"}, 2},
      // &WHILE of a counted loop (step 703), after the variable took its next value.
      {"&SV go .TRUE.\n&DO i = 1 &TO 3 &WHILE SUSPEND\nbody %i%\n&END\nafter %i%\n",
       {".TRUE.", ".TRUE.", ".FALSE."}, {"body 1", "body 2", "after 3"}, 3},
      // The expansion of a &REPEAT expression (step 705).
      {"&SV go .TRUE.\n&DO i = 1 &REPEAT SUSPEND &WHILE %go%\nbody %i%\n&SV go .FALSE.\n&END\nafter %i%\n",
       {"7"}, {"body 1", "after 7"}, 1},
      // The expansion of a &LIST element (step 708).
      {"&DO i &LIST a SUSPEND\nbody %i%\n&END\nafter %i%\n", {"b"}, {"body a", "body b", "after b"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.macro);
    answers = c.answers;
    ASSERT_EQ(run("m", c.macro), 0);
    int32_t requests = 0;
    Lines got;
    std::string out = qextest::captured([&] { got = served(requests); });
    EXPECT_EQ(got, c.got) << out;
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(core().eng.fault.flag, 0);
    EXPECT_EQ(STKSIZ(core().eng.fault.stack), 0);
    while (core().src.filtyp != kSrcTerminal) SRCRTN();
  }
}

}  // namespace
