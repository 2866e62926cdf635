// bldwrk: the topology builder's workspace of 32000 words and the hooks to its caller.
#pragma once
#include <cstdint>

#include "mobase/mem.h"

// The workspace is shared by the event heap's tree (from word 1) and the arc table (after
// the heap area). Words are numbered from 1.
constexpr int32_t kWorkWords = 32000;
constexpr int32_t kArcCapacity = (kWorkWords - 10) / 36;   // 888 open arcs
constexpr int32_t kHeapArea = kArcCapacity * 29 + 6;       // words 1 .. 25758
constexpr int32_t kArcBase = kHeapArea + 1;                // 25759
constexpr int32_t kArcArea = kWorkWords - kArcBase;        // 6241 words handed over

struct alignas(8) BuildWorkspace {
  int32_t w[kWorkWords] = {};
  // Word i (1 .. 32000).
  int32_t& at(int32_t i) { return w[i - 1]; }
  // The area that starts at word i.
  int32_t* from(int32_t i) { return w + (i - 1); }
};
extern BuildWorkspace bldws;

// The routines through which the builder reaches its caller. KORVEL installs its segment
// stream, arc writer and tree comparison; tests install recording stand-ins.
//
// inppek: the start point of the next unread segment; eof non-zero when none is left.
using InpPeek = void (*)(double& x, double& y, int32_t& eof);
// inpget: takes the next segment (side code, sequence, value, near flag, far flag, input
// pair 1, input pair 2, near point, far point; pairs and points are two words / doubles).
using InpGet = void (*)(int32_t& side, int32_t& sequence, int32_t& value, int32_t& near_flag,
                        int32_t& far_flag, int32_t* pair1, int32_t* pair2, double* near_pt, double* far_pt);
// arcwrt: writes a finished arc (arc-table record, left, right, side code, sequence) and
// gives its record, points and ancestors back to the tables.
using ArcWriter = void (*)(const int32_t& arc, const int32_t& left, const int32_t& right,
                           const int32_t& side, const int32_t& sequence);
// polmrg: the polygon id that stands for two different ids meeting at a node.
using PolygonMerge = int32_t (*)(const int32_t& first, const int32_t& second);

// The active-segment tree and the ancestor lists serve the caller alone (the sweep never reads
// them), so that a caller may keep them elsewhere, on a thread of its own: with tree_add set,
// HEPPUT and HEPGET hand each entry that becomes active and each that ends to tree_add and
// tree_remove instead of the tree; with anc_new set, the arc table names each new arc's list by
// what anc_new gives and hands every addition and copy to anc_add and anc_copy. before_error
// runs before the builder issues one of its table-limit errors.
struct BuildHooks {
  InpPeek inppek = nullptr;
  InpGet inpget = nullptr;
  ArcWriter arcwrt = nullptr;
  BtCompare komtre = nullptr;  // active-segment order: -1, +1, or 0 for the same entry or a crossing
  PolygonMerge polmrg = nullptr;  // none: the first id wins
  void (*tree_add)(int32_t entry) = nullptr;
  void (*tree_remove)(int32_t entry) = nullptr;
  void (*anc_new)(int32_t arc, int32_t& head) = nullptr;
  void (*anc_add)(int32_t head, int32_t value) = nullptr;
  void (*anc_copy)(int32_t source, int32_t target, int32_t mode) = nullptr;
  void (*before_error)() = nullptr;
};
extern BuildHooks bldhok;

// Installs the hooks for the next build.
void BLDHOK(const BuildHooks& hooks);
