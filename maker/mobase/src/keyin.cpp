// Single keys from the terminal, the bell, and the close of the command line before a wait.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "mobase/base.h"

namespace {

// Puts a terminal into the mode of one key at a time without echo, and back.
class KeyMode {
 public:
  KeyMode() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~KeyMode() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

// One byte of standard input, read straight from the descriptor: the shell and the commands
// it starts read the same input in turn, so nothing may be read ahead into a buffer.
int next_byte(bool& failed) {
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    return EOF;
  }
}

}  // namespace

void TT1IN(Fstr key, int32_t& status) {
  std::fflush(stdout);
  int c = EOF;
  bool failed = false;
  if (::isatty(STDIN_FILENO)) {
    KeyMode mode;
    c = next_byte(failed);
  } else {
    // Keys from a pipe or a file: the line ends between keys (one key a line) are no keys.
    do {
      c = next_byte(failed);
    } while (c == '\n' || c == '\r');
  }
  key.clear();
  if (c == EOF) {
    status = failed ? 1 : -1;
    return;
  }
  if (key.len() > 0) key.at(0) = static_cast<char>(c);
  status = 0;
}

void MESBEL() {
  std::fputc('\a', stdout);
  std::fflush(stdout);
}

void MESBAK(const int32_t& count) {
  for (int32_t i = 0; i < count; ++i) std::fputc('\b', stdout);
  std::fflush(stdout);
}

void CMCLOS() { std::fflush(stdout); }
