// The inter-application link of this program, as the base library's exports ask for it, and
// the two inter-application parts that open the environment file.
#pragma once
#include <cstdint>

namespace qex {
// 1 when this program is open as an inter-application server, else 0 (no link is ever
// opened yet).
int32_t QIACOPEN();
// Disconnects from the dispatcher; 0 (there is no link to close).
int32_t MOSRVR_DISCONNECT();

// The server-link part (its open flag, then when 1 the host and the program number) and the
// client-table part (its initialised flag, then when 1 one record per client up to -9999), in
// the records of the argument stream. No link or client exists yet: the writers send the flag
// 0; the readers pass over the records of a sender that had a link, which counts as closed.
// A short stream ends the command as the argument-stream readers do.
void IacSendLink();
void IacReceiveLink();
void IacSendClients();
void IacReceiveClients();
}  // namespace qex
