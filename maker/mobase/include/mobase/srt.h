// mobase: the external sort with call-backs.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// The supplier fills one record of `reclen` words, or sets end non-zero when it has no more.
using SrtSupply = void (*)(int32_t* rec, int32_t& end);
// -1 when a comes first, 1 when b comes first, 0 when equal.
using SrtCompare = int32_t (*)(const int32_t* a, const int32_t* b);
// Receives the records in sorted order.
using SrtOutput = void (*)(const int32_t* rec);

// Sorts every supplied record. Stable: equal records keep their supply order. Runs of
// `memrecs` records are sorted in memory; beyond one run they spill to scratch files and
// are merged (up to 1024 runs at once, in several passes when there are more; the merge's
// buffers stay within about 16 MB). Status 0, or -1 when a scratch file fails (nothing is then
// output) or when the record length or the in-memory count is not positive.
MO_EXPORT void SRTFIL(SrtSupply supply, SrtCompare compare, SrtOutput output, const int32_t& reclen,
                      const int32_t& memrecs, int32_t& status);
