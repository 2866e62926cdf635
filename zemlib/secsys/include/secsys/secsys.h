// The section block: 30 entries of four words.
#pragma once
#include <cstdint>

struct SectionBlock {
  int32_t entry[30][4];
};
extern SectionBlock seccmn;

// Initialiser: every word 0.
void SECBD();
