// nodpol: polygon words around a node, the overlay keep rules, and the scan-line neighbour.
#pragma once
#include <cstdint>

// The active entry next to the west of (x, y) in the scan line, 0 when there is none. A
// zero-length probe is placed in the active-segment tree to find it.
void HEPNBR(const double& x, const double& y, int32_t& entry);
// The same for mode 10, which also gives the combined polygon east of that entry (1 when none).
void OVRNBR(const double& x, const double& y, int32_t& entry, int32_t& combined);
// Mode 10: one polygon number from the polygons of the two coverages.
int32_t ovrcmb(int32_t p1, int32_t p2);
// 1 when an overlay mode keeps a segment of coverage s with polygons l1, r1, l2, r2.
int32_t ovrkep(int32_t mode, int32_t s, int32_t l1, int32_t r1, int32_t l2, int32_t r2);
// Hands polygon words around the current node and sets the keep flags for filter mode MODE.
void NODPOL(const int32_t& mode);
