// The vectoriser's grid reader: grid opening and band sizing, bands, line-cell mask, filter,
// and the segment stream.
#include "korvel/vecgrid.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "korvel/vecemit.h"
#include "korvel/vecthin.h"
#include "mobase/mes.h"
#include "mofeat/geom.h"
#include "mogridio/grdset.h"
#include "mogridio/gread.h"
#include "mogridio/gutil.h"

// Reads a grid in bands of rows and hands out the segments of its lines one at a time. Opening
// sizes the bands to a memory budget. A request for a segment is served from a small batch; when
// that is empty the scan goes on, and a used-up band makes room for the next, which is loaded,
// filtered and thinned if asked, and classified. Neighbouring bands overlap by context rows, but a
// grid row is emitted from one band only. All state sits in vecblk, so one grid is open at a time.
VecBlock vecblk;

bool Plane::allocate(int32_t rows, int32_t cols, int32_t elsize) {
  reset();
  rows_ = CAllocate2(rows, cols, elsize);
  return rows_ != nullptr;
}

void Plane::reset() {
  if (rows_) CFree2(rows_);
  rows_ = nullptr;
}

namespace {

[[noreturn]] void fatal_with(const char* tmpl, const char* name) {
  meschrC(name, -1);
  fatalC(tmpl, -1);
}

[[noreturn]] void out_of_memory() { fatalC("Unable to allocate enough memory", -1); }

// Frees the band arrays and the segment lists.
void release_band_arrays() {
  VecBlock& v = vecblk;
  v.mask.reset();
  v.mask2.reset();
  v.raw.reset();
  v.P.reset();
  v.Q.reset();
  v.values.reset();
  // Swapping with an empty vector gives the memory back, which clear() would not. code1 and code2
  // only point into P and Q, so they go together with them.
  std::vector<uint16_t*>().swap(v.code1);
  std::vector<uint16_t*>().swap(v.code2);
  std::vector<int16_t>().swap(v.enddir);
  std::vector<uint8_t>().swap(v.targets);
  std::vector<int32_t>().swap(v.rowbuf);
  std::vector<VecSegment>().swap(v.overflow);
  v.overflow_next = 0;
  thnblk.axis.reset();
}

// Back to the state before any grid was opened (the layer must be closed already).
void reset_block() {
  VecBlock& v = vecblk;
  release_band_arrays();
  v.open = v.layer = 0;
  v.cell[0] = v.cell[1] = 0;
  v.x0 = v.y0 = 0;
  v.R = v.C = 0;
  v.all_cells = v.thin = v.filter = v.variant = v.itemflag = 0;
  v.minimum = 0;
  v.T = v.distmap = v.B = v.oneband = v.wide = 0;
  v.budget = kVecBandBudget;
  v.S = v.remaining = v.band = v.own = v.n = v.base = v.first_own = v.last_own = 0;
  v.scan_row = v.scan_col = v.loaded = v.done = v.flush = 0;
  v.batch_count = v.batch_next = 0;
}

// load_band spells out the same test for whole rows. The two must agree, or the border rows from
// distance_borders would not match the band.
bool line_cell(const VecBlock& v, int32_t value) { return v.all_cells ? value != kVecNodata : value > 0; }

// Reads grid row g into the C values from buf[1] on; fatal on a read error.
void read_row(int32_t g, int32_t* buf) {
  if (GetWindowRow(vecblk.layer, g, buf + 1) < 0) fatalC("Grid read error", -1);
}

// Cuts the next band off the remaining rows and loads its rows into the band arrays.
void load_band() {
  VecBlock& v = vecblk;
  const int32_t T = v.T, B = v.B, C = v.C;
  ++v.band;
  int32_t rows = 0;
  if (v.band == 1) {
    // Two of the B rows are borders. With R = 1000, B = 100 and T = 10 the first band owns 88
    // rows, grid rows 0 to 87, and reads 10 more below them.
    v.own = v.oneband ? v.R : B - T - 2;
    v.remaining -= v.own;
    rows = v.oneband ? v.R : T + v.own;
    v.first_own = 1;
    v.base = 0;
  } else {
    // In that example the second band owns 100 - 20 - 2 = 78 rows, 88 to 165, and reads from base
    // 78 on, so row 88 sits at first_own 11. The rest is taken whole only if it fits below T
    // context rows; otherwise more than T rows remain, enough for the context below.
    v.own = v.remaining + T + 2 <= B ? v.remaining : B - 2 * T - 2;
    v.remaining -= v.own;
    rows = v.remaining == 0 ? T + v.own : 2 * T + v.own;
    v.first_own = T + 1;
    v.base = v.S - T;
  }
  v.last_own = v.remaining == 0 ? rows : B - T - 2;
  v.n = rows;
  if (!v.oneband) {
    MESINT(v.band);
    MESINT(v.S);
    MESINT(v.S + v.own - 1);
    informC("--- Band %1%: rows from %2% to %3% ---", -1);
  }
  const bool blank_negative = v.minimum < 0 && v.all_cells == 0;
  // The zero frame lets neighbour tests run without bounds checks. Its copy in raw also stops the
  // classifier's walk from a line end at the band's edge.
  for (int32_t r = 0; r <= rows + 1; ++r) std::memset(v.mask.row<uint8_t>(r), 0, static_cast<size_t>(C + 2));
  if (v.itemflag) {
    int32_t* top = v.values.row<int32_t>(0);
    int32_t* bottom = v.values.row<int32_t>(rows + 1);
    std::fill(top, top + C + 2, kVecNodata);
    std::fill(bottom, bottom + C + 2, kVecNodata);
  }
  for (int32_t i = 1; i <= rows; ++i) {
    int32_t* buf = v.itemflag ? v.values.row<int32_t>(i) : v.rowbuf.data();
    read_row(v.base + i - 1, buf);
    buf[0] = buf[C + 1] = kVecNodata;
    uint8_t* m = v.mask.row<uint8_t>(i);
    if (blank_negative)
      for (int32_t c = 1; c <= C; ++c)
        if (buf[c] < 0) buf[c] = kVecNodata;
    if (v.all_cells)
      for (int32_t c = 1; c <= C; ++c) m[c] = buf[c] != kVecNodata ? 1 : 0;
    else
      for (int32_t c = 1; c <= C; ++c) m[c] = buf[c] > 0 ? 1 : 0;
  }
  // Copied before the filter and the thinning change the mask, because the classifier extends line
  // ends along the cells as read.
  if (v.thin)
    for (int32_t r = 0; r <= rows + 1; ++r)
      std::memcpy(v.raw.row<uint8_t>(r), v.mask.row<uint8_t>(r), static_cast<size_t>(C + 2));
}

// Closing of the line cells with a 3 x 3 square, then closing of the background.
void filter_band() {
  VecBlock& v = vecblk;
  const int32_t n = v.n, C = v.C;
  uint8_t* const* m = v.mask.rows<uint8_t>();
  uint8_t* const* s = v.mask2.rows<uint8_t>();
  informC("Filtering...", -1);
  // The background pass (f = 0) works on the result of the line pass (f = 1). In a row with no
  // other line cells near, the line pass fills 1 0 0 1 but not 1 0 0 0 1, whose middle cell
  // neither end reaches.
  for (int32_t f = 1; f >= 0; --f) {
    const uint8_t nf = static_cast<uint8_t>(1 - f);
    std::memset(m[0], nf, static_cast<size_t>(C + 2));
    std::memset(m[n + 1], nf, static_cast<size_t>(C + 2));
    for (int32_t r = 1; r <= n; ++r) m[r][0] = m[r][C + 1] = nf;
    for (int32_t r = 0; r <= n + 1; ++r) std::memset(s[r], nf, static_cast<size_t>(C + 2));
    for (int32_t r = n; r >= 1; --r)
      for (int32_t c = C; c >= 1; --c) {
        // s holds f for cells of the pass's own value, 2 for other cells that touch one, and nf
        // for the rest. Growth is judged on s alone, so a cell that changes in this pass does not
        // make its neighbours change.
        if (m[r][c] != f) continue;
        for (int32_t dr = -1; dr <= 1; ++dr)
          for (int32_t dc = -1; dc <= 1; ++dc)
            s[r + dr][c + dc] = m[r + dr][c + dc] == f ? static_cast<uint8_t>(f) : 2;
      }
    for (int32_t r = 1; r <= n; ++r)
      for (int32_t c = 1; c <= C; ++c) {
        if (s[r][c] != 2) continue;
        bool grow = true;
        for (int32_t dr = -1; dr <= 1 && grow; ++dr)
          for (int32_t dc = -1; dc <= 1 && grow; ++dc)
            if (s[r + dr][c + dc] == nf) grow = false;
        if (grow) m[r][c] = static_cast<uint8_t>(f);
      }
  }
}

// The border rows that the distance map sees: the grid rows next to the band, or background.
void distance_borders() {
  VecBlock& v = vecblk;
  const int32_t n = v.n, C = v.C;
  uint8_t* top = v.mask.row<uint8_t>(0);
  uint8_t* bottom = v.mask.row<uint8_t>(n + 1);
  std::memset(top, 0, static_cast<size_t>(C + 2));
  std::memset(bottom, 0, static_cast<size_t>(C + 2));
  int32_t* buf = v.rowbuf.data();
  if (v.band > 1) {
    read_row(v.base - 1, buf);
    for (int32_t c = 1; c <= C; ++c) top[c] = line_cell(v, buf[c]) ? 1 : 0;
  }
  if (v.remaining > 0) {
    read_row(v.base + n, buf);
    for (int32_t c = 1; c <= C; ++c) bottom[c] = line_cell(v, buf[c]) ? 1 : 0;
  }
  for (int32_t r = 1; r <= n; ++r) v.mask.row<uint8_t>(r)[0] = v.mask.row<uint8_t>(r)[C + 1] = 0;
}

void thin_band() {
  VecBlock& v = vecblk;
  informC("Thinning...", -1);
  if (v.distmap) distance_borders();
  ThinBand b;
  b.n = v.n;
  b.C = v.C;
  b.mask = v.mask.rows<uint8_t>();
  b.mask2 = v.mask2.rows<uint8_t>();
  b.P = v.P.rows<void>();
  b.Q = v.Q.rows<void>();
  b.code1 = v.code1.data();
  b.code2 = v.code2.data();
  b.wide = v.wide;
  b.values = v.itemflag ? v.values.rows<int32_t>() : nullptr;
  b.distmap = v.distmap;
  b.thin_variant = v.variant;
  b.rows_after = v.remaining;
  b.thickness = v.T;
  vec_thin_band(b);
}

// Classes replace the 0 and 1 marks in mask, and mask2 takes the neighbour counts. Without
// thinning raw, enddir and targets are null, which holds because the classifier uses them only
// when b.thin is set.
void classify_band() {
  VecBlock& v = vecblk;
  informC("Vectorizing...", -1);
  ClassBand b;
  b.n = v.n;
  b.C = v.C;
  b.cls = v.mask.rows<uint8_t>();
  b.cnt = v.mask2.rows<uint8_t>();
  b.raw = v.thin ? v.raw.rows<uint8_t>() : nullptr;
  b.enddir = v.thin ? v.enddir.data() : nullptr;
  b.targets = v.thin ? v.targets.data() : nullptr;
  b.thin = v.thin;
  b.thin_variant = v.variant;
  b.first_band = v.band == 1;
  b.more_rows = v.remaining > 0;
  b.first_own = v.first_own;
  b.last_own = v.last_own;
  vec_class_band(b);
}

void next_band() {
  VecBlock& v = vecblk;
  load_band();
  if (v.thin && v.filter) filter_band();
  if (v.thin) thin_band();
  classify_band();
  v.loaded = 1;
  v.scan_row = v.first_own;
  v.scan_col = 1;
}

// Goes on with the emission scan until a cell has put segments into the batch, a row ends
// with segments in the overflow list, or the band's own rows are done.
void scan_band() {
  VecBlock& v = vecblk;
  while (v.scan_row <= v.last_own) {
    const uint8_t* cls = v.mask.row<uint8_t>(v.scan_row);
    // A row's segments take values from its row and the next: fetch the next ahead.
    if (v.scan_col == 1 && v.itemflag) {
      const int32_t* next = v.values.row<int32_t>(v.scan_row + 1);
      for (int32_t c = 0; c <= v.C + 1; c += 16) __builtin_prefetch(next + c);
    }
    while (v.scan_col <= v.C) {
      const int32_t c = v.scan_col;
      // Eight cells of no class at once (a cell changes only its own class when it emits).
      if (c + 7 <= v.C) {
        uint64_t eight;
        std::memcpy(&eight, cls + c, 8);
        if (eight == 0) {
          v.scan_col += 8;
          continue;
        }
      }
      ++v.scan_col;
      if (cls[c] > 0 && vec_emit_cell(v.scan_row, c) > 0) return;
    }
    ++v.scan_row;
    v.scan_col = 1;
    if (v.overflow_next < v.overflow.size()) {
      // Overflow segments start half a row below this row, so they go out after it and before the
      // next. The batch is empty here, as a cell that fills it returns at once.
      v.flush = 1;
      break;
    }
  }
  // This is also reached by the break after the last own row. The band then counts as used up, but
  // vec_run_band empties the overflow list before it loads another.
  if (v.scan_row > v.last_own) {
    v.S += v.own;
    v.loaded = 0;
  }
}

}  // namespace

