// Window layer: the one reporter of failed Win32 calls.
#pragma once
#include <cstdint>

#include "win32/types.h"

// Shows "<file>: Error <code> from <call> on line <line>:" with the system's text of the code
// and "Continue execution?" in a Yes/No box captioned "Windows API Error". Yes returns to the
// caller; No ends the command through its exit routine with kind 3 (the status file then says
// "FATAL"). The box is answered by the input script when headless (else Yes).
void report_api_error(const char* file, int line, const char* call, DWORD code);
