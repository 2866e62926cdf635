// The serial-port service on a pseudo-terminal: the line settings read back, the exclusive
// lock, one-byte reads with their time limit, whole writes, and each failing call leaving
// nothing open.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "os/calls.h"
#include "os/serial.h"

namespace {

// A pseudo-terminal pair: the master stands for the device, the slave's path is the port.
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
};

int open_descriptors() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n;
}

struct Reset {
  Reset() { os::reset_calls(); }
  ~Reset() { os::reset_calls(); }
};

TEST(SerialPort, RawLineWithItsSpeed) {
  Reset reset;
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  const int fd = os::serial_open(pty.slave.c_str(), {B19200, PARENB | PARODD, CS7});
  ASSERT_GE(fd, 0) << std::strerror(errno);
  struct termios t;
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  // Bytes pass untranslated both ways: a line feed stays one byte, a carriage return stays.
  ASSERT_EQ(os::serial_write(fd, "P\n", 2, 1000), 0);
  char got[8] = {};
  ASSERT_EQ(::read(pty.master, got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "P\n");
  ASSERT_EQ(::write(pty.master, "\r", 1), 1);
  char c = 0;
  EXPECT_EQ(os::serial_read_byte(fd, c, 5000), 1);
  EXPECT_EQ(c, '\r');
  EXPECT_EQ(os::serial_close(fd), 0);
}

TEST(SerialPort, OnePortOneUser) {
  Reset reset;
  Pty pty;
  const int first = os::serial_open(pty.slave.c_str(), {});
  ASSERT_GE(first, 0);
  EXPECT_EQ(os::serial_open(pty.slave.c_str(), {}), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  // Another program's lock counts the same.
  os::serial_close(first);
  const int other = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(os::serial_open(pty.slave.c_str(), {}), -1);
  ::close(other);
  const int again = os::serial_open(pty.slave.c_str(), {});
  EXPECT_GE(again, 0);
  os::serial_close(again);
}

TEST(SerialPort, FailedOpensLeaveNothingOpen) {
  Reset reset;
  Pty pty;
  const int before = open_descriptors();
  const struct {
    std::string path;
    os::Call call;  // kCount: no planned failure
    int err;
  } cases[] = {
      {"/dev/no-such-port", os::Call::kCount, ENOENT},
      {"/dev/null", os::Call::kCount, ENOTTY},  // not a terminal: no line settings
      {pty.slave, os::Call::kOpen, EACCES},
      {pty.slave, os::Call::kFlock, ENOLCK},
      {pty.slave, os::Call::kTcgetattr, EIO},
      {pty.slave, os::Call::kTcsetattr, EINVAL},
  };
  for (const auto& c : cases) {
    os::reset_calls();
    if (c.call != os::Call::kCount) os::fail_call(c.call, 1, c.err);
    EXPECT_EQ(os::serial_open(c.path.c_str(), {}), -1) << c.path << " " << os::call_name(c.call);
    EXPECT_EQ(errno, c.err) << c.path << " " << os::call_name(c.call);
    EXPECT_EQ(open_descriptors(), before) << c.path << " " << os::call_name(c.call);
  }
  // Interrupted calls are repeated.
  os::reset_calls();
  os::fail_call(os::Call::kFlock, 1, EINTR);
  const int fd = os::serial_open(pty.slave.c_str(), {});
  EXPECT_GE(fd, 0);
  os::serial_close(fd);
}

TEST(SerialPort, ReadsAndWritesEnd) {
  Reset reset;
  Pty pty;
  const int fd = os::serial_open(pty.slave.c_str(), {});
  ASSERT_GE(fd, 0);
  char c = 0;
  // A quiet line: no byte within the time.
  EXPECT_EQ(os::serial_read_byte(fd, c, 50), 0);
  // A failing write, and a line that stays full while the device reads nothing.
  os::fail_call(os::Call::kWrite, 1, EIO);
  EXPECT_EQ(os::serial_write(fd, "X", 1, 50), -1);
  EXPECT_EQ(errno, EIO);
  const std::vector<char> lots(1 << 20, 'x');
  EXPECT_EQ(os::serial_write(fd, lots.data(), lots.size(), 50), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  // The device gone: the read fails at once.
  ::close(pty.master);
  pty.master = -1;
  EXPECT_EQ(os::serial_read_byte(fd, c, 60000), -1);
  os::serial_close(fd);
}

}  // namespace
