// mobase: interrupts of a command (SIGINT, SIGTERM, SIGHUP) and the temporaries an
// immediate end removes.
#pragma once
#include <string>
#include "mobase/export.h"

// Catches SIGINT, SIGTERM and SIGHUP for the rest of the process (a command calls it at its
// start). The first signal is noted: the command ends at its next interruption point with the
// fatal message "Interrupted.", through the exit routine, whose end hooks remove the datasets
// still being built and the scratch files. A second signal, or a command that reaches no
// interruption point within a few seconds, ends the process at once: the registered
// temporaries are removed, "Interrupted." is written, and the process dies by the signal.
MO_EXPORT void BASE_CatchInterrupts();
// An interruption point: when a signal has been noted, ends the command as above. Does nothing
// on other threads than the one that caught the signals, or once the command's exit routine
// has begun (the end is then under way).
MO_EXPORT void BASE_CheckInterrupt();
// Defers interruption points while a section that must not be left half-done runs (a lock on
// a directory held, a file half-renamed): +1 on entering, -1 on leaving.
MO_EXPORT void BASE_DeferInterrupts(int delta);
// True once a signal has been noted.
MO_EXPORT bool BASE_Interrupted();

// The temporaries an immediate end removes: files, or directories with what they hold (two
// levels). Registered while they exist under their temporary names; at most 256 at once (more
// are still removed by the end hooks of a normal end).
MO_EXPORT void BASE_TempAdd(const std::string& path);
MO_EXPORT void BASE_TempDrop(const std::string& path);
