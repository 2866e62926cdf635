// Starting, waiting for and stopping the dispatcher program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "mobase/lun.h"
#include "mobase/mes.h"
#include "os/process.h"
#include "qex/iac.h"

namespace qex {

namespace {

constexpr int kStartWaitMs = 15000, kStopWaitMs = 5000;

int64_t now_ms() {
  // The monotonic clock keeps the deadlines built on this value unmoved when the wall clock is
  // set.
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void say(const std::string& text) { WARN(Fstr(text), -1); }

struct Pipe {
  int fd[2] = {-1, -1};
  bool make() { return ::pipe2(fd, O_CLOEXEC) == 0; }
  void close(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    // The -1 makes a second close harmless, so the destructor can follow the explicit closes in
    // IacStartDispatcher.
    fd[i] = -1;
  }
  ~Pipe() {
    close(0);
    close(1);
  }
};

// Waits up to `ms` milliseconds for the dispatcher to end; true when it ended (and was reaped).
bool reaped(int ms) {
  IacServerLink& l = iac_link();
  os::Ending e;
  const int64_t until = now_ms() + ms;
  for (;;) {
    const int64_t left = until - now_ms();
    // Waits in slices of at most 200 ms. With ms 0 the child is still looked at once, without
    // waiting, before false is returned. An unknown child counts as ended, since there is nothing
    // left to wait for.
    const int r = os::child_wait(l.dispatcher, left > 0 ? static_cast<int>(std::min<int64_t>(left, 200)) : 0, e);
    if (r == os::kEnded || r == os::kUnknown) return true;
    if (left <= 0) return false;
  }
}

}  // namespace

// Gathers the four bytes of the program number under one deadline for the whole answer, not one
// per read. Returns 1 with program set; on 0 program is left as it was.
int32_t IacWaitDispatcher(int answer, uint32_t& program) {
  IacServerLink& l = iac_link();
  unsigned char word[4];
  size_t got = 0;
  const int64_t until = now_ms() + kStartWaitMs;
  while (got < sizeof word) {
    const int64_t left = until - now_ms();
    if (left <= 0) {
      say("The dispatcher did not answer within 15 seconds");
      return 0;
    }
    struct pollfd p[2] = {{answer, POLLIN, 0}, {l.dispatcher_handle, POLLIN, 0}};
    // Without a process handle only the pipe is polled, and an end of the dispatcher then shows as
    // end of file on it.
    const int n = ::poll(p, l.dispatcher_handle >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (n == 0) continue;
    if (p[0].revents != 0) {
      // Asks only for the bytes still lacking: after a read of 3, got is 3 and the next read takes
      // at most 1.
      const ssize_t r = ::read(answer, word + got, sizeof word - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        say("The dispatcher ended without giving its program number");
        return 0;
      }
      got += static_cast<size_t>(r);
      continue;
    }
    if (p[1].revents != 0) {
      // Ended; its answer may still wait in the pipe.
      const ssize_t r = ::read(answer, word + got, sizeof word - got);
      if (r <= 0) {
        say("The dispatcher ended without giving its program number");
        return 0;
      }
      got += static_cast<size_t>(r);
    }
  }
  uint32_t number = 0;
  std::memcpy(&number, word, sizeof number);
  // An answer of 1 counts as a failure and is returned without a message here.
  if (number == 1) return 0;
  program = number;
  return 1;
}

int32_t IacStartDispatcher(uint32_t& program, const uint32_t&, const std::string& auth) {
  IacServerLink& l = iac_link();
  Ftext<1024> path;
  ANAME(Fstr("modispatch"), path, -26);
  const std::string exe = path.str();
  IacRpcInit();
  if (exe.empty() || ::access(exe.c_str(), X_OK) != 0) {
    say("Cannot start the dispatcher " + (exe.empty() ? std::string("modispatch") : exe) + ": " +
        std::strerror(exe.empty() ? ENOENT : errno));
    return 0;
  }
  Pipe in, out;
  if (!in.make() || !out.make()) {
    say(std::string("Cannot start the dispatcher: ") + std::strerror(errno));
    return 0;
  }
  pid_t pid = 0;
  const int rc = os::spawn(exe, {exe, "3", "4"}, {in.fd[0], out.fd[1]}, pid);
  in.close(0);
  // The parent's copy of the write end must go, or reading the answer would never meet end of file
  // after the dispatcher has ended.
  out.close(1);
  if (rc != 0) {
    say("Cannot start the dispatcher " + exe + ": " + std::strerror(rc));
    return 0;
  }
  l.dispatcher = pid;
  l.dispatcher_handle = os::process_handle(pid);
  // The authorisation path, then the end of the start block.
  struct sigaction quiet {}, old {};
  // With SIGPIPE ignored, writing to a dispatcher that has already ended fails with an error
  // instead of ending this program; the former action is put back after the loop.
  quiet.sa_handler = SIG_IGN;
  sigemptyset(&quiet.sa_mask);
  ::sigaction(SIGPIPE, &quiet, &old);
  size_t done = 0;
  while (done < auth.size()) {
    const ssize_t w = ::write(in.fd[1], auth.data() + done, auth.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  in.close(1);
  if (done != auth.size() || !IacWaitDispatcher(out.fd[0], program)) {
    // The child is already running here, so it is stopped and reaped, with no grace, before the
    // failure is returned.
    IacStopDispatcher(0);
    return 0;
  }
  return 1;
}

// Goes from waiting to SIGTERM to SIGKILL, each step only if the one before did not end the
// dispatcher. After grace_ms it can take up to two waits of 5 seconds.
void IacStopDispatcher(int grace_ms) {
  IacServerLink& l = iac_link();
  if (l.dispatcher <= 0) return;
  if (!reaped(grace_ms)) {
    if (l.dispatcher_handle >= 0) {
      os::handle_signal(l.dispatcher_handle, SIGTERM);
    } else {
      os::process_kill(l.dispatcher, SIGTERM);
    }
    if (!reaped(kStopWaitMs)) {
      if (l.dispatcher_handle >= 0) {
        os::handle_signal(l.dispatcher_handle, SIGKILL);
      } else {
        os::process_kill(l.dispatcher, SIGKILL);
      }
      reaped(kStopWaitMs);
    }
  }
  // Closed last because the signals above go through this handle; the resets make a repeated call
  // return at once.
  if (l.dispatcher_handle >= 0) ::close(l.dispatcher_handle);
  l.dispatcher_handle = -1;
  l.dispatcher = 0;
}

}  // namespace qex
