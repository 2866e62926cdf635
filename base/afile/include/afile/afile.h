// Text files on the base library's logical units: open, create, append, close.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// Each takes a unit for the file and reports the file to the base library's table of open
// files under the owner "AFILE". Status 0, or -1 with no unit taken (the unit word 0) and no
// message issued.
// Names are used as given (the file system is case-sensitive), made absolute.

// An existing file (not a directory), for reading from its first line.
void AOPEN(int32_t& unit, Fstr name, int32_t& status);
// A new, empty file for writing; an existing file of the name is replaced. A symbolic link
// of the name is not followed (status -1).
void ACREAT(int32_t& unit, Fstr name, int32_t& status);
// An existing file (not a directory), for writing after its last line.
void AAPPEN(int32_t& unit, Fstr name, int32_t& status);
// Closes the file on the unit (it stays on disk) and gives the unit back.
void ACLOSE(const int32_t& unit);

// Writes one formatted line on a unit open for writing: `n` integer fields, value i right-
// justified in widths[i] columns (a field too narrow for its value is filled with "*"), then
// the first `length` characters of the text (none for a length below 1). Status 0, or -1
// when the line cannot be written.
void AWRINT(const int32_t& unit, const int32_t& n, const int32_t* widths, const int32_t* values, Fstr text,
            const int32_t& length, int32_t& status);
