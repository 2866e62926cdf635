// mofeat: sorted in-memory indexes from a key value to a record number.
//
// Overview: MTCRE makes an empty index; MTADD enters a key with its record number (a key
// entered again keeps its first record number); MTSEEK looks a key up; MTNEXT gives the
// record number of the key MTSEEK found last (0 when it found none); MTCLS frees the index.
// Indexes are numbered 1 .. 30. Status 0, -1 bad or no free index.
#pragma once
#include <cstdint>

#include "mobase/export.h"

MO_EXPORT void MTCRE(int32_t& index, int32_t& status);
MO_EXPORT void MTADD(const int32_t& index, const double& key, const int32_t& recno, int32_t& status);
MO_EXPORT void MTSEEK(const int32_t& index, const double& key, int32_t& found);
MO_EXPORT void MTNEXT(const int32_t& index, int32_t& recno);
MO_EXPORT void MTCLS(const int32_t& index);
