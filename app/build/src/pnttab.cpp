// point_table: fixed records of one point each, chained into per-arc lists, with a free list.
#include <cstdint>

#include "build/arctab.h"
#include "build/bldwrk.h"
#include "mobase/mes.h"

// Stores points in fixed records whose next links serve both the point lists and the free list.
// PNTINI must run first to chain the records; PNTPUT then takes one from the free list's head and
// PNTDEL puts one back there. Pointers are 1-based word offsets, and 0 ends a list.
PointTableBlock pntblk;

namespace {

// Record index of a valid pointer (1, 7, 13, ...), or -1.
int32_t index_of(int32_t p) {
  if (p < 1 || p > kPointLimit || (p - 1) % kPointWords != 0) return -1;
  return (p - 1) / kPointWords;
}

}  // namespace

void PNTINI() {
  pntblk.inuse = 0;
  pntblk.capacity = kPointCapacity;
  // Record 0 links to pointer 7, record 1 to 13, and the last one holds 0.
  for (int32_t i = 0; i < kPointCapacity; ++i) pntblk.next[i] = i + 1 < kPointCapacity ? (i + 1) * kPointWords + 1 : 0;
  pntblk.head = 1;
}

void PNTPUT(int32_t& p, const double* point, const int32_t& next) {
  p = pntblk.head;
  if (p == 0) {
    if (bldhok.before_error) bldhok.before_error();
    ERROR("Software limit encountered./& Too many points in a scan line (PNTPUT)", -1);
    FATAL("BAD FREE LIST (PNTPUT)", -1);
  }
  int32_t i = index_of(p);
  if (i < 0) FATAL("BAD FREE LIST (PNTPUT)", -1);
  if (next != 0 && index_of(next) < 0) FATAL("BAD NEXT POINTER (PNTPUT)", -1);
  pntblk.head = pntblk.next[i];
  pntblk.inuse += 1;
  pntblk.next[i] = next;
  pntblk.xy[i][0] = point[0];
  pntblk.xy[i][1] = point[1];
}

void PNTGET(const int32_t& p, double* point, int32_t& next) {
  int32_t i = index_of(p);
  if (i < 0) FATAL("BAD JPTR (PNTGET)", -1);
  point[0] = pntblk.xy[i][0];
  point[1] = pntblk.xy[i][1];
  next = pntblk.next[i];
}

void PNTDEL(const int32_t& p) {
  int32_t i = index_of(p);
  if (i < 0) FATAL("BAD JPTR (PNTDEL)", -1);
  pntblk.next[i] = pntblk.head;
  pntblk.head = p;
  pntblk.inuse -= 1;
}

// Turns the links in place: list 1, 7, 13 with tail 0 becomes 13, 7, 1. A nonzero tail is what the
// old head links to afterwards, and an empty list returns tail itself.
void PNTREV(const int32_t& head, int32_t& newhead, const int32_t& tail) {
  int32_t prev = tail, p = head;
  for (int32_t steps = 0; p != 0; ++steps) {
    int32_t i = index_of(p);
    // More steps than there are records means the chain loops.
    if (i < 0 || steps >= kPointCapacity) FATAL("BAD JPTR (PNTREV)", -1);
    int32_t next = pntblk.next[i];
    pntblk.next[i] = prev;
    prev = p;
    p = next;
  }
  newhead = prev;
}

double PNTSTA(const int32_t& code) {
  if (code == 1) return pntblk.inuse;
  if (code == 2) return pntblk.capacity;
  return 0;
}
