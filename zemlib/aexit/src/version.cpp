// The version check of the start-up.
#include <string>

#include "aexit/startup.h"
#include "mobase/base.h"
#include "mobase/chr.h"

void AEXVER(Fstr text) { text.set(kOwnVersion); }

namespace {
// One line assembled in a 160-character field, written up to its last non-blank character.
void version_line(const std::string& text) {
  Ftext<160> line(text);
  TTWLIN(line, LENCHR(line));
}
}  // namespace

void AEXVCK() {
  Ftext<64> library, own;
  int32_t status = 0;
  ALMINF(12, 0, library, status);
  AEXVER(own);
  // Blank-padded comparison: a library text with trailing blanks still matches.
  if (library.trim() == own.trim()) return;
  TTINIT();
  version_line("Program expects libraries for \"" + library.str() + "\" version of ZEM,");
  version_line("The dynamic libraries found are for the \"" + own.str() + "\" version of ZEM.");
  TTEND();
  STOPRUN("Exit!");
}
