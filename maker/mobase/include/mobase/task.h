// mobase: running a program on an argument file and an answer file, and the outcome of the
// last program run.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Runs the program (a path, never searched for, never read by a command processor) with the
// argument vector: the program, the argument file and, when it is not blank, the answer file.
// Standard input is empty (the program never reads the session's input); standard output and
// error are the session's. Waits until the program has ended. Under MORVANE_PROGRAM_LOG
// nothing runs and the line
//   TSKEXE cwd=<dir> argv=[<program>] [<argument file>] [<answer file>]
// is appended to that file (mobase/prog.h).
MO_EXPORT void TSKEXE(Fstr program, Fstr argfile, Fstr answerfile);
// 1 when the last program run by TSKEXE or OPRSYS could not be started or did not end with
// the exit value 0; else 0 (also before any run).
MO_EXPORT int32_t SCSTAT();
// 1 when the last program run by TSKEXE or OPRSYS could not be started: the child could not
// start it, or the command processor ended with 127 (no such program) or 126 (it cannot be
// run); else 0 (also before any run).
MO_EXPORT int32_t SCSTRT();
