// The invariants of a triangulation, read through the record accessors.
#include "tincheck.h"

#include <array>
#include <cstdio>
#include <vector>

#include "tinio/edges.h"
#include "tinio/exact.h"
#include "tinio/records.h"

namespace tincheck {

namespace {

// Collects messages; count goes on past the limit while text stops growing.
struct Faults {
  std::string text;
  int count = 0;
  template <typename... A>
  void add(const char* format, A... a) {
    if (++count > 20) return;  // the first faults are enough to see what went wrong
    char line[256];
    std::snprintf(line, sizeof line, format, a...);
    text += line;
    text += '\n';
  }
};

}  // namespace

// Works in two passes: the first loads and checks every triangle by itself, the second follows the
// sides to their partners, which may have higher numbers. The caller keeps the context open and
// closes it.
std::string faults(TinContext* tin) {
  Faults f;
  const int32_t N = tin->nodes, T = tin->triangles;
  // Slot 0 is unused, so node and triangle numbers index these arrays directly.
  std::vector<std::array<double, 2>> xy(static_cast<size_t>(N) + 1);
  for (int32_t k = 1; k <= N; ++k) TIN_GetXY(tin, k, xy[static_cast<size_t>(k)].data());
  if (T < 1) {
    for (int32_t k = 3; k <= N; ++k)
      if (TIN_Orient2(xy[1].data(), xy[2].data(), xy[static_cast<size_t>(k)].data()) != 0)
        f.add("no triangle, but nodes 1, 2 and %d are not collinear", k);
    return f.text;
  }
  std::vector<std::array<int32_t, 3>> nodes(static_cast<size_t>(T) + 1), edges(static_cast<size_t>(T) + 1);
  std::vector<char> used(static_cast<size_t>(N) + 1, 0);
  for (int32_t t = 1; t <= T; ++t) {
    auto& n = nodes[static_cast<size_t>(t)];
    TIN_GetTriNodes(tin, t, n.data());
    TIN_GetTriEdges(tin, t, edges[static_cast<size_t>(t)].data());
    bool in_range = true;
    for (int32_t k : n)
      if (k < 1 || k > N) in_range = false;
    if (!in_range) {
      f.add("triangle %d names nodes %d %d %d of %d", t, n[0], n[1], n[2], N);
      // Zeros mark the triangle for the second pass, which skips it. A neighbour that points to it
      // then fails the comparison of shared nodes before any coordinates are used.
      n = {0, 0, 0};
      continue;
    }
    for (int32_t k : n) used[static_cast<size_t>(k)] = 1;
    // Written as a negation so that a NaN would count as a fault too.
    if (!(TIN_DoubledArea(xy[n[0]].data(), xy[n[1]].data(), xy[n[2]].data()) > 0))
      f.add("triangle %d (%d %d %d) is not clockwise with a positive area", t, n[0], n[1], n[2]);
  }
  for (int32_t k = 1; k <= N; ++k)
    if (!used[static_cast<size_t>(k)]) f.add("node %d is in no triangle", k);
  int64_t hull = 0;
  for (int32_t t = 1; t <= T; ++t) {
    const auto& n = nodes[static_cast<size_t>(t)];
    if (n[0] == 0) continue;
    for (int32_t s = 1; s <= 3; ++s) {
      const TinEdgeCode v = edges[static_cast<size_t>(t)][static_cast<size_t>(s - 1)];
      if (TIN_IsHullCode(v)) {
        ++hull;
        continue;
      }
      const TinEdgeRef r = TIN_DecodeEdge(v);
      // Must come before the partner's entry is read, as the decoded numbers are used as indices.
      if (r.triangle < 1 || r.triangle > T || r.side < 1 || r.side > 3) {
        f.add("triangle %d side %d names (%d, %d)", t, s, r.triangle, r.side);
        continue;
      }
      const TinEdgeCode back = edges[static_cast<size_t>(r.triangle)][static_cast<size_t>(r.side - 1)];
      if (TIN_IsHullCode(back) || !(TIN_DecodeEdge(back) == TinEdgeRef{t, s}) ||
          TIN_EdgeKind(back) != TIN_EdgeKind(v)) {
        f.add("triangle %d side %d names (%d, %d), which does not name it back", t, s, r.triangle, r.side);
        continue;
      }
      const auto& m = nodes[static_cast<size_t>(r.triangle)];
      // Side s joins node s (A) and node s - 1 (C); the partner's side runs the other way.
      const int32_t A = n[static_cast<size_t>(s - 1)], C = n[static_cast<size_t>((s + 1) % 3)];
      // For s = 1, A is n[0], B is n[1] and C is n[2]; B is the apex opposite the side, and D is
      // the partner's apex by the same rule.
      const int32_t B = n[static_cast<size_t>(s % 3)], D = m[static_cast<size_t>(r.side % 3)];
      // Both triangles run clockwise, so they pass along the common side in opposite directions:
      // the partner's A is C here, and its C is A.
      if (m[static_cast<size_t>(r.side - 1)] != C || m[static_cast<size_t>((r.side + 1) % 3)] != A) {
        f.add("triangles %d and %d do not share the nodes of their common side", t, r.triangle);
        continue;
      }
      // Comparing t with the partner tests each edge once. A, C, B is the counter-clockwise order,
      // for which a positive result means that D lies inside; 0 means four cocircular nodes, where
      // either diagonal is valid.
      if (t < r.triangle && TIN_InCircle(xy[A].data(), xy[C].data(), xy[B].data(), xy[D].data()) > 0)
        f.add("the edge %d-%d of triangles %d and %d is not Delaunay", A, C, t, r.triangle);
    }
  }
  // Euler's formula for a triangulation without holes. A square cut by one diagonal has 4 nodes
  // and 4 hull sides: 2 * 4 - 4 - 2 = 2 triangles. The 64-bit casts keep 2 N from overflowing.
  if (static_cast<int64_t>(T) != 2 * static_cast<int64_t>(N) - hull - 2)
    f.add("%d triangles for %d nodes and %lld hull sides", T, N, static_cast<long long>(hull));
  return f.text;
}

}  // namespace tincheck
