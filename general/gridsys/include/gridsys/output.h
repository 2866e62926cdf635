// output: the steps every gridding worker takes before its own sort: the cell size, the
// coverage's box and the extent, the value source and its range, the weight table, the output
// grid and its projection, and what the worker has opened on the way.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/fstr.h"

// The limits of the values a grid of each type can store.
constexpr double kGrsIntMax = 2147483646.0;
constexpr double kGrsIntMin = -2147483646.0;
constexpr double kGrsFloatMax = 3.4028234663852886e38;
// Whether a grid of the type (1 integer, 2 float) can store the value: an integer grid takes
// kGrsIntMin .. kGrsIntMax, a float grid every value up to kGrsFloatMax whose single-precision
// form lies above the lowest float (which is the grid's NODATA).
bool grsfit(int32_t type, double value);
// The value word of a value the grid type can store: the integer truncated toward zero, or the
// bits of the single-precision value (one word for zero, whatever its sign).
inline int32_t grsword(int32_t type, double value) {
  if (type == 1) return static_cast<int32_t>(value);
  float f = static_cast<float>(value);
  if (f == 0.0f) f = 0.0f;
  int32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// A row or column count from a quotient truncated toward zero; a quotient beyond the counts a
// grid can have gives a count that the size check refuses.
int32_t grscount(double q);
// The cells of `size` that cover lo .. hi, ending on the first cell boundary at or beyond hi.
int32_t grscover(double lo, double hi, double size);
// The upper-right corner of a grid: origin + cell size x count, each count taken in single
// precision.
void grscorner(const double origin[2], const double cell[2], int32_t nrows, int32_t ncols, double corner[2]);

// False, after "Bad Grid Cell size." and with status -1, unless the cell's width and height
// are positive and finite.
bool grscell(const double cell[2], int32_t& status);
// The extent of a grid over the coverage's box: the cell size (grscell), the box (box out)
// and, for the entire coverage (nrows 0), origin, nrows and ncols: half a cell or more below
// and left of the box, the upper and right edges strictly beyond it. A given grid must overlap
// the box. Then the size is reported (grssize). False when the status is not 0: -1 the cell
// size; -4 the box cannot be read; -2 "Incorrect Grid Size."; -5 no overlap (the warning
// `no_overlap` issued).
bool grsbox(Fstr cover, const char* no_overlap, double origin[2], const double cell[2], int32_t& nrows,
            int32_t& ncols, double box[4], int32_t& status);
// "Number of Rows    = %1%" and "Number of Columns = %1%".
void grssize(int32_t nrows, int32_t ncols);

// Where a command's cell values come from when it names an item, and the words in which it
// reports them.
struct GrsSource {
  int32_t feature_class;  // of the GET channel: 2 arcs, 1 polygons, 3 label points
  const char* table;      // "arc": "... record %1% of the arc attribute table."
  int32_t first;          // the first record whose value is checked
  bool values;            // read every value into GrsOutput::values and close the channel;
                          // false: the channel stays open for the sort
  int32_t not_numeric;    // status of an item that is not numeric
  bool warn;              // it warns "The input QIRO item must be numeric." first
  const char* article;    // "A": "A float GRID cannot store value larger than %1%"
  const char* features;   // "polygons": "An integer GRID cannot store polygons more than %1%"
};

// What a worker has opened for its output, released in reverse order on every path: the
// scratch file, the grid (discarded when it was not completed), the weight table, the GET
// channel.
struct GrsOutput {
  int32_t type = 1;      // of the grid: 1 integer, 2 float
  int32_t features = 0;  // records of the value item's table, or the features counted
  int32_t channel = 0;   // GET channel of the value item, 0 none
  std::vector<int32_t> values;  // value word by record (GrsSource::values), [0] unused
  bool weights = false;  // a weight table is open
  bool grid = false;     // the output grid is open and not completed
  int32_t scratch = 0;   // scratch file of the sorted records, 0 none
  void close_channel();
  ~GrsOutput();
};

// Opens the output grid for the worker: the value source (the item on the GET channel of the
// coverage's feature class, through the lookup table; its type gives the grid's, and every
// value from source.first on must fit it; without an item the grid is integer and
// out.features, which the command has set to the features it counted, stays its feature
// count), the weight table, the grid (name 128, cell, origin, rows, columns, background 1
// NODATA or 0 ZERO) and the coverage's projection for it. False when the status is not 0: -5
// the channel, the values or the weight table; source.not_numeric; -11 a value or the count
// too large; -3 the grid or its projection. Every failure is reported.
bool grsopn(const GrsSource& source, Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight,
            Fstr grid, const double origin[2], const double cell[2], int32_t nrows, int32_t ncols,
            int32_t background, GrsOutput& out, int32_t& status);
