// The digitizer's serial port: the settings text port:baud:parity:bits, the open with its
// time-out guard, line reads, writes and the close. One port is open at a time.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "os/serial.h"

// Opens a device with its line settings: the descriptor, or -1.
using DigitizerOpener = int (*)(const char* path, const os::SerialSettings& settings);

// The open port and the guard of its open.
struct DigitizerPort {
  int fd = -1;
  int32_t open_finished = 0;  // the open returned
  int32_t timed_out = 0;      // the guard fired first
  DigitizerOpener opener = os::serial_open;  // tests may put an opener that blocks in its place
};
extern DigitizerPort dgcport;

constexpr int32_t kDgcOpenSeconds = 10;  // the guard of the open
constexpr int kDgcQuietMs = 250;        // a read with no byte in this time is a quiet line
constexpr int kDgcWriteMs = 2000;       // a line that takes no byte for this long has failed

// Splits the settings into the port name (NUL-terminated, at most capacity - 1 characters) and
// the codes of the baud rate, parity and character size, as termios values (defaults 13, 0, 48:
// 9600 baud, no parity, 8 bits). Environment references in the settings are replaced first.
// Every field after a ":" that begins with one of 1200, 2400, 4800, 9600, 19200, none, even,
// odd, 7bit, 8bit sets its code (a later field wins); other fields are ignored.
void DgcPortSpec(const char* settings, char* port, int32_t capacity, int32_t* codes);
// The device of a port name: a name beginning with "/" as it stands, COMn /dev/ttyS(n-1) (any
// case), an empty name COM1; any other name as it stands.
std::string dgc_device(const char* port);
// Opens and sets the port of the settings field (128 characters). Status 0, or -1 when the
// port is missing, busy (held by any process), no terminal, or already open, or when the
// guard of 10 seconds fired first ("Timeout opening digitizer device." on standard error).
void DgcOpen(Fstr settings, int32_t& status);
// Closes the port (nothing when none is open).
void DgcClose();
// One line of at most n characters (the buffer is blanked first): line ends before the first
// character are skipped, characters past n up to the line's end are dropped. A quiet line is
// waited on, the display brought up to date every 250 ms. Count: the characters kept; when the
// read fails (the line closed, no port open) the characters so far, or -1 when there are none.
void DgcReadLine(Fstr buffer, const int32_t& n, int32_t& count);
// As DgcReadLine, except that 250 ms without a byte end the read at once with count 0 (what was
// kept is dropped), without a display update.
void DgcRead(Fstr buffer, const int32_t& n, int32_t& count);
// Sends the first `used` characters of the text, then a line feed. Status 0, or -1 when either
// write fails or does not go out whole (or no port is open).
void DgcWrite(Fstr text, const int32_t& used, int32_t& status);
