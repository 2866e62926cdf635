// qex: the focus of interpreter threads, modality, the synchronisation of thread menus, the
// owners of listed menus and the thread dump.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Focus by code: 0 the named thread, 1 the current one, 2 every thread, 3 every thread but
// the current one; on when nonzero. When the change can make another thread the one to read
// from, the current thread is chosen again. A name no thread has, or another code, is fatal.
void THRFOK(const int32_t& code, Fstr name, const int32_t& on);
// Code 1 makes the thread of the slot current and modal: the focused threads it takes the
// focus from are kept on its modal stack, which gives it back when the thread ends. Other
// codes do nothing.
void THRMDL(const int32_t& code, const int32_t& slot);
// Brings the forms of threads up to date with their variables, by the codes of THRFOK (code
// 0 with a name no thread has does nothing); the thread current on entry stays current.
// Another code is fatal.
void THRSYN(Fstr name, const int32_t& code);
// For each of `count` menu ids the 32-character name (in `names`, count x 32 characters)
// and the menu id of the thread that owns it: the current menu first, the others by the
// owners' uids, highest first. A menu no thread owns gives a blank name and 0.
void THRLST(const int32_t& current, const int32_t& count, const int32_t* ids, Fstr names, int32_t* ids_out);
// The thread table as trace lines, with the modal and resume stacks.
void THRDMP();

}  // namespace qex
