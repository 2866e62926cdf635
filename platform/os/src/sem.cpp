// Named semaphores over sem_open and sem_clockwait.
#include "os/sem.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "os/calls.h"
#include "retry.h"

namespace os {

sem_t* sem_create(const char* name) {
  for (;;) {
    sem_t* s = sys::sem_open(name, O_CREAT | O_EXCL, 0600, 0);
    if (s != SEM_FAILED) return s;
    if (errno != EINTR) return nullptr;
  }
}

sem_t* sem_open_existing(const char* name) {
  // A named semaphore lives as the file "sem.NAME" of the shared-memory file system.
  const std::string file = std::string("/dev/shm/sem.") + (name[0] == '/' ? name + 1 : name);
  struct stat st {};
  if (retry([&] { return sys::stat(file.c_str(), &st); }) != 0) return nullptr;
  if (st.st_uid != ::geteuid()) {
    errno = EPERM;
    return nullptr;
  }
  for (;;) {
    sem_t* s = sys::sem_open(name, 0, 0, 0);
    if (s != SEM_FAILED) return s;
    if (errno != EINTR) return nullptr;
  }
}

int sem_wait_ms(sem_t* s, int ms) {
  if (ms < 0) {
    for (;;) {
      if (sys::sem_wait(s, nullptr) == 0) return kSignalled;
      if (errno != EINTR) return kWaitFailed;
    }
  }
  if (ms == 0) {
    // Only a test: the count read in memory (a wait with a limit already past would put the
    // caller to sleep and back).
    for (;;) {
      if (sys::sem_trywait(s) == 0) return kSignalled;
      if (errno == EAGAIN) return kTimedOut;
      if (errno != EINTR) return kWaitFailed;
    }
  }
  struct timespec until {};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  // The limit is absolute, so an interrupted wait resumes with the time left.
  for (;;) {
    if (sys::sem_wait(s, &until) == 0) return kSignalled;
    if (errno == ETIMEDOUT) return kTimedOut;
    if (errno != EINTR) return kWaitFailed;
  }
}

int sem_raise(sem_t* s) {
  int value = 0;
  if (retry([&] { return sys::sem_getvalue(s, &value); }) != 0) return -1;
  if (value > 0) return 0;
  return retry([&] { return sys::sem_post(s); });
}

int sem_drain(sem_t* s) {
  int taken = 0;
  while (sem_wait_ms(s, 0) == kSignalled) ++taken;
  return taken;
}

int sem_close_handle(sem_t* s) { return sys::sem_close(s); }

int sem_remove(const char* name) { return retry([&] { return sys::sem_unlink(name); }); }

}  // namespace os
