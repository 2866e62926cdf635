// qex: the usage texts of the directives and [functions].
#pragma once
#include <cstdint>

namespace qex {

// Prints the usage of a directive code (1..67) or of a function code + 100 (101..200)
// through the base library's usage printer. Any other code ends the command (fatal).
void QEXUSG(const int32_t& code);
void qexusgC(int32_t code);

}  // namespace qex
