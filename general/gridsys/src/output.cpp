// The steps every gridding worker takes before its own sort: the cell size, the extent, the
// value source and its range, the weight table, the output grid and its projection.
#include "gridsys/output.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "getsys/getsys.h"
#include "gridsys/celwrt.h"
#include "gridsys/weight.h"
#include "mobase/mes.h"
#include "mobase/wsnames.h"
#include "mobase/scr.h"
#include "mofeat/box.h"
#include "projectsys/prjcrs.h"

bool grsfit(int32_t type, double value) {
  if (type == 1) return value >= kGrsIntMin && value <= kGrsIntMax;
  return value <= kGrsFloatMax && static_cast<float>(value) > std::numeric_limits<float>::lowest();
}

int32_t grscount(double q) {
  if (!(q > -1.0)) return 0;
  if (q >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(q);
}

int32_t grscover(double lo, double hi, double size) {
  int32_t n = grscount((hi - lo) / size);
  if (n < 2147483647 && lo + size * n < hi) ++n;
  return n;
}

void grscorner(const double origin[2], const double cell[2], int32_t nrows, int32_t ncols, double corner[2]) {
  corner[0] = origin[0] + cell[0] * static_cast<float>(ncols);
  corner[1] = origin[1] + cell[1] * static_cast<float>(nrows);
}

bool grscell(const double cell[2], int32_t& status) {
  const double w = cell[0], h = cell[1];
  if (w > 0.0 && h > 0.0 && std::isfinite(w) && std::isfinite(h)) return true;
  NONFTL("Bad Grid Cell size.", -1);
  status = -1;
  return false;
}

bool grsbox(Fstr cover, const char* no_overlap, double origin[2], const double cell[2], int32_t& nrows,
            int32_t& ncols, double box[4], int32_t& status) {
  if (!grscell(cell, status)) return false;
  const double w = cell[0], h = cell[1];
  int32_t st = 0;
  BNDGET(cover, box, st);
  if (st != 0) {
    wsn_give_cause(cover.str(), "coverage", false);
    NONFTL("Cannot read input coverage BND file.", -1);
    status = -4;
    return false;
  }
  if (nrows == 0) {
    // The entire coverage: half a cell or more below and left of the box, the upper and right
    // edges strictly beyond it.
    origin[0] = box[0] - w * 0.5;
    origin[1] = box[1] - h * 0.5;
    ncols = grscount((box[2] - origin[0]) / w);
    nrows = grscount((box[3] - origin[1]) / h);
    if (ncols < 2147483647 && !(origin[0] + w * ncols > box[2])) ++ncols;
    if (nrows < 2147483647 && !(origin[1] + h * nrows > box[3])) ++nrows;
  }
  if (nrows < 1 || ncols < 1 || nrows > 2147483646 || ncols > 2147483646) {
    NONFTL("Incorrect Grid Size.", -1);
    status = -2;
    return false;
  }
  double corner[2];
  grscorner(origin, cell, nrows, ncols, corner);
  if (origin[0] > box[2] || box[3] < origin[1] || box[0] > corner[0] || box[1] > corner[1]) {
    WARN(no_overlap, -1);
    status = -5;
    return false;
  }
  grssize(nrows, ncols);
  return true;
}

void grssize(int32_t nrows, int32_t ncols) {
  MESINT(nrows);
  INFORM("Number of Rows    = %1%", -1);
  MESINT(ncols);
  INFORM("Number of Columns = %1%", -1);
}

void GrsOutput::close_channel() {
  if (channel != 0) GETCLS(channel);
  channel = 0;
}

GrsOutput::~GrsOutput() {
  if (scratch != 0) SCRGIV(scratch);
  // A grid that is still open here was not completed: it is discarded.
  if (grid) celcls();
  if (weights) WHTCLS();
  close_channel();
}

namespace {

// Checks that every value of the item's table from source.first on fits the grid type, and
// keeps each when the command wants them. Status 0, -5 when a value cannot be read, -11 when
// one is too large or too small (reported).
int32_t check_values(const GrsSource& source, GrsOutput& out) {
  const int32_t type = out.type, channel = out.channel, n = out.features;
  int32_t* const words = source.values ? out.values.data() : nullptr;
  for (int32_t r = source.first; r <= n; ++r) {
    double v = 0.0;
    int32_t st = 0;
    GETVAL(channel, r, v, st);
    if (st != 0 || std::isnan(v)) {
      MESINT(r);
      NONFTL("Cannot read the cell value of record %1% of the " + std::string(source.table) + " attribute table.",
             -1);
      return -5;
    }
    if (grsfit(type, v)) {
      if (words) words[r] = grsword(type, v);
      continue;
    }
    const bool large = v > 0.0;
    if (type == 1) {
      MESINT(large ? static_cast<int32_t>(kGrsIntMax) : static_cast<int32_t>(kGrsIntMin));
      if (large) NONFTL("An integer GRID cannot store value larger than %1%", -1);
      else NONFTL("An integer GRID cannot store value smaller than %1%", -1);
    } else {
      MESRL(large ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest());
      if (large) NONFTL(std::string(source.article) + " float GRID cannot store value larger than %1%", -1);
      else NONFTL("A float GRID cannot store value smaller than %1%", -1);
    }
    return -11;
  }
  return 0;
}

// The value source of an item: the channel, the grid type, the feature count and the values.
// Status as grsopn's.
int32_t open_item(const GrsSource& source, Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, GrsOutput& out) {
  int32_t st = 0;
  GETOPN(out.channel, cover, source.feature_class, item, lookup, lookup_item, st);
  if (st != 0) {
    out.channel = 0;
    NONFTL("Cannot access input grid codes.", -1);
    return -5;
  }
  const int32_t vtype = lookup.blank() ? GETINF(out.channel, 3) : GETINF(out.channel, 8);
  if (vtype == 3 || vtype == 5) {
    out.type = 1;
  } else if (vtype == 4 || vtype == 6) {
    out.type = 2;
  } else {
    if (source.warn) WARN("The input QIRO item must be numeric.", -1);
    return source.not_numeric;
  }
  out.features = GETINF(out.channel, 1);
  GETOPT(out.channel);
  if (source.values) {
    try {
      out.values.assign(static_cast<size_t>(out.features > 0 ? out.features : 0) + 1, 0);
    } catch (const std::bad_alloc&) {
      NONFTL("Cannot access input grid codes.", -1);
      return -5;
    }
  }
  const int32_t status = check_values(source, out);
  if (status != 0) return status;
  // Values in memory need the channel no more.
  if (source.values) out.close_channel();
  return 0;
}

}  // namespace

bool grsopn(const GrsSource& source, Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight,
            Fstr grid, const double origin[2], const double cell[2], int32_t nrows, int32_t ncols,
            int32_t background, GrsOutput& out, int32_t& status) {
  out.type = 1;
  if (!item.blank()) {
    status = open_item(source, cover, item, lookup, lookup_item, out);
    if (status != 0) return false;
  } else if (out.features > 2147483646) {
    MESINT(2147483646);
    NONFTL("An integer GRID cannot store " + std::string(source.features) + " more than %1%", -1);
    status = -11;
    return false;
  }

  int32_t st = 0;
  WHTOPN(weight, st);
  if (st != 0) {
    status = -5;
    return false;
  }
  out.weights = !weight.blank();
  WHTTYP(out.type);

  st = 0;
  celcre_(grid, out.type, cell, origin, nrows, ncols, background, out.features, st);
  if (st != 0) {
    NONFTL("Cannot create output grid file.", -1);
    status = -3;
    return false;
  }
  out.grid = true;
  // The grid gets the coverage's projection file.
  PRJOUT(cover, grid, celgrd.handle, st);
  if (st != 0) {
    status = -3;
    return false;
  }
  return true;
}
