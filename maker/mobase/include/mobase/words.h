// mobase: word moves, the 16-bit half swap and the empty box.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Copies n words (nothing for n <= 0); the areas may overlap.
MO_EXPORT void MOVEI(const int32_t& n, const int32_t* from, int32_t* to);
// Exchanges the two 16-bit halves of a word in place.
MO_EXPORT void SWPWRD(int32_t& word);
// An empty box (minimum x, minimum y, maximum x, maximum y): each minimum above its maximum,
// so that any point widens it and no point lies inside it.
MO_EXPORT void BOXEMP(double* box);
