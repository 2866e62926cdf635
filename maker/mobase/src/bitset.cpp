// Bit sets: numbered, growable sets of bits numbered from 1.
#include <algorithm>
#include <bit>
#include <new>
#include <vector>

#include "mobase/mem.h"
#include "mobase/vfile.h"

namespace {

// Bits past the end of words count as 0, so a set needs storage only up to the highest word it has
// had to hold. max never exceeds 64 * words.size(), which bitwtrC relies on when it indexes words
// from max alone.
struct BitSet {
  bool live = false;
  int32_t max = 0;                 // highest bit set since creation or the last clear
  std::vector<uint64_t> words;     // bit n in words[(n-1)/64], bit (n-1)%64
};

// Sets by number; set 0 is never handed out.
struct BitBlock {
  std::vector<BitSet> sets = std::vector<BitSet>(1);
};

BitBlock& block() {
  static BitBlock b;
  return b;
}

// Null for 0, a negative number, one never handed out or a closed set. The pointer goes into the
// vector of sets, so it must not be kept across a BITCRE, which may move them.
inline BitSet* bitset(int32_t set) {
  auto& s = block().sets;
  if (set < 1 || static_cast<size_t>(set) >= s.size() || !s[static_cast<size_t>(set)].live) return nullptr;
  return &s[static_cast<size_t>(set)];
}

}  // namespace

// Gives the lowest number not in use, so the number of a closed set comes back for a new one.
void BITCRE(int32_t& set, int32_t& status) {
  status = -1;
  set = 0;
  auto& s = block().sets;
  size_t n = 1;
  while (n < s.size() && s[n].live) ++n;
  try {
    if (n == s.size()) s.emplace_back();
  } catch (const std::bad_alloc&) {
    return;
  }
  s[n] = BitSet{};
  s[n].live = true;
  set = static_cast<int32_t>(n);
  status = 0;
}

// Bit 65 gives i = 64, so w = 1 and the mask is bit 0. Clearing a bit never grows the set and
// leaves max as it is, even when the highest bit goes.
void BITSET(const int32_t& set, const int32_t& n, const int32_t& value) {
  BitSet* b = bitset(set);
  if (!b || n < 1) return;
  size_t i = static_cast<size_t>(n - 1);
  size_t w = i / 64;
  uint64_t mask = uint64_t{1} << (i % 64);
  if (!value) {
    if (w < b->words.size()) b->words[w] &= ~mask;
    return;
  }
  if (w >= b->words.size()) {
    try {
      // At least doubling keeps reallocations few when bits are set in rising order; the new words
      // come zeroed.
      b->words.resize(std::max(w + 1, b->words.size() * 2));
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  b->words[w] |= mask;
  if (n > b->max) b->max = n;
}

int32_t BITTST(const int32_t& set, const int32_t& n) {
  BitSet* b = bitset(set);
  if (!b || n < 1) return 0;
  size_t i = static_cast<size_t>(n - 1);
  size_t w = i / 64;
  return (w < b->words.size() && (b->words[w] >> (i % 64) & 1)) ? 1 : 0;
}

// The search includes from itself, so a loop goes on with next + 1; 0 means no more. With bits 2
// and 70 set and from = 3, the mask drops bit 2, word 1 yields position 5, and next is 64 + 5 + 1
// = 70.
void BITNXT(const int32_t& set, const int32_t& from, int32_t& next) {
  next = 0;
  BitSet* b = bitset(set);
  if (!b) return;
  size_t i = static_cast<size_t>(from < 1 ? 0 : from - 1);
  size_t w = i / 64;
  if (w >= b->words.size()) return;
  uint64_t bits = b->words[w] & (~uint64_t{0} << (i % 64));
  while (!bits) {
    if (++w >= b->words.size()) return;
    bits = b->words[w];
  }
  next = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)) + 1);
}

void BITCLR(const int32_t& set) {
  BitSet* b = bitset(set);
  if (!b) return;
  std::fill(b->words.begin(), b->words.end(), 0);
  b->max = 0;
}

void BITCPY(const int32_t& from, const int32_t& to) {
  BitSet* a = bitset(from);
  BitSet* b = bitset(to);
  if (!a || !b || a == b) return;
  try {
    b->words = a->words;
  } catch (const std::bad_alloc&) {
    return;
  }
  b->max = a->max;
}

void BITCLS(const int32_t& set) {
  // The fresh value also drops live, which frees the number for BITCRE.
  if (BitSet* b = bitset(set)) *b = BitSet{};
}

int32_t BITMAX(const int32_t& set) {
  BitSet* b = bitset(set);
  return b ? b->max : 0;
}

// ---- Bit sets as records of a record file -------------------------------------------------

int32_t bitwtrC(int32_t unit, int32_t rec, int32_t set) {
  BitSet* b = bitset(set);
  if (!b) return -1;
  // Word w (from 0) holds bits 32 w + 1 .. 32 w + 32, bit n as bit (n - 1) % 32.
  const size_t nwords = (static_cast<size_t>(b->max) + 31) / 32;
  std::vector<int32_t> words;
  try {
    words.resize(nwords);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (size_t w = 0; w < nwords; ++w) {
    // With max = 70 there are 3 record words: two from words[0], then the low half of words[1].
    const uint64_t pair = b->words[w / 2];
    words[w] = static_cast<int32_t>(static_cast<uint32_t>(w % 2 == 0 ? pair : pair >> 32));
  }
  return VwritrC(unit, rec, words.data(), static_cast<int32_t>(nwords));
}

// Returns a new set that the caller closes with BITCLS, or -1. The record is read before the set
// is created, so a failed read leaves none open.
int32_t bitrdrC(int32_t unit, int32_t rec) {
  const int32_t n = VrlenC(unit, rec);
  if (n < 0) return -1;
  std::vector<int32_t> words;
  try {
    words.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (n > 0 && VreadrC(unit, rec, words.data(), n) != n) return -1;
  int32_t set = 0, status = 0;
  BITCRE(set, status);
  if (status != 0) return -1;
  BitSet& b = *bitset(set);
  // The highest word holding a set bit gives the size of the set.
  size_t used = static_cast<size_t>(n);
  while (used > 0 && words[used - 1] == 0) --used;
  try {
    b.words.assign((used + 1) / 2, 0);
  } catch (const std::bad_alloc&) {
    BITCLS(set);
    return -1;
  }
  for (size_t w = 0; w < used; ++w) {
    // Going through uint32_t stops a negative word from spreading its sign into the upper half.
    const uint64_t bits = static_cast<uint32_t>(words[w]);
    b.words[w / 2] |= w % 2 == 0 ? bits : bits << 32;
  }
  if (used > 0) {
    const uint32_t top = static_cast<uint32_t>(words[used - 1]);
    // For used = 3 and top = 0x20 there are 26 leading zeros, so max = 64 + 6 = 70.
    b.max = static_cast<int32_t>((used - 1) * 32 + static_cast<size_t>(32 - std::countl_zero(top)));
  }
  return set;
}
