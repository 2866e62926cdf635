// GET channels: helpers shared by the opening and the reading routines.
#pragma once
#include <cstdint>

#include "getsys/getsys.h"

namespace getsys_impl {

// A channel number 1 .. 20, or null.
GetChannel* channel_of(int32_t c);
// Gives back the channel's use of its table slot; the last user closes the table.
void release_slot(GetChannel& ch);
// Empties the record cache when it holds a record of the table.
void forget_table(int32_t handle);

}  // namespace getsys_impl
