// Process error mode and breakpoints.
#include "os/errormode.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Keeps one mode word for the process, stored and handed back but not acted on here, and raises a
// breakpoint trap only while a tracer is attached.
struct ErrorModeBlock {
  uint32_t mode = 0;
};
ErrorModeBlock errmode;
}  // namespace

uint32_t SetErrorMode(uint32_t mode) {
  uint32_t old = errmode.mode;
  errmode.mode = mode;
  return old;
}

uint32_t GetErrorMode() { return errmode.mode; }

bool os_traced() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  long pid = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      pid = std::strtol(line + 10, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return pid != 0;
}

void DebugBreak() {
  // Without a tracer the default action of SIGTRAP would end the process, so nothing is raised
  // then.
  if (os_traced()) std::raise(SIGTRAP);
}
