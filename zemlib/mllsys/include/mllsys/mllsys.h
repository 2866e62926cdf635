// Map libraries: the tables of a library and the iteration over its layers.
//
// A library is a directory holding its tiles, its QIRO directory ("qiro", with the table
// "layers" of owner "zem": items NAME, the layer, and COVERAGE, the coverage name the layer has
// in every tile), its index coverage ("index", whose polygon attribute table lists the tiles)
// and a coverage of each layer (paths from the base library's MLNAME).
#pragma once
#include <cstdint>

#include "base/fstr.h"

constexpr int32_t kMllMaxLayers = 500;  // layer names one iteration takes

// Opens a table of a library for reading: kind 1 the tile index (the index coverage's
// polygon attribute table), 2 the "layers" table. Another kind is fatal "Illegal code"
// (routine MLOPEN). The handle, record count and record length; the status of the open.
void MLOPEN(Fstr library, const int32_t& kind, int32_t& handle, int32_t& nrec, int32_t& reclen, int32_t& status);

// The layer iteration (one at a time per process): MLLSTA starts it for the layer names given
// (`names` is the first field of the caller's array, `count` fields of names.len() characters;
// at most 500 are taken: more give the information "<n> layers exceeds the allowed maximum of
// 500" and the warning "Only the first 500 will be processed"). 0; -1 the layers table cannot
// be opened. MLLNXT gives the next layer whose name, or history name (the base library's
// HSTNAM_F), is among them: its name and coverage (a layer asked for by its history name gives
// the history names of both) and its feature-class code, built from the classes its coverage in
// the library has (with their attribute tables): points add 3, arcs add 2, polygons turn the
// value v into v * 3 / 2 + 1, so 0 to 5 or 8. Status 0, or 1 when no layer is left. MLLEND
// ends the iteration; it must follow every successful MLLSTA.
void MLLSTA(Fstr library, Fstr names, const int32_t& count, int32_t& status);
void MLLNXT(Fstr layer, Fstr coverage, int32_t& code, int32_t& status);
void MLLEND();
