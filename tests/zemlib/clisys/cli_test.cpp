// Usage strings and usage files: compiling, matching command lines, defaults, repeat
// sequences, keywords, the usage display, abbreviations and the accessors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "clisys/clisys.h"
#include "clisys/usg.h"
#include "lintrp/lnt.h"
#include "lintrp/prs.h"
#include "mobase/mes.h"
#include "mobase/slots.h"

namespace {

// Command lines queued as replies reach CLINEXT through a line reader registered as call 16, and
// CLINEXT matches them against the usage file that the fixture loads before each of its tests. The
// matched values are then read back through the CLI accessors, whose argument numbers start at 1.
// Switches and parser state are global, so the fixture resets them. The later parts call CLIUSG
// directly to check the compiled form in clicmn, and run the fatal ends in child processes.
const std::string kData = MORVANE_SOURCE_DIR "/tests/zemlib/clisys/data/";

std::deque<std::string> replies;

// With the queue empty it reports the end of input instead of waiting on a terminal, so a test
// that reads one line too many gets a status back and does not hang.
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

struct Source : ::testing::Environment {
  void SetUp() override { CALL_SetCall(BASE_Call(16, slot_routine(&rdline))); }
};
// Registered during static initialisation, before the tests run. The framework takes ownership of
// the object, so it must not be deleted here.
const auto* const source = ::testing::AddGlobalTestEnvironment(new Source);

// The messages are what CLINEXT alone wrote to standard output, so other calls in a test do not
// mix into them.
struct Outcome {
  int32_t status = 0, count = 0, line_code = 0, command_code = 0;
  std::string command, messages;
};

class Clisys : public ::testing::Test {
 protected:
  void SetUp() override {
    replies.clear();
    // A test may stop in the middle of a line, so the line and token state start afresh before a
    // new line is read.
    lntcmn = LineState();
    prscmn = TokenState();
    // Some tests turn switch 1 or switch 3 on and do not restore it. Clearing both here keeps the
    // tests independent of their order.
    USGSF1(0);
    USGSF3(0);
    int32_t st = 0;
    USGLOD(Fstr(kData + "usage.txt"), st);
    ASSERT_EQ(st, 0);
  }
  // Reads one command line (a new reply) and returns what CLINEXT gave and said.
  Outcome next(const char* line, int32_t position = 0) {
    // A null line queues nothing: the call then goes on with the current line (position 1) or
    // meets whatever the queue holds (position 0).
    if (line) replies.emplace_back(line);
    Outcome o;
    char name[16];
    // Names are blank-padded to 16 characters, so a name that CLINEXT leaves unset reads as empty
    // and not as stray characters.
    std::memset(name, ' ', sizeof name);
    ::testing::internal::CaptureStdout();
    CLINEXT(position, Fstr(name, 16), o.line_code, o.count, o.command_code, o.status);
    o.messages = ::testing::internal::GetCapturedStdout();
    o.command = Fstr(name, 16).str();
    return o;
  }
  static std::string text(int32_t n) {
    char t[400];
    CLISTR(n, Fstr(t, 400));
    return Fstr(t, 400).str();
  }
  static int32_t integer(int32_t n) {
    int32_t v = 0;
    CLIINT(n, v);
    return v;
  }
};

// The third argument of GRIDPOINT has the default 5, and both "#" and leaving it out select it. A
// lower-case command name matches too and comes back in capitals.
TEST_F(Clisys, DefaultMarkerKeepsTheWrittenDefault) {
  struct Case {
    const char* line;
    int32_t cells;
  } cases[] = {{"GRIDPOINT cov grid #", 5}, {"GRIDPOINT cov grid", 5}, {"gridpoint cov grid 9", 9}};
  for (const Case& c : cases) {
    Outcome o = next(c.line);
    ASSERT_EQ(o.status, 0) << c.line << o.messages;
    EXPECT_EQ(o.command, "GRIDPOINT");
    // Defaulted arguments are counted, so the count is 3 even when only two were typed.
    EXPECT_EQ(o.count, 3);
    EXPECT_EQ(text(1), "cov");
    EXPECT_EQ(text(2), "grid");
    EXPECT_EQ(integer(3), c.cells);
  }
  char last[1024];
  CLILST(Fstr(last, 1024));
  // The last line is returned as it was typed, not in the capitals of the matched name.
  EXPECT_EQ(Fstr(last, 1024).str(), "gridpoint cov grid 9");
  Outcome o = next("GRIDPOINT # grid");
  EXPECT_EQ(o.status, -20);
  EXPECT_EQ(o.messages, "# invalid with required parameter.\n"
                        "Usage: GRIDPOINT <in_cover> <out_grid> {cell_count}\n");
}

// Usage lines are tried in turn. "alpha" fits the one-argument line, while "1 2" has a token too
// many for it and goes on to the second line. The line code tells the caller which one matched.
TEST_F(Clisys, SecondUsageLineMatchesWhenTheFirstCannot) {
  Outcome o = next("SETPAIR alpha");
  ASSERT_EQ(o.status, 0) << o.messages;
  EXPECT_EQ(o.count, 1);
  EXPECT_EQ(o.line_code, 1);
  EXPECT_EQ(o.command_code, 2);
  EXPECT_EQ(text(1), "alpha");
  o = next("SETPAIR 1 2");
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.count, 2);
  EXPECT_EQ(o.line_code, 2);
  EXPECT_EQ(integer(2), 2);
}

