// The reply tokeniser: the current line, the token state shared with the parsers, and the
// tokeniser of a caller's own text.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// Token classes, the same in every routine that inspects a class. A keyword's class is its
// vocabulary code.
namespace tokclass {
constexpr int32_t word = 0;
constexpr int32_t string = 1000;
constexpr int32_t integer = 1001;
constexpr int32_t real = 1002;
constexpr int32_t default_marker = 1003;  // "#"
constexpr int32_t decoded = 1004;         // look-ahead only: a distance form
constexpr int32_t angle = 1005;           // look-ahead only: an angle form
constexpr int32_t prefix = 1006;          // look-ahead only: "X:", "P:", "A:", "R:", "L:"
constexpr int32_t end_of_line = 9999;
constexpr int32_t end_of_input = 10001;
constexpr int32_t empty = -1;             // a comma where a token would begin
constexpr int32_t ambiguous = -2;         // an abbreviation of several vocabulary entries
}  // namespace tokclass

constexpr int32_t kLineWidth = 1024;

// The current line of the tokeniser (and of the rest-of-line reader).
struct LineState {
  char line[kLineWidth];  // blank-padded
  int32_t scan = 0;       // 1-based next character to examine; 0 = no current line
  int32_t start = 0;      // position at which the last token began
  int32_t length = 0;     // up to the last non-blank character
  int32_t eol = 0;        // 1 once end of line or end of input was answered; 0 after a read
  LineState();
};
extern LineState lntcmn;

// The last token, shared by the tokeniser and all parsers.
struct TokenState {
  char text[kLineWidth];  // as typed, blank-padded
  double real = 0;        // decoded value of a number, else 0
  int32_t cls = 0;        // token class
  int32_t length = 0;     // characters of the token text
  int32_t integer = 0;    // decoded integer of a number, else 0
  int32_t pending = 0;    // 1 while the token has been looked at but not consumed
  TokenState();
  Fstr field() { return Fstr(text, kLineWidth); }
};
extern TokenState prscmn;

// Next token. A position code whose last decimal digit is 1 continues on the current line,
// any other asks for a new line; a code from 10 to 19 makes the keyword lookup restricted.
// New lines come from the open command file, else from RDLINE2 while vocabulary 2 is active,
// else from RDLINE; a line that ends in a backslash is joined with the next (up to 1024
// characters). Issues no messages.
void LNTTOK(const int32_t& position, int32_t& cls, Fstr text, int32_t& length, int32_t& integer,
            double& real);

// The tokeniser of a caller's text.
struct TextTokenState {
  char text[kLineWidth];
  int32_t length = 0;
  int32_t pos = 0;  // 1-based; 0 = used up
  TextTokenState();
};
extern TextTokenState dntcmn;

// Makes a copy of the text (at most 1024 characters) the source and starts at its beginning.
void DNTSET(Fstr text);
// Next token of that text: as LNTTOK, but a quoted string uses "'" (two in a row stand for
// one), an unclosed string is class 0 with every character kept, the token length is the full
// count, and past the end class 9999 is answered until DNTSET gives a new text.
void DINTRP(int32_t& cls, Fstr text, int32_t& length, int32_t& integer, double& real);
// The rest of the text from the current position, once; then end flag 1.
void DNTGET(Fstr text, int32_t& length, int32_t& endflag);
