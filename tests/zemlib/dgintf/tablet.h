// A scripted tablet for the digitizer tests: a pseudo-terminal pair whose slave is the port and
// whose master a child process works as the device. The child follows a script of steps (once
// the bytes it waits for have come, it sends its reply in one write, or hangs up), keeps every
// byte it receives, and hands them over when the port is closed.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dgintf/dgintf.h"

namespace tablet {

struct Step {
  std::string after;     // what the device must have received (since the step before)
  std::string send;      // then sent in one write
  bool hang_up = false;  // after that the device closes its end
  int delay_ms = 0;      // a quiet spell before the reply
};

class Tablet {
 public:
  Tablet(std::initializer_list<Step> script) : Tablet(std::vector<Step>(script)) {}
  explicit Tablet(std::vector<Step> script) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    port_ = ::ptsname(master_);
    // Kept open so that the device sees its line end only when every user has closed it.
    keeper_ = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int log[2];
    if (keeper_ < 0 || ::pipe2(log, O_CLOEXEC) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      // The device holds nothing of the test's: no end of the port, no other tablet's line.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != master_ && fd != log[1]) ::close(fd);
      }
      run(script, log[1]);
    }
    ::close(log[1]);
    log_ = log[0];
    ::close(master_);
    master_ = -1;
  }
  Tablet(const Tablet&) = delete;
  Tablet& operator=(const Tablet&) = delete;
  ~Tablet() {
    if (child_ > 0) received();
    if (keeper_ >= 0) ::close(keeper_);
    if (master_ >= 0) ::close(master_);
  }

  bool ready() const { return child_ > 0; }
  const std::string& port() const { return port_; }

  // Waits (at most 30 s) until the port holds at least n unread bytes; false when they do not come.
  bool wait_input(int n) const {
    for (int i = 0; i < 3000; ++i) {
      int queued = 0;
      if (::ioctl(keeper_, FIONREAD, &queued) == 0 && queued >= n) return true;
      const struct timespec t{0, 10 * 1000 * 1000};
      ::nanosleep(&t, nullptr);
    }
    return false;
  }
  // Bytes waiting on the port.
  int queued() const {
    int n = 0;
    ::ioctl(keeper_, FIONREAD, &n);
    return n;
  }

  // Closes the port and ends the device: every byte it received (at most 30 s are waited for).
  std::string received() {
    if (child_ <= 0) return bytes_;
    DgcClose();
    if (keeper_ >= 0) ::close(keeper_);
    keeper_ = -1;
    for (;;) {
      struct pollfd p{log_, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) {
        ::kill(child_, SIGKILL);
        bytes_ += "<the device did not end>";
        break;
      }
      char buf[4096];
      const ssize_t n = ::read(log_, buf, sizeof buf);
      if (n <= 0) break;
      bytes_.append(buf, static_cast<size_t>(n));
    }
    ::close(log_);
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return bytes_;
  }

 private:
  [[noreturn]] void run(const std::vector<Step>& script, int log) {
    std::string seen;
    size_t mark = 0;
    auto read_more = [&] {
      char buf[4096];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<size_t>(n));
      return true;
    };
    bool open = true;
    for (const Step& s : script) {
      size_t at = std::string::npos;
      while (open && (at = seen.find(s.after, mark)) == std::string::npos) open = read_more();
      if (!open) break;
      mark = at + s.after.size();
      if (s.delay_ms > 0) {
        const struct timespec t{s.delay_ms / 1000, (s.delay_ms % 1000) * 1000000L};
        ::nanosleep(&t, nullptr);
      }
      for (size_t done = 0; done < s.send.size();) {
        const ssize_t w = ::write(master_, s.send.data() + done, s.send.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
      }
      if (s.hang_up) {
        ::close(master_);
        open = false;
        break;
      }
    }
    while (open && read_more()) {
    }
    for (size_t done = 0; done < seen.size();) {
      const ssize_t w = ::write(log, seen.data() + done, seen.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    ::_exit(0);
  }

  int master_ = -1, keeper_ = -1, log_ = -1;
  pid_t child_ = -1;
  std::string port_, bytes_;
};

}  // namespace tablet
