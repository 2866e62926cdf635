// Record memory and the assertion print.
#include "xlib/memory.h"

#include <cstdio>

#include "win32/kernel.h"

namespace {
// Allocates and frees record blocks with a 1 or 0 status, and prints failed assertions without
// stopping the program.
const char* const kSource = "graphics/win32/xlib/memory";
}

// The block's contents are not cleared. A negative size stores null and returns 0.
int16_t mem_alloc(void** dest, int32_t size) {
  if (dest == nullptr || size == 0) mem_assert(kSource, __LINE__);
  if (dest == nullptr) return 0;
  *dest = size < 0 ? nullptr : LocalAlloc(LMEM_FIXED, static_cast<size_t>(size));
  return *dest != nullptr ? 1 : 0;
}

int16_t mem_free(void* block) {
  if (block != nullptr) LocalFree(block);
  return 1;
}

void mem_assert(const char* file, int line) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::fprintf(stderr, "\nAssertion failed:  %s, line %d\n", file ? file : "", static_cast<int16_t>(line));
}