TEST_F(Clisys, UsageDisplayMarksTheFurthestAttempt) {
  // The first usage line can use one of the three tokens and the second can use two, so the second
  // got further: its message is printed and it carries the ">" mark.
  Outcome o = next("SETPAIR 1 2 3");
  EXPECT_EQ(o.status, -20);
  EXPECT_EQ(o.messages,
            "Too many arguments entered\n"
            "  Usage: SETPAIR <name>\n"
            "> Usage: SETPAIR <a> <b>\n");
  // An attempt that only ran out of arguments holds no message: no line is marked.
  o = next("SETPAIR");
  EXPECT_EQ(o.status, -20);
  EXPECT_EQ(o.messages,
            "  Usage: SETPAIR <name>\n"
            "  Usage: SETPAIR <a> <b>\n");
}

// Both members of the PAIRS sequence are required. Six tokens make three pairs and no tokens make
// none, but three tokens leave half a pair and the line is refused.
TEST_F(Clisys, RepeatSequenceTakesCompletePairs) {
  Outcome o = next("PAIRS 1 2 3 4 5 6");
  ASSERT_EQ(o.status, 0) << o.messages;
  EXPECT_EQ(o.count, 6);
  double v = 0;
  // Repeated arguments are numbered straight through, so number 5 is the x of the third pair.
  CLIDBL(5, v);
  EXPECT_EQ(v, 5);
  o = next("PAIRS");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.count, 0);
  o = next("PAIRS 1 2 3");
  EXPECT_EQ(o.status, -20);
  EXPECT_EQ(o.messages, "Usage: PAIRS [<x> <y>]\n");
  // All optional: a missing second argument keeps its default, a bad token moves on.
  o = next("OPTREP 1 2 3");
  ASSERT_EQ(o.status, 0);
  // Three tokens fill one pair and half of the next. The second pair is still completed with its
  // default 0, which makes the count 4.
  EXPECT_EQ(o.count, 4);
  EXPECT_EQ(integer(3), 3);
  EXPECT_EQ(integer(4), 0);
  o = next("OPTREP x");
  EXPECT_EQ(o.status, -20);
  EXPECT_EQ(o.messages, "Too many arguments entered\nUsage: OPTREP [{a} {b}]\n");
}

// Keywords match in either case and may be shortened while they stay unique: "z" gives ZERO and
// "NOT" gives NOTHING, but "NO" begins both NODATA and NOTHING and is refused.
TEST_F(Clisys, Keywords) {
  struct Case {
    const char* line;
    int32_t status, code;
  } cases[] = {{"BACKGROUND nodata", 0, 1}, {"BACKGROUND z", 0, 3}, {"BACKGROUND NOT", 0, 2},
               {"BACKGROUND NO", -20, 0},   {"BACKGROUND other", -20, 0}};
  for (const Case& c : cases) {
    Outcome o = next(c.line);
    EXPECT_EQ(o.status, c.status) << c.line;
    if (c.status == 0) {
      // CLIINT on a keyword argument returns the code of the keyword that matched, not its place
      // in the list.
      EXPECT_EQ(integer(1), c.code) << c.line;
      int32_t kind = 0;
      CLIKND(1, kind);
      EXPECT_EQ(kind, 5);
    } else {
      EXPECT_EQ(o.messages, "Keyword token expected.\nUsage: BACKGROUND <NODATA|NOTHING|ZERO>\n");
    }
  }
  Outcome o = next("KEYONE line the rest, of it");
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(integer(1), 7);
  // The last argument takes the remainder of the line whole, with its blanks and comma.
  EXPECT_EQ(text(2), "the rest, of it");
  o = next("KEYONE");
  EXPECT_EQ(o.messages, "Usage: KEYONE LINE {rest}\n");
}

