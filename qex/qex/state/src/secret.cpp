// Lines that carry an answer read without echo.
#include "qex/secret.h"

#include <vector>

namespace qex {

namespace {

// Remembers secret answers and overwrites each occurrence of them in a line with "#" of the same
// length, so that the line can be shown.
struct SecretBlock {
  std::vector<std::string> noted;
};

SecretBlock& secrets() {
  static SecretBlock block;
  return block;
}

}  // namespace

void secret_note(std::string_view text) {
  if (!text.empty()) secrets().noted.emplace_back(text);
}

void secret_clear() {
  if (!secrets().noted.empty()) secrets().noted.clear();
}

std::string secret_mask(std::string_view line) {
  std::string shown(line);
  const auto& noted = secrets().noted;
  if (noted.empty()) return shown;
  bool found = false;
  for (const std::string& s : noted) {
    for (size_t at = shown.find(s); at != std::string::npos; at = shown.find(s, at + s.size())) {
      shown.replace(at, s.size(), s.size(), '#');
      found = true;
    }
  }
  // With secrets noted but none found in the line, the whole line is masked rather than shown.
  if (!found) shown.assign(line.size(), '#');
  return shown;
}

}  // namespace qex
