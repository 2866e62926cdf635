// The polygon step: polygon words are handed from segment to segment around the node, the
// face west of the node coming from the scan-line neighbour; overlay modes then decide which
// segments stay in the build.
#include "build/nodpol.h"

#include <algorithm>

#include "build/bldwrk.h"
#include "build/heap.h"
#include "build/nodes.h"
#include "build/segtab.h"
#include "build/sweep.h"
#include "cross/cross.h"
#include "build/arctab.h"
#include "mobase/mem.h"
#include "mobase/mes.h"

namespace {

int32_t probe_entry = 0;

// Order of the probe against an active segment: -1 when the probe point lies west of it.
// A segment through the point counts as west of the probe.
int32_t probe_order(const int32_t& a, const int32_t& b) {
  if (a == b) return 0;
  bool a_probe = a == probe_entry;
  int32_t seg = a_probe ? b : a;
  double pk[2], pn[2], k[2], nr[2];
  SEGKEY(probe_entry, pk, pn);
  SEGKEY(seg, k, nr);
  double x = 0, y = 0;
  int32_t side = 0;
  if (pk[0] < std::min(k[0], nr[0])) {
    side = -1;
  } else if (pk[0] > std::max(k[0], nr[0])) {
    side = 1;
  } else {
    CROSS(pk[0], pk[1], pk[0], pk[1], nr[0], nr[1], k[0], k[1], x, y, side);
    if (side == 0) side = 1;
  }
  return a_probe ? side : -side;
}

// The entry held by a tree node.
int32_t entry_of(int32_t node) {
  int32_t prev = 0, entry = 0;
  BTPREV(bldws.from(hepblk.base), hepblk.tree_size, node, prev);
  BTWALK(bldws.from(hepblk.base), hepblk.tree_size, prev, entry);
  return prev == node ? entry : 0;
}

int32_t merge(int32_t own, int32_t handed) {
  if (own == -1) return handed;
  if (handed == -1 || handed == own) return own;
  return bldhok.polmrg ? bldhok.polmrg(own, handed) : own;
}

// Hands one pair kind around the node, starting with the face west of it.
template <typename Pair>
void hand_round(int32_t west, Pair pair_of) {
  int32_t cur = west;
  for (int32_t k = 1; k <= nodblk.n; ++k) {
    int32_t* p = pair_of(nodblk.slot[nodblk.order[k]]);
    p[1] = merge(p[1], cur);  // the face before a segment (clockwise) is on its right
    if (p[0] == -1) p[0] = p[1];
    cur = p[0];
  }
}

}  // namespace

void HEPNBR(const double& x, const double& y, int32_t& entry) {
  entry = 0;
  const double pt[2] = {x, y};
  const double len[2] = {0, 0};
  const int32_t zero[2] = {0, 0};
  int32_t e = 0, node = 0, status = 0;
  SEGPUT(e, pt, pt, 0, 0, zero, zero, zero, len, 0, 0);
  probe_entry = e;
  BTADD(bldws.from(hepblk.base), hepblk.tree_size, e, probe_order, node);
  if (node <= 0) FATAL("TREE FULL (HEPNBR)", -1);
  int32_t prev = 0;
  BTPREV(bldws.from(hepblk.base), hepblk.tree_size, node, prev);
  if (prev) entry = entry_of(prev);
  BTRMOV(bldws.from(hepblk.base), hepblk.tree_size, e, probe_order, node, status);
  if (status != 0) FATAL("TREE ELEMENT NOT FOUND (HEPNBR)", -1);
  SEGDLT(e);
  probe_entry = 0;
}

int32_t ovrcmb(int32_t p1, int32_t p2) {
  int32_t a = p1 == 1 ? 99 : p1, b = p2 == 1 ? 99 : p2;
  int32_t c = std::max(a, b);
  return c < 100 ? 1 : c;
}

