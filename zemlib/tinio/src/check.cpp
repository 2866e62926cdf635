// The checks of an opened TIN, which refuse damaged records before anything walks them, and
// the upgrades of TINs of the older generations.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "internal.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "tinio/edges.h"
#include "tinio/records.h"

namespace tinio_impl {

namespace {

// The cause of a refused open, naming the component file: -1.
int32_t damaged(int32_t channel, const std::string& what) {
  const std::string text = MEM_ChannelPath(channel) + ": " + what;
  mescauseC(text.c_str());
  return -1;
}

std::string num(int64_t v) { return std::to_string(v); }

}  // namespace

// Stops at the first fault and returns -1 with its cause set, or 0 when the counts are usable. It
// compares the header's counts with the record totals and reads no record, so it belongs before
// check_records and upgrade, whose loops run up to tin->triangles.
int32_t check_counts(TinContext* tin) {
  struct Count {
    const char* what;
    int32_t value;
  };
  const Count counts[] = {{"node", tin->nodes},
                          {"triangle", tin->triangles},
                          {"boundary node", tin->boundary_nodes},
                          {"build node", tin->build_nodes},
                          {"build triangle", tin->build_triangles},
                          {"hull node", tin->hull_nodes}};
  for (const Count& c : counts)
    if (c.value < 0) return damaged(tin->header, "a " + std::string(c.what) + " count of " + num(c.value));
  // A TIN without nodes passes whatever its version word holds.
  if (tin->nodes != 0 && (tin->version < kTinVersion60 || tin->version > kTinVersion70))
    return damaged(tin->header, "its version word is no version of a TIN (60000 to 70001)");
  // Triangle codes must fit an edge code with a mark.
  if (tin->triangles > kTinMaxPlainCode / 3)
    return damaged(tin->header, num(tin->triangles) + " triangles, more than a TIN holds");
  struct Held {
    int32_t channel;
    int32_t need;
    const char* what;
  };
  const Held held[] = {{tin->xy, tin->nodes, "nodes"},
                       {tin->z, tin->nodes, "nodes"},
                       {tin->tri_nodes, tin->triangles, "triangles"},
                       {tin->tri_edges, tin->triangles, "triangles"}};
  // Only a shortfall is refused: for 10 triangles, 12 records in tri_nodes pass and 9 do not.
  for (const Held& h : held)
    if (MEM_Records(h.channel) < h.need)
      return damaged(h.channel, "holds " + num(MEM_Records(h.channel)) + " records, and the header counts " +
                                    num(h.need) + " " + h.what);
  return 0;
}

// The version decides how much is done: nothing above kTinVersion61, only the node signs above
// kTinVersion60, and both steps at kTinVersion60 or below. The version word itself is left as it
// was.
void upgrade(TinContext* tin) {
  if (tin->version > kTinVersion61) return;
  // Node numbers once carried a sign: they are made positive.
  for (int32_t t = 1; t <= tin->triangles; ++t) {
    int32_t n[3];
    TIN_GetTriNodes(tin, t, n);
    bool changed = false;
    // INT32_MIN has no positive counterpart in 32 bits and negating it would overflow, so it stays
    // as it is; the range test in check_records refuses it.
    for (int32_t& k : n)
      if (k < 0 && k != INT32_MIN) {
        k = -k;
        changed = true;
      }
    if (changed) TIN_PutTriNodes(tin, t, n);
  }
  if (tin->version > kTinVersion60) return;
  // The oldest TINs kept the mask apart from the edges: the edges between masked and unmasked
  // triangles get the kind-4 mark, those between two masked ones lose their marks.
  for (int32_t t = 1; t <= tin->triangles; ++t) {
    // Starting from masked triangles only, an edge on the mask's border is met once, from its
    // masked side. An edge between two masked triangles is met from both, and the second visit
    // finds plain codes and writes nothing.
    if (TIN_IsVisible(tin, t)) continue;
    int32_t e[3];
    TIN_GetTriEdges(tin, t, e);
    for (int32_t k = 1; k <= 3; ++k) {
      const TinEdgeCode v = e[k - 1];
      if (TIN_IsHullCode(v)) continue;
      const TinEdgeRef n = TIN_DecodeEdge(v);
      // The partner's number selects the record read below, so one out of range is skipped here
      // without a message; check_records is what reports it.
      if (n.triangle < 1 || n.triangle > tin->triangles || n.triangle == t) continue;
      const TinEdgeCode own = TIN_PlainCode(v), back = TIN_MakeEdgeCode(t, k);
      int32_t f[3];
      TIN_GetTriEdges(tin, n.triangle, f);
      int32_t mine[3] = {e[0], e[1], e[2]}, theirs[3] = {f[0], f[1], f[2]};
      if (TIN_IsVisible(tin, n.triangle)) {
        // An existing kind-3 mark wins over the mask: t keeps its code and the partner's side is
        // given the same mark. Otherwise both sides take kind 4, so the edge reads alike from
        // either triangle.
        if (TIN_EdgeKind(v) == kTinEdgeMark3) {
          theirs[n.side - 1] = TIN_MarkedCode(back, kTinEdgeMark3);
        } else {
          mine[k - 1] = TIN_MarkedCode(own, kTinEdgeMark4);
          theirs[n.side - 1] = TIN_MarkedCode(back, kTinEdgeMark4);
        }
      } else {
        mine[k - 1] = own;
        theirs[n.side - 1] = back;
      }
      // Written back only where they change.
      if (mine[0] != e[0] || mine[1] != e[1] || mine[2] != e[2]) {
        TIN_PutTriEdges(tin, t, mine);
        // Later sides of t start from e, so it must follow what was written; with the old values,
        // a write for side 2 would undo the change to side 1.
        for (int i = 0; i < 3; ++i) e[i] = mine[i];
      }
      if (theirs[0] != f[0] || theirs[1] != f[1] || theirs[2] != f[2]) TIN_PutTriEdges(tin, n.triangle, theirs);
    }
  }
}

// Goes through triangle nodes, then edges, then hull words, and returns -1 at the first fault. The
// node pass must finish first, because the edge pass compares the nodes of two triangles and the
// area needs node numbers that are in range.
int32_t check_records(TinContext* tin) {
  const int32_t N = tin->nodes, T = tin->triangles;
  for (int32_t t = 1; t <= T; ++t) {
    int32_t n[3];
    TIN_GetTriNodes(tin, t, n);
    for (int k = 0; k < 3; ++k)
      if (n[k] < 1 || n[k] > N)
        return damaged(tin->tri_nodes, "triangle " + num(t) + " names node " + num(n[k]) + ", and the TIN has " +
                                           num(N) + " nodes");
    double p[3][2];
    for (int k = 0; k < 3; ++k) TIN_GetXY(tin, n[k], p[k]);
    // Twice the signed area, positive for clockwise nodes: (0,0), (0,1), (1,0) give 1 * 1 - (-1) *
    // 0 = 1, and swapping two of them gives -1.
    const double d = (p[2][0] - p[0][0]) * (p[1][1] - p[2][1]) - (p[1][0] - p[2][0]) * (p[2][1] - p[0][1]);
    // Written as a negated comparison so that a NaN is refused too; an infinite area passes the
    // first test and is caught by the second.
    if (!(d > 0) || !std::isfinite(d)) {
      char area[64];
      std::snprintf(area, sizeof area, "%.17g", d);
      return damaged(tin->tri_nodes, "triangle " + num(t) + " (nodes " + num(n[0]) + ", " + num(n[1]) + ", " +
                                         num(n[2]) + ") has a doubled area of " + area +
                                         ": its nodes are not distinct and clockwise");
    }
  }
  for (int32_t t = 1; t <= T; ++t) {
    int32_t e[3];
    TIN_GetTriEdges(tin, t, e);
    for (int32_t k = 1; k <= 3; ++k) {
      const TinEdgeCode v = e[k - 1];
      if (TIN_IsHullCode(v)) continue;
      const TinEdgeRef r = TIN_DecodeEdge(v);
      const std::string where = "triangle " + num(t) + ", side " + num(k);
      // This comes before f is read: a triangle of at least 1 also means a decoded side of 1 to 3,
      // which keeps the index r.side - 1 within f.
      if (r.triangle < 1 || r.triangle > T)
        return damaged(tin->tri_edges, where + " names triangle " + num(r.triangle) + ", and the TIN has " + num(T) +
                                           " triangles");
      if (r.triangle == t) return damaged(tin->tri_edges, where + " names its own triangle");
      int32_t f[3];
      TIN_GetTriEdges(tin, r.triangle, f);
      // Marks are stripped before comparing, so two sides that differ only in their mark still
      // match. For triangle 5, side 2, the partner must hold 3 * 4 + 2 = 14, plain or marked.
      if (TIN_IsHullCode(f[r.side - 1]) || TIN_PlainCode(f[r.side - 1]) != TIN_MakeEdgeCode(t, k))
        return damaged(tin->tri_edges, where + " names triangle " + num(r.triangle) + ", side " + num(r.side) +
                                           ", which does not name it back");
      // Side k joins node k and the node before it; the partner runs the other way.
      int32_t a[3], b[3];
      TIN_GetTriNodes(tin, t, a);
      TIN_GetTriNodes(tin, r.triangle, b);
      // With k = 1 and partner side 2, i = 0 and j = 1: node 1 of t must be node 1 of the partner,
      // and node 3 of t its node 2.
      const int32_t i = k - 1, j = r.side - 1;
      if (a[i] != b[(j + 2) % 3] || a[(i + 2) % 3] != b[j])
        return damaged(tin->tri_edges, where + " names triangle " + num(r.triangle) + ", side " + num(r.side) +
                                           ", which joins other nodes");
    }
  }
  const int32_t words = MEM_Records(tin->hull);
  for (int32_t i = 1; i <= words; ++i) {
    int32_t w = 0;
    TIN_GetHullWord(tin, i, &w);
    if (w != -1 && w != 0 && (w < 1 || w > N))
      return damaged(tin->hull, "word " + num(i) + " is " + num(w) + ", neither a separator nor one of the " + num(N) +
                                    " nodes");
  }
  return 0;
}

}  // namespace tinio_impl
