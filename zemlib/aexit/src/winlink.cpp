// The window layer's start-up link.
#include <cstdio>

#include "aexit/startup.h"
#include "mobase/mes.h"
#include "mozemres/res.h"
#include "win32/resource.h"
#include "win32/script.h"

namespace {

// No input can ever come: the window tree goes to standard error for the reader, and the
// command ends "FATAL" with the layer's message.
void wait_failed(DWORD, const char* message, const char* dump) {
  std::fputs(dump, stderr);
  fatalC(message, -1);
}

}  // namespace

void AEXWIN() {
  const W32ResourceTable* tables = mozemres_tables();
  w32_register_module("mozemres", tables);
  w32_register_module(nullptr, tables);
  w32_set_wait_failure_handler(wait_failed);
  if (const char* missing = w32_check_fonts()) fatalC(missing, -1);
}
