// TIN engine: edge codes (TinEdgeCode), which tie a triangle side to the neighbour across it,
// and the neighbour lookups built on the triangle-neighbour records.
//
// Side k of a triangle (N1, N2, N3) joins node k and the node before it in the cyclic order:
// side 1 joins N1 and N3, side 2 N2 and N1, side 3 N3 and N2. The code of side s of triangle
// t is 3 t + s - 3. Entry k of a triangle's neighbour record holds the code of the
// neighbour's side shared with side k, in one of these stored forms:
//   v > 0                          an ordinary edge, plain code v
//   -0x3FFFFFFE .. -1              an edge with a kind-3 break-line mark, plain code -v
//   -0x7FFFFFFE .. -0x40000001     an edge with a kind-4 mark, plain code -v - 0x40000000
//   0, 0xC0000000                  a hull side (no neighbour), decoded as triangle 0, side 3
//   0x80000000, 0x80000001,        a hull side carrying a mark (0x8000000x kind 3,
//   0xC0000001                     0xC0000001 kind 4), decoded as triangle 0, side 0
// Both triangles sharing a marked edge carry the same mark in their entries for it.
#pragma once
#include <cstdint>

struct TinContext;

using TinEdgeCode = int32_t;

inline constexpr TinEdgeCode kTinHullPlain = 0;
inline constexpr TinEdgeCode kTinHullMarked3 = INT32_MIN;          // 0x80000000
inline constexpr TinEdgeCode kTinHullMarked3b = INT32_MIN + 1;     // 0x80000001
inline constexpr TinEdgeCode kTinHullBoundary = -0x40000000;       // 0xC0000000
inline constexpr TinEdgeCode kTinHullMarked4 = -0x40000000 + 1;    // 0xC0000001
inline constexpr TinEdgeCode kTinMark4Offset = 0x40000000;
// The largest plain code (and so the largest triangle, 0x3FFFFFFE / 3) a mark can carry.
inline constexpr TinEdgeCode kTinMaxPlainCode = 0x3FFFFFFE;

// Edge kinds: ordinary (or hull), kind-3 mark, kind-4 mark.
inline constexpr int32_t kTinEdgeOrdinary = 1, kTinEdgeMark3 = 3, kTinEdgeMark4 = 4;

// The side tables: the following side (1 -> 2, 2 -> 3, 3 -> 1) and the preceding one.
inline int32_t TIN_NextSide(int32_t s) { return s % 3 + 1; }
inline int32_t TIN_PrevSide(int32_t s) { return (s + 1) % 3 + 1; }

// A triangle and one of its sides.
struct TinEdgeRef {
  int32_t triangle = 0;
  int32_t side = 0;
  bool operator==(const TinEdgeRef&) const = default;
};

inline TinEdgeCode TIN_MakeEdgeCode(int32_t triangle, int32_t side) { return 3 * triangle + side - 3; }
// True for the five hull values.
bool TIN_IsHullCode(TinEdgeCode v);
// The kind of a stored value: 1 ordinary or hull, 3 or 4 for the marks.
int32_t TIN_EdgeKind(TinEdgeCode v);
// The plain code of a stored value: the code without its mark; 0 for the hull values 0 and
// 0xC0000000, -3 for the three others.
TinEdgeCode TIN_PlainCode(TinEdgeCode v);
// The triangle and side a stored value names: (t, s), or (0, 3) / (0, 0) for hull values.
TinEdgeRef TIN_DecodeEdge(TinEdgeCode v);
// The stored value of a plain code carrying a mark of a kind (1 none, 3, 4).
TinEdgeCode TIN_MarkedCode(TinEdgeCode plain, int32_t kind);

// Neighbour lookup across side s of triangle t: (neighbour, its side), (0, ...) at the hull,
// (0, -1) after the non-fatal "Error geting triangle neighbors" when the record cannot be
// read. The kind form also gives the kind of the edge; the data form answers (0, 0) for a
// masked neighbour and the neighbour negated across a kind-3 mark.
TinEdgeRef TIN_Neighbor(TinContext* tin, int32_t t, int32_t s);
TinEdgeRef TIN_NeighborKind(TinContext* tin, int32_t t, int32_t s, int32_t* kind);
TinEdgeRef TIN_DataNeighbor(TinContext* tin, int32_t t, int32_t s);
// One step of a turn around a node: across side s, to the neighbour t2, whose other side
// through the end node of s (FanStepPrev: the previous side of the shared one) or through its
// start node (FanStepNext: the next side) is returned; (0, ...) at the hull.
TinEdgeRef TIN_FanStepPrev(TinContext* tin, int32_t t, int32_t s);
TinEdgeRef TIN_FanStepNext(TinContext* tin, int32_t t, int32_t s);
