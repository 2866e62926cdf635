// active_segment_table: fixed entries with a free list; an entry reads back turned round.
#include "build/segtab.h"

#include "build/bldwrk.h"

#include "mobase/mes.h"

// Keeps the segments that the sweep has open, in entries numbered from 1 so that 0 can mean none.
// SEGINI chains all entries into a free list, SEGPUT takes its head and SEGDLT returns an entry
// there. A segment is stored as seen from its other end, so SEGGET can hand it straight to the
// node where it finishes.
ActiveSegmentBlock segblk;

namespace {

ActiveSegment& entry(int32_t e, const char* message) {
  if (e < 1 || e > kActiveCapacity) FATAL(message, -1);
  return segblk.e[e];
}

}  // namespace

void SEGINI() {
  for (int32_t i = 1; i <= kActiveCapacity; ++i) {
    segblk.e[i] = ActiveSegment{};
    segblk.e[i].link = i < kActiveCapacity ? i + 1 : 0;
  }
  segblk.head = 1;
  segblk.inuse = 0;
}

// Swaps and negates what depends on direction: pair (4, 9) is stored as (9, 4), side 1 as -1 and
// sequence 3 as -3. The two lengths change places as well.
void SEGPUT(int32_t& e, const double* near_pt, const double* key, const int32_t& arc, const int32_t& far_flag,
            const int32_t* pair, const int32_t* in1, const int32_t* in2, const double* length, const int32_t& side,
            const int32_t& sequence) {
  e = segblk.head;
  if (e == 0) {
    if (bldhok.before_error) bldhok.before_error();
    ERROR("Software limit encountered./& Too many arcs in a scan line (SEGPUT)", -1);
    FATAL("BAD FREE LIST (SEGPUT)_", -1);
  }
  if (e < 0 || e > kActiveCapacity) FATAL("BAD FREE LIST (SEGPUT)_", -1);
  ActiveSegment& s = segblk.e[e];
  // The link has to be read here, before it is cleared below.
  segblk.head = s.link;
  segblk.inuse += 1;
  s.key[0] = key[0], s.key[1] = key[1];
  s.near[0] = near_pt[0], s.near[1] = near_pt[1];
  double* ends = segblk.ends[e];
  ends[0] = key[0], ends[1] = key[1], ends[2] = near_pt[0], ends[3] = near_pt[1];
  s.length[0] = length[1], s.length[1] = length[0];
  s.arc = arc;
  s.far_flag = far_flag;
  s.pair[0] = pair[1], s.pair[1] = pair[0];
  s.in1[0] = in1[1], s.in1[1] = in1[0];
  s.in2[0] = in2[1], s.in2[1] = in2[0];
  s.tree = 0;
  s.side = -side;
  s.sequence = -sequence;
  s.link = 0;
}

void SEGGET(const int32_t& e, double* near_pt, double* far_pt, int32_t& arc, int32_t& near_flag, int32_t* pair,
            int32_t* in1, int32_t* in2, double* length, int32_t& side, int32_t& sequence) {
  const ActiveSegment& s = entry(e, "BAD JPTR (SEGGET)");
  // The key, the far end when the segment was put, is now the near point, and the old near point
  // becomes the far one.
  near_pt[0] = s.key[0], near_pt[1] = s.key[1];
  far_pt[0] = s.near[0], far_pt[1] = s.near[1];
  arc = s.arc;
  near_flag = s.far_flag;
  pair[0] = s.pair[0], pair[1] = s.pair[1];
  in1[0] = s.in1[0], in1[1] = s.in1[1];
  in2[0] = s.in2[0], in2[1] = s.in2[1];
  length[0] = s.length[0], length[1] = s.length[1];
  side = s.side;
  sequence = s.sequence;
}

void SEGKEY(const int32_t& e, double* key, double* near_pt) {
  const ActiveSegment& s = entry(e, "BAD JPTR (SEGKEY)");
  key[0] = s.key[0], key[1] = s.key[1];
  near_pt[0] = s.near[0], near_pt[1] = s.near[1];
}

void SEGDLT(const int32_t& e) {
  ActiveSegment& s = entry(e, "BAD JPTR (SEGDLT)");
  s.link = segblk.head;
  segblk.head = e;
  segblk.inuse -= 1;
}

// Modes 1 and 3 store v into the entry, modes 2 and 4 read it back; other modes leave both
// untouched.
void SEGPTR(const int32_t& mode, const int32_t& e, int32_t& v) {
  ActiveSegment& s = entry(e, "BAD JPTR (SEGPTR)");
  switch (mode) {
    case 1: s.tree = v; break;
    case 2: v = s.tree; break;
    case 3: s.arc = v; break;
    case 4: v = s.arc; break;
    default: break;
  }
}

// Shows the entry the next SEGPUT will take without taking it; 0 means the table is full.
void SEGFRE(int32_t& e) { e = segblk.head; }
void SEGNXT(int32_t& e) { SEGFRE(e); }
