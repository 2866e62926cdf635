// mobase: the prompt-string service, through which libraries pass short diagnostic texts.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Shows a text (a line feed at its end is the line's end) as a message line: it is muted,
// held and remembered as the last message as other messages are. The word is the caller's
// process-wide prompt word; it is passed through unchanged.
MO_EXPORT void prmstrC(const char* text, int32_t* word);
