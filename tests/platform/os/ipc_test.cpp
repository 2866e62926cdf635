// The platform's shared memory, semaphores and processes, and the test double of their system
// calls.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "os/calls.h"
#include "os/process.h"
#include "os/sem.h"
#include "os/shm.h"

namespace {

// The leading slash is what shm_open and sem_open expect, and the process id keeps test processes
// running at the same time off each other's objects: process 1234 gets "/ostest_shm_1234" for
// "shm".
std::string unique(const char* what) { return std::string("/ostest_") + what + "_" + std::to_string(::getpid()); }

// Failures armed with fail_call are state shared by the whole process. Resetting on both entry and
// exit stops a leftover from reaching the next test, even when a failed ASSERT returns early.
struct Reset {
  Reset() { os::reset_calls(); }
  ~Reset() { os::reset_calls(); }
};

TEST(OsShm, ExclusiveOwnAndExactSize) {
  Reset reset;
  const std::string name = unique("shm");
  int fd = os::shm_create(name.c_str(), 4096);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 4096);
  EXPECT_EQ(os::shm_create(name.c_str(), 4096), -1);
  EXPECT_EQ(errno, EEXIST);
  void* p = os::shm_map(fd, 4096);
  ASSERT_NE(p, nullptr);
  // The last byte is written through one mapping and read through a second one, made from a
  // separate open, so both must reach the same object over its full 4096 bytes.
  static_cast<char*>(p)[4095] = 'z';
  int other = os::shm_open_existing(name.c_str(), 4096);
  ASSERT_GE(other, 0);
  void* q = os::shm_map(other, 4096);
  EXPECT_EQ(static_cast<char*>(q)[4095], 'z');
  os::shm_unmap(q, 4096);
  os::fd_close(other);
  // The caller's size has to match the object's: asking for 8192 of a 4096-byte object is refused
  // at opening, not discovered later in the mapping.
  EXPECT_EQ(os::shm_open_existing(name.c_str(), 8192), -1);
  EXPECT_EQ(errno, EINVAL);
  // Only root can give the object away. Root is also not held back by mode 0600, so the EPERM
  // comes from a comparison of owners and not from the file permissions.
  if (::geteuid() == 0) {
    ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
    EXPECT_EQ(os::shm_open_existing(name.c_str(), 4096), -1);
    EXPECT_EQ(errno, EPERM);
  }
  os::shm_unmap(p, 4096);
  os::fd_close(fd);
  EXPECT_EQ(os::shm_remove(name.c_str()), 0);
  EXPECT_EQ(os::shm_remove(name.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(os::shm_open_existing(name.c_str(), 4096), -1);
  EXPECT_EQ(errno, ENOENT);
  // GTEST_SKIP returns from the test, so it stands last, after the other checks and the removal of
  // the object have run.
  if (::geteuid() != 0) GTEST_SKIP() << "the owner check needs root to give the object another owner";
}

TEST(OsShm, AHalfMadeObjectIsRemoved) {
  Reset reset;
  const std::string name = unique("half");
  // ftruncate comes after shm_open has already made the name, so failing it leaves an object
  // without its size, which shm_create has to take away again while still reporting ENOSPC.
  os::fail_call(os::Call::kFtruncate, 1, ENOSPC);
  EXPECT_EQ(os::shm_create(name.c_str(), 4096), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(::shm_open(name.c_str(), O_RDWR, 0), -1) << "nothing is left of it";
  // Interrupted calls are repeated.
  os::fail_call(os::Call::kShmOpen, 1, EINTR);
  os::fail_call(os::Call::kFtruncate, 1, EINTR);
  os::fail_call(os::Call::kMmap, 1, EINTR);
  const int before = os::call_count(os::Call::kFtruncate);
  int fd = os::shm_create(name.c_str(), 4096);
  ASSERT_GE(fd, 0);
  // The interrupted attempt and its repetition both count, hence two calls for one shm_create.
  EXPECT_EQ(os::call_count(os::Call::kFtruncate), before + 2);
  void* p = os::shm_map(fd, 4096);
  EXPECT_NE(p, nullptr);
  os::shm_unmap(p, 4096);
  os::fd_close(fd);
  os::shm_remove(name.c_str());
}

TEST(OsSem, BinaryWaitsOnTheMonotonicClock) {
  Reset reset;
  const std::string name = unique("sem");
  sem_t* s = os::sem_create(name.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(os::sem_create(name.c_str()), nullptr);
  EXPECT_EQ(errno, EEXIST);
  struct stat st {};
  // On Linux the C library keeps a named semaphore as a file in /dev/shm, with "sem." in place of
  // the leading slash; substr(1) drops that slash.
  ASSERT_EQ(::stat(("/dev/shm/sem." + name.substr(1)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(os::sem_wait_ms(s, 0), os::kTimedOut);
  EXPECT_EQ(os::sem_wait_ms(s, 30), os::kTimedOut);
  EXPECT_EQ(os::sem_raise(s), 0);
  EXPECT_EQ(os::sem_raise(s), 0) << "raised already: still success";
  int value = -1;
  ::sem_getvalue(s, &value);
  EXPECT_EQ(value, 1) << "a binary semaphore never counts above 1";
  EXPECT_EQ(os::sem_wait_ms(s, 1000), os::kSignalled);
  ::sem_post(s);
  ::sem_post(s);
  // The two direct posts go round the limit of 1 that sem_raise keeps, taking the count from 0 to
  // 2. The drain returns how many it took, so a second drain finds 0.
  EXPECT_EQ(os::sem_drain(s), 2);
  EXPECT_EQ(os::sem_drain(s), 0);

  sem_t* other = os::sem_open_existing(name.c_str());
  ASSERT_NE(other, nullptr);
  os::sem_close_handle(other);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(("/dev/shm/sem." + name.substr(1)).c_str(), 65534, 65534), 0);
    EXPECT_EQ(os::sem_open_existing(name.c_str()), nullptr);
    EXPECT_EQ(errno, EPERM);
  }
  // Failures and interruptions of the calls.
  os::fail_call(os::Call::kSemGetValue, 1, EINVAL);
  // sem_raise reads the count before it decides to post, so a failed read fails the raise.
  EXPECT_EQ(os::sem_raise(s), -1);
  os::fail_call(os::Call::kSemPost, 1, EOVERFLOW);
  EXPECT_EQ(os::sem_raise(s), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  os::fail_call(os::Call::kSemWait, 1, EINVAL);
  EXPECT_EQ(os::sem_wait_ms(s, 10), os::kWaitFailed);
  os::fail_call(os::Call::kSemWait, 1, EINTR);
  os::fail_call(os::Call::kSemPost, 1, EINTR);
  EXPECT_EQ(os::sem_raise(s), 0);
  // The sem_wait interruption armed before the raise is used up here: the wait is repeated and
  // still finds the semaphore raised.
  EXPECT_EQ(os::sem_wait_ms(s, 1000), os::kSignalled);
  os::fail_call(os::Call::kSemWait, 1, EINTR);
  EXPECT_EQ(os::sem_wait_ms(s, 20), os::kTimedOut);
  os::sem_close_handle(s);
  EXPECT_EQ(os::sem_remove(name.c_str()), 0);
  EXPECT_EQ(os::sem_open_existing(name.c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// The handler does nothing but must exist: the default action of SIGALRM would end the process,
// and an ignored signal would not interrupt the wait.
void on_alarm(int) {}

// A signal during a wait does not cut it short: the wait goes on for the time left.
TEST(OsSem, ASignalDoesNotShortenAWait) {
  const std::string name = unique("intr");
  sem_t* s = os::sem_create(name.c_str());
  ASSERT_NE(s, nullptr);
  struct sigaction sa {}, old {};
  sa.sa_handler = on_alarm;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGALRM, &sa, &old);  // no SA_RESTART: the wait is interrupted
  ::ualarm(50000, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(os::sem_wait_ms(s, 300), os::kTimedOut);
  // The alarm fires about 50 ms into the 300 ms wait, so a wait cut short would end far below 290;
  // the 10 ms are slack for timing.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
  ::sigaction(SIGALRM, &old, nullptr);
  os::sem_close_handle(s);
  os::sem_remove(name.c_str());
}

TEST(OsProcess, SpawnWithoutShellInheritedDescriptorsOrTerminalSignals) {
  Reset reset;
  // A descriptor of the parent without close-on-exec does not reach the child.
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  // A descriptor made by dup2 never has close-on-exec set, and the fixed number 7 lets the shell
  // script name it.
  ASSERT_EQ(::dup2(fd, 7), 7);
  pid_t pid = 0;
  ASSERT_EQ(os::spawn("/bin/sh", {"/bin/sh", "-c", ": <&7 2>/dev/null"}, pid), 0);
  os::Ending e;
  ASSERT_EQ(os::child_wait(pid, 10000, e), os::kEnded);
  EXPECT_FALSE(e.normal()) << "descriptor 7 was closed in the child";
  ::close(7);
  ::close(fd);
  ASSERT_EQ(os::spawn("/bin/sh", {"/bin/sh", "-c", "[ \"$(readlink /proc/self/fd/0)\" = /dev/null ]"}, pid), 0);
  ASSERT_EQ(os::child_wait(pid, 10000, e), os::kEnded);
  EXPECT_TRUE(e.normal()) << "standard input is /dev/null";
  // Arguments pass as they are: no shell splits or expands them.
  ASSERT_EQ(os::spawn("/bin/sh", {"/bin/sh", "-c", "[ \"$1\" = 'a b;$HOME' ]", "x", "a b;$HOME"}, pid), 0);
  ASSERT_EQ(os::child_wait(pid, 10000, e), os::kEnded);
  // After -c and its script, sh takes "x" as $0 and the next argument as $1, so a normal ending
  // means the blank, semicolon and dollar sign arrived untouched.
  EXPECT_TRUE(e.normal());
  // spawn returns the error number itself, not -1 with errno, even when the program cannot be
  // started.
  EXPECT_EQ(os::spawn("/nonexistent/program", {"x"}, pid), ENOENT);

  ASSERT_EQ(os::spawn("/bin/sleep", {"/bin/sleep", "30"}, pid), 0);
  EXPECT_EQ(::getpgid(pid), pid) << "a process group of its own";
  EXPECT_EQ(os::child_wait(pid, 0, e), os::kRunning);
  EXPECT_EQ(os::child_wait(pid, 50, e), os::kRunning);
  EXPECT_EQ(os::process_ended(pid), os::kRunning);
  EXPECT_EQ(os::process_parent(pid), ::getpid());
  // The running program is reported by its resolved path, so the expected one is resolved too:
  // /bin may be a symbolic link.
  EXPECT_EQ(os::process_program(pid), os::real_path("/bin/sleep"));
  const int h = os::process_handle(pid);
  ASSERT_GE(h, 0);
  EXPECT_EQ(os::handle_wait(h, 0), os::kRunning);
  EXPECT_EQ(os::handle_signal(h, SIGKILL), 0);
  // Waiting on the handle does not reap the child, so child_wait below can still collect how it
  // ended.
  EXPECT_EQ(os::handle_wait(h, 5000), os::kEnded);
  EXPECT_EQ(os::process_ended(pid), os::kEnded) << "ended, not yet reaped";
  ASSERT_EQ(os::child_wait(pid, 5000, e), os::kEnded);
  EXPECT_TRUE(e.signalled);
  // The value holds the signal number when signalled is set, otherwise the exit code, as with
  // "exit 3" below.
  EXPECT_EQ(e.value, SIGKILL);
  ::close(h);
  EXPECT_EQ(os::process_ended(pid), os::kEnded) << "reaped";
  // Once reaped, the process is no longer a child to wait for: child_wait answers kUnknown, while
  // process_ended still says kEnded.
  EXPECT_EQ(os::child_wait(pid, 0, e), os::kUnknown);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(os::process_parent(::getpid()), ::getppid());

  // The test double: a failed start, an interrupted one, an interrupted wait.
  const int spawns = os::call_count(os::Call::kSpawn);
  os::fail_call(os::Call::kSpawn, 1, EAGAIN);
  EXPECT_EQ(os::spawn("/bin/true", {"/bin/true"}, pid), EAGAIN);
  os::fail_call(os::Call::kSpawn, 1, EINTR);
  os::fail_call(os::Call::kWaitpid, 1, EINTR);
  os::fail_call(os::Call::kPoll, 1, EINTR);
  ASSERT_EQ(os::spawn("/bin/sh", {"/bin/sh", "-c", "exit 3"}, pid), 0);
  ASSERT_EQ(os::child_wait(pid, 10000, e), os::kEnded);
  EXPECT_FALSE(e.signalled);
  EXPECT_EQ(e.value, 3);
  os::fail_call(os::Call::kPidfdOpen, 1, EMFILE);
  EXPECT_EQ(os::process_handle(::getpid()), -1);
  EXPECT_EQ(errno, EMFILE);
  os::fail_call(os::Call::kKill, 1, EPERM);
  // Signal 0 delivers nothing, so aiming at the test's own process is harmless.
  EXPECT_EQ(os::process_kill(::getpid(), 0), -1);
  // One start failed with EAGAIN and is not repeated; the interrupted one is, giving 1 + 2 = 3
  // calls.
  EXPECT_EQ(os::call_count(os::Call::kSpawn), spawns + 3);
  EXPECT_STREQ(os::call_name(os::Call::kSemWait), "sem_clockwait");
}

}  // namespace
