// The prompts of the gridding commands for cell size, extent and background, and the extent
// of a run without prompts from the grid settings.
#include "gridsys/prompts.h"

#include <cmath>

#include "aexit/aexit.h"
#include "gridsys/output.h"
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

// Asks the prompt until the reply's first two fields parse (by `parse`, a parser of the
// fields' type). `second_missing`, when given, follows the parser's own word when the first
// field parsed and the second did not.
template <typename T>
void ask_pair(const char* prompt, void (*parse)(const int32_t&, T&, int32_t&), T& first, T& second,
              const char* second_missing = nullptr) {
  int32_t st = 0;
  for (;;) {
    PRMSTR(prompt, -1);
    parse(0, first, st);
    if (!parsed(st, prompt)) continue;
    parse(1, second, st);
    if (parsed(st, prompt)) return;
    if (second_missing != nullptr) INFORM(second_missing, -1);
  }
}

}  // namespace

void grsask_cell(int32_t mode, double cell[2]) {
  double w = 0, h = 0;
  if (mode == 1) {
    for (;;) {
      ask_pair("Cell Size (width, height)", PRSDBL, w, h,
               "Two values are wanted: the cell width and the cell height, as in 10 10.");
      if (positive(w) && positive(h)) break;
      NONFTL("Incorrect Cell Size.", -1);
    }
  } else {
    const char* prompt = "Cell Size (square cell)";
    int32_t st = 0;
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

void grsask_extent(const GrsExtentQuestion& question, double origin[2], int32_t& nrows, int32_t& ncols) {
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
  ask_pair("Grid Origin (x, y)", PRSDBL, origin[0], origin[1]);
  for (;;) {
    ask_pair("Grid Size (nrows, ncolumns)", PRSINT, nrows, ncols);
    if (nrows > 0 && ncols > 0) break;
    NONFTL("Incorrect Grid Size.", -1);
  }
}

void grsask_background(int32_t& background) {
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

void grsask_settings(double cellsize, double cell[2], double origin[2], int32_t& nrows, int32_t& ncols) {
  double window[4] = {0, 0, 0, 0};
  GRDWND(window);
  if (cellsize == 0.0) GRDCSZ(cellsize);
  if (cellsize == 0.0) FATAL("Cell Size is 0.0", -1);
  cell[0] = cell[1] = cellsize;
  nrows = 0;
  if (window[0] < window[2] && window[1] < window[3] && positive(cellsize)) {
    // The cells that cover the window, up to the first cell boundary at or beyond its
    // upper-right corner.
    origin[0] = window[0];
    origin[1] = window[1];
    ncols = grscover(window[0], window[2], cellsize);
    nrows = grscover(window[1], window[3], cellsize);
  }
}
