// The entry routines behind the base slots, in one process with the interpreter's routines
// registered: the program's lines and the end of terminal input, prompts, start-up macros,
// QEX tools, the command cache, the terminal push, requests served for the line engine, the
// interpreter's release.
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "entry_fixture.h"
#include "fake_handlers.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "qex/core.h"
#include "qex/dirsys.h"
#include "qex/encsys.h"
#include "qex/entry.h"
#include "qex/kfile.h"
#include "qex/reserved.h"
#include "qex/srcsys.h"
#include "qex/strlist.h"

namespace {

using qextest::captured;
using qextest::EntryTest;
using qextest::next_line;
using qextest::shown_prompts;

// Takes exactly `length` characters from the fixed line field, so what lies beyond the current
// length is not compared.
std::string current() {
  const qex::LineBlock& l = qex::core().line;
  return std::string(l.line.c, static_cast<size_t>(l.length));
}

// The placeholder keeps back() off an empty vector, which would be undefined, and makes a prompt
// that was not shown readable in the failure message.
std::string last_prompt() { return shown_prompts().empty() ? std::string("<none>") : shown_prompts().back(); }

// ---- lines and the end of terminal input ----------------------------------------------------

TEST_F(EntryTest, TerminalLinesThenEndOfInputWithTheEndFlag) {
  // The middle line is empty on purpose: it has to come back as an empty line with end flag 0,
  // distinct from the end of input.
  feed("first\n\nthird\n");
  std::string out = captured([] {
    EXPECT_EQ(next_line().line, "first");
    auto empty = next_line();
    EXPECT_EQ(empty.line, "");
    EXPECT_EQ(empty.end, 0);
    EXPECT_EQ(next_line().line, "third");
    // Terminal input ends: the end-of-input line, and the reader is told so every time.
    for (int i = 0; i < 2; ++i) {
      // The second pass shows that the end flag is not used up by the first read that reports it.
      auto r = next_line();
      EXPECT_EQ(r.line, "QUIT");
      EXPECT_EQ(r.end, 1);
    }
  });
  // The end-of-input line is also echoed to standard output, which is why the reads above are
  // captured.
  EXPECT_NE(out.find("QUIT"), std::string::npos) << out;
}

TEST_F(EntryTest, EndOfInputLineIsTheOneSet) {
  // One character without a terminator; the length given to Fstr marks where it ends.
  const char mark[1] = {'\x01'};
  QEXEOF(Fstr(const_cast<char*>(mark), 1));
  // SetUp fed an empty input, so this first read already meets the end and returns the line just
  // set.
  auto r = next_line();
  EXPECT_EQ(r.line, "\x01");
  EXPECT_EQ(r.end, 1);
  char saved[129];
  // The same line can be read back under item 5006, here as NUL-terminated text.
  qex::qexchsC(5006, saved);
  EXPECT_EQ(std::string(saved), "\x01");
}

TEST_F(EntryTest, MacroLinesComeFirstAndCarryNoEndFlag) {
  // The blank line in the macro is skipped, so "beta" follows "alpha" directly. At the terminal an
  // empty line is handed to the program instead.
  write("m.qex", "alpha\n\nbeta\n");
  int32_t st = 0;
  // The bare name finds m.qex because SetUp made the private directory the current one.
  qex::SRCFIL(Fstr("m"), Fstr(""), st);
  ASSERT_EQ(st, 0);
  feed("typed\n");
  captured([] {
    auto a = next_line();
    EXPECT_EQ(a.line, "alpha");
    EXPECT_EQ(a.end, 0);
    EXPECT_EQ(next_line().line, "beta");
    auto t = next_line();
    EXPECT_EQ(t.line, "typed");
    EXPECT_EQ(t.end, 0);
    // The end of the macro alone raises no flag: reading moves on to the terminal, and the flag
    // comes once that is exhausted too.
    EXPECT_EQ(next_line().end, 1);
  });
}

TEST_F(EntryTest, NoTerminalIsTheEndOfInputToo) {
  feed("never read\n");
  ::QEXNTT();
  // The fed line is waiting but must stay unread while the terminal is switched off; the read
  // after QEXYTT shows it was not consumed.
  for (int i = 0; i < 2; ++i) {
    auto r = next_line();
    EXPECT_EQ(r.line, "QUIT");
    EXPECT_EQ(r.end, 1);
  }
  qex::QEXYTT();
  EXPECT_EQ(next_line().line, "never read");
}

TEST_F(EntryTest, NulTerminatedReader) {
  feed("hello there\n");
  // Seven characters plus the terminator: "hello there" is cut to "hello t". The rest of the line
  // is dropped, since the next read already returns 1 for the end of input.
  char buf[8];
  EXPECT_EQ(qex::rdlineC(buf, 7), 0);
  EXPECT_STREQ(buf, "hello t");
  captured([&] { EXPECT_EQ(qex::rdlineC(buf, 7), 1); });
  EXPECT_STREQ(buf, "QUIT");
}

// ---- prompts ----------------------------------------------------------------------------------

TEST_F(EntryTest, PromptForms) {
  // The set-up lambdas capture nothing, so each converts to a plain function pointer.
  struct Case {
    const char* name;
    void (*setup)();
    const char* shown;
  };
  const Case cases[] = {
      {"plain", [] { qex::QEXPRM(Fstr("Cell Size")); }, "Cell Size:"},
      {"empty", [] { qex::QEXPRM(Fstr("")); }, ":"},
      {"saved empty",
       [] {
         // A saved prompt takes the place of the program's prompt. With length 0 nothing is shown,
         // not even the colon that an empty program prompt still gets.
         qex::QEXPRM(Fstr("Cell Size"));
         qex::QEXSPR(Fstr(""), 0);
       },
       ""},
      {"restored",
       [] {
         qex::QEXPRM(Fstr("Cell Size"));
         qex::QEXSPR(Fstr(""), 0);
         // Dropping the saved prompt brings back the program's own, which was kept meanwhile.
         qex::QEXRPR();
       },
       "Cell Size:"},
      {"saved question", [] { qex::QEXSPR(Fstr("Continue? "), 10); }, "Continue?"},
      {"saved with a shorter length", [] { qex::QEXSPR(Fstr("Continue? "), 4); }, "Cont"},
      {"data block",
       [] {
         qex::QEXPRM(Fstr("Cell Size"));
         qex::core().line.data_active = 1;
       },
       "(&DATA) Cell Size:"},
      {"test mode",
       [] {
         qex::QEXPRM(Fstr("Cell Size"));
         qex::core().eng.test = 1;
       },
       "(&TEST) Cell Size:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one interpreter, so each starts from cleared flags. Otherwise the prompt
    // saved by "saved empty" would still hide the one "plain text" cases set, and the &DATA mark
    // would carry over into the test mode case.
    qex::core().ent.saved_flag = 0;
    qex::core().line.data_active = 0;
    qex::core().eng.test = 0;
    c.setup();
    ::QEXDPR();
    EXPECT_EQ(last_prompt(), c.shown);
  }
  // SetUp assigns a fresh line block but does not itself assign the engine block, so the test flag
  // is put back by hand.
  qex::core().line.data_active = 0;
  qex::core().eng.test = 0;
}

TEST_F(EntryTest, EmptyPromptKeepsItsOldCharacters) {
  qex::QEXPRM(Fstr("Cell Size"));
  qex::QEXPRM(Fstr("   "));
  // Emptiness is held in the length alone. Code that looks at the characters would still see the
  // previous prompt.
  EXPECT_EQ(qex::core().ent.prompt_length, 0);
  EXPECT_EQ(qex::core().ent.prompt.str(), "Cell Size");
}

TEST_F(EntryTest, TimeStampBeforeThePromptOnceOrAlways) {
  // regex_match needs the whole prompt to fit: a time, two numbers with two decimals, a whole
  // number, then the prompt text.
  const std::regex stamped(R"(\d\d:\d\d:\d\d \d+\.\d\d \d+\.\d\d \d+ Grid Size:)");
  qex::QEXPRM(Fstr("Grid Size"));
  // The first display uses this flag up, so the second one has no stamp. The `stamps` flag stays
  // set, which is why its check comes after two displays.
  qex::core().ent.stamp_once = 1;
  ::QEXDPR();
  EXPECT_TRUE(std::regex_match(last_prompt(), stamped)) << last_prompt();
  ::QEXDPR();
  EXPECT_EQ(last_prompt(), "Grid Size:");
  qex::core().ent.stamps = 1;
  ::QEXDPR();
  ::QEXDPR();
  EXPECT_TRUE(std::regex_match(last_prompt(), stamped)) << last_prompt();
}

// A command sets its prompt with PRMSTR; the interpreter keeps it and shows it with ": ",
// without the shown text coming back as the program's prompt; the continuation prompt stays
// the terminal's own.
TEST_F(EntryTest, CommandPromptGoesToTheInterpreter) {
  PRMSTR(Fstr("Grid Origin (x, y)"), -1);
  EXPECT_EQ(qex::core().ent.prompt.str(), "Grid Origin (x, y)");
  feed("1 2\n");
  // Reading the line is what shows the prompt; record_prompt notes it during this call.
  EXPECT_EQ(next_line().line, "1 2");
  EXPECT_EQ(last_prompt(), "Grid Origin (x, y):");
  EXPECT_EQ(qex::core().ent.prompt.str(), "Grid Origin (x, y)");
  PRMSTR(Fstr("/&"), 1);
  EXPECT_EQ(qex::core().ent.prompt.str(), "Grid Origin (x, y)");
}

// ---- start-up macros --------------------------------------------------------------------------

TEST_F(EntryTest, StartupMacroFromTheStartupDirectories) {
  write("home/qex/startup/ENTRYTEST.QEX", "from startup\n");
  write("home/qex/startup/SITED.QEX", "main copy\n");
  write("home/qex/startup/site/SITED.QEX", "site copy\n");
  // A decoy: start-up macros come from the start-up directories, so this copy must not win. Of the
  // two SITED.QEX files the one under site is taken first.
  write("ENTRYTEST.QEX", "from the current directory\n");
  struct Case {
    const char* name;
    const char* first;
  };
  for (const Case& c : {Case{"ENTRYTEST.QEX", "from startup"}, Case{"SITED.QEX", "site copy"}}) {
    SCOPED_TRACE(c.name);
    ::QEXSTU(Fstr(c.name));
    EXPECT_EQ(qex::core().src.filtyp, qex::kSrcFile);
    EXPECT_EQ(next_line().line, c.first);
    // One more read runs off the end of the macro, so the next case does not start inside it. It
    // is captured because the empty terminal input makes it echo the end-of-input line.
    captured([] { next_line(); });
  }
}

TEST_F(EntryTest, MissingStartupMacroIsNoError) {
  // A file of that name in the current directory must not be picked up.
  write("NOSUCH.QEX", "never run from here\n");
  std::string out = captured([] { ::QEXSTU(Fstr("NOSUCH.QEX")); });
  EXPECT_EQ(out, "");
  // Depth 1 with the terminal as source means that no level was pushed.
  EXPECT_EQ(qex::core().src.depth, 1);
  EXPECT_EQ(qex::core().src.filtyp, qex::kSrcTerminal);
  EXPECT_EQ(MESSEV(), 0);
}

TEST_F(EntryTest, EncodedStartupMacroWinsOverThePlainOne) {
  write("home/qex/startup/boot.qex", "plain\n");
  write("boot.src", "encoded\n");
  int32_t st = 0;
  // Writes the encoded form beside the plain boot.qex, so the lookup of "boot" without an
  // extension has both to choose from.
  qex::ENCFIL(Fstr("boot.src"), Fstr(full("home/qex/startup/boot.eqf")), Fstr(""), st);
  ASSERT_EQ(st, 0);
  qex::qexstuC("boot");
  EXPECT_EQ(next_line().line, "encoded");
}

// ---- QEX tools ----------------------------------------------------------------------------------

TEST_F(EntryTest, CommandAsQexTool) {
  write("home/qex/atool/mytool.qex", "&type tool\n");
  write("home/qex/atool/other.qex", "&type other\n");
  // "other" exists twice; the copy in the subdirectory named after the program in lower case is
  // preferred to the general one.
  write("home/qex/atool/entrytest/other.qex", "&type own\n");
  struct Case {
    const char* command;
    int32_t status;
    std::string line;  // the current line after a lookup that found the tool
  };
  // A tool that is found turns the command into a &RUN line with the full path and the arguments:
  // "mytool a b" becomes "&RUN <path>/mytool.qex a b". Leading blanks are dropped.
  const Case cases[] = {
      {"mytool a b", 0, "&RUN " + full("home/qex/atool/mytool.qex") + " a b"},
      {"   mytool", 0, "&RUN " + full("home/qex/atool/mytool.qex")},
      {"other x", 0, "&RUN " + full("home/qex/atool/entrytest/other.qex") + " x"},
      {"sub/mytool a b", -1, ""},
      {"nosuch a b", -1, ""},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    qex::core().src.reread = 0;
    qex::core().eng.post_skip = 0;
    // 99 is neither of the two results, so a status left unset would be noticed.
    int32_t status = 99;
    ::QEXATL(Fstr(c.command), status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(qex::core().src.reread, c.status == 0 ? 1 : 0);
    EXPECT_EQ(qex::core().eng.post_skip, c.status == 0 ? 1 : 0);
    if (c.status == 0) {
      EXPECT_EQ(current(), c.line);
      // The next raw line is that one.
      int32_t st = 0;
      // The lookup does not run the tool; it leaves the &RUN line to be read again. This read
      // delivers it and clears the mark, so it is delivered once.
      qex::SRCGET(st);
      EXPECT_EQ(current(), c.line);
      EXPECT_EQ(qex::core().src.reread, 0);
    }
  }
  EXPECT_EQ(qex::qexatlC("mytool"), 0);
  // mytool does exist in the tool directory, so the failure comes from the slash in the name.
  EXPECT_EQ(qex::qexatlC("./mytool"), -1);
}

// Right-aligns a name in 19 columns: "alpha" gets 14 blanks. The name must not exceed 19
// characters, because the unsigned subtraction would wrap round to a huge count.
std::string right19(const std::string& name) { return std::string(19 - name.size(), ' ') + name; }

TEST_F(EntryTest, ToolListingFourPerLine) {
  // The two gamma files give one entry, beta.QEX counts despite its upper-case extension, and the
  // .txt and .eqf files are left out.
  for (const char* f : {"alpha.qex", "beta.QEX", "gamma.vad", "gamma.qex", "delta.qex", "eps.qex", "zeta.txt",
                        "hidden.eqf"})
    write(std::string("home/qex/atool/") + f, "\n");
  write("home/qex/atool/sub.qex/inner.qex", "\n");  // a directory is no tool
  write("home/qex/atool/entrytest/own.qex", "\n");
  write("home/qex/atool/entrytest/another.qex", "\n");
  std::string out = captured([] { ::QEXLAT(Fstr(""), 0); });
  // The program's own directory comes first, and names are sorted within each directory ("another"
  // was written after "own"). The fifth general name, gamma, starts a new row.
  const std::string expected = "\nATOOL directory " + full("home/qex/atool/entrytest") + "\n" + right19("another") +
                               " " + right19("own") + "\n\nATOOL directory " + full("home/qex/atool") + "\n" +
                               right19("alpha") + " " + right19("beta") + " " + right19("delta") + " " +
                               right19("eps") + "\n" + right19("gamma") + "\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(qex::core().lst.count, 0);
  // A prefix narrows the listing; a directory with nothing to show shows nothing.
  out = captured([] { qex::qexlatC("g"); });
  // No tool of the program's own begins with "g", so that directory's heading is left out as well.
  EXPECT_EQ(out, "\nATOOL directory " + full("home/qex/atool") + "\n" + right19("gamma") + "\n");
}

// ---- the command cache and the terminal push --------------------------------------------------

TEST_F(EntryTest, CommandCacheLinesComeNext) {
  ::QEXLIN(Fstr("cached one"));
  qex::qexlinC("cached two");
  EXPECT_EQ(qex::core().src.filtyp, qex::kSrcCache);
  feed("typed\n");
  EXPECT_EQ(next_line().line, "cached one");
  EXPECT_EQ(next_line().line, "cached two");
  EXPECT_EQ(next_line().line, "typed");
  std::string out = captured([] {
    // No line is read between these calls, so the cache fills up and the message appears within
    // the eleven.
    for (int i = 1; i <= 11; ++i) ::QEXLIN(Fstr("line " + std::to_string(i)));
  });
  EXPECT_NE(out.find("Command cache full"), std::string::npos) << out;
}

TEST_F(EntryTest, TerminalPushAndPopAroundTty) {
  // A reference, so the checks below see the levels as the calls change them.
  qex::SourceBlock& s = qex::core().src;
  write("m.qex", "one\n");
  int32_t st = 0;
  qex::SRCFIL(Fstr("m"), Fstr(""), st);
  const int32_t depth = s.depth;
  // Without the &TTY request nothing happens.
  ::QEXTTD();
  ::QEXTTX();
  EXPECT_EQ(s.depth, depth);
  // The request flag arms the pair: QEXTTD pushes a terminal level, and QEXTTX pops it and clears
  // the flag.
  qex::core().ent.tty_request = 1;
  ::QEXTTD();
  EXPECT_EQ(s.depth, depth + 1);
  EXPECT_EQ(s.filtyp, qex::kSrcTerminal);
  ::QEXTTX();
  EXPECT_EQ(s.depth, depth);
  EXPECT_EQ(s.filtyp, qex::kSrcFile);
  EXPECT_EQ(qex::core().ent.tty_request, 0);
  // A level pushed since is not popped.
  qex::core().ent.tty_request = 1;
  ::QEXTTD();
  ::QEXLIN(Fstr("cached"));
  std::string out = captured([] {
    // The refusal to pop is reported under this trace, so it is switched on just around the call.
    qex::set_trace(qex::Trace::gen, true);
    ::QEXTTX();
    qex::set_trace(qex::Trace::gen, false);
  });
  EXPECT_NE(out.find("not popping TTY (QEXTTX)"), std::string::npos) << out;
  EXPECT_EQ(s.filtyp, qex::kSrcCache);
}

TEST_F(EntryTest, MenuSourceWordAndSmallQueries) {
  ::QEXCHK();
  EXPECT_EQ(qex::core().ent.menu_source, 0);
  qex::core().src.filtyp = qex::kSrcMatrix;
  ::QEXCHK();
  EXPECT_EQ(qex::core().ent.menu_source, 1);
  // The source type was forced without pushing a level, so it is put back by hand before the
  // queries.
  qex::core().src.filtyp = qex::kSrcTerminal;
  EXPECT_EQ(qex::qexinfC(1), qex::kSrcTerminal);
  EXPECT_EQ(qex::qexinfC(2), 1);
  EXPECT_EQ(qex::qexinfC(3), 1);
  int32_t untouched = 77;
  // A query number that is not known leaves the caller's variable as it was.
  qex::QEXINF(4, untouched);
  EXPECT_EQ(untouched, 77);
  ::QEXPRG(Fstr("TOVRAN"));
  Ftext<32> name;
  ::QEXGPR(name);
  EXPECT_EQ(name.str(), "TOVRAN");
  ::QEXNTT();
  EXPECT_EQ(qex::core().line.no_terminal, 1);
}

TEST_F(EntryTest, RandomSeed) {
  int32_t seed = 0, status = 0;
  qex::QEXRDM(seed, status);
  // Status 1 tells that no seed has been set; after QEXRDS the seed comes back with status 0.
  EXPECT_EQ(status, 1);
  qex::QEXRDS(42);
  EXPECT_EQ(qex::core().eng.settings_changed, 1);
  qex::QEXRDM(seed, status);
  EXPECT_EQ(seed, 42);
  EXPECT_EQ(status, 0);
}

// ---- requests served for the line engine -------------------------------------------------------

// "&GETPOINT code [mode]" asks the program for request `code` and reports what came back.
void ask_host(const int32_t&, int32_t& st) {
  qex::FaultBlock& f = qex::core().eng.fault;
  st = 0;
  // The handler runs twice per directive. The first call, with the flag clear, fills in the
  // request and asks to be resumed; once it is served, the second call finds the flag set, clears
  // it and reports.
  if (f.flag) {
    f.flag = 0;
    // The order of the inserts matters: status, text and value fill %1%, %2% and %3%.
    MESINT(f.status);
    meschrC(std::string(f.text.c, static_cast<size_t>(f.text_length)).c_str(), 0);
    MESDBL(f.x, -1);
    informC("served: status %1% text [%2%] value %3%", -1);
    return;
  }
  int32_t code = std::atoi(qextest::fake::next_word().c_str());
  f.mode = std::atoi(qextest::fake::next_word().c_str());
  // Recognisable starting values: a request that does not touch the text or the status reports
  // "pizza" or 12345 unchanged, as request 4 does for both.
  f.text.f().set("pizza");
  f.text_length = 5;
  f.x = 0;
  f.status = 12345;
  f.flag = 1;
  f.request = code;
  f.state = qex::kStateGetp;
  f.resume = 1;
}

TEST_F(EntryTest, RequestsAreServedBeforeTheLineIsReturned) {
  qex::set_directive_handler(41, ask_host);
  write("r.qex",
        "&getpoint 1\n&getpoint 2 0\n&getpoint 2 -12\n&getpoint 2 -109\n&getpoint 3\n&getpoint 4\n"
        "&getpoint 5\n&getpoint 6\ndone\n");
  int32_t st = 0;
  qex::SRCFIL(Fstr("r"), Fstr(""), st);
  // A single read serves all eight requests, and the program receives just the ordinary line after
  // them.
  std::string out = captured([] { EXPECT_EQ(next_line().line, "done"); });
  // The handler table outlives the test, so the entry is cleared for the tests that follow in this
  // process.
  qex::set_directive_handler(41, nullptr);
  // One line per directive, in file order. Request 2 shows the effect of the mode: -12 gives
  // status -27, while 0 and -109 give 9997.
  const std::string expected =
      "served: status 0 text ['double cheese', with olives, mushrooms, and tomatoes] value 0\n"
      "served: status 9997 text [pizza] value 0\n"
      "served: status -27 text [pizza] value 0\n"
      "served: status 9997 text [pizza] value 0\n"
      "served: status 9997 text [pizza] value 0\n"
      "served: status 12345 text [pizza] value 0\n"
      "served: status 9999 text [pizza] value 0\n"
      "served: status -1 text [pizza] value 0\n";
  EXPECT_EQ(out, expected);
}

// ---- the interpreter's start and end ------------------------------------------------------------

TEST_F(EntryTest, ReleaseIsIdempotentAndTheInterpreterStartsAgain) {
  qex::QEXRLS(0);
  // Releasing again, with either argument, or quitting after a release must do no harm; TearDown
  // relies on this too when a test has already released the interpreter.
  qex::QEXRLS(1);
  ::QEXQIT();
  EXPECT_EQ(qex::core().ent.initialised, 0);
  qex::QEXINI();
  // A second start without a release in between must leave the interpreter usable, as the read
  // below checks.
  qex::QEXINI();
  EXPECT_EQ(qex::core().ent.initialised, 1);
  feed("after\n");
  EXPECT_EQ(next_line().line, "after");
}

TEST_F(EntryTest, FileListingAndSort) {
  for (const char* f : {"b.qex", "a.qex", "c.menu", "a.QEX"}) write(std::string("d/") + f, "\n");
  write("d/sub/x", "\n");
  int32_t count = 0, width = 0, st = 9;
  qex::FUNLFI(Fstr("*.qex"), Fstr(full("d")), 1, 1, count, width, st);
  EXPECT_EQ(st, 0);
  // b.qex, a.qex and a.QEX match, since the case of the extension does not count. The width is 1
  // because the names are listed without their extension.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(width, 1);
  // Sorting also merges equal names: the two "a" entries become one, so three entries shrink to
  // two.
  qex::FUNSRT();
  ASSERT_EQ(qex::core().lst.count, 2);
  Ftext<8> e;
  qex::LSTGET(e, 1);
  EXPECT_EQ(e.str(), "a");
  qex::LSTGET(e, 2);
  EXPECT_EQ(e.str(), "b");
  qex::LSTCLR();
  count = 0;
  // With 2 in place of 1 the listing takes directories, and sub is the one there is.
  qex::FUNLFI(Fstr("*"), Fstr(full("d")), 2, 0, count, width, st);
  EXPECT_EQ(count, 1);
  qex::FUNLFI(Fstr("*"), Fstr(full("nothere")), 1, 0, count, width, st);
  // A directory that does not exist is reported through the status.
  EXPECT_EQ(st, -14);
  qex::LSTCLR();
}

TEST_F(EntryTest, FindAlongASearchPath) {
  write("home/qex/startup/boot.qex", "\n");
  char buf[129];
  qex::srcfnsC("boot", 4, buf, 128);
  EXPECT_EQ(std::string(buf), full("home/qex/startup/boot.qex"));
  Ftext<10> shortfield;
  ::SRCFNS(Fstr("boot"), 4, shortfield);
  // A field too short for the path receives its first 10 characters.
  EXPECT_EQ(shortfield.str(), full("home/qex/startup/boot.qex").substr(0, 10));
  qex::srcfnsC("nosuch", 4, buf, 128);
  // A name that is not found gives an empty result.
  EXPECT_STREQ(buf, "");
}

}  // namespace
