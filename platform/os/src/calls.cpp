// The raw system calls behind the platform services, counted, with the test double's plans.
#include "os/calls.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/pidfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace os {

namespace {

// Indexed by the value of Call, so the names must stand in the enum's order; a new kind needs its
// name at the same place. The wait carries the name of its timed form, though an unlimited wait
// calls sem_wait.
const char* const kNames[kCallKinds] = {
    "shm_open",  "ftruncate",  "fstat",     "stat",          "mmap",       "munmap",   "close",
    "shm_unlink", "sem_open",  "sem_close", "sem_unlink",    "sem_post",   "sem_getvalue",
    "sem_clockwait", "posix_spawn", "waitpid", "kill",       "pidfd_open", "poll",
    "open",      "flock",      "tcgetattr", "tcsetattr",     "read",       "write"};

// Per call kind: calls counted since the last reset, and the one planned to fail.
struct CallBlock {
  // A call that fails by plan is counted too.
  int count[kCallKinds] = {};
  // Holds the absolute count at which the call fails, not the number of calls still to go.
  int fail_at[kCallKinds] = {};  // 0: none
  int fail_err[kCallKinds] = {};
};

// One block for the whole process, made on first use, so a plan set in one place acts on calls
// made anywhere else.
CallBlock& calls() {
  static CallBlock block;
  return block;
}

// Counts the call; true (errno set) when this is the one that must fail.
bool planned_failure(Call c) {
  CallBlock& b = calls();
  const int k = static_cast<int>(c);
  // Counted before the comparison, so a plan with nth = 1 hits the very next call.
  ++b.count[k];
  if (b.fail_at[k] == 0 || b.count[k] != b.fail_at[k]) return false;
  // The plan is used up here, which lets a caller that retries after EINTR get through to the
  // system the second time.
  b.fail_at[k] = 0;
  errno = b.fail_err[k];
  return true;
}

}  // namespace

// A value outside the table, kCount included, gives "?".
const char* call_name(Call call) {
  const int k = static_cast<int>(call);
  return k >= 0 && k < kCallKinds ? kNames[k] : "?";
}

// An unknown kind or an nth below 1 is ignored and leaves an earlier plan standing; a valid one
// replaces it.
void fail_call(Call call, int nth, int err) {
  const int k = static_cast<int>(call);
  if (k < 0 || k >= kCallKinds || nth < 1) return;
  // With 2 calls already counted and nth = 3, fail_at becomes 5: calls 3 and 4 go through, call 5
  // fails and call 6 goes through again.
  calls().fail_at[k] = calls().count[k] + nth;
  calls().fail_err[k] = err;
}

void reset_calls() { calls() = CallBlock{}; }

int call_count(Call call) {
  const int k = static_cast<int>(call);
  return k >= 0 && k < kCallKinds ? calls().count[k] : 0;
}

