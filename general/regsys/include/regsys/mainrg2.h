// mainrg2: the region subclasses of a coverage rewritten for new arcs, from an arc-reference
// file (record r: the signed old arcs of new arc r, then one word that is not an arc).
#pragma once
#include <cstdint>

#include "base/fstr.h"

// Rewrites the region subclasses of `output` for the new arcs. Status unchanged when the
// coverage has no regions, 0 when done, -1 after a non-fatal report.
void MAINRG2(Fstr cover, Fstr output, const int32_t& arcref, int32_t& status);
// Loads the arc-reference file into set type 1: set `old arc` holds (0, new arc).
void ARFLOD(const int32_t& arcref, int32_t& status);
// Copies every region subclass PAL file of the coverage to the target with the arcs replaced
// by the new arcs of set type 1.
void RGNPAL(Fstr cover, Fstr target, int32_t& status);
// Adds (0, new arc) to set `old arc` of type 1.
void AONADD(const int32_t& old_arc, const int32_t& new_arc);
