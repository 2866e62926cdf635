// Editing services on text fields.
#include "mobase/edit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Edits fixed-length text fields whose used length is passed beside them, finds text and words
// with regard to single-quoted strings, and applies one-letter edit commands. The two editing
// entry points copy the used part through head into a string, change the copy, and hand it to
// store, which writes back only a result that fits the field. The three scanning entry points
// share closing_quote, so a doubled quote stays inside its string in all of them. Positions count
// from 1, with 0 for not found.
std::string_view head(Fstr text, int32_t length) {
  return {text.data(), static_cast<size_t>(std::clamp(length, 0, text.len()))};
}

// Index of the closing quote of the quoted string opened at s[open], npos when unclosed.
size_t closing_quote(std::string_view s, size_t open) {
  // A doubled quote belongs to the string and is passed as a pair: in 'it''s' opened at 0, the
  // pair at 3 and 4 is skipped and 6 is returned.
  for (size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] != '\'') continue;
    if (i + 1 < s.size() && s[i + 1] == '\'') {
      ++i;
      continue;
    }
    return i;
  }
  return std::string_view::npos;
}

// Replaces the whole text when the result fits the field.
int32_t store(Fstr text, int32_t& length, const std::string& result) {
  // Fails before touching anything, so on -2 both text and length are unchanged. length must
  // already lie within the field, since it marks where the padding below ends.
  if (static_cast<int32_t>(result.size()) > text.len()) return -2;
  std::memcpy(text.data(), result.data(), result.size());
  // The characters after the new end keep the field blank padded.
  if (static_cast<int32_t>(result.size()) < length)
    std::memset(text.data() + result.size(), ' ', static_cast<size_t>(length) - result.size());
  length = static_cast<int32_t>(result.size());
  return 0;
}

size_t find_folded(const std::string& hay, const std::string& needle, size_t from) {
  auto eq = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(), needle.end(), eq);
  return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

// Change or modify: "d old d new [d [G]]" after the letter.
int32_t change(std::string& t, std::string_view text, bool fold) {
  if (text.empty()) return -1;
  char d = text[0];
  size_t a = text.find(d, 1);
  if (a == std::string_view::npos) return -1;
  // With /ab/x/G the delimiter is /, old is ab, repl is x and the rest is G. Without a third
  // delimiter the new text runs to the end of the command.
  std::string old(text.substr(1, a - 1));
  size_t b = text.find(d, a + 1);
  std::string repl(text.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
  bool all = false;
  if (b != std::string_view::npos) {
    std::string_view rest = text.substr(b + 1);
    if (rest == "G" || rest == "g") {
      all = true;
    } else if (!rest.empty()) {
      return -1;
    }
  }
  if (old.empty()) return -1;
  size_t at = fold ? find_folded(t, old, 0) : t.find(old);
  if (at == std::string::npos) return -1;
  while (at != std::string::npos) {
    t.replace(at, old.size(), repl);
    if (!all) break;
    // The search goes on behind the inserted text, so changing a to aa with G ends instead of
    // matching its own output.
    size_t from = at + repl.size();
    at = fold ? find_folded(t, old, from) : t.find(old, from);
  }
  return 0;
}

}  // namespace

void LOCQOT(Fstr text, const int32_t& from, int32_t& start, int32_t& end) {
  start = end = 0;
  std::string_view s = text.all();
  if (from < 1 || from > text.len()) return;
  size_t open = s.find('\'', static_cast<size_t>(from - 1));
  if (open == std::string_view::npos) return;
  start = static_cast<int32_t>(open) + 1;
  size_t close = closing_quote(s, open);
  if (close != std::string_view::npos) end = static_cast<int32_t>(close) + 1;
}

int32_t WIDX(Fstr text, Fstr what) {
  std::string_view s = text.all(), w = what.all();
  if (w.empty() || w.size() > s.size()) return 0;
  bool quotes = true;  // an unclosed quote makes every later quote ordinary
  for (size_t i = 0; i + w.size() <= s.size(); ++i) {
    if (quotes && s[i] == '\'') {
      size_t close = closing_quote(s, i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
      // In 'a''b the first quote is unclosed, yet a fresh scan from the pair would find a close
      // and skip text.
      quotes = false;
    }
    if (s.compare(i, w.size(), w) == 0) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

void RPLSTR(Fstr text, int32_t& length, const int32_t& from, const int32_t& to, Fstr repl, const int32_t& rlen,
            int32_t& status) {
  status = -1;
  int32_t n = std::clamp(length, 0, text.len());
  // A to of from - 1 replaces nothing and inserts before from; with n 5, from 6 and to 5 append.
  // The check also keeps the replace position within the string.
  if (from < 1 || to < from - 1 || to > n) return;
  std::string t(head(text, n));
  t.replace(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1), head(repl, rlen));
  int32_t old = length;
  length = n;
  if (store(text, length, t) != 0) {
    length = old;
    return;
  }
  status = 0;
}

void CHRTKN(Fstr text, const int32_t& maxw, char* words, const int32_t& width, int32_t& count, int32_t& status) {
  count = 0;
  status = 0;
  std::string_view s = text.trim();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != ',' && s[j] != '\t') {
      if (s[j] == '\'') {
        // A closed quoted string is taken whole, quotes included, so a,'b c'd gives the words a
        // and 'b c'd.
        size_t close = closing_quote(s, j);
        if (close != std::string_view::npos) j = close;
      }
      ++j;
    }
    // On either failure count tells how many words were already stored.
    if (count >= maxw) {
      status = -1;
      return;
    }
    if (static_cast<int32_t>(j - i) > width) {
      status = -2;
      return;
    }
    Fstr(words + static_cast<ptrdiff_t>(count) * width, width).set(s.substr(i, j - i));
    ++count;
    i = j;
  }
}

void CHREDT(Fstr text, int32_t& length, Fstr edit, int32_t& status) {
  status = -1;
  std::string_view e = edit.trim();
  while (!e.empty() && e[0] == ' ') e.remove_prefix(1);
  if (e.empty()) return;
  std::string t(head(text, length));
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(e[0])));
  std::string_view arg = e.substr(1);
  // Text for A, R and O loses one blank after the letter, while C and M get arg as it is, because
  // its first character, even a blank, is their delimiter.
  std::string_view str = !arg.empty() && arg[0] == ' ' ? arg.substr(1) : arg;
  int32_t rc = 0;
  switch (letter) {
    case 'C': rc = change(t, arg, false); break;
    case 'M': rc = change(t, arg, true); break;
    case 'A': t += str; break;
    case 'R': t = str; break;
    case 'O':
      // Blanks in str leave the old character: O followed by two blanks and X turns abc into aXc.
      if (t.size() < str.size()) t.resize(str.size(), ' ');
      for (size_t i = 0; i < str.size(); ++i)
        if (str[i] != ' ') t[i] = str[i];
      break;
    default: return;
  }
  if (rc != 0) return;
  int32_t n = std::clamp(length, 0, text.len());
  length = n;
  status = store(text, length, t);
}
