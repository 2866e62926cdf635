// Serial ports: a device opened for one user in raw mode with its line settings, one byte read
// within a time limit, whole writes, close.
#pragma once
#include <termios.h>

#include <cstddef>

namespace os {

// Line settings as termios values: the speed (B1200 ... B19200), the parity bits (0, PARENB, or
// PARENB | PARODD) and the character size (CS7 or CS8).
struct SerialSettings {
  speed_t speed = B9600;
  tcflag_t parity = 0;
  tcflag_t size = CS8;
};

// Opens the device read-write, without making it the controlling terminal, closed on exec and
// non-blocking (so the open never waits for a modem line), and takes an exclusive lock on it
// (flock, without waiting: a port another process holds, root's included, is refused). The line
// is set raw (no line editing, echo, translation or flow control; receiver on, modem lines
// ignored) with the speed, parity and size and one stop bit. The descriptor, or -1 with errno
// (nothing stays open).
int serial_open(const char* path, const SerialSettings& settings);

// One byte within `ms` milliseconds: 1 a byte was read, 0 none came in time, -1 the read failed
// (errno; a line whose other end has gone gives EIO or the end of the file, both -1).
int serial_read_byte(int fd, char& byte, int ms);

// Writes all n bytes; while the line is full it waits up to `ms` milliseconds for room each
// time. 0, or -1 with errno when a write fails or the line stays full (ETIMEDOUT).
int serial_write(int fd, const char* bytes, size_t n, int ms);

// Closes the port (its lock goes with it). 0 or -1.
int serial_close(int fd);

}  // namespace os
