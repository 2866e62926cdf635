// qex: the table-driven tokeniser of macro text and the word reader built on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fstr.h"

namespace qex {

// Kinds of token; a mask of kinds is their sum.
enum TokenKind : int32_t {
  kTokBlank = 1,   // a run of blanks and tabs
  kTokText = 2,    // a word or a quoted string
  kTokComma = 4,   // a run of commas
  kTokOpen = 8,    // the open marker (byte 1)
  kTokClose = 16,  // the close marker (byte 2)
  kTokEnd = 32,    // the end of the text
};

// Longest token text the record holds; a longer token keeps counting its length but stores
// only its first kTokenMax bytes.
constexpr int32_t kTokenMax = 1024;

// Quote handling of a read: keep the quote characters in the token text, or drop them.
constexpr int32_t kKeepQuotes = 4, kDropQuotes = 3;
// Extent of a read: one token, or everything up to the end of the text as one text.
constexpr int32_t kOneToken = 6, kRunOn = 5;

// One scan of a text. The caller sets position (from 0) and quote_mode (1: "'" opens a
// quoted string; 2: it is an ordinary character) before the first read.
struct TokenState {
  int32_t kind = kTokEnd;
  char text[kTokenMax + 1];  // written (and ended by a NUL) by every read
  int32_t quote_mode = 1;
  int32_t position = 0;
  int32_t length = 0;  // of the token text (may exceed kTokenMax, see above)
  int32_t error = 0;   // 0, or -102 for an open marker at the very end of the text
};

// Reads the next token of the NUL-terminated text from the record's position.
void evl_NextToken(const char* text, TokenState& t, int32_t quote_handling, int32_t extent);

// The unquoting scan: the text with the enclosing quotes of every quoted string removed and
// doubled quotes inside reduced to one; from an unclosed quote on, the rest as written. The
// one rule of every removal of one level of quotes ([UNQUOTE], FUNUNQ, [TOKEN -FIND], the
// prompts). evl_UnquoteScan writes at most `capacity` characters (no NUL) and returns the
// length of the whole unquoted text; evl_Unquote returns the length written into out
// (capacity cap, NUL included; at most kTokenMax characters, cut when it does not fit).
size_t evl_UnquoteScan(std::string_view text, char* out, size_t capacity);
int32_t evl_Unquote(const char* text, char* out, int32_t cap);

// The word reader: the next word of the line's first `length` characters from the 1-based
// position, passing over blank and comma runs. The word field is blank-filled and receives
// the token (cut to its length); position becomes the 1-based index after the token.
// Status 1 end of line (no word), 2 a word, 5 the word was longer than the field and was cut.
void evl_GetToken(Fstr line, const int32_t& length, int32_t& position, Fstr word, int32_t& word_length,
                  int32_t& status);

// The same for NUL-terminated callers: line_size is the line buffer's size (length + 1), the
// token buffer of `capacity` bytes receives at most capacity - 1 characters and a NUL.
void gettokC(const char* line, const int32_t& length, int32_t& position, char* token, int32_t& token_length,
             int32_t& status, int32_t line_size, int32_t capacity);

}  // namespace qex
