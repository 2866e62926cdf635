// Start-up of TOVRAN, MESKIL and PUNDRA, and the interpreter's call-back slots.
#pragma once
#include <cstdint>

// The first call of the main routine: libraries initialised, every slot filled, the version
// checked, every process-wide block in its initial state.
void AENTER();
// Registers the interpreter's routines in base slots 16-77. Status 0.
void QEXCAL(int32_t& status);
