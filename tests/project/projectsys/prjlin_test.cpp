// The parameter lines: angle, real and text parameters prompted for and read, written as
// report lines and as definition lines; the units check.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "mobase/lun.h"
#include "prjtest.h"

namespace {

using prjtest::captured;
using prjtest::capture;
using prjtest::fresh;

// The prompts handed to the interpreter, the last one first.
std::string& last_prompt() {
  // The string outlives each test and nothing here clears it, so a test has to provoke a prompt of
  // its own before it looks at this value.
  static std::string p;
  return p;
}
void record_prompt(Fstr text) { last_prompt() = std::string(text.trim()); }

// Each test starts from fresh() and then puts record_prompt in slot 17. TearDown empties the slot
// again, so tests of other suites in the same program do not run into this recorder.
class ParameterLines : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh();
    CALL_SetCall(BASE_Call(17, slot_routine<QEXPRM_fn>(&record_prompt)));
  }
  void TearDown() override { CALL_SetCall(BASE_Call(17, nullptr)); }
};

TEST_F(ParameterLines, AnglesReadInEveryForm) {
  // DMSRAD converts in place. 293000 is the packed form of 29 degrees 30 minutes 0 seconds, and
  // the radian value made here is the start value of the two rows that expect 293000 back.
  double radians = 293000.0;
  DMSRAD(radians);
  struct Case {
    const char* answer;  // nullptr: end of input
    int32_t projection;
    double start, value;
    int32_t status;
    const char* message;
  };
  // A packed angle is degrees * 10000 + minutes * 100 + seconds, the sign applying to the whole:
  // "-12 30 0" gives -(120000 + 3000) = -123000. "-0 30 0" must give -3000, so the sign has to be
  // taken from the text, as a degree number of 0 carries none. Rows that fail start at 7 and
  // expect 7, which shows that a refused answer leaves the caller's value alone. Seconds of
  // exactly 60 are accepted and stored as they are, 303060, while 60.5 is refused.
  const Case cases[] = {
      {"30.5", 3, 0, 303000.0, 0, ""},
      {"30 30 0", 3, 0, 303000.0, 0, ""},
      {"-0 30 0", 3, 0, -3000.0, 0, ""},
      {"-12 30 0", 3, 0, -123000.0, 0, ""},
      {"-120.5", 3, 0, -1203000.0, 0, ""},  // through radians, back to a whole 30 minutes
      {"120.5", 3, 0, 1203000.0, 0, ""},
      {"30 61 0", 3, 7, 7, -1, "Error parsing minutes of degree\n"},
      {"30 -1 0", 3, 7, 7, -1, "Error parsing minutes of degree\n"},
      {"30 30 60", 3, 0, 303060.0, 0, ""},
      {"30 30 60.5", 3, 7, 7, -1, "Error parsing seconds of degree\n"},
      {"30 30 -1", 3, 7, 7, -1, "Error parsing seconds of degree\n"},
      {"30", 3, 7, 7, -1, "Integer value expected.\nError parsing minutes of degree\n"},
      {"north 30 0", 3, 7, 7, -1, "Error parsing degrees\n"},
      {"", 3, 293000.0, 293000.0, 0, ""},  // an empty answer keeps the packed value
      {"", 10, radians, 293000.0, 0, ""},  // and converts a radian default into a packed angle
      {"", 25, radians, 293000.0, 0, ""},
      {nullptr, 3, 7, 7, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "(end of input)");
    fresh();
    // For a null answer nothing is queued, and the read meets the end of input. That differs from
    // an empty string, which is a line that keeps the default.
    if (c.answer) prjtest::replies().push_back(c.answer);
    double v = c.start;
    // 9 is neither of the results expected, so a path that forgets to set the status fails the
    // comparison below.
    int32_t st = 9;
    capture();
    PRJDMS(0, c.projection, v, 1, 0, st);
    EXPECT_EQ(captured(), c.message);
    EXPECT_EQ(st, c.status);
    // The tolerance is in packed seconds. Some rows go through radians and back, which does not
    // return exactly the same bits.
    EXPECT_NEAR(v, c.value, 1e-6);
  }
}

