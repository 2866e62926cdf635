// The device-interface block: its initial state, its record on the session stream, and the
// two readers of the drawing bridge.
#pragma once
#include <cstdint>

// 37 words (numbered from 1: words 1-16 eight doubles, words 17-37 integers) and six names.
struct DeviceBlock {
  double d[8];
  int32_t w[21];
  char names[6][128];
  // Word k (17..37) of the block.
  int32_t& word(int k) { return w[k - 17]; }
};
static_assert(sizeof(double) * 8 + sizeof(int32_t) * 21 == 37 * 4);
extern DeviceBlock dvicmn;

// Initialiser; loads the digitizer description named by the setting ZEM_DIGITIZER (a bad one
// is reported and leaves no digitizer), then resets the digitizer transformation.
void DVIBD();
// Writes the block on the stream open for writing: the 37 words as they stand, then each
// name as 32 words of raw characters.
void DVISND();
// Words 24, 25 and 26; status word 27.
void DVISIZ(int32_t* size, int32_t& status);
// Words 32, 30, 31, 33, 34, 35 and 36, in this order.
void DVIPOS(int32_t* pos);
