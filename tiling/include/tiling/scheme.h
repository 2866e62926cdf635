// Tiling schemes: the scheme file "tiles.ts" of a map library, the regular scheme, and the
// operations on a loaded scheme.
//
// The extent is cut by a binary subdivision tree: node 1 is the whole extent; node k halves
// along its split axis into node 2k (the half toward the larger coordinate) and 2k + 1. The
// root's axis is x when the extent is at least as wide as it is high, else y, and the axis
// alternates at each level below. A tile is a node marked used; tiles are numbered 1, 2, ... in
// increasing node number, each with a name (docs/formats.md gives the file).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kTilingMagic = 696969;  // the scheme file's magic number
constexpr int32_t kTilingMaxLevel = 21;
constexpr int32_t kTilingMaxNodes = (1 << 22) - 1;

// A loaded scheme.
struct TilingScheme {
  std::string dir;                   // the directory of the scheme file
  double extent[4] = {};             // xmin, ymin, xmax, ymax
  int32_t level = 0, nodes = 0, tiles = 0;
  int32_t unit = -1;                 // the open record file
  std::vector<int32_t> rec_of_node;  // node n: the record of its name (tile t: t + 2), 0 for no tile
  std::vector<int32_t> node_of_tile; // tile t (from 1): its node
  int32_t axis = 0;                  // the root's split axis: 0 x, 1 y
  int32_t cells[2] = {};             // cells along x and along y
  double cell_size[2] = {};
  // Per axis, the cell size added n times (n = 0 .. cells), by repeated addition: a bound n
  // cells below the extent's maximum is max - steps[a][n].
  std::vector<double> steps[2];
};

// The last Tiling_Open's error: 0 loaded; 2 the file cannot be opened; 3 its magic number is
// not 696969; 4 its header or bit set cannot be read or does not hold together (a level above
// 21, more than 2^22 - 1 nodes, an extent not finite or inverted, set bits other than the
// name records); 5 no memory.
int32_t Tiling_OpenError();

// Writes a regular scheme of 2^level equal tiles named "tile_1" ...: 0, or 1 when the file
// cannot be written (it is written whole under a temporary name and moved into place). A blank
// location is fatal "Blank location.", an extent that is not finite or inverted on either axis
// fatal "Empty Extent.", a level outside 0 to 21 fatal "Illegal level." (routine
// Tiling_Default). The location is only checked.
int32_t Tiling_Default(const char* path, const char* location, const double* extent, int32_t level);
// Loads a scheme file: the scheme, or null with Tiling_OpenError() set (nothing left open).
TilingScheme* Tiling_Open(const char* path);
void Tiling_Extent(const TilingScheme* s, double* extent);
// Code 1 the tile count, 2 the level; another code is fatal "Illegal information code <code>."
// (routine Tiling_Information).
int32_t Tiling_Information(const TilingScheme* s, int32_t code);
// The box of tile t (xmin, ymin, xmax, ymax): 0, or 6 when t is no tile of the scheme.
// Neighbouring tiles share their edges exactly, and the tiles at the extent's minimum end on it.
int32_t Tiling_TileBox(const TilingScheme* s, int32_t t, double* box);
// The location of tile t into `text` (capacity len, NUL included): a name with a directory
// part as it is, a bare name joined to the scheme's directory. 0; 6 no tile or its name cannot
// be read; 7 the name, or the location, does not fit.
int32_t Tiling_TileLocation(const TilingScheme* s, int32_t t, char* text, int32_t len);
// The tiles a box overlaps (edges touching count): 0 none; -t when the box lies inside tile t;
// else a bit set of the base library (mobase/mem.h) whose set bits are the tile numbers, which
// the caller closes (BITCLS). A box equal to the extent of a level-0 scheme gives -1.
int32_t Tiling_OverlapBox(const TilingScheme* s, const double* box);
// Closes the file and releases the scheme (nothing for null).
void Tiling_Close(TilingScheme* s);

// Writes a scheme file of the extent, level, node count and tiles (the set bits of the bit
// set, named "tile_1" ...): 0, or 1 when the file cannot be written.
int32_t tiling_write_scheme(const char* path, const double* extent, int32_t level, int32_t nodes, int32_t bits,
                            int32_t tiles);
