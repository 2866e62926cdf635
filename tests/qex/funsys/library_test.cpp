// The number, variable, user-file, file-name, prompt, date and text functions through the
// development host: the case table library.tsv, one host run per section, each case's output
// (the line the command receives, or the messages of its failure) between marker lines.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_util.h"

namespace {

using evltest::fs::path;
using evltest::blocks;
using evltest::slurp;
using evltest::TempDir;

struct Row {
  std::string line, expected;
  std::vector<std::string> messages, inputs;
};

struct Section {
  std::string name, clock;
  std::vector<Row> rows;
};

std::vector<std::string> split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  for (size_t at = 0;;) {
    const size_t next = text.find(by, at);
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return out;
    at = next + by.size();
  }
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::vector<Section> sections(const std::string& dir, const std::string& user) {
  std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/tests/qex/funsys/library.tsv");
  std::vector<Section> out;
  for (std::string row; std::getline(in, row);) {
    if (row.rfind("## ", 0) == 0) {
      std::istringstream h(row.substr(3));
      Section s;
      h >> s.name >> s.clock;
      out.push_back(s);
      continue;
    }
    if (row.empty() || row[0] == '#' || out.empty()) continue;
    std::vector<std::string> f = split(row, "\t");
    f.resize(4);
    Row r;
    r.line = f[0];
    r.expected = replaced(replaced(f[1], "$DIR", dir), "$USER", user);
    r.messages = split(f[2], " | ");
    r.inputs = split(f[3], " | ");
    out.back().rows.push_back(r);
  }
  return out;
}

void write_program(const path& file, const std::string& text) {
  std::ofstream(file) << text;
  ::chmod(file.c_str(), 0755);
}

TEST(QexLibraryHost, CaseTableThroughTheLineEngine) {
  TempDir dir("evllib");
  const path& d = dir.path;
  struct passwd* pw = ::getpwuid(::geteuid());
  const std::string user = pw && pw->pw_name ? pw->pw_name : "";
  std::ofstream(d / "f") << "one\n";
  std::ofstream(d / "a") << "text of a\n";
  std::ofstream(d / "b") << "text of b\n";
  // A program that answers in its second file, or else rewrites its first.
  write_program(d / "prog",
                "#!/bin/sh\nif [ -n \"$2\" ]; then out=\"$2\"; else out=\"$1\"; fi\n"
                "read line < \"$1\"\nprintf 'got %s\\nsecond line\\n' \"$line\" > \"$out\"\n");
  write_program(d / "fails", "#!/bin/sh\necho 'not an answer' > \"$1\"\nexit 3\n");
  const std::vector<Section> table = sections(d.string(), user);
  ASSERT_FALSE(table.empty());
  size_t checked = 0;
  for (size_t k = 0; k < table.size(); ++k) {
    const Section& s = table[k];
    const std::string base = "cases" + std::to_string(k);
    {
      std::ofstream macro(d / (base + ".qex"));
      std::ofstream input(d / (base + ".in"));
      for (size_t i = 0; i < s.rows.size(); ++i) {
        macro << "-- " << i << "\n" << s.rows[i].line << "\n";
        for (const std::string& l : s.rows[i].inputs) input << (l == "<empty>" ? "" : l) << "\n";
      }
      macro << "-- " << s.rows.size() << "\n";
      std::ofstream script(d / (base + ".qxh"));
      if (!s.clock.empty()) script << "setenv ZEM_CLOCK " << s.clock << "\n";
      script << "setenv ZEM_LIBRARY_TEST from the environment\nqexini\nfunctions\nrun " << base
             << "\nseverity error ignore\nseverity warning ignore\nread\n";
    }
    const std::string cmd = "cd '" + d.string() + "' && '" + std::string(MORVANE_BIN_DIR) + "/qexhost' " + base +
                            ".qxh < " + base + ".in > " + base + ".out 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string out = slurp(d / (base + ".out"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << s.name << "\n" << out;
    EXPECT_NE(out.find("> -- " + std::to_string(s.rows.size())), std::string::npos) << s.name << "\n" << out;
    const auto b = blocks(out, s.rows.size());
    for (size_t i = 0; i < s.rows.size(); ++i) {
      const Row& r = s.rows[i];
      // Empty lines (the line end after a key) do not count.
      std::vector<std::string> got;
      for (const std::string& l : b[i])
        if (!l.empty()) got.push_back(l);
      std::string all;
      for (const std::string& l : got) all += l + "\n";
      if (r.expected != "-") {
        EXPECT_EQ(got, std::vector<std::string>{"> " + r.expected}) << s.name << ": " << r.line;
      } else {
        for (const std::string& l : got) EXPECT_NE(l.rfind("> ", 0), 0u) << s.name << ": " << r.line << ": " << l;
      }
      for (const std::string& m : r.messages)
        EXPECT_NE(all.find(m), std::string::npos) << s.name << ": " << r.line << " lacks \"" << m << "\"\n" << all;
      ++checked;
    }
  }
  EXPECT_GT(checked, 150u);
  // [TASK] runs its program without a command processor: the ";" is part of a file name.
  EXPECT_FALSE(evltest::fs::exists(d / "x"));
  // [COPY] copied a; [RENAME] moved the copy on; [WRITE] wrote its record unquoted.
  EXPECT_EQ(slurp(d / "d"), "text of a\n");
  EXPECT_FALSE(evltest::fs::exists(d / "c"));
  EXPECT_EQ(slurp(d / "xx00000"), "hello there\n");
  // The answer and argument files of [TASK] are gone.
  EXPECT_EQ(slurp(d / "b"), "text of b\n");
}

}  // namespace
