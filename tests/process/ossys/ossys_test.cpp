// Operating-system lines (recorded, and really run where the shell matters) and the
// debug-assignment mode with scripted replies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "mobase/lun.h"
#include "mobase/pager.h"
#include "mobase/prog.h"
#include "mobase/slots.h"
#include "ossys/ossys.h"

namespace {

// Feeds operating-system lines to OSEXEC and debug sessions to adebugC, and compares what comes
// out. The first fixture works in a fresh directory with MORVANE_PROGRAM_LOG set, so what a line
// starts is read back as text from a log; one test unsets the variable and lets the shell really
// run. The debug fixture fills this queue, and rdline, installed once as the input routine, hands
// its entries to the session in order. The queue and dbgcmn are global, so the debug SetUp resets
// both before each test.
std::deque<std::string> replies;

// An empty queue answers with end set to 1 and the text QUIT, so a script that is too short still
// ends its session. Some tests rely on this by queuing no QUIT.
void rdline(Fstr line, int32_t& end) {
  if (replies.empty()) {
    line.set("QUIT");
    end = 1;
    return;
  }
  line.set(replies.front());
  replies.pop_front();
  end = 0;
}

// Runs once, ahead of the first test's SetUp, so rdline is in place before a session can ask for a
// line.
struct Source : ::testing::Environment {
  void SetUp() override { CALL_SetCall(BASE_Call(16, slot_routine(&rdline))); }
};
// The initialiser does the registration, before main runs the tests. googletest owns the object
// from then on, so nothing here may delete it.
const auto* const source = ::testing::AddGlobalTestEnvironment(new Source);

// A file that does not exist gives an empty string, which is how run reports that a line started
// nothing.
std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

using base::exists;

// ANAME writes through the first Fstr into full, and the second one reads the same 128 characters
// back.
std::string aname(const std::string& name, int32_t kind) {
  char full[128];
  ANAME(Fstr(name), Fstr(full, 128), kind);
  return Fstr(full, 128).str();
}

// Each test runs in a fresh directory of its own, with "mydir" and "qiro" below it.
class Ossys : public ::testing::Test {
 protected:
  // The resolved test directory, the absolute path of its program log, and the directory to return
  // to afterwards.
  std::string dir, log, home;
  void SetUp() override {
    // Must be a writable array: mkdtemp replaces the six X characters in place.
    char tmpl[] = "/tmp/morvane-ossys-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    char real[4096];
    // Symbolic links are resolved because run compares dir with getcwd, which gives the real path.
    ASSERT_NE(::realpath(tmpl, real), nullptr);
    dir = real;
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    home = here;
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    ::mkdir("mydir", 0755);
    ::mkdir("qiro", 0755);
    std::ofstream("in.txt") << "input line\n";
    // Absolute, so that a line run in mydir still logs to the same file.
    log = dir + "/programs.log";
    ::setenv("MORVANE_PROGRAM_LOG", log.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("MORVANE_PROGRAM_LOG");
    // Leaves the directory before it is removed; otherwise the process would stay in a deleted one
    // and the next getcwd would fail.
    [[maybe_unused]] int rc = ::chdir(home.c_str());
    std::string cmd = "rm -rf '" + dir + "'";
    rc = std::system(cmd.c_str());
  }
  // Runs one line and gives its status, its messages and what was started.
  int32_t run(const std::string& line, const std::string& input, std::string& messages, std::string& started) {
    ::unlink(log.c_str());
    // A value no test expects, so a status that OSEXEC leaves unset shows up as a failure.
    int32_t st = 12345;
    const int32_t depth = DDEPTH();
    ::testing::internal::CaptureStdout();
    OSEXEC(Fstr(line), Fstr(input), st);
    messages = ::testing::internal::GetCapturedStdout();
    // The log was unlinked before the call, so it holds this line's start alone.
    started = slurp(log);
    EXPECT_EQ(DDEPTH(), depth) << "the directory is popped again";
    EXPECT_EQ(LOGDEP(), 0) << "the log section is closed again";
    char cwd[4096];
    EXPECT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // A line such as "QIRO mydir" works in another directory; the process itself must be back in
    // dir when OSEXEC returns.
    EXPECT_EQ(std::string(cwd), dir);
    return st;
  }
};

struct LineCase {
  const char* line;
  const char* input;
  // Expected log; "@" stands for the test directory, "%ZEM%" and "%QIRO%" for the program
  // names and "%DEF%" for the default QIRO directory.
  const char* started;
};

std::string expand(std::string s, const std::string& dir) {
  auto replace = [&s](const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains its own pattern
    // is not expanded again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  };
  replace("%ZEM%", aname("zemexec", -26));
  replace("%QIRO%", aname("qiro", -26));
  replace("%SUBQIRO%", aname("qiro", 0));
  // Comes last, so the program names are already in place. For example "cwd=@/mydir" becomes dir
  // followed by "/mydir".
  replace("@", dir);
  return s;
}

TEST_F(Ossys, RecognisedLinesStartTheirProgramWithAnArgumentVector) {
  // A final "&" gives mode 3 and is dropped from the arguments. Words reach the program
  // unexpanded: "cov1;rm *" stays two arguments. An output redirection is taken apart for QIRO
  // only; with ZEM or a suite command it sends the whole line to OPRSYS, where an input file is
  // appended as a quoted "<".
  const LineCase cases[] = {
      {"zem qiro", "", "PRGEXE mode=1 cwd=%SUBQIRO% stdin=- stdout=- argv=[%QIRO%]\n"},
      {"QIRO mydir > Out.TXT", "", "PRGEXE mode=1 cwd=@/mydir stdin=- stdout=@/Out.TXT argv=[%QIRO%]\n"},
      {"  Qiro   mydir", "in.txt", "PRGEXE mode=1 cwd=@/mydir stdin=@/in.txt stdout=- argv=[%QIRO%]\n"},
      {"ZEM $ZEMHOME/BIN/QIRO mydir", "", "PRGEXE mode=1 cwd=@/mydir stdin=- stdout=- argv=[%QIRO%]\n"},
      {"ZEM arc &", "", "PRGEXE mode=3 cwd=@ stdin=- stdout=- argv=[%ZEM%] [arc]\n"},
      {"ZEM arc", "", "PRGEXE mode=1 cwd=@ stdin=- stdout=- argv=[%ZEM%] [arc]\n"},
      {"   zem   gridline  cov1;rm * ", "in.txt",
       "PRGEXE mode=1 cwd=@ stdin=@/in.txt stdout=- argv=[%ZEM%] [gridline] [cov1;rm] [*]\n"},
      {"$ZEMHOME/BIN/ZEM arc&", "", "PRGEXE mode=3 cwd=@ stdin=- stdout=- argv=[%ZEM%] [arc]\n"},
      {"%ZEMHOME%/BIN/ZEM x y", "", "PRGEXE mode=1 cwd=@ stdin=- stdout=- argv=[%ZEM%] [x] [y]\n"},
      {"zem", "", "PRGEXE mode=1 cwd=@ stdin=- stdout=- argv=[%ZEM%]\n"},
      // The suite's commands run through the shell program.
      {"TOVRAN roads CLASS # # # g 10 ZERO", "",
       "PRGEXE mode=1 cwd=@ stdin=- stdout=- argv=[%ZEM%] [TOVRAN] [roads] [CLASS] [#] [#] [#] [g] [10] [ZERO]\n"},
      {"  salvin  g pts &", "in.txt", "PRGEXE mode=3 cwd=@ stdin=@/in.txt stdout=- argv=[%ZEM%] [salvin] [g] [pts]\n"},
      {"korvel", "", "PRGEXE mode=1 cwd=@ stdin=- stdout=- argv=[%ZEM%] [korvel]\n"},
      {"tovranx a", "", "OPRSYS cwd=@ command=[tovranx a]\n"},
      {"tovran a > b", "", "OPRSYS cwd=@ command=[tovran a > b]\n"},
      // Lines for the command processor, as they stand.
      {"ZEM x > y", "", "OPRSYS cwd=@ command=[ZEM x > y]\n"},
      {"zem qiro < a", "", "OPRSYS cwd=@ command=[zem qiro < a]\n"},
      {"ls < a", "in.txt", "OPRSYS cwd=@ command=[ls < a < '@/in.txt']\n"},
      {"  sort -r   ", "in.txt", "OPRSYS cwd=@ command=[sort -r < '@/in.txt']\n"},
  };
  for (const LineCase& c : cases) {
    std::string messages, started;
    int32_t st = run(c.line, c.input, messages, started);
    EXPECT_EQ(st, 0) << c.line;
    EXPECT_EQ(messages, "") << c.line;
    EXPECT_EQ(started, expand(c.started, dir)) << c.line;
  }
}

TEST_F(Ossys, QiroAloneRunsInTheDefaultDirectory) {
  // The expected result depends on the base library in use, so the default directory is asked for
  // here instead of being written down.
  const std::string def = aname("", -8);
  for (const char* line : {"qiro", "QIRO > listing.txt", "$ZEMHOME/BIN/QIRO"}) {
    std::string messages, started;
    int32_t st = run(line, "", messages, started);
    if (def.empty()) {
      // The base library names no default directory: it cannot be entered.
      EXPECT_EQ(st, -10) << line;
      EXPECT_EQ(messages, "QIRO directory cannot be accessed.\n");
      EXPECT_EQ(started, "");
    } else {
      EXPECT_EQ(st, 0) << line;
      // The blank after the directory keeps a longer path that merely begins with def from
      // matching.
      EXPECT_NE(started.find("cwd=" + def + " "), std::string::npos) << started;
    }
  }
}

TEST_F(Ossys, FailuresRunNothing) {
  std::string messages, started;
  // SetUp creates mydir and qiro but no nodir, so the directory cannot be entered and the program
  // is not started.
  EXPECT_EQ(run("QIRO nodir", "", messages, started), -10);
  EXPECT_EQ(messages, "QIRO directory cannot be accessed.\n");
  EXPECT_EQ(started, "");
  int32_t exists_status = 0;
  AEXIST(Fstr("missing.txt"), exists_status);
  // The status of a missing file is taken from AEXIST. Were it zero, the comparison below could
  // not tell failure from success.
  ASSERT_NE(exists_status, 0);
  EXPECT_EQ(run("ls", "missing.txt", messages, started), exists_status);
  EXPECT_EQ(started, "");
}

TEST_F(Ossys, AnInputFileNameIsNeverReadAsShellSyntax) {
  ::unsetenv("MORVANE_PROGRAM_LOG");
  // Pasted into a command unquoted, or in plain single quotes that its own quote would close, this
  // name could create pwned or pwned2.
  const std::string tricky = "it's; touch pwned $(touch pwned2).txt";
  std::ofstream(tricky) << "kept apart\n";
  int32_t st = 0;
  OSEXEC(Fstr("cat > copy.txt"), Fstr(tricky), st);
  EXPECT_EQ(st, 0);
  // The copy proves that cat really read the oddly named file, not just that the extra commands
  // did not run.
  EXPECT_EQ(slurp("copy.txt"), "kept apart\n");
  EXPECT_FALSE(exists("pwned"));
  EXPECT_FALSE(exists("pwned2"));
  // The line itself is the command processor's: that is what the line is for.
  OSEXEC(Fstr("echo made > made.txt"), Fstr(""), st);
  EXPECT_EQ(slurp("made.txt"), "made\n");
}

// ---- The debug-assignment mode. ----

class OssysDebug : public ::testing::Test {
 protected:
  void SetUp() override {
    // Assignments outlive a session, so without this a test would start with those of the one
    // before.
    dbgcmn.count = 0;
    replies.clear();
    ::unsetenv("ZEM_DEBUG_PASSWORD");
  }
  void TearDown() override { ::unsetenv("ZEM_DEBUG_PASSWORD"); }
  // Appends to the queue and does not clear it: replies a session leaves unread go to the next
  // one.
  std::string session(const char* text, std::initializer_list<const char*> lines) {
    for (const char* l : lines) replies.emplace_back(l);
    ::testing::internal::CaptureStdout();
    // The result is 0 for a refused password too; only the printed text tells the two apart.
    EXPECT_EQ(adebugC(text), 0);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(OssysDebug, PasswordComesFromTheSetting) {
  const std::string refused = "********** PASSWORD NOT ACCEPTED **********\n";
  // No replies are needed for a refusal. Were the mode entered by mistake, the end of input would
  // close it and print the count line, so the comparison would fail.
  EXPECT_EQ(session("debug WRONG", {}), refused);
  EXPECT_EQ(session("debug", {}), refused);
  EXPECT_EQ(session("debug duvudad", {}), refused);  // case counts
  EXPECT_EQ(session("debug DUVUDAD extra", {}), refused);
  EXPECT_EQ(session("debug DUVUDAD", {"QUIT"}), "  0 assignment(s) currently set\n");
  ::setenv("ZEM_DEBUG_PASSWORD", "Open-Sesame", 1);
  // Once the variable is set, the built-in password no longer opens the mode.
  EXPECT_EQ(session("debug DUVUDAD", {}), refused);
  EXPECT_EQ(session("debug Open-Sesame", {"quit"}), "  0 assignment(s) currently set\n");
  ::setenv("ZEM_DEBUG_PASSWORD", "", 1);  // an empty setting closes the mode
  EXPECT_EQ(session("debug ", {}), refused);
  // Both queued quits were read, one by each accepted session, and nothing is left over.
  EXPECT_TRUE(replies.empty());
}

TEST_F(OssysDebug, ScriptedSession) {
  // Names are stored in capitals, while activation lines keep their case and inner blanks. The
  // exact word "list" wins although LISTALL also begins with it, but "l" fits four commands and is
  // refused. "maybe" is no answer to the deletion question, so the following "y" is still taken as
  // the reply.
  std::string out = session("debug DUVUDAD", {
                                                 "set tovran gdb --args  tovran",
                                                 "SET korvel valgrind korvel",
                                                 "set salvin strace salvin",
                                                 "SET",
                                                 "",
                                                 "list tovran",
                                                 "lst brenik",
                                                 "lista",
                                                 "l",
                                                 "frobnicate",
                                                 "set tovran ltrace tovran",
                                                 "clear korvel",
                                                 "maybe",
                                                 "y",
                                                 "clr tovran",
                                                 "n",
                                                 "LISTALL",
                                                 "CLRA now",
                                                 "comm",
                                                 "CLEARALL",
                                                 "list tovran",
                                                 "quit",
                                             });
  // Compared to the letter. The second SET for tovran replaces its entry in place, so LISTALL
  // still shows TOVRAN before SALVIN; the empty line prints nothing.
  EXPECT_EQ(out,
            "Program TOVRAN will now be activated by\n"
            "  >gdb --args  tovran<\n"
            "Program KORVEL will now be activated by\n"
            "  >valgrind korvel<\n"
            "Program SALVIN will now be activated by\n"
            "  >strace salvin<\n"
            "Usage: SET <program> <activation line>\n"
            "Program TOVRAN is activiated by\n"
            "  >gdb --args  tovran<\n"
            "Sorry, but no current debug assignments\n"
            "Program TOVRAN is activiated by\n"
            "  >gdb --args  tovran<\n"
            "Program KORVEL is activiated by\n"
            "  >valgrind korvel<\n"
            "Program SALVIN is activiated by\n"
            "  >strace salvin<\n"
            "Command not unique.  Possible matches are:\n"
            "  LIST  LISTALL  LST  LSTA\n"
            "Unknown command.\n"
            "Program TOVRAN will now be activated by\n"
            "  >ltrace tovran<\n"
            "Program KORVEL is activiated by\n"
            "  >valgrind korvel<\n"
            "     ***** DELETED *****\n"
            "Program TOVRAN is activiated by\n"
            "  >ltrace tovran<\n"
            "Program TOVRAN is activiated by\n"
            "  >ltrace tovran<\n"
            "Program SALVIN is activiated by\n"
            "  >strace salvin<\n"
            "Usage: CLeaRAll\n"
            "Current debug commands:\n"
            "  QUIT  SET  LIST  LISTALL  CLEAR  CLEARALL  LST  LSTA  CLR  CLRA  COMMANDS\n"
            "No debug assignments currently active\n"
            "Sorry, but no current debug assignments\n"
            "  0 assignment(s) currently set\n");
}

TEST_F(OssysDebug, TableLimitAndEndOfInput) {
  std::vector<std::string> lines;
  // One more than the table holds: p1 to p20 are stored and p21 meets the limit.
  for (int k = 1; k <= 21; ++k) lines.push_back("set p" + std::to_string(k) + " run " + std::to_string(k));
  for (const std::string& l : lines) replies.push_back(l);
  ::testing::internal::CaptureStdout();
  adebugC("debug DUVUDAD");  // the input ends without QUIT
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(dbgcmn.count, kDebugAssignments);
  EXPECT_NE(out.find("Sorry, but limit of  20 has be reached\n"), std::string::npos);
  // The closing line is 32 characters long, with the count right-aligned in three columns.
  EXPECT_EQ(out.substr(out.size() - 32), " 20 assignment(s) currently set\n");
  // Clearing the first entry moves the others up and examines the same place again.
  replies.assign({"clear p1", "y", "quit"});
  ::testing::internal::CaptureStdout();
  // dbgcmn is not reset between these sessions, so this one starts with the 20 entries left by the
  // first.
  adebugC("debug DUVUDAD");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(dbgcmn.count, 19);
  // With p1 gone, 19 entries remain and P2 has moved from the second place to the first.
  EXPECT_EQ(Fstr(dbgcmn.entry[0].program, 32).str(), "P2");
  // The end of input while an answer is awaited leaves the mode.
  replies.assign({"clear p2"});
  ::testing::internal::CaptureStdout();
  adebugC("debug DUVUDAD");
  out = ::testing::internal::GetCapturedStdout();
  // The question got an end of input, not a "y", so P2 is kept and the count stays at 19.
  EXPECT_EQ(dbgcmn.count, 19);
  EXPECT_EQ(out.substr(out.size() - 32), " 19 assignment(s) currently set\n");
}

}  // namespace
