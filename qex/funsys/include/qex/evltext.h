// qex: the function bodies the evaluator runs itself (the text functions, [QUOTE], [TOKEN],
// [QUOTEEXISTS]), the quoting routine, the multi-byte character rules, and the result rules
// that every body of the evaluator follows.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/fstr.h"

namespace qex {

// ---- Result rules -----------------------------------------------------------------------
// The blank set: blank, tab, carriage return, line feed, backspace.
bool evl_IsBlankChar(char c);
// True when the text is empty or holds only characters of the blank set.
bool evl_Blank(std::string_view text);
// Puts a result text into the result buffer (length: the capacity in, the length out): a text
// with a character of the blank set is quoted, an empty text becomes "' '". Status 0, or the
// quoting's status (-1 the quoted text does not fit).
void evl_Result(std::string_view text, char* result, int32_t& length, int32_t& status);
// Puts a result text into the result buffer as it is; status -1 when it is longer than the
// capacity.
void evl_PutText(std::string_view text, char* result, int32_t& length, int32_t& status);
// Writes the unquoting scan of the argument back over it (it is never longer); its length.
int32_t evl_UnquoteArg(char* arg);
// Reads a whole number as "%d" reads it: leading blanks, a sign, digits, the rest ignored;
// false when no digit comes. Values beyond the 32-bit range are clamped.
bool evl_ReadInt(const char* text, int32_t& value);

// ---- Quoting ----------------------------------------------------------------------------
// The text between quotes, every quote inside doubled, into the output field; capacity in
// (at most the field's length counts), length written out. Status 0; -2 when the capacity is
// 2 or less (nothing written); -1 when the quoted text does not fit: only as many characters
// of the text as leave room for the quotes are used (none when the quotes alone fill it).
void evl_Quote(Fstr text, const int32_t& text_length, Fstr out, int32_t& capacity_length, int32_t& status);
// The same for NUL-terminated texts: the result buffer holds capacity bytes, NUL included.
// Returns the status.
int32_t quostrC(const char* text, char* result, int32_t capacity);

// ---- Multi-byte characters ------------------------------------------------------------------
// With a code-page class of 1 or more, positions and counts are characters (a byte below 128
// is one; a byte of 128 or more begins a character of two bytes, or four in the sequences of
// classes 11 and 12); with class 0 or less they are bytes.
// Number of characters of the text.
int32_t evl_MbLength(std::string_view text, int32_t cls);
// 1-based character position of the first occurrence of the search text, 0 when absent or
// when the search text is empty.
int32_t evl_MbIndex(std::string_view text, std::string_view search, int32_t cls);
// 1-based character position of the first character of the text that occurs as a whole
// character in the set, 0 when none does.
int32_t evl_MbSearch(std::string_view text, std::string_view set, int32_t cls);
// The `count` characters from character `start` (0-based) on, or fewer at the end; empty
// when start lies beyond the last character.
std::string_view evl_MbSubstr(std::string_view text, int32_t start, int32_t count, int32_t cls);
// The same rules for the function library, on blank-padded fields (the significant text is
// the field without its trailing blanks).
void evl_MbLengthF(Fstr text, const int32_t& text_length, const int32_t& cls, int32_t& count);
void evl_StrlenF(Fstr text, const int32_t& text_length, int32_t& count);
void evl_MbIndexF(Fstr text, const int32_t& text_length, Fstr search, const int32_t& search_length,
                  const int32_t& cls, int32_t& position);

// Installs the bodies of the text functions (LENGTH, SUBSTR, INDEX, SEARCH, VERIFY, BEFORE,
// AFTER, NULL, TRANSLATE, UNQUOTE, SUBST, KEYWORD, EXTRACT, FORMAT, FORMATDATE) and of the
// quoting functions (QUOTE, TOKEN, QUOTEEXISTS).
void evl_register_text();
void evl_register_quoting();

}  // namespace qex
