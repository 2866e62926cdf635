// The image and grid describers: an image (or a grid seen as an image) through the image
// identification and description services, a grid through the grid library.
#include <string>

#include "common.h"
#include "imginf/describe.h"
#include "imginf/imginf.h"
#include "mogridio/gdesc.h"
#include "stkmng/rpt.h"

namespace {

// IMG$COMPRESSED, IMG$COLORMAP and IMG$ROTATED from their three-valued codes.
const char* flag_word(int32_t flag) { return flag == 1 ? ".TRUE." : flag == 2 ? ".FALSE." : "UNKNOWN"; }

}  // namespace

void RPTIMG(Fstr name, const int32_t& print, int32_t& status) {
  RptImageBlock& b = rpt_image();
  // Cleared before any work, so a failure further down leaves the block marked as not described.
  b.made = 0;
  int32_t code = 0, st = 0;
  Ftext<kImageNameField> found;
  IMGIDN(code, name, found, st);
  int32_t kind = 0, compressed = 0, colour_map = 0, rotated = 0, depth = 0, bands = 0, size[2] = {0, 0};
  float statistics[4] = {0, 0, 0, 0};
  double box[4] = {0, 0, 0, 0}, cell[2] = {0, 0};
  Ftext<kRptText> format;
  IMGDSC(name, kind, format, compressed, colour_map, rotated, depth, bands, size, statistics, box, cell, st);
  // The path comes from the name IMGIDN found, or from the caller's name when that is blank;
  // full_name keeps its case, unlike the grid path.
  const std::string path = stkmng::full_name(found.f().blank() ? name : Fstr(found));
  if (!stkmng::gathered(b, st, print, "Unable to describe image %1%", name, path, status)) return;
  b.texts[2] = format;
  b.texts[3].f().set(img_class_text(kind));
  // Code 1 is stored as .TRUE., 2 as .FALSE. and any other, such as the initial 0, as UNKNOWN.
  b.texts[4].f().set(flag_word(compressed));
  b.texts[5].f().set(flag_word(colour_map));
  b.texts[6].f().set(flag_word(rotated));
  // The four single-precision statistics widen into dbls[0] to dbls[3]; the box then takes 4 to 7
  // and the cell size 8 and 9, which getters reach as codes 1 to 10.
  for (int i = 0; i < 4; ++i) b.dbls[i] = statistics[i];
  for (int i = 0; i < 4; ++i) b.dbls[4 + i] = box[i];
  b.dbls[8] = cell[0];
  b.dbls[9] = cell[1];
  b.ints[0] = depth;
  // Image sizes arrive as columns, then rows, so they are copied straight across, whereas the grid
  // describer has to swap them.
  b.ints[1] = size[0];
  b.ints[2] = size[1];
  b.ints[3] = bands;
  // The print status replaces the 0 set by gathered, but the block is already complete and stays
  // marked as made.
  if (print) PRTIMG(name, format, kind, compressed, colour_map, rotated, depth, bands, size, statistics, box, cell, status);
}

void RPTGRD(Fstr name, const int32_t& print, int32_t& status) {
  RptGridBlock& b = rpt_grid();
  b.made = 0;
  // This lower-cased path is used for the lookup, the stored texts and the printout, while the
  // failure message shows the name as the caller gave it.
  const std::string path = stkmng::full_path(name);
  double cell[2] = {0, 0}, box[4] = {0, 0, 0, 0}, statistics[4] = {0, 0, 0, 0};
  int32_t size[2] = {0, 0}, type = 0, classes = 0, bytes = 0, st = 0;
  GRDDSD(Fstr(path), cell, size, box, statistics, type, classes, bytes, st);
  if (!stkmng::gathered(b, st, print, "Unable to describe grid %1%", name, path, status)) return;
  b.dbls[0] = cell[0];
  b.dbls[1] = cell[1];
  for (int i = 0; i < 4; ++i) b.dbls[2 + i] = box[i];
  for (int i = 0; i < 4; ++i) b.dbls[6 + i] = statistics[i];
  // GRDDSD gives rows first and the block keeps columns first: a size of {100, 200} is stored as
  // 200 columns and 100 rows.
  b.ints[0] = size[1];
  b.ints[1] = size[0];
  b.ints[2] = classes;
  b.ints[3] = type;
  b.ints[4] = bytes;
  if (print) PRTGRD(Fstr(path), cell, size, box, statistics, type, classes, bytes, status);
}
