// The vectoriser's grid reader: grid opening and band sizing, the line-cell mask, the
// thinning of the whole grid, and the segment stream.
#include "korvel/vecgrid.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "korvel/vecbits.h"
#include "korvel/vecemit.h"
#include "korvel/vecpipe.h"
#include "korvel/vecthin.h"
#include "mobase/fault.h"
#include "mobase/mes.h"
#include "mofeat/geom.h"
#include "mogridio/grdset.h"
#include "mogridio/gread.h"

VecBlock vecblk;

namespace {

// What the builder's thread reads of the vectoriser for every segment, on a cache line of its
// own: with the vectoriser on its own thread, the vectoriser's block changes all the time.
struct alignas(64) BuilderSide {
  int32_t piped = 0;     // the segments come from the vectoriser's thread (vecpipe)
  int32_t itemflag = 0;  // the segments carry values
  char pad[56];
};
BuilderSide builder_side;

[[noreturn]] void fatal_with(const char* tmpl, const char* name) { vec_fatal(tmpl, name); }

[[noreturn]] void out_of_memory() { vec_fatal("Unable to allocate enough memory"); }

// Frees the band, the thinned grid and the segment lists.
void release_band() {
  VecBlock& v = vecblk;
  vec_emit_close();
  v.grid.reset();
  thnblk.axis.reset();
  std::vector<uint64_t>().swap(v.rowbits);
  std::vector<uint32_t>().swap(v.fill);
  std::vector<int32_t>().swap(v.rowbuf);
  std::vector<VecSegment>().swap(v.overflow);
  v.overflow_next = 0;
}

// Back to the state before any grid was opened (the layer must be closed already).
void reset_block() {
  release_band();
  VecBlock& v = vecblk;
  v.open = v.layer = 0;
  v.cell[0] = v.cell[1] = 0;
  v.x0 = v.y0 = 0;
  v.R = v.C = 0;
  v.all_cells = v.thin = v.filter = v.variant = v.itemflag = 0;
  v.minimum = 0;
  v.T = v.distmap = v.B = v.L = v.oneband = v.wide = 0;
  v.budget = kVecBandBudget;
  v.started = v.band = v.next_band = v.scan_row = v.scan_col = v.done = v.flush = 0;
  builder_side.piped = 0;
  v.batch_count = v.batch_next = 0;
}

// Grid row g into buf[1 .. C] (buf[0] and buf[C + 1] NODATA), negative values blanked when
// the grid has some and not every cell is a line cell; fatal on a read error.
void read_row(int32_t g, int32_t* buf) {
  VecBlock& v = vecblk;
  if (GetWindowRow(v.layer, g, buf + 1) < 0) vec_fatal("Grid read error");
  buf[0] = buf[v.C + 1] = kVecNodata;
  if (v.minimum < 0 && v.all_cells == 0)
    for (int32_t c = 1; c <= v.C; ++c)
      if (buf[c] < 0) buf[c] = kVecNodata;
}

inline bool line_cell(int32_t value) { return vecblk.all_cells ? value != kVecNodata : value > 0; }

// The thinning's view of a grid row: its line cells as bits and, when asked for, its values.
void thin_row(int32_t g, uint64_t* bits, int32_t* values) {
  VecBlock& v = vecblk;
  int32_t* buf = values ? values : v.rowbuf.data();
  read_row(g, buf);
  // The border columns hold NODATA, which is no line cell.
  if (v.all_cells)
    vbits::from_values(bits, vbits::words_for(v.C + 2), buf, v.C + 2, [](int32_t x) { return x != kVecNodata; });
  else
    vbits::from_values(bits, vbits::words_for(v.C + 2), buf, v.C + 2, [](int32_t x) { return x > 0; });
}

void bytes_of(const uint64_t* bits, uint8_t* out, int32_t C) {
  std::memset(out, 0, static_cast<size_t>(C + 2));
  vbits::forward(bits, vbits::words_for(C + 2), [&](int32_t c) { out[c] = 1; });
}

// A row of the band: its line cells (the skeleton with THIN), values and, with THIN, the line
// cells as read and those the joining may pass through.
void load_row(int32_t g, uint8_t* cells, int32_t* values, uint8_t* raw, uint8_t* line) {
  VecBlock& v = vecblk;
  if (!v.thin) {
    int32_t* buf = values ? values : v.rowbuf.data();
    read_row(g, buf);
    cells[0] = cells[v.C + 1] = 0;
    for (int32_t c = 1; c <= v.C; ++c) cells[c] = line_cell(buf[c]) ? 1 : 0;
    return;
  }
  ThinGrid& t = *v.grid;
  uint64_t* bits = v.rowbits.data();
  t.skel.read(g, bits);
  bytes_of(bits, cells, v.C);
  t.raw.read(g, bits);
  bytes_of(bits, raw, v.C);
  if (line) {
    if (t.filter) t.filt.read(g, bits);
    bytes_of(bits, line, v.C);
  }
  if (values) {
    t.values.read(g, values);
    // The values that the filling gave its cells.
    while (!v.fill.empty() && static_cast<int32_t>(v.fill[0]) <= g) {
      if (static_cast<int32_t>(v.fill[0]) == g && v.fill[1] >= 1 && static_cast<int32_t>(v.fill[1]) <= v.C)
        values[v.fill[1]] = static_cast<int32_t>(v.fill[2]);
      if (!t.fills.previous(v.fill) || v.fill.size() != 3) v.fill.clear();
    }
  }
}

// The session's window and cell size (0 when it sets none), the grid library started.
void session_window(double window[4], double& cell) {
  GridIOInit();
  getwinC(window);
  getcszC(&cell);
}

// What the ring of class rows works from, as the grid was opened.
EmitSource emit_source() {
  const VecBlock& v = vecblk;
  EmitSource s;
  s.R = v.R;
  s.C = v.C;
  s.thin = v.thin;
  s.join = v.thin && v.distmap;
  s.thin_variant = v.variant;
  s.itemflag = v.itemflag;
  s.T = std::min(v.T, kVecReach);
  return s;
}

// The first call for a segment: the thinning of the whole grid (THIN), then the band.
void start() {
  VecBlock& v = vecblk;
  v.started = 1;
  EmitSource s = emit_source();
  s.load = load_row;
  if (v.thin) {
    try {
      v.grid = std::make_unique<ThinGrid>();
      v.rowbits.assign(static_cast<size_t>(vbits::words_for(v.C + 2)), 0);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    ThinGrid& t = *v.grid;
    t.R = v.R;
    t.C = v.C;
    t.filter = v.filter;
    t.distmap = v.distmap;
    t.thin_variant = v.variant;
    t.item = v.itemflag;
    t.all_cells = v.all_cells;
    t.memory = v.oneband != 0;
    // On a thread of its own the vectoriser has the command's thread to spare while it thins:
    // a helper takes part of the sweeps.
    t.helper = vec_on_thread();
    t.read_row = thin_row;
    vec_thin_grid(t);
    if (!v.itemflag || !t.fills.previous(v.fill) || v.fill.size() != 3) v.fill.clear();
  }
  if (!vec_emit_open(s, v.B)) out_of_memory();
  v.band = 0;
  v.next_band = 0;
  v.scan_row = 0;
  v.scan_col = 1;
}

// Goes on with the emission scan until a cell has put segments into the batch or a row ends
// with segments in the overflow list.
void scan() {
  VecBlock& v = vecblk;
  while (v.scan_row < v.R) {
    if (v.scan_col == 1) {
      if (v.scan_row == v.next_band) {
        ++v.band;
        const int32_t last = std::min(v.R, v.scan_row + v.L) - 1;
        if (!v.oneband) vec_inform("--- Band %1%: rows from %2% to %3% ---", {v.band, v.scan_row, last});
        vec_inform("Vectorizing...");
        v.next_band = last + 1;
      }
      vec_poll();
      vec_emit_prepare(v.scan_row);
    }
    const uint8_t* cls = vec_emit_classes(v.scan_row);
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
      v.flush = 1;
      return;
    }
  }
}

// Whether a trial block of `bytes` bytes can be had (then given back at once).
bool trial(double bytes) {
  if (!(bytes < 9.0e18) || FaultInject(FaultKind::kAlloc)) return false;
  void* p = std::malloc(static_cast<size_t>(std::max(1.0, bytes)));
  if (!p) return false;
  std::free(p);
  return true;
}

// Band sizing: rows of C + 2 cells of `per_cell` bytes; at least `least` rows (what the steps
// look at), as many as the budget holds up to the whole grid, and fewer while a trial block of
// one and a half times the band cannot be had. A band emits as many rows as it holds.
void size_band(int64_t per_cell, int32_t least) {
  VecBlock& v = vecblk;
  const int64_t cols = int64_t{v.C} + 2;
  const int64_t whole = int64_t{v.R} + 2;
  const int64_t fewest = std::min<int64_t>(least, whole);
  int64_t B = whole;
  if (cols * B * per_cell > v.budget) B = std::max<int64_t>(v.budget / per_cell / cols, fewest);
  bool ok = trial(static_cast<double>(cols * B) * static_cast<double>(per_cell) * 1.5);
  // The rows beyond those the steps look at are halved, below 61 of them taken off 8 at a time.
  for (bool first = true; !ok; first = false) {
    int64_t more = B - fewest;
    if (more <= 0) out_of_memory();
    more = first || more >= 61 ? more / 2 : more - 8;
    B = fewest + std::max<int64_t>(more, 0);
    ok = trial(static_cast<double>(cols * B) * static_cast<double>(per_cell) * 1.5);
  }
  v.oneband = B >= whole ? 1 : 0;
  if (v.oneband) B = whole;
  else if ((B & 1) && B - 1 >= fewest)
    --B;
  if (B > 2147483647 || cols > 2147483647) out_of_memory();
  v.B = static_cast<int32_t>(B);
  v.L = v.oneband ? v.R : v.B;
}

}  // namespace

