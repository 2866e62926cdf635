// Text routines on bytes: case folding, trimming, joining. Only the ASCII letters fold; every
// other byte (NULs and bytes of multi-byte characters included) passes through unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// The characters trim removes: blanks only (the default), blanks and tabs, or all white space
// (blank, tab, newline, vertical tab, form feed, carriage return).
inline constexpr std::string_view kBlanks = " ";
inline constexpr std::string_view kBlanksTabs = " \t";
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}
inline std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = lower(c);
  return l;
}

// The text without the leading / trailing / both runs of the given characters.
constexpr std::string_view trim_left(std::string_view s, std::string_view chars = kBlanks) {
  const size_t b = s.find_first_not_of(chars);
  return b == std::string_view::npos ? std::string_view() : s.substr(b);
}
constexpr std::string_view trim_right(std::string_view s, std::string_view chars = kBlanks) {
  const size_t e = s.find_last_not_of(chars);
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}
constexpr std::string_view trim(std::string_view s, std::string_view chars = kBlanks) {
  return trim_right(trim_left(s, chars), chars);
}

// The parts with the separator between each two of them (none before the first or after the
// last); empty parts keep their place.
inline std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace base
