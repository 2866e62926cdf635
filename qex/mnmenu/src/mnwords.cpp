// The words of a menu line.
#include <string_view>

#include "qex/mnfile.h"

namespace qex {

namespace {

bool separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// The end (exclusive) of the word starting at `from`: separators end it, except inside a
// closed quoted string; an unclosed quote is an ordinary character.
size_t word_end(std::string_view t, size_t from) {
  size_t i = from;
  while (i < t.size() && !separator(t[i])) {
    if (t[i] == '\'' || t[i] == '"') {
      size_t close = t.find(t[i], i + 1);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    ++i;
  }
  return i;
}

}  // namespace

int32_t menu_words(Fstr line, int32_t max_words, std::vector<std::string>& words) {
  words.clear();
  const std::string_view t = line.trim();
  size_t i = 0;
  for (;;) {
    while (i < t.size() && separator(t[i])) ++i;
    if (i >= t.size()) return 0;
    if (static_cast<int32_t>(words.size()) == max_words) return -1;
    if (static_cast<int32_t>(words.size()) == max_words - 1) {
      // The last word asked for: the rest of the line as it stands.
      const size_t e = word_end(t, i);
      words.emplace_back(t.substr(i));
      size_t j = e;
      while (j < t.size() && separator(t[j])) ++j;
      return j < t.size() ? -1 : 0;
    }
    const size_t e = word_end(t, i);
    words.emplace_back(t.substr(i, e - i));
    i = e;
  }
}

}  // namespace qex
