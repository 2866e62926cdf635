// The case table through the development host: every line of the table in one macro, read
// by the line engine with the evaluator plugged in; each case's output (the line the program
// receives, or the messages of the failure) between marker lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "evl_fixture.h"
#include "run_util.h"

namespace {

using evltest::blocks;
using evltest::slurp;
using evltest::TempDir;

TEST(QexEvaluatorHost, CaseTableThroughTheLineEngine) {
  const std::vector<evltest::Case> table = evltest::cases();
  TempDir dir("evlhost");
  {
    std::ofstream macro(dir.path / "cases.qex");
    for (size_t i = 0; i < table.size(); ++i) macro << "-- " << i << "\n" << table[i].line << "\n";
    macro << "-- " << table.size() << "\n";
    std::ofstream script(dir.path / "cases.qxh");
    script << "qexini\nfunctions\nbody 94 LOG\nbody 95 LOG10\nrun cases\n"
              "severity error ignore\nseverity warning ignore\nread\n";
  }
  std::string cmd = "cd '" + dir.path.string() + "' && '" + std::string(MORVANE_BIN_DIR) +
                    "/qexhost' cases.qxh < /dev/null > out.txt 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir.path / "out.txt");
  const std::string out = slurp(dir.path / "out.txt");
  const auto b = blocks(out, table.size());
  const std::regex message("^QEX (ERROR|WARNING) +- (.*)$");
  for (size_t i = 0; i < table.size(); ++i) {
    const evltest::Case& c = table[i];
    const std::vector<std::string>& got = b[i];
    if (c.status == 0) {
      EXPECT_EQ(got, std::vector<std::string>{"> " + c.expanded}) << c.line;
      continue;
    }
    // A failed line reaches no command: only its messages show.
    ASSERT_FALSE(got.empty()) << c.line;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(got[0], m, message)) << c.line << ": " << got[0];
    EXPECT_EQ(m[2].str(), c.message) << c.line;
    bool usage = false;
    for (const std::string& l : got) {
      EXPECT_NE(l.rfind("> ", 0), 0u) << c.line << ": " << l;
      usage = usage || l == c.usage;
    }
    EXPECT_EQ(usage, !c.usage.empty()) << c.line;
  }
  EXPECT_NE(out.find("> -- " + std::to_string(table.size())), std::string::npos) << out;
}

}  // namespace
