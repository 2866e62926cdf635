// qex: &DESCRIBE and the description hooks: which kind of dataset a name is, the describer of
// that kind, and the reserved variables' reach into the description blocks.
#pragma once
#include <cstdint>

namespace qex {

// &DESCRIBE <geo_dataset> (directive 40): status 0, or -1 after a usage failure or "Unable to
// describe <kind> <name>".
void ADDESC(const int32_t& arg, int32_t& status);
// Installs &DESCRIBE and fills the description hooks (made-flags, getters, the RPT part of the
// environment file).
void describe_register();
// Clears the made-flag of every description block: no reserved description variable is set.
void describe_clear();

}  // namespace qex
