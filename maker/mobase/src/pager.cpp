// Paged listings, session-log sections and the terminal bell.
#include "mobase/pager.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mobase/mes.h"

namespace {

// Counts the lines of a listing, keeps the names of log sections and rings the terminal bell.
// P23INI restarts the count, P23WRT sends a line to MESLIN and adds one, and P23CNT can still read
// the total after P23END. STALOG and ENDLOG add and remove names in the same shared block.
struct ListingBlock {
  bool open = false;
  int32_t lines = 0;
  std::vector<std::string> sections;
};

ListingBlock& listing() {
  static ListingBlock b;
  return b;
}

}  // namespace

void P23INI() {
  listing().open = true;
  listing().lines = 0;
}

void P23WRT(Fstr line, int32_t& status) {
  MESLIN(line, 0);
  ++listing().lines;
  status = 0;
}

void P23END() { listing().open = false; }

int32_t P23CNT() { return listing().lines; }

void STALOG(Fstr name) { listing().sections.emplace_back(name.trim()); }

void ENDLOG(Fstr, Fstr name) {
  auto& s = listing().sections;
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (*it == name.trim()) {
      // The base of the advanced reverse iterator points at the matched element itself. With
      // sections A, B, A, ending A removes the last one; sections opened after the match stay.
      s.erase(std::next(it).base());
      return;
    }
  }
}

int32_t LOGDEP() { return static_cast<int32_t>(listing().sections.size()); }

void TTBELL() {
  // The test keeps the bell character out of output redirected to a file or pipe.
  if (::isatty(STDOUT_FILENO)) {
    std::fputc('\a', stdout);
    std::fflush(stdout);
  }
}
