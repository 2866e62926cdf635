// Single keys of the key menus (through the one-key reader of mobase/tty.h), the bell, the
// backspace, the close of the command line before a wait, and the display update.
#include <unistd.h>

#include <cstdio>

#include "internal.h"
#include "mobase/base.h"
#include "mobase/slots.h"
#include "mobase/tty.h"

void TT1IN(Fstr key, int32_t& status) {
  // Keys from a pipe or a file: the line ends between keys (one key a line) are no keys.
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  int32_t length = 0;
  do {
    TT1IN(key, length, status);
  } while (status == 0 && !terminal && (key[0] == '\n' || key[0] == '\r'));
  if (status != 0) status = mobase_impl::stdin_failed ? 1 : -1;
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

void UPDDISP() {
  std::fflush(stdout);
  if (auto pump = BASE_Slot(66)) slot_as<void()>(pump)();
}
