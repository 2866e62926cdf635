// Spatial index existence test: whether a coverage has the index file of a feature class.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// Kinds: 1 points, 2 arcs, 3 polygons, 4 annotation and 5 regions of the sub-class `word`.
// Exists 1 when the index file opens as a record file, else 0. Status 0; -1 the coverage does
// not exist ("Coverage %1% does not exist.", exists not written); -2 a kind outside 1 to 5.
void BINEX2(Fstr cover, Fstr word, const int32_t& kind, int32_t& exists, int32_t& status);
// BINEX2 with the unnamed sub-class (a blank word).
void BINEXI(Fstr cover, const int32_t& kind, int32_t& exists, int32_t& status);
