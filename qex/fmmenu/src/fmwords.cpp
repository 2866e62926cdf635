// The words of form menu lines.

#include "fmwords.h"
#include "mobase/chr.h"
#include "mobase/tok.h"

namespace qex {

int32_t CHRTKN_NOCOMMA(std::string_view line, bool quotes, int32_t max, std::vector<FormWord>& words) {
  words.clear();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t i = 0;
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) return 0;
    if (static_cast<int32_t>(words.size()) == max) return -1;
    size_t e = i;
    if (quotes && line[i] == '\'') {
      // A quoted word runs to its closing quote (a doubled quote stays inside) and on to the
      // next blank; an unclosed quote takes the rest of the line.
      e = i + 1;
      for (;;) {
        size_t close = line.find('\'', e);
        if (close == std::string_view::npos) {
          e = line.size();
          break;
        }
        e = close + 1;
        if (e < line.size() && line[e] == '\'') {
          ++e;
          continue;
        }
        break;
      }
    }
    while (e < line.size() && !blank(line[e])) ++e;
    words.push_back({std::string(line.substr(i, e - i)), static_cast<int32_t>(i + 1)});
    i = e;
  }
}

int32_t lookup(const std::string& word, const std::vector<const char*>& names) {
  if (word.empty() || word[0] == '\'') return 0;
  std::string list;
  for (const char* n : names) list += (std::string(n) + std::string(16, ' ')).substr(0, 16);
  std::string w = word;
  int32_t index = 0;
  FNDLST(Fstr(w), list.c_str(), 16, static_cast<int32_t>(names.size()), index);
  return index > 0 ? index : 0;
}

std::string unquoted(const std::string& word) {
  std::string t = word;
  const Fstr field(t.data(), static_cast<int32_t>(t.size()));
  CHRUNQ(field);
  return std::string(field.trim());
}

std::string quoted_label(const std::string& word) {
  if (word.size() < 2 || word.front() != '\'' || word.back() != '\'') return unquoted(word);
  // Inside the quotes every character counts, blanks at either end too; a doubled quote is one.
  std::string text;
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    text += word[i];
    if (word[i] == '\'' && i + 2 < word.size() && word[i + 1] == '\'') ++i;
  }
  return text;
}

}  // namespace qex
