// The digitizer's serial port on a pseudo-terminal: the settings text, the speed the line takes,
// the guard of the open, line reads (over-long lines, runs of line ends, quiet and closed
// lines) and checked writes.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "dgintf/dgintf.h"
#include "mobase/base.h"
#include "os/calls.h"
#include "tablet.h"

namespace {

using tablet::Step;
using tablet::Tablet;

TEST(DgcPortSpec, SettingsText) {
  ::setenv("DGTEST_PORT", "/dev/ttyUSB3", 1);
  const struct {
    const char* settings;
    const char* port;
    int32_t baud, parity, size;
  } cases[] = {
      {"COM2:19200:odd:7bit", "COM2", 14, 768, 32},
      {":4800", "", 12, 0, 48},
      {"", "", 13, 0, 48},
      {"COM1:9600xyz:even", "COM1", 13, 256, 48},  // a field need only begin with the word
      {"COM1:1200:2400", "COM1", 11, 0, 48},       // the later field wins
      {"COM1:38400", "COM1", 13, 0, 48},           // no such word: the default stays
      {"COM3:8bit:7bit:none:odd", "COM3", 13, 768, 32},
      {"COM1:EVEN", "COM1", 13, 0, 48},            // words match as written
      {"$DGTEST_PORT:9600", "/dev/ttyUSB3", 13, 0, 48},
      {"${DGTEST_PORT}:odd", "/dev/ttyUSB3", 13, 768, 48},
      {"%DGTEST_PORT%:2400:7bit", "/dev/ttyUSB3", 11, 0, 32},
      {"/dev/pts/7", "/dev/pts/7", 13, 0, 48},
  };
  for (const auto& c : cases) {
    char port[64] = "?";
    int32_t codes[3] = {-1, -1, -1};
    DgcPortSpec(c.settings, port, sizeof port, codes);
    EXPECT_STREQ(port, c.port) << c.settings;
    EXPECT_EQ(codes[0], c.baud) << c.settings;
    EXPECT_EQ(codes[1], c.parity) << c.settings;
    EXPECT_EQ(codes[2], c.size) << c.settings;
  }
  // A port name longer than the buffer is cut, never written past it.
  char small[5] = {'?', '?', '?', '?', '?'};
  int32_t codes[3];
  DgcPortSpec("/dev/ttyS10:4800", small, sizeof small, codes);
  EXPECT_STREQ(small, "/dev");
  ::unsetenv("DGTEST_PORT");
}

TEST(DgcPortSpec, DeviceOfAPortName) {
  const struct {
    const char* port;
    const char* device;
  } cases[] = {
      {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"com12", "/dev/ttyS11"}, {"", "/dev/ttyS0"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"COM0", "COM0"}, {"COMx", "COMx"}, {"COM", "COM"},
      {"ttyACM0", "ttyACM0"},
  };
  for (const auto& c : cases) EXPECT_EQ(dgc_device(c.port), c.device) << c.port;
}

// The settings field of a port.
std::string field(const std::string& text) {
  std::string f = text;
  f.resize(128, ' ');
  return f;
}

TEST(DgcOpen, TheLineTakesTheSpeed) {
  const struct {
    const char* suffix;
    speed_t speed;
  } cases[] = {
      {":1200", B1200}, {":2400:odd:7bit", B2400}, {":4800", B4800}, {"", B9600}, {":19200:even", B19200},
      {":38400", B9600},
  };
  for (const auto& c : cases) {
    Tablet t({});
    ASSERT_TRUE(t.ready());
    int32_t status = 9;
    DgcOpen(Fstr(field(t.port() + c.suffix)), status);
    ASSERT_EQ(status, 0) << c.suffix;
    struct termios tio;
    ASSERT_EQ(::tcgetattr(dgcport.fd, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.suffix;
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u) << c.suffix;
    DgcClose();
    EXPECT_EQ(dgcport.fd, -1);
  }
}

TEST(DgcOpen, OnePortAtATime) {
  Tablet first({}), second({});
  int32_t status = 9;
  DgcOpen(Fstr(field(first.port())), status);
  ASSERT_EQ(status, 0);
  const int fd = dgcport.fd;
  DgcOpen(Fstr(field(second.port())), status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(dgcport.fd, fd) << "the open port stays";
  DgcClose();
}

int open_descriptors() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n;
}

// An opener that blocks until the guard of the open has fired, then gets its port all the same.
int blocking_opener(const char*, const os::SerialSettings&) {
  PAUSE();
  return ::open("/dev/null", O_RDWR | O_CLOEXEC);
}

TEST(DgcOpen, AnOpenThatBlocksIsGivenUp) {
  const int before = open_descriptors();
  dgcport.opener = blocking_opener;
  int32_t status = 9;
  testing::internal::CaptureStderr();
  DgcOpen(Fstr(field("COM1")), status);
  const std::string err = testing::internal::GetCapturedStderr();
  dgcport.opener = os::serial_open;
  EXPECT_EQ(status, -1);
  EXPECT_EQ(err, "Timeout opening digitizer device.\n");
  EXPECT_EQ(dgcport.fd, -1);
  EXPECT_EQ(open_descriptors(), before) << "the late port is closed";
  // An open that returns in time says nothing.
  Tablet t({});
  testing::internal::CaptureStderr();
  DgcOpen(Fstr(field(t.port())), status);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(status, 0);
  DgcClose();
}

struct Line {
  int32_t count;
  std::string text;
};
Line read_line(bool wait) {
  char buf[32];
  int32_t count = 0;
  const int32_t n = 32;
  if (wait) {
    DgcReadLine(Fstr(buf, 32), n, count);
  } else {
    DgcRead(Fstr(buf, 32), n, count);
  }
  return {count, Fstr(buf, 32).str()};
}

// Opens the tablet's port and sends it a line: the status, 0 when both went well.
int32_t open_and_send(const Tablet& t, const std::string& text) {
  int32_t status = 9;
  DgcOpen(Fstr(field(t.port())), status);
  if (status == 0) DgcWrite(Fstr(text), static_cast<int32_t>(text.size()), status);
  return status;
}

TEST(DgcReadLine, LinesAsTheDeviceSendsThem) {
  const std::string forty(40, 'x');
  Tablet t({{"go\n", forty + "\n" + "\r\n\r\nX1 5 7\r" + "next\n"}, {"quiet\n", "late\n", false, 600}});
  ASSERT_EQ(open_and_send(t, "go"), 0);
  // An over-long line keeps its first 32 characters; the rest of it is dropped.
  Line l = read_line(true);
  EXPECT_EQ(l.count, 32);
  EXPECT_EQ(l.text, std::string(32, 'x'));
  // Line ends before a line are skipped; a carriage return ends it.
  l = read_line(true);
  EXPECT_EQ(l.count, 6);
  EXPECT_EQ(l.text, "X1 5 7");
  l = read_line(true);
  EXPECT_EQ(l.text, "next");
  // A quiet line: DgcRead gives up at once, DgcReadLine waits for the line.
  l = read_line(false);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.text, "");
  int32_t status = 9;
  DgcWrite(Fstr("quiet"), 5, status);
  l = read_line(true);
  EXPECT_EQ(l.count, 4);
  EXPECT_EQ(l.text, "late");
  EXPECT_EQ(t.received(), "go\nquiet\n");
}

TEST(DgcReadLine, EndsWhenTheLineFails) {
  // The device hangs up a second after its half line (a hang-up drops what the port has not
  // read yet).
  Tablet t({{"bye\n", "half"}, {"", "", true, 1000}});
  ASSERT_EQ(open_and_send(t, "bye"), 0);
  // What came before the line failed, then the failure itself.
  Line l = read_line(true);
  EXPECT_EQ(l.count, 4);
  EXPECT_EQ(l.text, "half");
  EXPECT_EQ(read_line(true).count, -1);
  EXPECT_EQ(read_line(false).count, -1);
  DgcClose();
  EXPECT_EQ(read_line(true).count, -1) << "no port open";
}

TEST(DgcWrite, EveryWriteIsChecked) {
  Tablet t({});
  int32_t status = 9;
  DgcOpen(Fstr(field(t.port())), status);
  ASSERT_EQ(status, 0);
  // The used length decides what goes out, not the field's.
  DgcWrite(Fstr("ABCD"), 2, status);
  EXPECT_EQ(status, 0);
  os::reset_calls();
  os::fail_call(os::Call::kWrite, 1, EIO);  // the text
  DgcWrite(Fstr("EF"), 2, status);
  EXPECT_EQ(status, -1);
  os::fail_call(os::Call::kWrite, 2, EIO);  // the line feed after it
  DgcWrite(Fstr("GH"), 2, status);
  EXPECT_EQ(status, -1);
  os::reset_calls();
  DgcWrite(Fstr("IJ"), 2, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.received(), "AB\nGHIJ\n");
  DgcWrite(Fstr("KL"), 2, status);
  EXPECT_EQ(status, -1) << "no port open";
}

}  // namespace
