// Helpers of the projection tests that run programs: a command line's output and exit code,
// and a file's text.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace prjshell {

struct Ran {
  int code = -1;
  std::string out;
};

// A command line through the shell, its standard output (and error with `both`) and exit code.
inline Ran run(const std::string& cmd, bool both = false) {
  Ran r;
  std::FILE* p = ::popen((both ? cmd + " 2>&1" : cmd).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace prjshell
