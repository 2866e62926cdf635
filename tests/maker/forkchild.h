// Test helper of the maker's libraries: a body run in a forked child, for cases that end the
// process (an error, a fatal end, a signal) or that need a second process.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace forkchild {

// Runs `body` in a child whose standard output goes to `out_file`; `meanwhile(pid)` runs in the
// parent before it waits. The child's wait status.
template <typename F, typename G>
int run(const std::string& out_file, F body, G meanwhile) {
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    body();
    std::fflush(stdout);
    ::_exit(0);
  }
  meanwhile(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

template <typename F>
int run(const std::string& out_file, F body) {
  return run(out_file, body, [](pid_t) {});
}

// The exit value of a wait status, -1 when the child did not exit.
inline int exit_value(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace forkchild
