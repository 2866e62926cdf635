// Window layer: the input script on the virtual clock (docs/input-script.md), the wait that
// fails instead of hanging, and the calls a script line stands for.
#pragma once
#include "win32/types.h"

// Loads a script from text for this process (no position is kept). Returns 0, or the number
// of the first bad line; w32_script_error() then says what is wrong with it.
int w32_script_load_text(const char* text);
const char* w32_script_error();
// The script named by the setting ZEM_INPUT_SCRIPT is read when input is first needed. Its
// position (line and virtual time) is kept beside it in "<script>.pos", so that the processes of
// one run (children of one parent) go on where the last one stopped.
// True while events are left.
bool w32_script_pending();
// The line of the next event (0 when none).
int w32_script_line();

// The virtual clock in milliseconds.
DWORD w32_clock();

// A wait with nothing due: what failed (ERROR_INPUT_SCRIPT_EXHAUSTED, ERROR_NO_INPUT_SCRIPT,
// ERROR_INPUT_SCRIPT_LINE), the message ("Input script exhausted", "No input script and no
// display", "Input script <file> line <n>: ..."), and the window dump. Without a handler the
// layer writes both on standard error. The call that waited then fails.
using W32WaitFailureHandler = void (*)(DWORD code, const char* message, const char* dump);
void w32_set_wait_failure_handler(W32WaitFailureHandler handler);

// Dispatches until no message is queued and the script holds no more events; timers that
// come due meanwhile are dispatched too. Returns the messages dispatched.
int w32_pump_until_idle();

// A menu choice by id on the window's bar (or its system menu), as the user makes it: refused
// (FALSE) when the item or a pop-up above it is greyed or missing; otherwise WM_COMMAND(id,
// 0, 0) (WM_SYSCOMMAND for the system menu) is posted to the window.
BOOL w32_choose_menu(HWND hwnd, UINT id);
BOOL w32_choose_system_menu(HWND hwnd, UINT id);

// Start-up of a program: the check that every file of the font catalogue is there (null when
// they all are, else the message naming the package).
const char* w32_check_fonts();
