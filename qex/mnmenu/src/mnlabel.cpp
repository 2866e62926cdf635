// The label of a menu line's first word.
#include <string>

#include "qex/mnfile.h"

namespace qex {

// One level of quotes off, as the base library's quote removal does it (a doubled quote
// inside stands for one), keeping the blanks inside the quotes: they count in the label.
std::string menu_label(std::string_view word) {
  if (word.size() < 2 || word[0] != '\'' || word.back() != '\'') return std::string(word);
  const std::string_view inner = word.substr(1, word.size() - 2);
  std::string label;
  for (size_t i = 0; i < inner.size(); ++i) {
    label.push_back(inner[i]);
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
  }
  return label;
}

}  // namespace qex
