// mainsc: moving the sections of a coverage's route systems onto new arcs after a build or a
// generalisation, from the arc ancestry the builder recorded.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// Most new arcs one old arc may be cut into.
constexpr int32_t kMscPieces = 10000;
// Words of the sort area MAINSC hands to the sorts.
constexpr int32_t kMscWork = 32000;

// arcunit: the new ARC file (being built); ancunit: the ancestry file (record r: the signed
// old arcs of new arc r, then one word that is 2 for arcs of the second source); relunit:
// the relative-position file (record r: for each vertex of new arc r its position along its
// old arc in per cent, single reals; -1 none); cover1, cover2: the source coverages (cover2
// in mode 4 only); outcover: the coverage that receives the tables.
// Mode 1 only releases the builder's ancestor table; modes 2 to 4 also release it and find
// each section's stretch on the new arcs by distance; modes 5 and above by the relative
// positions; above 5 the new tables replace the old ones, above 6 the section tables listed
// are those of outcover. Status 0, or -1 after a non-fatal report.
void MAINSC(const int32_t& arcunit, const int32_t& ancunit, const int32_t& relunit, Fstr cover1, Fstr cover2,
            Fstr outcover, const int32_t& mode, int32_t& status);

// Sorts the (old arc, new arc) pairs of the ancestry file into the relative-position files:
// rel1 gets the new arcs of every old arc of the first source, rel2 (-1 none) those of the
// second. status 0 or the sort's failure.
void MSCSRT(const int32_t& ancunit, const int32_t& rel1, const int32_t& rel2, int32_t* work, const int32_t& size,
            int32_t& status);
// Sort call-backs of MSCSRT: one (old arc, new arc) pair per call; by old arc, then new arc;
// the lists of new arcs collected per old arc (a final call with old arc 0 writes the last).
void MSCRD(int32_t* rec, int32_t& end);
int32_t MSCCMP(const int32_t* a, const int32_t* b);
void MSCWRT(const int32_t* rec);
