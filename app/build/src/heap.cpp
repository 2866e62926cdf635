// The event heap: active entries ordered by their far ends, each also a node of the
// active-segment tree ordered across the scan line by the caller's comparison.
#include "build/heap.h"

#include <new>

#include "build/bldwrk.h"
#include "build/segtab.h"
#include "mobase/mem.h"
#include "mobase/mes.h"

EventHeapBlock hepblk;

namespace {

// The heap works as a binary heap of the base library does, sifting through a hole, so that
// entries of equal keys come out in the same order; it keeps its entries in an array of its
// own, since it is the builder's busiest structure.
void heap_add(int32_t e) {
  std::vector<int32_t>& h = hepblk.heap;
  try {
    if (h.empty()) h.push_back(0);
    h.push_back(e);
  } catch (const std::bad_alloc&) {
    FATAL("HEAP FULL (HEPPUT)", -1);
  }
  // Parents move down into the hole; the entry goes where the hole stops.
  size_t p = h.size() - 1;
  while (p > 1) {
    const int32_t parent = h[p / 2];
    if (HEPCMP(e, parent) <= 0) break;
    h[p] = parent;
    p /= 2;
  }
  h[p] = e;
}

bool heap_top(int32_t& e) {
  if (hepblk.heap.size() < 2) return false;
  e = hepblk.heap[1];
  return true;
}

bool heap_take(int32_t& e) {
  std::vector<int32_t>& h = hepblk.heap;
  if (h.size() < 2) return false;
  e = h[1];
  const int32_t x = h.back();
  h.pop_back();
  const size_t n = h.size() - 1;
  if (n == 0) return true;
  // Children move up into the hole; the last entry goes where the hole stops.
  size_t p = 1;
  for (;;) {
    size_t c = 2 * p;
    if (c > n) break;
    int32_t child = h[c];
    if (c < n && HEPCMP(child, h[c + 1]) < 0) child = h[++c];
    if (HEPCMP(x, child) >= 0) break;
    h[p] = child;
    p = c;
  }
  h[p] = x;
  return true;
}

BtCompare tree_order() {
  if (!bldhok.komtre) FATAL("NO SEGMENT COMPARISON (HEPPUT)", -1);
  return bldhok.komtre;
}

}  // namespace

int32_t HEPCMP(const int32_t& e1, const int32_t& e2) {
  // The key points straight from the table (as SEGKEY gives them, with its check).
  if (e1 < 1 || e1 > kActiveCapacity || e2 < 1 || e2 > kActiveCapacity) FATAL("BAD JPTR (SEGKEY)", -1);
  const double* k1 = segblk.e[e1].key;
  const double* k2 = segblk.e[e2].key;
  double dy = k1[1] - k2[1];
  if (dy > 0) return 1;
  if (dy < 0) return -1;
  double dx = k2[0] - k1[0];
  if (dx > 0) return 1;
  if (dx < 0) return -1;
  return 0;
}

void HEPINI(const int32_t& base, const int32_t& size) {
  hepblk.nmax = (size - 2) / 5;
  hepblk.base = base;
  hepblk.tree_size = 4 * hepblk.nmax;
  if (base < 1 || hepblk.nmax < 1 || base - 1 + hepblk.tree_size > kWorkWords) FATAL("BAD HEAP AREA (HEPINI)", -1);
  SEGINI();
  BTINIT(bldws.from(base), hepblk.tree_size);
  std::vector<int32_t>().swap(hepblk.heap);
}

void HEPPUT(const double* near_pt, const double* key, const int32_t& arc, const int32_t& far_flag,
            const int32_t* pair, const int32_t* in1, const int32_t* in2, const double* length, const int32_t& side,
            const int32_t& sequence) {
  if (near_pt[0] == key[0] && near_pt[1] == key[1]) FATAL("POINT SEGMENT (HEPPUT)", -1);
  int32_t e = 0, node = 0;
  SEGPUT(e, near_pt, key, arc, far_flag, pair, in1, in2, length, side, sequence);
  heap_add(e);
  BTADD(bldws.from(hepblk.base), hepblk.tree_size, e, tree_order(), node);
  if (node <= 0) FATAL("TREE FULL (HEPPUT)", -1);
  SEGPTR(1, e, node);
}

void HEPPEK(double& x, double& y, int32_t& empty) {
  int32_t e = 0;
  if (!heap_top(e)) {
    empty = 1;
    return;
  }
  empty = 0;
  double key[2], near_pt[2];
  SEGKEY(e, key, near_pt);
  x = key[0], y = key[1];
}

void HEPGET(double* near_pt, double* far_pt, int32_t& arc, int32_t& near_flag, int32_t* pair, int32_t* in1,
            int32_t* in2, double* length, int32_t& side, int32_t& sequence) {
  int32_t e = 0, status = 0, node = 0;
  if (!heap_take(e)) FATAL("HEAP FOUND EMPTY (HEPGET)", -1);
  SEGPTR(2, e, node);
  BTRMOV(bldws.from(hepblk.base), hepblk.tree_size, e, tree_order(), node, status);
  if (status != 0) FATAL("TREE ELEMENT NOT FOUND (HEPGET)", -1);
  SEGGET(e, near_pt, far_pt, arc, near_flag, pair, in1, in2, length, side, sequence);
  SEGDLT(e);
}

void HEPEND() { std::vector<int32_t>().swap(hepblk.heap); }
