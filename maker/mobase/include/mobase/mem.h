// mobase: memory channels, bit sets, slot maps and the balanced tree.
#pragma once
#include <cstdint>
#include <string>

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

// ---- Channels tied to files -----------------------------------------------------------------
// Channels of the same store whose records are `bytes` bytes (a multiple of 4), tied to a file:
// the file is read whole when the channel is opened and written only when it is saved or
// closed with its changes kept, so that record access costs no file I/O. The file is the
// records back to back, record k at byte (k - 1) x bytes, nothing before or after them
// (docs/formats.md). A record is copied as it stands: byte order is the caller's.
// Modes: 0 in memory only (the path only names the channel; no file is ever read or written),
// 1 create (empty; the file is written at the close), 2 open an existing file (never written
// back), 3 open an existing file for update, 4 open the file, or start empty when it is absent.
// Returns the channel (> 0), or -1 with the cause set: a file absent in modes 2 and 3, one
// that cannot be read, or one that is not a whole number of records.
MO_EXPORT int32_t MEM_OpenChannel(const char* path, int32_t mode, int32_t bytes);
// Records from 1. A get beyond the last record reads zeros; a put beyond it grows the channel
// (the records between read as zeros). 0, or -1 for a bad channel, a record number below 1 or
// a record that cannot be stored. A put may change the records of a channel opened read-only;
// such a channel is never written back.
MO_EXPORT int32_t MEM_Get(int32_t channel, int32_t rec, void* record);
MO_EXPORT int32_t MEM_Put(int32_t channel, int32_t rec, const void* record);
// Records in the channel (the file's, and those put beyond them), and the record size in
// bytes; 0 for a bad channel.
MO_EXPORT int32_t MEM_Records(int32_t channel);
MO_EXPORT int32_t MEM_RecordBytes(int32_t channel);
// Cuts the channel to its first n records, or grows it to n with zero records. 0 / -1.
MO_EXPORT int32_t MEM_ReSizeChannel(int32_t channel, int32_t n);
// Writes the records into a file: the channel's own (path null or empty) or another one.
// The file is written whole under a temporary name beside it, synced and moved into place, so
// that a failed save leaves the file as it was; a file replaced keeps its access bits, a new
// one has those of the umask. Modes 1 (create) and 4 (open or create) are the open modes of
// the file written; on a file that holds a channel whole both write the same file. A save to
// the own file counts the channel's changes as saved. 0, or -1 with the cause set.
MO_EXPORT int32_t MEM_SaveChannel(int32_t channel, const char* path, int32_t mode);
// Closes a channel: mode 2 discards it; mode 3 keeps it, writing a channel of modes 1, 3 or 4
// that has changes into its own file first. 0, or the status of that save; the channel is
// released either way.
MO_EXPORT int32_t MEM_CloseChannel(int32_t channel, int32_t mode);
// 1 when a put or a resize changed the channel since it was opened or last saved into its own
// file, else 0. A put of the bytes a record already holds is no change.
MO_EXPORT int32_t MEM_ChannelChanged(int32_t channel);
// The file a channel is tied to ("" for a bad channel), and a new one for it, taken as holding
// the channel as it stands (its changes count as saved), after the caller has written it there.
MO_EXPORT std::string MEM_ChannelPath(int32_t channel);
MO_EXPORT int32_t MEM_SetChannelFile(int32_t channel, const char* path);

// Record `rec` of the record file on `unit` (mobase/vfile.h) as a channel of `unit_bytes`-byte
// records (4: one record a word), access 2 for reading, 3 for reading and writing; the channel
// remembers where it came from. -1 when the record cannot be read or is no whole number of
// units. MEM_SaveVrecord writes such a channel (access 3) back as that record of its unit:
// 0 / -1. Closing the channel leaves the unit open.
MO_EXPORT int32_t MEM_OpenVrecord(int32_t unit, int32_t rec, int32_t unit_bytes, int32_t access);
MO_EXPORT int32_t MEM_SaveVrecord(int32_t channel);

// Bits of a channel of 4-byte records: bit n (from 1) is bit (n - 1) % 32 of record
// (n - 1) / 32 + 1, the record taken as a native word. Set and reset grow the channel as puts
// do (0 / -1); a get beyond the end reads 0 (1 or 0, -1 for a bad channel or bit number).
MO_EXPORT int32_t MEM_SetBit(int32_t channel, int32_t n);
MO_EXPORT int32_t MEM_ReSetBit(int32_t channel, int32_t n);
MO_EXPORT int32_t MEM_GetBit(int32_t channel, int32_t n);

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
// A bit set as one record of a record file (mobase/vfile.h): word w (from 0) of the record
// holds bits 32 w + 1 .. 32 w + 32, bit n as bit (n - 1) % 32 of its word. bitwtrC writes the
// words up to the set's highest bit as record `rec`: 0, or -1 for a bad set or a refused write.
// bitrdrC reads record `rec` into a new bit set: the set, or -1 when the record cannot be read.
MO_EXPORT int32_t bitwtrC(int32_t unit, int32_t rec, int32_t set);
MO_EXPORT int32_t bitrdrC(int32_t unit, int32_t rec);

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
