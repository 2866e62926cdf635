// Edge codes and the neighbour lookups across triangle sides.
#include "internal.h"
#include "tinio/edges.h"
#include "tinio/records.h"

bool TIN_IsHullCode(TinEdgeCode v) {
  return v == kTinHullPlain || v == kTinHullMarked3 || v == kTinHullMarked3b || v == kTinHullBoundary ||
         v == kTinHullMarked4;
}

int32_t TIN_EdgeKind(TinEdgeCode v) {
  if (v >= 0 || TIN_IsHullCode(v)) return kTinEdgeOrdinary;
  return v >= -kTinMaxPlainCode ? kTinEdgeMark3 : kTinEdgeMark4;
}

// Hull values give 0 or -3, both of which decode to triangle 0. For the rest, the sign and the
// kind-4 offset are taken off, which undoes TIN_MarkedCode.
TinEdgeCode TIN_PlainCode(TinEdgeCode v) {
  if (v == kTinHullPlain || v == kTinHullBoundary) return 0;
  if (TIN_IsHullCode(v)) return -3;
  if (v > 0) return v;
  return v >= -kTinMaxPlainCode ? -v : -v - kTinMark4Offset;
}

// Code 7 gives t = 9 / 3 = 3 and side 7 - 9 + 3 = 1. The hull results 0 and -3 give triangle 0
// with side 3 or 0, as the division truncates toward zero.
TinEdgeRef TIN_DecodeEdge(TinEdgeCode v) {
  // In 64 bits: a stored value near the top of the range would overflow n + 2.
  const int64_t n = TIN_PlainCode(v);
  const int64_t t = (n + 2) / 3;
  return TinEdgeRef{static_cast<int32_t>(t), static_cast<int32_t>(n - 3 * t + 3)};
}

// Expects a code without a mark; strip an existing one with TIN_PlainCode first.
TinEdgeCode TIN_MarkedCode(TinEdgeCode plain, int32_t kind) {
  if (kind == kTinEdgeMark3) return -plain;
  if (kind == kTinEdgeMark4) return -plain - kTinMark4Offset;
  return plain;
}

namespace {

// The stored value of side s of triangle t; false after the message when it cannot be read.
bool stored(TinContext* tin, int32_t t, int32_t s, TinEdgeCode& v) {
  int32_t codes[3] = {0, 0, 0};
  if (s < 1 || s > 3 || TIN_GetTriEdges(tin, t, codes) != 0) {
    tinio_impl::say("TIN_Neighbor", 2, "Error geting triangle neighbors");
    return false;
  }
  v = codes[s - 1];
  return true;
}

}  // namespace

// Triangle 0 means no neighbour; side -1 then tells a failed read from the hull.
TinEdgeRef TIN_Neighbor(TinContext* tin, int32_t t, int32_t s) {
  TinEdgeCode v = 0;
  if (!stored(tin, t, s, v)) return TinEdgeRef{0, -1};
  return TIN_DecodeEdge(v);
}

TinEdgeRef TIN_NeighborKind(TinContext* tin, int32_t t, int32_t s, int32_t* kind) {
  TinEdgeCode v = 0;
  if (!stored(tin, t, s, v)) {
    if (kind) *kind = kTinEdgeOrdinary;
    return TinEdgeRef{0, -1};
  }
  const TinEdgeRef r = TIN_DecodeEdge(v);
  if (kind) *kind = r.triangle == 0 ? kTinEdgeOrdinary : TIN_EdgeKind(v);
  return r;
}

// A masked neighbour is reported as {0, 0}, like a hull side. Across a kind-3 edge the triangle
// number comes back negated, so callers must test its sign before using it.
TinEdgeRef TIN_DataNeighbor(TinContext* tin, int32_t t, int32_t s) {
  TinEdgeCode v = 0;
  if (!stored(tin, t, s, v)) return TinEdgeRef{0, -1};
  TinEdgeRef r = TIN_DecodeEdge(v);
  if (r.triangle > 0 && !TIN_IsVisible(tin, r.triangle)) return TinEdgeRef{0, 0};
  if (r.triangle > 0 && TIN_EdgeKind(v) == kTinEdgeMark3) r.triangle = -r.triangle;
  return r;
}

// The returned side is the next one to cross around the same node, so the result can be fed
// straight back in. At the hull or after a failed read the side stays unturned.
TinEdgeRef TIN_FanStepPrev(TinContext* tin, int32_t t, int32_t s) {
  TinEdgeRef r = TIN_Neighbor(tin, t, s);
  if (r.triangle != 0) r.side = TIN_PrevSide(r.side);
  return r;
}

// Turns around the node before side s, the opposite way to TIN_FanStepPrev, which turns around
// node s.
TinEdgeRef TIN_FanStepNext(TinContext* tin, int32_t t, int32_t s) {
  TinEdgeRef r = TIN_Neighbor(tin, t, s);
  if (r.triangle != 0) r.side = TIN_NextSide(r.side);
  return r;
}
