// The MESKIL worker: the grid's extent from the polygons, the source and type of the cell
// values, the weight table and the output grid, then the polygon segment sort and the sweep.
#include "meskil/meswrk.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "getsys/getsys.h"
#include "meskil/messwp.h"
#include "mobase/mes.h"
#include "mobase/scr.h"
#include "mofeat/arc.h"
#include "mofeat/box.h"
#include "mofeat/pal.h"
#include "projectsys/prjcrs.h"
#include "tovran/cell.h"
#include "tovran/tovwrk.h"
#include "tovran/weight.h"
#include "mobase/wsnames.h"

namespace {

// A row or column count from a quotient truncated toward zero; a quotient beyond the counts a
// grid can have gives a count that the size check refuses.
int32_t count_of(double q) {
  if (!(q > -1.0)) return 0;
  if (q >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(q);
}

// The cells that cover lo .. hi, ending on the first cell boundary at or beyond hi.
int32_t cover_count(double lo, double hi, double size) {
  int32_t n = count_of((hi - lo) / size);
  if (n < 2147483647 && lo + size * n < hi) ++n;
  return n;
}

// The value word of a value of the grid type (the caller has checked the range).
int32_t value_word(int32_t type, double v) {
  if (type == 1) return static_cast<int32_t>(v);
  float f = static_cast<float>(v);
  if (f == 0.0f) f = 0.0f;  // one word for zero, whatever its sign
  int32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// What the worker has opened, released in reverse order on every path.
struct Resources {
  int32_t arc_unit = 0;
  int32_t channel = 0;
  bool weights = false;
  bool grid = false;
  int32_t scratch = 0;
  void close_inputs() {
    if (channel != 0) GETCLS(channel);
    channel = 0;
    if (arc_unit != 0) ARCCLS(arc_unit);
    arc_unit = 0;
  }
  ~Resources() {
    if (scratch != 0) SCRGIV(scratch);
    // A grid that is still open here was not completed: it is discarded.
    if (grid) celcls();
    if (weights) WHTCLS();
    close_inputs();
  }
};

// Reads the value of every polygon but the universe (record 1, the outside) into values and
// checks that each fits the grid type. Status 0, -5 when a value cannot be read, -11 when one
// is too large or too small (reported).
int32_t read_values(int32_t channel, int32_t type, int32_t nrec, std::vector<int32_t>& values) {
  values[1] = mesout(type);
  for (int32_t r = 2; r <= nrec; ++r) {
    double v = 0.0;
    int32_t st = 0;
    GETVAL(channel, r, v, st);
    if (st != 0 || std::isnan(v)) {
      MESINT(r);
      NONFTL("Cannot read the cell value of record %1% of the polygon attribute table.", -1);
      return -5;
    }
    if (tovfit(type, v)) {
      values[static_cast<size_t>(r)] = value_word(type, v);
      continue;
    }
    const bool large = v > 0.0;
    if (type == 1) {
      MESINT(large ? static_cast<int32_t>(kTovIntMax) : static_cast<int32_t>(kTovIntMin));
      if (large) NONFTL("An integer GRID cannot store value larger than %1%", -1);
      else NONFTL("An integer GRID cannot store value smaller than %1%", -1);
    } else {
      MESRL(large ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest());
      if (large) NONFTL("A float GRID cannot store value larger than %1%", -1);
      else NONFTL("A float GRID cannot store value smaller than %1%", -1);
    }
    return -11;
  }
  return 0;
}

}  // namespace

void MESBOX(Fstr cover, double origin[2], const double cell[2], int32_t& nrows, int32_t& ncols, double box[4],
            int32_t& status) {
  status = 0;
  int32_t unit = 0, st = 0;
  PALOPN(unit, cover, 1, 1, st);
  std::vector<int32_t> ipart;
  double rpart[mofeat::kPalReal] = {0, 0, 0, 0};
  if (st == 0) {
    try {
      ipart.assign(mofeat::kPalInt, 0);
      PALRD(unit, ipart.data(), rpart, st);
    } catch (const std::bad_alloc&) {
      st = -1;
    }
    PALCLS(unit);
  }
  if (st != 0) {
    wsn_give_cause(cover.str(), "coverage", false);
    NONFTL("The input coverage has no polygon topology.", -1);
    status = -1;
    return;
  }
  for (int i = 0; i < 4; ++i) box[i] = rpart[i];
  const double w = cell[0], h = cell[1];
  if (nrows == 0) {
    // The entire coverage: the grid starts at the box's lower-left corner and ends on the
    // first cell boundary at or beyond its upper-right corner.
    origin[0] = box[0];
    origin[1] = box[1];
    ncols = cover_count(box[0], box[2], w);
    nrows = cover_count(box[1], box[3], h);
    return;
  }
  const double grid[4] = {origin[0], origin[1], origin[0] + w * static_cast<float>(ncols),
                          origin[1] + h * static_cast<float>(nrows)};
  int32_t result = 0;
  BOXCMP(grid, box, result);
  if (result == 2) {
    WARN("Warning - There are no polygons within the grid.", -1);
    status = -2;
  }
}

void MESWRK(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid, double origin[2],
            const double cell[2], int32_t& nrows, int32_t& ncols, int32_t& status) {
  status = 0;
  const double w = cell[0], h = cell[1];
  if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h)) {
    NONFTL("Bad Grid Cell size.", -1);
    status = -1;
    return;
  }

