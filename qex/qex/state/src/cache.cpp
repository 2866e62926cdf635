// The command cache ring: lines written by the program, read back in order.
#include "qex/cache.h"

#include <algorithm>
#include <string_view>

#include "qex/qexmsg.h"
#include "qex/strpool.h"

namespace qex {

// Queues command lines as string-pool handles in a fixed ring, so that SRCRDC returns them in the
// order SRCWRC took them. Low marks the oldest line and high the newest, both counted from 1. A
// high of 0 means empty, which lets every slot be filled, and reading a line releases its pool
// string.
CommandCache command_cache;

namespace {
int32_t after(int32_t i) { return i % kCacheLines + 1; }
}  // namespace

void SRCWRC(Fstr line, const int32_t& length, int32_t& status) {
  CommandCache& c = command_cache;
  int32_t next = after(c.high);
  if (next == c.low) {
    trace(Trace::src, "srcwrc: cache full!");
    status = -1;
    return;
  }
  if (c.high == 0) c.low = 1;
  c.high = next;
  int32_t n = std::clamp(length, 0, line.len());
  c.ring[static_cast<size_t>(c.high - 1)] = strmak(line, n);
  trace(Trace::src, "srcwrc: cached: %1%", std::string_view(line.data(), static_cast<size_t>(n)));
  trace(Trace::src, "low: %1% high: %2%", c.low, c.high);
  status = 0;
}

void SRCRDC(Fstr line, int32_t& length, int32_t& status) {
  CommandCache& c = command_cache;
  if (c.high == 0) {
    trace(Trace::src, "srcrdc: empty cache");
    line.clear();
    length = 0;
    status = -1;
    return;
  }
  int32_t& slot = c.ring[static_cast<size_t>(c.low - 1)];
  strget(slot, line, length);
  strrel(slot);
  slot = 0;
  if (c.low == c.high) {
    // Low must go back to 0 along with high: if it stayed at 1, the next write would get slot 1 as
    // next and report a full cache.
    c.low = c.high = 0;
    trace(Trace::src, "emptied out cache");
  } else {
    c.low = after(c.low);
    trace(Trace::src, "still got stuff in cache");
  }
  trace(Trace::src, "srcrdc: from cache: %1%", std::string_view(line.data(), static_cast<size_t>(length)));
  status = 0;
}

}  // namespace qex
