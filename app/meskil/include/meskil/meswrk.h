// meswrk: the MESKIL worker: extent from the polygons, value source, polygon segments sorted
// from the top of the grid down, the area-weighted sweep.
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"
#include "gridsys/sort.h"

// A polygon segment in cell units, upper end first, as the sorted scratch file holds it (6
// words): the values of the polygons on its left and on its right, taken from the upper to the
// lower end point (32-bit integers, or single-precision bits for a float grid).
struct MesSegment {
  float ux, uy;  // upper end point
  float lx, ly;  // lower end point
  int32_t left, right;
};
static_assert(sizeof(MesSegment) == 24, "a polygon segment record is six words");
constexpr int32_t kMesWords = 6;

// What MESKIL says when its segments cannot be sorted or read back.
inline constexpr const char* kMesUnsorted = "Unable to sort the polygon segments.";

// The word that stands for the universe polygon (the outside value) in segment records and
// cells: a word no data value of the grid type has (the integer below the integer grid's
// range, the single-precision minus infinity).
int32_t mesout(int32_t type);

// Sort block: what the sort's call-backs need, filled by MESSRT (the sort passes no context).
struct MesSortBlock {
  GrsArcs arcs;          // the ARC file, the current arc, a failure that ended the input
  int32_t type = 1;      // 1 integer, 2 float
  const std::vector<int32_t>* values = nullptr;  // cell value word by polygon number; null:
                                                 // the polygon numbers themselves
  int32_t npolys = 0;    // polygons of the coverage (numbers 1 .. npolys)
  GrsFrame frame;        // origin and cell size
  double xlim = 0;       // ncols + 1 (through single precision)
  double box_xmax = 0, box_ymax = 0;
  double shift[2] = {0, 0};  // vertex shift inward from the polygon box's xmax and ymax
  std::vector<float> pts;    // the current arc's vertices in cell units, x', y' pairs
  int32_t lvalue = 0, rvalue = 0;  // the current arc's left and right polygon values
};
extern MesSortBlock messcm;

// The worker. Texts: cover (128), item (42), lookup table (128), lookup item (42), weight table
// (128), grid (128). origin (x, y) and nrows, ncols are filled when nrows is 0 on entry (the
// entire coverage); cell (width, height). Status 0, or negative (the failure has been
// reported).
void MESWRK(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid, double origin[2],
            const double cell[2], int32_t& nrows, int32_t& ncols, int32_t& status);
// The extent from the universe polygon's box (returned in box). For the entire coverage
// (nrows 0) origin, nrows and ncols are filled. Status 0; -1 no polygon topology (reported);
// -2 the given grid does not overlap the polygons (warning issued).
void MESBOX(Fstr cover, double origin[2], const double cell[2], int32_t& nrows, int32_t& ncols, double box[4],
            int32_t& status);
// Fills the sort block and sorts every polygon segment of the arc file into the scratch file.
// values: the cell value word of each polygon by number (null: the numbers themselves).
// Status 0, or negative when a read, the sort or a write failed (reported).
void MESSRT(const int32_t& arc_unit, const std::vector<int32_t>* values, const int32_t& npolys,
            const int32_t& type, const double origin[2], const double cell[2], const int32_t& nrows,
            const int32_t& ncols, const double box[4], const int32_t& scratch, int32_t& status);
// The sort's supplier (end 1 when there is no segment left). The comparison is TOVCMP (upper
// y' descending, then upper x' ascending) and the writer TOVWRS (gridsys/sort.h).
void MESRDS(int32_t* rec, int32_t& end);
