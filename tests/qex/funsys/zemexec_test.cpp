// The evaluator in the shell: a macro's plain lines reach the shell expanded; a failing call
// ends its line with the evaluator's message and runs nothing; so does an expansion past the
// line's capacity, after its warning.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "run_util.h"

namespace {

using evltest::slurp;

struct Shell {
  int code = -1;
  std::string out, err;
};

// zemexec on the macro m.qex in a private directory.
Shell zemexec(const std::string& macro) {
  evltest::TempDir temp("evlshell");
  const evltest::fs::path& dir = temp.path;
  std::ofstream(dir / "m.qex") << macro;
  const std::string cmd = "cd '" + dir.string() + "' && ZEMHOME='" + (dir / "home").string() + "' '" +
                          std::string(MORVANE_BIN_DIR) + "/zemexec' m.qex < /dev/null > out.txt 2> err.txt";
  const int status = std::system(cmd.c_str());
  Shell r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(dir / "out.txt");
  r.err = slurp(dir / "err.txt");
  return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(QexEvaluatorShell, ExpandedLinesReachTheShell) {
  Shell r = zemexec(
      "a [LENGTH abc] b\n"
      "[QUOTE a [LENGTH abc] b]\n"
      "'a [LENGTH abc] b'\n"
      "x [LENGTH a b] y\n"
      "never\n");
  const std::string all = r.out + r.err;
  EXPECT_TRUE(has(r.err, "Unknown command: a (")) << all;
  EXPECT_TRUE(has(r.err, "Unknown command: a 3 b (")) << all;
  EXPECT_TRUE(has(r.err, "Unknown command: a [LENGTH abc] b (")) << all;
  // The failing call ends its line, and the error stops the macro.
  EXPECT_TRUE(has(r.out, "QEX ERROR   - Invalid number of arguments, function LENGTH\n")) << all;
  EXPECT_TRUE(has(r.out, "Usage: [LENGTH <string>]\n")) << all;
  EXPECT_TRUE(has(r.out, "Stopping execution of QEX file due to ERROR condition")) << all;
  EXPECT_FALSE(has(r.err, "Unknown command: x")) << all;
  EXPECT_FALSE(has(r.err, "Unknown command: never")) << all;
  EXPECT_NE(r.code, 0);
}

TEST(QexEvaluatorShell, OverLongExpansionRunsNothing) {
  const std::string tenfold = "'%1%%1%%1%%1%%1%%1%%1%%1%%1%%1%' ";
  Shell r = zemexec("go[FORMAT " + tenfold + std::string(60, 'x') + "][FORMAT " + tenfold + std::string(60, 'y') +
                  "]\nnext\n");
  const std::string all = r.out + r.err;
  EXPECT_TRUE(has(r.out, "QEX WARNING - Evaluated line has been truncated.\n")) << all;
  // The cut line never reaches the shell; the warning lets the macro go on.
  EXPECT_FALSE(has(r.err, "Unknown command: go")) << all;
  EXPECT_TRUE(has(r.err, "Unknown command: next (")) << all;
}

}  // namespace

namespace {

TEST(QexLibraryShell, NumberTextAndFileFunctionsReachTheShell) {
  // Each line quoted as one word, which the shell names as the command it does not know.
  Shell r = zemexec(
      "[QUOTE calc [CALC 1 + 2] [CALC 2 > 1]]\n"
      "[QUOTE mod [MOD -7 2] [ROUND -2.5] [TYPE 1.5e3]]\n"
      "[QUOTE random [RANDOM 0] [RANDOM 1]]\n"
      "[TRIM ' a b '] x\n"
      "[QUOTE sort [SORT 10 9 100 -NUMERIC -DESCEND]]\n"
      "[QUOTE radang [RADANG 0 -DMS -BEARING] [DELETE nosuch]]\n"
      "char [CALC 'a']\n"
      "never\n");
  const std::string all = r.out + r.err;
  EXPECT_TRUE(has(r.err, "Unknown command: calc 3 .TRUE. (")) << all;
  EXPECT_TRUE(has(r.err, "Unknown command: mod -1 -3 -2 (")) << all;
  EXPECT_TRUE(has(r.err, "Unknown command: random 663608923 1766053769 (")) << all;
  EXPECT_TRUE(has(r.err, "Unknown command: a b (")) << all;
  EXPECT_TRUE(has(r.err, "Unknown command: sort 100 10 9 (")) << all;
  EXPECT_TRUE(has(r.err, "Unknown command: radang N90-00-00E 100 (")) << all;
  EXPECT_TRUE(has(r.out, "Character expressions are not supported\n")) << all;
  EXPECT_TRUE(has(r.out, "QEX ERROR   - Argument  >> 'a' <<  invalid, function CALC\n")) << all;
  EXPECT_FALSE(has(r.err, "Unknown command: char")) << all;
  EXPECT_FALSE(has(r.err, "Unknown command: never")) << all;
  EXPECT_NE(r.code, 0);
}

}  // namespace
