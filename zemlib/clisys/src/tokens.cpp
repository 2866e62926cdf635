// Tokens of a text with their positions.
#include "tokens.h"

#include "mobase/edit.h"

namespace clitoken {

Tokens split(Fstr text, int32_t max) {
  Tokens t;
  // No word is longer than the text itself.
  const int32_t width = text.len() > 0 ? text.len() : 1;
  std::vector<char> fields(static_cast<size_t>(max) * static_cast<size_t>(width), ' ');
  int32_t count = 0;
  CHRTKN(text, max, fields.data(), width, count, t.status);
  std::string_view all = text.all();
  size_t from = 0;
  for (int32_t k = 0; k < count; ++k) {
    std::string w(Fstr(fields.data() + static_cast<size_t>(k) * static_cast<size_t>(width), width).trim());
    size_t at = all.find(w, from);
    if (at == std::string_view::npos) break;
    t.words.push_back(w);
    t.starts.push_back(static_cast<int32_t>(at) + 1);
    from = at + w.size();
  }
  return t;
}

}  // namespace clitoken
