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
// entries of equal keys come out in the same order; it keeps its entries with their keys in an
// array of its own, since it is the builder's busiest structure.
using Node = EventHeapBlock::Node;

// HEPCMP of two nodes.
inline int32_t compare(const Node& a, const Node& b) {
  const double dy = a.y - b.y;
  if (dy > 0) return 1;
  if (dy < 0) return -1;
  const double dx = b.x - a.x;
  if (dx > 0) return 1;
  if (dx < 0) return -1;
  return 0;
}

void heap_add(int32_t e) {
  std::vector<Node>& h = hepblk.heap;
  const Node n{segblk.e[e].key[1], segblk.e[e].key[0], e};
  try {
    if (h.empty()) h.push_back(Node{0, 0, 0});
    h.push_back(n);
  } catch (const std::bad_alloc&) {
    FATAL("HEAP FULL (HEPPUT)", -1);
  }
  // Parents move down into the hole; the entry goes where the hole stops.
  size_t p = h.size() - 1;
  while (p > 1) {
    const Node& parent = h[p / 2];
    if (compare(n, parent) <= 0) break;
    h[p] = parent;
    p /= 2;
  }
  h[p] = n;
}

const Node* heap_top() { return hepblk.heap.size() < 2 ? nullptr : &hepblk.heap[1]; }

bool heap_take(int32_t& e) {
  std::vector<Node>& h = hepblk.heap;
  if (h.size() < 2) return false;
  e = h[1].e;
  const Node x = h.back();
  h.pop_back();
  const size_t n = h.size() - 1;
  if (n == 0) return true;
  // Children move up into the hole; the last entry goes where the hole stops.
  size_t p = 1;
  for (;;) {
    size_t c = 2 * p;
    if (c > n) break;
    if (c < n && compare(h[c], h[c + 1]) < 0) ++c;
    if (compare(x, h[c]) >= 0) break;
    h[p] = h[c];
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
  std::vector<Node>().swap(hepblk.heap);
}

void HEPPUT(const double* near_pt, const double* key, const int32_t& arc, const int32_t& far_flag,
            const int32_t* pair, const int32_t* in1, const int32_t* in2, const double* length, const int32_t& side,
            const int32_t& sequence) {
  if (near_pt[0] == key[0] && near_pt[1] == key[1]) FATAL("POINT SEGMENT (HEPPUT)", -1);
  int32_t e = 0, node = 0;
  SEGPUT(e, near_pt, key, arc, far_flag, pair, in1, in2, length, side, sequence);
  heap_add(e);
  if (bldhok.tree_add) {
    bldhok.tree_add(e);
    return;
  }
  BTADD(bldws.from(hepblk.base), hepblk.tree_size, e, tree_order(), node);
  if (node <= 0) FATAL("TREE FULL (HEPPUT)", -1);
  SEGPTR(1, e, node);
}

void HEPPEK(double& x, double& y, int32_t& empty) {
  const Node* top = heap_top();
  if (!top) {
    empty = 1;
    return;
  }
  empty = 0;
  x = top->x, y = top->y;
}

void HEPGET(double* near_pt, double* far_pt, int32_t& arc, int32_t& near_flag, int32_t* pair, int32_t* in1,
            int32_t* in2, double* length, int32_t& side, int32_t& sequence) {
  int32_t e = 0, status = 0, node = 0;
  if (!heap_take(e)) FATAL("HEAP FOUND EMPTY (HEPGET)", -1);
  if (bldhok.tree_remove) {
    bldhok.tree_remove(e);
  } else {
    SEGPTR(2, e, node);
    BTRMOV(bldws.from(hepblk.base), hepblk.tree_size, e, tree_order(), node, status);
    if (status != 0) FATAL("TREE ELEMENT NOT FOUND (HEPGET)", -1);
  }
  SEGGET(e, near_pt, far_pt, arc, near_flag, pair, in1, in2, length, side, sequence);
  SEGDLT(e);
}

void HEPEND() { std::vector<Node>().swap(hepblk.heap); }