namespace sys {

int shm_open(const char* name, int flags, mode_t mode) {
  if (planned_failure(Call::kShmOpen)) return -1;
  return ::shm_open(name, flags | O_CLOEXEC, mode);
}
int ftruncate(int fd, off_t size) {
  if (planned_failure(Call::kFtruncate)) return -1;
  return ::ftruncate(fd, size);
}
int fstat(int fd, struct stat* st) {
  if (planned_failure(Call::kFstat)) return -1;
  return ::fstat(fd, st);
}
int stat(const char* path, struct stat* st) {
  if (planned_failure(Call::kStat)) return -1;
  return ::stat(path, st);
}
// Failure is MAP_FAILED, not null, whether planned or real, so callers must compare with that
// value.
void* mmap(size_t size, int fd) {
  if (planned_failure(Call::kMmap)) return MAP_FAILED;
  return ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}
int munmap(void* base, size_t size) {
  if (planned_failure(Call::kMunmap)) return -1;
  return ::munmap(base, size);
}
// A planned failure returns before the system is asked, so the descriptor is then still open.
int close(int fd) {
  if (planned_failure(Call::kClose)) return -1;
  return ::close(fd);
}
int shm_unlink(const char* name) {
  if (planned_failure(Call::kShmUnlink)) return -1;
  return ::shm_unlink(name);
}
sem_t* sem_open(const char* name, int flags, mode_t mode, unsigned value) {
  if (planned_failure(Call::kSemOpen)) return SEM_FAILED;
  // The system function reads mode and value only when O_CREAT is given, so they are left out for
  // a plain open.
  return (flags & O_CREAT) ? ::sem_open(name, flags, mode, value) : ::sem_open(name, flags);
}
int sem_close(sem_t* s) {
  if (planned_failure(Call::kSemClose)) return -1;
  return ::sem_close(s);
}
int sem_unlink(const char* name) {
  if (planned_failure(Call::kSemUnlink)) return -1;
  return ::sem_unlink(name);
}
int sem_post(sem_t* s) {
  if (planned_failure(Call::kSemPost)) return -1;
  return ::sem_post(s);
}
int sem_getvalue(sem_t* s, int* value) {
  if (planned_failure(Call::kSemGetValue)) return -1;
  return ::sem_getvalue(s, value);
}
// `until` is a point in time on the monotonic clock, not a duration. A time already past still
// takes the semaphore when its count is above 0, and otherwise fails with ETIMEDOUT.
int sem_wait(sem_t* s, const struct timespec* until) {
  if (planned_failure(Call::kSemWait)) return -1;
  return until ? ::sem_clockwait(s, CLOCK_MONOTONIC, until) : ::sem_wait(s);
}
int spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* fa, const posix_spawnattr_t* attr,
          char* const argv[], char* const envp[]) {
  // posix_spawn reports errors by its result, so the planned errno is returned instead of -1.
  if (planned_failure(Call::kSpawn)) return errno;
  return ::posix_spawn(pid, path, fa, attr, argv, envp);
}
// A planned failure reaps nothing; the child can still be waited for.
pid_t waitpid(pid_t pid, int* status, int options) {
  if (planned_failure(Call::kWaitpid)) return -1;
  return ::waitpid(pid, status, options);
}
int kill(pid_t pid, int sig) {
  if (planned_failure(Call::kKill)) return -1;
  return ::kill(pid, sig);
}
int pidfd_open(pid_t pid) {
  if (planned_failure(Call::kPidfdOpen)) return -1;
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}
// Shares its count and plan with kill, so a planned kKill failure hits whichever of the two is
// called at that moment. The null siginfo makes the signal look like one sent by kill.
int pidfd_signal(int fd, int sig) {
  if (planned_failure(Call::kKill)) return -1;
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}
int poll(struct pollfd* fds, nfds_t n, int ms) {
  if (planned_failure(Call::kPoll)) return -1;
  return ::poll(fds, n, ms);
}
// No mode can be passed, so this is for files that already exist, not for O_CREAT.
int open(const char* path, int flags) {
  if (planned_failure(Call::kOpen)) return -1;
  return ::open(path, flags);
}
int flock(int fd, int operation) {
  if (planned_failure(Call::kFlock)) return -1;
  return ::flock(fd, operation);
}
int tcgetattr(int fd, struct termios* t) {
  if (planned_failure(Call::kTcgetattr)) return -1;
  return ::tcgetattr(fd, t);
}
int tcsetattr(int fd, const struct termios* t) {
  if (planned_failure(Call::kTcsetattr)) return -1;
  return ::tcsetattr(fd, TCSANOW, t);
}
// A planned failure takes no bytes from the descriptor; they are there for the next read.
ssize_t read(int fd, void* buf, size_t n) {
  if (planned_failure(Call::kRead)) return -1;
  return ::read(fd, buf, n);
}
// The system's count is passed on as it is and may be less than n, so callers must write the rest
// themselves.
ssize_t write(int fd, const void* buf, size_t n) {
  if (planned_failure(Call::kWrite)) return -1;
  return ::write(fd, buf, n);
}

}  // namespace sys

}  // namespace os
