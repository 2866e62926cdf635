// Raw lines: QEX files read plainly and through the cache, continuation, comments, pieces of
// split lines across source levels, the terminal history, watch files, menus and lost sources.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "mobase/lun.h"
#include "mobase/slots.h"
#include "qex/core.h"
#include "qex/kfile.h"
#include "qex/symtab.h"
#include "qex/srcsys.h"
#include "qex/thrsys.h"
#include "raw_fixture.h"

namespace {

using namespace qex;
using Pieces = std::vector<std::string>;

// Fixture for tests that open a source level and read it piece by piece. Each one builds its files
// with write, so a test states both the text on disk and the pieces expected from it.
class QexSrcGet : public qextest::RawTest {
 protected:
  // Takes the name without its extension: the tests write m.qex and run "m". A status of 0 means
  // the file is now the current source; nothing has been read from it at that point.
  int32_t run(const std::string& name) {
    int32_t st = 0;
    SRCFIL(Fstr(name), Fstr(""), st);
    return st;
  }
};

// Each group of lines picks out one reading rule. The blank line and the line holding just a
// comment must give no piece at all, and quotes must hide both the separator and the comment mark.
const char kMacro[] =
    "first /* comment\n"
    "   \n"
    "/* only a comment\n"
    "say 'a;b' /* not 'here' */ ; next\n"
    "cont ~\n"
    "  inued ~\n"
    "  here\n"
    "a;b;;c;\n"
    "~raw;text\n"
    "'/* quoted' /* cut\n"
    "x ~\n"
    "\n"
    "y\n";

// "a;b;;c;" gives four pieces: the gap between two separators counts as an empty one, but nothing
// follows the last separator. A line starting with ~ stays whole in spite of its semicolon. "x ~"
// takes the blank line as its continuation, so "x " keeps its trailing blank and y is a line of
// its own. The joined "cont" line keeps the blanks on both sides of each join, three in all.
const Pieces kPieces = {"first", "say 'a;b'", "cont   inued   here", "a", "b", "", "c",
                        "~raw;text", "'/* quoted'", "x ", "y", "<end>"};

TEST_F(QexSrcGet, MacroLinesCachedAndPlain) {
  write("m.qex", kMacro);
  // Both ways of reading must give the same pieces. The switch is set before the file is opened,
  // and qkache then shows which way this level took.
  for (int32_t off : {0, 1}) {
    SCOPED_TRACE(off ? "plain" : "cached");
    core().kf.caching_off = off;
    ASSERT_EQ(run("m"), 0);
    EXPECT_EQ(core().src.qkache, off ? 0 : 1);
    EXPECT_EQ(qextest::pieces(), kPieces);
    // Reading past the last line has already dropped the file's level, so the terminal is the
    // source again without a call to SRCRTN.
    EXPECT_EQ(core().src.filtyp, kSrcTerminal);
  }
  EXPECT_EQ(OPENFILES(), 0);
}

TEST_F(QexSrcGet, LineNumbersCountContinuations) {
  write("n.qex", "a ~\nb\nc\n");
  ASSERT_EQ(run("n"), 0);
  int32_t st = 0;
  SRCGET(st);
  EXPECT_EQ(core().src.fillin, 1);
  EXPECT_EQ(core().src.filcnu, 1);
  SRCGET(st);
  EXPECT_EQ(qextest::current(), "c");
  EXPECT_EQ(core().src.fillin, 3);
}

TEST_F(QexSrcGet, TooLongContinuationIsCut) {
  // The first line supplies 1000 characters and the second has room for just 24 of its 100, which
  // makes 1024, the value of kLineMax. The cut line ends in a continuation mark too, yet the
  // warning must come out once.
  write("long.qex", std::string(1000, 'a') + "~\n" + std::string(100, 'b') + "~\nc\n");
  ASSERT_EQ(run("long"), 0);
  testing::internal::CaptureStdout();
  int32_t st = 0;
  SRCGET(st);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "QEX WARNING - Line truncated, too many characters\n");
  EXPECT_EQ(core().line.length, kLineMax);
  EXPECT_EQ(qextest::current(), std::string(1000, 'a') + std::string(24, 'b'));
}

