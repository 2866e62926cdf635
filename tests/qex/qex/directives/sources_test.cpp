// The directives of sources, files, messages and the terminal end to end: each macro runs as
// `zemexec m.qex` beside the files it needs. One table of (macro, expected lines of standard
// output), with the files a case must leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "zemexec_run.h"

namespace {

using qexrun::Lines;
using qexrun::Outcome;
using qexrun::zemexec;
using tovtest::TempDir;
using Files = std::vector<std::pair<std::string, std::string>>;

// One row of the table, filled by position, so the order of the fields matters. Everything after
// `out` has a default and a row may stop there; a row that needs a later field must spell out
// those before it, as the row "&PAUSE reads a line" writes 0, {}, {} to reach its typed text.
struct Case {
  // Shown with a failure through SCOPED_TRACE; it selects nothing.
  const char* name;
  const char* macro;
  // DIR stands for the path of the temporary directory, which differs from run to run. A "*" is a
  // wildcard, and an empty list means the run must print nothing at all.
  Lines out;
  // Compared for every row, including those whose output is a wildcard. Rows that end with kStop
  // expect 3; rows that ignore errors or only provoke a usage text keep 0.
  int code = 0;
  // Pairs of relative name and text. A name may hold one directory level, such as lib/p.qex; the
  // test does not create deeper ones.
  Files given = {};   // files written beside m.qex first
  // Only the files named here are looked at, so another file left by the run does not fail the
  // row.
  Files left = {};    // files the run must leave, with their text ("*" any text)
  // With the default there is no line for a prompt to read: the row "&PAUSE at the end of input"
  // relies on that and expects code 1, while "\n" gives the other prompt row one empty answer.
  const char* typed = "";  // the shell's standard input after the macro
};

// The last line printed when an error that is not ignored ends the macro. A row that lists it must
// also expect exit code 3.
const char kStop[] = "QEX MESSAGE - Stopping execution of QEX file due to ERROR condition";

// Rows are independent, each running in a directory of its own. An error ends the macro unless
// &SEVERITY &ERROR &IGNORE comes first, so a row that provokes several errors starts with that
// directive or puts its only error last. A usage text does not end the macro: after the wrong
// &ENCODE word the next line still prints "went on".
const Case kCases[] = {
    // ---- &RUN, &RUNWATCH ----
    {"&RUN with arguments, one of them quoted",
     "&RUN sub.qex a 'b c'\n&RETURN &INFORM back\n",
     {"X=a", "Y='b c'", "back"}, 0, {{"sub.qex", "&ARGS x y\n&LV &FORMAT '%1%=%2%' x y\n"}}},
    {"&RUN of a file name only gives its &ARGS a blank",
     "&RUN sub.qex\n",
     {"X=' '"}, 0, {{"sub.qex", "&ARGS x\n&LV &FORMAT '%1%=%2%' x\n"}}},
    {"&RUN of a missing macro",
     "&RUN nowhere.qex\n&RETURN &INFORM never\n",
     {"QEX ERROR   - Unable to run file nowhere.qex", "              line 1 of file DIR/m.qex", kStop}, 3},
    {"&WATCH &COMMANDS records the commands",
     "&WATCH w.wat &COMMANDS\n&SV x 1\nfirst one\nsecond\n&WATCH &OFF\n",
     {}, 1, {}, {{"w.wat", "|> first one <|\n|> second <|\n"}}},
    {"&CONV_WATCH_TO_QEX then &RUN replays them",
     "&CONV_WATCH_TO_QEX w.wat r.qex\n&RUN r.qex\n",
     {"A=1"}, 0, {{"w.wat", "junk\n|> &SV a 1 <|\n|> &LV &FORMAT '%1%=%2%' a <|\n"}},
     {{"r.qex", "&SV a 1\n&LV &FORMAT '%1%=%2%' a\n"}}},
    {"&RUNWATCH reads the recorded commands",
     "&RUNWATCH w.wat\n",
     {"B=2"}, 0, {{"w.wat", "|> &SV b 2 <|\nnoise\n|> &LV &FORMAT '%1%=%2%' b <|\n"}}},
    {"&RUNWATCH of a missing file",
     "&RUNWATCH none.wat\n",
     {"QEX ERROR   - Unable to run QEX watch file none.wat", "              line 1 of file DIR/m.qex", kStop}, 3},
    {"&WATCH &DISPLAY without and with a file",
     "&WATCH &DISPLAY\n&WATCH w.wat\n&WATCH &DISPLAY\n&WATCH &OFF\n&WATCH &DISPLAY\n",
     {"QEX MESSAGE - No watch file is present", "QEX MESSAGE - Watch file is DIR/w.wat",
      "QEX MESSAGE - No watch file is present"}},
    // ---- &ENCODE ----
    {"&ENCODE &ENCRYPT, then &RUN of the encoded file and its header",
     "&ENCODE &ENCRYPT e.qex My header\n&RUN e.eqf\n&ENCODE &LISTHEADER e.eqf\n",
     {"C=3", "My header"}, 0, {{"e.qex", "&SV c 3\n&LV &FORMAT '%1%=%2%' c\n"}}, {{"e.eqf", "*"}}},
    {"&ENCODE &ENCRYPT of a .txt file",
     "&ENCODE &ENCRYPT x.txt\n",
     {"QEX ERROR   - File DIR/x.txt must have one of the extensions .qex or .menu",
      "              line 1 of file DIR/m.qex", kStop},
     3, {{"x.txt", "text\n"}}},
    {"&ENCODE with a wrong first word prints the usage and goes on",
     "&ENCODE &OTHER x.qex\n&RETURN &INFORM went on\n",
     {"Usage: &ENCODE &ENCRYPT <QEX_file | menu_file> {header}", "Usage: &ENCODE &LISTHEADER <encoded_file>",
      "went on"}},
    // ---- &SYSTEM, &PAUSE ----
    {"&SYSTEM runs a line", "&SYSTEM touch f\n", {}, 0, {}, {{"f", ""}}},
    {"&PAUSE &SECONDS 0 returns at once", "&PAUSE &SECONDS 0\n&RETURN &INFORM on\n", {"on"}},
    {"&PAUSE Show &Statistics",
     "&PAUSE Show &Statistics\n",
     {"QEX ERROR   - Expected to find keyword &seconds", "              line 1 of file DIR/m.qex",
      "Usage: &PAUSE {prompt_string} {&SECONDS <integer>}", kStop},
     3},
    {"&PAUSE with a negative or missing value",
     "&SEVERITY &ERROR &IGNORE\n&PAUSE &SECONDS -1\n&PAUSE &SECONDS\n&PAUSE &SECONDS x\n",
     {"QEX ERROR   - &seconds value must be non-negative", "              line 2 of file DIR/m.qex",
      "Usage: &PAUSE {prompt_string} {&SECONDS <integer>}", "QEX ERROR   - Expected an integer after &seconds",
      "              line 3 of file DIR/m.qex", "Usage: &PAUSE {prompt_string} {&SECONDS <integer>}",
      "QEX ERROR   - Token after &seconds is not an integer", "              line 4 of file DIR/m.qex",
      "Usage: &PAUSE {prompt_string} {&SECONDS <integer>}"}},
    {"&PAUSE reads a line", "&PAUSE 'Go on'\n&RETURN &INFORM after\n", {"after"}, 0, {}, {}, "\n"},
    {"&PAUSE at the end of input", "&PAUSE 'Go on'\n&RETURN &INFORM never\n", {"*"}, 1},
    // ---- &QEXPATH, &KFILE&, &TB, &WORKSPACE ----
    {"&QEXPATH with a missing directory",
     "&QEXPATH lib nowhere\n&RUN p.qex\n&SHOW &QEXPATH\n",
     {"QEX WARNING - Directory nowhere does not exist", "in lib", "DIR/lib"}, 0, {{"lib/p.qex", "&RETURN &INFORM in lib\n"}}},
    {"&KFILE& twice restores caching",
     "&KFILE&\n&KFILE&\n",
     {"QEX file caching (KFILE) is now OFF", "QEX file caching (KFILE) is now ON"}},
    {"&KFILE is unrecognized",
     "&KFILE\n",
     {"QEX ERROR   - Unrecognized directive :  &KFILE", "              line 1 of file DIR/m.qex", kStop}, 3},
    {"&TB prints the traceback", "&TB\n", {"*"}},
    {"&WORKSPACE of a missing directory",
     "&WORKSPACE nowhere\n",
     {"QEX ERROR   - Workspace nowhere does not exist", "              line 1 of file DIR/m.qex", kStop}, 3},
    // ---- Messages and listings ----
    {"&TYPE with quotes, and empty",
     "&TYPE Hello 'world'\n&TYPE\n&TYPE   two  blanks\n",
     {"Hello world", "", "  two  blanks"}},
    {"&ECHO &ON old then &ECHO %old%",
     "&ECHO &ON old\n&SV x 1\n&ECHO %old%\n&SV y 2\n&SHOW &ECHO\n",
     {"(thread0001, m.qex/1) &ECHO &ON old", "(thread0001, m.qex/2) &SV x 1", "&OFF"}},
    {"&ECHO with a quoted variable name",
     "&ECHO &ON 'v'\n",
     {"QEX ERROR   - Invalid variable name:  'v'", "              line 1 of file DIR/m.qex", kStop}, 3},
    {"&MESSAGES &OFF hides a called macro's text, not &TYPE, &PAUSE or &SHOW",
     "&MESSAGES &OFF\n&RUN sub.qex\n&TYPE typed\n&PAUSE timed &SECONDS 1\n&SHOW &MESSAGES\n&MESSAGES &ON\n"
     "&RUN sub.qex\n",
     {"typed", "timed", "&OFF,&INFO", "called says"}, 0, {{"sub.qex", "&RETURN &INFORM called says\n"}}},
    {"&MESSAGES &OFF &ALL and back",
     "&MESSAGES &OFF &ALL\n&RUN sub.qex\n&TYPE typed\n&MESSAGES &ON\n&RUN sub.qex\n",
     {"typed", "called says"}, 0, {{"sub.qex", "&RETURN &INFORM called says\n"}}},
    {"&MESSAGES &POPUP 5 is a usage failure",
     "&MESSAGES &POPUP 5\n",
     {"Usage: &MESSAGES <&ON | &OFF {&INFO | &ALL} |", "                  &POPUP>"}},
    {"&MESSAGES &POPUP without a terminal type",
     "&MESSAGES &POPUP\n",
     {"QEX ERROR   - Terminal type has not been set with the &TERMINAL directive", "              line 1 of file DIR/m.qex",
      kStop},
     3},
    {"&FORMAT 2 then a real in a message",
     "&TYPE [FORMAT '%1%' 0.5]\n&FORMAT 2\n&TYPE [FORMAT '%1%' 0.5]\n&SHOW &FORMAT\n&FORMAT x\n",
     {"0.5", "0.50", "2", "Usage: &FORMAT <number_of_decimal_places>"}},
    {"&DATE_FORMAT good and bad strings",
     "&SEVERITY &ERROR &IGNORE\n&DATE_FORMAT DMY/2A\n&SHOW &DATE_FORMAT\n&TYPE [DATE -DFMT]\n&DATE_FORMAT XYZ\n"
     "&DATE_FORMAT DMY/2AQ\n&DATE_FORMAT DMY/2ANNN\n&SHOW &DATE_FORMAT\n",
     {"DMY/2A", "*", "QEX ERROR   - Invalid Y,M,D order specifier", "              line 5 of file DIR/m.qex",
      "QEX ERROR   - Invalid code for Military option", "              line 6 of file DIR/m.qex",
      "QEX ERROR   - Date format too long.", "              line 7 of file DIR/m.qex", "DMY/2A"}},
    {"&USAGE of a directive, a function and nothing known",
     "&USAGE &DO\n&USAGE CALC\n&USAGE nosuch\n",
     {"Usage: &DO - use HELP for more information", "Usage: [CALC <zem_expression>]",
      "QEX ERROR   - nosuch does not exist", "              line 3 of file DIR/m.qex", kStop},
     3},
    {"&COMMANDS &L lists only &L directives, CA only functions",
     "&COMMANDS &L\n&COMMANDS CA\n",
     {"Directives:", "&LABEL        &ListChar     &ListFiles    &ListGlobal   &ListLocal",
      "&ListProgram  &ListVar", "Functions:", "CALC"}},
    {"&TRANSLATE forms",
     "&TRANSLATE &ON\n&TRANSLATE &QEX &OFF\n&SHOW &TRANSLATE &QEX\n&TRANSLATE &DOMAIN MyDom\n"
     "&SHOW &TRANSLATE &DOMAIN\n&TRANSLATE &BINDDOMAIN MyDom /Opt/Loc\n&SHOW &TRANSLATE &DOMAIN\n"
     "&SHOW &TRANSLATE &BINDDOMAIN\n&TRANSLATE &DROPDOMAIN mydom\n&SHOW &TRANSLATE &DOMAIN\n&TRANSLATE &ZEM\n",
     {"&OFF", "' '", "/opt/loc/mydom", "1,/opt/loc/mydom", "' '", "Usage: &TRANSLATE &ZEM <&ON | &OFF>", "*"}},
    {"&LISTFILES, &CODEPAGE and &STATION answers",
     "&LISTFILES\n&CODEPAGE EUC-JP\n&SHOW &CODEPAGE\n&SHOW &STATION\n",
     {"No user-files open", "EUC-JP", "' '"}},
    // ---- Points and the terminal (the shell's commands have no graphics) ----
    {"&GETPOINT, &PUSHPOINT and &GETLASTPOINT without graphics ask nothing",
     "&SEVERITY &ERROR &IGNORE\n&GETPOINT\n&PUSHPOINT 1 10 20\n&GETLASTPOINT\n&FLUSHPOINTS x\n",
     {"QEX ERROR   - Cannot get point in program without graphics", "              line 2 of file DIR/m.qex",
      "QEX ERROR   - Cannot push point in program without graphics", "              line 3 of file DIR/m.qex",
      "QEX ERROR   - Cannot get last point in program without graphics", "              line 4 of file DIR/m.qex",
      "Usage: &FLUSHPOINTS"}},
    {"&TERMINAL of an unknown type and of the window layer",
     "&SEVERITY &ERROR &IGNORE\n&TERMINAL vt100\n&SHOW &TERMINAL\n&TERMINAL 9999\n&TERMINAL vt100 &NOSUCH\n",
     {"Terminal file not found", "QEX ERROR   - Unknown terminal type VT100", "              line 2 of file DIR/m.qex",
      "' ',' '", "QEX ERROR   - Unable to initialize workstation 9999", "              line 4 of file DIR/m.qex",
      "Usage: &TERMINAL <device> {&CURSOR | &TABLET | &MOUSE | &KEYPAD}"}},
    {"&FULLSCREEN, &DALINES and &POPUP without a terminal type",
     "&SEVERITY &ERROR &IGNORE\n&FULLSCREEN &POPUP 5\n&DALINES 3\n&POPUP f\n&FULLSCREEN &ON\n&FULLSCREEN &NOPAGING\n"
     "&SHOW &FULLSCREEN\n",
     {"Usage: &FULLSCREEN <&ON | &OFF | &NOPAGING |", "                    &POPUP>",
      "QEX ERROR   - Terminal type has not been set with the &TERMINAL directive", "              line 3 of file DIR/m.qex",
      "QEX ERROR   - Terminal type has not been set with the &TERMINAL directive", "              line 4 of file DIR/m.qex",
      "QEX ERROR   - Terminal type has not been set with the &TERMINAL directive", "              line 5 of file DIR/m.qex",
      "&NOPAGING"}},
    {"&STATION of a missing station, &PT forms",
     "&SEVERITY &ERROR &IGNORE\n&STATION nowhere\n&PT &ON\n&SHOW &PT\n&PT &OFF\n&PT &BAD\n",
     {"QEX ERROR   - Station nowhere does not exist", "              line 2 of file DIR/m.qex", "&ON",
      "Usage: &PT {&SINGLE | &ON | &OFF}"}},
    {"&PT &SINGLE with &ECHO &BRIEF shows the timer once",
     "&PT &SINGLE\n&ECHO &BRIEF\n&SV a 1\n&SV b 2\n&ECHO &OFF\n",
     {"", "(thread0001, m.qex)", "", "*", "3   : &SV a 1", "4   : &SV b 2"}},
    // ---- &DATA ----
    {"a &DATA block inside another fails and discards the outer file",
     "&DATA cat\n&DATA cat\nline\n&END\n",
     {"QEX ERROR   - Nesting of data blocks is not allowed", "              line 2 of file DIR/m.qex", kStop}, 3},
    {"an over-long &DATA command line is refused",
     "&DATA cat " "0123456789012345678901234567890123456789012345678901234567890123456789"
     "01234567890123456789012345678901234567890123456789012345678901234567890123456789\nline\n&END\n",
     {"QEX ERROR   - &DATA command line too long", "              line 1 of file DIR/m.qex", kStop}, 3},
};

// Returns the text of a file and reports through `found` whether it was there. The flag is needed
// because a missing file and an empty one both give "", and the row for &SYSTEM touch f expects an
// empty file that exists.
std::string slurp_or(const std::string& path, bool& found) {
  // `found` is set on both paths, and a file is read only once it is known to exist.
  found = tovtest::exists(path);
  return found ? tovtest::slurp(path) : std::string();
}

// Runs each row in turn: write the given files, run the macro, then compare output, exit code and
// files left. The checks are EXPECT rather than ASSERT, so one bad row does not keep the later
// rows from running.
TEST(QexSourceDirectives, MacroTable) {
  for (const Case& c : kCases) {
    // Lasts for one pass of the loop, so a failure is labelled with its own row only.
    SCOPED_TRACE(c.name);
    // Rows reuse names such as sub.qex and w.wat, so a shared directory would let one row's files
    // satisfy or upset another. The checks on files must stay inside the loop body, while this
    // object is alive.
    TempDir dir;
    for (const auto& [name, text] : c.given) {
      // For lib/p.qex the last slash is at index 3, and the part before it, lib, is the directory
      // to make. A plain name has no slash and goes straight beside m.qex.
      const size_t slash = name.rfind('/');
      // The result is ignored, so a second file in the same directory is fine: mkdir fails because
      // it exists and the file is still written. It makes one level only, so a/b/c would need a to
      // exist already.
      if (slash != std::string::npos) ::mkdir((dir / name.substr(0, slash)).c_str(), 0700);
      tovtest::spit(dir / name, text);
    }
    // The given files must be in place before this, since the macro opens them by relative name.
    Outcome r = zemexec(dir, c.macro, {}, c.typed);
    // A lone "*" asks only that something was printed, however many lines, as for the traceback of
    // &TB.
    if (c.out.size() == 1 && c.out[0] == "*") {
      EXPECT_FALSE(r.out.empty()) << r.err;
    } else {
      // A "*" line stands for any one line; a "*" at the end for any lines after.
      Lines got = r.out;
      // Drops the lines beyond a closing "*". The &TRANSLATE row expects 7 entries, so 9 printed
      // lines are cut to 7 and the seventh is then masked. With only 6 lines nothing is cut and
      // the comparison fails: a closing "*" still needs at least one line.
      if (!c.out.empty() && c.out.back() == "*" && got.size() >= c.out.size()) got.resize(c.out.size());
      // Both sizes bound the index, because the output may be shorter or longer than expected. In
      // the &DATE_FORMAT row entry 1 is "*", so the printed date is overwritten with "*" and
      // compares equal whatever it is.
      for (size_t i = 0; i < got.size() && i < c.out.size(); ++i)
        if (c.out[i] == "*") got[i] = "*";
      // Compares whole lists, so a missing or extra line fails as well as a different one.
      EXPECT_EQ(got, c.out) << r.err;
    }
    EXPECT_EQ(r.code, c.code) << r.err;
    // Looked at after the run has ended, when the macro has written whatever it is going to write.
    for (const auto& [name, text] : c.left) {
      bool found = false;
      const std::string got = slurp_or(dir / name, found);
      // Checked apart from the text, since a missing file expected to be empty would pass the
      // comparison below.
      EXPECT_TRUE(found) << name;
      // "*" asks for existence only; the encoded e.eqf uses it, and its content is proved instead
      // by the &RUN in the same row.
      if (std::string(text) != "*") EXPECT_EQ(got, text) << name;
    }
  }
}

// A &SYSTEM line that starts with one of the suite's commands runs it (through the shell
// program, in the macro's directory), and the macro goes on after it.
TEST(QexSourceDirectives, SystemRunsASuiteCommand) {
  // The road data must be built before the run, because the TOVRAN line reads ws/roads from this
  // directory.
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  // The answers 10 and ZERO stand on the command line itself, as the typed input is empty.
  Outcome r = zemexec(dir, "&SYSTEM TOVRAN ws/roads V # # # ws/g 10 ZERO\n&TYPE after\n", {}, "");
  EXPECT_EQ(r.code, 0) << r.err;
  // Must be an ASSERT: back() on an empty list is undefined.
  ASSERT_FALSE(r.out.empty()) << r.err;
  // Only the last line is compared, which leaves room for TOVRAN's own messages before it.
  EXPECT_EQ(r.out.back(), "after");
  const std::vector<std::string> rows = tovtest::grid_rows(dir.path, "g");
  // Stops the test if the grid has the wrong number of rows, so that rows[2] below is within
  // range.
  ASSERT_EQ(rows.size(), 5u);
  // The middle of the five rows, where the line of 5s meets the column of 9s; this shows that the
  // grid was really computed and not merely that the command started.
  EXPECT_EQ(rows[2], "5 5 9 5 5");
}

// The &DATA block's file lives in the scratch directory: a nested block removes the outer
// block's file, a block whose macro ends is aborted and its file removed, and a block that
// reaches &END hands its lines to the command and leaves nothing behind.
TEST(QexSourceDirectives, DataBlockFiles) {
  // Separate from Case because these runs need a scratch directory of their own and count what is
  // left in it.
  struct DataCase {
    const char* macro;
    // Entries allowed in the scratch directory once the program has ended.
    size_t files_left;
    // Searched for as a substring, so the lines around it are free and it may itself span several
    // lines.
    const char* message;  // in the output
  };
  // The second macro has no &END, so it ends with its block still open. The third message includes
  // both line breaks, which shows that cat received the two lines complete and in order.
  const DataCase cases[] = {
      {"&DATA cat\n&DATA cat\nline\n&END\n", 0, "Nesting of data blocks is not allowed"},
      {"&DATA cat\nline\n", 0, "Aborting &DATA block"},
      {"&DATA cat\nline one\nline two\n&END\n", 0, "line one\nline two\n"},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.macro);
    TempDir dir;
    // Kept apart from m.qex, which lies in the parent directory and would otherwise be counted as
    // a leftover.
    const std::string scratch = dir / "scratch";
    ::mkdir(scratch.c_str(), 0700);
    // Written here because this test starts zemexec directly, not through the helper the table
    // uses.
    tovtest::spit(dir / "m.qex", c.macro);
    // env sets both variables for the child alone, so the test program's own environment stays
    // unchanged. The scratch files must land in this directory, or the count below would be zero
    // without proving anything.
    tovtest::Result r = tovtest::run({"/usr/bin/env", "TMPDIR=" + scratch, "TMP=" + scratch, tovtest::kBin + "/zemexec", "m.qex"},
                                     dir.path, "", {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + (dir / "home")});
    // Proves that the case took the intended path; the exit code is not compared here.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out << r.err;
    std::vector<std::string> left;
    // Lists the top level only, a subdirectory counting as one entry. It runs after the program
    // has ended, so a file removed on the way out is already gone.
    for (const auto& e : std::filesystem::directory_iterator(scratch)) left.push_back(e.path());
    // The directory started empty, so whatever is counted came from this run.
    EXPECT_EQ(left.size(), c.files_left) << r.out;
  }
}

}  // namespace
