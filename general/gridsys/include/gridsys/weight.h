// Weight table: CODE/WEIGHT pairs of a QIRO table, sorted into a temporary table for lookups.
#pragma once
#include <cstdint>

#include "base/fstr.h"

struct WeightBlock {
  int32_t handle = 0;  // the sorted temporary table; 0 = no weight table
  int32_t type = 1;    // the grid's value type: codes compare exactly (1) or in single precision (2)
  int32_t nrec = 0, reclen = 0;
  int32_t code[5] = {};    // description of CODE
  int32_t weight[5] = {};  // description of WEIGHT
};
extern WeightBlock whtcmn;

// Opens the weight table named (128 characters) and sorts it on CODE into a temporary table.
// Status 0; -1 cannot open; -2 / -3 CODE / WEIGHT missing; -4 / -5 CODE / WEIGHT of character
// type; -6 the sorted table cannot be made; -7 the sort failed. A blank name: no table, the
// status is left as it was.
void WHTOPN(Fstr name, int32_t& status);
// The value type of the grid the codes are cell values of (1 integer, 2 float; WHTOPN sets
// 1): a float grid stores its values in single precision, so a code there matches the CODE
// that rounds to the same single (7.1 matches a cell value 7.0999999). The gridding workers
// set it after WHTOPN.
void WHTTYP(const int32_t& type);
// The weight of a code: 0 without a table or for a code the table does not hold.
void WHTGET(const double& code, double& weight);
// Closes and erases the temporary table.
void WHTCLS();
