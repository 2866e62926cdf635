// The command process frame seen from outside: a probe program started as each command reads
// an argument stream written as the shell writes it, and leaves its status file and return
// stream behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "child.h"
#include "streams.h"

using testchild::Result;
using testchild::TempDir;
using teststream::Writer;

namespace {

const std::string kProbe = std::string(MORVANE_BIN_DIR) + "/argprobe";
const std::string kAok = "AOK             \n";
const std::string kError = "ERROR           \n";
const std::string kFatal = "FATAL           \n";

using Env = std::map<std::string, std::optional<std::string>>;

// The probe under a command's name inside the directory.
std::string command(const TempDir& dir, const std::string& name) {
  std::string link = dir / name;
  if (!testchild::exists(link)) {
    EXPECT_EQ(::symlink(kProbe.c_str(), link.c_str()), 0);
  }
  return link;
}

Result run(const TempDir& dir, const std::string& name, std::vector<std::string> args, Env env = {}) {
  args.insert(args.begin(), command(dir, name));
  if (env.count("ZEM_DEBUG") == 0) env["ZEM_DEBUG"] = std::nullopt;
  return testchild::run(args, dir.path, env);
}

std::string file(const TempDir& dir, const std::string& name) {
  return testchild::read_file(dir / name).value_or("<missing>");
}

// Bytes of a stream written by `fill`.
std::string stream_bytes(const TempDir& dir, const std::function<void(Writer&)>& fill) {
  std::string path = dir / ".expected";
  {
    Writer w(path);
    fill(w);
  }
  std::string bytes = testchild::read_file(path).value_or("");
  ::unlink(path.c_str());
  return bytes;
}

void tovran_mode3(Writer& w) {
  w.integer(3).rel().str("roads").str("value").str("").str("").str("").str("roadgrid");
  w.dbl(10).integer(1).grid().closing();
}

// Files left in the directory besides the probe links.
std::vector<std::string> leftovers(const TempDir& dir) {
  std::vector<std::string> names;
  std::string cmd = "ls -A '" + dir.path + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[512];
  while (p && std::fgets(buf, sizeof buf, p)) {
    std::string n(buf);
    if (!n.empty() && n.back() == '\n') n.pop_back();
    if (n != "tovran" && n != "meskil" && n != "pundra" && n != "korvel" && n != "salvin" && n != "brenik")
      names.push_back(n);
  }
  if (p) ::pclose(p);
  return names;
}

// ---------------------------------------------------------------------------------------
// Each command's record order, with its status file and return stream.

struct OrderCase {
  const char* name;
  std::function<void(Writer&)> records;
  const char* output;
  bool rel_back;  // the REL state is sent back (received by the command)
};

class ArgsysOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ArgsysOrder, ReadsEveryRecordAndEndsAok) {
  const OrderCase& c = GetParam();
  TempDir dir;
  {
    Writer w(dir / "run1.arg");
    c.records(w);
  }
  Result r = run(dir, c.name, {"run1"});
  EXPECT_EQ(r.code(), 0) << r.err;
  EXPECT_EQ(r.out, c.output);
  EXPECT_EQ(file(dir, "run1.sts"), kAok);
  // The state comes back as it was received: REL (when read), then the closing blocks.
  std::string expected = stream_bytes(dir, [&](Writer& w) {
    if (c.rel_back) w.rel();
    w.closing();
  });
  EXPECT_EQ(file(dir, "run1.arg"), expected);
  EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"run1.arg", "run1.sts"}));
}

