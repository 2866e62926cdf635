// Macros as a user runs them, `zemexec m.qex`, by group: conditions and their actions, exit
// values and the message switch; lines, sources and threads; conditions that compare bare
// words. Each row: the macro, the lines of standard output, the exit value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "zemexec_run.h"

namespace {

using qexrun::Case;
using qexrun::Lines;
using qexrun::Outcome;
using qexrun::zemexec;
using tovtest::TempDir;

// Runs each row in a directory of its own, so a file that one macro leaves behind cannot change
// the next row. The checks are EXPECT, not ASSERT, so a failed row reports both its output and its
// exit value, and the rows after it still run.
void run_table(const std::vector<Case>& cases, const std::function<void(const TempDir&)>& setup = nullptr) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The default nullptr makes an empty std::function, which tests false here; calling it would
    // throw. The setup comes before the run because the macro opens or starts the files it writes.
    if (setup) setup(dir);
    Outcome r = zemexec(dir, c.macro, c.args);
    // The whole output has to match, line for line and in order. It comes with the directory
    // already written DIR and one closing "QUIT" taken off, so rows name neither.
    EXPECT_EQ(r.out, c.out) << r.err;
    // A row that gives no exit value expects 0, the default in Case.
    EXPECT_EQ(r.code, c.code) << r.err;
  }
}

// First of the two lines a stray &ELSE prints. The second one names the line number and so stands
// in each row. A stray &ELSE serves these rows as an error that needs no files or programs.
const char* const kElse = "QEX ERROR   - &ELSE directive must follow &IF statement block";

// Every macro starts with "&SV p ." so that "&LV &FORMAT 'text' p" prints the text.
TEST(QexMacroCases, ConditionsAndExitValues) {
  run_table({
      {"the error routine takes every error, not only the first",
       "&SV p .\n&SEVERITY &ERROR &ROUTINE h\n&ELSE\n&LV &FORMAT 'one' p\n&ELSE\n&LV &FORMAT 'two' p\n"
       "&RETURN &INFORM end\n&ROUTINE H\n&LV &FORMAT 'handler' p\n&RETURN\n",
       {kElse, "              line 3 of file DIR/m.qex", "handler", "one", kElse,
        "              line 5 of file DIR/m.qex", "handler", "two", "end"}},
      {"the error routine from inside a loop, twice",
       "&SV p .\n&SEVERITY &ERROR &ROUTINE h\n&DO i = 1 &TO 2\n  &ELSE\n  &LV &FORMAT 'pass %2%' i\n&END\n"
       "&RETURN &INFORM end\n&ROUTINE H\n&LV &FORMAT 'handler' p\n&RETURN\n",
       {kElse, "              line 4 of file DIR/m.qex", "handler", "pass 1", kElse,
        "              line 4 of file DIR/m.qex", "handler", "pass 2", "end"}},
      {"the warning routine takes every warning",
       "&SV p .\n&SEVERITY &WARNING &ROUTINE w\n&QEXPATH /no/such/dir/a\n&LV &FORMAT 'one' p\n"
       "&QEXPATH /no/such/dir/b\n&LV &FORMAT 'two' p\n&RETURN\n&ROUTINE W\n&LV &FORMAT 'warned' p\n&RETURN\n",
       {"QEX WARNING - Directory /no/such/dir/a does not exist", "warned", "one",
        "QEX WARNING - Directory /no/such/dir/b does not exist", "warned", "two"}},
      {"&RETURN &ERROR at the outermost macro ends it on an error",
       "&SV p .\n&RETURN &ERROR it went wrong\n", {"it went wrong"}, 3},
      {"&RETURN &ERROR without a text too", "&SV p .\n&RETURN &ERROR\n", {}, 3},
      {"&RETURN &WARNING ends it well", "&SV p .\n&RETURN &WARNING careful\n", {"careful"}, 0},
      {"the error routine that gives up ends the macro on the error",
       "&SV p .\n&SEVERITY &ERROR &ROUTINE h\n&ELSE\n&RETURN &INFORM never\n&ROUTINE H\n"
       "&RETURN &ERROR the handler gives up\n",
       {kElse, "              line 3 of file DIR/m.qex", "the handler gives up"}, 3},
      {"&MESSAGES &OFF hides information, shows warnings and errors",
       "&MESSAGES &OFF\n&QEXPATH /no/such/dir/a\n&TYPE typed\n&RETURN &INFORM hidden\n",
       {"QEX WARNING - Directory /no/such/dir/a does not exist", "typed"}},
      {"&MESSAGES &OFF &ALL hides them all but &TYPE",
       "&MESSAGES &OFF &ALL\n&QEXPATH /no/such/dir/a\n&TYPE typed\n", {"typed"}},
      {"&SHOW &DATA and [SHOW &DATA] while a block is collected",
       "&SV p .\n&DATA cat\n&SHOW &DATA\n&TYPE [SHOW &DATA]\na line\n&END\n&SHOW &DATA\n",
       {"cat", "cat", "a line", ".FALSE."}},
  });
}

