// The string list: one growable list of blank-padded 256-character entries.
#include "qex/strlist.h"

#include <algorithm>
#include <cstring>
#include <string_view>


namespace qex {

StringList string_list;

namespace {

StringList& list() { return string_list; }

char* entry(int32_t index) { return list().buffer.data() + static_cast<size_t>(index - 1) * kListWidth; }

void fill(int32_t index, std::string_view text) {
  char* e = entry(index);
  std::memset(e, ' ', kListWidth);
  std::memcpy(e, text.data(), std::min(text.size(), static_cast<size_t>(kListWidth)));
}

std::string_view head_of(Fstr text, int32_t length) {
  return {text.data(), static_cast<size_t>(std::clamp(length, 0, text.len()))};
}

}  // namespace

void LSTGET(Fstr field, const int32_t& index) {
  field.clear();
  StringList& l = list();
  if (index < 1 || index > l.count) return;
  std::memcpy(field.data(), entry(index), static_cast<size_t>(std::min(field.len(), kListWidth)));
}

void LSTSET(Fstr text, const int32_t& index, const int32_t& length) {
  if (index < 1) return;
  StringList& l = list();
  if (index > l.count) {
    l.buffer.resize(static_cast<size_t>(index) * kListWidth, ' ');
    l.count = index;
  }
  fill(index, head_of(text, length));
}

void LSTINS(Fstr text, const int32_t& index, const int32_t& length) {
  StringList& l = list();
  if (index < 1 || index > l.count) return;
  l.buffer.insert(l.buffer.begin() + static_cast<std::ptrdiff_t>(index - 1) * kListWidth, kListWidth, ' ');
  ++l.count;
  fill(index, head_of(text, length));
}

void LSTDEL(const int32_t& index) {
  StringList& l = list();
  if (index < 1 || index > l.count) return;
  auto at = l.buffer.begin() + static_cast<std::ptrdiff_t>(index - 1) * kListWidth;
  l.buffer.erase(at, at + kListWidth);
  --l.count;
}

void LSTCLR() {
  StringList& l = list();
  l.buffer.clear();
  l.buffer.shrink_to_fit();
  l.count = 0;
}

void lstsetC(const char* text, int32_t index, int32_t length) {
  std::string_view t = text ? std::string_view(text, strnlen(text, static_cast<size_t>(std::max(length, 0))))
                            : std::string_view();
  LSTSET(Fstr(t), index, static_cast<int32_t>(t.size()));
}

void lstgetC(char* buffer, int32_t index, int32_t length) {
  if (!buffer || length < 0) return;
  LSTGET(Fstr(buffer, length), index);
  f772cee(buffer, length + 1);
}

}  // namespace qex
