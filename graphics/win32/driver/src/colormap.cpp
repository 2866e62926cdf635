// The colour map of palette displays and colour matching.
#include "driver/colormap.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "driver/color.h"

namespace {

// Holds one process-wide colour map in g and finds the cell that best matches a colour.
// cmap_partition must run first: it sizes the ranges, fills the reserved, grey and cube cells and
// builds the tables that lead from a colour straight to its cube cell. On-demand cells start free
// and are taken and released afterwards. A search compares the cells in use one by one, but only a
// single computed cube cell, using the distance of the current match space.
constexpr int32_t kMaxCells = 8192;
constexpr int kFree = -1, kCube = 1, kSet = 2;

struct Cell {
  MatchColor c;
  int state;
  int mark;
};

// The ranges lie in the order R, U, G, C, A, T is the size of the whole map and s the cube side.
// The search range is half-open: searchEnd is the first cell not looked at.
struct ColorMapPartition {
  int32_t R = 0, U = 0, G = 0, C = 0, A = 0, T = 0, s = 0;
  bool ready = false;
  int32_t searchFirst = 0, searchEnd = 0;
  int32_t space = 0;
  std::vector<Cell> cells;
  int32_t cubeRed[256] = {}, cubeGreen[256] = {}, cubeBlue[256] = {};
};
ColorMapPartition g;

const int32_t kDefault16[16][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                   {0, 0, 255},   {0, 255, 255},   {255, 0, 255}, {255, 255, 0},
                                   {255, 76, 0},  {51, 255, 0},    {178, 255, 0}, {76, 0, 255},
                                   {178, 0, 255}, {255, 0, 127},   {102, 102, 102}, {153, 153, 153}};

void default_color(int i, int32_t* rgb) {
  if (i < 16) {
    for (int k = 0; k < 3; ++k) rgb[k] = kDefault16[i][k];
    return;
  }
  // Entries 16 to 63 step through three reds, four greens and four blues: i = 40 gives n = 24 and
  // so (170, 170, 0). The caller keeps i below 64, which holds red at 255 or less.
  int n = i - 16;
  rgb[0] = 85 * (n / 16 + 1);
  rgb[1] = 85 * ((n / 4) % 4);
  rgb[2] = 85 * (n % 4);
}

void set(int32_t cell, int32_t r, int32_t gr, int32_t b, int state) {
  g.cells[static_cast<size_t>(cell)].c = match_color(r, gr, b);
  g.cells[static_cast<size_t>(cell)].state = state;
}

// The three tables already hold offsets multiplied by their stride, so their sum plus the start of
// the cube range is the cell. With side 6, (255, 100, 0) gives 180 + 12 + 0 = 192 cells into the
// cube.
int32_t cube_cell(int32_t r, int32_t gr, int32_t b) {
  return g.cubeRed[r & 255] + g.cubeGreen[gr & 255] + g.cubeBlue[b & 255] + g.R + g.U + g.G;
}

int32_t search(int32_t r, int32_t gr, int32_t b, double* distance, bool stopWhenClose) {
  if (g.space < 0 || g.space > 3) return stopWhenClose ? 0 : 1;
  MatchColor want = match_color(r, gr, b);
  bool cube = g.ready && g.C > 0;
  int32_t cubeAt = -1;
  double cubeDistance = 0;
  if (cube) {
    cubeAt = cube_cell(r, gr, b);
    cubeDistance = match_distance(g.space, want, g.cells[static_cast<size_t>(cubeAt)].c);
    // In RGB space distances are whole numbers, so this limit accepts only an exact match.
    if (stopWhenClose && cubeDistance < 0.0001) {
      *distance = cubeDistance;
      return cubeAt;
    }
  }
  int32_t best = -1;
  double bestDistance = 10000;
  if (g.ready)
    for (int32_t i = g.searchFirst; i < g.searchEnd; ++i) {
      const Cell& c = g.cells[static_cast<size_t>(i)];
      if (c.state == kFree) continue;
      double d = match_distance(g.space, want, c.c);
      if (stopWhenClose && d < 0.0001) {
        *distance = d;
        return i;
      }
      // The test for best < 0 takes the first used cell whatever its distance, since squared RGB
      // distances reach 195075, far above the starting 10000.
      if (best < 0 || d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
  if (cube && (best < 0 || cubeDistance <= bestDistance)) {
    best = cubeAt;
    bestDistance = cubeDistance;
  }
  *distance = bestDistance;
  return best;
}

}  // namespace

int32_t cube_side(int32_t n) {
  // The product is formed in 64 bits so that it cannot overflow for large n. 216 gives 6, 215
  // gives 5, and zero or less gives 0.
  int32_t s = 0;
  while (static_cast<int64_t>(s + 1) * (s + 1) * (s + 1) <= n) ++s;
  return s;
}

int32_t log2_floor(int32_t n) {
  int32_t k = 0;
  while (n > 1) {
    n /= 2;
    ++k;
  }
  return k;
}

void rgb_to_hsv(int32_t r, int32_t gr, int32_t b, float* h, float* s, float* v) {
  float rf = r / 255.0f, gf = gr / 255.0f, bf = b / 255.0f;
  float mx = std::fmax(rf, std::fmax(gf, bf)), mn = std::fmin(rf, std::fmin(gf, bf));
  *v = mx;
  *s = mx > 0 ? (mx - mn) / mx : 0;
  // Greys and black leave here with an undefined hue; going on would divide by a span of zero.
  if (*s == 0) {
    *h = -1;
    return;
  }
  float span = mx - mn, rc = (mx - rf) / span, gc = (mx - gf) / span, bc = (mx - bf) / span;
  float hue = rf == mx ? bc - gc : gf == mx ? 2 + rc - bc : 4 + gc - rc;
  hue *= 60;
  // Reds leaning to blue come out negative and are wrapped: (255, 0, 127) gives about -30 degrees,
  // so 330, stored as about 0.917.
  if (hue < 0) hue += 360;
  *h = hue / 360;
}

MatchColor match_color(int32_t r, int32_t gr, int32_t b) {
  MatchColor c{0, 0, 0, r, gr, b};
  rgb_to_hsv(r, gr, b, &c.h, &c.s, &c.v);
  return c;
}

double match_distance(int32_t space, const MatchColor& a, const MatchColor& b) {
  double d;
  // Two undefined hues count as equal, while one undefined hue counts as half a circle, the
  // largest distance. Otherwise the shorter way round is taken: 0.95 and 0.05 are 0.1 apart.
  if (a.h == b.h)
    d = 0;
  else if (a.h == -1 || b.h == -1)
    d = 0.5;
  else {
    double m = std::fabs(static_cast<double>(a.h) - b.h);
    d = m >= 0.5 ? 1 - m : m;
  }
  switch (space) {
    case 0: {
      // Two defined, differing hues weigh four times their distance in all, a defined against an
      // undefined one only twice.
      double e = (a.h != -1 && b.h != -1 && a.h != b.h) ? 2 * d : d;
      return 2 * e + std::fabs(static_cast<double>(a.v) - b.v) + std::fabs(static_cast<double>(a.s) - b.s);
    }
    case 1: {
      double dv = static_cast<double>(a.v) - b.v, ds = static_cast<double>(a.s) - b.s;
      return dv * dv + ds * ds + d * d;
    }
    case 2: {
      double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
      return dr * dr + dg * dg + db * db;
    }
    default:
      return 360 * d;
  }
}

int16_t cmap_partition(int32_t R, int32_t* G, int32_t* C, int32_t* T, int32_t A, int32_t max) {
  if (R < 0 || R > max) R = 0;
  if (A < 0 || A > max) A = 0;
  if (*T <= 0 || *T > max) *T = max;
  if (*T > kMaxCells) *T = kMaxCells;
  if (*G < 2) *G = 0;
  if (R + A > *T) R = A = 0;
  int32_t room = *T - R - A;
  // The grey ramp gives way before the cube does. With T 256, R 16, A 0, a ramp of 32 and a cube
  // of 216, room is 240, so the ramp drops to 24, the cube keeps side 6 and no on-demand cells
  // remain.
  if (room < *C + *G) *G = room - *C;
  if (*G < 2) *G = 0;  // never negative, and a ramp needs two cells
  int32_t s = 0;
  if (*T <= 8 || *C <= 7) {
    *C = 0;
  } else {
    s = cube_side(*C);
    while (s >= 2 && s * s * s > room - *G) --s;  // the cube shrinks until it fits
    *C = s >= 2 ? s * s * s : 0;
    if (*C == 0) s = 0;
  }
  int32_t U = *T - *C - *G - R - A;
  if (U < 0) U = 0;
  // Cleared before the table is replaced, so that after a failed allocation the searches and the
  // cell functions do not touch the emptied table.
  g.ready = false;
  try {
    g.cells.assign(static_cast<size_t>(*T), Cell{MatchColor{0, 0, 0, 0, 0, 0}, kFree, 0});
  } catch (const std::bad_alloc&) {
    g.cells.clear();
    return -1;
  }
  g.R = R, g.U = U, g.G = *G, g.C = *C, g.A = A, g.T = *T, g.s = s;
  for (int32_t i = 0; i < R; ++i) {
    int32_t rgb[3];
    default_color(i % 64, rgb);
    set(i, rgb[0], rgb[1], rgb[2], kSet);
  }
  for (int32_t i = 0; i < *G; ++i) {
    // The ramp runs from 0 to 255 inclusive; the divisor is never zero because a ramp has at least
    // two cells.
    int32_t v = static_cast<int32_t>(i * 255.0 / (*G - 1));
    set(R + U + i, v, v, v, kSet);
  }
  if (*C > 0) {
    double f = 255.0 / (s - 1);
    int32_t cell = R + U + *G;
    for (int32_t i = 0; i < s; ++i)
      for (int32_t j = 0; j < s; ++j)
        for (int32_t k = 0; k < s; ++k)
          set(cell++, static_cast<int32_t>(i * f), static_cast<int32_t>(j * f), static_cast<int32_t>(k * f), kCube);
    for (int v = 0; v < 256; ++v) {
      // Rounds to the nearest cube level: with side 6 the levels are 51 apart, so 100 goes to
      // level 2, which is 102.
      int32_t q = static_cast<int32_t>(v / f + 0.5);
      g.cubeRed[v] = s * s * q;
      g.cubeGreen[v] = s * q;
      g.cubeBlue[v] = q;
    }
  }
  // With a cube the reserved cells are left out of matching; the kept-back cells are left out in
  // either case.
  g.searchFirst = *C > 0 ? R : 0;
  g.searchEnd = R + U + *G;
  g.ready = true;
  return 1;
}

int16_t cmap_partition_nogrey(int32_t R, int32_t* C, int32_t* T, int32_t A, int32_t max) {
  int32_t none = 0;
  return cmap_partition(R, &none, C, T, A, max);
}

int32_t cmap_cube_cells() { return g.C; }
int32_t cmap_user_cells() { return g.U; }
// The cube's diagonal, where the three levels are equal, adds s greys to the ramp.
int32_t cmap_grey_cells() { return g.G + (g.C > 0 ? g.s : 0); }

int32_t cmap_range_start(int range) {
  const int32_t starts[5] = {0, g.R, g.R + g.U, g.R + g.U + g.G, g.R + g.U + g.G + g.C};
  return range >= 0 && range < 5 ? starts[range] : -1;
}

int16_t cmap_cell_rgb(int32_t cell, int32_t* r, int32_t* gr, int32_t* b) {
  *r = *gr = *b = 0;
  if (!g.ready) {
    if (cell >= 0 && cell < 8) {
      *r = kDefault16[cell][0];
      *gr = kDefault16[cell][1];
      *b = kDefault16[cell][2];
    }
    return 1;
  }
  if (cell >= 0 && cell < g.T) {
    const MatchColor& c = g.cells[static_cast<size_t>(cell)].c;
    *r = c.r;
    *gr = c.g;
    *b = c.b;
  }
  return 1;
}

int16_t cmap_set_cell(int32_t cell, int32_t r, int32_t gr, int32_t b) {
  // Grey and cube cells are refused; the cube tables rely on each cube cell keeping its computed
  // colour.
  if (!g.ready || cell < 0 || cell >= g.R + g.U) return -1;
  set(cell, r, gr, b, kSet);
  return 1;
}

int32_t cmap_alloc_cell(int32_t r, int32_t gr, int32_t b) {
  if (!g.ready) return -1;
  for (int32_t i = g.R; i < g.R + g.U; ++i)
    if (g.cells[static_cast<size_t>(i)].state == kFree) {
      set(i, r, gr, b, kSet);
      return i;
    }
  return -1;
}

int32_t cmap_alloc_cells(int32_t count, int32_t* cells, const int32_t* reds, const int32_t* greens,
                         const int32_t* blues) {
  int32_t n = 0;
  for (; n < count; ++n) {
    int32_t c = cmap_alloc_cell(reds[n], greens[n], blues[n]);
    // Cells already taken stay taken when the map runs out; the returned count tells how many
    // entries of cells were written.
    if (c < 0) break;
    cells[n] = c;
  }
  return n;
}

// Only the state changes: a released cell keeps its old colour for cmap_cell_rgb until it is given
// out again, but searches skip it.
void cmap_release_unmarked() {
  if (!g.ready) return;
  for (int32_t i = g.R; i < g.R + g.U; ++i)
    if (g.cells[static_cast<size_t>(i)].mark == 0) g.cells[static_cast<size_t>(i)].state = kFree;
}

void cmap_release_all() {
  if (!g.ready) return;
  for (int32_t i = g.R; i < g.R + g.U; ++i) {
    g.cells[static_cast<size_t>(i)].mark = 0;
    g.cells[static_cast<size_t>(i)].state = kFree;
  }
}

void set_match_space(int32_t space) { g.space = space; }

int32_t ask_match_space() {
  std::printf("enter match space, 0 == 2HSV, 1 == HSV, 2 == RGB 3 == HUE\n");
  std::fflush(stdout);
  int space = 0;
  // Input that is not a number leaves the present match space in force.
  if (std::scanf("%d", &space) == 1) g.space = space;
  return g.space;
}

int32_t nearest_color(int32_t r, int32_t gr, int32_t b, double* distance) { return search(r, gr, b, distance, false); }
int32_t close_color(int32_t r, int32_t gr, int32_t b, double* distance) { return search(r, gr, b, distance, true); }

int16_t cmap_cmyk_to_rgb(int16_t c, int16_t m, int16_t y, int16_t k, int16_t* r, int16_t* gr, int16_t* b) {
  return cmyk_to_rgb(c, m, y, k, r, gr, b);
}

// Works on fractions from 0 to 1, not on the 0 to 32000 ink scale, and extracts no black.
void rgb_to_cmy(double r, double gr, double b, double* c, double* m, double* y) {
  *c = 1 - r;
  *m = 1 - gr;
  *y = 1 - b;
}
