// Text services of the macro language's functions.
#include "mobase/textfn.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mobase/chr.h"
#include "mobase/tok.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool is_number(std::string_view s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits on both sides of the point count together, so "5." and ".5" are numbers and "." is not.
  size_t ds = 0;
  while (i < n && digit(s[i])) ++i, ++ds;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && digit(s[i])) ++i, ++ds;
  }
  if (ds == 0) return false;
  if (i < n && std::strchr("EeDdQq", s[i])) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t es = 0;
    while (i < n && digit(s[i])) ++i, ++es;
    // An exponent letter needs digits after it: "1D+3" passes, "1E" and "1E+" do not.
    if (es == 0) return false;
  }
  return i == n;
}

// Only s is raised to upper case, so w must be given in capitals.
bool same_word(std::string_view s, const char* w) {
  const size_t n = std::strlen(w);
  if (s.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != w[i]) return false;
  return true;
}

}  // namespace

// Gives 0 for a text that is empty or all blanks and tabs, 1 for a number, 2 for a logical
// constant in either case, and 3 for anything else, such as "12 km", where characters remain after
// the digits.
int32_t chrtypC(const char* text) {
  std::string_view s = text ? text : "";
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (s.empty()) return 0;
  if (is_number(s)) return 1;
  if (same_word(s, ".TRUE.") || same_word(s, ".FALSE.")) return 2;
  return 3;
}

int32_t chrsdiC(const char* text, int32_t, double* metres) {
  std::string_view s = text ? text : "";
  double v = 0;
  int32_t status = 0;
  CHRSDI(Fstr(s), static_cast<int32_t>(s.size()), v, status);
  // On failure the result is set to 0, unlike decstrC, which leaves the caller's value alone.
  if (metres) *metres = status == 0 ? v : 0;
  return status;
}

int32_t chrsanC(const char* text, int32_t, int32_t, double* radians) {
  std::string_view s = text ? text : "";
  double v = 0;
  int32_t status = 0;
  CHRSAN(Fstr(s), static_cast<int32_t>(s.size()), v, status);
  if (radians) *radians = status == 0 ? v : 0;
  return status;
}

void chrjstC(char* text, int32_t how) {
  if (!text) return;
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  // The view ends before the terminator, so the text is justified within its present length.
  CHRJST(Fstr(text, n), how);
}

int32_t chrdblC(double value, char* buffer, int32_t capacity) {
  if (!buffer || capacity < 1) return 0;
  // One byte is held back for the terminator.
  Fstr f(buffer, capacity - 1);
  int32_t length = 0;
  CHRDBL(value, f, length);
  // The length becomes an index into the buffer, so it is kept within 0 to capacity - 1.
  length = std::clamp(length, 0, capacity - 1);
  buffer[length] = '\0';
  return length;
}

int32_t chrusrC(char* buffer, int32_t capacity) {
  if (!buffer || capacity < 1) return 0;
  std::string name;
  struct passwd pw {};
  struct passwd* found = nullptr;
  char work[4096];
  // The name of the effective user comes first, then the USER variable; with neither, the result
  // is an empty string of length 0.
  if (::getpwuid_r(::geteuid(), &pw, work, sizeof work, &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  else if (const char* u = std::getenv("USER"))
    name = u;
  // A longer name is cut to fit: capacity 5 keeps four bytes and the terminator.
  const size_t n = std::min(name.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

const char* VELK_getenv(const char* name) { return name && *name ? std::getenv(name) : nullptr; }

int32_t CHRCOL(Fstr a, Fstr b) {
  // The shorter text is compared as if padded with blanks, so "AB" equals "AB  ", while "AB"
  // followed by a tab sorts before "AB".
  const int32_t n = std::max(a.len(), b.len());
  for (int32_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 128 up sort after ASCII.
    const unsigned char x = static_cast<unsigned char>(i < a.len() ? a[i] : ' ');
    const unsigned char y = static_cast<unsigned char>(i < b.len() ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

void SQEEZE(Fstr text, const int32_t& n) {
  // A negative n removes nothing, and one beyond the length blanks the whole text. With n = 2,
  // "ABCDE" becomes "CDE  ".
  const int32_t k = std::clamp(n, 0, text.len());
  if (k == 0) return;
  // The two ranges can overlap, which memmove allows and memcpy does not.
  std::memmove(text.data(), text.data() + k, static_cast<size_t>(text.len() - k));
  std::memset(text.data() + text.len() - k, ' ', static_cast<size_t>(k));
}

void TRBLNK(Fstr text, int32_t& length) {
  // Tabs are turned into blanks first, so that neither the justification nor the length meets one.
  for (int32_t i = 0; i < text.len(); ++i)
    if (text[i] == '\t') text.at(i) = ' ';
  CHRJST(text, -1);
  length = text.lenchr();
}
