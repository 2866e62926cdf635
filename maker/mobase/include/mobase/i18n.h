// mobase: the message catalogue through which prompts and titles are translated. The
// catalogue of this system is the identity: every text translates to itself.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Chooses the message domain of the next translations (2 prompts and titles of macros, 3 the
// built-in prompts).
MO_EXPORT void I18NDOM(const int32_t& domain);
// Translates the first `length` characters of the field in place through the current domain;
// length in and out.
MO_EXPORT void I18NSUB(Fstr text, int32_t& length);
