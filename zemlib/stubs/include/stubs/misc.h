// Placeholders of the database disconnect and the program-variable provider, and two small
// bridges: the current directory and the workspace converter.
#pragma once
#include <cstdint>
#include "base/fstr.h"

void dbstb1(char* buffer, int32_t channel);
void dbstb2(char* buffer, char* second);
// There are no program variables: `exists` 0, every value empty, setting and listing nothing.
void symstb1(const char* name, int32_t* exists);
void symstb2(const char* name, char* value);
void symstb3(const char* name, const char* value);
void symstb4();
void symstb5(const char* pattern);

// The current directory as a blank-padded field of `length` characters; DGET's result.
int32_t dgetC(char* area, const int32_t& length);
// Converts a workspace between the file-name conventions (direction 1 NEW to PRE-7.0, 2 the
// reverse) through the workspace library's converter; status is its result. The converter is
// linked only where this bridge is used.
void wrkcnvC(const int32_t& direction, Fstr path, int32_t& status);
