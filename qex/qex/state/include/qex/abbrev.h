// qex: abbreviations: a line's first word replaced by the variable of that name.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Replaces the line's first word by its abbreviation (a variable of that name, local or
// global). Status 0 or -1.
void QEXABB(Fstr line, int32_t& length, int32_t& status);

}  // namespace qex
