// The reply tokeniser: reads lines, joins continuation lines and hands out one token a call.
#include <cmath>
#include <cstring>

#include "lintrp/lin.h"
#include "lintrp/lnt.h"
#include "lintrp/voc.h"
#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/qexports.h"
#include "mobase/tok.h"

LineState lntcmn;
TokenState prscmn;

LineState::LineState() { std::memset(line, ' ', sizeof line); }
TokenState::TokenState() { std::memset(text, ' ', sizeof text); }

namespace {

// A number decodes from at most this many characters of its token.
constexpr int32_t kNumberWidth = 48;

// One read from the line source into a part of the current line. False at end of input.
bool read_part(Fstr part, int32_t cfopen) {
  int32_t end = 0;
  if (cfopen) {
    LINRDF(part, end);
  } else if (LNTCUR() == 2) {
    RDLINE2(part, end);
  } else {
    RDLINE(part, end);
  }
  if (end != 0) {
    part.clear();
    return false;
  }
  return true;
}

// The length of the current line up to its last non-blank character, a final carriage return
// counting as a blank.
int32_t line_length(LineState& L) {
  int32_t len = Fstr(L.line, kLineWidth).lenchr();
  if (len > 0 && L.line[len - 1] == '\r') {
    L.line[len - 1] = ' ';
    --len;
  }
  return len;
}

// Reads a new current line, joining lines that end in a backslash. False at end of input.
bool read_line(LineState& L, int32_t cfopen) {
  Fstr line(L.line, kLineWidth);
  bool ok = read_part(line, cfopen);
  L.eol = 0;
  if (!ok) return false;
  int32_t len = line_length(L);
  int32_t before = 0;
  static char marks[] = "\\\\";
  const int32_t width = kLineWidth, two = 2;
  while (len > 0 && len < kLineWidth && len != before && WCHK(line, width, len, Fstr(marks, 2), two)) {
    --len;
    L.line[len] = ' ';
    PRMSTR(Fstr("/&"), 1);
    before = len;
    if (!read_part(line.sub(len, kLineWidth - len), cfopen)) break;
    L.eol = 0;
    len = line_length(L);
  }
  L.length = len;
  L.scan = 1;
  return true;
}

}  // namespace

void LNTTOK(const int32_t& position, int32_t& cls, Fstr text, int32_t& length, int32_t& integer,
            double& real) {
  LineState& L = lntcmn;
  integer = 0;
  real = 0.0;
  text.clear();
  int32_t cfopen = 0;
  Ftext<128> cfname;
  LINQRY(cfopen, cfname);
  char qbuf[2];
  Fstr qstate(qbuf, 2);
  AQUOTE(0, ' ', qstate);

  const bool cont = (position % 10 == 1 || position % 10 == -1) && L.scan != 0;
  if (!cont && !read_line(L, cfopen)) {
    cls = tokclass::end_of_input;
    length = 0;
    L.scan = 0;
    L.eol = 1;
    return;
  }

  auto ch = [&L](int32_t p) { return L.line[p - 1]; };
  int32_t p = L.scan;
  while (p <= L.length && ch(p) == ' ') ++p;
  if (p > L.length) {
    cls = tokclass::end_of_line;
    length = 0;
    L.scan = 0;
    L.eol = 1;
    return;
  }
  L.start = p;

  // Quoted string.
  if (AQUOTE(1, ch(p), qstate) == kQuoteOpens) {
    ++p;
    int32_t count = 0;
    while (p <= L.length) {
      int32_t r = AQUOTE(1, ch(p), qstate);
      ++p;
      if (r == 0) break;
      if (r == 1) {
        if (count < text.len()) text.at(count) = ch(p - 1);
        ++count;
      }
    }
    length = count < text.len() ? count : text.len();
    if (AQUOTE(9, ' ', qstate) == 1) {
      cls = tokclass::word;
      L.scan = p;
      return;
    }
    cls = tokclass::string;
    while (p <= L.length && ch(p) == ' ') ++p;
    if (p <= L.length && ch(p) == ',') ++p;
    L.scan = p;
    return;
  }

  // Empty field.
  if (ch(p) == ',') {
    cls = tokclass::empty;
    length = 0;
    L.scan = p + 1;
    return;
  }

  // Plain token, up to a blank, a comma or the end of the line.
  const int32_t b = p;
  while (p <= L.length && ch(p) != ' ' && ch(p) != ',') ++p;
  const int32_t count = p - b;
  length = count < text.len() ? count : text.len();
  if (length > 0) std::memcpy(text.data(), &L.line[b - 1], static_cast<size_t>(length));
  if (p <= L.length) {
    const char term = ch(p);
    ++p;
    if (term == ' ') {
      // Blanks and one comma after the token belong to it, unless that reaches the end of
      // the line: then the comma stands as an empty field of its own.
      const int32_t after_blank = p;
      while (p <= L.length && ch(p) == ' ') ++p;
      if (p <= L.length && ch(p) == ',') ++p;
      if (p > L.length) p = after_blank;
    }
  }
  L.scan = p;

  if (count == 1 && text[0] == '#') {
    cls = tokclass::default_marker;
    return;
  }

  const char first = text[0];
  if ((first >= '0' && first <= '9') || first == '.' || first == '-') {
    const int32_t n = length < kNumberWidth ? length : kNumberWidth;
    double v = 0;
    int32_t st = 0;
    DECSTR(text.sub(0, n), n, v, st);
    if (st != 0) {
      cls = tokclass::word;
      return;
    }
    real = v;
    integer = (v >= -2147483648.0 && v <= 2147483647.0) ? static_cast<int32_t>(std::trunc(v)) : 0;
    cls = std::memchr(text.data(), '.', static_cast<size_t>(n)) ? tokclass::real : tokclass::integer;
    return;
  }

  // Word: its first 16 characters, upper-cased, in the active vocabulary.
  char word[16];
  std::memset(word, ' ', sizeof word);
  const int32_t wl = length < 16 ? length : 16;
  std::memcpy(word, text.data(), static_cast<size_t>(wl));
  CHRFCS(Fstr(word, 16));
  const int32_t option = (position >= 10 && position <= 19) ? 0 : 1;
  int32_t code = 0, st = 0;
  FNDVOC(Fstr(word, 16), wl, option, code, st);
  cls = st == 0 ? code : (st == -2 ? tokclass::ambiguous : tokclass::word);
}