const char kTovranOut[] =
    "INT 3\nREL\nSTRING 'roads'\nSTRING 'value'\nSTRING ''\nSTRING ''\nSTRING ''\n"
    "STRING 'roadgrid'\nDOUBLE 10\nINT 1\nGRID\nEND\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, ArgsysOrder,
    ::testing::Values(
        OrderCase{"tovran", tovran_mode3, kTovranOut, true},
        OrderCase{"pundra",
                  [](Writer& w) {
                    w.integer(3).rel().str("wells").str("depth").str("lut").str("code").str("").str("wellgrid");
                    w.dbl(2.5).integer(0).grid().closing();
                  },
                  "INT 3\nREL\nSTRING 'wells'\nSTRING 'depth'\nSTRING 'lut'\nSTRING 'code'\nSTRING ''\n"
                  "STRING 'wellgrid'\nDOUBLE 2.5\nINT 0\nGRID\nEND\n",
                  true},
        OrderCase{"meskil",
                  [](Writer& w) {
                    w.integer(3).rel().str("parcels").str("zone").str("").str("").str("").str("zonegrid");
                    w.dbl(0.1).grid().closing();
                  },
                  "INT 3\nREL\nSTRING 'parcels'\nSTRING 'zone'\nSTRING ''\nSTRING ''\nSTRING ''\n"
                  "STRING 'zonegrid'\nDOUBLE 0.1\nGRID\nEND\n",
                  true},
        OrderCase{"korvel",
                  [](Writer& w) {
                    w.str("landuse").str("lulines").integer(1).integer(0).integer(2).integer(-1).str("lu_code");
                    w.dbl(-1).dbl(1e-3).dbl(123456.75).str("korvel.par").grid().closing();
                  },
                  "STRING 'landuse'\nSTRING 'lulines'\nINT 1\nINT 0\nINT 2\nINT -1\nSTRING 'lu_code'\n"
                  "DOUBLE -1\nDOUBLE 0.001\nDOUBLE 123456.75\nSTRING 'korvel.par'\nGRID\nEND\n",
                  false},
        OrderCase{"salvin",
                  [](Writer& w) { w.str("elev").str("elevpts").str("").grid().closing(); },
                  "STRING 'elev'\nSTRING 'elevpts'\nSTRING ''\nGRID\nEND\n", false},
        OrderCase{"brenik",
                  [](Writer& w) { w.str("/maps/etak01.dat").str("streets").str("").closing(); },
                  "STRING '/maps/etak01.dat'\nSTRING 'streets'\nSTRING ''\nEND\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// In modes 1 and 2 the interpreter state and the pager store come first; they go back first.
TEST(ArgsysProbe, InterpreterStateTravelsBackWhenReceived) {
  TempDir dir;
  {
    Writer w(dir / "m1.arg");
    w.integer(1).pager().rel().str("roads").str("").str("").str("").str("").str("g").closing();
  }
  Result r = run(dir, "tovran", {"m1"});
  EXPECT_EQ(r.out,
            "INT 1\nQEX\nREL\nSTRING 'roads'\nSTRING ''\nSTRING ''\nSTRING ''\nSTRING ''\n"
            "STRING 'g'\nEND\n");
  EXPECT_EQ(file(dir, "m1.sts"), kAok);
  // The interpreter's state comes back first, then the blocks after it as they went.
  const std::string back = file(dir, "m1.arg");
  const std::string tail = stream_bytes(dir, [](Writer& w) { w.projection().rel().closing(); });
  ASSERT_GT(back.size(), tail.size());
  EXPECT_EQ(back.substr(back.size() - tail.size()), tail);
}

// A fatal error while the interpreter state is being read leaves it unreceived: nothing of
// it (nor the REL state, not yet read) is sent back.
TEST(ArgsysProbe, FatalInsideInterpreterStateSendsOnlyClosingBlocks) {
  TempDir dir;
  {
    Writer w(dir / "m2.arg");
    // Cut inside the trace switches, after the two inter-application parts.
    w.integer(2).words({0, 0, 1, 2});
  }
  Result r = run(dir, "tovran", {"m2"});
  EXPECT_EQ(r.code(), 0);
  EXPECT_NE(r.out.find("End of SFILE (QEXRCV)"), std::string::npos) << r.out;
  EXPECT_EQ(file(dir, "m2.sts"), kFatal);
  EXPECT_EQ(file(dir, "m2.arg"), stream_bytes(dir, [](Writer& w) { w.closing(false); }));
}

// The interpreter's state cut inside each of its parts: the command ends "FATAL" with the
// part's message, and sends back only the closing blocks.
TEST(ArgsysProbe, InterpreterStateCutInsideEachPart) {
  TempDir dir;
  std::string whole = stream_bytes(dir, [](Writer& w) { w.pager(); });
  std::string p23 = stream_bytes(dir, [](Writer& w) { w.projection(); });
  const size_t n = (whole.size() - p23.size()) / 4;  // words of the interpreter state
  // Places from the front (the two inter-application parts are a word each) and the back.
  const size_t qex = 13, user = qex + 1 + 74 + 2224 + 6 + 14, timer = user + 1 + 60 + 640;
  const size_t push = n - 2, smg = push - 49, rpp = smg - 82;
  struct Cut {
    size_t words;
    const char* message;
  } cuts[] = {
      {5, "End of SFILE (QEXRCV)"},          {qex + 40, "End of SFILE (QEXRC1)"},
      {user + 7, "End of SFILE (QEXRC2)"},   {timer + 2, "End of SFILE (QEXRC3)"},
      {rpp + 40, "End of SFILE (RPPRCV)"},   {smg + 20, "End-of-file while re-establishing SMGSYS environment"},
      {push + 1, "End of SFILE (QEXRCV)"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.message);
    {
      Writer w(dir / "cut.arg");
      w.integer(1).words(std::vector<int32_t>(reinterpret_cast<const int32_t*>(whole.data()),
                                              reinterpret_cast<const int32_t*>(whole.data()) + c.words));
    }
    Result r = run(dir, "tovran", {"cut"});
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(file(dir, "cut.sts"), kFatal);
    EXPECT_EQ(file(dir, "cut.arg"), stream_bytes(dir, [](Writer& w) { w.closing(false); }));
  }
}

// ---------------------------------------------------------------------------------------
// Bad streams: each is refused with the reader's message, "FATAL", a traceback, and the
// state as it stands is still sent back. A string record is never read past its buffer.

struct BadCase {
  const char* label;
  std::function<void(Writer&)> records;
  const char* message;
  bool rel_back;
};

class ArgsysBadStream : public ::testing::TestWithParam<BadCase> {};

TEST_P(ArgsysBadStream, EndsFatal) {
  const BadCase& c = GetParam();
  TempDir dir;
  {
    Writer w(dir / "bad.arg");
    c.records(w);
  }
  Result r = run(dir, "tovran", {"bad"});
  EXPECT_EQ(r.code(), 0) << r.err;
  EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Traceback"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("END"), std::string::npos);
  EXPECT_EQ(file(dir, "bad.sts"), kFatal);
  EXPECT_EQ(file(dir, "bad.arg"), stream_bytes(dir, [&](Writer& w) {
              if (c.rel_back) w.rel();
              w.closing(false);
            }));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ArgsysBadStream,
    ::testing::Values(
        BadCase{"Empty", [](Writer&) {}, "Cannot read argument (ARGRIN)", false},
        BadCase{"CutInsideString",
                [](Writer& w) { w.integer(3).rel().str("roads").words({10, 0x64616f72}); },
                "Cannot read argument (ARGRCH)", true},
        BadCase{"CutAfterStringCount", [](Writer& w) { w.integer(3).rel().words({4}); },
                "Cannot read argument (ARGRCH)", true},
        BadCase{"StringLongerThanBuffer",
                [](Writer& w) {
                  w.integer(3).rel().words({320}).words(std::vector<int32_t>(81, 0x41414141));
                  w.words(std::vector<int32_t>(64, 0x42424242));
                },
                "Cannot read argument (ARGRCH)", true},
        BadCase{"NegativeStringCount",
                [](Writer& w) { w.integer(3).rel().words({-8, 0, 0, 0}); },
                "Cannot read argument (ARGRCH)", true},
        BadCase{"CutInsideDouble",
                [](Writer& w) {
                  w.integer(3).rel().str("a").str("b").str("c").str("d").str("e").str("f").words({0});
                },
                "Cannot read argument (ARGRDB)", true},
        BadCase{"NoGridSettings",
                [](Writer& w) {
                  w.integer(3).rel().str("a").str("b").str("c").str("d").str("e").str("f");
                  w.dbl(5).integer(1);
                },
                "Cannot read argument (ARGRGR)", true},
        BadCase{"NoClosingBlocks",
                [](Writer& w) {
                  w.integer(3).rel().str("a").str("b").str("c").str("d").str("e").str("f");
                  w.dbl(5).integer(1).grid();
                },
                "End of SFILE (MESRCV)", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The largest string record the reader takes (319 bytes) is cut to the field.
TEST(ArgsysProbe, LongestStringIsCutToItsField) {
  TempDir dir;
  std::string text(319, 'x');
  {
    Writer w(dir / "long.arg");
    w.integer(3).rel().words({319}).words(teststream::text_words(text, 320));
    w.str("v").str("").str("").str("").str("").dbl(1).integer(0).grid().closing();
  }
  Result r = run(dir, "tovran", {"long"});
  EXPECT_NE(r.out.find("STRING '" + std::string(128, 'x') + "'\nSTRING 'v'"), std::string::npos) << r.out;
  EXPECT_EQ(file(dir, "long.sts"), kAok);
}

// ---------------------------------------------------------------------------------------
// How the command ends.

TEST(ArgsysProbe, ErrorAndFatalMessagesEndTheCommand) {
  struct {
    const char* how;
    const std::string& word;
    bool traceback;
  } cases[] = {{"error", kError, false}, {"fatal", kFatal, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempDir dir;
    {
      Writer w(dir / "e.arg");
      tovran_mode3(w);
    }
    Result r = run(dir, "tovran", {"e"}, {{"ARGPROBE_EXIT", c.how}});
    EXPECT_EQ(r.code(), 0);
    EXPECT_NE(r.out.find("END\nProbe failure (ARGPROBE)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Traceback") != std::string::npos, c.traceback) << r.out;
    EXPECT_EQ(file(dir, "e.sts"), c.word);
    // The state received is sent back all the same.
    EXPECT_EQ(file(dir, "e.arg"), stream_bytes(dir, [](Writer& w) { w.rel().closing(); }));
  }
}

// A program started by hand, with no argument stream beside the name it was given (an option
// such as --help, a name without its stream, no name at all), says how it is started, writes
// nothing where it runs, and ends non-zero; the next program started so finds nothing either.
TEST(ArgsysProbe, StartedByHandSaysHowAndWritesNothing) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"tovran", {"--help"}, "Cannot open argument file (ARGRCV)"},
      {"tovran", {"gone"}, "Cannot open argument file (ARGRCV)"},
      {"korvel", {"-h"}, "Cannot open argument file (ARGRCV)"},
      {"salvin", {}, "No command line argument (ARGRCV)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]));
    TempDir dir;
    for (int run_no = 0; run_no < 2; ++run_no) {
      Result r = run(dir, c.program, c.args);
      EXPECT_EQ(r.code(), 2);
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
      EXPECT_NE(r.err.find("zemexec -c"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("zemexec --help"), std::string::npos) << r.err;
      EXPECT_TRUE(leftovers(dir).empty());
    }
  }
}

// A base name whose file names would not fit their 128-character fields is refused whole,
// never cut into the name of another file.
TEST(ArgsysProbe, OverlongBaseNamesAreRefused) {
  for (size_t n : {125u, 128u, 200u, 120u}) {
    SCOPED_TRACE(n);
    TempDir dir;
    Result r = run(dir, "brenik", {std::string(n, 'b')});
    // Nothing is written: the exit value alone says it failed.
    EXPECT_EQ(r.code(), 2);
    EXPECT_NE(r.out.find("Invalid IPC base name (ARGRCV)"), std::string::npos) << r.out;
    EXPECT_TRUE(leftovers(dir).empty());
  }
  // The longest that fits: the status file's full name takes 128 characters.
  TempDir dir;
  std::string longest(128 - dir.path.size() - 1 - 4, 'b');
  {
    Writer w(dir / (longest + ".arg"));
    w.str("e").str("c").str("").closing();
  }
  Result r = run(dir, "brenik", {longest});
  EXPECT_EQ(r.out, "STRING 'e'\nSTRING 'c'\nSTRING ''\nEND\n");
  EXPECT_EQ(file(dir, longest + ".sts"), kAok);
}

// A status file left from an earlier run never stands for this one.
TEST(ArgsysProbe, OldStatusFileIsReplaced) {
  TempDir dir;
  testchild::write_file(dir / "old.sts", kAok);
  {
    Writer w(dir / "old.arg");
    w.integer(3);
  }
  Result r = run(dir, "tovran", {"old"});
  EXPECT_EQ(file(dir, "old.sts"), kFatal);
}

// An old status file that cannot be removed stops the command before any work.
TEST(ArgsysProbe, OldStatusFileThatCannotBeRemovedIsFatal) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "stuck.sts").c_str(), 0755), 0);
  testchild::write_file(dir / "stuck.sts/keep", "x");
  {
    Writer w(dir / "stuck.arg");
    tovran_mode3(w);
  }
  Result r = run(dir, "tovran", {"stuck"});
  EXPECT_EQ(r.code(), 0);
  EXPECT_NE(r.out.find("Cannot delete old status file (ARGRCV)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("STRING"), std::string::npos);
  EXPECT_EQ(file(dir, "stuck.sts/keep"), "x");
}

// ---------------------------------------------------------------------------------------
// Base libraries of another version: two lines and "Exit!", nothing written, an old status
// file of the same base name left alone.

TEST(ArgsysProbe, VersionMismatchStopsBeforeTheStream) {
  struct {
    const char* dir;
    const char* quoted;
  } cases[] = {{"7.1.20", "7.1.20"}, {"7.1.1", "7.1.1"}, {"blank", ""}};
  for (const auto& c : cases) {
    for (const char* name : {"tovran", "brenik"}) {
      SCOPED_TRACE(std::string(c.dir) + " " + name);
      TempDir dir;
      testchild::write_file(dir / "v.sts", kAok);
      {
        Writer w(dir / "v.arg");
        tovran_mode3(w);
      }
      std::string before = file(dir, "v.arg");
      Result r = run(dir, name, {"v"}, {{"LD_LIBRARY_PATH", std::string(MORVANE_LIB_DIR) + "/altver/" + c.dir}});
      EXPECT_EQ(r.out, std::string("Program expects libraries for \"") + c.quoted +
                           "\" version of ZEM,\n"
                           "The dynamic libraries found are for the \"7.1.2\" version of ZEM.\n"
                           "Exit!\n");
      EXPECT_EQ(file(dir, "v.sts"), kAok);
      EXPECT_EQ(file(dir, "v.arg"), before);
    }
  }
}

TEST(ArgsysProbe, PaddedVersionTextPasses) {
  TempDir dir;
  {
    Writer w(dir / "p.arg");
    tovran_mode3(w);
  }
  Result r = run(dir, "tovran", {"p"}, {{"LD_LIBRARY_PATH", std::string(MORVANE_LIB_DIR) + "/altver/padded"}});
  EXPECT_EQ(r.out, kTovranOut);
  EXPECT_EQ(file(dir, "p.sts"), kAok);
}

// ---------------------------------------------------------------------------------------
// The debug marker stands in for the command line only while ZEM_DEBUG is set.

TEST(ArgsysProbe, MarkerIgnoredWithoutZemDebug) {
  for (const char* unset : std::vector<const char*>{"", nullptr}) {
    TempDir dir;
    testchild::write_file(dir / "DEBUG_DUVUDAD", "mk\n");
    {
      Writer w(dir / "cl.arg");
      tovran_mode3(w);
    }
    Env env;
    if (unset) env["ZEM_DEBUG"] = std::string(unset);
    Result r = run(dir, "tovran", {"cl"}, env);
    EXPECT_EQ(r.out, kTovranOut);
    EXPECT_EQ(file(dir, "cl.sts"), kAok);
    EXPECT_FALSE(testchild::exists(dir / "mk.sts"));
    EXPECT_EQ(file(dir, "DEBUG_DUVUDAD"), "mk\n");
  }
}

TEST(ArgsysProbe, MarkerHonouredAndConsumedWithZemDebug) {
  // "ON" asks for a breakpoint, which is taken only under a debugger: the run goes on.
  for (const char* value : {"1", "on", "ON ", "ON"}) {
    for (const char* marker : {"mk\n", "mk\r\n", "mk"}) {
      SCOPED_TRACE(std::string(value) + "/" + marker);
      TempDir dir;
      testchild::write_file(dir / "DEBUG_DUVUDAD", marker);
      {
        Writer w(dir / "mk.arg");
        tovran_mode3(w);
      }
      Result r = run(dir, "tovran", {"cl"}, {{"ZEM_DEBUG", value}});
      EXPECT_TRUE(r.exited());
      EXPECT_EQ(r.out, kTovranOut);
      EXPECT_EQ(file(dir, "mk.sts"), kAok);
      EXPECT_FALSE(testchild::exists(dir / "cl.sts"));
      EXPECT_FALSE(testchild::exists(dir / "DEBUG_DUVUDAD"));
    }
  }
}

TEST(ArgsysProbe, BadMarkersAreRefused) {
  struct {
    const char* content;
    const char* message;
  } cases[] = {{"../up\n", "Invalid IPC base name (ARGRCV)"},
               {"sub/x\n", "Invalid IPC base name (ARGRCV)"},
               {"a..b\n", "Invalid IPC base name (ARGRCV)"},
               {"", "Could not open IPC file sent from ZEMEXEC"},
               {"   \n", "Could not open IPC file sent from ZEMEXEC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    TempDir dir;
    testchild::write_file(dir / "DEBUG_DUVUDAD", c.content);
    Result r = run(dir, "korvel", {"cl"}, {{"ZEM_DEBUG", "1"}});
    EXPECT_EQ(r.code(), 2);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_TRUE(leftovers(dir).empty());
  }
}

TEST(ArgsysProbe, UnreadableMarkerIsFatal) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "DEBUG_DUVUDAD").c_str(), 0755), 0);
  Result r = run(dir, "korvel", {"cl"}, {{"ZEM_DEBUG", "1"}});
  EXPECT_NE(r.out.find("Could not open IPC file sent from ZEMEXEC"), std::string::npos) << r.out;
  EXPECT_FALSE(testchild::exists(dir / "cl.sts"));
}

}  // namespace
