// mobase: ending a command.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Runs the exit routine in base slot 65 with the kind (1 normal, 2 error, 3 fatal). With the
// slot empty, kinds other than 1 end the process with exit value 1.
MO_EXPORT void AEXEND(const int32_t& kind);
// Ends the process with the value, after releasing the interpreter (base slot 25) when it was
// initialised, running the libraries' end hooks and flushing output.
[[noreturn]] MO_EXPORT void EXIT(const int32_t& value);
// The traceback report of a fatal end: names the routine of the last message (set by MESRTN,
// or named at the message's end in parentheses); nothing when no routine is named.
MO_EXPORT void TRACEBACK();
// True once the command's exit routine (AEXEND) or EXIT has begun: the libraries report
// failures then instead of ending the command.
MO_EXPORT bool BASE_ExitBegun();
// Registers a hook that EXIT runs before the process ends (last registered, first run). The
// feature and grid libraries use it to remove datasets that were still being written.
MO_EXPORT void BASE_AtExit(void (*hook)());
