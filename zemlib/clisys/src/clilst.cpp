// The last command line, and the two empty feature-slot routines.
#include <cstring>

#include "clisys/clisys.h"

CommandLineBlock clicmn;

CommandLineBlock::CommandLineBlock() { std::memset(last, ' ', sizeof last); }

void CLILST(Fstr text) { text.set(Fstr(clicmn.last, sizeof clicmn.last).all()); }

void FTSTB1(const int32_t&, const int32_t&, const int32_t&) {}
void FTSTB2(const int32_t&, const int32_t&, const int32_t&, const int32_t&) {}
