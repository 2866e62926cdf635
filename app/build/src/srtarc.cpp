// Sorted arcs: the arcs of a coverage are cut into segments, each turned to run in sweep
// order, and sorted by their first points into segment file kind 1; overlay segments of kind
// 2 are re-sorted into kind 3.
#include "build/srtarc.h"

#include <cstring>

#include "build/bldwrk.h"
#include "build/nodes.h"
#include "mobase/mes.h"
#include "mobase/srt.h"
#include "mofeat/arc.h"
#include "segsys/segsys.h"

// Feeds SRTFIL with segments through reader, comparison and writer callbacks that share srtblk.
// For arcs, next_piece steps through the arc in hand, calls next_arc when it is used up, turns the
// piece into sweep order and has attribute write or reuse the record it points to. SRTARC must
// therefore fill srtblk and call SRTINI before it sorts. SRTOVR uses the same comparisons and
// writers but reads finished segments back from a file. Both have a double and a single precision
// set of callbacks, chosen by the output handle.
ArcSortBlock srtblk;

namespace {

// The arc in hand is read into the start of the workspace (its head, then its vertices); the
// vertices are weeded in a copy.
int32_t* arc_rec() { return bldws.from(1); }
double* arc_xy() { return srtblk.xy.data(); }

// Strict order: larger y first, then smaller x. Neither of two equal points is before the other.
bool before(double px, double py, double qx, double qy) { return py > qy || (py == qy && px < qx); }

// Pieces count from 1 while points count from 0, so piece 3 joins points 2 and 3.
bool zero_piece(const double* xy, int32_t k) {
  return xy[2 * (k - 1)] == xy[2 * k] && xy[2 * (k - 1) + 1] == xy[2 * k + 1];
}

// Reads the next arc into the workspace; false at the end of the file.
bool next_arc() {
  int32_t status = 0;
  ARCRD(srtblk.arc_unit, arc_rec(), srtblk.maxpnt, status);
  if (status == -1) return false;
  if (status == -3) {
    MESINT(srtblk.maxpnt);
    FATAL("Arc has more than %1% points (ARCSEG)", -1);
  }
  if (status != 0) FATAL("Unable to read arc (ARCSEG)", -1);
  int32_t* r = arc_rec();
  int32_t id = r[mofeat::kArcUserId];
  // covid_encode puts ids of 0 or below at kCoverFlag and up, so an id of that size could not be
  // told apart after encoding.
  if (id <= -kCoverFlag || id >= kCoverFlag) {
    MESINT(id);
    MESINT(kCoverFlag);
    FATAL("Internal arc -ID of %1% is out of range,/&absolute value should be less than %2%.", -1);
  }
  // In mode 2 the arcs come from the source coverage, and their polygon numbers are not carried
  // into the build.
  if (srtblk.mode == 2) r[mofeat::kArcLeft] = r[mofeat::kArcRight] = 0;
  srtblk.npts = r[mofeat::kArcCount];
  if (srtblk.npts < 0 || srtblk.npts > srtblk.maxpnt) FATAL("Unable to read arc (ARCSEG)", -1);
  // Weeding works on this copy and leaves the arc's head in the workspace, where attribute reads
  // it for each record it writes.
  srtblk.xy.resize(2 * static_cast<size_t>(srtblk.npts));
  std::memcpy(srtblk.xy.data(), r + mofeat::kArcHead, srtblk.xy.size() * sizeof(double));
  ARCWED(srtblk.npts, 0, arc_xy(), srtblk.tolerance);
  // The first and last pieces that have length are looked up because they carry the from and to
  // nodes; a repeated point at an end must not take the node with it.
  srtblk.first_piece = srtblk.last_piece = 0;
  for (int32_t k = 1; k < srtblk.npts; ++k) {
    if (zero_piece(arc_xy(), k)) continue;
    if (!srtblk.first_piece) srtblk.first_piece = k;
    srtblk.last_piece = k;
  }
  srtblk.piece = srtblk.first_piece;
  // Shared records hold this arc's number and polygons, so they cannot serve the next arc.
  srtblk.shared[0] = srtblk.shared[1] = 0;
  // An arc without a piece of any length leaves have_arc at 0, and next_piece goes on to the next
  // arc.
  srtblk.have_arc = srtblk.first_piece != 0;
  return true;
}

// The attribute record of piece k, written when the piece needs one of its own or its
// direction's shared record does not exist yet.
int32_t attribute(int32_t k, bool turned) {
  // An arc of five pieces that all run one way gets three records: piece 1 with the from node,
  // piece 5 with the to node, and one without nodes shared by pieces 2 to 4. If the middle pieces
  // run both ways, there are two shared ones.
  bool own = k == srtblk.first_piece || k == srtblk.last_piece;
  if (!own && srtblk.shared[turned]) return srtblk.shared[turned];
  const int32_t* r = arc_rec();
  int32_t w[kSegAttrWords] = {};
  int32_t from = k == srtblk.first_piece ? r[mofeat::kArcFrom] : 0;
  int32_t to = k == srtblk.last_piece ? r[mofeat::kArcTo] : 0;
  int32_t left = r[mofeat::kArcLeft], right = r[mofeat::kArcRight];
  if (!own) from = to = 0;
  // A turned piece runs against its arc, so its nodes and sides change places and its arc number
  // is negated.
  if (turned) std::swap(from, to), std::swap(left, right);
  w[0] = turned ? -r[mofeat::kArcNumber] : r[mofeat::kArcNumber];
  w[1] = covid_encode(r[mofeat::kArcUserId], 1);
  w[2] = from, w[3] = to, w[4] = left, w[5] = right;
  const float zero = 0;
  std::memcpy(&w[6], &zero, sizeof zero);
  std::memcpy(&w[7], &zero, sizeof zero);
  int32_t recno = 0;
  SEGWTT(srtblk.seg, recno, w);
  if (!own) srtblk.shared[turned] = recno;
  return recno;
}

// The next piece as four doubles in sweep order and its attribute record; false at the end.
bool next_piece(double* d, int32_t& attr) {
  while (!srtblk.have_arc || srtblk.piece > srtblk.last_piece) {
    srtblk.have_arc = 0;
    if (!next_arc()) return false;
  }
  // The cursor is moved past pieces without length at once, so the loop above can tell from it
  // whether the arc is used up.
  int32_t k = srtblk.piece++;
  while (srtblk.piece <= srtblk.last_piece && zero_piece(arc_xy(), srtblk.piece)) ++srtblk.piece;
  const double* p = arc_xy() + 2 * (k - 1);
  bool turned = before(p[2], p[3], p[0], p[1]);
  if (turned) {
    d[0] = p[2], d[1] = p[3], d[2] = p[0], d[3] = p[1];
  } else {
    d[0] = p[0], d[1] = p[1], d[2] = p[2], d[3] = p[3];
  }
  attr = attribute(k, turned);
  return true;
}

// T must match the record's coordinate type, as the first point is read from the leading words.
// The order is the same as in before.
template <typename T>
int32_t compare_first_points(const int32_t* a, const int32_t* b) {
  T pa[2], pb[2];
  std::memcpy(pa, a, sizeof pa);
  std::memcpy(pb, b, sizeof pb);
  if (pa[1] > pb[1]) return -1;
  if (pa[1] < pb[1]) return 1;
  if (pa[0] < pb[0]) return -1;
  if (pa[0] > pb[0]) return 1;
  return 0;
}

// Counts the records that fit beside the reserved words: (1000 - 100) / 9 gives 100. The result is
// at least 1.
int32_t sort_records(int32_t work_size, int32_t reserved, int32_t reclen) {
  int32_t memrecs = (work_size - reserved) / reclen;
  return memrecs < 1 ? 1 : memrecs;
}

template <typename T>
void check_overlay(const T* d, const char* point_text, const char* misoriented_text) {
  // Equal ends are tested first, since before is false for them and they would be reported as
  // misoriented.
  if (d[0] == d[2] && d[1] == d[3]) FATAL(point_text, -1);
  if (!before(d[0], d[1], d[2], d[3])) FATAL(misoriented_text, -1);
}

}  // namespace

