// The string list: a growable list of 256-character entries, each kept as its text without
// its ending blanks.
#include "qex/strlist.h"

#include <algorithm>
#include <cstring>
#include <string_view>


namespace qex {

// Keeps a 1-based list of strings in one shared object. Entries are stored without ending blanks,
// and the blanks come back when an entry is copied out to a fixed-width field. The count always
// has to equal the size of the entry vector, so the routines that add or remove entries change
// both together.
StringList string_list;

namespace {

StringList& list() { return string_list; }

std::string_view head_of(Fstr text, int32_t length) {
  return {text.data(), static_cast<size_t>(std::clamp(length, 0, text.len()))};
}

}  // namespace

void StringList::put(int32_t i, std::string_view text) {
  // The cut to the list width comes before the blanks are trimmed, and padded relies on it: its
  // fill length would wrap round for a longer entry.
  text = text.substr(0, std::min(text.size(), static_cast<size_t>(kListWidth)));
  const size_t end = text.find_last_not_of(' ');
  std::string& e = entries[static_cast<size_t>(i - 1)];
  e.assign(text.data(), end == std::string_view::npos ? 0 : end + 1);
  // A text written over a longer one keeps no room it does not use.
  if (e.capacity() > 2 * e.size() + 32) e.shrink_to_fit();
}

void StringList::padded(int32_t i, char* out) const {
  const std::string& e = entries[static_cast<size_t>(i - 1)];
  std::memcpy(out, e.data(), e.size());
  std::memset(out + e.size(), ' ', kListWidth - e.size());
}

void StringList::keep(int32_t n) {
  // Can only shorten the list; a larger n leaves it unchanged and a negative one empties it.
  count = std::clamp(n, 0, count);
  entries.resize(static_cast<size_t>(count));
}

void LSTGET(Fstr field, const int32_t& index) {
  field.clear();
  StringList& l = list();
  if (index < 1 || index > l.count) return;
  const std::string& e = l.entries[static_cast<size_t>(index - 1)];
  std::memcpy(field.data(), e.data(), std::min(e.size(), static_cast<size_t>(field.len())));
}

void LSTSET(Fstr text, const int32_t& index, const int32_t& length) {
  if (index < 1) return;
  StringList& l = list();
  // Writing past the end grows the list: with 3 entries, setting index 6 leaves 4 and 5 empty.
  if (index > l.count) {
    l.entries.resize(static_cast<size_t>(index));
    l.count = index;
  }
  l.put(index, head_of(text, length));
}

void LSTINS(Fstr text, const int32_t& index, const int32_t& length) {
  StringList& l = list();
  // Inserts only before an existing entry, so index count + 1 is ignored; LSTSET is the way to
  // append.
  if (index < 1 || index > l.count) return;
  l.entries.emplace(l.entries.begin() + (index - 1));
  ++l.count;
  l.put(index, head_of(text, length));
}

void LSTDEL(const int32_t& index) {
  StringList& l = list();
  if (index < 1 || index > l.count) return;
  l.entries.erase(l.entries.begin() + (index - 1));
  --l.count;
}

void LSTCLR() {
  StringList& l = list();
  l.entries.clear();
  l.entries.shrink_to_fit();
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
  // The size passed is one more than the text length, so the caller's buffer needs length + 1
  // bytes.
  f772cee(buffer, length + 1);
}

}  // namespace qex
