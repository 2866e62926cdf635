// arc_table: the open arcs in the workspace, how their point lists and end fields grow, and
// how two open arcs are spliced.
#include <cmath>
#include <string>

#include "build/arctab.h"
#include "build/bldwrk.h"
#include "build/segtab.h"
#include "cross/anc.h"
#include "mobase/mes.h"

// Keeps open arcs as seven-word records in the shared workspace, with unused records chained in a
// free list. ARCINI must lay out the table before a record can be taken. A signed arc id selects
// an end: positive means the from end, negative the to end. Points are added at either end until a
// node closes it or two arcs are spliced, and an arc with both ends closed goes to the caller's
// writer.
ArcTableBlock arcblk;

namespace {

// Header words from the base: 0 marker, 1 table size in words, 2 first free record or 0, 3 number
// of records in use.
int32_t& hdr(int32_t k) { return bldws.at(arcblk.base + k); }

void check_marker(const char* message) {
  if (arcblk.base <= 0 || hdr(0) != kArcMarker) FATAL(message, -1);
}

// True when a is the id of a record of the table.
bool is_record(int32_t a) {
  if (arcblk.base <= 0) return false;
  int32_t off = a - (arcblk.base + 4);
  // With base 25759 the records start at 25763, 25770 and so on, so 25764 is refused. Free records
  // pass as well, since only the position is tested.
  return off >= 0 && off % kArcRecWords == 0 && a + kArcRecWords - 1 < arcblk.base + hdr(1);
}

[[noreturn]] void bad_arc(const char* routine) {
  std::string text = std::string("BAD ARCPTR (") + routine + ")";
  FATAL(text, -1);
}

bool same(const double* p, const double* q) { return p[0] == q[0] && p[1] == q[1]; }

void point_of(int32_t p, double* xy) {
  int32_t next = 0;
  PNTGET(p, xy, next);
}

void link_after(int32_t p, int32_t next) {
  double xy[2];
  int32_t old = 0;
  PNTGET(p, xy, old);
  pntblk.next[(p - 1) / kPointWords] = next;
}

void add_ancestor(int32_t head, int32_t value) {
  if (bldhok.anc_add)
    bldhok.anc_add(head, value);
  else
    ANCADD(head, value);
}

ArcWriter writer() {
  if (!bldhok.arcwrt) FATAL("NO ARC WRITER (ARCNOD)", -1);
  return bldhok.arcwrt;
}

}  // namespace

int32_t& ARCFLD(const int32_t& arc, int32_t k, const char* routine) {
  int32_t a = arc < 0 ? -arc : arc;
  if (!is_record(a)) bad_arc(routine);
  return bldws.at(a + k);
}

void ARCRIN(const int32_t& arc_unit, const int32_t& anc_unit, const int32_t& base, const int32_t&,
            const int32_t& narc) {
  arcblk.arc_unit = arc_unit;
  arcblk.anc_unit = anc_unit;
  // Seven words per arc plus the four header words: 888 arcs need 6220.
  ARCINI(base, narc * kArcRecWords + 4);
  PNTINI();
  ANCINI();
}

void ARCINI(const int32_t& base, const int32_t& size) {
  if (base <= 0) FATAL("BAD JARC (ARCINI)", -1);
  if (size <= 0 || base - 1 + size > kWorkWords) FATAL("BAD LARC (ARCINI)", -1);
  arcblk.base = base;
  int32_t n = (size - 4) / kArcRecWords;
  hdr(0) = kArcMarker;
  hdr(1) = size;
  hdr(2) = n > 0 ? base + 4 : 0;
  hdr(3) = 0;
  for (int32_t i = 1; i <= n; ++i) {
    int32_t rec = base + 4 + kArcRecWords * (i - 1);
    // A free record keeps its link in word 0, the word that holds the value once the record is in
    // use; the last link is 0.
    bldws.at(rec) = i < n ? rec + kArcRecWords : 0;
    for (int32_t k = 1; k < kArcRecWords; ++k) bldws.at(rec + k) = 0;
  }
}

void ARCPUT(const int32_t& base, int32_t& arc, const int32_t& value, const int32_t& from, const int32_t& to,
            const int32_t& points, const int32_t& first, const int32_t& last) {
  if (base != arcblk.base) FATAL("BAD JARC (ARCPUT)", -1);
  check_marker("BAD JARC (ARCPUT)");
  arc = hdr(2);
  if (arc == 0) {
    if (bldhok.before_error) bldhok.before_error();
    ERROR("Software limit encountered./& Too many arcs in a scan line (ARCPUT)", -1);
    FATAL("BAD FREE LIST (ARCPUT)", -1);
  }
  if (!is_record(arc)) FATAL("BAD FREE LIST (ARCPUT)", -1);
  // The link must be read before the value is stored, because both use word 0 of the record.
  hdr(2) = bldws.at(arc);
  hdr(3) += 1;
  bldws.at(arc + kArcValue) = value;
  bldws.at(arc + kArcFrom) = from;
  bldws.at(arc + kArcTo) = to;
  bldws.at(arc + kArcPoints) = points;
  bldws.at(arc + kArcFirst) = first;
  bldws.at(arc + kArcLast) = last;
  int32_t head = 0;
  if (bldhok.anc_new)
    bldhok.anc_new(arc, head);
  else
    ANCPTR(head);
  bldws.at(arc + kArcAncestors) = head;
}

