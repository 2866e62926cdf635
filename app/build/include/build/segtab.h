// segtab: the active segments (active_segment_table), each stored turned round for read-back.
#pragma once
#include <cstdint>

constexpr int32_t kActiveCapacity = 2666;

struct ActiveSegment {
  double key[2];    // far end: where the sweep meets the segment again
  double near[2];   // where it became active
  double length[2];  // stored second word first
  int32_t arc;
  int32_t far_flag;
  int32_t pair[2];   // polygon pair, stored second word first
  int32_t in1[2];    // input pair 1, stored second word first
  int32_t in2[2];    // input pair 2, stored second word first
  int32_t tree;      // node in the active-segment tree
  int32_t side;      // stored negated
  int32_t sequence;  // stored negated
  int32_t link;      // free-list link
};

struct ActiveSegmentBlock {
  ActiveSegment e[kActiveCapacity + 1] = {};  // entries 1 .. 2666
  // The two ends of each entry again (key x, key y, near x, near y), close together for the
  // order of the active segments, which compares them on every insertion.
  double ends[kActiveCapacity + 1][4] = {};
  int32_t head = 0;
  int32_t inuse = 0;
};
extern ActiveSegmentBlock segblk;

void SEGINI();
void SEGPUT(int32_t& e, const double* near_pt, const double* key, const int32_t& arc, const int32_t& far_flag,
            const int32_t* pair, const int32_t* in1, const int32_t* in2, const double* length, const int32_t& side,
            const int32_t& sequence);
// Reads an entry back turned round: the key point becomes the near point, pairs swap, side
// code and sequence change sign.
void SEGGET(const int32_t& e, double* near_pt, double* far_pt, int32_t& arc, int32_t& near_flag, int32_t* pair,
            int32_t* in1, int32_t* in2, double* length, int32_t& side, int32_t& sequence);
void SEGKEY(const int32_t& e, double* key, double* near_pt);
void SEGDLT(const int32_t& e);
// Mode 1 store v as the tree node, 2 read it, 3 store v as the arc, 4 read it.
void SEGPTR(const int32_t& mode, const int32_t& e, int32_t& v);
void SEGFRE(int32_t& e);
void SEGNXT(int32_t& e);
