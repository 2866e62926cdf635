// Test helper: runs a program as a child process in a directory with a chosen environment,
// and reads back files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testchild {

struct Result {
  int status = -1;  // raw wait status
  std::string out, err;
  bool exited() const { return WIFEXITED(status); }
  int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

// The last line of a text that is not empty ("" when there is none).
inline std::string last_line(const std::string& text) {
  std::istringstream in(text);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A fresh directory, removed with its contents at the end.
struct TempDir {
  std::string path;
  TempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/morvane-XXXXXX";
    std::vector<char> b(tmpl.begin(), tmpl.end());
    b.push_back('\0');
    if (::mkdtemp(b.data())) path = b.data();
  }
  ~TempDir() {
    if (!path.empty()) {
      std::string cmd = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
      [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs argv[0] (a path) with the arguments in dir. The environment is the test's own with
// `set` applied (an empty optional removes a variable).
inline Result run(const std::vector<std::string>& argv, const std::string& dir,
                  const std::map<std::string, std::optional<std::string>>& set = {}) {
  Result r;
  std::string outp = dir + "/.child.out", errp = dir + "/.child.err";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::string key = kv.substr(0, kv.find('='));
    if (set.count(key) == 0) env.push_back(kv);
  }
  for (const auto& [k, v] : set)
    if (v) env.push_back(k + "=" + *v);
  pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::dup2(in, 0);
    std::vector<char*> a, en;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) en.push_back(const_cast<char*>(s.c_str()));
    en.push_back(nullptr);
    ::execve(a[0], a.data(), en.data());
    ::_exit(127);
  }
  ::waitpid(pid, &r.status, 0);
  r.out = read_file(outp).value_or("");
  r.err = read_file(errp).value_or("");
  ::unlink(outp.c_str());
  ::unlink(errp.c_str());
  return r;
}

}  // namespace testchild
