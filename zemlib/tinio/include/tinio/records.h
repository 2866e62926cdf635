// TIN engine: the record accessors, the triangle mask and selection bits, and the TIN items
// read and set by number. Nothing else in the engine touches a component channel: each
// accessor converts between the big-endian file form and native values and applies the TIN's
// z factor and coordinate transforms. Records and nodes are numbered from 1; every accessor
// returns the status of its channel get or put (0, or negative), and a record never written
// reads as zeros.
#pragma once
#include <cstdint>

#include "tinio/context.h"

// ---- Records -------------------------------------------------------------------------------
// Node coordinates x, y through the TIN's installed routines: plain big-endian, or with the
// transform of option 18 applied after a read / of option 17 before a write (the caller's
// values then end up transformed).
int32_t TIN_GetXY(TinContext* tin, int32_t node, double* xy);
int32_t TIN_PutXY(TinContext* tin, int32_t node, double* xy);
// Node height through the installed routines: plain, or scaled by the z factor (a height that
// is not nodata is multiplied by it on reading and divided on writing).
int32_t TIN_GetZ(TinContext* tin, int32_t node, float* z);
int32_t TIN_PutZ(TinContext* tin, int32_t node, const float* z);
// TIN_PutZ, then the TIN's height-change routine (option 20) with the node.
int32_t TIN_PutZNotify(TinContext* tin, int32_t node, const float* z);
// Triangle nodes N1, N2, N3 (clockwise) and the three edge codes of a triangle.
int32_t TIN_GetTriNodes(TinContext* tin, int32_t triangle, int32_t* nodes);
int32_t TIN_PutTriNodes(TinContext* tin, int32_t triangle, const int32_t* nodes);
int32_t TIN_GetTriEdges(TinContext* tin, int32_t triangle, int32_t* codes);
int32_t TIN_PutTriEdges(TinContext* tin, int32_t triangle, const int32_t* codes);
// One word of the hull list.
int32_t TIN_GetHullWord(TinContext* tin, int32_t index, int32_t* word);
int32_t TIN_PutHullWord(TinContext* tin, int32_t index, const int32_t* word);
// Two words per record in an in-memory channel of the TIN, made by the first put; a get
// without the channel answers (0, 0).
int32_t TIN_GetNodePair(TinContext* tin, int32_t rec, int32_t* pair);
int32_t TIN_PutNodePair(TinContext* tin, int32_t rec, const int32_t* pair);

// The accessor pairs, installed by the open, option 3 and item 5.
void TIN_UsePlainHeights(TinContext* tin);
void TIN_UseScaledHeights(TinContext* tin);

// ---- Mask and selection bits ------------------------------------------------------------
// The mask: word (t + 31) / 32 + 3 (from 1), bit (t - 1) % 32, words big-endian; words 1 to 3
// hold the data word count, 0 and the bit count when it is saved. A TIN without a mask gets
// an in-memory one ("msk") when a bit is first set.
inline int32_t TIN_MaskWord(int32_t triangle) { return (triangle + 31) / 32 + 3; }
// 1 when the TIN has no mask or the triangle's bit is clear, 0 when it is set.
int32_t TIN_IsVisible(TinContext* tin, int32_t triangle);
// Sets (on != 0) or clears the triangle's bit: the status of the word put. A bit that changes
// calls the TIN's render routine (option 19) with the triangle.
int32_t TIN_SetMask(TinContext* tin, int32_t triangle, int32_t on);
// The selection bits ("sel", in memory only, made on first use). SelectTriangle has the form
// of a render routine, so that it can collect the triangles whose mask changes.
int32_t TIN_SelectTriangle(TinContext* tin, int32_t triangle);
int32_t TIN_UnselectTriangle(TinContext* tin, int32_t triangle);
int32_t TIN_IsSelected(TinContext* tin, int32_t triangle);

// ---- Items ---------------------------------------------------------------------------------
// Item numbers and their values (area: 4 or 8 bytes a value):
//   0 node count, 1 triangle count, 2 boundary node count (int32)
//   3 box xmin, ymin, xmax, ymax (four real64)
//   4 tolerance of the vertex snap (real64)
//   5 z factor: get real64; set from a real32, installing the scaled heights when it differs
//     from 1.0 and the plain ones otherwise
//   6 header value B (real64)
//   7 z minimum and maximum (two real32) as users see them: times the factor, exchanged for a
//     negative factor; a set divides (and exchanges) back unless the factor is 1.0
//   8 version, 9 hull node count, 10 build triangle count, 11 build node count (int32)
// Other item numbers do nothing. Both return 1.
int32_t TIN_GetItem(TinContext* tin, int32_t item, void* area);
int32_t TIN_SetItem(TinContext* tin, int32_t item, const void* area);

// Whether a height is the TIN's nodata value, and that value.
int32_t TIN_IsNodata(TinContext* tin, float z);
float TIN_NodataZ(TinContext* tin);
