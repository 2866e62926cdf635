// What the function bodies of the library share.
#include "body.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "afile/afile.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "qex/evl.h"
#include "qex/strlist.h"

namespace qex {

// Helpers that hand a function's value back, match option words and turn argument vectors into
// fixed-width fields. put_result applies the capacity-in, length-out convention, and put_list_file
// reports through it. FieldBlock chooses its memory by evaluation level, so a block built during
// an evaluation must not be used after that level ends.
void put_result(std::string_view text, Fstr result, int32_t& length, int32_t& status) {
  const int32_t capacity = std::min(length, result.len());
  if (static_cast<int32_t>(text.size()) > capacity) {
    status = -1;
    return;
  }
  result.sub(0, capacity).set(text);
  length = static_cast<int32_t>(text.size());
  status = 0;
}

int32_t option_of(Fstr word, const char* list, int32_t width, int32_t count) {
  int32_t index = 0;
  FNDLST(word, list, width, count, index);
  // Zero and negative indexes both become 0, so callers test one value for "no match".
  return index > 0 ? index : 0;
}

bool same_word(std::string_view text, const char* upper) {
  const size_t n = std::strlen(upper);
  // The whole word is required here, unlike in option_of: "-NOE" does not match "-NOECHO".
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) return false;
  return true;
}

void put_list_file(Fstr file, int32_t count, Fstr result, int32_t& length, int32_t& status) {
  int32_t unit = 0, st = 0;
  ACREAT(unit, file, st);
  if (st != 0) {
    // The failure travels as the function's value, with status 0 when it fits, so the calling line
    // can test it.
    put_result("-1", result, length, status);
    return;
  }
  for (int32_t i = 1; i <= count; ++i) {
    char entry[kListWidth];
    LSTGET(Fstr(entry, kListWidth), i);
    Fstr e(entry, kListWidth);
    int32_t from = 0;
    while (from < kListWidth && entry[from] == ' ') ++from;
    // An all-blank entry drives the scan to kListWidth; the clamp keeps its length from going
    // negative and an empty line is written.
    const int32_t n = std::max(e.lenchr() - from, 0);
    MWRITA(unit, Fstr(entry + from, n), n, st);
  }
  ACLOSE(unit);
  put_result(std::to_string(count), result, length, status);
}

std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

FieldBlock::FieldBlock(char* const* texts, int32_t count) {
  for (int32_t i = 0; i < count; ++i) width = std::max(width, static_cast<int32_t>(std::strlen(texts[i])));
  // At least one field exists even for no arguments, so lengths[0] below is valid.
  const size_t n = static_cast<size_t>(std::max(count, 1));
  const size_t bytes = static_cast<size_t>(width) * n;
  if (evl_Level() >= 0) {
    fields = static_cast<char*>(evl_CheckAlloc(evl_Alloc(evl_LevelAllocs(), bytes)));
    lengths = static_cast<int32_t*>(evl_CheckAlloc(evl_Alloc(evl_LevelAllocs(), sizeof(int32_t) * n)));
  } else {
    own_.resize(bytes);
    own_lengths_.resize(n);
    fields = own_.data();
    lengths = own_lengths_.data();
  }
  // Blanks first, then the texts without their NUL: "ab" and "abcd" give width 4, the block "ab
  // abcd" and lengths 2 and 4.
  std::memset(fields, ' ', bytes);
  lengths[0] = 0;
  for (int32_t i = 0; i < count; ++i) {
    const size_t k = std::strlen(texts[i]);
    std::memcpy(fields + static_cast<size_t>(i) * static_cast<size_t>(width), texts[i], k);
    lengths[i] = static_cast<int32_t>(k);
  }
}

}  // namespace qex
