// The system calls behind the shared-memory, semaphore, process and serial-port services, and
// the test double that makes the n-th call of one of them fail or be interrupted.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <ctime>

namespace os {

enum class Call : int {
  kShmOpen,
  kFtruncate,
  kFstat,
  kStat,
  kMmap,
  kMunmap,
  kClose,
  kShmUnlink,
  kSemOpen,
  kSemClose,
  kSemUnlink,
  kSemPost,
  kSemGetValue,
  kSemWait,
  kSpawn,
  kWaitpid,
  kKill,
  kPidfdOpen,
  kPoll,
  kOpen,
  kFlock,
  kTcgetattr,
  kTcsetattr,
  kRead,
  kWrite,
  kCount
};
constexpr int kCallKinds = static_cast<int>(Call::kCount);

// The call's system name ("shm_open", "sem_clockwait", ...).
const char* call_name(Call call);

// The test double. The `nth` call of `call` from now on fails once with errno `err`; with EINTR
// it is interrupted, and the services below retry it. One plan per call kind.
void fail_call(Call call, int nth, int err);
// Every plan removed and every count back to 0.
void reset_calls();
// The calls of the kind made since the last reset.
int call_count(Call call);

// The raw calls, each counted and failing when its plan says so; otherwise the system's.
namespace sys {
int shm_open(const char* name, int flags, mode_t mode);
int ftruncate(int fd, off_t size);
int fstat(int fd, struct stat* st);
int stat(const char* path, struct stat* st);
void* mmap(size_t size, int fd);  // shared, read-write, whole
int munmap(void* base, size_t size);
int close(int fd);
int shm_unlink(const char* name);
sem_t* sem_open(const char* name, int flags, mode_t mode, unsigned value);
int sem_close(sem_t* s);
int sem_unlink(const char* name);
int sem_post(sem_t* s);
int sem_getvalue(sem_t* s, int* value);
// A timed wait on the monotonic clock (null `until`: no limit; an `until` in the past: a test).
int sem_wait(sem_t* s, const struct timespec* until);
// Returns an error number (0 on success), as posix_spawn does.
int spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* fa, const posix_spawnattr_t* attr,
          char* const argv[], char* const envp[]);
pid_t waitpid(pid_t pid, int* status, int options);
int kill(pid_t pid, int sig);
int pidfd_open(pid_t pid);
int pidfd_signal(int fd, int sig);  // counted as a kill
int poll(struct pollfd* fds, nfds_t n, int ms);
int open(const char* path, int flags);
int flock(int fd, int operation);
int tcgetattr(int fd, struct termios* t);
int tcsetattr(int fd, const struct termios* t);  // at once (TCSANOW)
ssize_t read(int fd, void* buf, size_t n);
ssize_t write(int fd, const void* buf, size_t n);
}  // namespace sys

}  // namespace os
