// mobase: starting programs and command lines, and the stack of current directories.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Runs a program. The command line is split into an argument vector at blanks (a part in
// double quotes keeps its blanks and loses its quotes); the first word names the program
// (searched along PATH when it holds no "/"). No command processor reads the line, so nothing
// in it is shell syntax. A non-blank input file becomes the program's standard input, a
// non-blank output file its standard output (created or truncated; a symbolic link is not
// followed). Mode 1 waits for the program to end; mode 3 does not wait.
MO_EXPORT void PRGEXE(Fstr command, const int32_t& mode, Fstr input, Fstr output);
// Hands a command line to the operating system's command processor ("/bin/sh -c") and waits.
MO_EXPORT void OPRSYS(Fstr command);
// While the environment variable MORVANE_PROGRAM_LOG names a file, PRGEXE and OPRSYS run
// nothing: each appends one line to that file instead,
//   PRGEXE mode=<m> cwd=<dir> stdin=<file|-> stdout=<file|-> argv=[<word>] [<word>] ...
//   OPRSYS cwd=<dir> command=[<line>]

// Makes a directory the current one, keeping the previous one on a stack. Status 0, or -1
// (nothing pushed) when it cannot be entered.
MO_EXPORT void DPUSH(Fstr dir, int32_t& status);
// Returns to the directory current before the newest DPUSH (nothing when the stack is empty).
MO_EXPORT void DPOP();
// Number of directories on the stack.
MO_EXPORT int32_t DDEPTH();
// The current directory into the field. Result 0, or -1 (blank field) when it does not fit.
MO_EXPORT int32_t DGET(Fstr dir);
