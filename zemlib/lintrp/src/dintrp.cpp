// The tokeniser of a caller's own text.
#include <cmath>
#include <cstring>
#include <string>

#include "lintrp/lnt.h"
#include "lintrp/voc.h"
#include "mobase/chr.h"

// Cuts a text held in one shared state into tokens, from left to right. DNTSET must come first;
// DINTRP and DNTGET then read from the same position and move it on, so they can be mixed: after
// "a" is taken from "a b c", DNTGET gives "b c". A position of 0, or one past the length, means
// that the text is used up.
TextTokenState dntcmn;

TextTokenState::TextTokenState() { std::memset(text, ' ', sizeof text); }

void DNTSET(Fstr text) {
  TextTokenState& D = dntcmn;
  Fstr(D.text, kLineWidth).set(text.all());
  D.length = Fstr(D.text, kLineWidth).lenchr();
  D.pos = 1;
}

void DINTRP(int32_t& cls, Fstr text, int32_t& length, int32_t& integer, double& real) {
  TextTokenState& D = dntcmn;
  integer = 0;
  real = 0.0;
  text.clear();
  auto ch = [&D](int32_t p) { return D.text[p - 1]; };
  int32_t p = D.pos;
  if (p > 0)
    while (p <= D.length && ch(p) == ' ') ++p;
  if (p <= 0 || p > D.length) {
    cls = tokclass::end_of_line;
    length = 0;
    D.pos = 0;
    return;
  }

  std::string tok;
  if (ch(p) == '\'') {
    // Two apostrophes in a row stand for one; a string still open at the end of the text
    // keeps every character and is a word.
    ++p;
    bool closed = false;
    while (p <= D.length) {
      char c = ch(p++);
      if (c == '\'') {
        if (p <= D.length && ch(p) == '\'') {
          tok.push_back('\'');
          ++p;
          continue;
        }
        closed = true;
        break;
      }
      tok.push_back(c);
    }
    text.set(tok);
    length = static_cast<int32_t>(tok.size());
    if (!closed) {
      cls = tokclass::word;
      D.pos = p;
      return;
    }
    cls = tokclass::string;
    while (p <= D.length && ch(p) == ' ') ++p;
    // The comma after a closed string belongs to it; left in place, it would be read as an empty
    // field by the next call.
    if (p <= D.length && ch(p) == ',') ++p;
    D.pos = p;
    return;
  }

  if (ch(p) == ',') {
    cls = tokclass::empty;
    length = 0;
    D.pos = p + 1;
    return;
  }

  const int32_t b = p;
  while (p <= D.length && ch(p) != ' ' && ch(p) != ',') ++p;
  tok.assign(&D.text[b - 1], static_cast<size_t>(p - b));
  if (p <= D.length) {
    const char term = ch(p);
    ++p;
    if (term == ' ') {
      const int32_t after_blank = p;
      while (p <= D.length && ch(p) == ' ') ++p;
      if (p <= D.length && ch(p) == ',') ++p;
      // A comma at the very end after a blank is given back: "a ," yields "a" and then an empty
      // field, while "a," yields "a" and then the end.
      if (p > D.length) p = after_blank;
    }
  }
  D.pos = p;
  text.set(tok);
  length = static_cast<int32_t>(tok.size());

  if (tok == "#") {
    cls = tokclass::default_marker;
    return;
  }
  const char first = tok[0];
  if ((first >= '0' && first <= '9') || first == '.' || first == '-') {
    std::string head = tok.substr(0, 48);
    const int32_t n = static_cast<int32_t>(head.size());
    double v = 0;
    int32_t st = 0;
    DECSTR(Fstr(head), n, v, st);
    if (st != 0) {
      cls = tokclass::word;
      return;
    }
    real = v;
    // Outside this range the cast could be undefined, so integer stays 0 and real alone carries
    // the value, as for 3000000000; -3.7 gives -3.
    if (v >= -2147483648.0 && v < 2147483647.0) integer = static_cast<int32_t>(std::trunc(v));
    cls = head.find('.') != std::string::npos ? tokclass::real : tokclass::integer;
    return;
  }
  char word[16];
  std::memset(word, ' ', sizeof word);
  // The lookup sees at most 16 characters, the width of a vocabulary name, and works on a copy, so
  // text keeps the token as typed.
  const int32_t wl = length < 16 ? length : 16;
  std::memcpy(word, tok.data(), static_cast<size_t>(wl));
  CHRFCS(Fstr(word, 16));
  int32_t code = 0, st = 0;
  const int32_t every = 1;
  FNDVOC(Fstr(word, 16), wl, every, code, st);
  cls = st == 0 ? code : (st == -2 ? tokclass::ambiguous : tokclass::word);
}

void DNTGET(Fstr text, int32_t& length, int32_t& endflag) {
  TextTokenState& D = dntcmn;
  // At the end text and length are left untouched, so the caller must look at endflag first.
  if (D.pos <= 0 || D.pos > D.length) {
    endflag = 1;
    D.pos = 0;
    return;
  }
  endflag = 0;
  text.set(std::string_view(&D.text[D.pos - 1], static_cast<size_t>(D.length - D.pos + 1)));
  length = text.lenchr();
  D.pos = D.length + 1;
}