  double box[4] = {0, 0, 0, 0};
  int32_t st = 0;
  MESBOX(cover, origin, cell, nrows, ncols, box, st);
  if (nrows < 1 || ncols < 1 || nrows > 2147483646 || ncols > 2147483646) {
    NONFTL("Bad number of rows or columns.", -1);
    status = -2;
    return;
  }
  if (st == -1) {
    status = -9;
    return;
  }
  // A grid off the polygons is still made (the warning stands): it is all NODATA.

  MESINT(nrows);
  INFORM("Number of Rows    = %1%", -1);
  MESINT(ncols);
  INFORM("Number of Columns = %1%", -1);

  Resources res;
  ARCOPN(res.arc_unit, cover, 1, 1, st);
  if (st != 0) {
    res.arc_unit = 0;
    NONFTL("Cannot open input coverage ARC file.", -1);
    status = -4;
    return;
  }

  int32_t type = 1;
  int32_t npolys = 0;
  double outside = 1.0;  // the universe polygon's value as the weight table knows it
  std::vector<int32_t> values;
  if (!item.blank()) {
    GETOPN(res.channel, cover, 1, item, lookup, lookup_item, st);
    if (st != 0) {
      res.channel = 0;
      NONFTL("Cannot access input grid codes.", -1);
      status = -5;
      return;
    }
    GETOPT(res.channel);
    outside = -9999.0;
    const int32_t vtype = lookup.blank() ? GETINF(res.channel, 3) : GETINF(res.channel, 8);
    if (vtype == 3 || vtype == 5) {
      type = 1;
    } else if (vtype == 4 || vtype == 6) {
      type = 2;
    } else {
      status = -10;
      return;
    }
    npolys = GETINF(res.channel, 1);
    try {
      values.assign(static_cast<size_t>(npolys > 0 ? npolys : 0) + 1, 0);
    } catch (const std::bad_alloc&) {
      NONFTL("Cannot access input grid codes.", -1);
      status = -5;
      return;
    }
    if (npolys >= 1) {
      status = read_values(res.channel, type, npolys, values);
      if (status != 0) return;
    }
  } else {
    int32_t unit = 0;
    PALOPN(unit, cover, 1, 1, st);
    if (st != 0) {
      status = -11;
      return;
    }
    PALREC(unit, npolys);
    PALCLS(unit);
    if (npolys > 2147483646) {
      MESINT(2147483646);
      NONFTL("An integer GRID cannot store polygons more than %1%", -1);
      status = -11;
      return;
    }
  }

  st = 0;
  WHTOPN(weight, st);
  if (st != 0) {
    status = -5;
    return;
  }
  res.weights = !weight.blank();
  WHTTYP(type);

  st = 0;
  mescre_(grid, type, cell, origin, nrows, ncols, npolys, st);
  if (st != 0) {
    NONFTL("Cannot create output grid file.", -1);
    status = -3;
    return;
  }
  res.grid = true;
  // The grid gets the coverage's projection file.
  PRJOUT(cover, grid, celgrd.handle, st);
  if (st != 0) {
    status = -3;
    return;
  }

  SCRGET(res.scratch, st);
  if (st != 0) {
    res.scratch = 0;
    NONFTL("Unable to create a scratch file.", -1);
    status = -8;
    return;
  }
  MESSRT(res.arc_unit, item.blank() ? nullptr : &values, npolys, type, origin, cell, nrows, ncols, box,
         res.scratch, st);
  if (st != 0) {
    status = st;
    return;
  }
  BREWND(res.scratch);
  // Segments that could not be stored in the scratch file would be missing from the grid.
  int32_t end = 0, none = 0;
  BREAD(res.scratch, 0, &none, end);
  if (end < 0) {
    NONFTL("Unable to sort the polygon segments.", -1);
    status = -8;
    return;
  }
  res.close_inputs();
  values = {};

  MESSWP(res.scratch, type, nrows, ncols, outside, st);
  if (st != 0) {
    status = st - 5;
    return;
  }
  // The grid was completed with its bottom row; a write failure there leaves no grid.
  res.grid = false;
  if (celgrd.failed) {
    NONFTL("Cannot write output grid file.", -1);
    status = -3;
  }
}
