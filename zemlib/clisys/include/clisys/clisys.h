// The last command line read through the usage strings, and two empty feature-slot routines.
#pragma once
#include <cstdint>
#include "base/fstr.h"

struct CommandLineBlock {
  char last[1024];  // the last command line read; blank until one is read
  CommandLineBlock();
};
extern CommandLineBlock clicmn;

// Copies the last command line into the field (blank-padded or cut).
void CLILST(Fstr text);

// Routines of feature slots 63 and 64: they do nothing.
void FTSTB1(const int32_t& a1, const int32_t& a2, const int32_t& a3);
void FTSTB2(const int32_t& a1, const int32_t& a2, const int32_t& a3, const int32_t& a4);
