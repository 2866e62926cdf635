// The parsers: one field of a reply per call, with a one-token look-ahead.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "lintrp/lin.h"
#include "lintrp/lnt.h"
#include "lintrp/prs.h"
#include "mobase/mes.h"
#include "mobase/tok.h"

namespace {

// Turns a reply into typed fields: LNTTOK delivers one token into the shared state T, and the
// parsers check its class and convert it for the caller. T.pending marks a token that was fetched
// but not yet consumed. The peeking parsers set it so that the next call gets the same token, and
// the consuming parsers fetch a token only when it is clear. Position 0 starts a new line, and
// position 1 goes on in the current one.
TokenState& T = prscmn;

void next_token(int32_t position) { LNTTOK(position, T.cls, T.field(), T.length, T.integer, T.real); }

// The tokeniser position of the parsers whose positions 2 and 3 stand for 0 and 1.
int32_t reading_position(int32_t position) { return (position == 0 || position == 1) ? position : position - 2; }

bool defaulting(int32_t position) { return position == 2 || position == 3; }

void refuse(const char* message, int32_t& status) {
  NONFTL(Fstr(message), -1);
  status = -1;
}

// Common start of PRSSTR, PRSINT, PRSDBL and PRSRL: the token in the token state. The
// look-ahead is dropped for positions 0 and 2 (`drop_at_2`) or only for 0.
void fetch_for_value(int32_t position, bool drop_at_2) {
  if (position == 0 || (drop_at_2 && position == 2)) T.pending = 0;
  // With nothing pending, position 3 reads as 1, the next token of the line, and position 2 as 0,
  // a new line.
  if (!T.pending) next_token(reading_position(position));
}

// Callers test T.real, because the tokeniser stores integer 0 for a number out of range:
// 3000000000 arrives as integer 0 and real 3000000000.0.
bool in_int_range(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

// Common start of the look-ahead parsers. True when the answer is already given (end of line
// pending without reading).
bool look(int32_t position, int32_t& cls, int32_t& status) {
  if (position == 0) {
    T.pending = 0;
    lntcmn.eol = 0;
  }
  // After the end of a line the scan position is 0, so LNTTOK would read a new line even at
  // position 1. The flag lets repeated peeks answer without that read, and pending lets PRSEOL
  // consume the answer the same way.
  if (lntcmn.eol) {
    T.cls = tokclass::end_of_line;
    T.length = 0;
    T.pending = 1;
    cls = tokclass::end_of_line;
    status = 0;
    return true;
  }
  if (!T.pending) next_token(position);
  return false;
}

// The real-valued parsers share their checks.
bool real_value(int32_t position, bool drop_at_2, double& value, int32_t& status) {
  fetch_for_value(position, drop_at_2);
  if (defaulting(position) && T.cls == tokclass::empty) {
    T.cls = tokclass::real;
    T.real = 0.0;
  }
  if (T.cls == tokclass::end_of_input) {
    status = kEndOfInput;
    return false;
  }
  // Cleared before the class check, so a refused token is consumed too and the next call moves
  // past it.
  T.pending = 0;
  if (T.cls != tokclass::integer && T.cls != tokclass::real) {
    refuse("Real value expected.", status);
    return false;
  }
  value = T.real;
  status = 0;
  return true;
}

}  // namespace

void PRSSTR(const int32_t& position, Fstr text, const int32_t&, int32_t& length, int32_t& status) {
  fetch_for_value(position, true);
  if (defaulting(position) && T.cls == tokclass::empty) {
    T.cls = tokclass::string;
    T.field().set(" ");
    T.length = 1;
  }
  if (T.cls == tokclass::end_of_input) {
    status = kEndOfInput;
    return;
  }
  T.pending = 0;
  if (T.cls == tokclass::end_of_line || T.cls == tokclass::empty) {
    refuse("Character string expected.", status);
    text.clear();
    length = 0;
    return;
  }
  text.set(std::string_view(T.text, static_cast<size_t>(T.length)));
  length = T.length < text.len() ? T.length : text.len();
  status = 0;
}

void PRSINT(const int32_t& position, int32_t& value, int32_t& status) {
  fetch_for_value(position, true);
  if (defaulting(position) && T.cls == tokclass::empty) {
    T.cls = tokclass::integer;
    T.integer = 0;
    T.real = 0.0;
  }
  if (T.cls == tokclass::end_of_input) {
    status = kEndOfInput;
    return;
  }
  T.pending = 0;
  if (T.cls == tokclass::integer) {
    if (!in_int_range(T.real)) {
      refuse("Integer overflow.", status);
      return;
    }
    value = T.integer;
    status = 0;
    return;
  }
  if (T.cls == tokclass::real) {
    // A real that no integer can hold is refused like an integer that is too large; it is
    // never handed on as 0.
    if (!in_int_range(T.real)) {
      refuse("Integer overflow.", status);
      return;
    }
    NONFTL("Integer value expected -- truncating", -1);
    value = static_cast<int32_t>(std::trunc(T.real));
    status = 0;
    return;
  }
  refuse("Integer value expected.", status);
}

void PRSDBL(const int32_t& position, double& value, int32_t& status) {
  double v = 0;
  if (real_value(position, true, v, status)) value = v;
}

// Unlike PRSDBL, this keeps a pending token at position 2; only position 0 drops it.
void PRSRL(const int32_t& position, float& value, int32_t& status) {
  double v = 0;
  if (!real_value(position, false, v, status)) return;
  // Beyond the single range the value is an infinity of its sign, never an undefined cast.
  if (std::fabs(v) > FLT_MAX) value = v > 0 ? HUGE_VALF : -HUGE_VALF;
  else value = static_cast<float>(v);
}

void PRSTOK(const int32_t& position, int32_t& code, int32_t& status) {
  if (position == 0) T.pending = 0;
  if (!T.pending) next_token(position);
  if (T.cls == tokclass::end_of_input) {
    code = tokclass::end_of_input;
    status = kEndOfInput;
    return;
  }
  T.pending = 0;
  if (T.cls == tokclass::integer || T.cls == tokclass::real) {
    NONFTL("Literal token expected.", -1);
    code = 0;
    status = -1;
    return;
  }
  if (T.cls == tokclass::ambiguous) {
    // MESCHR has to come before NONFTL, whose message takes the text through %1%. The caller sees
    // the ambiguity as code 0, not in the status.
    MESCHR(T.field(), T.length, 0);
    NONFTL("%1% is ambiguous", -1);
    code = 0;
    status = 0;
    return;
  }
  code = T.cls;
  status = 0;
}

void PRSPEK(const int32_t& position, int32_t& cls, int32_t& status) {
  if (look(position, cls, status)) return;
  if (T.cls == tokclass::end_of_input) {
    cls = tokclass::end_of_input;
    status = kEndOfInput;
    return;
  }
  T.pending = 1;
  cls = T.cls;
  status = 0;
}

// Peeks like PRSPEK, but reports end of input in cls alone, with status 0, and narrows an unknown
// word to a prefix, a decoded number or an angle. The narrowed class stays in T.cls for the next
// parser, while the decoded value is dropped.
void PRSLOK(const int32_t& position, int32_t& cls, int32_t& status) {
  if (look(position, cls, status)) return;
  status = 0;
  if (T.cls == tokclass::end_of_input) {
    cls = tokclass::end_of_input;
    return;
  }
  if (T.cls == tokclass::word) {
    // The blank padding makes X: alone count as a prefix, while X:1 does not, since its third
    // character is not blank.
    char head[3] = {' ', ' ', ' '};
    for (int i = 0; i < 3 && i < T.length; ++i) {
      char c = T.text[i];
      head[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const bool prefix = head[1] == ':' && head[2] == ' ' && std::strchr("XPARL", head[0]) && head[0] != '\0';
    double v = 0;
    int32_t st = -1;
    if (prefix) {
      T.cls = tokclass::prefix;
    } else if (CHRSDI(T.field(), T.length, v, st), st == 0) {
      T.cls = tokclass::decoded;
    } else if (CHRSAN(T.field(), T.length, v, st), st == 0) {
      T.cls = tokclass::angle;
    }
  }
  T.pending = 1;
  cls = T.cls;
}

void PRSLKS(const int32_t& position, int32_t& cls, Fstr text, int32_t& length, int32_t& status) {
  if (look(position, cls, status)) {
    text.clear();
    length = 0;
    return;
  }
  status = 0;
  if (T.cls == tokclass::end_of_input) {
    cls = tokclass::end_of_input;
    text.clear();
    length = 0;
    return;
  }
  T.pending = 1;
  cls = T.cls;
  if (T.length == 0) text.clear();
  else text.set(std::string_view(T.text, static_cast<size_t>(T.length)));
  length = T.length;
}

void PRSEOL(int32_t& status) {
  // Once the end of a line has been consumed, a further call reads a new line here, because the
  // scan position is 0.
  if (!T.pending) next_token(1);
  if (T.cls == tokclass::end_of_input) {
    status = kEndOfInput;
    return;
  }
  T.pending = 0;
  if (T.cls != tokclass::end_of_line) {
    refuse("End of line expected.", status);
    return;
  }
  status = 0;
}

void PRSRST(const int32_t& position, Fstr text, const int32_t&, int32_t& length, int32_t& status) {
  if (position == 0) T.pending = 0;
  // A pending token belongs to the rest, so mode 2 starts at that token and mode 1 after it. For
  // the line ABC DEF, a peek at ABC followed by this call gives ABC DEF; if PRSTOK has consumed
  // ABC, the result is DEF.
  int32_t mode = (position == 1 && T.pending) ? 2 : position;
  int32_t st = 0;
  int32_t len = 0;
  // End of input while the line is read ends the command inside LINRST.
  LINRST(mode, text, len, st);
  if (st != 0 || len == 0) {
    length = 0;
    refuse("End of line encountered.", status);
    return;
  }
  length = len;
  // LINRST has used up the line, so a token still pending has to answer as end of line instead of
  // being handed out again.
  T.cls = tokclass::end_of_line;
  status = 0;
}

void PRSCLK() { T.pending = 0; }
void PRSKEP() { T.pending = 1; }