// The rest of a split line belongs to its own source level. It has to survive an inner file being
// opened, read to its end and dropped.
TEST_F(QexSrcGet, SplitLineWaitsWhileAnInnerFileRuns) {
  write("outer.qex", "a; inner; b 'x;y'; c\nlast\n");
  write("inner.qex", "i1\ni2\n");
  for (int32_t off : {0, 1}) {
    SCOPED_TRACE(off ? "plain" : "cached");
    core().kf.caching_off = off;
    ASSERT_EQ(run("outer"), 0);
    // Stopping after two pieces leaves " b 'x;y'; c" pending on the outer level. The blank after a
    // separator stays part of the piece.
    EXPECT_EQ(qextest::pieces(2), (Pieces{"a", " inner"}));
    ASSERT_EQ(run("inner"), 0);
    // A plain outer file is closed while the inner one runs; a cached one stays open.
    EXPECT_EQ(OPENFILES(), off ? 1 : 0);
    // The inner file's "<end>" comes back as a result of its own before the outer level goes on,
    // so a caller sees where one source stopped.
    EXPECT_EQ(qextest::pieces(), (Pieces{"i1", "i2", "<end>"}));
    // In the plain pass the outer file was closed in between, so "last" also shows that it was
    // reopened at the right line.
    EXPECT_EQ(qextest::pieces(), (Pieces{" b 'x;y'", " c", "last", "<end>"}));
  }
}

TEST_F(QexSrcGet, PiecesOfAnInnerLevelWinOverTheSavedOnes) {
  write("outer.qex", "a; inner; b\n");
  write("inner.qex", "x; y\n");
  ASSERT_EQ(run("outer"), 0);
  EXPECT_EQ(qextest::pieces(2), (Pieces{"a", " inner"}));
  ASSERT_EQ(run("inner"), 0);
  // Takes "x" and leaves " y" pending on the inner level, while the outer level has " b" saved.
  EXPECT_EQ(qextest::pieces(1), (Pieces{"x"}));
  // The inner file returns while its own piece is still pending.
  testing::internal::CaptureStdout();
  // Two levels now have pieces left over and just one set can be kept. The warning stands for the
  // loss of the outer " b".
  SRCRTN();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "QEX WARNING - skipping extra commands between separators\n");
  // The inner " y" is still delivered after its file is gone, and the outer " b" does not appear.
  EXPECT_EQ(qextest::pieces(), (Pieces{" y", "<end>"}));
}