void ARCDLT(const int32_t& base, const int32_t& arc) {
  if (base != arcblk.base) FATAL("BAD JARC (ARCDLT)", -1);
  check_marker("BAD JARC (ARCDLT)");
  if (!is_record(arc)) FATAL("BAD JPTR (ARCDLT)", -1);
  // Only the record goes back, at the front of the free list, so the next ARCPUT reuses it first.
  // Its points and ancestor list are not released here.
  bldws.at(arc) = hdr(2);
  hdr(2) = arc;
  hdr(3) -= 1;
}

void ARCNEW(int32_t& arc, const int32_t& value, const int32_t& from, const int32_t& to) {
  ARCPUT(arcblk.base, arc, value, from, to, 0, 0, 0);
}

int32_t ARCVAL(const int32_t& arc) { return ARCFLD(arc, kArcValue, "ARCVAL"); }

void ARCSVL(const int32_t& arc, const int32_t& value) { ARCFLD(arc, kArcValue, "ARCSVL") = value; }

void ARCWGT(const int32_t& arc, int32_t& weight) {
  int32_t a = arc < 0 ? -arc : arc;
  weight = ARCFLD(a, kArcPoints, "ARCWGT");
  // An end that is open or not yet set adds 2, so an arc of 10 points with two such ends weighs
  // 14.
  if (bldws.at(a + kArcTo) <= 0) weight += 2;
  if (bldws.at(a + kArcFrom) <= 0) weight += 2;
  // A point table close to full makes continuing an arc ever less attractive, so that arcs
  // end at nodes and give their points back.
  float r = static_cast<float>(pntblk.inuse) / static_cast<float>(kPointCapacity);
  // With 31072 points in use the ratio is 0.971, the factor is 10 + 1 = 11, and a weight of 14
  // becomes 154.
  if (r > 0.95f) weight = weight * (static_cast<int32_t>(std::trunc((r - 0.95f) * 500.0f)) + 1);
}

// Moves one end of an arc to a new point. The end code and the ancestor (negated at the from end)
// are recorded first, so they change even when the point repeats the end's last one and no vertex
// is added.
void ARCPNT(const int32_t& arc, const double* point, const int32_t& end_code, const int32_t& ancestor) {
  int32_t a = arc < 0 ? -arc : arc;
  ARCFLD(a, kArcValue, "ARCPNT");
  int32_t* r = bldws.from(a);
  double xy[2];
  if (arc >= 0) {
    r[kArcFrom] = end_code;
    add_ancestor(r[kArcAncestors], -ancestor);
    if (r[kArcFirst] != 0) {
      point_of(r[kArcFirst], xy);
      if (same(xy, point)) return;
    }
    int32_t p = 0;
    PNTPUT(p, point, r[kArcFirst]);
    r[kArcFirst] = p;
    // The first point of an empty arc is both its first and its last.
    if (r[kArcLast] == 0) r[kArcLast] = p;
    r[kArcPoints] += 1;
  } else {
    int32_t old_to = r[kArcTo];
    r[kArcTo] = end_code;
    add_ancestor(r[kArcAncestors], ancestor);
    if (old_to == 0) return;  // the vertex is stored later, from the other end
    if (r[kArcLast] != 0) {
      point_of(r[kArcLast], xy);
      if (same(xy, point)) return;
    }
    int32_t p = 0;
    PNTPUT(p, point, 0);
    if (r[kArcLast] != 0)
      link_after(r[kArcLast], p);
    else
      r[kArcFirst] = p;
    r[kArcLast] = p;
    r[kArcPoints] += 1;
  }
}

// Closes one end at a node. The arc is written only if the other end already has a node; otherwise
// it stays in the table until that end closes.
void ARCNOD(const int32_t& arc, const int32_t& node, const int32_t* pair, const int32_t& side, const int32_t& sequence) {
  int32_t a = arc < 0 ? -arc : arc;
  int32_t& from = ARCFLD(a, kArcFrom, "ARCNOD");
  int32_t& to = bldws.at(a + kArcTo);
  if (arc >= 0) {
    from = node;
    if (to > 0) writer()(a, pair[0], pair[1], side, sequence);
  } else {
    to = node;
    // The pair and codes are given looking away from the node, but here the arc runs into it, so
    // sides swap and signs turn.
    if (from > 0) writer()(a, pair[1], pair[0], -side, -sequence);
  }
}

