// The arc writer of the topology builder and the order of its active segments.
#include "korvel/arcwrt.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <string>

#include "build/arctab.h"
#include "build/segtab.h"
#include "cross/anc.h"
#include "cross/cross.h"
#include "korvel/korvel.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mogridio/gaat.h"

KomtreBlock komblk;

namespace {

// The record ARCWT takes: user id, from-node, to-node, left and right polygon, vertex count,
// then the vertices.
struct ArcBody {
  int32_t w[6];
  double xy[2 * kArcMaxPoints];
};
static_assert(offsetof(ArcBody, xy) == 6 * sizeof(int32_t), "vertices follow the six words");

}  // namespace

double ARCLEN(const double* xy, int32_t n) {
  double s = 0;
  for (int32_t k = 1; k < n; ++k) {
    const double dx = xy[2 * k] - xy[2 * k - 2], dy = xy[2 * k + 1] - xy[2 * k - 1];
    s += std::sqrt(dx * dx + dy * dy);
  }
  return s;
}

void ARCWRT(const int32_t& arc, const int32_t& left, const int32_t& right, const int32_t& side,
            const int32_t& sequence) {
  const int32_t value = ARCFLD(arc, kArcValue, "ARCWRT");
  int32_t from = ARCFLD(arc, kArcFrom, "ARCWRT");
  int32_t to = ARCFLD(arc, kArcTo, "ARCWRT");
  const int32_t npts = ARCFLD(arc, kArcPoints, "ARCWRT");
  int32_t p = ARCFLD(arc, kArcFirst, "ARCWRT");
  const int32_t anc = ARCFLD(arc, kArcAncestors, "ARCWRT");
  if (npts > kArcMaxPoints) FATAL("Too many points (ARCWRT).", -1);
  ARCDLT(arcblk.base, arc);

  static ArcBody body;
  int32_t n = 0;
  for (int32_t k = 0; p != 0; ++k) {
    if (k >= npts) FATAL("Too many points (ARCWRT).", -1);
    double xy[2];
    int32_t next = 0;
    PNTGET(p, xy, next);
    PNTDEL(p);
    // A point equal to the one before it is written once.
    if (n == 0 || xy[0] != body.xy[2 * n - 2] || xy[1] != body.xy[2 * n - 1]) {
      body.xy[2 * n] = xy[0], body.xy[2 * n + 1] = xy[1];
      ++n;
    }
    p = next;
  }

  // The builder marks an unknown polygon by -1; KORVEL's arcs have none on either side.
  int32_t l = left == -1 ? 0 : left, r = right == -1 ? 0 : right;
  if (side > 0) r = side;
  if (side < 0) l = -side;
  if (sequence < 0) {
    for (int32_t k = 0; k < n / 2; ++k) {
      std::swap(body.xy[2 * k], body.xy[2 * (n - 1 - k)]);
      std::swap(body.xy[2 * k + 1], body.xy[2 * (n - 1 - k) + 1]);
    }
    std::swap(l, r);
    std::swap(from, to);
  }
  body.w[0] = value, body.w[1] = from, body.w[2] = to, body.w[3] = l, body.w[4] = r, body.w[5] = n;
  int32_t head[2] = {0, 0}, status = 0;
  ARCWT(korblk.arc_unit, head, reinterpret_cast<const int32_t*>(&body), status);
  if (status != 0) FATAL("Unable to write arc (ARCWRT).", -1);
  const int32_t recno = head[0];

  int32_t list[kAncestorMax + 1];
  int32_t count = 0;
  ANCGET(anc, kAncestorMax, list, count);
  if (sequence < 0)
    for (int32_t i = 0; i < count; ++i) list[i] = -list[i];
  list[count] = sequence < 0 ? -sequence : sequence;
  VWRITE(korblk.anc_unit, recno, list, count + 1);

  GaatRecord rec;
  rec.fnode = from, rec.tnode = to, rec.lpoly = 0, rec.rpoly = 0;
  rec.length = ARCLEN(body.xy, n);
  rec.number = recno, rec.user_id = value, rec.value = value;
  GAATWRT(korblk.aat, rec, recno);
}

int32_t KOMTRE(const int32_t& a, const int32_t& b) {
  if (a == b) return 0;
  // The end points straight from the active segment table (as SEGKEY gives them).
  if (a < 1 || a > kActiveCapacity || b < 1 || b > kActiveCapacity) FATAL("BAD JPTR (SEGKEY)", -1);
  const double* ak = segblk.e[a].key;
  const double* an = segblk.e[a].near;
  const double* bk = segblk.e[b].key;
  const double* bn = segblk.e[b].near;
  if (std::max(an[0], ak[0]) < std::min(bn[0], bk[0])) return -1;
  if (std::max(bn[0], bk[0]) < std::min(an[0], ak[0])) return 1;
  double x = 0, y = 0;
  int32_t side = 0;
  CROSS(an[0], an[1], ak[0], ak[1], bn[0], bn[1], bk[0], bk[1], x, y, side);
  if (side != 0) return side;
  if (komblk.report == 0) return 1;
  NONFTL("An intersection was detected while assembling lines.", -1);
  const std::string seg1 = "Seg1 = " + f15_5(an[0]) + f15_5(an[1]) + f15_5(ak[0]) + f15_5(ak[1]);
  const std::string seg2 = "Seg2 = " + f15_5(bn[0]) + f15_5(bn[1]) + f15_5(bk[0]) + f15_5(bk[1]);
  const std::string at = "Intersection coordinate =" + f15_5(x) + f15_5(y);
  NONFTL(seg1, -1);
  NONFTL(seg2, -1);
  NONFTL(at, -1);
  if (komblk.quiet == 0)
    ERROR("Use THIN option instead of NOTHIN or increase the thickness if using THIN option.", -1);
  else
    komblk.crossed = 1;
  return 0;
}

void KOMRST() { komblk.report = 0; }
void KOMQUI() { komblk.quiet = 1; }
void KOMSTA(int32_t& flag) { flag = komblk.crossed; }
