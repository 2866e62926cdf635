// Section channels on tables made outside SECCRE: scratch tables of a coverage.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// Defines a scratch table "<prefix>.<name>$xxxx" of the coverage (erased at the end of the
// process unless renamed), with the items of slot `tmpl` when it is not 0, on a new slot.
// `table` receives its name. Status 0, or negative.
void sec_create_scratch(int32_t& slot, Fstr cover, Fstr name, const int32_t& tmpl, Fstr table, int32_t& status);