void OVRNBR(const double& x, const double& y, int32_t& entry, int32_t& combined) {
  HEPNBR(x, y, entry);
  combined = 1;
  if (entry) {
    const ActiveSegment& s = segblk.e[entry];
    combined = ovrcmb(s.in1[1] == -1 ? 1 : s.in1[1], s.in2[1] == -1 ? 1 : s.in2[1]);
  }
}

int32_t ovrkep(int32_t mode, int32_t s, int32_t l1, int32_t r1, int32_t l2, int32_t r2) {
  bool drop = false;
  switch (mode) {
    case 2:
      drop = (s == 2 && l1 == 1 && r1 == 1) || (s == 1 && l2 == 1 && r2 == 1) || (s == 2 && l2 == 1 && r2 == 1);
      break;
    case 3: drop = s == 1 && l2 == r2 && l2 != 1; break;
    case 5: drop = (s == 1 && l2 == 1 && r2 == 1) || (s == 2 && l2 == 1 && r2 == 1); break;
    case 6: drop = s == 2 && l1 == 1 && r1 == 1; break;
    case 7: drop = s == 1 && l2 != 1 && r2 != 1; break;
    case 8:
      drop = (s == 1 && l2 != 1 && r2 != 1) || (s == 2 && l1 == 1 && r1 == 1) || (s == 2 && l2 == 1 && r2 == 1);
      break;
    case 9: drop = (s == 1 && l2 == r2 && l2 != 1) || (s == 2 && (l2 == 1 || r2 == 1) && l1 == r1 && l1 != 1); break;
    case 10: drop = l1 >= 100 && r1 >= 100; break;
    default: break;  // modes 1 and 4 keep every segment
  }
  return drop ? 0 : 1;
}

void NODPOL(const int32_t& mode) {
  const int32_t n = nodblk.n;
  if (n < 1) return;
  // Border segments: a segment whose side code names its left polygon needs a neighbour
  // that continues the border.
  for (int32_t k = 1; k <= n; ++k) {
    const NodeSlot& s = nodblk.slot[nodblk.order[k]];
    const NodeSlot& next = nodblk.slot[nodblk.order[k % n + 1]];
    if (s.side < 0 && s.pair[0] == -1) {
      if (next.side < 1) FATAL("Mismatch of border segments (NODPOL)", -1);
      if (next.pair[1] != -1) FATAL("Inconsistent polygon Ids (NODPOL)", -1);
    }
  }
  const double* pt = nodblk.slot[1].near;
  int32_t west = 0, combined = 1;
  if (mode == 10)
    OVRNBR(pt[0], pt[1], west, combined);
  else
    HEPNBR(pt[0], pt[1], west);
  const ActiveSegment* w = west ? &segblk.e[west] : nullptr;
  auto east_of = [&](const int32_t* stored) { return w && stored[1] != -1 ? stored[1] : 1; };
  // In mode 10 the builder's polygon words are the combined polygons of the two coverages.
  hand_round(mode == 10 ? combined : (w ? east_of(w->pair) : 1), [](NodeSlot& s) { return s.pair; });
  if (mode > 0) {
    hand_round(w ? east_of(w->in1) : 1, [](NodeSlot& s) { return s.in1; });
    hand_round(w ? east_of(w->in2) : 1, [](NodeSlot& s) { return s.in2; });
  }
  for (int32_t k = 1; k <= n; ++k) {
    NodeSlot& s = nodblk.slot[nodblk.order[k]];
    if (s.source == 2) {
      s.keep = s.arc != 0 ? 1 : 0;
      continue;
    }
    int32_t l1 = s.in1[0], r1 = s.in1[1], l2 = s.in2[0], r2 = s.in2[1];
    if (mode == 10) l1 = ovrcmb(l1, l2), r1 = ovrcmb(r1, r2);
    s.keep = ovrkep(mode, covid_cover(s.value), l1, r1, l2, r2);
  }
}
