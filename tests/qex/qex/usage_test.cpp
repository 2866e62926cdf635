// The usage table: rows printed under another directive's name, rows that print nothing,
// several usage lines under one name, every valid code, and the fatal for any other code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "qex/usage.h"

namespace {

std::string usage(int32_t code) {
  testing::internal::CaptureStdout();
  qex::QEXUSG(code);
  return testing::internal::GetCapturedStdout();
}

const char kIf[] =
    "Usage: &IF <logical_expression> &THEN <statement | directive>\n"
    "               {&ELSE <statement | directive>}\n"
    "\n"
    "           &IF <logical_expression> &THEN\n"
    "               <statement | directive>\n"
    "           {&ELSE\n"
    "               <statement | directive>}\n";
const char kSelect[] =
    "Usage: &SELECT <expression>\n"
    "                 {&WHEN <value...value>\n"
    "                  <statement>...\n"
    "                 &WHEN <value...value>\n"
    "                  <statement>}\n"
    "                 {&OTHERWISE\n"
    "                  <statement>}\n"
    "               &END\n";

TEST(QexUsage, Rows) {
  struct Case {
    int32_t code;
    std::string text;
  };
  const Case cases[] = {
      {7, kIf},
      {12, kIf},
      {23, kSelect},
      {35, kSelect},
      {36, kSelect},
      {65, ""},
      {173, ""},
      {5, "Usage: &DO - use HELP for more information\n"},
      {8, "Usage: &END - use HELP for more information\n"},
      {11, "Usage: &HELP &HELP not available anymore - use HELP instead\n"},
      {24, "Usage: &GETLASTPOINT\n"},
      {136, "Usage: [USERNAME]\n"},
      {55, "Usage: &USAGE <directive | function>\n"},
      {196, "Usage: [RANDOM {seed}]\nUsage: [RANDOM {begin} {end}]\nUsage: [RANDOM {seed} {begin} {end}]\n"},
      {31, "Usage: &WATCH <watch_file> {&APPEND} {&COMMANDS} {&COORDINATES}\nUsage: &WATCH <&OFF | &DISPLAY>\n"},
      {17, "Usage: &MESSAGES <&ON | &OFF {&INFO | &ALL} |\n                  &POPUP>\n"},
      {111, "Usage: [TRIM <string> {-BOTH | -LEFT | -RIGHT} {trim_char}}]\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(usage(c.code), c.text) << c.code;
}

// Every directive code but &OS, and every function code but the one no function carries,
// prints a first line "Usage: " with the directive's "&" or the function's "[".
TEST(QexUsage, EveryCodeHasItsRow) {
  for (int32_t code = 1; code <= 200; ++code) {
    if (code > 67 && code < 101) continue;
    std::string out = usage(code);
    if (code == 65 || code == 173) {
      EXPECT_EQ(out, "") << code;
      continue;
    }
    std::string lead = code <= 67 ? "Usage: &" : "Usage: [";
    EXPECT_EQ(out.substr(0, lead.size()), lead) << code;
    // A function's last usage line ends with "]" (or its name is closed).
    if (code > 100) {
      std::string last = out.substr(0, out.size() - 1);
      last = last.substr(last.rfind('\n') + 1);
      EXPECT_TRUE(last.back() == ']') << code << ": " << last;
    }
  }
}

TEST(QexUsage, UnknownCodeIsFatal) {
  for (int32_t code : {0, 68, 100, 201, -5}) {
    EXPECT_DEATH(
        {
          ::dup2(2, 1);
          qex::QEXUSG(code);
        },
        "Invalid CODE \\(QEXUSG\\)")
        << code;
  }
}

}  // namespace
