// The digitizer's serial port: settings, the guarded open, the line readers, the writer.
#include <termios.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dgintf/dgintf.h"
#include "mobase/base.h"
#include "mobase/env.h"

// Holds the one open port that the open, read, write and close routines share through dgcport.fd,
// where -1 means closed. DgcOpen splits the settings with DgcPortSpec, turns the name into a
// device path with dgc_device, and calls the opener while a timer watches over it. Both readers go
// through read_line and differ only in what they do on a quiet line. The readers and DgcWrite need
// a successful DgcOpen first; without one they report failure.
DigitizerPort dgcport;

namespace {

// The settings words in the order they are tried: which code each sets and its value.
struct PortWord {
  const char* word;
  int which;  // 0 baud, 1 parity, 2 size
  int32_t value;
};
constexpr PortWord DigitizerPortSpec[] = {
    {"1200", 0, 9},     {"2400", 0, 11},   {"4800", 0, 12}, {"9600", 0, 13}, {"19200", 0, 14},
    {"none", 1, 0},     {"even", 1, 256},  {"odd", 1, 768}, {"7bit", 2, 32}, {"8bit", 2, 48},
};

// A code outside the cases falls back to 9600 baud, no parity or 8 bits. Even parity sets PARENB
// alone; odd parity needs PARODD as well.
os::SerialSettings line_settings(const int32_t* codes) {
  os::SerialSettings s;
  switch (codes[0]) {
    case 9: s.speed = B1200; break;
    case 11: s.speed = B2400; break;
    case 12: s.speed = B4800; break;
    case 14: s.speed = B19200; break;
    default: s.speed = B9600; break;
  }
  s.parity = codes[1] == 256 ? PARENB : codes[1] == 768 ? (PARENB | PARODD) : 0;
  s.size = codes[2] == 32 ? CS7 : CS8;
  return s;
}

// Only records the time-out and does not stop the opener. DgcOpen looks at the flag once the
// opener has returned.
void guard_fired() {
  if (dgcport.open_finished) return;
  std::fputs("Timeout opening digitizer device.\n", stderr);
  std::fflush(stderr);
  dgcport.timed_out = 1;
}

// One line into the buffer; `wait` keeps reading through quiet spells.
int32_t read_line(Fstr buffer, int32_t n, bool wait) {
  buffer.clear();
  if (n > buffer.len()) n = buffer.len();
  int32_t k = 0;
  for (;;) {
    char c = 0;
    const int r = dgcport.fd < 0 ? -1 : os::serial_read_byte(dgcport.fd, c, kDgcQuietMs);
    if (r == 1) {
      if (c == '\r' || c == '\n') {
        // A line ending in CR LF returns at the CR; the LF left over is skipped by the next call,
        // because nothing has been kept yet.
        if (k > 0) return k;
      } else if (k < n) {
        buffer.at(k++) = c;
      }
      continue;
    }
    if (r == 0) {
      if (!wait) {
        buffer.clear();
        return 0;
      }
      UPDDISP();
      continue;
    }
    if (wait) UPDDISP();
    return k > 0 ? k : -1;
  }
}

}  // namespace

void DgcPortSpec(const char* settings, char* port, int32_t capacity, int32_t* codes) {
  codes[0] = 13;
  codes[1] = 0;
  codes[2] = 48;
  if (capacity < 1) return;
  std::vector<char> text(static_cast<size_t>(capacity), '\0');
  // The copy stops at capacity - 1, so the last zero of the vector remains as the terminator.
  std::strncpy(text.data(), settings, static_cast<size_t>(capacity) - 1);
  sub_env(text.data(), capacity);
  const char* colon = std::strchr(text.data(), ':');
  const size_t name = colon ? static_cast<size_t>(colon - text.data()) : std::strlen(text.data());
  std::memcpy(port, text.data(), name);
  port[name] = '\0';
  // "COM2:9600:even:7bit" gives the name COM2 and the codes 13, 256 and 32. Only the beginning of
  // a field is compared, in lower case as listed, so "evenly" also sets even parity.
  for (; colon != nullptr; colon = std::strchr(colon + 1, ':')) {
    for (const PortWord& w : DigitizerPortSpec) {
      if (std::strncmp(colon + 1, w.word, std::strlen(w.word)) == 0) codes[w.which] = w.value;
    }
  }
}

std::string dgc_device(const char* port) {
  if (port[0] == '\0') return "/dev/ttyS0";
  if (port[0] == '/') return port;
  if (std::toupper(static_cast<unsigned char>(port[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(port[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(port[2])) == 'M' && port[3] != '\0') {
    long n = 0;
    const char* p = port + 3;
    // Stopping at 100000 keeps n from overflowing on a long run of digits. COM3 gives /dev/ttyS2;
    // COM0 and COM1x fail the test below and are returned as they stand.
    for (; std::isdigit(static_cast<unsigned char>(*p)) && n < 100000; ++p) n = n * 10 + (*p - '0');
    if (*p == '\0' && n >= 1 && n < 100000) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return port;
}

void DgcOpen(Fstr settings, int32_t& status) {
  status = -1;
  char text[129];
  f772c(settings, text, sizeof text);
  char port[1024];
  int32_t codes[3];
  DgcPortSpec(text, port, sizeof port, codes);
  if (dgcport.fd >= 0) return;  // one port at a time: the open one stays as it is
  const std::string device = dgc_device(port);
  dgcport.open_finished = 0;
  dgcport.timed_out = 0;
  PushTimer(&guard_fired, 0, kDgcOpenSeconds);
  const int fd = dgcport.opener(device.c_str(), line_settings(codes));
  // Set before PopTimer, so a guard that fires between the two lines finds the open finished and
  // does nothing.
  dgcport.open_finished = 1;
  PopTimer();
  if (fd < 0) return;
  // The open succeeded but only after the guard had reported a time-out, so the descriptor is
  // closed here rather than leaked.
  if (dgcport.timed_out) {
    os::serial_close(fd);
    return;
  }
  dgcport.fd = fd;
  status = 0;
}

void DgcClose() {
  if (dgcport.fd < 0) return;
  os::serial_close(dgcport.fd);
  dgcport.fd = -1;
}

void DgcReadLine(Fstr buffer, const int32_t& n, int32_t& count) { count = read_line(buffer, n, true); }

void DgcRead(Fstr buffer, const int32_t& n, int32_t& count) { count = read_line(buffer, n, false); }

void DgcWrite(Fstr text, const int32_t& used, int32_t& status) {
  status = -1;
  if (dgcport.fd < 0) return;
  // A negative count sends just the line feed, and a count past the end of the text is cut to its
  // length.
  const size_t n = used < 0 ? 0 : static_cast<size_t>(used < text.len() ? used : text.len());
  if (os::serial_write(dgcport.fd, text.data(), n, kDgcWriteMs) != 0) return;
  if (os::serial_write(dgcport.fd, "\n", 1, kDgcWriteMs) != 0) return;
  status = 0;
}
