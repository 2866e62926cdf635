// mozemres: the resource library's link call.
#pragma once
#include "mobase/export.h"

// Links the resource library to the process (nothing to do on Linux).
MO_EXPORT void MO_DLL_LINK();
