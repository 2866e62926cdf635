// The prompts of the gridding commands for cell size, extent and background, and the extent
// of a run without prompts from the grid settings.
#include "tovran/prompts.h"

#include <cmath>

#include "aexit/aexit.h"
#include "lintrp/prs.h"
#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mogridio/grdset.h"

namespace {

constexpr int32_t kEndOfLine = 9999;  // token class of an empty reply

// A prompt that meets the end of its input can never be answered: the command ends.
void end_of_input(const char* prompt) {
  MESCHR(Fstr(prompt), Fstr(prompt).len(), 0);
  ERROR("End of input at the prompt: %1%", -1);
  AEXIT(kExitError);
}

// Parser status: true when the field was read; false to repeat the prompt. End of input ends
// the command.
bool parsed(int32_t status, const char* prompt) {
  if (status == kEndOfInput) end_of_input(prompt);
  return status == 0;
}

bool positive(double v) { return v > 0.0 && std::isfinite(v); }

// A grid count from a window's extent and the cell size: the cells that cover the extent,
// ending on the first cell boundary at or beyond its upper end.
int32_t window_count(double lo, double hi, double size) {
  double q = std::trunc((hi - lo) / size);
  if (!(q < 2147483647.0)) return 2147483647;  // refused by the worker's size check
  int32_t n = static_cast<int32_t>(q);
  if (lo + size * n < hi && n < 2147483647) ++n;
  return n;
}

}  // namespace

void tovask_cell(int32_t mode, double cell[2]) {
  double w = 0, h = 0;
  int32_t st = 0;
  if (mode == 1) {
    const char* prompt = "Cell Size (width, height)";
    for (;;) {
      PRMSTR(prompt, -1);
      PRSDBL(0, w, st);
      if (!parsed(st, prompt)) continue;
      PRSDBL(1, h, st);
      if (!parsed(st, prompt)) {
        // After the parser's own word: the reply needs a second value, the height.
        INFORM("Two values are wanted: the cell width and the cell height, as in 10 10.", -1);
        continue;
      }
      if (positive(w) && positive(h)) break;
      NONFTL("Incorrect Cell Size.", -1);
    }
  } else {
    const char* prompt = "Cell Size (square cell)";
    for (;;) {
      PRMSTR(prompt, -1);
      PRSDBL(0, w, st);
      if (!parsed(st, prompt)) continue;
      h = w;
      if (positive(w)) break;
      NONFTL("Incorrect Cell Size.", -1);
    }
  }
  cell[0] = w;
  cell[1] = h;
}

void tovask_extent(double origin[2], int32_t& nrows, int32_t& ncols) {
  tovask_extent(kTovranExtentQuestion, origin, nrows, ncols);
}

void tovask_extent(const ExtentQuestion& question, double origin[2], int32_t& nrows, int32_t& ncols) {
  int32_t st = 0, length = 0;
  const char* entire = question.text;
  Ftext<8> reply;
  const int32_t width = question.reply_width < 1 ? 1 : (question.reply_width > 8 ? 8 : question.reply_width);
  for (;;) {
    PRMSTR(entire, -1);
    PRSSTR(0, reply, width, length, st);
    if (parsed(st, entire)) break;
  }
  if (reply.c[0] == 'Y' || reply.c[0] == 'y') {
    nrows = 0;
    return;
  }
  const char* at = "Grid Origin (x, y)";
  for (;;) {
    PRMSTR(at, -1);
    PRSDBL(0, origin[0], st);
    if (!parsed(st, at)) continue;
    PRSDBL(1, origin[1], st);
    if (parsed(st, at)) break;
  }
  const char* size = "Grid Size (nrows, ncolumns)";
  for (;;) {
    PRMSTR(size, -1);
    PRSINT(0, nrows, st);
    if (!parsed(st, size)) continue;
    PRSINT(1, ncols, st);
    if (!parsed(st, size)) continue;
    if (nrows > 0 && ncols > 0) break;
    NONFTL("Incorrect Grid Size.", -1);
  }
}

void tovask_background(int32_t& background) {
  const char* prompt = "Enter background value (NODATA | ZERO)";
  for (;;) {
    int32_t cls = 0, st = 0, length = 0;
    PRMSTR(prompt, -1);
    PRSPEK(0, cls, st);
    background = 1;
    if (!parsed(st, prompt)) continue;
    if (cls == kEndOfLine) return;
    Ftext<8> reply;
    PRSSTR(1, reply, 8, length, st);
    if (!parsed(st, prompt)) continue;
    CHRCAS(reply);
    Fstr word = reply.f().sub(0, length);
    if (word == std::string_view("ZERO")) {
      background = 0;
      return;
    }
    if (word == std::string_view("NODATA")) return;
    INFORM("Wrong background value specification", -1);
  }
}

void tovask_settings(double cellsize, double cell[2], double origin[2], int32_t& nrows, int32_t& ncols) {
  double window[4] = {0, 0, 0, 0};
  GRDWND(window);
  if (cellsize == 0.0) GRDCSZ(cellsize);
  if (cellsize == 0.0) FATAL("Cell Size is 0.0", -1);
  cell[0] = cell[1] = cellsize;
  nrows = 0;
  if (window[0] < window[2] && window[1] < window[3] && positive(cellsize)) {
    origin[0] = window[0];
    origin[1] = window[1];
    ncols = window_count(window[0], window[2], cellsize);
    nrows = window_count(window[1], window[3], cellsize);
  }
}
