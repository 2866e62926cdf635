// The session grid settings and their block on the session stream.
#include "mogridio/grdset.h"

#include <cmath>
#include <cstring>

#include "mobase/stream.h"

namespace {

// Settings block: the window, cell size and mask that the shell hands to each command.
struct SettingsBlock {
  double window[4] = {0.0, 0.0, 0.0, 0.0};
  double cell = 0.0;
  char mask[kGridMaskLength];
  SettingsBlock() { std::memset(mask, ' ', sizeof mask); }
};

// Built on first use, and the one copy that all the calls below read or change.
SettingsBlock& settings() {
  static SettingsBlock block;
  return block;
}

// "GRD1": 42 words: xmin, ymin, xmax, ymax, cell size (doubles, two words each), the mask
// name (128 characters).
constexpr char kTag[4] = {'G', 'R', 'D', '1'};
// Four window doubles take words 0 to 7, the cell size 8 and 9, the mask 10 to 41: 8 + 2 + 32 =
// 42.
constexpr int32_t kWords = 42;

bool finite_all(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

// Reads a tag and a word count, then the block. The settings are replaced in one step after all
// checks, so a failed call leaves them as they were.
void GRDRCV(int32_t& status) {
  status = -1;
  int32_t head[2];
  int32_t two = 2, st = 0;
  SREAD(two, head, st);
  if (st != 0 || std::memcmp(&head[0], kTag, 4) != 0 || head[1] != kWords) return;
  int32_t w[kWords];
  int32_t n = kWords;
  SREAD(n, w, st);
  if (st != 0) return;
  SettingsBlock b;
  // Copied as bytes, since an array of 32-bit words need not be aligned for doubles.
  std::memcpy(b.window, &w[0], 32);
  std::memcpy(&b.cell, &w[8], 8);
  std::memcpy(b.mask, &w[10], kGridMaskLength);
  if (!finite_all(b.window, 4) || !std::isfinite(b.cell)) return;
  settings() = b;
  status = 0;
}

// Packs the words at the offsets GRDRCV unpacks them from.
void GRDSND() {
  const SettingsBlock& b = settings();
  int32_t w[kWords];
  std::memcpy(&w[0], b.window, 32);
  std::memcpy(&w[8], &b.cell, 8);
  std::memcpy(&w[10], b.mask, kGridMaskLength);
  STGSND(kTag, w, kWords);
}

void GRDWND(double box[4]) { std::memcpy(box, settings().window, sizeof settings().window); }

void GRDCSZ(double& cell) { cell = settings().cell; }

void GRDMSK(Fstr mask) { mask.set(Fstr(settings().mask, kGridMaskLength).trim()); }

void GRDSETWND(const double box[4], int32_t& status) {
  status = -1;
  // Tests only for finite values; whether the window encloses an area is for ValidWindow to tell.
  if (!finite_all(box, 4)) return;
  std::memcpy(settings().window, box, sizeof settings().window);
  status = 0;
}

void GRDSETCSZ(const double& cell, int32_t& status) {
  status = -1;
  if (!std::isfinite(cell)) return;
  settings().cell = cell;
  status = 0;
}

void GRDSETMSK(Fstr mask, int32_t& status) {
  status = -1;
  // A name that is too long is refused rather than cut, as a cut name could mean another grid.
  if (mask.lenchr() > kGridMaskLength) return;
  Fstr(settings().mask, kGridMaskLength).set(mask.trim());
  status = 0;
}

void GRDSETCLR() { settings() = SettingsBlock{}; }

void getwinC(double window[4]) { GRDWND(window); }

void getcszC(double* cellsize) {
  if (cellsize) *cellsize = settings().cell;
}

int32_t getmskC(char* mask, int32_t cap) {
  if (!mask || cap <= 0) return 0;
  return f772c(Fstr(settings().mask, kGridMaskLength), mask, cap);
}

int32_t ValidWindow(const double window[4]) {
  // The zero window of cleared settings fails here, since 0 < 0 is false; so does a NaN.
  if (window && window[0] < window[2] && window[1] < window[3]) return 1;
  return -1;
}
