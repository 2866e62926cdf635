// Text services of replies and usage strings.
#include "mobase/tok.h"

#include <cassert>
#include <cmath>
#include <string>
#include <string_view>

#include "base/text.h"
#include "mobase/chr.h"

namespace {

using base::upper;

// Both quote characters count; AQUOTE and CHRUNQ remember which one opened, so the other may stand
// inside as plain text.
inline bool is_quote(char c) { return c == '\'' || c == '"'; }

// The first `len` characters of a field, without surrounding blanks.
std::string_view stripped(Fstr text, int32_t len) {
  // A count beyond the field or below zero is clamped, so the view stays inside the field's
  // storage. NULs at either end are cut like blanks. The result points into the field, so it must
  // be used before the field is changed.
  if (len > text.len()) len = text.len();
  if (len < 0) len = 0;
  std::string_view s(text.data(), static_cast<size_t>(len));
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  return s.substr(b, e - b);
}

// Length of the leading decimal number of `s` (digits with at most one ".", an optional sign
// first when `sign` is true; no exponent, so that unit letters after it stay letters), 0 when
// there is none; its value through DECSTR.
size_t number_prefix(std::string_view s, double& value, bool sign) {
  // Digits are counted apart from the position, so a lone "." or a lone sign is no number, while
  // "5." and ".5" are. For "12.5KM" the scan stops at K and the result is 4.
  size_t i = 0, digits = 0;
  if (sign && i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  // DECSTR sees just the characters that passed the scan; a status other than 0 from it counts as
  // no number here.
  int32_t st = 0, len = static_cast<int32_t>(i);
  DECSTR(Fstr(s.substr(0, i)), len, value, st);
  return st == 0 ? i : 0;
}

}  // namespace

// The first character of the state is the whole memory between calls: the quote that is open, or a
// blank. Mode 0 resets it, mode 1 takes the next character of the text, mode 9 asks whether a
// quote is still open. Feeding 'a"b' gives kQuoteOpens, 1, 1, 0: the inner double quote does not
// match the open one and passes as text. A doubled quote closes and opens again.
int32_t AQUOTE(const int32_t& mode, const char& c, Fstr state) {
  assert(state.len() >= 1 && state.writable());
  char& open = state.at(0);
  switch (mode) {
    case 0:
      state.clear();
      return 0;
    case 1:
      if (open == ' ' || open == '\0') {
        if (is_quote(c)) {
          open = c;
          return kQuoteOpens;
        }
        return 1;
      }
      if (c == open) {
        open = ' ';
        return 0;
      }
      return 1;
    case 9:
      return (open == ' ' || open == '\0') ? 0 : 1;
    default:
      return 0;
  }
}

int32_t WCHK(Fstr line, const int32_t& width, const int32_t& len, Fstr marks, const int32_t& count) {
  // The position, counted from 1, must lie within both the width and the line, and the marks are
  // limited to the length of their field; otherwise the answer is 0.
  int32_t w = width < line.len() ? width : line.len();
  if (len < 1 || len > w) return 0;
  char c = line[len - 1];
  int32_t n = count < marks.len() ? count : marks.len();
  for (int32_t i = 0; i < n; ++i)
    if (marks[i] == c) return 1;
  return 0;
}

void CHRSDI(Fstr text, const int32_t& len, double& metres, int32_t& status) {
  // The failure status is set first, and metres is written on a match alone, so a refused text
  // leaves the caller's value as it was.
  status = -1;
  std::string_view s = stripped(text, len);
  double v = 0;
  size_t n = number_prefix(s, v, true);
  if (n == 0) return;
  std::string unit;
  // The rest of the text must equal a table word exactly after upper-casing. "2.5km" gives 2.5 *
  // 1000 = 2500; a bare number matches the empty word and is taken as metres.
  for (char c : s.substr(n)) unit.push_back(upper(c));
  static const struct {
    const char* word;
    double factor;
  } kUnits[] = {{"", 1.0},        {"M", 1.0},      {"KM", 1000.0},    {"CM", 0.01},      {"MM", 0.001},
                {"FT", 0.3048}, {"IN", 0.0254}, {"YD", 0.9144}, {"MI", 1609.344}};
  for (const auto& u : kUnits) {
    if (unit == u.word) {
      metres = v * u.factor;
      status = 0;
      return;
    }
  }
}

void CHRSAN(Fstr text, const int32_t& len, double& radians, int32_t& status) {
  status = -1;
  std::string_view s = stripped(text, len);
  if (s.empty()) return;
  bool negative = false;
  // The sign is taken off here and applied to the finished sum, so "-12D30M" is -(12 + 30/60) =
  // -12.5 degrees and not -12 + 0.5.
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  constexpr double kPi = 3.14159265358979323846;
  // Parts of the form number + unit letter, in the order D, M, S; or one number + R; or one
  // bare number (degrees).
  double degrees = 0;
  int stage = 0;  // 0 nothing yet, 1 after D, 2 after M, 3 after S
  while (!s.empty()) {
    if (s[0] == '+' || s[0] == '-') return;
    double v = 0;
    size_t n = number_prefix(s, v, false);
    if (n == 0) return;
    s.remove_prefix(n);
    if (s.empty()) {
      if (stage != 0) return;  // "12D30" has no unit for its 30
      degrees = v;
      break;
    }
    char unit = upper(s[0]);
    s.remove_prefix(1);
    if (unit == 'R') {
      // Radians stand alone: no part may come before the number and nothing may follow the R.
      if (stage != 0 || !s.empty()) return;
      radians = negative ? -v : v;
      status = 0;
      return;
    }
    int next = unit == 'D' ? 1 : unit == 'M' ? 2 : unit == 'S' ? 3 : 0;
    // An unknown letter gives 0 and so fails here too, together with a repeated part and one out
    // of order, such as "30M12D". Parts may be left out: "12D30S" goes from stage 1 to 3.
    if (next <= stage) return;
    degrees += next == 1 ? v : next == 2 ? v / 60.0 : v / 3600.0;
    stage = next;
  }
  if (!std::isfinite(degrees)) return;
  radians = (negative ? -degrees : degrees) * kPi / 180.0;
  status = 0;
}

void CHRUNQ(Fstr text) {
  std::string_view s = stripped(text, text.len());
  // Unless the text begins and ends with the same quote, the field stays as it is, surrounding
  // blanks included.
  if (s.size() < 2 || !is_quote(s[0]) || s.back() != s[0]) return;
  char q = s[0];
  std::string out;
  std::string_view inner = s.substr(1, s.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    // A doubled quote inside stands for one: 'it''s' becomes it's.
    if (inner[i] == q && i + 1 < inner.size() && inner[i + 1] == q) ++i;
  }
  // The result is built apart because the views above still point into the field being replaced.
  text.set(out);
}

void CHRPAK(Fstr text) {
  std::string out;
  bool blank = false;
  for (char c : stripped(text, text.len())) {
    if (c == ' ') {
      blank = true;
      continue;
    }
    // A run of blanks is held back until another character follows it, so "a   b" becomes "a b".
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  text.set(out);
}

void CHREXP(Fstr text, Fstr chars) {
  std::string_view set = chars.all();
  std::string out;
  for (char c : text.all()) {
    // Each listed character gets a blank on both sides: "A=B" with "=" becomes "A = B". Blanks
    // already there are kept, and a blank in the list is ignored.
    if (set.find(c) != std::string_view::npos && c != ' ') {
      out.push_back(' ');
      out.push_back(c);
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
    // What follows could not fit the field any more; the last expansion may already run up to two
    // characters past its length.
    if (out.size() >= static_cast<size_t>(text.len())) break;
  }
  text.set(out);
}

void CHRUPO(Fstr in, Fstr out, int32_t& length) {
  std::string s;
  for (char c : in.trim())
    if (c >= 'A' && c <= 'Z') s.push_back(c);
  out.set(s);
  length = static_cast<int32_t>(s.size() < static_cast<size_t>(out.len()) ? s.size() : out.len());
}

int32_t CHRMWD(Fstr pattern, Fstr name) {
  // chrmwdC reads up to a NUL, which the string copies supply. Its result passes through: 0 for a
  // match, 1 for none.
  std::string p(pattern.trim()), n(name.trim());
  return chrmwdC(p.c_str(), n.c_str());
}
