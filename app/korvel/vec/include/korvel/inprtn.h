// inprtn: the segment stream that the topology builder pulls: set-up, look-ahead and take.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// The unit's process-wide block: the input mode, the end-of-input flag, the sequence counter
// and the segment read ahead.
struct InputBlock {
  int32_t mode = 1;  // 1 in KORVEL
  int32_t eof = 1;
  int32_t sequence = 0;
  int32_t value = 0;
  int32_t near_flag = 0, far_flag = 0;
  int32_t pair1[2] = {0, 0};  // left and right words
  int32_t pair2[2] = {0, 0};
  double near_pt[2] = {0, 0};
  double far_pt[2] = {0, 0};
};
extern InputBlock inpblk;

// Opens the grid through the vectoriser and reads the first segment ahead. grid is a field
// of 128 characters; thickness is only read; cellsize and valuetype come back. status 0.
void VECINI(Fstr grid, const int32_t& mode, const int32_t& all_cells, const int32_t& thin,
            const int32_t& filter, const int32_t& thin_variant, const int32_t& itemflag, const double& thickness,
            double& cellsize, int32_t& valuetype, int32_t& status);
// eof: the end-of-input flag; when it is 0, (x, y) is the near point of the segment read
// ahead. Nothing is consumed.
void INPPEK(double& x, double& y, int32_t& eof);
// Hands out the segment read ahead (side code, sequence, value, near flag, far flag, input
// pair 1, input pair 2, near point, far point; pairs and points are two words / doubles) and
// reads the next one ahead. Fatal "READING PAST EOF (INPGET)" at the end.
void INPGET(int32_t& side, int32_t& sequence, int32_t& value, int32_t& near_flag, int32_t& far_flag,
            int32_t* pair1, int32_t* pair2, double* near_pt, double* far_pt);