TEST_F(ParameterLines, PromptsShowTheLabelAndTheValue) {
  // One reply for each of the three reads below: two empty ones that keep the value offered, then
  // a word that cannot be read as a real.
  prjtest::replies() = {"", "", "abc"};
  prj_prompt(Fstr("1st standard parallel"));
  double angle = 293000.0;
  int32_t st = 0;
  PRJDMS(0, 3, angle, 1, 0, st);
  // The composed line stays the prompt.
  EXPECT_EQ(last_prompt(), std::string("1st standard parallel") + std::string(29, ' ') + "[  29 30 0.000  ]");
  prj_prompt(Fstr("false easting (meters)"));
  double fe = 500000;
  PRJREA(0, fe, 1, 0, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fe, 500000);
  // A real's prompt is the label again afterwards.
  EXPECT_EQ(last_prompt(), "false easting (meters)");
  capture();
  PRJRE8(0, fe, 1, 0, st);
  EXPECT_EQ(captured(), "Real value expected.\n");
  EXPECT_EQ(st, -1);
  EXPECT_EQ(fe, 500000);
}

TEST_F(ParameterLines, RealsRead) {
  struct Case {
    const char* answer;
    double value;
    int32_t status;
  };
  // All rows start from 3, so a 3 with status 0 is a default kept by an empty answer, and a 3 with
  // status -1 is a value left alone by a failed read. "7" shows that a whole number serves as a
  // real.
  const Case cases[] = {{"12.5", 12.5, 0}, {"7", 7, 0}, {"", 3, 0}, {"-1e3", -1000, 0}, {"x", 3, -1}, {nullptr, 3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "(end of input)");
    fresh();
    if (c.answer) prjtest::replies().push_back(c.answer);
    double v = 3;
    int32_t st = 9;
    capture();
    PRJREA(0, v, 1, 0, st);
    // Ends the capture and drops its text; the wording of the message is checked in
    // PromptsShowTheLabelAndTheValue.
    captured();
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(v, c.value);
  }
}

// The report lines (mode 2) and definition lines (mode 3) of each kind of parameter.
TEST_F(ParameterLines, ReportAndDefinitionLines) {
  // mkstemp fills in the X's of this array and creates the file. Its descriptor is closed at once,
  // as the records are written through a unit number that MOPEN ties to the same name.
  char tmpl[] = "/tmp/prjlines.XXXXXX";
  int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::close(fd);
  int32_t unit = 0, st = 0;
  LUNGET(unit);
  MOPEN(unit, Fstr(tmpl), 3, st);
  ASSERT_EQ(st, 0);

  // Runs one parameter in mode 2, which prints, and then in mode 3, which writes to the unit. The
  // text returned covers both calls, so the single line expected by the callers also proves that
  // mode 3 prints nothing.
  auto both = [&](const char* label, const std::function<void(int32_t, int32_t&)>& call) {
    prj_prompt(Fstr(label));
    capture();
    int32_t s2 = 0, s3 = 0;
    call(2, s2);
    call(3, s3);
    EXPECT_EQ(s2, 0);
    EXPECT_EQ(s3, 0);
    return captured();
  };
  double angle = -963000.0, fe = 500000.0, k = 0.9996;
  // The label is padded to 54 columns before the value: 16 characters and 38 blanks here, 22 and
  // 32 for the false easting. PRJREA prints five decimals and PRJRE8 eight, which a scale factor
  // such as 0.9996 is shown with.
  EXPECT_EQ(both("central meridian", [&](int32_t m, int32_t& s) { PRJDMS(0, 3, angle, m, unit, s); }),
            "central meridian" + std::string(38, ' ') + " -96 30 0.000\n");
  EXPECT_EQ(both("false easting (meters)", [&](int32_t m, int32_t& s) { PRJREA(0, fe, m, unit, s); }),
            "false easting (meters)" + std::string(32, ' ') + " 500000.00000\n");
  EXPECT_EQ(both("scale factor", [&](int32_t m, int32_t& s) { PRJRE8(0, k, m, unit, s); }),
            "scale factor" + std::string(42, ' ') + " 0.99960000\n");
  EXPECT_EQ(both("Pole < NORTHPOLE | SOUTHPOLE > ",
                 [&](int32_t m, int32_t& s) { PRJCHP(Fstr("SOUTHPOLE"), m, unit, s); }),
            "Pole < NORTHPOLE | SOUTHPOLE >" + std::string(24, ' ') + " SOUTHPOLE\n");
  // The unit is closed before the file is read back, so that the records are complete on disk, and
  // its number is given back after that.
  MCLOSE(unit);
  LUNGIV(unit);
  std::ifstream in(tmpl);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ::unlink(tmpl);
  // One record for each of the four calls of both(); a mode 2 call that wrote to the unit would
  // raise the count.
  ASSERT_EQ(lines.size(), 4u);
  // Each record is the whole line buffer: 80, 72, 72 and 79 characters.
  EXPECT_EQ(lines[0], "-96 30 0.000 /* central meridian" + std::string(24, ' ') + std::string(24, ' '));
  EXPECT_EQ(lines[1], "500000.00000 /* false easting (meters)" + std::string(28, ' ') + std::string(6, ' '));
  EXPECT_EQ(lines[2], "0.99960000 /* scale factor" + std::string(38, ' ') + std::string(8, ' '));
  EXPECT_EQ(lines[3], "SOUTHPOLE     /* Pole < NORTHPOLE | SOUTHPOLE > " + std::string(23, ' ') + std::string(8, ' '));
}

