// Splitting a command line into words.
#include "zemexec/words.h"

namespace zemexec {

// On failure words is left empty, not partly filled. A blank line succeeds with no words.
bool split_words(const std::string& line, std::vector<Word>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    Word w;
    while (i < n && line[i] != ' ' && line[i] != '\t') {
      char c = line[i];
      // Quotes may open inside a word, and the other quote character is plain text between them:
      // ab"c d"e gives the single word abc de. There is no escape character.
      if (c == '\'' || c == '"') {
        size_t close = line.find(c, i + 1);
        if (close == std::string::npos) {
          error = std::string("Unclosed quote ") + c + " in the command line";
          words.clear();
          return false;
        }
        w.text.append(line, i + 1, close - i - 1);
        // Marks the word even if only part was quoted.
        w.quoted = true;
        i = close + 1;
      } else {
        w.text.push_back(c);
        ++i;
      }
    }
    words.push_back(std::move(w));
  }
  return true;
}

}  // namespace zemexec
