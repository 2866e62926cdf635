// Library life, version information, terminal lines and prompts.
#include "mobase/base.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "internal.h"
#include "mobase/intr.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"

#ifndef MOBASE_VERSION_TEXT
#define MOBASE_VERSION_TEXT "7.1.2"
#endif

namespace mobase_impl {

ProcessBlock& process() {
  static ProcessBlock block;
  return block;
}

TerminalBlock& terminal() {
  static TerminalBlock block;
  return block;
}

bool stdin_failed = false;
bool terminal_changed = false;

void wait_for_stdin() {
  struct pollfd p {STDIN_FILENO, POLLIN, 0};
  for (;;) {
    if (::poll(&p, 1, -1) >= 0 || errno != EINTR) return;
    if (!terminal_changed) BASE_CheckInterrupt();
  }
}

void put_read_line(bool got, const std::string& text, Fstr line, int32_t& length, int32_t& status) {
  if (!got) {
    line.clear();
    length = 0;
    status = stdin_failed ? 1 : -1;
    if (status == -1) ++terminal().ends;
    return;
  }
  line.set(text);
  length = static_cast<int32_t>(text.size() < static_cast<size_t>(line.len()) ? text.size() : line.len());
  status = 0;
}

// A line of standard input, read so that nothing after its end is taken from the descriptor:
// the shell and each command it starts read one input in turn, so a line that one of them
// has not asked for must still be there for the other. A pipe or a terminal is read a byte
// at a time; a file is read a block at a time and the offset set back to the line's end.
bool read_stdin_line(std::string& line) {
  line.clear();
  stdin_failed = false;
  struct stat st {};
  const bool file = ::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  bool any = false;
  char buffer[4096];
  for (;;) {
    // A command waiting for its reply, or the shell for its next line, ends at once on an
    // interrupt (a read alone would go on through it).
    if (!file) wait_for_stdin();
    ssize_t n = ::read(STDIN_FILENO, buffer, file ? sizeof buffer : 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      stdin_failed = true;
      break;
    }
    if (n == 0) break;
    any = true;
    const char* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<size_t>(n)));
    if (end == nullptr) {
      line.append(buffer, static_cast<size_t>(n));
      continue;
    }
    line.append(buffer, static_cast<size_t>(end - buffer));
    const off_t after = static_cast<off_t>(n - (end - buffer) - 1);
    if (after > 0) ::lseek(STDIN_FILENO, -after, SEEK_CUR);
    break;
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace mobase_impl

using namespace mobase_impl;

void BASEINIT(int32_t& status) {
  process().initialised = true;
  status = 0;
}

void ALMINF(const int32_t& item, const int32_t& code2, Fstr text, int32_t& status) {
  if (item == 12 && code2 == 0) {
    text.set(MOBASE_VERSION_TEXT);
    status = 0;
    return;
  }
  text.clear();
  status = -1;
}

void TTINIT() { std::fflush(stdout); }

void TTWLIN(Fstr text, const int32_t& n) {
  int32_t k = n < 0 ? 0 : (n > text.len() ? text.len() : n);
  std::fwrite(text.data(), 1, static_cast<size_t>(k), stdout);
  std::fputc('\n', stdout);
}

void TTEND() { std::fflush(stdout); }

// A command's prompt also goes to the interpreter (slot 17), which builds the prompt it shows
// from it; the prompt the interpreter shows (from inside QEXDPR) and the continuation prompt
// only set the text that TTREAD shows.
void PRMSTR(Fstr prompt, const int32_t& flag) {
  terminal().prompt = flag == 1 ? std::string("/&") : std::string(prompt.trim());
  terminal().flag = flag;
  if (flag == 1 || terminal().showing) return;
  if (auto r = BASE_Slot(17)) slot_as<QEXPRM_fn>(r)(prompt);
}

void PRMGET(Fstr prompt, int32_t& length) {
  prompt.set(terminal().prompt);
  length = static_cast<int32_t>(terminal().prompt.size());
  if (length > prompt.len()) length = prompt.len();
}

void TTREAD(Fstr line, int32_t& length, int32_t& status) {
  if (!show_pending_prompt() && isatty(STDIN_FILENO) && !terminal().prompt.empty()) {
    std::fputs(terminal().prompt.c_str(), stdout);
    if (terminal().prompt.back() != ' ') std::fputc(' ', stdout);
  }
  std::fflush(stdout);
  std::string text;
  put_read_line(iac_polling() ? iac_read_line(text) : read_stdin_line(text), text, line, length, status);
}

void TTRLIN(Fstr line, int32_t& length, int32_t& status) {
  std::fflush(stdout);
  std::string text;
  line.clear();
  length = 0;
  if (!read_stdin_line(text)) {
    status = stdin_failed ? 1 : -1;
    return;
  }
  line.set(text);
  length = static_cast<int32_t>(text.size() < static_cast<size_t>(line.len()) ? text.size() : line.len());
  status = 0;
}

void STOPRUN(Fstr text) {
  std::fflush(stdout);
  std::fwrite(text.trim().data(), 1, text.trim().size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::_Exit(1);
}

void BASEARGS(int argc, char** argv) {
  process().args.assign(argv, argv + argc);
}

void OSLINE(Fstr text, int32_t& status) {
  const auto& a = process().args;
  if (a.size() < 2 || a[1].empty()) {
    text.clear();
    status = -1;
    return;
  }
  text.set(a[1]);
  status = 0;
}
