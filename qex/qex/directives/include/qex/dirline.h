// qex directives: what every handler does with its line: the next token, the text from a
// position with its quoted strings put back, keywords, failures with the usage text, and the
// pending line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fstr.h"
#include "base/text.h"

namespace qex::dir {

// Token classes of next_token.
enum TokenClass : int32_t { kEnd = 1, kWord = 2, kTooLong = 5 };

// One token of the current line, as the line holds it (quoted strings hidden).
struct Token {
  std::string_view text;  // into the line's token buffer: valid until the next read
  int32_t cls = kEnd;
  int32_t start = 0;  // 1-based position of its first character (0 at the end)
  int32_t after = 0;  // 1-based position just after it (the scan position)
};

// The next token of the current line from the scan position, which moves past it; the
// line's token buffer, length and class are set as the dispatcher sets them. At the end of
// the line the text is "<end-of-line>".
Token next_token();
// The current line's text from the 1-based position to its end.
std::string_view line_from(int32_t position);
// A text of the line with its quoted strings put back (they stay in the pool: the line
// engine releases them when the line is done).
std::string restored(std::string_view hidden);
// True when the text is one of the line's hidden quoted strings (a name that was quoted).
bool quoted_symbol(std::string_view text);
using base::upper;
// The text without leading and trailing blanks.
std::string_view strip(std::string_view text);
// Position (1-based) of the word in a keyword list of `count` entries of `width` characters
// by unique abbreviation; 0 none, -1 ambiguous.
int32_t keyword(const char* list, int32_t width, int32_t count, std::string_view word);
// One level of quotes removed (at most `capacity` characters); false when it does not fit.
bool unquoted(std::string_view text, std::string& out, int32_t capacity = 1024);

// The trace line "Executing <directive> directive" (general trace switch).
void executing(const char* directive);
// An error message of the interpreter (kind 2) with the values queued before: status -1.
void fail(const char* text, int32_t& status);
// The usage text of a directive code: status -1.
void usage(int32_t code, int32_t& status);
// The text becomes the next line read (the text set aside after &THEN or &ELSE, a statement
// to skip); its quoted strings stay hidden as the line holds them.
void make_pending(std::string_view text);
// Marks the interpreter state as changed, so that it travels back with the session state.
void changed();

}  // namespace qex::dir
