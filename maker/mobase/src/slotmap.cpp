// Slot maps over a caller's words: 32 slots a word, slot s in word (s-1)/32, bit (s-1)%32.
#include <bit>
#include <cstring>

#include "mobase/mem.h"

// These routines clear a bit map, set or reset one slot, and search for slots, with slots counted
// from 1 and 0 meaning none found. A null map is tolerated throughout.
void INIMAP(int32_t* map, const int32_t& nwords) {
  if (map && nwords > 0) std::memset(map, 0, static_cast<size_t>(nwords) * sizeof(int32_t));
}

void LOWMAP(const int32_t* map, const int32_t& nwords, int32_t& slot) {
  slot = map ? mobase::map_low(map, nwords) : 0;
}

void SETMAP(int32_t* map, const int32_t& slot, const int32_t& used) {
  if (!map || slot < 1) return;
  mobase::map_set(map, slot, used != 0);
}

void NXTMAP(const int32_t* map, const int32_t& nwords, const int32_t& from, int32_t& slot) {
  slot = 0;
  if (!map || nwords <= 0) return;
  uint32_t i = static_cast<uint32_t>(from < 1 ? 0 : from - 1);
  uint32_t w = i / 32;
  if (w >= static_cast<uint32_t>(nwords)) return;
  // Masks off slots before from in the first word. From 34 gives i = 33, word 1, bit 1, so slot 33
  // is skipped.
  uint32_t bits = static_cast<uint32_t>(map[w]) & (~uint32_t{0} << (i % 32));
  while (!bits) {
    if (++w >= static_cast<uint32_t>(nwords)) return;
    bits = static_cast<uint32_t>(map[w]);
  }
  slot = static_cast<int32_t>(w * 32 + static_cast<uint32_t>(std::countr_zero(bits)) + 1);
}
