// Start-up of a command: the version check, the slots every command fills, and the start-up
// of the commands without a macro interpreter.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// The program's own version text.
constexpr const char* kOwnVersion = "7.1.2";

// The own version text, left-aligned and blank-padded to the field's length.
void AEXVER(Fstr text);
// Compares the base library's version text with the own one; on a mismatch prints the two
// version lines and stops the process with "Exit!".
void AEXVCK();
// Base slots 65 (exit routine) and 79 (last usage text), feature slots 1-4. Status 0.
void BASECB(int32_t& status);
// Feature slots 5-64 (database client, two empty routines) and base slot 78 (shared-area poll).
void FEATCB();
// The window layer's start-up: the resource library's tables registered as the module
// "mozemres" and as the program's own resources, a wait that nothing can serve ending the
// command "FATAL" with the layer's message, and the check that the font files are there.
void AEXWIN();
// Start-up of KORVEL, SALVIN and BRENIK: as AENTER without the interpreter's slots and blocks.
void aenter2();
