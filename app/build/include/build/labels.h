// labels: the sorted label-point stream that the sweep reads as its third event source.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// A label record of the scratch file: x and y (doubles) and the id (negated for the second
// coverage), 5 words.
constexpr int32_t kLabelWords = 5;

struct LabelStreamBlock {
  int32_t open = 0;   // 1 while a stream is open
  int32_t unit = 0;
  int32_t eof = 1;
  double x = 0, y = 0;  // the record read ahead
  int32_t id = 0;
};
extern LabelStreamBlock labblk;

// State of the label sort call-backs.
struct LabelSortBlock {
  int32_t units[2] = {0, 0};  // label files of the first and second coverage (0 = none)
  int32_t current = 0;        // the file being read
  int32_t scratch = 0;        // the sorted stream
};
extern LabelSortBlock lsrblk;

// Sort call-backs: a label file's records (ids of the second file negated), sweep order of
// two label records, and the scratch writer.
void LBSRD(int32_t* rec, int32_t& end);
int32_t LBSCMP(const int32_t* a, const int32_t* b);
void LBSWR(const int32_t* rec);

// Sorts the label points of coverage 3 (else 1) and of coverage 2 (when named) into a
// scratch unit in sweep order. Status 0, or -1 when no label file opens.
void LABSRT(Fstr cover1, Fstr cover2, Fstr cover3, int32_t& unit, const int32_t& work_size, const int32_t& arg,
            int32_t& status);
// Switch 0: no label points; otherwise opens the stream on the unit and reads ahead.
void CNTINI(const int32_t& sw, const int32_t& unit);
void CNTPEK(double& x, double& y, int32_t& eof);
void CNTGET(int32_t& id, double& x, double& y);
