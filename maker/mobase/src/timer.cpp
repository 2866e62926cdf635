// One-shot timers for timed pauses. The process is single-threaded: a timer fires while
// PAUSE waits for it.
#include <time.h>

#include <cerrno>
#include <vector>

#include "mobase/base.h"

namespace {

struct Timer {
  TimerCallback fired;
  struct timespec deadline;
  bool done;
};

std::vector<Timer>& timers() {
  static std::vector<Timer> t;
  return t;
}

}  // namespace

void PushTimer(TimerCallback fired, int32_t, int32_t seconds) {
  Timer t{fired, {}, false};
  clock_gettime(CLOCK_MONOTONIC, &t.deadline);
  t.deadline.tv_sec += seconds < 0 ? 0 : seconds;
  timers().push_back(t);
}

void PAUSE() {
  if (timers().empty()) return;
  Timer& t = timers().back();
  if (t.done) return;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t.deadline, nullptr) == EINTR) {
  }
  t.done = true;
  if (t.fired) t.fired();
}

void PopTimer() {
  if (!timers().empty()) timers().pop_back();
}
