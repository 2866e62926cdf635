// mobase: the message switch of the macro language's &MESSAGES state.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Switches the levels that &MESSAGES governs: `inform` 1 shows information messages, 0 hides
// them; `warn` 1 shows warnings, 0 hides them; errors always show. The third word is kept for
// the caller and read back by MESONG. A hidden message still counts for MESSEV. MESON and
// MESOFF switch all output and leave these settings alone.
MO_EXPORT void MESONF(const int32_t& inform, const int32_t& warn, const int32_t& word);
// The settings of MESONF: 1 each when shown; the kept word.
MO_EXPORT void MESONG(int32_t& inform, int32_t& warn, int32_t& word);