TEST_F(ParameterLines, UnusableModesWriteNothing) {
  struct Case {
    int32_t mode, unit;
  };
  // Modes 0, 4 and -1 are refused even with a positive unit, and mode 3 is refused when its unit
  // is 0 or negative. All four routines have to answer -1 and stay silent.
  for (const Case c : {Case{0, 5}, Case{4, 5}, Case{3, 0}, Case{3, -2}, Case{-1, 1}}) {
    double v = 1;
    int32_t a = 9, r = 9, r8 = 9, t = 9;
    capture();
    PRJDMS(0, 3, v, c.mode, c.unit, a);
    PRJREA(0, v, c.mode, c.unit, r);
    PRJRE8(0, v, c.mode, c.unit, r8);
    PRJCHP(Fstr("X"), c.mode, c.unit, t);
    EXPECT_EQ(captured(), "");
    EXPECT_EQ(a, -1);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(r8, -1);
    EXPECT_EQ(t, -1);
  }
  int32_t st = 9;
  PRJCHP(Fstr("X"), 1, 0, st);  // mode 1 reads no text parameter
  EXPECT_EQ(st, 0);
}

// Two kinds of refusal are told apart: a units code that does not fit the projection comes back as
// status -1, while a code outside the known ones, 8 or -1, ends the whole command with completion
// 3.
TEST(UnitsCheck, UnitsAgainstProjection) {
  struct Case {
    int32_t projection, units;
    const char* outcome;
  };
  const Case cases[] = {
      {0, 2, "Invalid UNITS-PROJECTION combination\nreturned -1\n"},  // GEOGRAPHIC with METERS
      {1, 4, "Invalid UNITS-PROJECTION combination\nreturned -1\n"},  // UTM with DD
      {0, 4, "returned 0\n"},  {0, 0, "returned 0\n"}, {0, 6, "returned 0\n"}, {1, 2, "returned 0\n"},
      {3, 1, "returned 0\n"},  {3, 7, "returned 0\n"}, {1, 0, "Invalid UNITS-PROJECTION combination\nreturned -1\n"},
      {2, 8, "Invalid units option (PRJGET)\ncompletion 3\n"},  // units 8 ends the command
      {0, -1, "Invalid units option (PRJGET)\ncompletion 3\n"},
      {45, 8, "returned 0\n"},  // UNKNOWN takes every units code
      {45, 2, "returned 0\n"},
  };
  for (const Case& c : cases) {
    // Run in a child process because PRJGET may end the program instead of returning. The child's
    // output then holds either the "returned" line or the completion, and the test program itself
    // goes on.
    const std::string out = prjtest::in_child([&] {
      int32_t st = 9;
      PRJGET(c.projection, c.units, 0, st);
      std::printf("returned %d\n", st);
      // _exit does not flush the stdio buffers, so without this the "returned" line could be lost.
      std::fflush(stdout);
      ::_exit(0);
    });
    EXPECT_EQ(out, c.outcome) << c.projection << " " << c.units;
  }
}

}  // namespace
