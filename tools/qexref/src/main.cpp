// qexref: the reference of the QEX directives and [functions] with their syntax, as the
// interpreter's usage table (QEXUSG) prints it, in Markdown on standard output:
//
//   build/default/bin/qexref > docs/qex-reference.md
//
// Codes 1 to 67 are the directives, 101 to 200 the functions, each section in alphabetical
// order; a code whose usage is another's (&ELSE prints &IF's) or that prints nothing is left
// out.
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "mobase/base.h"
#include "mobase/mes.h"
#include "qex/usage.h"

namespace {

// The usage lines of one code, as the interpreter prints them.
std::string usage_of(int32_t code) {
  MESHLD(1);
  qex::QEXUSG(code);
  std::string text = MESHGT();
  MESHLD(0);
  return text;
}

// The name the first usage line gives ("Usage: &SETVAR ..." gives "&SETVAR").
std::string name_of(const std::string& usage) {
  std::istringstream in(usage);
  std::string word, name;
  in >> word >> name;
  return name;
}

// The entries of the codes, by name (alphabetical), each usage once.
void section(const char* title, int32_t first, int32_t last, std::set<std::string>& seen) {
  std::map<std::string, std::string> entries;
  for (int32_t code = first; code <= last; ++code) {
    const std::string usage = usage_of(code);
    if (usage.empty() || !seen.insert(usage).second) continue;
    std::string name = name_of(usage);
    if (name.size() > 1 && name[0] == '[' && name.back() != ']') name += "]";
    entries[name] += usage;
  }
  std::printf("\n## %s\n", title);
  for (const auto& [name, usage] : entries) {
    std::printf("\n### %s\n\n", name.c_str());
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::printf(line.empty() ? "\n" : "    %s\n", line.c_str());
    }
  }
}

}  // namespace

int main() {
  int32_t st = 0;
  BASEINIT(st);
  std::printf("# QEX directives and functions\n\n");
  std::printf("The syntax of every directive and [function] of the macro language, as `&USAGE` and a wrong\n");
  std::printf("use print it. This page is made from the interpreter's usage table by\n");
  std::printf("`build/default/bin/qexref > docs/qex-reference.md`; a test checks it against the table.\n");
  std::printf("In the syntax `<...>` is required, `{...}` optional, `|` separates alternatives and `...`\n");
  std::printf("repeats. README.md says which directives and functions run; the others are refused.\n");
  std::set<std::string> seen;
  section("Directives", 1, 67, seen);
  section("Functions", 101, 200, seen);
  return 0;
}