// Splices arc2 into arc1 at the ends their signs select. The record of arc1 survives with the
// joined points, and that of arc2 is freed.
void ARCJON(const int32_t& arc1, const int32_t& arc2, const int32_t* pair, const int32_t& side,
            const int32_t& sequence) {
  int32_t a1 = arc1 < 0 ? -arc1 : arc1, a2 = arc2 < 0 ? -arc2 : arc2;
  ARCFLD(a1, kArcValue, "ARCJON");
  ARCFLD(a2, kArcValue, "ARCJON");
  if (a1 == a2) FATAL("SAME ARC (ARCJON)", -1);
  int32_t* r1 = bldws.from(a1);
  int32_t* r2 = bldws.from(a2);
  // These turned values suit the three cases in which the joined arc runs along arc1 towards the
  // meeting point; the first case replaces them.
  int32_t left = pair[1], right = pair[0], wside = -side, wseq = -sequence;
  int32_t mode = 0;
  int32_t first = 0, last = 0;
  if (arc1 >= 0 && arc2 < 0) {
    // a2's to end meets a1's from end: a2's points, then a1's.
    r1[kArcFrom] = r2[kArcFrom];
    if (r2[kArcFirst] != 0) {
      if (r1[kArcFirst] != 0) link_after(r2[kArcLast], r1[kArcFirst]);
      first = r2[kArcFirst];
      last = r1[kArcLast] != 0 ? r1[kArcLast] : r2[kArcLast];
    } else {
      first = r1[kArcFirst], last = r1[kArcLast];
    }
    left = pair[0], right = pair[1], wside = side, wseq = sequence;
  } else if (arc1 >= 0 && arc2 >= 0) {
    // Both from ends meet: a1 reversed, then a2.
    r1[kArcFrom] = r1[kArcTo];
    r1[kArcTo] = r2[kArcTo];
    int32_t old_first = r1[kArcFirst];
    // Points A-B-C and D-E become C-B-A-D-E. If a2 has no points the list ends at A, the old first
    // point, which is why that pointer was kept.
    PNTREV(r1[kArcFirst], first, r2[kArcFirst]);
    last = r2[kArcLast] != 0 ? r2[kArcLast] : old_first;
    mode = 2;
  } else if (arc1 < 0 && arc2 < 0) {
    // Both to ends meet: a1, then a2 reversed.
    r1[kArcTo] = r2[kArcFrom];
    int32_t rev = 0;
    PNTREV(r2[kArcFirst], rev, 0);
    if (r1[kArcLast] != 0 && rev != 0) link_after(r1[kArcLast], rev);
    first = r1[kArcFirst] != 0 ? r1[kArcFirst] : rev;
    // A-B-C and D-E become A-B-C-E-D, so the last point is the one that was first in a2.
    last = r2[kArcFirst] != 0 ? r2[kArcFirst] : r1[kArcLast];
    mode = 1;
  } else {
    // a1's to end meets a2's from end: a1, then a2.
    r1[kArcTo] = r2[kArcTo];
    if (r1[kArcLast] != 0 && r2[kArcFirst] != 0) link_after(r1[kArcLast], r2[kArcFirst]);
    first = r1[kArcFirst] != 0 ? r1[kArcFirst] : r2[kArcFirst];
    last = r2[kArcLast] != 0 ? r2[kArcLast] : r1[kArcLast];
  }
  r1[kArcFirst] = first;
  r1[kArcLast] = last;
  // Both lists are linked whole, without dropping a point, so the sum matches the chain that
  // ARCCHK counts.
  r1[kArcPoints] += r2[kArcPoints];
  if (bldhok.anc_copy)
    bldhok.anc_copy(r2[kArcAncestors], r1[kArcAncestors], mode);
  else
    ANCCPY(r2[kArcAncestors], r1[kArcAncestors], mode);
  ARCDLT(arcblk.base, a2);
  if (r1[kArcFrom] >= 0 && r1[kArcTo] >= 0) {
    writer()(a1, left, right, wside, wseq);
    return;
  }
  int32_t v = a1;
  // The segments at the open ends may still name a2 or the opposite end of a1. They are set to a1
  // for the from end and -a1 for the to end, the signs ARCCHK expects.
  if (r1[kArcFrom] < 0 && -r1[kArcFrom] <= kActiveCapacity) SEGPTR(3, -r1[kArcFrom], v);
  v = -a1;
  if (r1[kArcTo] < 0 && -r1[kArcTo] <= kActiveCapacity) SEGPTR(3, -r1[kArcTo], v);
}