TEST_F(Clisys, BoxesPointsAnglesValuesPolygonsAndQueries) {
  const double pi = 3.14159265358979323846;
  // Eight tokens become four arguments: four numbers for the box, two for the point, then the
  // angle and the level. The accessors therefore use numbers 1 to 4.
  Outcome o = next("AREA 0 0 10 20 5 6 45d 2.5");
  ASSERT_EQ(o.status, 0) << o.messages;
  double box[4], x = 0, y = 0, level = 0;
  float turn = 0;
  CLIBOX(1, box);
  EXPECT_EQ(box[2], 10);
  EXPECT_EQ(box[3], 20);
  CLIPOINT(2, x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  CLIREL(3, turn);
  // A "d" suffix gives the angle in degrees and the accessor returns radians, so 45d becomes pi/4.
  // The tolerance allows for the single-precision result.
  EXPECT_NEAR(turn, pi / 4, 1e-6);
  CLIDBL(4, level);
  EXPECT_EQ(level, 2.5);

  o = next("AREA 0 0 10 20");
  ASSERT_EQ(o.status, 0);
  CLIPOINT(2, x, y);
  // With only the box given, the other three come from their defaults: anchor 0, turn pi/6 and
  // level 1.5.
  EXPECT_EQ(x, 0);
  CLIREL(3, turn);
  EXPECT_NEAR(turn, pi / 6, 1e-6);
  CLIDBL(4, level);
  EXPECT_EQ(level, 1.5);
  o = next("AREA 0 0 10");
  EXPECT_EQ(o.status, -20);

  // "*" stands for an interactive value only while switch 3 is set.
  o = next("AREA *");
  EXPECT_EQ(o.status, -20);
  EXPECT_EQ(o.messages, "Usage: AREA <extent> {anchor} {turn} {level}\n");
  USGSF3(1);
  o = next("AREA * 1 2");
  ASSERT_EQ(o.status, 0);
  int32_t kind = 0;
  CLIKND(1, kind);
  // An interactive value has the negated kind of its argument: a box is kind 9, so "*" in its
  // place gives -9.
  EXPECT_EQ(kind, -9);
  EXPECT_EQ(text(1), "*");
  o = next("AREA");
  EXPECT_EQ(o.messages, "Usage: AREA <* | extent> {* | anchor} {* | turn} {* | level}\n");

  o = next("SHAPE 0 0 1 0 1 1");
  ASSERT_EQ(o.status, 0);
  int32_t count = 0;
  // Points are stored as x, y pairs, so the buffer needs two doubles for each point. The fourth
  // point, at indexes 6 and 7, is the closing one.
  std::vector<double> pts(2 * kMaxPolygonPoints);
  CLIPLY(1, count, pts.data());
  EXPECT_EQ(count, 4);  // closed with its first point
  EXPECT_EQ(pts[6], 0);
  EXPECT_EQ(pts[7], 0);
  o = next("SHAPE 0 0 1 0 0 0");
  CLIPLY(1, count, pts.data());
  EXPECT_EQ(count, 3);  // already closed

  o = next("QUERYIT a = 5 and b");
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(text(1), "a = 5 and b");
}

TEST_F(Clisys, LongUsageLinesWrapWithinEightyColumns) {
  Outcome o = next("WRAPPER");
  EXPECT_EQ(o.status, -20);
  std::istringstream lines(o.messages);
  std::string l;
  std::vector<std::string> all;
  while (std::getline(lines, l)) all.push_back(l);
  ASSERT_GE(all.size(), 3u) << o.messages;
  EXPECT_EQ(all[0], "Usage: WRAPPER <first_argument_name> <second_argument_name> {third_argument}");
  for (size_t k = 1; k < all.size(); ++k) {
    EXPECT_LE(all[k].size(), 80u) << all[k];
    // The indent is the 7 letters of WRAPPER plus 8, which makes 15 and lines up with the first
    // argument.
    EXPECT_EQ(all[k].substr(0, 15), std::string(15, ' ')) << "indented to the name plus 8: " << all[k];
  }
  // The last argument takes 84 characters with its brackets, but only 65 columns remain after the
  // indent. It has to be broken, and joining the pieces shows that no character was lost or added.
  std::string joined;
  for (size_t k = 1; k < all.size(); ++k) joined += all[k].substr(15);
  EXPECT_EQ(joined, "<a_display_name_that_is_far_too_long_for_any_line_of_the_usage_display_so_it_breaks>");
}

TEST_F(Clisys, AbbreviationsAndShortForms) {
  // LC is the capitals of ListCoverages as the usage file writes it, and it works with switch 1
  // off. Other shortened names are then simply unknown: status -1 and no message.
  Outcome o = next("LC");
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.command, "LISTCOVERAGES");
  o = next("LIST");
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.messages, "");
  o = next("TRI 1");
  EXPECT_EQ(o.status, -1);

  // With switch 1 on, a unique beginning such as TRI is enough. LIST begins two commands, so it
  // gives -10 and both names.
  USGSF1(1);
  o = next("TRI 1 2");
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.command, "TRIPLE");
  EXPECT_EQ(o.command_code, 4);
  EXPECT_EQ(o.count, 2);
  o = next("LIST");
  EXPECT_EQ(o.status, -10);
  EXPECT_EQ(o.messages,
            "Command abbreviation not unique.  Possibilities:\n"
            "      ListCoverages           LISTGRIDS\n");

  // All the usage lines of a command, the code of its first.
  char name[16], lines[kUsageLines * kUsageWidth];
  int32_t code = 0, count = 0, st = 0;
  // Switch 1 is still on, so "trip" finds TRIPLE. Its usage lines are written one after another,
  // kUsageWidth characters apart, which puts the third at twice that width.
  USGFND(Fstr("trip"), Fstr(name, 16), Fstr(lines, kUsageWidth), code, count, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(Fstr(lines + 2 * kUsageWidth, kUsageWidth).str(), " < INTEGER a >   < INTEGER b >   < INTEGER c >");
  // A continued entry is one line.
  USGFND(Fstr("LISTGRIDS"), Fstr(name, 16), Fstr(lines, kUsageWidth), code, count, st);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Fstr(lines, kUsageWidth).str(), " { STRING pattern }        { INTEGER depth  ( 2 )  }");
}

