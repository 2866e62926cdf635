// Environment references in names.
#include "mobase/env.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Expands $NAME, ${NAME} and %NAME% in a text buffer in place, taking the values from the process
// environment. sub_env builds the result in a separate string and copies it back only when it fits
// with its terminator, so a failed call leaves the text as it was. Inserted values are not scanned
// again.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

int32_t sub_env(char* text, int32_t cap) {
  if (!text || cap <= 0) return -1;
  const std::string in(text, strnlen(text, static_cast<size_t>(cap)));
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    // The reference at i: its variable's name and where it ends.
    size_t from = std::string::npos, to = 0, next = 0;
    if (in[i] == '$' && i + 1 < in.size() && in[i + 1] == '{') {
      size_t close = in.find('}', i + 2);
      if (close != std::string::npos && close > i + 2) from = i + 2, to = close, next = close + 1;
    } else if (in[i] == '$') {
      size_t j = i + 1;
      while (j < in.size() && name_char(in[j])) ++j;
      if (j > i + 1) from = i + 1, to = j, next = j;
    } else if (in[i] == '%') {
      size_t close = in.find('%', i + 1);
      if (close != std::string::npos && close > i + 1) from = i + 1, to = close, next = close + 1;
    }
    bool plain = from != std::string::npos;
    for (size_t k = from; plain && k < to; ++k) plain = name_char(in[k]);
    const char* value = plain ? std::getenv(in.substr(from, to - from).c_str()) : nullptr;
    if (!value) {
      // For an unset or malformed reference only the first character is copied and scanning
      // resumes inside it: in %a$HOME% the $HOME can still be expanded.
      out.push_back(in[i++]);
      continue;
    }
    out += value;
    i = next;
  }
  if (out.size() + 1 > static_cast<size_t>(cap)) return -1;
  std::memcpy(text, out.c_str(), out.size() + 1);
  return 0;
}
