// zemexec: splitting a command line into words.
#pragma once
#include <string>
#include <vector>

namespace zemexec {

struct Word {
  std::string text;
  bool quoted = false;  // some part of the word stood in quotes
  // The bare default marker "#" (a quoted '#' is the text "#").
  bool is_default() const { return !quoted && text == "#"; }
};

// Splits at blanks and tabs; single or double quotes group characters (blanks included) into
// the word they stand in and are removed; "" is an empty word. False with a message in
// `error` when a quote is not closed.
bool split_words(const std::string& line, std::vector<Word>& words, std::string& error);

}  // namespace zemexec
