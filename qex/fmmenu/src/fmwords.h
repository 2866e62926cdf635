// The words of a form menu line, with the column each starts at; and the field definitions
// the reader hands each definition line to.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "qex/fmmenu.h"

namespace qex {

struct FormWord {
  std::string text;    // as written (quotes kept)
  int32_t column = 0;  // 1-based column of its first character
};

// Splits a line at blanks (commas do not separate). With `quotes` a word in single quotes is
// one word and may hold blanks. Status 0, or -1 when the line holds more than `max` words.
int32_t CHRTKN_NOCOMMA(std::string_view line, bool quotes, int32_t max, std::vector<FormWord>& words);

// The position (from 1) of a word in a list of words, by unique abbreviation (mobase FNDLST);
// 0 when it is none of them or abbreviates more than one. A word in quotes is never found:
// option words are never quoted, so a quoted word is always a value or a label.
int32_t lookup(const std::string& word, const std::vector<const char*>& names);

// The word without one level of quotes (mobase CHRUNQ).
std::string unquoted(const std::string& word);
// A label word: in quotes, the text inside them as it stands (its length is the label's
// width), a doubled quote made one; otherwise as unquoted() gives it.
std::string quoted_label(const std::string& word);
using base::upper;

// Fills field `f` from its definition line (words[0] the marker, words[1] the kind word,
// `kind` the kind it names; `text` the line as written) and returns 0 or a reader error code 9000..9057. Values of the
// message are queued by the rules themselves.
int32_t define_field(int32_t kind, const std::vector<FormWord>& words, FormField& f, std::string_view text,
                     int32_t line);

}  // namespace qex
