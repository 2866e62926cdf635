// Operating-system lines of the macro language (the QIRO program, the shell program, and any
// other line for the command processor), and the debug-assignment command mode.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// Runs one operating-system line, with an optional file (blank: none) as its standard input.
// QIRO lines run the QIRO program and shell lines the shell program, both from an argument
// vector; any other line goes to the command processor, the input file appended as a quoted
// redirection. Status 0 once the line was handed on; -1 when the command processor could not
// start its program (SCSTRT); otherwise the existence test's status for a missing input file,
// or OSQIRO's.
void OSEXEC(Fstr line, Fstr input, int32_t& status);
// Runs the QIRO program inside a directory ("*" the base library's default directory, blank
// the "qiro" directory below the current one). Status 0, or -10 when the directory cannot be
// entered.
void OSQIRO(Fstr directory, Fstr input, Fstr output, int32_t& status);

constexpr int32_t kDebugAssignments = 20;

struct DebugAssignment {
  char program[32];  // upper case
  char line[256];    // the activation line
};

// The debug-assignment table; it starts empty and lives for the process.
struct DebugBlock {
  DebugAssignment entry[kDebugAssignments];
  int32_t count = 0;
};
extern DebugBlock dbgcmn;

// The debug-assignment command mode. The text must be exactly two words, the second the debug
// password (the setting ZEM_DEBUG_PASSWORD; "DUVUDAD" when it is not set); then commands are
// read at the prompt "Debug" until QUIT or the end of input.
void ADEBUG(Fstr text);
int32_t adebugC(const char* text);