void SRTINI(const double& tolerance, const int32_t& mode) {
  srtblk.tolerance = tolerance;
  srtblk.mode = mode;
  srtblk.have_arc = 0;
  srtblk.piece = 0;
}

// Thins the points in place, measuring from the last kept one. With tolerance 1 and x values 0,
// 0.5, 2 and 2.5 on one line, 0.5 is dropped, 2 is kept and then replaced by the end point,
// leaving 0 and 2.5. The first point is never replaced, so two or more points leave at least two.
// Tolerance 0 removes only repeated points.
void ARCWED(int32_t& n, const int32_t&, double* xy, const double& tolerance) {
  if (n < 2) return;
  const double t2 = tolerance * tolerance;
  auto d2 = [&](int32_t i, int32_t j) {
    double dx = xy[2 * i] - xy[2 * j], dy = xy[2 * i + 1] - xy[2 * j + 1];
    return dx * dx + dy * dy;
  };
  int32_t kept = 0;  // index of the last kept point
  for (int32_t i = 1; i < n - 1; ++i) {
    if (d2(i, kept) > t2) {
      ++kept;
      xy[2 * kept] = xy[2 * i], xy[2 * kept + 1] = xy[2 * i + 1];
    }
  }
  // The last point is always kept; it replaces a last kept interior point within the tolerance.
  if (kept > 0 && d2(n - 1, kept) <= t2) --kept;
  ++kept;
  xy[2 * kept] = xy[2 * (n - 1)], xy[2 * kept + 1] = xy[2 * (n - 1) + 1];
  n = kept + 1;
}

void ARCSEG(int32_t* rec, int32_t& end) {
  double d[4];
  int32_t attr = 0;
  end = next_piece(d, attr) ? 0 : 1;
  if (end) return;
  // The four doubles fill words 0 to 7, which puts the attribute record number in word 8.
  std::memcpy(rec, d, sizeof d);
  rec[8] = attr;
}

