// Test helper for the reliability tests: workspaces built from zemfix descriptions, zemexec run
// with extra settings (waited for, or started and killed), outputs dumped for comparison.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "mobase/base.h"
#include "mofeat/feat.h"
#include "zemfix/zemfix.h"

extern char** environ;

namespace e2e {

inline const std::string kBin = MORVANE_BIN_DIR;
inline const std::string kSource = MORVANE_SOURCE_DIR;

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

inline bool program_built(const std::string& name) { return ::access((kBin + "/" + name).c_str(), X_OK) == 0; }

// Names in a directory ("." and ".." left out), sorted; empty when it does not exist.
inline std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh directory, removed with its contents at the end.
struct TempDir {
  std::string path;
  TempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/reliability-XXXXXX";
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
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

struct Result {
  int status = -1;
  std::string out, err;
  int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  // A report of the sanitizers (in the sanitizer build) in the command's output.
  bool sanitizer_report() const {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
      if (err.find(mark) != std::string::npos || out.find(mark) != std::string::npos) return true;
    return false;
  }
  // The last non-empty line of the output: zemexec's completion word of the last command.
  std::string last_line() const {
    std::istringstream in(out);
    std::string line, last;
    while (std::getline(in, line))
      if (!line.empty()) last = line;
    return last;
  }
};

// Starts zemexec in dir on the command file `commands` (relative to dir), with the environment
// plus `env` ("NAME=value"); its output goes to dir/.out and dir/.err.
inline pid_t start(const std::string& dir, const std::string& commands, const std::vector<std::string>& env) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.push_back(*e);
  envs.push_back("ZEMBIN=" + kBin);
  envs.push_back("ZEMHOME=" + std::string(MORVANE_BIN_DIR) + "/../zemhome");
  for (const auto& e : env) envs.push_back(e);
  std::string outp = dir + "/.out", errp = dir + "/.err";
  pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::dup2(in, 0);
    std::string exe = kBin + "/zemexec";
    std::vector<char*> a{exe.data(), const_cast<char*>(commands.c_str()), nullptr};
    std::vector<char*> en;
    for (auto& s : envs) en.push_back(s.data());
    en.push_back(nullptr);
    ::execve(a[0], a.data(), en.data());
    ::_exit(127);
  }
  return pid;
}

inline Result finish(pid_t pid, const std::string& dir) {
  Result r;
  while (::waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {
  }
  r.out = slurp(dir + "/.out");
  r.err = slurp(dir + "/.err");
  ::unlink((dir + "/.out").c_str());
  ::unlink((dir + "/.err").c_str());
  return r;
}

// Runs the command lines through zemexec in dir and waits.
inline Result zemexec(const std::string& dir, const std::string& lines, const std::vector<std::string>& env = {}) {
  spit(dir + "/.commands", lines);
  return finish(start(dir, ".commands", env), dir);
}

// The children of a process (from /proc).
inline std::vector<pid_t> children(pid_t parent) {
  std::vector<pid_t> kids;
  for (const auto& n : entries("/proc")) {
    if (n.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = slurp("/proc/" + n + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) kids.push_back(static_cast<pid_t>(std::stol(n)));
  }
  return kids;
}

inline void libraries() {
  static bool done = false;
  if (!done) {
    int32_t st = 0;
    BASEINIT(st);
    FEATINIT(st);
    done = true;
  }
}

// Builds the datasets of a description into a workspace.
inline void build(const std::string& workspace, const std::string& description) {
  libraries();
  zemfix::build(zemfix::parse(description, "fixture"), workspace);
}

// A dataset of a workspace as zemfix prints it, read whole; "absent" when there is none of
// that name, "unreadable: ..." when it cannot be read.
inline std::string dump(const std::string& workspace, const std::string& name) {
  libraries();
  std::string path = workspace + "/" + name;
  bool present = exists(path);
  try {
    zemfix::Dataset d = zemfix::read_dataset(workspace, name);
    return zemfix::print(zemfix::Description{d});
  } catch (const zemfix::Error& e) {
    std::string what = e.what();
    if (!present && what.find("no coverage, grid or table named") != std::string::npos) return "absent";
    return "unreadable: " + what;
  }
}

// Entries of a workspace and its QIRO directory that are hidden (temporary) files.
inline std::vector<std::string> hidden(const std::string& workspace) {
  std::vector<std::string> h;
  for (const std::string& sub : {std::string(), std::string("/qiro")})
    for (const auto& n : entries(workspace + sub))
      if (!n.empty() && n[0] == '.') h.push_back(sub + "/" + n);
  return h;
}

}  // namespace e2e
