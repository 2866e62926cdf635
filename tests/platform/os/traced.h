// Test helper: runs a function in a child process traced by the test, and tells whether the
// child stopped on a breakpoint or ran to its end.
#pragma once
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace testtrace {

enum class Outcome { Breakpoint, Finished, Other, NoTracing };

inline Outcome run_traced(const std::function<void()>& body) {
  int ready[2];
  if (::pipe(ready) != 0) return Outcome::Other;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    char ok = ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 1 : 0;
    [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
    ::close(ready[1]);
    if (!ok) ::_exit(3);
    body();
    ::_exit(0);
  }
  ::close(ready[1]);
  char ok = 0;
  [[maybe_unused]] ssize_t n = ::read(ready[0], &ok, 1);
  ::close(ready[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!ok) return Outcome::NoTracing;
  Outcome out = Outcome::Other;
  if (WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP) out = Outcome::Breakpoint;
  else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) out = Outcome::Finished;
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return out;
}

}  // namespace testtrace
