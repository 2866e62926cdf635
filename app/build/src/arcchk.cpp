// Consistency check of one open arc against the arc, point and active-segment tables.
#include "build/arctab.h"
#include "build/bldwrk.h"
#include "build/segtab.h"
#include "mobase/mes.h"

// Follows one open arc's record outward, first to the active segments its negative end fields name
// and then along its point chain, and ends in FATAL at the first disagreement. The sign of the arc
// is ignored. With checkback 0 the segments need not name this arc, but its two ends still may not
// share one segment entry or one signed arc.
void ARCCHK(const int32_t& arc, const int32_t& checkback) {
  int32_t a = arc < 0 ? -arc : arc;
  int32_t off = a - (arcblk.base + 4);
  if (arcblk.base <= 0 || off < 0 || off % kArcRecWords != 0 || a + kArcRecWords - 1 >= arcblk.base + bldws.at(arcblk.base + 1))
    FATAL("BAD ARCPTR (ARCCHK)", -1);
  const int32_t* r = bldws.from(a);
  if (r[kArcFrom] < 0 && r[kArcFrom] == r[kArcTo]) FATAL("SAME BACKPOINTER ON ARC (ARCCHK)", -1);
  int32_t from_arc = 0, to_arc = 0;
  if (r[kArcFrom] < 0) {
    int32_t e = -r[kArcFrom];
    if (e > kActiveCapacity) FATAL("BAD FROM NODE (ARCCHK)", -1);
    from_arc = segblk.e[e].arc;
    if (checkback && from_arc != a) FATAL("BAD FROM BACKPOINTER (ARCCHK)", -1);
  }
  if (r[kArcTo] < 0) {
    int32_t e = -r[kArcTo];
    if (e > kActiveCapacity) FATAL("BAD TO NODE (ARCCHK)", -1);
    to_arc = segblk.e[e].arc;
    if (checkback && to_arc != -a) FATAL("BAD TO BACKPOINTER (ARCCHK)", -1);
  }
  if (from_arc != 0 && from_arc == to_arc) FATAL("TWO SEGMENTS POINT TO SAME END OF ARC (ARCCHK)", -1);
  if (r[kArcPoints] < 0) FATAL("NPNTS LT 0 (ARCCHK)", -1);
  int32_t count = 0, p = r[kArcFirst], last = 0;
  while (p != 0) {
    if (p < 1 || p > kPointLimit || (p - 1) % kPointWords != 0) FATAL("BAD POINT POINTER (ARCCHK)", -1);
    // Stopping one past the stored count ends the walk even on a circular chain; count is then too
    // high and the next test fails.
    if (++count > r[kArcPoints]) break;
    last = p;
    p = pntblk.next[(p - 1) / kPointWords];
  }
  if (count != r[kArcPoints]) FATAL("NPNTS NOT SAME AS POINT LIST (ARCCHK)", -1);
  if (last != r[kArcLast]) FATAL("BAD JLAST POINTER (ARCCHK)", -1);
}
