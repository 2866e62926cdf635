// The stack describer, the stack description service and the printed stack description.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "common.h"
#include "mobase/mes.h"
#include "mogridio/stack.h"
#include "mogridio/stkquery.h"
#include "stkmng/rpt.h"

namespace {

// Cells of a side: the integer part of (extent / cell + 0.5); -1 when it does not fit.
int32_t cells(double low, double high, double cell) {
  // Rounds to the nearest whole cell: an extent of 100 with cell 30 gives 3.83 and so 3, an extent
  // of 105 gives 4.0 and so 4.
  const double n = std::floor((high - low) / cell + 0.5);
  // The range is tested before the cast because converting an infinite, NaN or too large double to
  // int32_t is undefined; a zero cell size ends up here as -1.
  return std::isfinite(n) && n >= 0 && n <= INT32_MAX ? static_cast<int32_t>(n) : -1;
}

}  // namespace

// Gathers everything into locals and writes the caller's outputs only after the last query has
// succeeded, so a return of -1 leaves them as they were.
int32_t StakDescribe(const char* name, int32_t* type, double cell[2], int32_t size[2], double box[4], int32_t* layers,
                     int32_t* bytes) {
  const std::string path = stkmng::full_path(Fstr(name ? name : ""));
  if (StackExists(path.c_str()) == 0) {
    stkmng::report("Stack %1% not found", path);
    return -1;
  }
  double common[4] = {0, 0, 0, 0}, dxy[2] = {0, 0};
  const int32_t bnd = StackBnd(path.c_str(), common);
  // A missing common area has its own code and message; other negative results return -1 below
  // without a message.
  if (bnd == -2) {
    stkmng::report("The layers in the stack %1% have no common area.", path);
    return -1;
  }
  int32_t kind = 0;
  if (bnd < 0 || StackCellSize(path.c_str(), dxy) != 0 || StackDataType(path.c_str(), &kind) != 0) return -1;
  // The box runs xmin, ymin, xmax, ymax, so rows use elements 1 and 3 with dy, and columns 0 and 2
  // with dx.
  const int32_t rows = cells(common[1], common[3], dxy[1]), columns = cells(common[0], common[2], dxy[0]);
  const int32_t count = StackNLayers(path.c_str());
  if (rows < 0 || columns < 0 || count < 0) return -1;
  // The INDEX table is opened just to learn its record length.
  const int32_t handle = StakOpen(path.c_str(), "INDEX", 1);
  if (handle <= 0) return -1;
  const int32_t length = StakRecordLength(handle);
  // Closed before the length is tested, so the handle is released on the failure path too.
  StakClose(handle);
  if (length < 0) return -1;
  *type = kind;
  cell[0] = dxy[0];
  cell[1] = dxy[1];
  size[0] = rows;
  size[1] = columns;
  for (int i = 0; i < 4; ++i) box[i] = common[i];
  *layers = count;
  *bytes = length;
  return 0;
}

void STKDSD(Fstr name, int32_t& type, double cell[2], int32_t size[2], double box[4], int32_t& layers, int32_t& bytes,
            int32_t& status) {
  status = StakDescribe(name.str().c_str(), &type, cell, size, box, &layers, &bytes);
}

void PRTSTK(Fstr name, const int32_t& type, const double cell[2], const int32_t size[2], const double box[4],
            const int32_t& layers, const int32_t& bytes, int32_t& status) {
  // The name is padded to 128 characters, so with the 21-character heading the text always
  // overfills the 79-character line and at most 58 characters of the name are printed.
  Ftext<kRptText> padded;
  padded.f().set(name.trim());
  std::vector<std::string> lines;
  lines.push_back(stkmng::centred("Description of Stack " + std::string(padded.c, kRptText)));
  lines.emplace_back(" ");
  // Values are queued in the order of their %n numbers, which restart at 1 on each line, so every
  // filled call must directly follow its own queueing calls.
  MESINT(layers);
  lines.push_back(stkmng::filled("Number of Layers =%1,-13%                     BOUNDARY"));
  // A type other than 1 or 2 prints as a blank.
  meschrC(type == 1 ? "Integer" : type == 2 ? "Floating Point" : " ", -1);
  lines.push_back(stkmng::filled("Data Type:   %1,-18%"));
  MESDBL(cell[0], 6);
  MESDBL(box[0], 3);
  lines.push_back(stkmng::filled("Cell Size =%1,-20%          Xmin =%2,-24%"));
  MESINT(bytes);
  // The lines show Xmin, Xmax, Ymin, Ymax, so box[2] is queued before box[1].
  MESDBL(box[2], 3);
  lines.push_back(stkmng::filled("Attribute Data (bytes)=%1,-8%          Xmax =%2,-24%"));
  MESINT(size[0]);
  MESDBL(box[1], 3);
  lines.push_back(stkmng::filled("Number of Rows =%1,-15%          Ymin =%2,-24%"));
  MESINT(size[1]);
  MESDBL(box[3], 3);
  lines.push_back(stkmng::filled("Number of Columns =%1,-12%          Ymax =%2,-24%"));
  status = stkmng::write_lines(lines);
}

void RPTSTK(Fstr name, const int32_t& print, int32_t& status) {
  RptStackBlock& b = rpt_stack();
  b.made = 0;
  const std::string path = stkmng::full_path(name);
  int32_t type = 0, size[2] = {0, 0}, layers = 0, bytes = 0, st = 0;
  double cell[2] = {0, 0}, box[4] = {0, 0, 0, 0};
  // StakDescribe reports a missing stack or common area whatever the print flag is; with printing
  // on, gathered adds its own message after it.
  STKDSD(Fstr(path), type, cell, size, box, layers, bytes, st);
  if (!stkmng::gathered(b, st, print, "Unable to describe stack %1%", name, path, status)) return;
  b.dbls[0] = cell[0];
  b.dbls[1] = cell[1];
  for (int i = 0; i < 4; ++i) b.dbls[2 + i] = box[i];
  // The service returns rows before columns and the block holds columns first, hence the crossed
  // indexes.
  b.ints[0] = size[1];
  b.ints[1] = size[0];
  b.ints[2] = layers;
  b.ints[3] = type;
  b.ints[4] = bytes;
  // A failed line write turns status into 1 here, with the block already filled and its made-flag
  // still 1.
  if (print) PRTSTK(Fstr(path), type, cell, size, box, layers, bytes, status);
}
