// sweep: the scan-line sweep of the topology builder: next point, gathering, ordering, node step.
#pragma once
#include <cstdint>

constexpr int32_t kNodeSlots = 360;
constexpr double kPi = 3.1415926535898;

// Next-event codes.
enum SweepSource : int32_t { kSweepDone = 0, kSweepInput = 1, kSweepHeap = 2, kSweepBoth = 3, kSweepLabel = 4 };

// One segment meeting the current point, oriented away from it.
struct NodeSlot {
  int32_t source;     // 1 starts here (input), 2 ends here (heap)
  double near[2];     // the current sweep point
  double far[2];
  double length[2];
  int32_t value;      // input segments only
  int32_t near_flag;
  int32_t far_flag;   // input segments only
  int32_t pair[2];    // polygon pair (left, right)
  int32_t in1[2];
  int32_t in2[2];
  int32_t arc;        // heap segments: the open arc, signed
  int32_t side;
  int32_t sequence;
  int32_t keep;
  double angle;
};

struct NodeBlock {
  NodeSlot slot[kNodeSlots + 1] = {};  // slots 1 .. n
  int32_t order[kNodeSlots + 1] = {};  // order list over the slots, from order[1]
  int32_t n = 0;
  float stats[5][4] = {};  // (min(n, 5), KNEXT)
  // Node numbering.
  int32_t counter = 1;
  int32_t channel = 0;     // two-word node records (value, segment count), 0 = none
  int32_t kind = 1;
  char cover1[128], cover2[128], output[128];
  int32_t order_channel = 0;  // old and new node numbers (NODORD, NODNAT)
  int32_t order_arc_unit = 0;
  int32_t renumbered = 0;     // NODNAT gave some node a new number
  int32_t nat_conflicts = 0;
};
extern NodeBlock nodblk;

void SWPNXT(double& x, double& y, int32_t& knext);
void NODGET(const double& x, const double& y, const int32_t& knext);
void NODSRT(const int32_t& knext);
void NODARC(int32_t& knext, const int32_t& kfilt, const int32_t& maxpts, const int32_t& mode, const int32_t& natchn,
            int32_t& status);
// Node number for a node value and kind: an existing node for a negative value, else a new one.
void NODNID(const int32_t& value, const int32_t& kind, const int32_t& nseg, int32_t& node);
