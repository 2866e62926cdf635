// Workspaces: the message switch and the locks on library layers and on QIRO tables kept in a
// Kelvarn database (the lock manager is kllib/lkm.h).
#pragma once
#include <cstdint>

#include "base/fstr.h"

// 0 switches message output off (information messages hidden, MESONF 0, 0, 0, and the watch
// file suspended), remembering the settings; non-zero restores them exactly (MESONF's three
// words, the watch file reopened for appending). A repeated call in the same direction does
// nothing, so calls do not nest.
void MESSAG(const int32_t& on);
// Takes a lock: access 1 shared (reading), 2 exclusive (writing); another access code is
// fatal "Invalid access code." before anything is looked up. Never waits.
// LOCK_LAYER takes a layer "database.library.layer": a name that is no Kelvarn layer needs no
// lock (channel 1, status 0); -1 a part too long, or the library not found (non-fatal "Library
// <name> not found.").
// LOCK_QIRO takes a qualified table name (wrksys/wrkparse.h): -1 when it cannot be placed.
// Both: status 0 with a channel of 2 or more holding the lock; -2 with channel 0 when the lock
// is not taken (another process holds it, or the database's lock manager cannot be reached).
// The fourth argument is not read.
void LOCK_LAYER(Fstr name, const int32_t& access, const int32_t& word, int32_t& channel, int32_t& status);
void LOCK_QIRO(Fstr name, const int32_t& access, const int32_t& word, int32_t& channel, int32_t& status);
// Gives a lock back: a channel of 0 or less is fatal "Invalid channel number."; channel 1
// does nothing (no lock is held).
void UNLOCK_LAYER(const int32_t& channel);
void UNLOCK_QIRO(const int32_t& channel);
