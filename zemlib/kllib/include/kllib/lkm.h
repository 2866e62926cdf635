// The Kelvarn lock manager: advisory locks on library layers and on QIRO tables kept in a
// Kelvarn database, for the lock entries of the workspaces (wrksys/locks.h).
//
// A lock is an open-file-description lock (fcntl F_OFD_SETLK on the whole file) on one lock
// file per layer or table, in the lock directory ".locks" of the library (a layer
// "<library>/.locks/<layer>") or of the QIRO directory (a table "<qiro>/.locks/<OWNER>!<table>");
// never inside a dataset. Access 1 takes a shared lock, 2 an exclusive one; a lock is never
// waited for. The kernel drops a lock when its channel is released or its process ends, however
// it ends; closing another descriptor of the file does not. Lock files stay (removing one would
// race with its next taker). Layout: docs/formats.md.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kLkmTable = 0;  // a QIRO table
constexpr int32_t kLkmLayer = 3;  // a library layer

// A connection to a database's lock manager: 0 for a defined database, else -1.
int32_t lkm_connect(const char* database);
void lkm_disconnect(const char* database);
// Takes a lock of a kind: for kLkmLayer `place` is the library's directory and `name` the
// layer, for kLkmTable `place` is the QIRO directory and `name` "owner!table". The channel
// (1 or more); -2 another holder's lock is in the way (the lock is not taken); -1 a bad
// argument (kind, access, an unsafe name) or a lock file that cannot be made.
int32_t lkm_lock(const char* database, int32_t kind, const char* place, const char* name, int32_t access);
// The lock of a channel: its database, place and name. 0, or -1 when the channel holds none.
int32_t lkm_lock_query(int32_t channel, std::string& database, std::string& place, std::string& name);
// Gives a channel's lock back (nothing for a channel that holds none).
void lkm_release(int32_t channel);
// The directory of a library "database.library" (kl_library_path): 0; its negative status; -3
// no such directory.
int32_t lkm_library_path(const char* library, std::string& path);
// The lock manager's name of a layer: the name lower-cased, without a leading ".". 0, or -1
// for an empty name.
int32_t lkm_layer_name(const char* layer, std::string& name);
