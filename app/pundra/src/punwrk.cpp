// The PUNDRA worker: the grid's extent, the source and type of the cell values, the weight
// table and the output grid, then the point sort, which writes the grid.
#include "pundra/punwrk.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "getsys/getsys.h"
#include "mobase/mes.h"
#include "mofeat/box.h"
#include "mofeat/label.h"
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
  int32_t lab_unit = 0;
  int32_t channel = 0;
  bool weights = false;
  bool grid = false;
  ~Resources() {
    // A grid that is still open here was not completed: it is discarded.
    if (grid) celcls();
    if (weights) WHTCLS();
    if (channel != 0) GETCLS(channel);
    if (lab_unit != 0) LABCLS(lab_unit);
  }
};

// Reads the value of every point into values and checks that each fits the grid type. Status
// 0, -5 when a value cannot be read, -11 when one is too large or too small (reported).
int32_t read_values(int32_t channel, int32_t type, int32_t nrec, std::vector<int32_t>& values) {
  for (int32_t r = 1; r <= nrec; ++r) {
    double v = 0.0;
    int32_t st = 0;
    GETVAL(channel, r, v, st);
    if (st != 0 || std::isnan(v)) {
      MESINT(r);
      NONFTL("Cannot read the cell value of record %1% of the point attribute table.", -1);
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
      if (large) NONFTL("An float GRID cannot store value larger than %1%", -1);
      else NONFTL("A float GRID cannot store value smaller than %1%", -1);
    }
    return -11;
  }
  return 0;
}

}  // namespace

void PUNWRK(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid, double origin[2],
            const double cell[2], int32_t& nrows, int32_t& ncols, const int32_t& background, int32_t& status) {
  status = 0;
  const double w = cell[0], h = cell[1];
  if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h)) {
    NONFTL("Bad Grid Cell size.", -1);
    status = -1;
    return;
  }

  double box[4] = {0, 0, 0, 0};
  int32_t st = 0;
  BNDGET(cover, box, st);
  if (st != 0) {
    wsn_give_cause(cover.str(), "coverage", false);
    NONFTL("Cannot read input coverage BND file.", -1);
    status = -4;
    return;
  }

  double shift = 0.0;
  if (nrows == 0) {
    // The entire coverage: half a cell or more below and left of the box, the upper and right
    // edges strictly beyond it.
    origin[0] = box[0] - w * 0.5;
    origin[1] = box[1] - h * 0.5;
    ncols = count_of((box[2] - origin[0]) / w);
    nrows = count_of((box[3] - origin[1]) / h);
    if (ncols < 2147483647 && !(origin[0] + w * ncols > box[2])) ++ncols;
    if (nrows < 2147483647 && !(origin[1] + h * nrows > box[3])) ++nrows;
  } else {
    shift = w * static_cast<double>(0.0001f);
  }
  if (nrows < 1 || ncols < 1 || nrows > 2147483646 || ncols > 2147483646) {
    NONFTL("Incorrect Grid Size.", -1);
    status = -2;
    return;
  }
  const double gx = origin[0] + w * static_cast<float>(ncols);
  const double gy = origin[1] + h * static_cast<float>(nrows);
  if (origin[0] > box[2] || box[3] < origin[1] || box[0] > gx || box[1] > gy) {
    WARN("Warning - There are no points in the grid.", -1);
    status = -5;
    return;
  }

  MESINT(nrows);
  INFORM("Number of Rows    = %1%", -1);
  MESINT(ncols);
  INFORM("Number of Columns = %1%", -1);

  Resources res;
  LABOPN(res.lab_unit, cover, 1, 1, st);
  if (st != 0) {
    res.lab_unit = 0;
    NONFTL("Cannot open input coverage LAB file.", -1);
    status = -4;
    return;
  }

  int32_t type = 1;
  int32_t nfeatures = 0;
  std::vector<int32_t> values;
  if (!item.blank()) {
    GETOPN(res.channel, cover, 3, item, lookup, lookup_item, st);
    if (st != 0) {
      res.channel = 0;
      NONFTL("Cannot access input grid codes.", -1);
      status = -5;
      return;
    }
    const int32_t vtype = lookup.blank() ? GETINF(res.channel, 3) : GETINF(res.channel, 8);
    if (vtype == 3 || vtype == 5) {
      type = 1;
    } else if (vtype == 4 || vtype == 6) {
      type = 2;
    } else {
      WARN("The input QIRO item must be numeric.", -1);
      status = -9;
      return;
    }
    nfeatures = GETINF(res.channel, 1);
    GETOPT(res.channel);
    try {
      values.assign(static_cast<size_t>(nfeatures > 0 ? nfeatures : 0) + 1, 0);
    } catch (const std::bad_alloc&) {
      NONFTL("Cannot access input grid codes.", -1);
      status = -5;
      return;
    }
    status = read_values(res.channel, type, nfeatures, values);
    if (status != 0) return;
    GETCLS(res.channel);
    res.channel = 0;
  } else {
    LABREC(res.lab_unit, nfeatures);
    if (nfeatures > 2147483646) {
      MESINT(2147483646);
      NONFTL("An integer GRID cannot store labels more than %1%", -1);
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
  celcre_(grid, type, cell, origin, nrows, ncols, background, nfeatures, st);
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

  PUNSRT(res.lab_unit, item.blank() ? nullptr : &values, type, origin, cell, nrows, ncols, shift, gx, gy, st);
  if (st != 0) {
    status = st;
    return;
  }
  // The closing record completed the grid with its bottom row; a write failure there leaves
  // no grid.
  res.grid = false;
  if (celgrd.failed) {
    NONFTL("Cannot write output grid file.", -1);
    status = -3;
  }
}
