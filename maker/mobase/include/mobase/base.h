// mobase: library life, version information, terminal lines, the run time's stop.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Initialise the base library (idempotent). Status 0.
MO_EXPORT void BASEINIT(int32_t& status);
// Information item: item 12 with second code 0 gives the library's version text (64 characters).
MO_EXPORT void ALMINF(const int32_t& item, const int32_t& code2, Fstr text, int32_t& status);

// Terminal output: open, write one line of n characters, close. The terminal is standard output.
MO_EXPORT void TTINIT();
MO_EXPORT void TTWLIN(Fstr text, const int32_t& n);
MO_EXPORT void TTEND();
// Terminal input: shows the pending prompt (when input is a terminal, or echo is asked for),
// then reads one line into the field. Status 0 line read, -1 end of input, > 0 read error.
MO_EXPORT void TTREAD(Fstr line, int32_t& length, int32_t& status);
// One typed line from the terminal, without showing a prompt (the caller has written its
// own), cut at the field's length; status as TTREAD.
MO_EXPORT void TTRLIN(Fstr line, int32_t& length, int32_t& status);
// One key from the terminal, without waiting for Enter and without echo when input is a
// terminal; from a pipe or a file the next character that is not a line end. Nothing after
// the key is taken from the input (a command started next reads on from there). Status 0 key
// read, -1 end of input, > 0 read error.
MO_EXPORT void TT1IN(Fstr key, int32_t& status);
// Sounds the terminal's bell.
MO_EXPORT void MESBEL();
// Moves the terminal's cursor back `count` characters.
MO_EXPORT void MESBAK(const int32_t& count);
// Ends the terminal's command line before a wait for a pick (pending output is shown).
MO_EXPORT void CMCLOS();
// Brings the display up to date: pending terminal output is shown and the routine of base slot
// 66 (the window layer's timer pump) runs when one is registered.
MO_EXPORT void UPDDISP();
// Sets the prompt of the next reply line. Flag -1 a normal prompt, 1 the continuation prompt.
MO_EXPORT void PRMSTR(Fstr prompt, const int32_t& flag);
// The prompt currently set (for the interpreter's prompt display).
MO_EXPORT void PRMGET(Fstr prompt, int32_t& length);

// The run time's stop: prints the text on its own line and ends the process with value 1.
[[noreturn]] MO_EXPORT void STOPRUN(Fstr text);
// The process's command line (its first argument), status non-zero when there is none.
MO_EXPORT void OSLINE(Fstr text, int32_t& status);
// Records the process's arguments for OSLINE; called by each program's main before anything else.
MO_EXPORT void BASEARGS(int argc, char** argv);

// One-shot timers: PushTimer starts a timer of `seconds` that runs `fired` when it fires (the
// middle argument is 0 in every call); PAUSE waits until the newest timer has fired; PopTimer
// removes the newest timer.
using TimerCallback = void (*)();
MO_EXPORT void PushTimer(TimerCallback fired, int32_t zero, int32_t seconds);
MO_EXPORT void PAUSE();
MO_EXPORT void PopTimer();
