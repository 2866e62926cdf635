// The process's error mode.
#include "cpfile/cpfile.h"

#include <cstdlib>
#include <cstring>

#include "os/errormode.h"

// Sets the error mode once at start-up; the comparison is case-sensitive, so "on" still suppresses
// the system's error boxes.
void CPINI() {
  const char* v = std::getenv("ZEM_DEBUG");
  if (v != nullptr && std::strcmp(v, "ON") == 0) {
    SetErrorMode(0);
    DebugBreak();
    return;
  }
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void CPEND() {}