TEST_F(Clisys, ListingByPattern) {
  int32_t st = 0;
  ::testing::internal::CaptureStdout();
  USGLST(Fstr("L*"), 2, st);
  // A pattern without a star still lists TRIPLE by its first letter. A pattern that finds nothing
  // gives a message and no empty list.
  USGLST(Fstr("T"), 1, st);
  USGLST(Fstr("NONE"), 4, st);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "      ListCoverages           LISTGRIDS\n"
            "             TRIPLE\n"
            "No commands are available which match with NONE.\n");
}

TEST_F(Clisys, HelpAndReadingPositions) {
  ::testing::internal::CaptureStdout();
  CLIHLP(Fstr("SETPAIR"));
  CLIHLP(Fstr("NOPE"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  Usage: SETPAIR <name>\n  Usage: SETPAIR <a> <b>\nNOPE not found\n");

  // Position 1 takes the rest of the line being parsed.
  replies.emplace_back("run SETPAIR 4 5");
  char word[8];
  int32_t len = 0, st = 0;
  const int32_t max = 8;
  // Takes "run" off a new line, so that the following CLINEXT at position 1 begins at SETPAIR.
  PRSSTR(0, Fstr(word, 8), max, len, st);
  Outcome o = next(nullptr, 1);
  ASSERT_EQ(o.status, 0) << o.messages;
  EXPECT_EQ(integer(1), 4);
  o = next(nullptr, 1);
  // The line is used up, and position 1 does not fetch another.
  EXPECT_EQ(o.status, -10);
  o = next(nullptr, 0);  // no reply left
  EXPECT_EQ(o.status, -10001);
  o = next("UNKNOWN 1");
  EXPECT_EQ(o.status, -1);
}

TEST_F(Clisys, GetUnpacksByKind) {
  replies.emplace_back("GRIDPOINT cov grid 7");
  char name[16], texts[kMaxArguments * 32];
  int32_t kinds[kMaxArguments] = {}, ints[kMaxArguments] = {}, count = 0, cmd = 0, line = 0, st = 0;
  float reals[kMaxArguments] = {};
  double doubles[kMaxArguments] = {};
  const int32_t tl = 32;
  // The arrays run in parallel, one slot for each argument whatever its kind: the integer of
  // argument 3 is in ints[2], and ints[0] is not packed with it. Texts lie 32 characters apart, as
  // tl says.
  CLIGET(0, Fstr(name, 16), count, kinds, texts, tl, ints, reals, doubles, cmd, line, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(kinds[0], 7);
  EXPECT_EQ(kinds[1], 4);
  EXPECT_EQ(kinds[2], 1);
  EXPECT_EQ(Fstr(texts, 32).str(), "cov");
  EXPECT_EQ(Fstr(texts + 32, 32).str(), "grid");
  EXPECT_EQ(ints[2], 7);
}

// ---- Compiling usage texts: every fault named, with the argument and the token. ----

struct UsageFault {
  const char* usage;
  // The whole output is compared. The argument number is 0 when the fault lies before the first
  // argument, as in a bad line code.
  const char* messages;
};

class ClisysUsageFaults : public ::testing::TestWithParam<UsageFault> {};

// No usage file is needed, as CLIUSG compiles the text it is given. Each fault returns -1 and
// leaves the process running.
TEST_P(ClisysUsageFaults, AreReported) {
  int32_t st = 0;
  ::testing::internal::CaptureStdout();
  CLIUSG(Fstr(GetParam().usage), st);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().messages);
  EXPECT_EQ(st, -1);
}

// Tokens are separated by blanks, so "<<" is reported as one token. The rows on repeat sequences
// and polygon defaults expect no argument line.
INSTANTIATE_TEST_SUITE_P(
    Table, ClisysUsageFaults,
    ::testing::Values(
        UsageFault{"< INTEGER a", "unexpected end of line\nargument: 1   string: a\n"},
        UsageFault{"< FOO a >", "invalid argument type\nargument: 1   string: FOO\n"},
        UsageFault{"< INTEGER a }", "expecting \">\" or \"}\" as last delimiter\nargument: 1   string: }\n"},
        UsageFault{"< INTEGER a > << INTEGER b >",
                   "expecting \">\" or \"}\" as first delimiter\nargument: 2   string: <<\n"},
        UsageFault{"a", "missing delimiter at beginning of argument\nargument: 1   string: a\n"},
        UsageFault{"( x ) < INTEGER a >",
                   "invalid argument default, or incompatible with argument type\nargument: 0   string: x\n"},
        UsageFault{"< KEYWORD >", "no keywords in keyword list\nargument: 1   string: >\n"},
        UsageFault{"< KEYWORD A 1 >", "expecting \"(\" delimiter\nargument: 1   string: 1\n"},
        UsageFault{"< KEYWORD A ( 1.5 ) >", "invalid non-integer keyword code number\nargument: 1   string: 1.5\n"},
        UsageFault{"< KEYWORD A ( x ) >", "unable to decode keyword code number\nargument: 1   string: x\n"},
        UsageFault{"< KEYWORD A ( 1 >", "expecting \")\" delimiter\nargument: 1   string: >\n"},
        UsageFault{"< KEYWORD A ( 1 ) B ( 2 ) >", "expecting \"|\" as keyword separator\nargument: 1   string: B\n"},
        UsageFault{"< KEYWORD \\name A ( 1 ) >", "expecting \"\\\" delimiter\nargument: 1   string: >\n"},
        UsageFault{"{ INTEGER a ( x ) }",
                   "invalid argument default, or incompatible with argument type\nargument: 1   string: x\n"},
        UsageFault{"< INTEGER a ( 5 ) >", "expecting \">\" or \"}\" as last delimiter\nargument: 1   string: (\n"},
        UsageFault{"{ POLYGON p ( 1 2 ) }", "polygons may not have default values\n"},
        UsageFault{"[ < INTEGER a > [ < INTEGER b > ]", "only one repeat sequence allowed\n"},
        UsageFault{"< INTEGER a > ]", "no matching \"[\" delimiter\n"},
        UsageFault{"[ < INTEGER a > ] < INTEGER b >", "expecting \"]\" as last delimiter\n"},
        UsageFault{"[ < INTEGER a >", "expecting \"]\" delimiter\n"}));

TEST(ClisysUsage, RepeatCopiesStayWithinTheArgumentLimit) {
  int32_t st = 0;
  CLIUSG(Fstr("< STRING s > [ < INTEGER a > { INTEGER b } { INTEGER c } ]"), st);
  ASSERT_EQ(st, 0);
  // The number of arguments as written stays 4 while the count includes the copies. Only whole
  // copies are made: a seventeenth would bring the count to 52.
  EXPECT_EQ(clicmn.written, 4);
  EXPECT_EQ(clicmn.count, 49);  // 1 + 16 complete copies of 3
  EXPECT_EQ(clicmn.arguments[48].position, 4);
  // The leading "( 7 )" is the code of the usage line, and the backslashes allow a display name
  // with a blank in it.
  CLIUSG(Fstr("( 7 ) { KEYWORD \\shape kind\\ LINE ( 1 ) | AREA ( 2 ) }"), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(clicmn.line_code, 7);
  EXPECT_EQ(clicmn.arguments[0].name, "shape kind");
  EXPECT_EQ(clicmn.keywords.size(), 2u);
}

// ---- Fatal ends: messages go to standard error in the child so that the death test sees them.

void to_stderr() { ::dup2(2, 1); }

// The expected text holds the compile fault first and then the name of the command whose usage
// failed.
void bad_usage_line() {
  to_stderr();
  int32_t st = 0;
  USGLOD(Fstr(kData + "bad_usage.txt"), st);
  replies.emplace_back("BADCMD 1");
  char name[16];
  int32_t a = 0, b = 0, c = 0;
  CLINEXT(0, Fstr(name, 16), a, b, c, st);
}

void bad_code() {
  to_stderr();
  int32_t st = 0;
  USGRD(Fstr(kData + "bad_code.txt"), st);
}

void bad_position() {
  to_stderr();
  char name[16];
  int32_t a = 0, b = 0, c = 0, st = 0;
  CLINEXT(7, Fstr(name, 16), a, b, c, st);
}

// One good line is parsed, then misused in one of three ways: a text argument read as an integer,
// an argument number out of range, or an integer argument read as a box.
void accessor(int which) {
  to_stderr();
  int32_t st = 0;
  USGLOD(Fstr(kData + "usage.txt"), st);
  replies.emplace_back("GRIDPOINT cov grid 7");
  char name[16];
  int32_t a = 0, b = 0, c = 0;
  CLINEXT(0, Fstr(name, 16), a, b, c, st);
  int32_t v = 0;
  double box[4];
  if (which == 0) CLIINT(1, v);
  if (which == 1) CLIKND(99, v);
  if (which == 2) CLIBOX(3, box);
}

void bad_switch() {
  to_stderr();
  VALUSG(4);
}

TEST(ClisysDeathTest, FatalEnds) {
  // In this style the child starts the test binary again, so the reader is registered there too
  // and the reply queue starts empty. The expected texts are regular expressions, hence the
  // escaped dots and parentheses.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bad_usage_line(), ::testing::ExitedWithCode(1),
              "invalid argument type\nargument: 1   string: FOO\nCannot decode usage for BADCMD");
  EXPECT_EXIT(bad_code(), ::testing::ExitedWithCode(1), "Cannot parse command name \\(USGRD\\)");
  EXPECT_EXIT(bad_position(), ::testing::ExitedWithCode(1), "Bad IOPT code\\.");
  EXPECT_EXIT(accessor(0), ::testing::ExitedWithCode(1), "Argument type mis-match!");
  EXPECT_EXIT(accessor(1), ::testing::ExitedWithCode(1), "99 is a bad argument number!");
  EXPECT_EXIT(accessor(2), ::testing::ExitedWithCode(1), "Argument type mis-match on 3: got 1, expected 9\\.");
  EXPECT_EXIT(bad_switch(), ::testing::ExitedWithCode(1), "Invalid ICODE \\(VALUSG\\)");
}

}  // namespace
