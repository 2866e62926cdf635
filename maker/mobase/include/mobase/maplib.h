// mobase: the names of map libraries: their tables and coverages, history names, and the
// platform form of paths.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Map-library paths by kind (the library is a directory holding its tiles, its QIRO directory
// and its index coverage):
//   101  the QIRO directory holding the table LIBRARIES   $ZEMHOME/maplib/qiro (names unused)
//     1  the library's QIRO directory holding "layers"    <library>/qiro
//     2  the library's index coverage                     <library>/index
//     0  a coverage of the library                        <library>/<name> (name lower-cased)
// The result is blank for another kind, a blank library or name where one is needed, kind 101
// without an installation tree (mobase/names.h), or a path that does not fit the field.
MO_EXPORT void MLNAME(Fstr library, Fstr name, const int32_t& kind, Fstr path);
// MLNAME for NUL-terminated text into `out` (capacity cap): 0, or -1 (then empty).
MO_EXPORT int32_t mlnameC(const char* library, const char* name, int32_t kind, char* out, int32_t cap);
// The history name of a layer or coverage: the name followed by "_h", or "_H" when the name
// holds no lower-case letter. Blank when the name is blank or the result does not fit.
MO_EXPORT void HSTNAM_F(Fstr name, Fstr history);
// Paths in the platform's form: on this system a path is used as it is written, so both give
// the path unchanged (UNIX2WIN copies it into the field, blank-padded or cut;
// ConvertUNIX2WINPath works in place on a buffer of `size` bytes).
MO_EXPORT void UNIX2WIN(Fstr path, Fstr out);
MO_EXPORT void ConvertUNIX2WINPath(char* path, int32_t size);
