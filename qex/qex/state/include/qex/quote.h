// qex: the special characters of the language and the hiding of quoted strings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// The special characters in force.
extern SpecialChars special_chars;

// The reserved symbols that the quoting of the lines in process has made, each with the
// nesting level of the line engine's read that made it. Only these are put back: any other
// text of the form "$$$nnnnn" is text. A symbol stays recorded after its release, so that its
// name, still standing in a line, is dropped rather than read as text, until its line is done.
struct LineSymbols {
  struct Made {
    int32_t handle = 0;
    int32_t level = 0;
    bool live = true;  // its string-pool entry holds the quoted text
  };
  std::vector<Made> made;
  int32_t level = 0;  // reads of the line engine now in progress, one inside the other
  bool told = false;  // "Error storing quoted string" was told for the line being read
};
// The reserved symbols the lines in process made.
extern LineSymbols line_symbols;

// Hides every quoted string of the first `length` characters of the line behind a reserved
// symbol ("$$$" and five digits) whose string-pool entry holds the quoted text, and records
// the symbol; length in and out. Text of the symbols' form that is not a recorded symbol is
// hidden too (behind a symbol that holds that text), so that it comes back as the same text.
// With lenient 0 an unclosed quote is the error "Unclosed quoted string", otherwise it ends
// the scan quietly. Status 0 or -1.
void QEXCRV(Fstr line, int32_t& length, const int32_t& lenient, int32_t& status);
// QEXCRV, lenient, for a text that holds no symbol yet (a raw line, a variable's value, a
// line whose symbols were all put back): every text of the symbols' form is hidden as text,
// whatever it names.
void hide_plain(Fstr line, int32_t& length, int32_t& status);
// Puts back the text of every recorded symbol of the line (capacity: the field's length);
// with release 1 each that does not occur again later in the line is freed. A recorded
// symbol whose text is gone is removed; other "$$$" texts stay. Status 0 or -1.
void QEXRRV(Fstr line, int32_t& length, const int32_t& release, int32_t& status);
// The text of a hidden line with its recorded symbols put back, whatever its length (release
// 1 frees them as QEXRRV does); and a plain text hidden into a field (hide_plain), false when
// it does not fit. So a split line's pieces can be kept as text and hidden again.
std::string restored_text(std::string_view hidden, int32_t release);
bool hide_into(std::string_view plain, Fstr field, int32_t& length);
// The record of made symbols. `forget` empties it (the pool it names is gone); `sweep` frees
// every symbol made at the current read level or deeper (or at any level) that none of the
// texts holds, and forgets it and every released one.
void forget_symbols();
void sweep_symbols(const std::vector<std::string_view>& keep, bool every_level = false);
// When the line holds none of the recorded symbols that still hold their text, the released
// ones of the current read are forgotten: a text of theirs standing in the line came from
// elsewhere and is text.
void settle_symbols(std::string_view line);
// The handle of a recorded symbol named by the 8 characters, 0 for none.
int32_t made_symbol(std::string_view name);
// Code 0 lists the settings, 1 and 2 load the default sets, 3 to 9 set one setting (3 to 5
// take both texts, 6 to 9 the first). Any other code is fatal.
void QEXENV(const int32_t& code, Fstr text1, const int32_t& length1, Fstr text2, const int32_t& length2);

}  // namespace qex
