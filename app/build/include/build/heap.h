// heap: the event heap (far ends of the active segments) and the active-segment tree.
#pragma once
#include <cstdint>
#include <vector>

struct EventHeapBlock {
  int32_t nmax = 0;       // (area size - 2) / 5
  int32_t base = 0;       // first workspace word of the tree area
  int32_t tree_size = 0;  // 4 x nmax words
  // The heap of entry numbers, each with its key point (so that a comparison reads the heap
  // alone): position 1 is the top (the key first in sweep order), the children of position p
  // are 2p and 2p + 1; position 0 is not used.
  struct Node {
    double y, x;
    int32_t e;
  };
  std::vector<Node> heap;
};
extern EventHeapBlock hepblk;

// Sweep order of two active entries by their key points: 1 when e1's comes first, -1 when
// e2's does, 0 for equal points.
int32_t HEPCMP(const int32_t& e1, const int32_t& e2);

void HEPINI(const int32_t& base, const int32_t& size);
void HEPPUT(const double* near_pt, const double* key, const int32_t& arc, const int32_t& far_flag,
            const int32_t* pair, const int32_t* in1, const int32_t* in2, const double* length, const int32_t& side,
            const int32_t& sequence);
void HEPPEK(double& x, double& y, int32_t& empty);
void HEPGET(double* near_pt, double* far_pt, int32_t& arc, int32_t& near_flag, int32_t* pair, int32_t* in1,
            int32_t* in2, double* length, int32_t& side, int32_t& sequence);
void HEPEND();
