// mobase: multi-value memory: numbered stores of entries of any length, each with a tag word.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// A new, empty store; handle out (1, 2, ...). Status 0 or -1.
MO_EXPORT void MVCREAT(int32_t& handle, int32_t& status);
// Puts entry n (from 1) of the store: its tag and its `nwords` words; an entry already there
// is replaced. Status 0, or -1 for an unknown store, n < 1 or nwords < 0.
MO_EXPORT void MVPUT(const int32_t& handle, const int32_t& n, const int32_t& tag, const int32_t& nwords,
                     const int32_t* words, int32_t& status);
// Gets entry n: its tag, and at most `capacity` of its words; `nwords` is the entry's full
// length. Status 0; -1 unknown store or no such entry; -2 the entry is longer than the capacity
// (the first `capacity` words are given).
MO_EXPORT void MVGET(const int32_t& handle, const int32_t& n, int32_t& tag, const int32_t& capacity,
                     int32_t* words, int32_t& nwords, int32_t& status);
// Deletes a store and its entries (an unknown handle is ignored).
MO_EXPORT void MVDEL(const int32_t& handle);
// Number of entries of a store (the highest n put), 0 for an unknown store.
MO_EXPORT int32_t MVCNT(const int32_t& handle);
