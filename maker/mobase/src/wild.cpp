// Wild-card words and matching on NUL-terminated text.
#include <cstddef>
#include <cstring>

#include "base/text.h"
#include "mobase/chr.h"

namespace {

using base::upper;

}  // namespace

int32_t chrvwdC(const char* word) {
  if (!word) return 1;
  return std::strpbrk(word, "*?") ? 0 : 1;
}

int32_t chrmwdC(const char* pattern, const char* name) {
  if (!pattern || !name) return 1;
  // Greedy match with one back-track point: the last "*" seen and where the name stood then.
  const char* p = pattern;
  const char* n = name;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && upper(*p) == upper(*n))) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return 1;
    }
  }
  while (*p == '*') ++p;
  return *p ? 1 : 0;
}