TEST(QexMacroCases, LinesSourcesAndThreads) {
  // With the six characters of "&TYPE " the line is 1106 long. Cut at 1024 it keeps 1024 - 6 =
  // 1018 of the x's, the count the first row expects.
  const std::string long_line = "&TYPE " + std::string(1100, 'x');
  // Built by count because a string literal turned into std::string would end at its first NUL.
  // The messages show the byte as ^@.
  const std::string nul(1, '\0');
  auto tools = [](const TempDir& dir) {
    // The [TASK] row names this file and expects the start to fail, with the path in the message
    // written as DIR/notexec.
    tovtest::spit(dir / "notexec", "not a program\n");
    tovtest::spit(dir / "n1.qex", "&TYPE in the new thread\n");
    tovtest::spit(dir / "f1.qex", "&THREAD &FOCUS &ON &SELF\n&TYPE focused\n");
  };
  run_table(
      {
          {"a line over 1024 characters is cut, and said so",
           "&SV p .\n" + long_line + "\n&LV &FORMAT 'after' p\n",
           {"QEX WARNING - Line truncated, too many characters: line 2 of file DIR/m.qex is longer than 1024",
            std::string(1018, 'x'), "after"}},
          {"&SYSTEM of a program that cannot be started",
           "&SYSTEM no_such_program_of_the_suite a\n&TYPE never\n",
           {"QEX ERROR   - Unable to start no_such_program_of_the_suite a", "              line 1 of file DIR/m.qex",
            "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
           3},
          {"[TASK] of a program that cannot be started",
           "&SV r [TASK notexec x]\n",
           {"QEX ERROR   - Unable to start DIR/notexec", "              line 1 of file DIR/m.qex",
            "QEX ERROR   - Problem in executing TASK function", "              line 1 of file DIR/m.qex",
            "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
           3},
          {"a &DATA block whose program cannot be started stays open until its level ends",
           "&DATA no_such_program_of_the_suite\nline\n&END\n&TYPE never\n",
           {"QEX ERROR   - Unable to start no_such_program_of_the_suite", "              line 3 of file DIR/m.qex",
            "QEX ERROR   - Unable to execute &DATA block", "              line 3 of file DIR/m.qex",
            "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition", "QEX ERROR - Aborting &DATA block"},
           3},
          {"&SETCHAR refuses \"$\" and digits anywhere in a special string",
           "&SEVERITY &ERROR &IGNORE\n&SETCHAR &FUNCTION ($ $)\n&SETCHAR &FUNCTION 1( )\n&TYPE [LENGTH 'a b']\n",
           {"QEX ERROR   - String ($ invalid for &FUNCTION option: \"$\" and digits make the names of quoted strings",
            "              line 2 of file DIR/m.qex",
            "QEX ERROR   - String 1( invalid for &FUNCTION option: \"$\" and digits make the names of quoted strings",
            "              line 3 of file DIR/m.qex", "3"}},
          {"a search-path word beginning with a NUL byte is no directory",
           "&QEXPATH /tmp " + nul + "abc\n&SHOW &QEXPATH\n&ATOOL /tmp " + nul + "x\n&SHOW &ATOOL\n",
           {"QEX WARNING - Directory ^@abc does not exist", "/tmp", "QEX WARNING - Directory ^@x does not exist",
            "/tmp"}},
          {"bytes 1 and 2 are refused in macro lines, in quotes too",
           "&SEVERITY &ERROR &IGNORE\n&TYPE a\x02 b\n&TYPE [LENGTH 'x\x01y']\n&TYPE after\n",
           {"QEX ERROR   - Control character (code 2) not allowed in a line", "              line 2 of file DIR/m.qex",
            "QEX ERROR   - Control character (code 1) not allowed in a line", "              line 3 of file DIR/m.qex",
            "after"}},
          {"a thread that took the focus ends: the creator's lines run",
           "&THREAD &CREATE f &RUN f1.qex\n&TYPE creator line 2\n&TYPE creator line 3\n",
           {"focused", "creator line 2", "creator line 3"}},
      },
      tools);
}

// &THREAD &CREATE with a quoted name of every length from 1 to 32 (a hidden quoted string is
// eight characters, whatever its length) starts the named macro; 33 characters are refused.
TEST(QexMacroCases, QuotedThreadNamesOfEveryLength) {
  // One directory serves all lengths: n1.qex stays the same, and m.qex is written again for each
  // name.
  TempDir dir;
  // The new thread prints its own name, so the output shows the name as it was stored, not just
  // that a thread started.
  tovtest::spit(dir / "n1.qex", "&TYPE in %QEX$THREAD%\n");
  // Exactly 33 characters, so the last pass takes it whole and is the first length over the limit.
  // The blank in second place gives a name that ends in a blank at length 2 and has one inside
  // from length 3 on. It holds no quote, so it can be put between quotes as it is.
  const std::string pattern = "a b.cdefghijklmnopqrstuvwxyz01234";
  for (size_t length = 1; length <= 33; ++length) {
    const std::string name = pattern.substr(0, length);
    SCOPED_TRACE(name);
    Outcome r = zemexec(dir, "&THREAD &CREATE '" + name + "' &RUN n1.qex\n&TYPE creator after\n");
    // For "a " the last non-blank is at 0, so substr(0, 1) leaves "a"; for "a b" it is at 2 and
    // the inner blank stays. The search cannot fail, since every name begins with "a".
    if (length <= 32) {
      // Thread names are blank-padded: a blank at the end is no part of the name.
      EXPECT_EQ(r.out, (Lines{"in " + name.substr(0, name.find_last_not_of(' ') + 1), "creator after"})) << r.err;
      EXPECT_EQ(r.code, 0);
    } else {
      // ASSERT leaves the test here when nothing was printed, since out[0] on an empty vector is
      // undefined.
      ASSERT_FALSE(r.out.empty());
      // Only the first line is compared; exit value 3 below shows that the error also stopped the
      // macro.
      EXPECT_EQ(r.out[0], "QEX ERROR   - Invalid thread name") << r.err;
      EXPECT_EQ(r.code, 3);
    }
  }
}

// In &IF, &WHILE, &UNTIL and [CALC] a word that is no number compares as its text.
TEST(QexMacroCases, BareWordsInConditions) {
  // In the [CALC] row the second expression has no percent signs, so it compares the letters a and
  // b, not the variables: "a" > "b" is .FALSE. although the variable a holds .TRUE. by then.
  // &UNTIL runs its body once even though state is already "stop", because it tests at the end of
  // a pass. In the mismatch row the engine's own line comes first, without the "QEX ERROR" prefix.
  run_table({
      {"&IF of a variable against a word",
       "&SV p .\n&SV cov roads\n&IF %cov% = roads &THEN &LV &FORMAT 'same' p\n"
       "&IF %cov% = rivers &THEN &LV &FORMAT 'never' p\n&ELSE &LV &FORMAT 'other' p\n",
       {"same", "other"}},
      {"words compare as texts do: by case, then by order",
       "&SV p .\n&IF roads = ROADS &THEN &LV &FORMAT 'never' p\n&IF abc < abd &THEN &LV &FORMAT 'ordered' p\n"
       "&IF roads = 'roads' AND 2 > 1 &THEN &LV &FORMAT 'quoted too' p\n",
       {"ordered", "quoted too"}},
      {"&WHILE and &UNTIL",
       "&SV p .\n&SV state go\n&DO &WHILE %state% <> stop\n  &LV &FORMAT 'while' p\n  &SV state stop\n&END\n"
       "&DO &UNTIL %state% = stop\n  &LV &FORMAT 'until' p\n&END\n",
       {"while", "until"}},
      {"[CALC] of words", "&SV a [CALC roads = roads]\n&SV b [CALC a > b]\n&LV &FORMAT '%2%' a b\n",
       {".TRUE.", ".FALSE."}},
      {"a word against a number does not match",
       "&IF roads = 1 &THEN &TYPE never\n",
       {"Operand types do not match in expression at =", "QEX ERROR   - Invalid expression on &IF directive",
        "              line 1 of file DIR/m.qex", "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
       3},
      {"&SETVAR keeps a text of words as it stands", "&SV x a = b\n&LV &FORMAT '%2%' x\n", {"a = b"}},
  });
}

}  // namespace
