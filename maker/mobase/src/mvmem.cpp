// Multi-value memory.
#include "mobase/mvmem.h"

#include <cstddef>
#include <map>
#include <vector>

namespace {

// Stores word lists with a tag under a handle and a position counted from 1. MVCREAT hands out the
// handle that the other calls look up through find, and MVDEL drops the store with its entries.
// Positions may be filled in any order; the present flag tells written ones from gaps.
struct Entry {
  bool present = false;
  int32_t tag = 0;
  std::vector<int32_t> words;
};

struct MultiValueBlock {
  std::map<int32_t, std::vector<Entry>> stores;
  int32_t next = 1;
};

MultiValueBlock& mv() {
  static MultiValueBlock b;
  return b;
}

std::vector<Entry>* find(int32_t handle) {
  auto it = mv().stores.find(handle);
  return it == mv().stores.end() ? nullptr : &it->second;
}

}  // namespace

void MVCREAT(int32_t& handle, int32_t& status) {
  handle = mv().next++;
  // Indexing the map creates the empty store, so find succeeds before the first MVPUT.
  mv().stores[handle];
  status = 0;
}

void MVPUT(const int32_t& handle, const int32_t& n, const int32_t& tag, const int32_t& nwords,
           const int32_t* words, int32_t& status) {
  std::vector<Entry>* s = find(handle);
  if (!s || n < 1 || nwords < 0 || (nwords > 0 && !words)) {
    status = -1;
    return;
  }
  // Writing position 3 of an empty store makes three entries; 1 and 2 stay not present, so MVGET
  // refuses them while MVCNT returns 3.
  if (static_cast<size_t>(n) > s->size()) s->resize(static_cast<size_t>(n));
  Entry& e = (*s)[static_cast<size_t>(n) - 1];
  e.present = true;
  e.tag = tag;
  e.words.assign(words, words + nwords);
  status = 0;
}

void MVGET(const int32_t& handle, const int32_t& n, int32_t& tag, const int32_t& capacity, int32_t* words,
           int32_t& nwords, int32_t& status) {
  std::vector<Entry>* s = find(handle);
  if (!s || n < 1 || static_cast<size_t>(n) > s->size() || !(*s)[static_cast<size_t>(n) - 1].present) {
    status = -1;
    return;
  }
  const Entry& e = (*s)[static_cast<size_t>(n) - 1];
  tag = e.tag;
  nwords = static_cast<int32_t>(e.words.size());
  // A negative capacity counts as 0. With 5 words stored and capacity 3, three are copied, nwords
  // is 5 and status is -2, so the caller can retry with a larger buffer.
  int32_t give = capacity < nwords ? (capacity < 0 ? 0 : capacity) : nwords;
  for (int32_t i = 0; i < give; ++i) words[i] = e.words[static_cast<size_t>(i)];
  status = give < nwords ? -2 : 0;
}

void MVDEL(const int32_t& handle) { mv().stores.erase(handle); }

int32_t MVCNT(const int32_t& handle) {
  std::vector<Entry>* s = find(handle);
  return s ? static_cast<int32_t>(s->size()) : 0;
}
