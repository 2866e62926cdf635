// Placeholders of the database disconnect and the program-variable provider, and the bridge
// to the current directory.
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
