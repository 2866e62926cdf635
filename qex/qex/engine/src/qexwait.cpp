// The timed pause behind base slot 62 (kept apart: it needs the base library's timers).
#include <algorithm>
#include <cstring>
#include <string>

#include "mobase/base.h"
#include "mobase/mes.h"
#include "qex/strlist.h"

namespace qex {

namespace {
constexpr int32_t kPauseText = 83;
void nothing() {}
}  // namespace

void qexwaitC(const char* text, int32_t length, int32_t seconds) {
  int32_t n = text ? std::clamp(length, 0, kPauseText) : 0;
  char buffer[kPauseText + 1];
  if (n > 0) std::memcpy(buffer, text, static_cast<size_t>(n));
  std::memset(buffer + n, ' ', static_cast<size_t>(kPauseText - n));
  buffer[kPauseText] = ' ';
  f772cee(buffer, n + 1);
  if (buffer[0] != '\0') {
    meschrC(buffer, 0);
    informC("%1%", -1);
  }
  PushTimer(nothing, 0, seconds);
  PAUSE();
  PopTimer();
}

}  // namespace qex
