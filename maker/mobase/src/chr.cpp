// String and name services on fixed-length fields: case, justification, number decoding and
// formatting, list lookup by abbreviation.
#include "mobase/chr.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"

namespace {

using base::lower;
using base::upper;
inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool blank(char c) { return c == ' ' || c == '\0'; }

// The first `len` characters of the field (never more than the field holds).
std::string_view head(Fstr text, int32_t len) {
  if (len > text.len()) len = text.len();
  if (len < 0) len = 0;
  return {text.data(), static_cast<size_t>(len)};
}

// The text without leading and trailing blanks.
std::string_view strip(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Writes a formatted text into a field, left-aligned; a text longer than the field fills it
// with "*".
void put_number(std::string_view s, Fstr out, int32_t& length) {
  assert(out.writable() || out.len() == 0);
  if (static_cast<int32_t>(s.size()) > out.len()) {
    if (out.len() > 0) std::memset(out.data(), '*', static_cast<size_t>(out.len()));
    length = out.len();
    return;
  }
  out.set(s);
  length = static_cast<int32_t>(s.size());
}

std::string special(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Inf" : "Inf";
}

}  // namespace

int32_t LENCHR(Fstr text) { return text.lenchr(); }

void CHRCAS(Fstr text) {
  assert(text.writable() || text.len() == 0);
  char* p = text.data();
  for (int32_t i = 0; i < text.len(); ++i) p[i] = upper(p[i]);
}

void CHRFCS(Fstr text) { CHRCAS(text); }

void CHRLOW(Fstr text) {
  assert(text.writable() || text.len() == 0);
  char* p = text.data();
  for (int32_t i = 0; i < text.len(); ++i) p[i] = lower(p[i]);
}

void CHRJST(Fstr text, const int32_t& how) {
  if (text.len() == 0) return;
  assert(text.writable());
  std::string t(strip(text.all()));
  if (how < 0) {
    text.set(t);
  } else if (how > 0) {
    int32_t pad = text.len() - static_cast<int32_t>(t.size());
    std::memset(text.data(), ' ', static_cast<size_t>(pad));
    std::memcpy(text.data() + pad, t.data(), t.size());
  } else {
    // Centred: the odd blank goes to the right.
    int32_t pad = (text.len() - static_cast<int32_t>(t.size())) / 2;
    text.clear();
    std::memcpy(text.data() + pad, t.data(), t.size());
  }
}

void DECSTR(Fstr text, const int32_t& len, double& value, int32_t& status) {
  status = -1;
  std::string_view s = strip(head(text, len));
  size_t i = 0, n = s.size();
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  size_t int_begin = i;
  while (i < n && digit(s[i])) ++i;
  std::string_view ints = s.substr(int_begin, i - int_begin);
  std::string_view fracs;
  if (i < n && s[i] == '.') {
    size_t f = ++i;
    while (i < n && digit(s[i])) ++i;
    fracs = s.substr(f, i - f);
  }
  if (ints.empty() && fracs.empty()) return;
  long exponent = 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    bool eneg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    size_t e = i;
    while (i < n && digit(s[i])) {
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (i == e) return;
    if (eneg) exponent = -exponent;
  }
  if (i != n) return;

  // Decode the normalised form "digits.digitsEexp" without the locale.
  std::string norm;
  norm.reserve(ints.size() + fracs.size() + 16);
  norm.append(ints.empty() ? std::string_view("0") : ints);
  norm.push_back('.');
  norm.append(fracs.empty() ? std::string_view("0") : fracs);
  norm.push_back('e');
  norm.append(std::to_string(exponent));
  double v = 0;
  auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v, std::chars_format::scientific);
  if (r.ec == std::errc::result_out_of_range) {
    // Decimal order of the first significant digit decides overflow or underflow.
    long order = exponent;
    size_t k = 0;
    while (k < ints.size() && ints[k] == '0') ++k;
    if (k < ints.size()) {
      order += static_cast<long>(ints.size() - k);
    } else {
      size_t z = 0;
      while (z < fracs.size() && fracs[z] == '0') ++z;
      order -= static_cast<long>(z);
    }
    if (order > 0) return;  // too large for a double
    v = 0.0;
  } else if (r.ec != std::errc()) {
    return;
  }
  value = negative ? -v : v;
  status = 0;
}