int64_t vec_band_budget() {
  const char* text = std::getenv(kVecBudgetVariable);
  if (!text || !*text) return kVecBandBudget;
  errno = 0;
  char* end = nullptr;
  const long long b = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || b <= 0) return kVecBandBudget;
  return b;
}

bool vec_grid_extent(const char* name, double box[4], double cell[2]) {
  double window[4] = {0, 0, 0, 0};
  double settings_cell = 0;
  session_window(window, settings_cell);
  char layer[1024], spec[64];
  if (ParseEvalueExp(name, layer, sizeof layer, spec, sizeof spec) != 0 || CellLyrExists(layer) < 0) return false;
  int32_t type = 0;
  double own[4] = {0, 0, 0, 0};
  const int32_t h = CellLyrOpen(layer, "VALUE", 1, 1, &type, own, cell);
  if (h < 0) return false;
  CellLyrClose(h);
  if (ValidWindow(window) < 0 && BndCellRead(layer, window) < 0) return false;
  if (settings_cell > 0) cell[0] = cell[1] = settings_cell;
  return WindowSet(window, cell, box) >= 0;
}

int32_t vec_open_grid(int32_t* handle, const char* name, int32_t all_cells, int32_t thin, int32_t filter,
                      int32_t thin_variant, int32_t itemflag, double thickness, double* cellsize,
                      int32_t* valuetype) {
  vec_close();
  VecBlock& v = vecblk;
  double window[4] = {0, 0, 0, 0};
  double settings_cell = 0;
  session_window(window, settings_cell);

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
    v.rowbuf.assign(static_cast<size_t>(v.C) + 2, 0);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }

  // Bytes that one cell takes in all band arrays together.
  v.wide = thin && v.C > 65533 ? 1 : 0;
  int64_t per_cell = thin ? (v.wide ? 11 : 7) : 2;
  if (itemflag) per_cell += 4;

  // Thickness in cells.
  double th = thickness;
  if (th == -1) {
    th = (thin ? 10 : 2) * v.cell[0];
    v.T = 10;
  } else {
    const double q = th / v.cell[0];
    int64_t t = q >= 1e9 ? int64_t{1000000000} : (q > 0 ? static_cast<int64_t>(q) : 0);
    v.T = static_cast<int32_t>(std::max<int64_t>(t, 6));
  }
  if (v.T > 60) informC("WARNING: The programs may not run well with max_thickness>60 cells", -1);
  v.distmap = th >= 3 * v.cell[0] ? 1 : 0;

  const EmitSource s = emit_source();
  const int64_t least = static_cast<int64_t>(vec_emit_rows(s));
  if (least > 2147483646) out_of_memory();
  v.budget = vec_band_budget();
  size_band(per_cell, static_cast<int32_t>(least));

  v.started = 0;
  v.done = 0;
  builder_side.piped = 0;
  v.open = 1;
  return 0;
}