int64_t vec_band_budget() {
  // Trailing text, a value out of range, zero and negative numbers fall back to the default: 4096
  // is taken, 4096k is not.
  const char* text = std::getenv(kVecBudgetVariable);
  if (!text || !*text) return kVecBandBudget;
  errno = 0;
  char* end = nullptr;
  const long long b = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || b <= 0) return kVecBandBudget;
  return b;
}

int32_t vec_open_grid(int32_t* handle, const char* name, int32_t all_cells, int32_t thin, int32_t filter,
                      int32_t thin_variant, int32_t itemflag, double thickness, double* cellsize,
                      int32_t* valuetype) {
  vec_close();
  VecBlock& v = vecblk;
  GridIOInit();
  double window[4] = {0, 0, 0, 0};
  double settings_cell = 0;
  getwinC(window);
  getcszC(&settings_cell);

  char layer[1024], spec[64];
  if (ParseEvalueExp(name, layer, sizeof layer, spec, sizeof spec) != 0 || CellLyrExists(layer) < 0)
    fatal_with("Input GRID %1% does not exists", name);
  int32_t type = 0;
  double box[4] = {0, 0, 0, 0}, cell[2] = {0, 0};
  const int32_t h = CellLyrOpen(layer, "VALUE", 1, 1, &type, box, cell);
  if (h < 0) fatal_with("clyropen: fail to open input GRID %1% ", name);
  v.layer = h;
  *handle = h;
  *valuetype = type;
  if (type != 1) fatalC("Unable to convert floating data type! !", -1);

  if (ValidWindow(window) < 0 && BndCellRead(layer, window) < 0)
    fatal_with("cellinit: Input GRID %1% open  failed", layer);
  if (settings_cell > 0) cell[0] = cell[1] = settings_cell;
  if (WindowSet(window, cell, window) < 0) fatalC("celcre_: Invalid BND, Could not set window", -1);
  *cellsize = cell[0];

  v.cell[0] = d_sigdig(cell[0], 7);
  v.cell[1] = d_sigdig(cell[1], 7);
  // x0 and y0 are the centre of the top left cell; the emitter steps right and down from there. A
  // window starting at x = 100 with cells of 10 gives x0 = 105.
  v.x0 = d_sigdig(window[0] + 0.5 * v.cell[0], 12);
  v.y0 = d_sigdig(window[3] - 0.5 * v.cell[1], 12);
  v.R = WindowRows();
  v.C = WindowCols();
  v.all_cells = all_cells;
  v.thin = thin;
  v.filter = thin ? filter : 0;
  v.variant = thin_variant;
  v.itemflag = itemflag;

  double minimum = 0, maximum = 0;
  const int32_t st = StaGetMinmaxDbl(layer, &minimum, &maximum);
  if (st == -2) {
    meschrC(layer, -1);
    nonftlC("All cells in grid %1% have NODATA values.", -1);
    fatalC("KORVEL will not be performed.", -1);
  }
  if (st < 0) fatalC("Fail to access STA of the input grid!", -1);
  v.minimum = minimum;

  try {
    v.overflow.reserve(kVecOverflowStep);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }

  // Bytes that one cell takes in all band arrays together.
  v.wide = thin && v.C > 65533 ? 1 : 0;
  // With thinning, mask, mask2 and raw take one byte each and P and Q two each, 7 in all; wide
  // rows need four each for P and Q, so 11. Without it only mask and mask2 count.
  int64_t per_cell = thin ? (v.wide ? 11 : 7) : 2;
  if (itemflag) per_cell += 4;

  // Thickness in cells.
  double th = thickness;
  if (th == -1) {
    th = (thin ? 10 : 2) * v.cell[0];
    v.T = 10;
  } else {
    const double q = th / v.cell[0];
    // The cap comes before the cast, which is undefined for a double beyond the integer's range. T
    // is at least 6: thickness 100 with cells of 30 gives 3, raised to 6.
    int64_t t = q >= 1e9 ? int64_t{1000000000} : (q > 0 ? static_cast<int64_t>(q) : 0);
    v.T = static_cast<int32_t>(std::max<int64_t>(t, 6));
  }
  if (v.T > 60) informC("WARNING: The programs may not run well with max_thickness>60 cells", -1);
  v.distmap = th >= 3 * v.cell[0] ? 1 : 0;

  // Band rows: as many as the budget holds. Linux grants any allocation up front, so the
  // size comes from the budget alone.
  v.budget = vec_band_budget();
  const int64_t cols = int64_t{v.C} + 2;
  int64_t B = int64_t{v.R} + 2;
  int64_t cells = std::min<int64_t>(cols * B, 2147483646);
  int64_t L = v.R;
  // For R = 10000, C = 998, T = 10, 7 bytes a cell and a budget of 7000000, the grid does not fit:
  // cells becomes 1000000, B 1000 and L 978. L then differs from R, which selects bands.
  if (cells * per_cell > v.budget) {
    cells = v.budget / per_cell;
    B = cells / cols;
    L = B - 2 * int64_t{v.T} - 2;
  }
  v.oneband = L == v.R ? 1 : 0;
  // B is made even before the check below. With T = 10, 23 rows become 22 and leave no own row, so
  // 24 is the least that passes.
  if (!v.oneband && (B & 1)) --B;
  // A band needs room for its context rows and at least one own row.
  if (!v.oneband && B - 2 * int64_t{v.T} - 2 < 1) out_of_memory();
  if (B > 2147483647 || cols > 2147483647) out_of_memory();
  v.B = static_cast<int32_t>(B);

  const int32_t Bi = v.B, Ci = static_cast<int32_t>(cols);
  if (!v.mask.allocate(Bi, Ci, 1) || !v.mask2.allocate(Bi, Ci, 1)) out_of_memory();
  try {
    v.rowbuf.assign(static_cast<size_t>(cols), 0);
    if (thin) {
      const int32_t comp = v.wide ? 4 : 2;
      if (!v.raw.allocate(Bi, Ci, 1) || !v.P.allocate(Bi, Ci, comp) || !v.Q.allocate(Bi, Ci, comp))
        out_of_memory();
      // -2 marks a column where no line goes on below. Both arrays carry over from one band to the
      // next, where the classifier joins the lines.
      v.enddir.assign(static_cast<size_t>(cols), -2);
      v.targets.assign(static_cast<size_t>(cols), 0);
      v.code1.resize(static_cast<size_t>(Bi));
      v.code2.resize(static_cast<size_t>(Bi));
      // code1 and code2 are a 16-bit view of the rows of P and Q, not storage of their own, so
      // writing through one changes the other.
      for (int32_t r = 0; r < Bi; ++r) {
        v.code1[r] = v.P.row<uint16_t>(r);
        v.code2[r] = v.Q.row<uint16_t>(r);
      }
    }
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  if (itemflag && !v.values.allocate(Bi, Ci, 4)) out_of_memory();

  v.S = 0;
  v.remaining = v.R;
  v.band = 0;
  v.loaded = 0;
  v.done = 0;
  v.open = 1;
  return 0;
}

void vec_put_batch(const VecSegment& s) {
  VecBlock& v = vecblk;
  // Each cell emits at most five segments, so the batch never fills.
  if (v.batch_count >= kVecBatch) fatalC("Unable to allocate enough memory", -1);
  // Keep the batch in sweep order of the from points: a later segment may start at a cell
  // before one already in the batch.
  auto after = [](const double* p, const double* q) { return p[1] < q[1] || (p[1] == q[1] && p[0] > q[0]); };
  // An insertion sort by descending y, then ascending x. With from points at x = 5 and 7 in one
  // row, a new one at 6 goes between them; equal points keep their order of arrival.
  int32_t i = v.batch_count;
  while (i > 0 && after(v.batch[i - 1].from, s.from)) {
    v.batch[i] = v.batch[i - 1];
    --i;
  }
  v.batch[i] = s;
  ++v.batch_count;
}

void vec_put_overflow(const VecSegment& s) {
  VecBlock& v = vecblk;
  try {
    if (v.overflow.size() + 2 >= v.overflow.capacity()) v.overflow.reserve(v.overflow.capacity() + kVecOverflowStep);
    v.overflow.push_back(s);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

int32_t vec_run_band() {
  VecBlock& v = vecblk;
  v.batch_count = v.batch_next = 0;
  if (!v.open || v.done) return 0;
  for (;;) {
    // Waiting overflow goes first, ahead of any new band. A list longer than the batch takes
    // several calls, with overflow_next keeping the place.
    if (v.flush) {
      while (v.batch_count < kVecBatch && v.overflow_next < v.overflow.size())
        v.batch[v.batch_count++] = v.overflow[v.overflow_next++];
      if (v.overflow_next == v.overflow.size()) {
        v.overflow.clear();
        v.overflow_next = 0;
        v.flush = 0;
      }
      return v.batch_count;
    }
    if (!v.loaded) {
      if (v.S >= v.R) {
        // The arrays are freed as soon as the last band is used up, while the layer stays open
        // until vec_close.
        release_band_arrays();
        v.done = 1;
        return 0;
      }
      next_band();
    }
    scan_band();
    if (v.batch_count > 0) return v.batch_count;
  }
}

int32_t vec_next_segment(int32_t* counter, double near_pt[2], double far_pt[2], int32_t pair1[2],
                         int32_t* value) {
  VecBlock& v = vecblk;
  // At the end 1 is returned, with the counter and the outputs left as they were.
  if (v.batch_next >= v.batch_count && vec_run_band() == 0) return 1;
  const VecSegment& s = v.batch[v.batch_next++];
  near_pt[0] = s.from[0], near_pt[1] = s.from[1];
  far_pt[0] = s.to[0], far_pt[1] = s.to[1];
  pair1[0] = pair1[1] = 0;
  if (v.itemflag) *value = s.value == kVecNodata ? kVecNodataOut : s.value;
  ++*counter;
  return 0;
}

// The layer is closed before the reset clears its handle. With no layer open this only resets, so
// repeated calls do no harm.
void vec_close() {
  if (vecblk.layer > 0) CellLyrClose(vecblk.layer);
  reset_block();
}

void VECOPN(Fstr grid, const int32_t& all_cells, const int32_t& thin, const int32_t& filter,
            const int32_t& thin_variant, const int32_t& itemflag, const double& thickness, double& cellsize,
            int32_t& valuetype, int32_t& status) {
  // The handle is dropped here because vecblk keeps it. status comes back as 0, since failures
  // while opening are fatal.
  char name[1024];
  f772c(grid, name, sizeof name);
  int32_t handle = 0;
  status = vec_open_grid(&handle, name, all_cells, thin, filter, thin_variant, itemflag, thickness, &cellsize,
                         &valuetype);
}

void VECNXT(int32_t& counter, double* near_pt, double* far_pt, int32_t* pair1, int32_t& value, int32_t& eof) {
  eof = vec_next_segment(&counter, near_pt, far_pt, pair1, &value);
}

void VECCLS() { vec_close(); }
