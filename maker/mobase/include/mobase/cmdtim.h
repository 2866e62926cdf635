// mobase: the timed message of a pause.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Shows the text (none when blank) as an information message and waits the seconds (none
// for 0 or less).
MO_EXPORT void CMDTIM(Fstr text, const int32_t& seconds);
