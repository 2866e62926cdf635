// Single keys from the terminal, the bell, and the close of the command line before a wait.
#include <termios.h>
#include <unistd.h>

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

}  // namespace

void TT1IN(Fstr key, int32_t& status) {
  std::fflush(stdout);
  int c = EOF;
  if (::isatty(STDIN_FILENO)) {
    KeyMode mode;
    c = std::getchar();
  } else {
    // Keys from a pipe or a file: the line ends between keys (one key a line) are no keys.
    do {
      c = std::getchar();
    } while (c == '\n' || c == '\r');
  }
  if (c == EOF) {
    key.clear();
    status = std::ferror(stdin) ? 1 : -1;
    return;
  }
  key.clear();
  if (key.len() > 0) key.at(0) = static_cast<char>(c);
  status = 0;
}

void MESBEL() {
  std::fputc('\a', stdout);
  std::fflush(stdout);
}

void CMCLOS() { std::fflush(stdout); }
