// The inter-application link of this program, as the base library's exports ask for it.
#pragma once
#include <cstdint>

namespace qex {
// 1 when this program is open as an inter-application server, else 0 (no link is ever
// opened yet).
int32_t QIACOPEN();
// Disconnects from the dispatcher; 0 (there is no link to close).
int32_t MOSRVR_DISCONNECT();
}  // namespace qex