void DECINT(Fstr text, const int32_t& len, int32_t& value, int32_t& status) {
  status = -1;
  std::string_view s = strip(head(text, len));
  size_t i = 0, n = s.size();
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == n) return;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (!digit(s[i])) return;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return;
  value = static_cast<int32_t>(v);
  status = 0;
}

void FNDLST(Fstr word, const char* list, const int32_t& width, const int32_t& count, int32_t& index) {
  index = 0;
  if (!list || width <= 0 || count <= 0) return;
  std::string_view w = word.trim();
  // A word longer than an entry can only mean the entry that holds its first `width` characters.
  if (static_cast<int32_t>(w.size()) > width) w = w.substr(0, static_cast<size_t>(width));
  if (w.empty()) return;
  int32_t first_prefix = 0, prefixes = 0;
  for (int32_t e = 0; e < count; ++e) {
    const char* entry = list + static_cast<size_t>(e) * static_cast<size_t>(width);
    int32_t elen = Fstr(const_cast<char*>(entry), width).lenchr();
    if (elen < static_cast<int32_t>(w.size())) continue;
    size_t k = 0;
    while (k < w.size() && upper(entry[k]) == upper(w[k])) ++k;
    if (k < w.size()) continue;
    if (elen == static_cast<int32_t>(w.size())) {
      index = e + 1;  // an exact match wins at once
      return;
    }
    if (prefixes++ == 0) first_prefix = e + 1;
  }
  if (prefixes == 1) index = first_prefix;
  else if (prefixes > 1) index = -1;
}

void CHRNUM(const double& value, const int32_t& decimals, Fstr out, int32_t& length) {
  double v = value;
  if (!std::isfinite(v)) {
    put_number(special(v), out, length);
    return;
  }
  int d = decimals < 0 ? 0 : (decimals > 30 ? 30 : decimals);
  // The value's exact decimal digits well past the wanted place, then rounded half away from
  // zero by hand (printf alone rounds exact halves to even).
  // At most 309 integer digits, the point and 160 decimals.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d + 130, std::fabs(v));
  std::string s = buf;
  size_t point = s.find('.');
  size_t keep = point + 1 + static_cast<size_t>(d);  // characters up to the last kept decimal
  bool up = s[keep] >= '5';
  s.resize(keep);
  if (d == 0) s.resize(point);
  if (up) {
    ptrdiff_t k = static_cast<ptrdiff_t>(s.size()) - 1;
    for (; k >= 0; --k) {
      if (s[k] == '.') continue;
      if (s[k] == '9') {
        s[k] = '0';
      } else {
        ++s[k];
        break;
      }
    }
    if (k < 0) s.insert(s.begin(), '1');
  }
  bool nonzero = s.find_first_of("123456789") != std::string::npos;
  if (v < 0 && nonzero) s.insert(s.begin(), '-');
  put_number(s, out, length);
}

void CHRDBL(const double& value, Fstr out, int32_t& length) {
  double v = value;
  if (!std::isfinite(v)) {
    put_number(special(v), out, length);
    return;
  }
  // A whole number is written as its digits; any other value in the shortest form that reads
  // back to the same value.
  char buf[64];
  std::to_chars_result r;
  if (v == std::trunc(v) && std::fabs(v) < 1e17)
    r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
  else
    r = std::to_chars(buf, buf + sizeof buf, v);
  put_number(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), out, length);
}

void CHRINT(const int32_t& value, Fstr out, int32_t& length) { put_number(std::to_string(value), out, length); }
