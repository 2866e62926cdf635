// Loaded tiling schemes by handle (the fixed-field side, up to 100 at once) and the current
// scheme (the NUL-terminated side), the index coverage of a scheme, and mlopnC.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "tiling/scheme.h"

constexpr int32_t kTilingHandles = 100;  // handles 0 .. 99

// ---- Handles ---------------------------------------------------------------------------------
// Loads a scheme file into the lowest free handle: 0; -1 it cannot be opened; -2 it is no
// scheme file; -3 its header or bit set is unreadable or damaged; -4 no free handle (nothing is
// loaded); -9999 no memory. A failed load leaves the handle free.
void TILING_LOAD_F(int32_t& handle, Fstr path, int32_t& status);
// The entries on a handle; a handle outside 0 .. 99 or not loaded is fatal "Bad tiling handle
// <handle>." (routine TILING_OVERLAPBOX_F, TILING_TILELOCATION_F, TILING_TILEBOX_F,
// FHANDLE2TILING, and TILING_EXTENT_F for TILING_EXTENT_F, TILING_INFO_F and TILING_CLOSE_F).
void TILING_OVERLAPBOX_F(const int32_t& handle, const double* box, int32_t& result);
// The location into the field (at most 255 characters): 0; -1 not a tile; -2 the field is too
// short. On failure the field is blank.
void TILING_TILELOCATION_F(const int32_t& handle, const int32_t& tile, Fstr location, int32_t& status);
void TILING_TILEBOX_F(const int32_t& handle, const int32_t& tile, double* box, int32_t& status);
void TILING_EXTENT_F(const int32_t& handle, double* extent);
int32_t TILING_INFO_F(const int32_t& handle, const int32_t& code);
void TILING_CLOSE_F(const int32_t& handle);
TilingScheme* FHANDLE2TILING(int32_t handle);

// ---- The current scheme ----------------------------------------------------------------------
// tiling_load replaces the current scheme (released first) by the one loaded: 0, -1, -2, -3 as
// TILING_LOAD_F, -9999 any other failure (there is then no current scheme). Without a current
// scheme every other entry but tiling_unload and tiling_info(0) is fatal "No tiling scheme
// currently loaded." (reported for the entry's own name).
int32_t tiling_load(const char* path);
int32_t tiling_overlap_box(const double* box);
// 0; -1 not a tile; -2 the text (capacity len) is too short.
int32_t tiling_tile_location(int32_t tile, char* text, int32_t len);
// 0; -1 not a tile.
int32_t tiling_tile_box(int32_t tile, double* box);
// 0; -1 the index coverage could not be made.
int32_t tiling_2_cover(const char* cover);
void tiling_extent(double* extent);
// Code 0: 1 when a scheme is loaded, else 0; codes 1 and 2 as Tiling_Information.
int32_t tiling_info(int32_t code);
void tiling_unload();

// ---- The index coverage and the library tables -----------------------------------------------
// Makes a scheme's index coverage: a square arc around each tile, a label point at its centre,
// and the tile's name and location in its point attribute table ("tile-name", "location");
// then builds its topology with the placeholder topology service (zemlib/getsys), messages
// switched off meanwhile. That service always fails in these programs, so the coverage is
// always removed again, leaving nothing behind: 8 (also when the coverage cannot be made); 0
// once a topology service builds it.
int32_t Tiling_ToCover(const TilingScheme* s, const char* cover);
// MLOPEN (mllsys/mllsys.h) from the NUL-terminated side: its status.
int32_t mlopnC(const char* library, int32_t kind, int32_t* handle, int32_t* nrec, int32_t* reclen);
