// Threads that leave the command's signals to the command's own thread.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace base {

// Runs `start` with SIGINT, SIGTERM and SIGHUP (and `more`) blocked, then restores the caller's
// mask, also when `start` throws. Threads that `start` starts inherit the blocked mask, so the
// signals are caught on the calling thread, where the interrupt handling runs.
template <typename Start>
void with_command_signals_blocked(Start&& start, std::initializer_list<int> more = {}) {
  sigset_t block, old;
  sigemptyset(&block);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
  for (int sig : more) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  struct Restore {
    const sigset_t& mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{old};
  start();
}

}  // namespace base
