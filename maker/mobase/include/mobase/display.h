// mobase: what the window layer tells the base library and asks of it about its embedding.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Non-zero when the command runs embedded in the development environment; these programs never
// do, so both give 0.
MO_EXPORT int32_t bAm_I_PLIX();
MO_EXPORT int32_t AM_I_PLIX();
// A canvas's new client size, told by the driver when a canvas becomes current or is resized.
// The base library keeps no canvas geometry: the call is accepted and changes nothing.
MO_EXPORT void IGLRESIZE(const int32_t& width, const int32_t& height, const int32_t& canvas);