TEST_F(QexSrcGet, SuppressionAndAbbreviationHooks) {
  write("s.qex", "ab one;two\n~ab three;four\n");
  core().line.abbreviations = 1;
  // Works on a copy because line.set writes into the same storage that is being read. The new
  // length must be handed back: "ab " is 3 characters and its replacement 12, so the text grows by
  // 9.
  core().hooks.abbreviate = [](Fstr line, int32_t& length, int32_t& status) {
    std::string t(line.data(), static_cast<size_t>(length));
    if (t.rfind("ab ", 0) == 0) t = "ABBREVIATED " + t.substr(3);
    line.set(t);
    length = static_cast<int32_t>(t.size());
    status = 0;
  };
  ASSERT_EQ(run("s"), 0);
  EXPECT_EQ(qextest::pieces(), (Pieces{"ABBREVIATED one", "two", "~ab three;four", "<end>"}));
  core().hooks.abbreviate = [](Fstr, int32_t&, int32_t& status) { status = -1; };
  ASSERT_EQ(run("s"), 0);
  testing::internal::CaptureStdout();
  Pieces got = qextest::pieces(1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(got, (Pieces{"<refused>"}));
  // Read from a QEX file, an error names the line and the file.
  EXPECT_EQ(out, "QEX ERROR   - Error performing abbreviation substitution\n              line 1 of file " + full("s.qex") +
                     "\n");
}

// History: the commands held, a line typed, and what comes of it.
struct HistoryCase {
  int held;                 // commands "cmd 1" .. "cmd <held>" entered before
  // A leading ^ asks for an earlier command; other text is a new command and goes into the
  // history.
  const char* typed;
  bool read_again;          // SRCHIS asks for another line
  const char* line;         // the line to execute
  const char* out;          // messages
  int stored;               // commands stored afterwards
};

TEST_F(QexSrcGet, HistoryCommands) {
  // A command equal to the last one is not stored again: "^^" leaves the count at 2, but "^2" with
  // three held brings back a command that is not the last, so it becomes the fourth. Edits make
  // new text, so "cmd two" is stored. With 54 entered, the valid range 5 to 54 is the latest 50.
  // "^cmd 1" with twelve held finds the newest command with that start, "cmd 12", rather than "cmd
  // 1". A search that finds nothing leaves the line as typed, without a message.
  const HistoryCase cases[] = {
      {2, "plain", false, "plain", "", 3},
      {0, "^^", false, "^^", "No last command to execute\n", 0},
      {2, "^^", false, "cmd 2", "cmd 2\n", 2},
      {2, "^^ more", false, "cmd 2 more", "cmd 2 more\n", 3},
      {2, "^^:C/2/two/", false, "cmd two", "cmd two\n", 3},
      {2, "^^:Z", false, "cmd 2", "cmd 2\n", 2},
      {3, "^1:R other", false, "other", "other\n", 4},
      {3, "^2", false, "cmd 2", "cmd 2\n", 4},
      {54, "^3", false, "^3", "3 Not within valid range 5,54\n", 54},
      {54, "^60", false, "^60", "60 Not within valid range 5,54\n", 54},
      {12, "^cmd 1", false, "cmd 12", "cmd 12\n", 13},
      {3, "^zz", false, "^zz", "", 3},
      {2, "^?", true, "^?", "Last 2 commands:\n(1) cmd 1\n(2) cmd 2\n", 2},
      {0, "", false, "", "", 0},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // Empties the history, so the numbers in each case count from 1 whatever the case before it
    // stored.
    core().src.hist_total = 0;
    // The history is filled through SRCHIS itself, which stores ordinary lines as a side effect of
    // checking them.
    for (int i = 1; i <= c.held; ++i) {
      char buf[16];
      std::string cmd = "cmd " + std::to_string(i);
      Fstr f(buf);
      f.set(cmd);
      int32_t n = static_cast<int32_t>(cmd.size());
      SRCHIS(f, n);
    }
    char buf[64];
    Fstr line(buf);
    line.set(c.typed);
    int32_t length = Fstr(c.typed).len();
    testing::internal::CaptureStdout();
    // SRCHIS replaces the line and its length in place. A true result means the request was
    // answered on the screen and there is nothing to execute.
    bool again = SRCHIS(line, length);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(again, c.read_again);
    // Just the first length characters count; the rest of the buffer is not part of the line.
    EXPECT_EQ(std::string(buf, static_cast<size_t>(length)), c.line);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(core().src.hist_total, c.stored);
  }
}

TEST_F(QexSrcGet, HistoryHelpAndLongCommands) {
  char buf[400];
  Fstr line(buf);
  line.set("^/");
  int32_t length = 2;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(SRCHIS(line, length));
  std::string out = testing::internal::GetCapturedStdout();
  // The heading has 29 characters and two line ends follow it, which makes 31.
  EXPECT_EQ(out.substr(0, 31), "Command line history options:\n\n");
  EXPECT_NE(out.find("        ^n{:c}   - redo command number \"n\", apply optional edit \"c\" first\n"), std::string::npos);
  // Stored commands are cut to 256 characters.
  std::string big(300, 'z');
  line.set(big);
  length = 300;
  SRCHIS(line, length);
  line.set("^^");
  length = 2;
  // A recalled command is echoed, so the output is caught here merely to keep it off the test log.
  testing::internal::CaptureStdout();
  SRCHIS(line, length);
  testing::internal::GetCapturedStdout();
  // The buffer has room for all 300 characters, so the 256 comes from the stored copy and not from
  // the caller's field.
  EXPECT_EQ(length, 256);
}

TEST_F(QexSrcGet, WatchFileRecords) {
  // Text outside the marks is dropped, so "second" loses its prefix and suffix. Records without
  // text come out as a single blank rather than being skipped. The menu pick text does not appear,
  // and the record that is not closed gives nothing.
  write("w.wat",
        "noise before\n"
        "|> first command <|\n"
        "|>> a menu pick <<|\n"
        "|><|\n"
        "|>*  1 2 *<|\n"
        "prefix |> second <| suffix\n"
        "|>  <|\n"
        "|> unclosed\n");
  int32_t st = 0;
  SRCWAT(Fstr("w.wat"), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(core().src.filtyp, kSrcWatch);
  EXPECT_EQ(qextest::pieces(), (Pieces{"first command", " ", "second", " ", "<end>"}));
  // Coordinate records only when they are allowed.
  int32_t unit = 0;
  LUNGET(unit);
  MOPEN(unit, Fstr("w.wat"), 1, st);
  char buf[64];
  int32_t length = 0;
  // The coordinate record now shows up between its neighbours. One blank after the opening mark is
  // removed, which is why "  1 2 " comes back as " 1 2".
  const Pieces want = {"first command", " ", " 1 2", "second", " "};
  for (const std::string& w : want) {
    SRCRDW(unit, 1, Fstr(buf), length, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(length)), w);
  }
  SRCRDW(unit, 1, Fstr(buf), length, st);
  // The unclosed record is passed over and the read reaches the end of the file, reported as -1.
  EXPECT_EQ(st, -1);
  // The unit came from LUNGET, so it has to go back once the direct reads are done.
  LUNGIV(unit);
  SRCWAT(Fstr("none.wat"), st);
  EXPECT_EQ(st, -1);
}

// A scripted menu manager: each call takes the next answer.
struct MenuAnswer {
  // The id of the menu picked from, -99 for a cancel, or 0 where the wait itself did not succeed.
  int32_t picked;
  const char* line;
  int32_t status;
};
// Refilled by the test before each read and emptied from the front by scripted_menu. The order of
// the entries is therefore the order of the waits.
std::deque<MenuAnswer> answers;
int restarts = 0;
std::vector<int32_t> ended;  // the menus ended, in order; -1 marks a restart

// Stands in for the wait on a menu. Once the script has run out it answers with status -1, so a
// reader that asks too often sees a failed wait instead of a stale answer. The count check holds
// the reader to one menu on display.
void scripted_menu(const int32_t& count, const int32_t*, int32_t& picked, Fstr line, int32_t& length, int32_t& status) {
  EXPECT_EQ(count, 1);
  MenuAnswer a = answers.empty() ? MenuAnswer{0, "", -1} : answers.front();
  if (!answers.empty()) answers.pop_front();
  picked = a.picked;
  line.set(a.line);
  length = Fstr(a.line).len();
  status = a.status;
}

TEST_F(QexSrcGet, ScreenMenuSource) {
  core().hooks.menu_manager = scripted_menu;
  // Counts the restart, logs it in the same list as the ended menus so that their order can be
  // checked, and hands out a new id.
  core().hooks.menu_start = [](int32_t& id, Fstr, Fstr, const int32_t&, int32_t& status) {
    ++restarts;
    ended.push_back(-1);
    id = 1000002;  // the display's record is a new one
    status = 0;
  };
  core().hooks.menu_end = [](const int32_t& id, const int32_t&) { ended.push_back(id); };
  restarts = 0;
  ended.clear();
  // A pulldown menu level, as the menu code opens one.
  SRCPSH();
  // A reference to the current level's block, so the checks on s further down see what the reader
  // has changed.
  SourceBlock& s = core().src;
  s.filtyp = kSrcPulldown;
  s.qalpha = 1;
  s.menuid = 1000001;
  s.menu_start = s.menu_shown = s.depth;
  THRTYP(kSrcPulldown, s.menuid);
  // A pick of -99, or a wait that ends -99 (the end of a key menu's input), cancels.
  answers = {{1000001, "pick one", 0}, {-99, "", 0}, {0, "", -99}, {0, "", -1}, {1000002, "after retry", 0}};
  // Four pieces use up five answers. The status -1 gives no piece: it makes the reader end menu
  // 1000001, start the menu again and wait once more, and that second wait returns "after retry".
  EXPECT_EQ(qextest::pieces(4), (Pieces{"pick one", "&RETURN", "&RETURN", "after retry"}));
  EXPECT_EQ(restarts, 1);
  // The failed wait's display is ended before the menu is put up again: only the new
  // display's record stays in use.
  EXPECT_EQ(ended, (std::vector<int32_t>{1000001, -1}));
  EXPECT_EQ(s.menuid, 1000002);
  // With pinact filled in, a cancel gives two pieces: &RETURN first, then this text with a blank
  // before it.
  s.pinact.f().set("cleanup 'x'");
  answers = {{-99, "", 0}};
  EXPECT_EQ(qextest::pieces(2), (Pieces{"&RETURN", " cleanup 'x'"}));
  // Two failures in a row lose the source: all input stops, a new terminal thread reads on.
  answers = {{0, "", -1}, {0, "", -1}};
  testing::internal::CaptureStdout();
  int32_t st = 0;
  SRCGET(st);
  std::string out = testing::internal::GetCapturedStdout();
  // The value -2 tells the caller that the source was lost, which differs from the -1 that other
  // reads give at their end.
  EXPECT_EQ(st, -2);
  EXPECT_EQ(out,
            "QEX ERROR - Unable to get input from menu\n"
            "QEX ERROR - Input source lost, executing &STOP directive\n");
  EXPECT_EQ(core().src.filtyp, kSrcTerminal);
  // Depth 1 shows that the menu level and what lay under it are gone, not merely that the top
  // level changed type.
  EXPECT_EQ(core().src.depth, 1);
}

// Without a terminal the reader hands back QUIT as an ordinary command with status 0, so the
// caller gets a command to run instead of waiting for input that cannot come.
TEST_F(QexSrcGet, NoTerminalGivesQuit) {
  core().line.no_terminal = 1;
  int32_t st = 0;
  SRCGET(st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(qextest::current(), "QUIT");
}

TEST_F(QexSrcGet, CommentCut) {
  const std::pair<const char*, const char*> cases[] = {
      {"a /* b", "a"}, {"/* x", ""}, {"a  b   /*", "a  b"}, {"none", "none"}, {"$$$00001 /* x", "$$$00001"}};
  for (const auto& [in, want] : cases) {
    char buf[32];
    Fstr f(buf);
    f.set(in);
    int32_t length = Fstr(in).len();
    SRCUNC(f, length);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(length)), want) << in;
  }
}

