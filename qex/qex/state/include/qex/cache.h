// qex: the command cache: a ring of ten lines queued by the program.
#pragma once
#include <array>
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kCacheLines = 10;

// String-pool handles at ring positions 1..10; low = next to read, high = last written; 0/0 = empty.
// Both indexes lie in 0..10 (a reader of saved indexes checks them where they enter).
struct CommandCache {
  std::array<int32_t, kCacheLines> ring{};
  int32_t low = 0;
  int32_t high = 0;
};
// The command cache.
extern CommandCache command_cache;

// Queues the first `length` characters of the line; status -1 when the cache is full.
void SRCWRC(Fstr line, const int32_t& length, int32_t& status);
// Takes the oldest line into the field; status -1 when the cache is empty.
void SRCRDC(Fstr line, int32_t& length, int32_t& status);

}  // namespace qex
