// Drawing driver: the numbering of graphic files E0001.PLT, E0002.GRA, ... in a directory.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// The highest number of the directory's graphic files (0 when none). Status 0 when it holds
// graphic files and nothing else but ENV and LAYOUT; 1 when it holds no graphic file, any other
// file (whatever its place in the listing), or cannot be read.
void PICEXI(Fstr directory, int32_t& highest, int32_t& status);
