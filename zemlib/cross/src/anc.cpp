// The ancestor table: singly linked lists of signed values in one table of records.
//
// Record layout: (value, next). A head record whose next word is kEmpty holds no value, so
// the value 0 (the first input segment's sequence number) is stored like any other.
#include "cross/anc.h"
#include "cross/crsfail.h"

#include <algorithm>
#include <new>
#include <vector>

#include "mobase/mes.h"

AncestorBlock ancblk;

namespace {

constexpr int32_t kEmpty = -1;

[[noreturn]] void fail(const char* routine, const char* text) { cross_fail(routine, text); }

inline void get(int32_t rec, int32_t* w, const char* routine) {
  if (rec < 1 || rec > ancblk.highest || static_cast<size_t>(rec) >= ancblk.records.size())
    fail(routine, "Corrupted Ancestor Table.");
  const AncestorBlock::Record& r = ancblk.records[static_cast<size_t>(rec)];
  w[0] = r.value, w[1] = r.next;
}

inline void put(int32_t rec, int32_t value, int32_t next, const char* routine) {
  std::vector<AncestorBlock::Record>& r = ancblk.records;
  if (static_cast<size_t>(rec) >= r.size()) {
    try {
      r.resize(std::max<size_t>(2 * r.size(), static_cast<size_t>(rec) + 1024));
    } catch (const std::bad_alloc&) {
      fail(routine, "Unable to allocate virtual memory.");
    }
  }
  r[static_cast<size_t>(rec)] = AncestorBlock::Record{value, next};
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
inline int64_t order_of(int32_t v) {
  const int64_t m = v < 0 ? -int64_t{v} : int64_t{v};
  return 2 * m + (v < 0 ? 1 : 0);
}

// Adds v to the sorted values; false when they hold it already.
bool add_value(std::vector<int32_t>& values, int32_t v) {
  const int64_t k = order_of(v);
  if (!values.empty()) {
    const int64_t last = order_of(values.back());
    if (last == k) return false;
    if (last > k) {
      // Mostly the value before the last one: a segment that continues an arc comes in after
      // the arc's newest segment, which is its own next one.
      const size_t n = values.size();
      if (n >= 2) {
        const int64_t before = order_of(values[n - 2]);
        if (before == k) return false;
        if (before < k) {
          values.insert(values.end() - 1, v);
          return true;
        }
      }
      auto at = std::lower_bound(values.begin(), values.end(), k,
                                 [](int32_t x, int64_t key) { return order_of(x) < key; });
      if (*at == v) return false;
      values.insert(at, v);
      return true;
    }
  }
  values.push_back(v);
  return true;
}

AncestorBlock::Tail& tail(int32_t head) { return ancblk.tails[static_cast<size_t>(head)]; }

// Gives a released list's value vector back to the spares, its room kept.
void release_values(AncestorBlock::Tail& t) {
  t.values.clear();
  if (t.values.capacity() > 0) {
    ancblk.spare.push_back(std::move(t.values));
    t.values = std::vector<int32_t>();
  }
}

void check_head(int32_t head, const char* routine) {
  if (!ancblk.live || head < 1 || head > ancblk.highest || head == ancblk.free_head)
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
  ancblk = AncestorBlock{};
  ancblk.live = true;
}

void ANCPTR(int32_t& head) {
  if (!ancblk.live) fail("ANCPTR", "Corrupted Ancestor Table.");
  head = take();
  put(head, 0, kEmpty, "ANCPTR");
  try {
    if (static_cast<size_t>(head) >= ancblk.tails.size()) ancblk.tails.resize(2 * static_cast<size_t>(head) + 64);
  } catch (const std::bad_alloc&) {
    fail("ANCPTR", "Unable to allocate virtual memory.");
  }
  AncestorBlock::Tail& t = tail(head);
  t.last = t.last_value = 0;
  release_values(t);
  if (!ancblk.spare.empty()) {
    t.values = std::move(ancblk.spare.back());
    ancblk.spare.pop_back();
  }
}

void ANCADD(const int32_t& head, const int32_t& value) {
  check_head(head, "ANCADD");
  AncestorBlock::Tail& t = tail(head);
  try {
    if (!add_value(t.values, value)) return;
  } catch (const std::bad_alloc&) {
    fail("ANCADD", "Unable to allocate virtual memory.");
  }
  if (t.last == 0) {
    put(head, value, 0, "ANCADD");
  } else {
    const int32_t rec = take();
    put(rec, value, 0, "ANCADD");
    put(t.last, t.last_value, rec, "ANCADD");
    t.last = rec;
    t.last_value = value;
    return;
  }
  t.last = head;
  t.last_value = value;
}

void ANCGET(const int32_t& head, const int32_t& max, int32_t* list, int32_t& n) {
  check_head(head, "ANCGET");
  n = 0;
  int32_t last = head;
  walk(head, "ANCGET", [&](int32_t rec, const int32_t* r) {
    if (n >= max) cross_fail("ANCGET", "Ancestor list greater than %1% long.", &max);
    list[n++] = r[0];
    last = rec;
    return true;
  });
  // Release the list, head included, to the front of the free list.
  int32_t w[2];
  get(last, w, "ANCGET");
  put(last, w[0], ancblk.free_head, "ANCGET");
  ancblk.free_head = head;
  AncestorBlock::Tail& t = tail(head);
  t.last = t.last_value = 0;
  release_values(t);
}

void ANCNEG(const int32_t& head) {
  check_head(head, "ANCGET");
  walk(head, "ANCGET", [&](int32_t rec, const int32_t* r) {
    put(rec, -r[0], r[1], "ANCGET");
    return true;
  });
  // Negation keeps the magnitudes; of a value held with both signs, the order of the two
  // changes.
  AncestorBlock::Tail& t = tail(head);
  t.last_value = -t.last_value;
  std::vector<int32_t>& v = t.values;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i + 1 < v.size() && v[i + 1] == -v[i]) {
      ++i;
      continue;
    }
    v[i] = -v[i];
  }
}

void ANCCPY(const int32_t& source, const int32_t& target, const int32_t& mode) {
  int32_t list[kAncestorMax];
  int32_t n = 0;
  ANCGET(source, kAncestorMax, list, n);
  if (mode == 2) ANCNEG(target);
  int32_t factor = mode == 1 ? -1 : 1;
  for (int32_t i = 0; i < n; ++i) ANCADD(target, list[i] * factor);
}

void ANCEND() { ancblk = AncestorBlock{}; }