void vec_put_batch(const VecSegment& s) {
  VecBlock& v = vecblk;
  // Each cell emits at most five segments, so the batch never fills.
  if (v.batch_count >= kVecBatch) out_of_memory();
  // Keep the batch in sweep order of the from points: a later segment may start at a cell
  // before one already in the batch.
  auto after = [](const double* p, const double* q) { return p[1] < q[1] || (p[1] == q[1] && p[0] > q[0]); };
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
  if (!v.started) start();
  for (;;) {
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
    if (v.scan_row >= v.R) {
      release_band();
      v.done = 1;
      return 0;
    }
    scan();
    if (v.batch_count > 0) return v.batch_count;
  }
}

int32_t vec_next_segment(int32_t* counter, double near_pt[2], double far_pt[2], int32_t pair1[2],
                         int32_t* value) {
  BuilderSide& b = builder_side;
  int32_t s_value = 0;
  if (b.piped) {
    if (vec_pipe_next(near_pt, far_pt, &s_value) != 0) return 1;
  } else {
    VecBlock& v = vecblk;
    if (v.batch_next >= v.batch_count) {
      // With more than one thread the vectoriser goes on a thread of its own from its first
      // segment on (the thinning included); the builder then reads what it makes from a queue.
      b.itemflag = v.itemflag;
      if (v.open && !v.started && !v.done && kor_threads() > 1 && vec_pipe_start(vec_run_band)) {
        b.piped = 1;
        return vec_next_segment(counter, near_pt, far_pt, pair1, value);
      }
      if (vec_run_band() == 0) return 1;
    }
    const VecSegment& s = v.batch[v.batch_next++];
    near_pt[0] = s.from[0], near_pt[1] = s.from[1];
    far_pt[0] = s.to[0], far_pt[1] = s.to[1];
    s_value = s.value;
    b.itemflag = v.itemflag;
  }
  pair1[0] = pair1[1] = 0;
  if (b.itemflag) *value = s_value == kVecNodata ? kVecNodataOut : s_value;
  ++*counter;
  return 0;
}

void vec_close() {
  vec_pipe_stop();
  if (vecblk.layer > 0) CellLyrClose(vecblk.layer);
  reset_block();
}

void VECOPN(Fstr grid, const int32_t& all_cells, const int32_t& thin, const int32_t& filter,
            const int32_t& thin_variant, const int32_t& itemflag, const double& thickness, double& cellsize,
            int32_t& valuetype, int32_t& status) {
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
