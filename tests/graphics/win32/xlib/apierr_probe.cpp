// A command-like program whose drawing call fails: the error box is shown and, when the user
// answers No, the command must end through its exit routine. Prints "AFTER" when the box returns.
#include <cstdio>

#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "argsys/argsys.h"
#include "mobase/base.h"
#include "win32/bitmap.h"
#include "win32/dc.h"
#include "win32/inspect.h"
#include "win32/kernel.h"
#include "xlib/error.h"

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  aenter2();
  ARGRCV();
  // The layer starts (and forgets any failure plan) at its first call.
  DeleteObject(CreateBitmap(8, 8, 1, 1, nullptr));
  w32_fail_call("CreateBitmap", 1, ERROR_NOT_ENOUGH_MEMORY);
  if (CreateBitmap(8, 8, 1, 1, nullptr) == nullptr)
    report_api_error("graphics/win32/driver/bitmap", 77, "CreateBitmap", GetLastError());
  std::puts("AFTER");
  std::fflush(stdout);
  AEXFIN();
}
