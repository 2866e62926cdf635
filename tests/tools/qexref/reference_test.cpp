// The reference page of the QEX directives and functions is the interpreter's usage table: the
// page in docs/ is what qexref makes of the table now, and it holds every directive and
// function name of the interpreter's tables.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string output_of(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << command;
  return out;
}

TEST(QexReference, ThePageIsTheUsageTable) {
  const std::string page = slurp(std::string(MORVANE_SOURCE_DIR) + "/docs/qex-reference.md");
  const std::string made = output_of(std::string(MORVANE_BIN_DIR) + "/qexref");
  EXPECT_EQ(page, made) << "docs/qex-reference.md is out of date: build/default/bin/qexref > docs/qex-reference.md";
  // Every entry comes with its syntax, and both kinds are there with their brackets.
  for (const char* entry : {"### &SETVAR\n\n    Usage: &SETVAR <variable>", "### &IF\n\n    Usage: &IF <logical_expression>",
                            "### [CALC]\n\n    Usage: [CALC <zem_expression>]", "### [USERNAME]\n",
                            "### [RANDOM]\n\n    Usage: [RANDOM {seed}]\n    Usage: [RANDOM {begin} {end}]"})
    EXPECT_NE(made.find(entry), std::string::npos) << entry;
  // &ELSE, &WHEN and &OTHERWISE print the usage of &IF and &SELECT: one entry each.
  EXPECT_EQ(made.find("### &SELECT"), made.rfind("### &SELECT"));
}

}  // namespace
