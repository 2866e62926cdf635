// mobase: the message switch of the macro language's &MESSAGES state.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Switches the level that &MESSAGES governs: `inform` 1 shows information messages, 0 hides
// them; warnings and errors always show. The callers pass the information switch as the
// second word too; it and the third word are kept for the caller and read back by MESONG. A
// hidden message still counts for MESSEV. MESON and MESOFF switch all output and leave these
// settings alone.
MO_EXPORT void MESONF(const int32_t& inform, const int32_t& again, const int32_t& word);
// The settings of MESONF: 1 when information messages are shown; the two kept words.
MO_EXPORT void MESONG(int32_t& inform, int32_t& again, int32_t& word);
