// Sorted in-memory indexes from key values to record numbers.
#include "mofeat/mtidx.h"

#include <map>

namespace {

// Keeps up to 30 maps from a double key to a record number, addressed by numbers that MTCRE hands
// out and MTCLS frees for reuse. MTSEEK stores its result in the index and MTNEXT returns it, so a
// seek must come first.
constexpr int32_t kIndexes = 30;

struct Index {
  bool used = false;
  std::map<double, int32_t> keys;
  int32_t found = 0;  // record number of the key found last
};

// Index block: the indexes by number.
struct IndexBlock {
  Index ix[kIndexes + 1];
};
IndexBlock& indexes() {
  static IndexBlock block;
  return block;
}

Index* index_of(int32_t i) {
  if (i < 1 || i > kIndexes || !indexes().ix[i].used) return nullptr;
  return &indexes().ix[i];
}

}  // namespace

void MTCRE(int32_t& index, int32_t& status) {
  for (int32_t i = 1; i <= kIndexes; ++i) {
    if (!indexes().ix[i].used) {
      indexes().ix[i] = Index{};
      indexes().ix[i].used = true;
      index = i;
      status = 0;
      return;
    }
  }
  index = 0;
  status = -1;
}

void MTADD(const int32_t& index, const double& key, const int32_t& recno, int32_t& status) {
  Index* x = index_of(index);
  if (!x) {
    status = -1;
    return;
  }
  // The first record of a key wins: adding 5.0 with record 10 and then with 20 keeps 10, and both
  // calls return status 0.
  x->keys.emplace(key, recno);
  status = 0;
}

void MTSEEK(const int32_t& index, const double& key, int32_t& found) {
  found = 0;
  Index* x = index_of(index);
  if (!x) return;
  auto it = x->keys.find(key);
  // A failed seek clears the earlier result.
  x->found = it == x->keys.end() ? 0 : it->second;
  found = it == x->keys.end() ? 0 : 1;
}

void MTNEXT(const int32_t& index, int32_t& recno) {
  Index* x = index_of(index);
  recno = x ? x->found : 0;
}

void MTCLS(const int32_t& index) {
  if (Index* x = index_of(index)) *x = Index{};
}
