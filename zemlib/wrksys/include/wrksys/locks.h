// Workspaces: the message switch and the data locks on map-library layers and QIRO tables.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// 0 switches message output off and remembers that it was on; 1 restores it. A repeated call
// in the same direction does nothing.
void MESSAG(const int32_t& on);
// Takes a lock (access 1 read, 2 write; any other code is fatal "Invalid access code.").
// Status 0 with a channel of 1 or more; -1 library or layer not found; -2 lock not taken.
// No map library exists in these programs, so a layer is never found. A QIRO table needs no
// lock of its own here: it is granted as channel 1, which unlocking ignores.
void LOCK_LAYER(Fstr name, const int32_t& access, const int32_t& word, int32_t& channel,
                int32_t& status);
void LOCK_QIRO(Fstr name, const int32_t& access, const int32_t& word, int32_t& channel,
               int32_t& status);
// A channel of 0 or less is fatal "Invalid channel number."; channel 1 does nothing.
void UNLOCK_LAYER(const int32_t& channel);
void UNLOCK_QIRO(const int32_t& channel);
