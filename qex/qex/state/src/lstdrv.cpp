// The drive roots of the machine as string-list entries (kept apart: it needs the OS layer).
#include "qex/strlist.h"

unsigned long GetLogicalDrives();

namespace qex {

void LSTDRV(int32_t& count) {
  unsigned long mask = GetLogicalDrives();
  for (int32_t d = 0; d < 26; ++d) {
    if (!(mask & (1ul << d))) continue;
    char root[4] = {static_cast<char>('A' + d), ':', '\\', '\0'};
    ++count;
    lstsetC(root, count, 3);
  }
}

}  // namespace qex
