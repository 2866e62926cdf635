// mobase: the watch file, a record of the session's input lines.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Code 1 closes the watch file (the name is not used), 2 creates it anew (a symbolic link of
// the name is not followed), 3 opens it for appending (created when missing). An open watch
// file is closed first. Status 0 or -1.
MO_EXPORT void MESWAT(const int32_t& code, Fstr name, int32_t& status);
// True while a watch file is open.
MO_EXPORT int32_t MESWON();
// Text setting 1 of the messages: the name of the open watch file, made absolute when it was
// opened (blank when none is open or it does not fit the field). Other settings are blank.
MO_EXPORT void VALMESCHR(const int32_t& item, Fstr text);
// Writes the first n characters of the text as one record of the watch file (nothing when
// none is open).
MO_EXPORT void ECHLIN(Fstr text, const int32_t& n);
// Removes the last record written by ECHLIN (once; nothing when there is none).
MO_EXPORT void ECHBAK();