void ARCSG1(int32_t* rec, int32_t& end) {
  double d[4];
  int32_t attr = 0;
  end = next_piece(d, attr) ? 0 : 1;
  if (end) return;
  for (int k = 0; k < 4; ++k) {
    float f = static_cast<float>(d[k]);
    std::memcpy(rec + k, &f, sizeof f);
  }
  rec[4] = attr;
}

int32_t CMPSEG(const int32_t* a, const int32_t* b) { return compare_first_points<double>(a, b); }
int32_t CMPSG1(const int32_t* a, const int32_t* b) { return compare_first_points<float>(a, b); }

void WRSEG(const int32_t* rec) {
  int32_t recno = 0;
  SEGWTG(srtblk.seg, recno, rec);
}

void WRSEG1(const int32_t* rec) {
  int32_t recno = 0;
  SEGWT1(srtblk.seg, recno, rec);
}

// Prefers the arcs of the output coverage and falls back to the source in mode 2. If neither
// opens, it returns status -1 before a segment file is created.
void SRTARC(Fstr source, Fstr output, int32_t& h, const int32_t& work_size, const int32_t& maxpnt,
            const int32_t&, int32_t& status) {
  // next_arc reads into the start of the workspace while the sort runs, so room for the head and
  // four words per point is kept out of the sort's share: 500 points take 2000 words plus the
  // head.
  const int32_t reserved = 4 * maxpnt + mofeat::kArcHead;
  if (maxpnt < 2 || work_size > kWorkWords || reserved > work_size) FATAL("BAD WORK SIZE (SRTARC)", -1);
  int32_t unit = 0, st = 0, mode = 1;
  ARCOPN(unit, output, 1, 1, st);
  if (st != 0) {
    ARCOPN(unit, source, 1, 1, st);
    mode = 2;
  }
  status = -1;
  if (st != 0) return;
  SEGCRE(h, output, 1, 1, st);
  if (st != 0) FATAL("Unable to create scratch segment file (SRTARC)", -1);
  srtblk.arc_unit = unit;
  srtblk.seg = h;
  srtblk.maxpnt = maxpnt;
  srtblk.dbl = seghdl.h[h - kSegFirstHandle].dbl;
  SRTINI(0.0, mode);
  int32_t count = 0;
  ARCREC(unit, count);
  st = 0;
  // A coverage without arcs skips the sort and succeeds with no segments written.
  if (count > 0) {
    int32_t reclen = srtblk.dbl ? kSegGeomWords : kSegSingleWords;
    int32_t memrecs = sort_records(work_size, reserved, reclen);
    if (srtblk.dbl)
      SRTFIL(ARCSEG, CMPSEG, WRSEG, reclen, memrecs, st);
    else
      SRTFIL(ARCSG1, CMPSG1, WRSEG1, reclen, memrecs, st);
  }
  ARCCLS(unit);
  SEGREW(h);
  if (st != 0) {
    NONFTL("Unable to sort segments (SRTARC)", -1);
    return;
  }
  status = 0;
}

void RDOVR(int32_t* rec, int32_t& end) {
  int32_t recno = 0, status = 0;
  SEGRDG(srtblk.in, recno, rec, status);
  end = status != 0 ? 1 : 0;
  if (end) return;
  double d[4];
  std::memcpy(d, rec, sizeof d);
  check_overlay(d, "Point segment (RDOVR)", "Misoriented segment (RDOVR)");
}

void RDOVR1(int32_t* rec, int32_t& end) {
  int32_t recno = 0, status = 0;
  SEGRD1(srtblk.in, recno, rec, status);
  end = status != 0 ? 1 : 0;
  if (end) return;
  float f[4];
  std::memcpy(f, rec, sizeof f);
  check_overlay(f, "Point segment (RDOVR1)", "Misoriented segment (RDOVR1)");
}

// Reads the kind 2 segments, writes them sorted as kind 3, and deletes kind 2 once it is closed.
// No workspace is reserved, because no arcs are read here.
void SRTOVR(Fstr cover, int32_t& h, const int32_t& work_size, const int32_t&, int32_t& status) {
  int32_t st = 0, in = 0;
  status = -1;
  SEGCRE(h, cover, 1, 3, st);
  if (st != 0) FATAL("Unable to create scratch segment file (SRTOVR)", -1);
  SEGOPN(in, cover, 2, 1, st);
  if (st != 0) return;
  srtblk.seg = h;
  srtblk.in = in;
  srtblk.dbl = seghdl.h[h - kSegFirstHandle].dbl;
  int32_t reclen = srtblk.dbl ? kSegGeomWords : kSegSingleWords;
  int32_t memrecs = sort_records(work_size > kWorkWords ? kWorkWords : work_size, 0, reclen);
  SEGREW(in);
  if (srtblk.dbl)
    SRTFIL(RDOVR, CMPSEG, WRSEG, reclen, memrecs, st);
  else
    SRTFIL(RDOVR1, CMPSG1, WRSEG1, reclen, memrecs, st);
  SEGCLS(in);
  int32_t d = 0;
  SEGDEL(cover, 2, d);
  SEGREW(h);
  if (st != 0) {
    NONFTL("Unable to sort segments (SRTOVR)", -1);
    return;
  }
  status = 0;
}
