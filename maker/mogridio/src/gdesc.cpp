// The grid description of &DESCRIBE: the facts of a grid from its header and its value
// attribute table, and the printed grid description.
#include "mogridio/gdesc.h"

#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"
#include "mogridio/grid.h"

using namespace mogridio_impl;

// Collects the facts of a grid for a caller and prints them as a page of text. GRDDSD fills plain
// arrays from the header and the value attribute table, and PRTGRD takes those same arrays and
// lays them out, so the second needs no access to the grid. Values reach the text through a
// message queue: they are queued in the order of the template's placeholders, and filled then
// substitutes them.
void CLYEXI(Fstr name, int32_t& exists) { GRDEXI(name, exists); }

void GRDDSD(Fstr name, double cell[2], int32_t size[2], double box[4], double statistics[4], int32_t& type,
            int32_t& classes, int32_t& vat_bytes, int32_t& status) {
  status = -1;
  std::string path;
  GridHeader h;
  // On this return status is still -1 and the other outputs have not been touched.
  if (!grid_path(name.str().c_str(), path) || read_header(path, h) != 0) return;
  cell[0] = h.cell[0];
  cell[1] = h.cell[1];
  size[0] = h.nrows;
  size[1] = h.ncols;
  for (int i = 0; i < 4; ++i) box[i] = h.box[i];
  // A grid without data cells reports zeros, whatever its header holds for the statistics.
  const bool none = h.count == 0;
  statistics[0] = none ? 0.0 : h.min;
  statistics[1] = none ? 0.0 : h.max;
  statistics[2] = none ? 0.0 : h.mean;
  statistics[3] = none ? 0.0 : h.stdv;
  type = h.type;
  // The value attribute table, when the grid has one: its records are the classes.
  classes = vat_bytes = 0;
  int32_t handle = 0, st = 0;
  char blank[1] = {' '};
  QIROAT(handle, Fstr(path), mofeat::kTabVat, Fstr(blank, 1), 1, st);
  // Failing to open the table is not an error: both figures stay 0 and status still becomes 0.
  if (st == 0 && handle > 0) {
    INFINF(handle, 6, classes);
    INFINF(handle, 2, vat_bytes);
    INFCLS(handle);
  }
  status = 0;
}

namespace {

// The template with the values queued before, substituted.
std::string filled(const char* tmpl) {
  char out[512];
  int32_t n = 0;
  MESSUB(Fstr(const_cast<char*>(tmpl), static_cast<int32_t>(std::strlen(tmpl))), Fstr(out), n);
  // A negative length from MESSUB is taken as an empty text.
  return std::string(out, static_cast<size_t>(n < 0 ? 0 : n));
}

}  // namespace

void PRTGRD(Fstr name, const double cell[2], const int32_t size[2], const double box[4], const double statistics[4],
            const int32_t& type, const int32_t& classes, const int32_t& vat_bytes, int32_t& status) {
  std::vector<std::string> lines;
  char title[79];
  Fstr t(title);
  t.set("Description of Grid " + name.str());
  CHRJST(t, 0);
  // The length is given because title is a blank-padded array without a terminating null.
  lines.emplace_back(title, sizeof title);
  lines.emplace_back(" ");
  // Queued before filled is called, and in placeholder order: the cell size is %1 and the type
  // name %2.
  MESDBL(cell[0], 6);
  meschrC(type == kGridInteger ? "Integer" : type == kGridFloat ? "Floating Point" : " ", -1);
  lines.push_back(filled("Cell Size X =%1,-18%          Data Type:   %2,-18%"));
  MESDBL(cell[1], 6);
  MESINT(classes);
  lines.push_back(filled("Cell Size Y =%1,-18%          Number of Classes =%2,-10%"));
  MESINT(size[0]);
  MESINT(vat_bytes);
  lines.push_back(filled("Number of Rows =%1,-15%          Attribute Data (bytes)=%2,-8%"));
  MESINT(size[1]);
  lines.push_back(filled("Number of Columns =%1,-12%"));
  lines.emplace_back(" ");
  lines.emplace_back("          BOUNDARY                                 STATISTICS");
  lines.emplace_back(" ");
  static const char* const kRows[4] = {"Xmin =%1,-26%            Minimum Value = %2,-19%",
                                       "Ymin =%1,-26%            Maximum Value = %2,-19%",
                                       "Xmax =%1,-26%            Mean          = %2,-19%",
                                       "Ymax =%1,-26%            Standard Deviation = %2,-14%"};
  // Pairs box[i] with statistics[i], so the order of kRows must match both arrays: row 2 shows
  // Xmax beside the mean.
  for (int i = 0; i < 4; ++i) {
    MESDBL(box[i], 3);
    MESDBL(statistics[i], 3);
    lines.push_back(filled(kRows[i]));
  }
  status = 0;
  for (const std::string& l : lines) {
    char b[79];
    // A spacer line is written one character long; the others use the full 79, the width of the
    // buffer.
    Fstr f(b, l == " " ? 1 : static_cast<int32_t>(sizeof b));
    f.set(l);
    int32_t st = 0;
    P23WRT(f, st);
    // Stops at the first line the pager does not accept, so the remaining lines are not written.
    if (st != 0) {
      status = 1;
      return;
    }
  }
}
