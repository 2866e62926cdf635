// mobase: translation of prompts, titles and form texts through the message catalogue
// (mobase/mesdir.h): a text with a translation in the current domain becomes that translation.
#pragma once
#include <cstdint>
#include <string>
#include "base/fstr.h"
#include "mobase/export.h"

// Chooses the message domain of the next translations: 2 the prompts, titles and form texts
// of macros (translated while the macro language's switch is on), 3 the built-in prompts (the
// product's switch).
MO_EXPORT void I18NDOM(const int32_t& domain);
// Translates the first `length` characters of the field (trailing blanks aside) in place,
// blank-padded and cut to the field; length in and out. Unchanged without a translation.
MO_EXPORT void I18NSUB(Fstr text, int32_t& length);
// NUL-terminated forms: the domain, and the translation of a text (the text itself without one).
MO_EXPORT void i18ndomC(int32_t domain);
MO_EXPORT std::string i18nsubC(const char* text);
