// The ancestor table: singly linked lists of signed values in one memory channel.
//
// Record layout: (value, next). A head record whose next word is kEmpty holds no value, so
// the value 0 (the first input segment's sequence number) is stored like any other.
#include "cross/anc.h"

#include <algorithm>

#include "mobase/mem.h"
#include "mobase/mes.h"

AncestorBlock ancblk;

namespace {

constexpr int32_t kEmpty = -1;

[[noreturn]] void fail(const char* routine, const char* text) {
  MESRTN(routine);
  FATAL(text, -1);
}

void get(int32_t rec, int32_t* w, const char* routine) {
  int32_t status = -1;
  if (rec >= 1 && rec <= ancblk.highest) MEMGET(ancblk.channel, rec, w, status);
  if (status != 0) fail(routine, "Corrupted Ancestor Table.");
}

void put(int32_t rec, int32_t value, int32_t next, const char* routine) {
  int32_t w[2] = {value, next}, status = 0;
  MEMPUT(ancblk.channel, rec, w, status);
  if (status != 0) fail(routine, "Unable to allocate virtual memory.");
}

// A record for a new list element or head: the free head, else a new record.
int32_t take() {
  int32_t rec = ancblk.free_head;
  if (rec != 0) {
    int32_t w[2];
    get(rec, w, "ANCPTR");
    if (w[1] < 0 || w[1] > ancblk.highest) fail("ANCPTR", "Corrupted Ancestor Table.");
    ancblk.free_head = w[1];
  } else {
    rec = ++ancblk.highest;
  }
  return rec;
}

// Where a value sorts among a list's values: by magnitude, then negative after positive.
int64_t order_of(int32_t v) {
  const int64_t m = v < 0 ? -int64_t{v} : int64_t{v};
  return 2 * m + (v < 0 ? 1 : 0);
}

// Adds v to the sorted values; false when they hold it already.
bool add_value(std::vector<int32_t>& values, int32_t v) {
  const int64_t k = order_of(v);
  if (values.empty() || order_of(values.back()) < k) {
    values.push_back(v);
    return true;
  }
  auto at = std::lower_bound(values.begin(), values.end(), k,
                             [](int32_t x, int64_t key) { return order_of(x) < key; });
  if (at != values.end() && *at == v) return false;
  values.insert(at, v);
  return true;
}

void check_head(int32_t head, const char* routine) {
  if (ancblk.channel < 0 || head < 1 || head > ancblk.highest || head == ancblk.free_head)
    fail(routine, "Bad Pointer.");
}

// Follows a list; calls f(rec, words) for each record holding a value. A chain that leaves
// the table or runs longer than the table is corrupt.
template <typename F>
void walk(int32_t head, const char* routine, F f) {
  int32_t w[2];
  get(head, w, routine);
  if (w[1] == kEmpty) return;
  int32_t rec = head;
  for (int32_t steps = 0;; ++steps) {
    if (steps > ancblk.highest) fail(routine, "Corrupted Ancestor Table.");
    if (!f(rec, w)) return;
    if (w[1] == 0) return;
    if (w[1] < 0) fail(routine, "Corrupted Ancestor Table.");
    rec = w[1];
    get(rec, w, routine);
  }
}

}  // namespace

void ANCINI() {
  int32_t status = 0;
  if (ancblk.channel >= 0) MEMDEL(ancblk.channel);
  ancblk = AncestorBlock{};
  MEMCRE(2, ancblk.channel, status);
  if (status != 0) {
    ancblk.channel = -1;
    fail("ANCINI", "Unable to allocate virtual memory.");
  }
}

void ANCPTR(int32_t& head) {
  if (ancblk.channel < 0) fail("ANCPTR", "Corrupted Ancestor Table.");
  head = take();
  put(head, 0, kEmpty, "ANCPTR");
  ancblk.tails[head] = AncestorBlock::Tail{};
}

namespace {

// The tail of a list, built by one walk the first time it is needed.
AncestorBlock::Tail& tail_of(int32_t head, const char* routine) {
  auto it = ancblk.tails.find(head);
  if (it != ancblk.tails.end()) return it->second;
  AncestorBlock::Tail t;
  walk(head, routine, [&](int32_t rec, const int32_t* r) {
    t.last = rec;
    add_value(t.values, r[0]);
    return true;
  });
  return ancblk.tails.emplace(head, std::move(t)).first->second;
}

}  // namespace

void ANCADD(const int32_t& head, const int32_t& value) {
  check_head(head, "ANCADD");
  AncestorBlock::Tail& t = tail_of(head, "ANCADD");
  if (t.last == 0) {
    put(head, value, 0, "ANCADD");
    t.last = head;
    add_value(t.values, value);
    return;
  }
  if (!add_value(t.values, value)) return;
  int32_t w[2];
  get(t.last, w, "ANCADD");
  int32_t rec = take();
  put(rec, value, 0, "ANCADD");
  put(t.last, w[0], rec, "ANCADD");
  t.last = rec;
}

void ANCGET(const int32_t& head, const int32_t& max, int32_t* list, int32_t& n) {
  check_head(head, "ANCGET");
  n = 0;
  int32_t last = head;
  walk(head, "ANCGET", [&](int32_t rec, const int32_t* r) {
    if (n >= max) {
      MESINT(max);
      fail("ANCGET", "Ancestor list greater than %1% long.");
    }
    list[n++] = r[0];
    last = rec;
    return true;
  });
  // Release the list, head included, to the front of the free list.
  int32_t w[2];
  get(last, w, "ANCGET");
  put(last, w[0], ancblk.free_head, "ANCGET");
  ancblk.free_head = head;
  ancblk.tails.erase(head);
}

void ANCNEG(const int32_t& head) {
  check_head(head, "ANCGET");
  walk(head, "ANCGET", [&](int32_t rec, const int32_t* r) {
    put(rec, -r[0], r[1], "ANCGET");
    return true;
  });
  ancblk.tails.erase(head);
}

void ANCCPY(const int32_t& source, const int32_t& target, const int32_t& mode) {
  int32_t list[kAncestorMax];
  int32_t n = 0;
  ANCGET(source, kAncestorMax, list, n);
  if (mode == 2) ANCNEG(target);
  int32_t factor = mode == 1 ? -1 : 1;
  for (int32_t i = 0; i < n; ++i) ANCADD(target, list[i] * factor);
}

void ANCEND() {
  if (ancblk.channel >= 0) MEMDEL(ancblk.channel);
  ancblk = AncestorBlock{};
}