TEST_F(QexSrcGet, ReopeningAFileShortenedUnderneath) {
  write("r.qex", "one\ntwo\nthree\n");
  // Plain reading is needed here, because a cached file stays open and would not have to find its
  // place again.
  core().kf.caching_off = 1;
  ASSERT_EQ(run("r"), 0);
  EXPECT_EQ(qextest::pieces(2), (Pieces{"one", "two"}));
  // The file has to be closed before it is rewritten. Two lines have been read, so SRCROP must
  // skip two, and the new text has just one.
  SRCCA();
  write("r.qex", "one\n");
  testing::internal::CaptureStdout();
  SRCROP();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "QEX ERROR   - End of file while repositioning QEX file " + full("r.qex") + "\n              line 2 of file " +
                full("r.qex") + "\nQEX WARNING - Resetting QEX input source to &TTY\n");
  EXPECT_EQ(core().src.filtyp, kSrcTerminal);
  EXPECT_EQ(OPENFILES(), 0);
}

TEST_F(QexSrcGet, StationFile) {
  int32_t st = 0;
  SRCSTA(Fstr("st.qex"), Fstr("one two"), st);
  EXPECT_EQ(st, -1);  // absent: no message
  // The same call succeeds once the file exists under the station directory, so the -1 above came
  // from the missing file and not from the arguments.
  write("home/qex/station/st.qex", "station line\n");
  SRCSTA(Fstr("st.qex"), Fstr("one two"), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(core().line.args.trim(), "one two");
  EXPECT_EQ(qextest::pieces(), (Pieces{"station line", "<end>"}));
}

TEST_F(QexSrcGet, TerminalLevelSharesTheScope) {
  write("t.qex", "x\n");
  ASSERT_EQ(run("t"), 0);
  int32_t scope = 0, inner = 0;
  // The scope is read before and after the terminal level is pushed. Equal numbers mean that
  // commands typed there see the symbols of the file that was interrupted.
  SYMCSC(scope);
  SRCTTY();
  SYMCSC(inner);
  EXPECT_EQ(inner, scope);
  EXPECT_EQ(core().src.filtyp, kSrcTerminal);
  // The first terminal is level 1, the file level 2 and the new terminal level 3.
  EXPECT_EQ(core().src.depth, 3);
  EXPECT_EQ(core().thr.ty[0], kSrcTerminal);
  SRCRTN();
  EXPECT_EQ(core().src.filtyp, kSrcFile);
  // The file had not been read before the interruption, so its one line must still come.
  EXPECT_EQ(qextest::pieces(), (Pieces{"x", "<end>"}));
}

// Starts at -1, a value the hook is not expected to pass, so a hook that was not called cannot be
// taken for one called with 0.
int aborted = -1;

TEST_F(QexSrcGet, DataBlockOfAnEndedLevelIsAborted) {
  write("d.qex", "x\n");
  ASSERT_EQ(run("d"), 0);
  core().hooks.data_end = [](const int32_t& run) { aborted = run; };
  core().line.data_active = 1;
  // Ties the block to the file's level. Ending that level with SRCRTN then has to end the block
  // too, and the hook's 0 says that it is not to be run.
  core().line.data_depth = core().src.depth;
  aborted = -1;
  SRCRTN();
  EXPECT_EQ(aborted, 0);
}

TEST_F(QexSrcGet, CommandCacheLevel) {
  int32_t st = 0;
  SRCWRC(Fstr("queued"), 6, st);
  SRCCSH();
  SRCCSH();  // already the cache
  EXPECT_EQ(core().src.depth, 2);
  EXPECT_EQ(core().thr.ty[0], kSrcCache);
  // Asks for exactly one piece, because a further read would find the cache empty and move on by
  // itself, leaving nothing for the next call to show.
  EXPECT_EQ(qextest::pieces(1), (Pieces{"queued"}));
  // The queued line has been read, so the cache level is dropped and the depth goes from 2 back to
  // 1.
  src_flush_cache_if_empty();
  EXPECT_EQ(core().src.filtyp, kSrcTerminal);
  EXPECT_EQ(core().src.depth, 1);
}

// Answers for the server link through call slot 73, where 1 means that the link is open.
int32_t iac_open() { return 1; }

TEST_F(QexSrcGet, RequestLines) {
  // A request line pending for the terminal reader runs in a new request thread.
  SRCIAC(Fstr("remote command"));
  int32_t st = 0;
  SRCGET(st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(qextest::current(), "remote command");
  // Thread numbers count from 1 and the name table from 0, hence the subtraction.
  EXPECT_EQ(core().thr.name[static_cast<size_t>(THRCUR() - 1)].str(), "iac_thread0002");
  EXPECT_EQ(core().src.filtyp, kSrcCache);
  EXPECT_EQ(core().src.from_request, 1);
  // With no terminal and an open server link, the terminal becomes a request source.
  THRREM(2);
  THRTTY();
  core().line.no_terminal = 1;
  // This registration makes the difference from the QUIT case: there is no terminal here either,
  // but the link is open, so the line comes from iac_read.
  CALL_SetCall(BASE_Call(73, slot_routine(&iac_open)));
  core().hooks.iac_read = [](Fstr line, int32_t& length) {
    line.set("from the dispatcher");
    length = 19;
  };
  SRCGET(st);
  // The slot is cleared right after the read, so that a later test does not find a link still
  // open.
  CALL_SetCall(BASE_Call(73, nullptr));
  EXPECT_EQ(qextest::current(), "from the dispatcher");
  EXPECT_EQ(core().src.filtyp, kSrcTerminal);
}

TEST_F(QexSrcGet, TabletMenuCell) {
  SRCPSH();
  core().src.filtyp = kSrcTablet;
  // Marks the tablet level as having a menu, which makes the reader take its line from menu_cell.
  core().src.qmenu = 1;
  core().hooks.menu_cell = [](Fstr line, int32_t& length) {
    line.set("cell 7");
    length = 6;
  };
  testing::internal::CaptureStdout();
  EXPECT_EQ(qextest::pieces(1), (Pieces{"cell 7"}));
  // The prompt is shown even though the line comes from the menu hook.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "* ");
}

}  // namespace
