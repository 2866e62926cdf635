// Test helper for TOVRAN: temporary workspaces built from zemfix descriptions, programs run as
// child processes (replies from a file), grids read back as text rows.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "mobase/base.h"
#include "zemfix/zemfix.h"

extern char** environ;

namespace tovtest {

inline const std::string kBin = MORVANE_BIN_DIR;

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void spit(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

using base::exists;

// A fresh directory, removed with its contents at the end.
struct TempDir {
  std::string path;
  TempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/tovran-XXXXXX";
    std::vector<char> b(tmpl.begin(), tmpl.end());
    b.push_back('\0');
    if (::mkdtemp(b.data())) path = b.data();
  }
  ~TempDir() {
    if (!path.empty()) {
      std::string cmd = "rm -rf '" + path + "'";
      [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // Entries of a directory (without "." and ".."), for checks that nothing was left behind.
  std::vector<std::string> list(const std::string& sub) const {
    std::vector<std::string> names;
    std::string cmd = "ls -A '" + path + "/" + sub + "' > '" + path + "/.ls' 2>/dev/null";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
    std::istringstream in(slurp(path + "/.ls"));
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
  }
};

struct Result {
  int status = -1;
  std::string out, err;
  int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Runs argv[0] in dir with standard input from `input` (a file, /dev/null when empty) and the
// environment plus `env` ("NAME=value" entries).
inline Result run(const std::vector<std::string>& argv, const std::string& dir, const std::string& input = "",
                  const std::vector<std::string>& env = {}) {
  Result r;
  std::string outp = dir + "/.out", errp = dir + "/.err";
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.push_back(*e);
  for (const auto& e : env) envs.push_back(e);
  pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::dup2(in, 0);
    std::vector<char*> a, en;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : envs) en.push_back(const_cast<char*>(s.c_str()));
    en.push_back(nullptr);
    ::execve(a[0], a.data(), en.data());
    ::_exit(127);
  }
  ::waitpid(pid, &r.status, 0);
  r.out = slurp(outp);
  r.err = slurp(errp);
  ::unlink(outp.c_str());
  ::unlink(errp.c_str());
  return r;
}

// Runs the command lines through zemexec in dir, with the commands found in the build's bin
// directory.
inline Result zemexec(const std::string& dir, const std::string& lines) {
  spit(dir + "/commands", lines);
  return run({kBin + "/zemexec", "commands"}, dir, "", {"ZEMBIN=" + kBin});
}

inline void libraries() {
  static bool done = false;
  if (!done) {
    int32_t st = 0;
    BASEINIT(st);
    done = true;
  }
}

// Two roads crossing in the middle of a 50 x 50 box, with values 5 and 9 in item V.
inline const char* const kCrossingRoads = R"(
coverage roads double
  arc 1
    3 23
    47 23
  arc 2
    27 3
    27 47
  bnd 3 3 47 47
  table aat
    item V      4   5  B  0
    rows
      5
      9
  end
end
)";

// Builds the datasets of a description into the workspace `ws` under dir.
inline void build(const std::string& dir, const std::string& text, const std::string& ws = "ws") {
  libraries();
  zemfix::build(zemfix::parse(text, "fixture"), dir + "/" + ws);
}

// A grid's cells as text rows, top row first: values in their shortest form, "*" for NODATA.
inline std::vector<std::string> grid_rows(const std::string& dir, const std::string& grid,
                                          const std::string& ws = "ws") {
  libraries();
  zemfix::Dataset d = zemfix::read_dataset(dir + "/" + ws, grid);
  std::vector<std::string> rows;
  for (const auto& row : d.grid.rows) {
    std::string line;
    for (const auto& v : row) {
      if (!line.empty()) line += ' ';
      line += v ? (d.grid.type == 2 ? zemfix::num_single(*v) : zemfix::num(*v)) : "*";
    }
    rows.push_back(line);
  }
  return rows;
}

// Checks that the texts stand in the output in this order.
inline void expect_in(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const auto& t : texts) {
    size_t p = out.find(t, at);
    EXPECT_NE(p, std::string::npos) << "missing (in order): " << t << "\n--- output:\n" << out;
    if (p != std::string::npos) at = p + t.size();
  }
}

inline zemfix::Grid read_grid(const std::string& dir, const std::string& grid, const std::string& ws = "ws") {
  libraries();
  return zemfix::read_dataset(dir + "/" + ws, grid).grid;
}

}  // namespace tovtest
