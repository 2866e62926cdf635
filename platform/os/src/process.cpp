// Processes over posix_spawn, waitpid, pidfd and /proc.
#include "os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "os/calls.h"
#include "retry.h"

// Starts child processes, and watches, signals or inspects processes by pid. A pid from spawn goes
// to child_wait, which reaps the child; process_ended only watches through a pidfd and reaps
// nothing, so the process need not be a child. Both rely on handle_wait, and a handle from
// process_handle belongs to the caller, who must close it. The /proc readers answer with an empty,
// zero or -1 value when the process cannot be read.
extern char** environ;

namespace os {

namespace {

// A child ended by signal 9 gives signalled with value 9; one that exits with code 3 gives just
// value 3.
Ending ending_of(int ws) {
  Ending e;
  if (WIFSIGNALED(ws)) {
    e.signalled = true;
    e.value = WTERMSIG(ws);
  } else {
    e.value = WEXITSTATUS(ws);
  }
  return e;
}

int64_t now_ms() {
  struct timespec t {};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

int spawn(const std::string& path, const std::vector<std::string>& args, pid_t& pid) {
  return spawn(path, args, {}, pid);
}

int spawn(const std::string& path, const std::vector<std::string>& args, const std::vector<int>& pass, pid_t& pid) {
  // The descriptors to hand on are first copied above the places they take in the child, so
  // that no copy into place overwrites one still to be copied.
  const int first = 3, above = first + static_cast<int>(pass.size());
  std::vector<int> high;
  for (int fd : pass) {
    // With two descriptors to pass, above is 5: the copies sit at 5 or higher and become 3 and 4
    // in the child.
    int h = ::fcntl(fd, F_DUPFD_CLOEXEC, above);
    if (h < 0) {
      const int e = errno;
      for (int k : high) ::close(k);
      return e;
    }
    high.push_back(h);
  }
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  for (size_t i = 0; i < high.size(); ++i) posix_spawn_file_actions_adddup2(&fa, high[i], first + static_cast<int>(i));
  // Must follow the dup2 actions, whose sources lie in the closed range; the child keeps only 0,
  // 1, 2 and the passed descriptors.
  posix_spawn_file_actions_addclosefrom_np(&fa, above);
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Group 0 makes the child the leader of a new process group, so terminal signals sent to the
  // caller's group do not reach it.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  // argv points into these strings, so the copy must outlive the spawn call; args has to supply
  // argv[0] itself, since path is not added.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = 0;
  for (;;) {
    rc = sys::spawn(&pid, path.c_str(), &fa, &attr, argv.data(), environ);
    if (rc != EINTR) break;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  for (int k : high) ::close(k);
  return rc;
}

// The first round only tests; a positive ms then sleeps once on a pidfd, and the second round
// collects the status. ending is written only with kEnded, and as waitpid reaps the child, its
// status can be had only once.
int child_wait(pid_t pid, int ms, Ending& ending) {
  for (int round = 0;; ++round) {
    int ws = 0;
    pid_t r = retry([&] { return sys::waitpid(pid, &ws, WNOHANG); });
    if (r < 0) return kUnknown;
    if (r == pid) {
      ending = ending_of(ws);
      return kEnded;
    }
    if (round > 0 || ms <= 0) return kRunning;
    // Sleeps until the child ends or the time is up.
    int h = process_handle(pid);
    if (h < 0) return kUnknown;
    int w = handle_wait(h, ms);
    ::close(h);
    if (w == kUnknown) return kUnknown;
  }
}

int process_handle(pid_t pid) {
  if (pid <= 0) {
    errno = ESRCH;
    return -1;
  }
  return retry([&] { return sys::pidfd_open(pid); });
}

int handle_wait(int handle, int ms) {
  const int64_t until = now_ms() + (ms > 0 ? ms : 0);
  for (;;) {
    struct pollfd p {handle, POLLIN, 0};
    // With a limit of 500 ms interrupted after 200, the next poll gets 300; a spent or negative
    // limit becomes a plain test.
    const int64_t left = until - now_ms();
    int r = sys::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r > 0) return kEnded;
    if (r == 0) return kRunning;
    if (errno != EINTR) return kUnknown;
  }
}

int handle_signal(int handle, int sig) { return retry([&] { return sys::pidfd_signal(handle, sig); }); }

int process_kill(pid_t pid, int sig) { return retry([&] { return sys::kill(pid, sig); }); }

int process_ended(pid_t pid) {
  int h = process_handle(pid);
  // A process that does not exist counts as ended, and so does a pid of 0 or less, for which
  // process_handle sets ESRCH itself.
  if (h < 0) return errno == ESRCH ? kEnded : kUnknown;
  int r = handle_wait(h, 0);
  ::close(h);
  return r;
}

namespace {

// The fields of /proc/<pid>/stat after the program's name (which may hold blanks and
// parentheses, so they are read after the last ")"); empty when they cannot be read.
std::string stat_fields(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (!f) return {};
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* close = std::strrchr(buf, ')');
  return close ? std::string(close + 1) : std::string();
}

}  // namespace

uint64_t process_start(pid_t pid) {
  const std::string f = stat_fields(pid);
  // After the name: state (field 3) ... starttime (field 22).
  const char* p = f.c_str();
  // Nineteen rounds skip fields 3 to 21 and leave p before field 22; a short or empty text stops
  // at its end and yields 0.
  for (int field = 3; field < 22 && *p; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  char* end = nullptr;
  const unsigned long long v = std::strtoull(p, &end, 10);
  return end == p ? 0 : static_cast<uint64_t>(v);
}

pid_t process_parent(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (!f) return -1;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the fields are
  // read after the last ")".
  const char* close = std::strrchr(buf, ')');
  if (!close) return -1;
  char state = 0;
  int ppid = -1;
  if (std::sscanf(close + 1, " %c %d", &state, &ppid) != 2) return -1;
  return ppid;
}

std::string process_program(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(pid));
  char buf[PATH_MAX];
  ssize_t n = ::readlink(path, buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink adds no terminator, so the length it returned bounds the string.
  return std::string(buf, static_cast<size_t>(n));
}

std::string real_path(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return {};
  std::string s(r);
  std::free(r);
  return s;
}

}  // namespace os
