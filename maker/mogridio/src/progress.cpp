// Progress reports: one line on standard error, redrawn in place, when it is a terminal.
#include "mogridio/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "mobase/intr.h"

namespace {

// Progress block: the report being shown.
struct ProgressBlock {
  bool active = false;
  bool terminal = false;
  std::string title;
  int32_t step = 0;
  int32_t total = 0;
  int32_t drawn = 0;  // count done at the last redraw
};
ProgressBlock& progress() {
  static ProgressBlock b;
  return b;
}

void draw(const ProgressBlock& p, int32_t done) {
  int64_t pct = p.total > 0 ? static_cast<int64_t>(done) * 100 / p.total : 100;
  if (pct < 0) pct = 0;
  if (pct > 100) pct = 100;
  std::fprintf(stderr, "\r%s %3d%%", p.title.c_str(), static_cast<int>(pct));
  std::fflush(stderr);
}

}  // namespace

void ProgressReport(int32_t /*start*/, const char* title, int32_t step, int32_t total) {
  ProgressBlock& p = progress();
  if (p.active && p.terminal) std::fputc('\n', stderr);
  p.active = true;
  p.terminal = isatty(STDERR_FILENO) == 1;
  p.title = title ? title : "";
  p.step = step;
  p.total = total;
  p.drawn = 0;
  if (p.terminal) draw(p, 0);
}

void ProgressReport(int32_t done) {
  // A report of progress is a point where an interrupted command may end.
  BASE_CheckInterrupt();
  ProgressBlock& p = progress();
  if (!p.active) return;
  bool finished = done >= p.total;
  if (p.terminal && (finished || p.step <= 0 || static_cast<int64_t>(done) - p.drawn >= p.step)) {
    draw(p, done);
    p.drawn = done;
  }
  if (finished) {
    if (p.terminal) {
      std::fputc('\n', stderr);
      std::fflush(stderr);
    }
    p.active = false;
  }
}
