// The directives of blocks, variables and jumps end to end: each macro runs as `zemexec m.qex`
// and its values are printed with &LISTVAR (a format of the value alone) and &RETURN &INFORM.
// One table of (macro, expected lines of standard output).
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Every macro starts with "&SV p ." so that "&LV &FORMAT 'text' p" prints the text.
const Case kCases[] = {
    // ---- Loops ----
    {"counted by a half",
     "&SV p .\n&DO i = 1 &TO 2 &BY 0.5\n  &LV &FORMAT '%2%' i\n&END\n&RETURN &INFORM i is %i%\n",
     {"1", "1.5", "2", "i is 2.5"}},
    {"counted upwards past its end is skipped",
     "&SV p .\n&DO i = 3 &TO 1\n  &LV &FORMAT 'body' p\n&END\n&RETURN &INFORM skipped, i is %i%\n",
     {"skipped, i is 3"}},
    {"counted downwards",
     "&SV p .\n&DO i = 3 &TO 1 &BY -1\n  &LV &FORMAT '%2%' i\n&END\n&RETURN &INFORM i is %i%\n",
     {"3", "2", "1", "i is 0"}},
    {"counted across a power of ten, the values whole",
     "&SV p .\n&DO i = 99 &TO 100000 &BY 99901\n  &LV &FORMAT '%2%' i\n&END\n&DO i = 9 &TO 10\n&END\n"
     "&RETURN &INFORM i is %i%\n",
     {"99", "100000", "i is 11"}},
    {"a start value alone runs once",
     "&SV p .\n&DO i = 5,,\n  &LV &FORMAT 'once with %2%' i\n&END\n&DO\n  &LV &FORMAT 'plain' p\n&END\n"
     "&RETURN &INFORM i is %i%\n",
     {"once with 5", "plain", "i is 5"}},
    {"a list, a quoted element whole",
     "&SV p .\n&DO i &LIST a 'b c' d\n  &LV &FORMAT '%2%' i\n&END\n&RETURN &INFORM last %i%\n",
     {"a", "'b c'", "d", "last d"}},
    {"an empty list is skipped",
     "&SV p .\n&DO i &LIST\n  &LV &FORMAT 'body' p\n&END\n&RETURN &INFORM skipped\n",
     {"skipped"}},
    {"until a true condition runs once",
     "&SV p .\n&SV done .TRUE.\n&DO &UNTIL %done%\n  &LV &FORMAT 'pass' p\n&END\n&RETURN &INFORM end\n",
     {"pass", "end"}},
    {"while tests first, and at every end",
     "&SV p .\n&SV go .FALSE.\n&DO &WHILE %go%\n  &LV &FORMAT 'never' p\n&END\n"
     "&SV go .TRUE.\n&DO &WHILE %go%\n  &LV &FORMAT 'once' p\n  &SV go .FALSE.\n&END\n&RETURN &INFORM end\n",
     {"once", "end"}},
    {"a counted loop with a condition",
     "&SV p .\n&SV stop .FALSE.\n&DO i = 1 &TO 9 &UNTIL %stop%\n  &LV &FORMAT '%2%' i\n"
     "  &SELECT %i%\n  &WHEN 2\n    &SV stop .TRUE.\n  &END\n&END\n&RETURN &INFORM i is %i%\n",
     {"1", "2", "i is 2"}},
    // ---- Conditions ----
    {"&IF .TRUE. is taken as it stands",
     "&SV p .\n&IF .TRUE. &THEN &LV &FORMAT 'then' p\n&ELSE &LV &FORMAT 'else' p\n"
     "&IF .FALSE. &THEN &LV &FORMAT 'then' p\n&ELSE &LV &FORMAT 'else' p\n&IF .TRUE. &THEN\n"
     "  &LV &FORMAT 'next line' p\n&RETURN &INFORM end\n",
     {"then", "else", "next line", "end"}},
    {"&ELSE two lines after the THEN statement",
     "&SV p .\n&IF .TRUE. &THEN &LV &FORMAT 'then' p\n&LV &FORMAT 'next' p\n&ELSE &LV &FORMAT 'else' p\n"
     "&RETURN &INFORM never\n",
     {"then", "next", "QEX ERROR   - &ELSE directive must follow &IF statement block",
      "              line 4 of file DIR/m.qex", "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3},
    {"&IF takes the &THEN the line was cut at",
     "&SV p .\n&IF .TRUE. &TH &LV &FORMAT 'abbreviated' p\n&IF .FALSE. &TH &LV &FORMAT 'never' p\n"
     "&IF .TRUE. &TH x &THEN &LV &FORMAT 'never' p\n",
     {"abbreviated", "Syntax error in expression at &", "QEX ERROR   - Invalid expression on &IF directive",
      "              line 4 of file DIR/m.qex",
      "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3},
    {"&IF with a number",
     "&SV p .\n&IF 1 + 2 &THEN &LV &FORMAT 'never' p\n",
     {"QEX ERROR   - Invalid expression on &IF directive", "              line 2 of file DIR/m.qex",
      "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3},
    {"&SELECT matched by either value of a &WHEN",
     "&SV p .\n&SELECT b\n&WHEN a, b\n  &LV &FORMAT 'a or b' p\n&WHEN b\n  &LV &FORMAT 'b again' p\n"
     "&OTHERWISE\n  &LV &FORMAT 'other' p\n&END\n&SELECT 'x y'\n&WHEN a\n  &LV &FORMAT 'a' p\n"
     "&WHEN 'x y'\n  &LV &FORMAT 'quoted' p\n&END\n&SELECT z\n&WHEN a\n  &LV &FORMAT 'a' p\n&OTHERWISE\n"
     "  &LV &FORMAT 'other' p\n&END\n&RETURN &INFORM end\n",
     {"a or b", "quoted", "other", "end"}},
    {"&WHEN with an empty value",
     "&SV p .\n&SELECT b\n&WHEN a,,b\n  &LV &FORMAT 'never' p\n&END\n",
     {"Usage: &SELECT <expression>", "                 {&WHEN <value...value>", "                  <statement>...",
      "                 &WHEN <value...value>", "                  <statement>}", "                 {&OTHERWISE",
      "                  <statement>}", "               &END",
      "QEX ERROR   - Statement position invalid in &SELECT block", "              line 3 of file DIR/m.qex",
      "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3},
    {"a second statement after a matched &WHEN",
     "&SV p .\n&SELECT a\n&WHEN a\n  &LV &FORMAT 'first' p\n  &LV &FORMAT 'second' p\n&END\n",
     {"first", "second", "QEX ERROR   - Statement position invalid in &SELECT block",
      "              line 5 of file DIR/m.qex", "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3},
    {"an &IF statement right before &END, &WHEN or &OTHERWISE is closed first",
     "&SV p .\n&DO i = 1 &TO 2\n  &IF .TRUE. &THEN &LV &FORMAT 'pass %2%' i\n&END\n&SELECT a\n&WHEN a\n"
     "  &IF .FALSE. &THEN &LV &FORMAT 'never' p\n&WHEN b\n  &LV &FORMAT 'never' p\n&OTHERWISE\n"
     "  &IF .TRUE. &THEN &LV &FORMAT 'never' p\n&END\n&RETURN &INFORM closed\n",
     {"pass 1", "pass 2", "closed"}},
    // ---- Jumps and routines ----
    {"&GOTO a label above, found in another case",
     "&SV n 0\n&GOTO later\n&LABEL top\n&SV n %n%1\n&SV go top\n&SELECT %n%\n&WHEN 0111\n  &SV go DONE\n&END\n"
     "&GOTO %go%\n&LABEL later\n&GOTO ToP\n&label done\n&RETURN &INFORM n is %n%\n",
     {"n is 0111"}},
    {"a plain &RETURN inside a loop of a routine",
     "&SV p .\n&CALL sub\n&LV &FORMAT 'back, j is %2%' j\n&RETURN &INFORM end\n&ROUTINE sub\n&DO j = 1 &TO 5\n"
     "  &LV &FORMAT 'in loop %2%' j\n  &RETURN\n&END\n",
     {"in loop 1", "back, j is 1", "end"}},
    {"&RETURN &WARNING without text",
     "&SV p .\n&RETURN &WARNING\n",
     {}},
    {"&SEVERITY &ERROR &ROUTINE resumes after the failing line",
     "&SV p .\n&SEVERITY &ERROR &ROUTINE handler\n&ELSE\n&LV &FORMAT 'resumed' p\n&RETURN &INFORM end\n"
     "&ROUTINE HANDLER\n&LV &FORMAT 'handler' p\n&RETURN\n",
     {"QEX ERROR   - &ELSE directive must follow &IF statement block", "              line 3 of file DIR/m.qex",
      "handler", "resumed", "end"}},
    {"inside the &SEVERITY routine an error stops the file",
     "&SV p .\n&SEVERITY &ERROR &ROUTINE handler\n&ELSE\n&RETURN &INFORM never\n&ROUTINE HANDLER\n"
     "&LV &FORMAT 'handler' p\n&ELSE\n&RETURN\n",
     {"QEX ERROR   - &ELSE directive must follow &IF statement block", "              line 3 of file DIR/m.qex",
      "handler", "QEX ERROR   - &ELSE directive must follow &IF statement block", "              line 7 of file DIR/m.qex",
      "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3},
    {"&SEVERITY &ERROR &IGNORE goes on, the message printed",
     "&SV p .\n&SEVERITY &ERROR &IGNORE\n&END\n&RETURN &INFORM went on\n",
     {"QEX ERROR   - &END matches an unrecognized directive", "              line 3 of file DIR/m.qex", "went on"}},
    {"&STOP leaves every block and macro",
     "&SV p .\n&CALL sub\n&RETURN &INFORM never\n&ROUTINE sub\n&DO i = 1 &TO 3\n  &STOP 'Done'\n&END\n",
     {"Done"}},
    // ---- Variables and arguments ----
    {"&ARGS with a rest variable",
     "&ARGS first list:REST\n&LV &FORMAT '%1%=%2%' first list\n",
     {"FIRST=one", "LIST='two ''three four'''"}, 0, {"one", "two", "'three four'"}},
    {"&ARGS with more names than arguments",
     "&ARGS a b c\n&LV &FORMAT '%1%=%2%' a b c\n",
     {"A=one", "B=' '", "C=' '"}, 0, {"one"}},
    {"&ARGS after another directive",
     "&SV p .\n&ARGS a\n",
     {"QEX ERROR   - &ARGS must be the first directive in an QEX file", "              line 2 of file DIR/m.qex",
      "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3, {"one"}},
    {"&SETVAR forms",
     "&SV a := 5\n&SV b = 5\n&SV c 5\n&SV d\n&SV e 1+2\n&SV f hello world\n&SV g 'it''s' here\n"
     "&LV &FORMAT '%1%=%2%' a b c d e f g\n",
     {"A=5", "B=5", "C=5", "D= ", "E=1+2", "F=hello world", "G='it''s' here"}},
    {"&DELVAR of a program variable",
     "&SV x 1\n&DV x :PROGRAM\n&LV x\n&RETURN &INFORM went on\n",
     {"Cannot delete program symbols", "Local:    X                                 undefined variable", "went on"}},
    {"&SETCHAR &FUNCTION with equal strings",
     "&SETCHAR &FUNCTION ab AB\n",
     {"QEX ERROR   - Strings must be different for &FUNCTION option", "              line 1 of file DIR/m.qex",
      "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3},
    {"&ABBREVIATIONS &ON",
     "&SV ll &LISTLOCAL\nll\n&ABBREVIATIONS &ON\nll\n",
     {"Local:", "  LL                                &LISTLOCAL"}, 1},
    // ---- Expressions through the engine: conditions, &REPEAT, &SETVAR values ----
    {"&DO &REPEAT and &UNTIL by [CALC]",
     "&SV p .\n&DO i = 1 &REPEAT [CALC %i% * 2] &UNTIL [CALC %i% > 50]\n  &LV &FORMAT '%2%' i\n&END\n"
     "&RETURN &INFORM i is %i%\n",
     {"1", "2", "4", "8", "16", "32", "64", "i is 64"}},
    {"&IF .true. through the engine",
     "&SV p .\n&IF .true. &THEN &LV &FORMAT 'then' p\n&IF [CALC 2 < 1] &THEN &LV &FORMAT 'never' p\n"
     "&ELSE &LV &FORMAT 'else' p\n&RETURN &INFORM end\n",
     {"then", "else", "end"}},
    {"&SETVAR values through the engine",
     "&SV a 1 + 2\n&SV b 1+2\n&SV c 2 > 1\n&SV d hello world\n&LV &FORMAT '%1%=%2%' a b c d\n",
     {"A=3", "B=1+2", "C=.TRUE.", "D=hello world"}},
    {"&SETVAR: a quoted text with a blank stays, a comparison of texts and a real are evaluated",
     "&SV y 'a b'\n&SV z 'a' = 'a'\n&SV w 2.5 * 2\n&LV &FORMAT '%1%=%2%' y z w\n",
     {"Y='a b'", "Z=.TRUE.", "W=5"}},
    {"&SETVAR of an expression that fails",
     "&SV x 1 / 0\n",
     {"Division by zero in expression", "QEX ERROR   - Unable to evaluate expression", "              line 1 of file DIR/m.qex",
      "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition"},
     3},
};

// Runs the rows of kCases, each in a fresh directory. Several rows rest on arithmetic. Counting
// from 1 to 2 by 0.5 leaves i at 2.5, the first value past the end. In the &GOTO row %n%1 appends
// a digit instead of adding: n goes 0, 01, 011, 0111, and the third pass matches &WHEN 0111, which
// sends the jump to DONE. In the &REPEAT row i doubles until the test after the pass with 64 finds
// it over 50, and it stays 64.
TEST(QexDirectivesShell, MacroTable) {
  for (const Case& c : kCases) {
    // Names the row in every failure below it, since all rows fail at the same two source lines.
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The arguments follow the macro's name as separate words. In the row with the rest variable,
    // 'three four' is a single argument that carries its own quotes; LIST joins it to "two" and
    // quotes the whole, which doubles the inner quotes.
    Outcome r = zemexec(dir, c.macro, c.args);
    // Messages of the shell are part of the expected output, so a change to their wording, blanks
    // or line numbers fails the rows that quote them. Standard error is not compared, only shown
    // when a check fails.
    EXPECT_EQ(r.out, c.out) << r.err;
    // Rows that stop on an error give 3, and rows without a value expect 0, so a macro that prints
    // the right lines but ends badly still fails.
    EXPECT_EQ(r.code, c.code) << r.err;
  }
}

// &LISTVAR into a file: the file is made anew, or appended to with &APPEND; options out of
// their order are variable names.
TEST(QexDirectivesShell, ListIntoAFile) {
  TempDir dir;
  // Text already in the file, so that the first &LV can show that it replaces the file instead of
  // adding to it.
  tovtest::spit(dir / "f", "old\n");
  // The first &LV names no variable and lists both, the global .G before X. The second adds X with
  // a colon in its format, which tells its line from the first one's. In the third, &FILE comes
  // after &FORMAT and opens no file, so the list goes to standard output.
  Outcome r = zemexec(dir,
                  "&SV .g one\n&SV x 1\n&LV &FILE f &FORMAT '%1%=%2%'\n&LV &FILE f &FORMAT '%1%:%2%' &APPEND x\n"
                  "&LV &FORMAT '%1% is %2%' &FILE x\n");
  EXPECT_EQ(r.code, 0) << r.err;
  // The whole file is compared: "old" must be gone, and X stands twice, once from each &LV that
  // wrote here.
  EXPECT_EQ(tovtest::slurp(dir / "f"), ".G=one\nX=1\nX:1\n");
  // One line only: the third &LV lists x, and the word &FILE adds no line of its own.
  EXPECT_EQ(r.out, (Lines{"X is 1"}));
}

// The macro levels of a command: TOVRAN's start-up macro runs above the shell's macro, which
// travelled with the command. A &RETURN's condition is the caller's: a warning is ignored and
// the shell's macro goes on answering the questions; an error stops the shell's macro, and the
// command finds no more answers. &STOP leaves both macros.
TEST(QexDirectivesShell, ReturnAndStopInACommandsStartUpMacro) {
  // This local Case hides qexrun::Case inside the test. The command prints lines of its own
  // between those of the macros, so a row holds fragments to look for instead of the full output.
  struct Case {
    const char* startup;
    std::vector<const char*> shown;     // in this order in standard output
    // Fragments that may stand nowhere in the output. "after" is the last line of the shell's
    // macro, so it tells whether that macro ran to its end; in the &STOP row "Stopping" must be
    // missing, since &STOP is no error.
    std::vector<const char*> not_shown;
    // The exit value tells the endings apart: 0 when the shell's macro goes on, 3 when an error
    // stopped it, 1 when &STOP left both macros and the command ran out of answers.
    int code;
  } cases[] = {
      {"&RETURN &WARNING\n", {"AOK", "after"}, {"ERROR"}, 0},
      {"&RETURN &ERROR\n",
       {"Stopping execution of QEX file due to ERROR condition", "End of input at the prompt", "ERROR"},
       {"AOK", "after"},
       3},
      {"&STOP 'Done'\n", {"Done", "End of input at the prompt", "ERROR"}, {"AOK", "after", "Stopping"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startup);
    TempDir dir;
    // The command reads ws/roads, so its data has to be in place before the macro runs.
    tovtest::build(dir.path, tovtest::kCrossingRoads);
    // mkdir makes one level at a time, so each parent is listed before its child. The top one,
    // home, is the directory that zemexec() passes as ZEMHOME.
    for (const char* d : {"home", "home/qex", "home/qex/startup"}) ::mkdir((dir / d).c_str(), 0700);
    // The file bears the command's name in capitals. It is found through ZEMHOME, so the macro
    // under test needs no line that mentions it.
    tovtest::spit(dir / "home/qex/startup/TOVRAN.QEX", c.startup);
    // The three lines after the command line answer its questions: cell size, "y" and ZERO. They
    // are read from the shell's macro while the command runs, so they are reached only if the
    // start-up macro above has handed back control. The last line is for the shell again, once the
    // command has ended.
    Outcome r = zemexec(dir, "TOVRAN ws/roads V # # # ws/g\n10 10\ny\nZERO\n&RETURN &INFORM after\n");
    // The lines are joined into one string so that a single position can follow the fragments
    // across line ends.
    std::string out;
    for (const std::string& line : r.out) out += line + "\n";
    size_t at = 0;
    for (const char* s : c.shown) {
      // Each search starts where the last fragment was found, which checks the order. In the
      // &RETURN &ERROR row this matters: the "Stopping" message itself contains "ERROR", and only
      // an ERROR after "End of input at the prompt" counts for the third fragment. When a fragment
      // is missing, at becomes npos and the rest of the row's fragments fail with it.
      at = out.find(s, at);
      EXPECT_NE(at, std::string::npos) << s << "\n" << out << r.err;
    }
    // Searched from the start of the output, whatever position the loop above has reached.
    for (const char* s : c.not_shown) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
    EXPECT_EQ(r.code, c.code) << out << r.err;
  }
}

// The hand-over: TOVRAN run from the shell's macro, which has set variables and read five
// records of a user file. The command's start-up macro answers the cell size with the shell's
// global and sets a global of its own; afterwards the shell's macro finds that global, its own
// variables unchanged, and the user file reads on at its sixth record.
TEST(QexDirectivesShell, StateGoesToTheCommandAndComesBack) {
  // Four things have to survive the trip to the command and back: a global set before it, a local
  // variable, a global set by the start-up macro, and the read position of an open file.
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  for (const char* d : {"home", "home/qex", "home/qex/startup"}) ::mkdir((dir / d).c_str(), 0700);
  // The second line expands to the value of .g, "10 10", and so answers the first question with a
  // value that only the shell's macro has set. That is why the shell's macro below gives no cell
  // size and begins its answers with "y".
  tovtest::spit(dir / "home/qex/startup/TOVRAN.QEX", "&SV .back done\n%.g%\n");
  std::string records;
  // The records are numbered, so the text read after the command tells the exact position in the
  // file. Ten of them leave some unread after the sixth.
  for (int i = 1; i <= 10; ++i) records += "record" + std::to_string(i) + "\n";
  tovtest::spit(dir / "data.txt", records);
  // The loop reads record1 to record5, and the &SV rec after the command reads one more. The unit
  // number stays in u across the command, so record6 needs both the variable and the open file to
  // be kept; record1 would mean that the file was started over.
  Outcome r = zemexec(dir,
                      "&SV .g 10 10\n&SV l local\n&SV u [OPEN data.txt st -READ]\n&DO k = 1 &TO 5\n"
                      "  &SV rec [READ %u% st]\n&END\nTOVRAN ws/roads V # # # ws/g\ny\nZERO\n"
                      "&SV rec [READ %u% st]\n&LV &FORMAT '%1%=%2%' .back .g l rec\n");
  EXPECT_EQ(r.code, 0) << r.err;
  // Fewer than four lines would make r.out.end() - 4 below point before the beginning, so the test
  // stops here instead.
  ASSERT_GE(r.out.size(), 4u) << r.err;
  std::string out;
  for (const std::string& line : r.out) out += line + "\n";
  // Shows that the command itself did its work, apart from the state it handed back.
  EXPECT_NE(out.find("AOK"), std::string::npos) << out;
  // Only the last four lines are compared, because what the command prints comes before them. They
  // follow the order of the names in the &LV: .back, .g, l, rec.
  EXPECT_EQ(Lines(r.out.end() - 4, r.out.end()), (Lines{".BACK=done", ".G=10 10", "L=local", "REC=record6"})) << out;
  // The grid proves that the cell size reached the command: another size would change the number
  // of rows or columns. The row of 5s and the column of 9s cross in the middle cell, which holds
  // 9.
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"),
            (std::vector<std::string>{"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"}));
}

// A loop typed at the terminal cannot go round: its &END fails; a plain block on one line
// broken up at separators is accepted.
TEST(QexDirectivesShell, LoopTypedAtTheTerminal) {
  // With an empty macro, zemexec() writes no m.qex and feeds the typed text to the shell as
  // standard input.
  TempDir dir;
  // The first pass runs, then &END has no file position to go back to, so "pass 2" never appears.
  // The error does not end the session, and the next line is still read. Its &LV can name i
  // because the failed loop has left that variable set.
  Outcome r = zemexec(dir, "", {}, "&DO i = 1 &TO 2;&LV &FORMAT 'pass %2%' i;&END\n&DO;&LV &FORMAT 'plain' i;&END\n");
  // Errors on typed lines have one blank before the dash and no "line n of file" after them,
  // unlike those from a macro.
  EXPECT_EQ(r.out, (Lines{"pass 1", "QEX ERROR - Unable to reposition to beginning of &DO loop", "plain"})) << r.err;
}

// Where each directive may stand: typed at the terminal, the QEX-file-only ones fail, the
// others are accepted between line separators only.
TEST(QexDirectivesShell, LocationRulesAtTheTerminal) {
  TempDir dir;
  // The first &IF stands alone on its line and is refused. The second shares its line with &SV y 2
  // and is taken, so the X=1 at the end comes from there. &SELECT shows the same pair: refused
  // alone, accepted when the block is closed on one line, which sets z to 3.
  Outcome r = zemexec(dir, "", {},
                      "&IF .TRUE. &THEN &SV x 1\n&IF .TRUE. &THEN &SV x 1;&SV y 2\n&GOTO a\n&LABEL a\n&CALL a\n"
                      "&ROUTINE a\n&ARGS a\n&SEVERITY &ERROR &ROUTINE h\n&SELECT a\n&WHEN a\n&OTHERWISE\n&ELSE\n"
                      "&END\n&DO\n&SELECT a;&WHEN a;&SV z 3;&END\n&LV &FORMAT '%1%=%2%' x y z\n");
  // Thirteen refused lines give one message each, in the order typed, and none of them ends the
  // session: the &LV that prints the three values is the last line. &SEVERITY is itself allowed
  // here; its message is about the &ROUTINE option only.
  EXPECT_EQ(r.out, (Lines{"QEX ERROR - &IF is valid in QEX files or between line delimiters only",
                          "QEX ERROR - &GOTO is valid in QEX files only", "QEX ERROR - &LABEL is valid in QEX files only",
                          "QEX ERROR - &CALL is valid in QEX files only",
                          "QEX ERROR - &ROUTINE is valid in QEX files only",
                          "QEX ERROR - &ARGS is valid in QEX files only",
                          "QEX ERROR - &ROUTINE option invalid except when executing QEX files",
                          "QEX ERROR - &SELECT is valid in QEX files or between line delimiters only",
                          "QEX ERROR - &WHEN is valid in QEX files or between line delimiters only",
                          "QEX ERROR - &OTHERWISE is valid in QEX files or between line delimiters only",
                          "QEX ERROR - &ELSE is valid in QEX files or between line delimiters only",
                          "QEX ERROR - &END is valid in QEX files only",
                          "QEX ERROR - &DO is valid in QEX files or between line delimiters only", "X=1", "Y=2",
                          "Z=3"}))
      << r.err;
}

// The end of typed input reaches the shell as it stands, whatever the special characters and
// abbreviations would make of it: the session ends (it once read "QUIT" and failed it for ever).
TEST(QexDirectivesShell, TheEndOfTypedInputIsTakenAsItStands) {
  // Each text gives some part of the word QUIT a special meaning: U begins a substitution, a T at
  // the end of a line continues it, the word is an abbreviation for another directive, or Q and T
  // become the brackets of a function call.
  for (const char* typed : {"&SETCHAR &SUBSTITUTION U\n", "&SETCHAR &CONTINUATION T\n",
                            "&SV quit &SV x 1\n&ABBREVIATIONS &ON\n", "&SETCHAR &FUNCTION Q T\n"}) {
    SCOPED_TRACE(typed);
    TempDir dir;
    tovtest::spit(dir / "typed", typed);
    // Calls tovtest::run directly, for two reasons. The timeout program turns a session that never
    // ends into a failure after 20 seconds, with exit value 124, where the suite would otherwise
    // hang. And the output has to be seen raw, because zemexec() takes off a closing "QUIT", the
    // very line that must not appear here.
    tovtest::Result r = tovtest::run({"/usr/bin/timeout", "20", tovtest::kBin + "/zemexec"}, dir.path, dir / "typed",
                                     {"ZEMHOME=" + (dir / "home")});
    // Zero means that the shell ended by itself; a run cut off by the timeout fails here.
    EXPECT_EQ(r.code(), 0) << r.out << r.err;
    // The end-of-input line ends the input unchanged, and is not shown in redirected output.
    EXPECT_EQ(r.out, "") << r.err;
    // Nothing on standard error either, so the end was not first tried as a command and refused.
    EXPECT_EQ(r.err, "") << r.out;
  }
}

}  // namespace
