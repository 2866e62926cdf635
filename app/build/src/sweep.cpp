// The sweep: the next event point, the segments meeting there, their order around the point,
// and the node step that continues arcs through vertices or makes nodes.
#include "build/sweep.h"

#include <cmath>
#include <cstdlib>

#include "build/arctab.h"
#include "build/bldwrk.h"
#include "build/heap.h"
#include "build/labels.h"
#include "build/nodes.h"
#include "build/segtab.h"
#include "mobase/mem.h"
#include "mobase/mes.h"

// Sweeps the plane from high y to low, and from small x to large where y is equal, joining input
// segments into arcs. For each point the calls go SWPNXT, NODGET, NODSRT, NODARC: the first picks
// the point and its source, and the others share its segments through nodblk, so each needs the
// one before. NODARC puts segments that leave the point on the heap, and they come back when the
// sweep reaches their other end. Two segments may simply carry an arc through; one, or three and
// more, make a node.
NodeBlock nodblk;

namespace {

void peek_input(double& x, double& y, int32_t& eof) {
  if (!bldhok.inppek) FATAL("NO SEGMENT STREAM (SWPNXT)", -1);
  bldhok.inppek(x, y, eof);
}

// The attribute word of a slot: its own value from the input, its arc's value from the heap.
int32_t slot_value(const NodeSlot& s) { return s.source == 1 ? s.value : ARCVAL(s.arc); }

// far_flag goes in where NODGET later reads near_flag back, because the far end has become the
// near one by then.
void put_on_heap(const NodeSlot& s, int32_t arc) {
  HEPPUT(s.near, s.far, arc, s.far_flag, s.pair, s.in1, s.in2, s.length, s.side, s.sequence);
}

// Opens a new arc on an input segment that leaves the point.
void open_arc(NodeSlot& s, int32_t to_end) {
  int32_t e = 0, arc = 0;
  SEGNXT(e);
  ARCNEW(arc, s.value, -e, to_end);
  s.arc = arc;
  put_on_heap(s, arc);
}

int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// The value and kind of the node made at the current point, chosen from its slots.
void choose_node_value(const int32_t& kfilt, const int32_t& natchn, const double* point, int32_t& value,
                       int32_t& kind, int32_t& status) {
  value = 0, kind = 1;
  const int32_t n = nodblk.n;
  if (natchn != 0) {
    nat_node_value(natchn, point, value, status);
    return;
  }
  // Only slots with a flag compete. The lowest decoded id wins, a tie goes to the smallest
  // absolute sequence, and if both are equal the earlier slot stays. With no flagged slot the
  // value stays 0.
  if (kfilt == 0) {
    int32_t best = 0;
    int64_t best_id = 0;
    for (int32_t i = 1; i <= n; ++i) {
      const NodeSlot& s = nodblk.slot[i];
      if (s.near_flag == 0) continue;
      int64_t id = covid_decode(slot_value(s));
      if (best == 0 || id < best_id ||
          (id == best_id && iabs(s.sequence) < iabs(nodblk.slot[best].sequence))) {
        best = i, best_id = id;
      }
    }
    if (best) value = nodblk.slot[best].near_flag;
    return;
  }
  if (kfilt == 3 || kfilt == 9) {
    int32_t best = 0, best_score = 0;
    for (int32_t k = 1; k <= n; ++k) {
      const NodeSlot& s = nodblk.slot[nodblk.order[k]];
      // A flag adds 2 to the cover number: cover 1 with a flag scores 3 and beats cover 2 without
      // one. Only a strictly higher score replaces the best, so a tie goes to the slot that comes
      // first in angular order.
      int32_t score = covid_cover(slot_value(s)) + (s.near_flag != 0 ? 2 : 0);
      if (best == 0 || score > best_score) best = nodblk.order[k], best_score = score;
    }
    if (best) {
      value = nodblk.slot[best].near_flag;
      kind = covid_cover(slot_value(nodblk.slot[best]));
    }
    return;
  }
  for (int32_t k = 1; k <= n; ++k) {
    const NodeSlot& s = nodblk.slot[nodblk.order[k]];
    if (s.near_flag != 0 && covid_cover(slot_value(s)) == 1) {
      value = s.near_flag;
      return;
    }
  }
}

// Filter modes: segments whose keep flag is 0 leave the node step. Returns the new KNEXT, 0
// when no slot is left.
int32_t filter_slots() {
  int32_t kept = 0, sources = 0;
  int32_t order[kNodeSlots + 1];
  NodeSlot slots[kNodeSlots + 1];
  int32_t newpos[kNodeSlots + 1] = {};
  for (int32_t i = 1; i <= nodblk.n; ++i) {
    NodeSlot& s = nodblk.slot[i];
    if (s.keep == 0) {
      // A dropped input segment still goes on the heap, with arc 0, so its far end is met as an
      // event too. NODGET turns arc 0 into keep 0, and the segment is then dropped here for good.
      if (s.source == 1) put_on_heap(s, 0);
      continue;
    }
    slots[++kept] = s;
    newpos[i] = kept;
    sources |= s.source;
  }
  int32_t m = 0;
  // Renumbers the angular order to the closed-up slots. With order 3, 1, 2 and slot 1 dropped,
  // slots 2 and 3 become 1 and 2, and the order becomes 2, 1.
  for (int32_t k = 1; k <= nodblk.n; ++k)
    if (newpos[nodblk.order[k]]) order[++m] = newpos[nodblk.order[k]];
  for (int32_t i = 1; i <= kept; ++i) nodblk.slot[i] = slots[i], nodblk.order[i] = order[i];
  nodblk.n = kept;
  return kept == 0 ? 0 : sources;
}

}  // namespace

