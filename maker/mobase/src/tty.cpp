// Terminal input of the prompting functions: one keystroke, a silent line, their prompt.
#include "mobase/tty.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "internal.h"
#include "mobase/text.h"

using namespace mobase_impl;

namespace mobase_impl {

bool read_stdin_byte(char& byte) {
  // False covers both the end of input and a failed read; stdin_failed tells them apart, so it is
  // cleared at the start of each call.
  stdin_failed = false;
  for (;;) {
    wait_for_stdin();
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return true;
    // A signal broke off the read; the loop goes back through wait_for_stdin before it tries
    // again.
    if (n < 0 && errno == EINTR) continue;
    stdin_failed = n < 0;
    return false;
  }
}

}  // namespace mobase_impl

namespace {

// Terminal settings changed for one read and put back on every way out.
class TerminalMode {
 public:
  // Echo off; with `raw` also no line editing: every key is delivered at once.
  TerminalMode(bool raw) {
    // Input from a file or pipe has no settings to change: active_ stays false and the destructor
    // puts nothing back.
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    struct termios t = saved_;
    t.c_lflag &= static_cast<tcflag_t>(~ECHO);
    if (raw) {
      // Signal keys are left on, as ISIG is not cleared. VMIN 1 with VTIME 0 makes the read wait
      // for one byte without a time limit.
      t.c_lflag &= static_cast<tcflag_t>(~ICANON);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
    }
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
    terminal_changed = active_;
  }
  ~TerminalMode() {
    // The settings go back before terminal_changed is cleared, so the flag is not dropped while
    // they still differ.
    if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    terminal_changed = false;
  }
  // A copy would put the saved settings back a second time, perhaps over later ones.
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  bool active() const { return active_; }

 private:
  struct termios saved_ {};
  bool active_ = false;
};

}  // namespace

void PRMQEX(Fstr prompt) {
  std::string_view p = prompt.all();
  while (p.size() > 1 && p.back() == ' ' && p[p.size() - 2] == ' ') p.remove_suffix(1);
  // The prompt is only stored here; the next read shows it. Trailing blanks are cut down to one.
  terminal().pending = std::string(p);
}

bool mobase_impl::show_pending_prompt() {
  std::string& p = terminal().pending;
  // The result tells whether a prompt was waiting, even when input is no terminal and nothing is
  // written. Clearing it afterwards makes it appear once.
  const bool any = !p.empty();
  if (any && ::isatty(STDIN_FILENO)) std::fwrite(p.data(), 1, p.size(), stdout);
  std::fflush(stdout);
  p.clear();
  return any;
}

void TT1IN(Fstr key, int32_t& length, int32_t& status) {
  key.clear();
  length = 0;
  std::fflush(stdout);
  char first = 0;
  bool got;
  bool eot = false;
  {
    TerminalMode mode(true);
    show_pending_prompt();
    got = read_stdin_byte(first);
    // Without line editing the terminal hands over Ctrl-D as byte 4 instead of ending the input.
    // From a pipe or file the same byte is an ordinary key.
    eot = got && mode.active() && first == 4;
    if (got && !eot) {
      char bytes[4] = {first, 0, 0, 0};
      int32_t n = 1;
      const int32_t cls = ceucchk();
      const unsigned char u = static_cast<unsigned char>(first);
      int32_t want = 1;
      if (cls > 0 && u >= 128) {
        // A lead byte: the rest of the character follows.
        char probe[4] = {first, static_cast<char>(0x80), static_cast<char>(0x80), static_cast<char>(0x80)};
        want = cls == 11 || cls == 12 ? 4 : 2;
        // In these two classes the second byte decides the length, so it is read first and chrmbl
        // judges it with filler bytes behind it.
        if (want == 4) {
          char second = 0;
          if (read_stdin_byte(second)) {
            bytes[n++] = second;
            probe[1] = second;
            want = chrmbl(probe, 4, cls);
          }
        }
      }
      while (n < want && n < 4 && read_stdin_byte(bytes[n])) ++n;
      key.set(std::string_view(bytes, static_cast<size_t>(n)));
      length = n < key.len() ? n : key.len();
    }
  }
  // An end and a failed read are both counted for TTENDS; the key stays blank and the length 0.
  if (!got || eot) {
    ++terminal().ends;
    status = -1;
    return;
  }
  status = 0;
}

void TTRSIL(Fstr line, int32_t& length, int32_t& status) {
  std::fflush(stdout);
  std::string text;
  bool got;
  bool silent;
  {
    TerminalMode mode(false);
    silent = mode.active();
    show_pending_prompt();
    got = read_stdin_line(text);
  }
  // With echo off the user's Enter did not move the cursor, so the line is ended here, after the
  // settings are back.
  if (silent) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  put_read_line(got, text, line, length, status);
}

int32_t TTENDS() { return terminal().ends; }
