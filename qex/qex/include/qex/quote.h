// qex: the special characters of the language and the hiding of quoted strings.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/fstr.h"

namespace qex {

// One setting of the special characters: one or two strings of up to 16 characters.
struct SpecialSetting {
  char text[2][16];
  int32_t length[2] = {0, 0};
  std::string_view first() const { return {text[0], static_cast<size_t>(length[0])}; }
  std::string_view second() const { return {text[1], static_cast<size_t>(length[1])}; }
};

// Settings by QEXENV code: 3 function delimiters, 4 in-line expansion, 5 command repetition,
// 6 suppression, 7 continuation, 8 line separation, 9 variable substitution.
struct SpecialChars {
  SpecialSetting functions, expansion, repetition, suppression, continuation, separator, substitution;
  bool brackets = true;  // a function delimiter is "[" or "]"
};

// Hides every quoted string of the first `length` characters of the line behind a reserved
// symbol ("$$$" and five digits) whose string-pool entry holds the quoted text; length in and
// out. With lenient 0 an unclosed quote is the error "Unclosed quoted string", otherwise it
// ends the scan quietly. Status 0 or -1.
void QEXCRV(Fstr line, int32_t& length, const int32_t& lenient, int32_t& status);
// Puts back the text of every reserved symbol of the line (capacity: the field's length);
// with release 1 each symbol that does not occur again later in the line is freed. A symbol
// whose text is gone is removed. Status 0 or -1.
void QEXRRV(Fstr line, int32_t& length, const int32_t& release, int32_t& status);
// Code 0 lists the settings, 1 and 2 load the default sets, 3 to 9 set one setting (3 to 5
// take both texts, 6 to 9 the first). Any other code is fatal.
void QEXENV(const int32_t& code, Fstr text1, const int32_t& length1, Fstr text2, const int32_t& length2);

}  // namespace qex