void SWPNXT(double& x, double& y, int32_t& knext) {
  knext = kSweepDone;
  double cx = 0, cy = 0;
  int32_t eof = 1;
  peek_input(cx, cy, eof);
  if (eof == 0) knext = kSweepInput;
  double hx = 0, hy = 0;
  int32_t empty = 1;
  HEPPEK(hx, hy, empty);
  if (empty == 0) {
    // Heap (3, 10) goes before input (5, 10), and (9, 12) before both. Coordinates are compared
    // without a tolerance, so segments meet only where their ends are exactly equal.
    if (knext == kSweepDone || hy > cy || (hy == cy && hx < cx)) {
      cx = hx, cy = hy, knext = kSweepHeap;
    } else if (hy == cy && hx == cx) {
      knext = kSweepBoth;
    }
  }
  if (labblk.open) {
    double lx = 0, ly = 0;
    int32_t leof = 1;
    CNTPEK(lx, ly, leof);
    // A label must come strictly first. At the same place as a segment point it waits, and a later
    // call returns it once those segments have been taken.
    if (leof == 0 && (knext == kSweepDone || ly > cy || (ly == cy && lx < cx))) {
      cx = lx, cy = ly, knext = kSweepLabel;
    }
  }
  x = cx, y = cy;
}

void NODGET(const double& x, const double& y, const int32_t& knext) {
  if (knext < 1 || knext > 3) FATAL("BAD KNEXT (NODGET)", -1);
  if (!bldhok.inpget) FATAL("NO SEGMENT STREAM (NODGET)", -1);
  int32_t n = 0;
  auto next_slot = [&]() -> NodeSlot& {
    if (++n > kNodeSlots) {
      MESINT(kNodeSlots);
      FATAL("MORE THAN %1% SEGMENTS AT A NODE (NODGET)", -1);
    }
    // Each kind of slot fills every other field itself (clearing the whole slot would cost more
    // than the rest of the gathering).
    NodeSlot& s = nodblk.slot[n];
    s.value = s.far_flag = s.arc = 0;
    s.angle = 0;
    return s;
  };
  if (knext == kSweepInput || knext == kSweepBoth) {
    for (;;) {
      NodeSlot& s = next_slot();
      bldhok.inpget(s.side, s.sequence, s.value, s.near_flag, s.far_flag, s.in1, s.in2, s.near, s.far);
      double d = std::sqrt((s.near[0] - s.far[0]) * (s.near[0] - s.far[0]) +
                           (s.near[1] - s.far[1]) * (s.near[1] - s.far[1]));
      s.length[0] = s.length[1] = d;
      s.source = 1;
      s.pair[0] = s.pair[1] = -1;
      s.keep = 1;
      double px = 0, py = 0;
      int32_t eof = 1;
      peek_input(px, py, eof);
      if (eof != 0 || px != x || py != y) break;
    }
  }
  if (knext == kSweepHeap || knext == kSweepBoth) {
    for (;;) {
      NodeSlot& s = next_slot();
      HEPGET(s.near, s.far, s.arc, s.near_flag, s.pair, s.in1, s.in2, s.length, s.side, s.sequence);
      s.source = 2;
      s.keep = s.arc != 0 ? 1 : 0;
      double hx = 0, hy = 0;
      int32_t empty = 1;
      HEPPEK(hx, hy, empty);
      if (empty != 0 || hx != x || hy != y) break;
    }
  }
  nodblk.n = n;
  nodblk.stats[(n < 5 ? n : 5) - 1][knext - 1] += 1.0f;
}

