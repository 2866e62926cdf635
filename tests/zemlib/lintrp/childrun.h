// Test helper: runs a program with its standard input from a file, standard error joined to
// standard output, and an alarm that ends it if it never stops (a reply loop that spins).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace childrun {

struct Result {
  int status = -1;  // raw wait status
  std::string out;
  bool spun() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM; }
  int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// `env` entries "NAME=value" are added to the child's environment.
inline Result run(const std::vector<std::string>& argv, const std::string& input, const std::string& dir = ".",
                  const std::vector<std::string>& env = {}, unsigned seconds = 60) {
  Result r;
  char tmpl[] = "/tmp/morvane-childrun-XXXXXX";
  int out = ::mkstemp(tmpl);
  if (out < 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(input.c_str(), O_RDONLY);
    if (in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    ::alarm(seconds);  // survives the exec
    ::execv(a[0], a.data());
    ::_exit(127);
  }
  ::waitpid(pid, &r.status, 0);
  ::close(out);
  r.out = slurp(tmpl);
  ::unlink(tmpl);
  return r;
}

}  // namespace childrun
