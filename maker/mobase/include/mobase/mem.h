// mobase: memory channels, bit sets, slot maps and the balanced tree.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Memory channels: numbered, growable stores of fixed-size records (in words), records
// numbered from 1. A put beyond the end grows the channel (records in between read as zero);
// a get beyond the highest record ever put fails. Status 0 or -1. MEMINI readies the store;
// channels already made stay.
MO_EXPORT void MEMINI();
MO_EXPORT void MEMCRE(const int32_t& reclen, int32_t& channel, int32_t& status);
MO_EXPORT void MEMGET(const int32_t& channel, const int32_t& rec, int32_t* words, int32_t& status);
MO_EXPORT void MEMPUT(const int32_t& channel, const int32_t& rec, const int32_t* words, int32_t& status);
MO_EXPORT void MEMDEL(const int32_t& channel);
// Highest record number put, and the record length of a channel (0 for an unknown channel).
MO_EXPORT int32_t MEMCNT(const int32_t& channel);
MO_EXPORT int32_t MEMLEN(const int32_t& channel);

// Bit sets: numbered, growable sets of bits numbered from 1. BITCLR clears every bit, BITCPY
// makes `to` a copy of `from`, BITCLS deletes the set.
MO_EXPORT void BITCRE(int32_t& set, int32_t& status);
MO_EXPORT void BITSET(const int32_t& set, const int32_t& n, const int32_t& value);
MO_EXPORT int32_t BITTST(const int32_t& set, const int32_t& n);
// Next set bit at or after `from` (0 when none).
MO_EXPORT void BITNXT(const int32_t& set, const int32_t& from, int32_t& next);
MO_EXPORT void BITCLR(const int32_t& set);
MO_EXPORT void BITCPY(const int32_t& from, const int32_t& to);
MO_EXPORT void BITCLS(const int32_t& set);
// Highest bit ever set (for writers of a set's words).
MO_EXPORT int32_t BITMAX(const int32_t& set);

// Slot maps: a caller's array of `nwords` words, 32 slots a word, slots numbered from 1 (slot s
// is bit (s-1) % 32 of word (s-1) / 32). SETMAP trusts the slot to lie inside the map.
MO_EXPORT void INIMAP(int32_t* map, const int32_t& nwords);
// Lowest free slot, 0 when none.
MO_EXPORT void LOWMAP(const int32_t* map, const int32_t& nwords, int32_t& slot);
MO_EXPORT void SETMAP(int32_t* map, const int32_t& slot, const int32_t& used);
// Next used slot at or after `from`, 0 when none.
MO_EXPORT void NXTMAP(const int32_t* map, const int32_t& nwords, const int32_t& from, int32_t& slot);

// The same operations in line, for loops that run them for every slot of every row.
namespace mobase {
// Lowest free slot, 0 when none.
inline int32_t map_low(const int32_t* map, int32_t nwords) {
  for (int32_t w = 0; w < nwords; ++w) {
    const uint32_t free_bits = ~static_cast<uint32_t>(map[w]);
    if (free_bits) return w * 32 + __builtin_ctz(free_bits) + 1;
  }
  return 0;
}
inline void map_set(int32_t* map, int32_t slot, bool used) {
  const uint32_t i = static_cast<uint32_t>(slot - 1);
  const uint32_t mask = uint32_t{1} << (i % 32);
  uint32_t& w = reinterpret_cast<uint32_t*>(map)[i / 32];
  w = used ? (w | mask) : (w & ~mask);
}
// Calls f(slot) for every used slot in increasing order. Each word is read before its slots
// are visited, so f may free the slot it is given (or any other of its word).
template <typename F>
inline void map_each(const int32_t* map, int32_t nwords, F&& f) {
  for (int32_t w = 0; w < nwords; ++w) {
    for (uint32_t bits = static_cast<uint32_t>(map[w]); bits != 0; bits &= bits - 1)
      f(w * 32 + __builtin_ctz(bits) + 1);
  }
}
}  // namespace mobase

// Balanced tree kept in a caller's area of `size` words (4 words an entry). Entries are
// integers ordered by the comparison (-1, 0, 1), called as cmp(new entry, entry in the tree); an
// entry comparing 0 goes after the entries already there. The first 4 words hold the tree's
// header, so an area holds size / 4 - 1 entries. BTADD gives the node of the new entry (nodes
// never move while their entry is in the tree), 0 when the area is full; BTRMOV removes the
// entry on the node (or, when the node does not hold it, the entry found by a walk), status 0
// or -1 when the entry is not in the tree.
using BtCompare = int32_t (*)(const int32_t& a, const int32_t& b);
MO_EXPORT void BTINIT(int32_t* area, const int32_t& size);
MO_EXPORT void BTADD(int32_t* area, const int32_t& size, const int32_t& entry, BtCompare cmp, int32_t& node);
MO_EXPORT void BTRMOV(int32_t* area, const int32_t& size, const int32_t& entry, BtCompare cmp,
                      const int32_t& node, int32_t& status);
// In-order walk: from node 0 the first entry; from a node the next. Entry and node out, node 0 at the end.
MO_EXPORT void BTWALK(const int32_t* area, const int32_t& size, int32_t& node, int32_t& entry);
// Neighbours of a node in order (0 when none).
MO_EXPORT void BTPREV(const int32_t* area, const int32_t& size, const int32_t& node, int32_t& prev);
MO_EXPORT void BTNEXT(const int32_t* area, const int32_t& size, const int32_t& node, int32_t& next);