void NODSRT(const int32_t& knext) {
  const int32_t n = nodblk.n;
  if (n < 1) FATAL("NEGATIVE LNODE (NODSRT)", -1);
  for (int32_t i = 1; i <= n; ++i) nodblk.order[i] = i;
  if (n == 1) return;
  if (n == 2 && knext == kSweepBoth) return;  // the input segment is in slot 1
  for (int32_t i = 1; i <= n; ++i) {
    NodeSlot& s = nodblk.slot[i];
    double dx = s.far[0] - s.near[0], dy = s.far[1] - s.near[1];
    // Turns the direction to the far end into an angle that starts at 0 in the west and grows
    // counter-clockwise: south is pi/2, east pi, north 3pi/2. The direction (1, 1) starts as pi/4,
    // becomes 3pi/4, then 5pi/4.
    double a = (dx == 0 && dy == 0) ? 0 : std::atan2(std::fabs(dy), std::fabs(dx));
    if (dx > 0) a = kPi - a;
    if (dy > 0) a = 2 * kPi - a;
    // A heap segment lying due west counts as a full turn, so it sorts last, beside the other
    // segments that arrive from above, and not ahead of those that leave.
    if (s.source == 2 && a == 0) a = 2 * kPi;
    s.angle = a;
  }
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int32_t k = 1; k < n; ++k) {
      if (nodblk.slot[nodblk.order[k + 1]].angle < nodblk.slot[nodblk.order[k]].angle) {
        int32_t t = nodblk.order[k];
        nodblk.order[k] = nodblk.order[k + 1];
        nodblk.order[k + 1] = t;
        swapped = true;
      }
    }
  }
}

void NODARC(int32_t& knext, const int32_t& kfilt, const int32_t& maxpts, const int32_t& mode, const int32_t& natchn,
            int32_t& status) {
  status = 0;
  if (nodblk.n == 0) return;
  if (kfilt > 0) {
    knext = filter_slots();
    if (knext == 0) return;
  }
  const int32_t n = nodblk.n;

  if (n == 2) {
    NodeSlot* k1 = &nodblk.slot[nodblk.order[1]];
    NodeSlot* k2 = &nodblk.slot[nodblk.order[2]];
    if (knext == kSweepBoth && k1->source != 1) std::swap(k1, k2);  // k1 leaves, k2 arrives
    bool node = false;
    if (mode == 0 || mode == 2) {
      if (k1->near_flag != 0 || k2->near_flag != 0) node = true;
      if (!node && slot_value(*k1) != slot_value(*k2)) node = true;
    }
    if (!node && mode == 2 && (k1->pair[0] != k2->pair[1] || k2->pair[0] != k1->pair[1])) node = true;
    if (!node && knext == kSweepHeap) {
      int32_t w1 = 0, w2 = 0;
      // The two directions of an arc carry opposite numbers, so 7 and -7 are the ends of the same
      // arc: it closes on itself here and needs a node rather than a join with itself.
      if (k1->arc + k2->arc == 0) {
        node = true;
      } else {
        ARCWGT(k1->arc, w1);
        ARCWGT(k2->arc, w2);
        // The shared point counts once: with maxpts 500, weights 300 and 201 give 500 and still
        // join, while 300 and 202 make a node.
        if (w1 + w2 - 1 > maxpts) node = true;
      }
    }
    if (!node && knext == kSweepBoth) {
      int32_t w = 0;
      ARCWGT(k2->arc, w);
      if (w + 1 > maxpts) node = true;
    }
    if (!node) {
      int32_t e = 0;
      if (knext == kSweepInput) {
        // A top vertex: one arc leaves in both directions.
        open_arc(*k1, 0);
        int32_t arc2 = -k1->arc;
        SEGNXT(e);
        ARCPNT(arc2, k2->near, -e, k2->sequence);
        k2->arc = arc2;
        put_on_heap(*k2, arc2);
      } else if (knext == kSweepHeap) {
        // A bottom vertex: two open arcs become one.
        ARCPNT(k1->arc, k1->far, 1, -k1->sequence);
        ARCPNT(k1->arc, k1->near, 1, -k1->sequence);
        ARCPNT(k2->arc, k2->far, 1, -k2->sequence);
        ARCJON(k1->arc, k2->arc, k1->pair, k1->side, k1->sequence);
      } else {
        // The arc arriving in k2 leaves in k1.
        SEGNXT(e);
        ARCPNT(k2->arc, k2->far, -e, k1->sequence);
        ARCPNT(k2->arc, k2->far, -e, -k2->sequence);
        // k1 carries on the arriving arc. The number is passed on directly, because an input
        // slot's own arc is still 0.
        put_on_heap(*k1, k2->arc);
      }
      return;
    }
  }

  // A node.
  int32_t value = 0, kind = 1, node = 0;
  choose_node_value(kfilt, natchn, nodblk.slot[1].near, value, kind, status);
  NODNID(value, kind, n, node);
  for (int32_t k = 1; k <= n; ++k) {
    NodeSlot& s = nodblk.slot[nodblk.order[k]];
    if (s.source == 1) {
      open_arc(s, node);
    } else {
      ARCPNT(s.arc, s.far, node, -s.sequence);
      ARCPNT(s.arc, s.near, node, -s.sequence);
      ARCNOD(s.arc, node, s.pair, s.side, s.sequence);
    }
  }
}
