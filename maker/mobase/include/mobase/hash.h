// mobase: hash tables of fixed-length records under fixed-length keys, held in memory up to a
// limit and beyond it in the table's scratch file; primes for their sizes.
//
// - A table is opened on a scratch file (a name from SCRNAM/scrnamC: an existing file of this
//   user, which the table takes over: it is emptied, used for the records that do not fit in
//   memory, and removed when the table is closed).
// - Mode: bit 1 keeps records in memory until the limit is reached, bit 4 keeps every record
//   in the file from the start (only the keys stay in memory). A key may hold several records;
//   they are found again in the order they were stored.
// - The memory limit (htlimit) holds for the tables opened after it: unit x count bytes of
//   records in memory (a table's keys do not count); 0 or less restores the default, 64 MB.
#pragma once
#include <cstdint>

#include "mobase/export.h"

// Search actions.
constexpr int32_t kHtStore = 0;  // store the record under the key: 0, -1 when it cannot be kept
constexpr int32_t kHtTest = 1;   // the number of records of the key (0: none)
constexpr int32_t kHtFirst = 2;  // the key's first record copied out, and the number of records (0: none)
constexpr int32_t kHtNext = 4;   // the key's next record after kHtFirst or kHtNext: its ordinal (from 2), -2 none

// Opens a table: the handle (1 and above), or -1 (bad sizes, the file cannot be used, no
// memory). `entries` sizes the key index (a prime of it is taken); it is no limit.
MO_EXPORT int32_t htopen(const char* file, int32_t mode, int32_t keylen, int32_t reclen, int32_t entries);
// One search action on the key (keylen bytes); the record has reclen bytes. -3 for a bad
// handle or action.
MO_EXPORT int32_t htsearch(int32_t handle, int32_t action, const void* key, void* record);
// Closes a table and removes its file. A bad handle is ignored.
MO_EXPORT void htclose(int32_t handle);
MO_EXPORT void htlimit(int32_t unit, int64_t count);
// The smallest prime at or above n (2 for n below 2); 0 when there is none in 32 bits.
MO_EXPORT int32_t prime(int32_t n);
// Whether a key belongs to a selection: the selection is the handle of a table of keys; 1 when
// the key is one of them, else 0. Selection 0 holds every key.
MO_EXPORT int32_t HSHFUN(const int32_t& selection, const void* key);
