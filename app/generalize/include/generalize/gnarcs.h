// gnarcs: weeding the vertices of every arc of a coverage, with the AAT lengths, sections and
// regions brought up to date.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// The threads the weeding may use: the caller's setting (1: the caller's thread alone). The
// arcs come out the same whatever their number.
struct GnarcsBlock {
  int32_t threads = 1;
};
extern GnarcsBlock gnablk;

// Weeds every arc with the tolerance (kind 2: the feature library's REDBND, else DWEED) into
// a new ARC file that replaces the old one in one step; arc k stays arc k. Status 0, or
// negative after a non-fatal report (then the coverage keeps its old arcs).
void GNARCS(Fstr cover, const double& tolerance, const int32_t& kind, int32_t& status);
