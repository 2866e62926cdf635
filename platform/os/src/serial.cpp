// Serial ports on termios, with every call through the counted calls of the test double.
#include "os/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>

#include "os/calls.h"
#include "retry.h"

namespace os {

namespace {

// Opens a serial port in raw mode and moves bytes with time limits. The descriptor is
// non-blocking, so reads and writes return at once and the waiting is done by poll, in wait_for,
// against a deadline on the monotonic clock. Failures return -1 with the cause in errno.
int64_t now_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// Waits for `events` on the descriptor until the deadline: poll's result (0 when it passed),
// interruptions retried with the time that is left.
int wait_for(int fd, short events, int64_t deadline) {
  for (;;) {
    const int64_t left = deadline - now_ms();
    struct pollfd p{fd, events, 0};
    const int r = sys::poll(&p, 1, left < 0 ? 0 : static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

}  // namespace

int serial_open(const char* path, const SerialSettings& settings) {
  const int fd = retry([&] { return sys::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return -1;
  auto fail = [fd] {
    // Closing may overwrite errno, so the cause is saved first.
    const int err = errno;
    sys::close(fd);
    errno = err;
    return -1;
  };
  // The lock goes with the open descriptor; a port already locked through another open fails at
  // once instead of waiting.
  if (retry([&] { return sys::flock(fd, LOCK_EX | LOCK_NB); }) != 0) return fail();
  struct termios t;
  if (sys::tcgetattr(fd, &t) != 0) return fail();
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
  t.c_cflag |= settings.size | settings.parity | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, settings.speed) != 0 || cfsetospeed(&t, settings.speed) != 0) return fail();
  if (retry([&] { return sys::tcsetattr(fd, &t); }) != 0) return fail();
  return fd;
}

int serial_read_byte(int fd, char& byte, int ms) {
  const int r = wait_for(fd, POLLIN, now_ms() + ms);
  if (r < 0) return -1;
  if (r == 0) return 0;
  const ssize_t n = retry([&] { return sys::read(fd, &byte, 1); });
  if (n == 1) return 1;
  // Readiness without data counts as a timeout; a read of 0 bytes is an error and gets EIO, since
  // read sets no errno for it.
  if (n < 0 && errno == EAGAIN) return 0;
  if (n == 0) errno = EIO;
  return -1;
}

int serial_write(int fd, const char* bytes, size_t n, int ms) {
  while (n > 0) {
    const ssize_t w = retry([&] { return sys::write(fd, bytes, n); });
    if (w > 0) {
      bytes += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w == 0 || errno != EAGAIN) {
      if (w == 0) errno = EIO;
      return -1;
    }
    // The limit starts anew for each wait, so it bounds a stall, not the whole write; on failure
    // some bytes may already be written.
    const int r = wait_for(fd, POLLOUT, now_ms() + ms);
    if (r < 0) return -1;
    if (r == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
  }
  return 0;
}

int serial_close(int fd) { return sys::close(fd); }

}  // namespace os
