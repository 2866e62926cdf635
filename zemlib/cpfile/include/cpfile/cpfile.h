// The process's error mode: set at start-up from ZEM_DEBUG, nothing to undo at the end.
#pragma once

// ZEM_DEBUG exactly "ON": error mode 0 and a breakpoint (taken only under a debugger);
// otherwise no system error box may ever wait for a user (mode 0x8003).
void CPINI();
void CPEND();
