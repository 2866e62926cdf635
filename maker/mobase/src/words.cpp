// Word moves, the 16-bit half swap and the empty box.
#include "mobase/words.h"

#include <cfloat>
#include <cstring>

void MOVEI(const int32_t& n, const int32_t* from, int32_t* to) {
  if (n > 0) std::memmove(to, from, static_cast<size_t>(n) * sizeof(int32_t));
}

void SWPWRD(int32_t& word) {
  uint32_t u = static_cast<uint32_t>(word);
  word = static_cast<int32_t>((u << 16) | (u >> 16));
}

void BOXEMP(double* box) {
  box[0] = DBL_MAX;
  box[1] = DBL_MAX;
  box[2] = -DBL_MAX;
  box[3] = -DBL_MAX;
}
