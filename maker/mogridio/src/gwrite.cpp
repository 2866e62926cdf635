// The grid writer: rows from the top down into a tiled GeoTIFF under a temporary name, moved
// into place when the bottom row is in.
#include "mogridio/gwrite.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/signals.h"
#include "gprj.h"
#include "internal.h"
#include "mobase/exit.h"
#include "mobase/fault.h"
#include "mobase/intr.h"
#include "mobase/mes.h"
#include "mobase/temps.h"
#include "mogridio/grid.h"

using namespace mogridio_impl;

namespace {

// Statistics over the data cells, gathered row by row: each row's count, minimum, maximum, sum
// and sum of squared deviations from the row's mean (two passes over the row, no division
// per cell), merged into the totals with the pairwise update of the squared deviations. The
// total of integer cells is exact, that of float cells compensated, so the mean is the
// total's quotient.
struct Stats {
  int64_t count = 0;
  double min = 0.0, max = 0.0, mean = 0.0, m2 = 0.0;
  __int128 isum = 0;
  double fsum = 0.0, fcomp = 0.0;
  void merge(int64_t n, double lo, double hi, int64_t row_isum, double row_fsum, double row_m2) {
    if (n == 0) return;
    if (count == 0) {
      min = lo;
      max = hi;
    } else {
      // Strict comparisons: of equal values the earliest stays, as in a cell-by-cell scan.
      if (lo < min) min = lo;
      if (hi > max) max = hi;
    }
    isum += row_isum;
    const double t = fsum + row_fsum;
    fcomp += std::fabs(fsum) >= std::fabs(row_fsum) ? (fsum - t) + row_fsum : (row_fsum - t) + fsum;
    fsum = t;
    const int64_t total = count + n;
    const double row_mean = (static_cast<double>(row_isum) + row_fsum) / static_cast<double>(n);
    const double delta = row_mean - mean;
    m2 += row_m2 + delta * delta * static_cast<double>(count) * (static_cast<double>(n) / static_cast<double>(total));
    count = total;
    mean = (static_cast<double>(isum) + (fsum + fcomp)) / static_cast<double>(count);
  }
};

// Blocks of eight cells for the row passes below: the compiler's generic vectors with bitwise
// selection, built for AVX2 where the processor has it and for the base instruction set
// otherwise. The lanes fix the order of the sums, so results do not depend on the build.
// The helpers are inlined and no vector crosses an interface: the note on the vector ABI does
// not apply (it is given where the functions are expanded, so it stays off for the file).
#pragma GCC diagnostic ignored "-Wpsabi"
typedef int32_t V8i __attribute__((vector_size(32)));
typedef float V8f __attribute__((vector_size(32)));
typedef int32_t V4i __attribute__((vector_size(16)));
typedef float V4f __attribute__((vector_size(16)));
typedef int64_t V4l __attribute__((vector_size(32)));
typedef double V4d __attribute__((vector_size(32)));
constexpr std::size_t kBlock = 8;
#define MOGRIDIO_KERNEL __attribute__((target_clones("avx2", "default")))

#if defined(__clang__)
// For clang the helpers are macros: a vector handed to a function, even one always inlined,
// asks for the AVX calling convention in the base-instruction-set clone, which clang refuses.
#define pick(m, a, b) (((a) & (m)) | ((b) & ~(m)))
#define low(v) __builtin_shufflevector((v), (v), 0, 1, 2, 3)
#define high(v) __builtin_shufflevector((v), (v), 4, 5, 6, 7)
#define load(p)                                 \
  ({                                            \
    V8i loaded_;                                \
    std::memcpy(&loaded_, (p), sizeof loaded_); \
    loaded_;                                    \
  })
#else
[[gnu::always_inline]] inline V8i pick(V8i m, V8i a, V8i b) { return (a & m) | (b & ~m); }
[[gnu::always_inline]] inline V4i low(V8i v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
[[gnu::always_inline]] inline V4i high(V8i v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
[[gnu::always_inline]] inline V4f low(V8f v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
[[gnu::always_inline]] inline V4f high(V8f v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
[[gnu::always_inline]] inline V8i load(const void* p) {
  V8i v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
#endif

// One row's first pass: count, sum, minimum and maximum of its data cells.
struct RowSums {
  int64_t count = 0;
  int64_t isum = 0;    // integer cells: exact
  double fsum = 0.0;   // float cells
  int32_t imin = INT32_MAX, imax = INT32_MIN;
  float fmin = 0.0f, fmax = 0.0f;
  bool none = true;    // no float cell taken yet
  void take(float lo, float hi) {
    if (none) {
      fmin = lo;
      fmax = hi;
      none = false;
    } else {
      if (lo < fmin) fmin = lo;
      if (hi > fmax) fmax = hi;
    }
  }
};

// Copies n integer cells into a tile row, storing NODATA for every empty or NODATA value,
// and adds the data cells to the row's sums.
MOGRIDIO_KERNEL void map_int(const int32_t* in, int32_t* out, std::size_t n, bool exact, RowSums& rs) {
  const V8i nodata = V8i{} + kGridNodataInt, empty = V8i{} + (exact ? kGridNodataInt : kGridEmptyInt);
  const V8i top = V8i{} + INT32_MAX, bottom = V8i{} + INT32_MIN;
  V8i lo = top, hi = bottom, count = V8i{};
  V4l sum = V4l{};
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    const V8i v = load(in + i);
    const V8i none = (v == nodata) | (v == empty);
    const V8i o = pick(none, nodata, v);
    std::memcpy(out + i, &o, sizeof o);
    count -= ~none;
    const V8i x = pick(none, top, v), y = pick(none, bottom, v);
    lo = pick(x < lo, x, lo);
    hi = pick(y > hi, y, hi);
    const V8i d = v & ~none;
    sum += __builtin_convertvector(low(d), V4l) + __builtin_convertvector(high(d), V4l);
  }
  for (std::size_t k = 0; k < kBlock; ++k) {
    rs.count += count[k];
    if (lo[k] < rs.imin) rs.imin = lo[k];
    if (hi[k] > rs.imax) rs.imax = hi[k];
  }
  rs.isum += (sum[0] + sum[1]) + (sum[2] + sum[3]);
  for (; i < n; ++i) {
    int32_t v = in[i];
    if (v == kGridNodataInt || (v == kGridEmptyInt && !exact)) {
      v = kGridNodataInt;
    } else {
      ++rs.count;
      rs.isum += v;
      if (v < rs.imin) rs.imin = v;
      if (v > rs.imax) rs.imax = v;
    }
    out[i] = v;
  }
}

// The same for float cells; NaN and the infinities are NODATA too. The minimum and maximum
// are numerically right; the sign of a zero among them is settled by the caller.
MOGRIDIO_KERNEL void map_float(const float* in, float* out, std::size_t n, bool exact, RowSums& rs) {
  int32_t word;
  std::memcpy(&word, &MISSINGFLOAT, 4);
  const V8i missing = V8i{} + word;
  const V8f missing_f = V8f{} + MISSINGFLOAT, empty = V8f{} + (exact ? MISSINGFLOAT : kGridEmptyFloat);
  const V8f top_f = V8f{} + std::numeric_limits<float>::infinity(), bottom_f = -top_f;
  const V8i top = reinterpret_cast<V8i>(top_f), bottom = reinterpret_cast<V8i>(bottom_f);
  const V8i magnitude = V8i{} + 0x7fffffff, infinity_bits = V8i{} + 0x7f800000;
  V8f lo = top_f, hi = bottom_f;
  V8i count = V8i{};
  V4d sum = V4d{};
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    const V8i bits = load(in + i);
    const V8f v = reinterpret_cast<V8f>(bits);
    const V8i none = (v == missing_f) | (v == empty) | ((bits & magnitude) >= infinity_bits);
    const V8i o = pick(none, missing, bits);
    std::memcpy(out + i, &o, sizeof o);
    count -= ~none;
    const V8f x = reinterpret_cast<V8f>(pick(none, top, bits)), y = reinterpret_cast<V8f>(pick(none, bottom, bits));
    lo = reinterpret_cast<V8f>(pick(x < lo, reinterpret_cast<V8i>(x), reinterpret_cast<V8i>(lo)));
    hi = reinterpret_cast<V8f>(pick(y > hi, reinterpret_cast<V8i>(y), reinterpret_cast<V8i>(hi)));
    const V8f d = reinterpret_cast<V8f>(bits & ~none);
    sum += __builtin_convertvector(low(d), V4d) + __builtin_convertvector(high(d), V4d);
  }
  for (std::size_t k = 0; k < kBlock; ++k) {
    rs.count += count[k];
    if (count[k] > 0) rs.take(lo[k], hi[k]);
  }
  rs.fsum += (sum[0] + sum[1]) + (sum[2] + sum[3]);
  for (; i < n; ++i) {
    float v = in[i];
    if (v == MISSINGFLOAT || (v == kGridEmptyFloat && !exact) || !std::isfinite(v)) {
      v = MISSINGFLOAT;
    } else {
      ++rs.count;
      rs.fsum += v;
      rs.take(v, v);
    }
    out[i] = v;
  }
}

// The second pass over stored cells (NODATA already mapped): the sum of squared deviations of
// the data cells from the row's mean.
template <typename T>
[[gnu::always_inline]] inline double deviations(const T* cells, std::size_t n, T nodata, double mean) {
  int32_t word;
  std::memcpy(&word, &nodata, 4);
  const V8i none_bits = V8i{} + word;
  const V4d m = V4d{} + mean;
  V4d acc = V4d{};
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    const V8i bits = load(cells + i);
    const V8i data = bits != none_bits;
    V4d a, b;
    if constexpr (std::is_same_v<T, int32_t>) {
      a = __builtin_convertvector(low(bits), V4d) - m;
      b = __builtin_convertvector(high(bits), V4d) - m;
    } else {
      const V8f f = reinterpret_cast<V8f>(bits);
      a = __builtin_convertvector(low(f), V4d) - m;
      b = __builtin_convertvector(high(f), V4d) - m;
    }
    const V4l ma = __builtin_convertvector(low(data), V4l), mb = __builtin_convertvector(high(data), V4l);
    acc += reinterpret_cast<V4d>(reinterpret_cast<V4l>(a * a) & ma) + reinterpret_cast<V4d>(reinterpret_cast<V4l>(b * b) & mb);
  }
  double s = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  for (; i < n; ++i) {
    if (cells[i] == nodata) continue;
    const double d = static_cast<double>(cells[i]) - mean;
    s += d * d;
  }
  return s;
}
MOGRIDIO_KERNEL double deviations_int(const int32_t* cells, std::size_t n, double mean) {
  return deviations<int32_t>(cells, n, kGridNodataInt, mean);
}
MOGRIDIO_KERNEL double deviations_float(const float* cells, std::size_t n, double mean) {
  return deviations<float>(cells, n, MISSINGFLOAT, mean);
}
#undef MOGRIDIO_KERNEL
#if defined(__clang__)
#undef pick
#undef low
#undef high
#undef load
#endif

struct Writer {
  pid_t owner = getpid();  // a forked child never touches its parent's grids
  std::string path;       // final place
  std::string temp;       // temporary directory being built
  // What was under the final name when the grid was created (its output locked): the move into
  // place replaces that and nothing else.
  bool had = false;
  dev_t had_dev = 0;
  ino_t had_ino = 0;
  bool claimed = false;   // the output lock is held for this grid
  std::atomic<int> error{0};  // errno of the first failed tile write
  TIFF* tif = nullptr;
  GridHeader hdr;
  uint32_t tile_w = 0, tile_h = 0;
  int32_t next_row = 1;   // row expected next (1 = top)
  // The tile row being filled: its tiles one after another, each tile_h rows of tile_w cells,
  // so that every tile goes to the encoder as it lies. Columns beyond the grid's width keep
  // NODATA.
  std::vector<uint32_t> strip;
  std::vector<RowSums> sums;  // the first pass of each row of the strip
  Stats stats;
  bool zero_min = false, zero_max = false;  // the sign of a zero minimum / maximum is settled
  bool exact = false;     // kGridEmptyInt / kGridEmptyFloat are data (ggrexaC)
  bool zstd = false;      // tiles are compressed here, else by the TIFF library
  GridCrs crs;            // the coordinate system of its projection file (ggrprjC)
  std::atomic<bool> failed{false};
  // The strip being encoded while the next one is filled: its cells and row sums, its first
  // grid row and rows, the compressed tiles, and the tile whose write is to fail (-1 none).
  struct Job {
    std::vector<uint32_t> cells;
    std::vector<RowSums> sums;
    uint32_t top = 0, rows = 0;
    std::vector<std::vector<char>> packed;
    std::vector<std::size_t> packed_size;
    std::vector<double> dev;  // [t * tile_h + r]: squared deviations of tile t's part of row r
    int64_t fail_tile = -1;
    std::atomic<uint32_t> left{0};  // tiles still to be compressed
    std::atomic<bool> unpacked{false};  // a tile could not be compressed
    std::mutex m;
    std::condition_variable idle;
    bool busy = false;
  } job;
  ~Writer();
};

// Writer block: the grids being written, by handle - 1.
struct WriterBlock {
  std::vector<std::unique_ptr<Writer>> open;
  bool hooked = false;
};
WriterBlock& writers() {
  static WriterBlock b;
  return b;
}

void wait_idle(Writer& w);

void discard(Writer& w) {
  if (w.owner != getpid()) return;
  wait_idle(w);
  if (w.tif) libtiff().TIFFClose(w.tif);
  w.tif = nullptr;
  if (!w.temp.empty()) {
    remove_tree(w.temp);
    BASE_TempDrop(w.temp);
  }
  w.temp.clear();
  if (w.claimed) BASE_ReleaseOutput(w.path);
  w.claimed = false;
}

Writer::~Writer() { discard(*this); }

// End hook: grids still being written when the command ends are removed.
void remove_unfinished() {
  for (auto& w : writers().open)
    if (w) discard(*w);
  writers().open.clear();
}

Writer* find(int32_t handle) {
  auto& open = writers().open;
  if (handle < 1 || static_cast<std::size_t>(handle) > open.size()) return nullptr;
  return open[handle - 1].get();
}

uint32_t round16(uint64_t n) { return static_cast<uint32_t>((n + 15) / 16 * 16); }

uint32_t nodata_bits(const GridHeader& h) {
  uint32_t bits;
  if (h.type == kGridInteger) {
    int32_t v = static_cast<int32_t>(h.nodata);
    std::memcpy(&bits, &v, 4);
  } else {
    float v = static_cast<float>(h.nodata);
    std::memcpy(&bits, &v, 4);
  }
  return bits;
}

}  // namespace

int32_t ggrthreadsC() {
  if (const char* text = std::getenv("ZEM_THREADS"); text && *text) {
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (errno == 0 && *end == '\0' && n > 0) return static_cast<int32_t>(std::min(n, 256L));
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// Worker threads that compress the tiles of finished strips while the caller fills the next
// strip. Started on first use and never stopped; a forked child never touches its parent's
// grids (see discard) and starts threads of its own for its grids (see pool).
struct TilePool {
  std::mutex m;
  std::condition_variable ready;
  std::deque<std::function<void()>> tasks;
  // Returns once every thread has started and waits for tasks: a process forked afterwards
  // must not inherit a lock that a thread starting up held.
  explicit TilePool(unsigned n) {
    // The command's signals are caught by its own thread (the threads inherit this mask).
    base::with_command_signals_blocked(
        [&] {
          for (unsigned i = 0; i < n; ++i) std::thread([this] { serve(); }).detach();
        },
        {SIGALRM});
    std::unique_lock<std::mutex> lock(m);
    ready.wait(lock, [&] { return started == n; });
  }
  unsigned started = 0;
  void serve() {
    {
      std::lock_guard<std::mutex> lock(m);
      ++started;
    }
    ready.notify_all();
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(m);
        ready.wait(lock, [this] { return !tasks.empty(); });
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }
  void post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(m);
      tasks.push_back(std::move(task));
    }
    ready.notify_one();
  }
};

// The pool of this process: a forked child starts its own (the parent's threads are not
// there), leaving the parent's copy untouched.
TilePool& pool() {
  static TilePool* p = nullptr;
  static pid_t owner = 0;
  if (!p || owner != getpid()) {
    p = new TilePool(static_cast<unsigned>(ggrthreadsC()));
    owner = getpid();
  }
  return *p;
}

constexpr int kZstdLevel = 1;  // fast: grids are written once, row by row

// Compresses one tile of the job, as the TIFF library's ZSTD codec stores a tile: one frame.
bool pack_tile(Writer& w, uint32_t t) {
  static thread_local ZSTD_CCtx* cctx = ZSTD_createCCtx();
  if (!cctx) return false;
  const std::size_t cells = static_cast<std::size_t>(w.tile_w) * w.tile_h;
  std::vector<char>& out = w.job.packed[t];
  const std::size_t n = ZSTD_compressCCtx(cctx, out.data(), out.size(), &w.job.cells[t * cells], cells * 4, kZstdLevel);
  if (ZSTD_isError(n)) return false;
  w.job.packed_size[t] = n;
  return true;
}

// The second pass of the statistics over tile t's part of the job's rows: the squared
// deviations from each row's mean, kept for row_stats. The tiles' tasks do it side by side.
void tile_deviations(Writer& w, uint32_t t) {
  Writer::Job& j = w.job;
  const std::size_t cells = static_cast<std::size_t>(w.tile_w) * w.tile_h;
  const std::size_t first = static_cast<std::size_t>(t) * w.tile_w;
  const std::size_t n = std::min<std::size_t>(w.tile_w, static_cast<std::size_t>(w.hdr.ncols) - first);
  for (uint32_t r = 0; r < j.rows; ++r) {
    const RowSums& rs = j.sums[r];
    double& d = j.dev[static_cast<std::size_t>(t) * w.tile_h + r];
    d = 0.0;
    if (rs.count == 0) continue;
    const uint32_t* part = &j.cells[t * cells + static_cast<std::size_t>(r) * w.tile_w];
    if (w.hdr.type == kGridInteger) {
      const double mean = static_cast<double>(rs.isum) / static_cast<double>(rs.count);
      d = deviations_int(reinterpret_cast<const int32_t*>(part), n, mean);
    } else {
      d = deviations_float(reinterpret_cast<const float*>(part), n, rs.fsum / static_cast<double>(rs.count));
    }
  }
}

// The statistics of the job's rows, in row order: each row's squared deviations summed over
// its tiles in their order and, for float cells, the sign of a zero minimum or maximum.
void row_stats(Writer& w) {
  Writer::Job& j = w.job;
  const uint32_t across = (static_cast<uint32_t>(w.hdr.ncols) + w.tile_w - 1) / w.tile_w;
  const std::size_t cells = static_cast<std::size_t>(w.tile_w) * w.tile_h;
  const std::size_t ncols = static_cast<std::size_t>(w.hdr.ncols);
  for (uint32_t r = 0; r < j.rows; ++r) {
    RowSums& rs = j.sums[r];
    if (rs.count == 0) continue;
    double m2 = 0.0;
    for (uint32_t t = 0; t < across; ++t) m2 += j.dev[static_cast<std::size_t>(t) * w.tile_h + r];
    if (w.hdr.type == kGridInteger) {
      w.stats.merge(rs.count, rs.imin, rs.imax, rs.isum, 0.0, m2);
    } else {
      // A zero minimum or maximum keeps the sign of the first zero of the row, as a scan
      // cell by cell would; only the first row with such a zero needs the look.
      const bool settle_min = rs.fmin == 0.0f && !w.zero_min, settle_max = rs.fmax == 0.0f && !w.zero_max;
      if (settle_min || settle_max) {
        const std::size_t offset = static_cast<std::size_t>(r) * w.tile_w;
        for (std::size_t i = 0; i < ncols; ++i) {
          const std::size_t t = i / w.tile_w;
          const float* part = reinterpret_cast<const float*>(&j.cells[t * cells + offset]);
          const float v = part[i - t * w.tile_w];
          if (v != 0.0f) continue;
          if (settle_min) rs.fmin = v;
          if (settle_max) rs.fmax = v;
          break;
        }
        w.zero_min = w.zero_min || settle_min;
        w.zero_max = w.zero_max || settle_max;
      }
      w.stats.merge(rs.count, rs.fmin, rs.fmax, 0, rs.fsum, m2);
    }
  }
}

// The end of a job, on the thread that finished its last tile: the statistics, then the
// tiles written in their order (up to the first failure).
void finish_job(Writer& w, bool packed) {
  Writer::Job& j = w.job;
  row_stats(w);
  const uint32_t across = (static_cast<uint32_t>(w.hdr.ncols) + w.tile_w - 1) / w.tile_w;
  const std::size_t cells = static_cast<std::size_t>(w.tile_w) * w.tile_h;
  const tmsize_t bytes = static_cast<tmsize_t>(cells * 4);
  bool ok = packed && !w.failed;
  if (!packed && !w.failed) w.error = ENOMEM;
  for (uint32_t t = 0; ok && t < across; ++t) {
    if (static_cast<int64_t>(t) == j.fail_tile) {
      ok = false;
      w.error = ENOSPC;
      break;
    }
    ttile_t index = libtiff().TIFFComputeTile(w.tif, t * w.tile_w, j.top, 0, 0);
    errno = 0;
    if (w.zstd) {
      const tmsize_t n = static_cast<tmsize_t>(j.packed_size[t]);
      ok = libtiff().TIFFWriteRawTile(w.tif, index, j.packed[t].data(), n) == n;
    } else {
      ok = libtiff().TIFFWriteEncodedTile(w.tif, index, &j.cells[t * cells], bytes) == bytes;
    }
    if (!ok) w.error = errno ? errno : EIO;
  }
  if (!ok) w.failed = true;
  // Notified under the lock: once the caller sees the job idle it may end the writer.
  std::lock_guard<std::mutex> lock(j.m);
  j.busy = false;
  j.idle.notify_all();
}

void wait_idle(Writer& w) {
  std::unique_lock<std::mutex> lock(w.job.m);
  w.job.idle.wait(lock, [&] { return !w.job.busy; });
}

// Hands the strip of the tile row that starts at grid row `top` (0-based) to the workers, once
// the previous strip is written, and takes that one's buffer to fill next. Rows of the strip
// below the grid's last row are NODATA. False when an earlier strip failed.
bool flush_strip(Writer& w, uint32_t top) {
  wait_idle(w);
  if (w.failed) return false;
  Writer::Job& j = w.job;
  const uint32_t across = (static_cast<uint32_t>(w.hdr.ncols) + w.tile_w - 1) / w.tile_w;
  const std::size_t cells = static_cast<std::size_t>(w.tile_w) * w.tile_h;
  const uint32_t rows = std::min<uint32_t>(w.tile_h, static_cast<uint32_t>(w.hdr.nrows) - top);
  j.fail_tile = -1;
  for (uint32_t t = 0; t < across; ++t) {
    uint32_t* tile = &w.strip[t * cells];
    if (rows < w.tile_h) std::fill(tile + static_cast<std::size_t>(rows) * w.tile_w, tile + cells, nodata_bits(w.hdr));
    // The failure of a tile's write is decided here, in the writes' order.
    if (FaultInject(FaultKind::kWrite)) {
      j.fail_tile = t;
      break;
    }
  }
  w.strip.swap(j.cells);
  w.sums.swap(j.sums);
  j.top = top;
  j.rows = rows;
  j.busy = true;
  // Each tile's task: its deviations, its compression (ZSTD); the last to finish ends the job.
  // A task touches no heap memory once the job is idle (its state lives in the job, the task
  // itself fits in the pool's record of it): a process forked after the grid is written must
  // not inherit an allocator's lock that a pool thread held.
  j.left = across;
  j.unpacked = false;
  for (uint32_t t = 0; t < across; ++t) {
    pool().post([&w, t] {
      tile_deviations(w, t);
      if (w.zstd && !pack_tile(w, t)) w.job.unpacked = true;
      if (w.job.left.fetch_sub(1) == 1) finish_job(w, !w.job.unpacked);
    });
  }
  return true;
}

bool open_cells(Writer& w) {
  const GridHeader& h = w.hdr;
  uint64_t cells = static_cast<uint64_t>(h.nrows) * static_cast<uint64_t>(h.ncols);
  const char* mode = cells * 4 > (uint64_t{3} << 30) ? "w8l" : "wl";
  w.tif = open_tiff(w.temp + "/" + kCellsFile, mode);
  if (!w.tif) return false;
  // Tiles of up to 256 x 256 cells; the strip of one tile row is kept under 64 MB.
  w.tile_w = std::min<uint32_t>(256, round16(static_cast<uint64_t>(h.ncols)));
  w.tile_h = std::min<uint32_t>(256, round16(static_cast<uint64_t>(h.nrows)));
  uint64_t across = (static_cast<uint64_t>(h.ncols) + w.tile_w - 1) / w.tile_w;
  while (w.tile_h > 16 && across * w.tile_w * w.tile_h * 4 > (uint64_t{64} << 20)) w.tile_h -= 16;
  TIFF* t = w.tif;
  bool ok = libtiff().TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(h.ncols)) &&
            libtiff().TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h.nrows)) &&
            libtiff().TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 32) && libtiff().TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
            libtiff().TIFFSetField(t, TIFFTAG_SAMPLEFORMAT,
                         h.type == kGridInteger ? SAMPLEFORMAT_INT : SAMPLEFORMAT_IEEEFP) &&
            libtiff().TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
            libtiff().TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            libtiff().TIFFSetField(t, TIFFTAG_TILEWIDTH, w.tile_w) && libtiff().TIFFSetField(t, TIFFTAG_TILELENGTH, w.tile_h);
  // Fast compression, since grids are written once, row by row: ZSTD at level 1 where the
  // TIFF library has it, Deflate at level 1 otherwise.
  // The ZSTD tiles are compressed by the writer's own threads (see flush_strip), each as the
  // library would store it.
  w.zstd = ok && libtiff().TIFFIsCODECConfigured(COMPRESSION_ZSTD);
  if (w.zstd)
    ok = libtiff().TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ZSTD) && libtiff().TIFFSetField(t, TIFFTAG_ZSTD_LEVEL, kZstdLevel);
  else if (ok && libtiff().TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE))
    ok = libtiff().TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
         libtiff().TIFFSetField(t, TIFFTAG_ZIPQUALITY, 1);
  ok = ok && set_geo_tags(t, h);
  if (!ok) return false;
  fault_alloc();
  // Two strips: one filled while the other is encoded.
  w.strip.assign(across * w.tile_w * w.tile_h, nodata_bits(h));
  w.job.cells = w.strip;
  w.sums.assign(w.tile_h, RowSums{});
  w.job.sums.assign(w.tile_h, RowSums{});
  w.job.dev.assign(static_cast<std::size_t>(across) * w.tile_h, 0.0);
  if (w.zstd) {
    w.job.packed.assign(across, std::vector<char>(ZSTD_compressBound(static_cast<std::size_t>(w.tile_w) * w.tile_h * 4)));
    w.job.packed_size.assign(across, 0);
  }
  return true;
}

// The cause of a failed write of the grid's files, under the grid's own name.
void write_cause(const Writer& w, const char* file, int err) {
  const std::string name = file && *file ? w.path + "/" + file : w.path;
  set_cause("Cannot write " + name + ": " + std::strerror(err ? err : EIO));
}

void appeared(const Writer& w) {
  set_cause(w.path + " appeared while the grid was being written; it is left as it is");
}

// Moves the finished temporary directory to the grid's name, replacing an old grid only now,
// and only the one that was there when the grid was created.
bool move_into_place(Writer& w) {
  mode_t mask = umask(0);
  umask(mask);
  struct stat own;
  mode_t sgid = stat(w.temp.c_str(), &own) == 0 ? (own.st_mode & S_ISGID) : 0;
  if (chmod(w.temp.c_str(), (0777 & ~mask) | sgid) != 0) {
    write_cause(w, "", errno);
    return false;
  }
  struct stat st;
  if (lstat(w.path.c_str(), &st) != 0) {
    if (w.had) {
      appeared(w);
      return false;
    }
    if (FaultInject(FaultKind::kRename)) {
      write_cause(w, "", EIO);
      return false;
    }
    if (renameat2(AT_FDCWD, w.temp.c_str(), AT_FDCWD, w.path.c_str(), RENAME_NOREPLACE) != 0) {
      const int e = errno;
      // File systems without the flag: the name was free a moment ago.
      if ((e != EINVAL && e != ENOSYS) || rename(w.temp.c_str(), w.path.c_str()) != 0) {
        if (e == EEXIST) appeared(w);
        else write_cause(w, "", e);
        return false;
      }
    }
    BASE_TempDrop(w.temp);
    w.temp.clear();
    return true;
  }
  // Something else took the name meanwhile, or the old grid was replaced by another.
  if (!w.had || st.st_dev != w.had_dev || st.st_ino != w.had_ino || !is_grid(w.path)) {
    appeared(w);
    return false;
  }
  // Swap the new grid and the old one in one step, then remove the old one.
  if (FaultInject(FaultKind::kRename)) return false;
  if (renameat2(AT_FDCWD, w.temp.c_str(), AT_FDCWD, w.path.c_str(), RENAME_EXCHANGE) == 0) {
    // The old grid is under the temporary name now.
    remove_tree(w.temp);
    BASE_TempDrop(w.temp);
    w.temp.clear();
    return true;
  }
  // File systems without the exchange: move the old grid aside, the new one in, then remove
  // the old one (put back if the new one cannot be moved in).
  std::string dir, base;
  split_path(w.path, dir, base);
  // The aside name records its owner: should the process end between the two moves, the next
  // one that opens the workspace puts the old grid back.
  const std::string aside = BASE_TempName(dir, base, "old");
  BASE_DeferInterrupts(1);
  bool ok = rename(w.path.c_str(), aside.c_str()) == 0;
  if (!ok) {
    write_cause(w, "", errno);
  } else if (rename(w.temp.c_str(), w.path.c_str()) != 0) {
    write_cause(w, "", errno);
    rename(aside.c_str(), w.path.c_str());
    ok = false;
  }
  BASE_DeferInterrupts(-1);
  if (!ok) return false;
  BASE_TempDrop(w.temp);
  w.temp.clear();
  remove_tree(aside);
  return true;
}

// The largest grid the cells file holds: tiles are numbered by 32-bit words.
constexpr uint64_t kMostTiles = 4294967295u;

// The fewest bytes one tile of `tile_bytes` takes in the cells file: its cells as the codec
// packs them at best (all cells alike), and its offset and byte count in the directory.
double least_tile_bytes(uint64_t tile_bytes) {
  static uint64_t known = 0;
  static double least = 0;
  if (tile_bytes == known) return least;
  double packed = static_cast<double>(tile_bytes);
  if (!tiff_lib()) return 8.0;  // no cells can be written: the grid fails when it opens them
  if (libtiff().TIFFIsCODECConfigured(COMPRESSION_ZSTD)) {
    std::vector<char> same(tile_bytes, 0), out(ZSTD_compressBound(tile_bytes));
    const std::size_t n = ZSTD_compress(out.data(), out.size(), same.data(), same.size(), ZSTD_maxCLevel());
    if (!ZSTD_isError(n)) packed = static_cast<double>(n);
  } else if (libtiff().TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE)) {
    packed = std::ceil(static_cast<double>(tile_bytes) / 1032.0);  // deflate packs at most 1032 to 1
  }
  known = tile_bytes;
  least = packed + 8.0;
  return least;
}

// Refuses, before anything is written, a grid that the cells file or the free space of its
// file system cannot hold (the cause gives its size). The free space refuses only what could
// not fit even at the best compression: most grids pack far below 4 bytes a cell, and a grid
// that fills the disk on the way ends then, with one message and nothing left. True when it
// may be written.
bool fits(const std::string& dir, int32_t ncols, int32_t nrows) {
  const uint64_t c = static_cast<uint64_t>(ncols), r = static_cast<uint64_t>(nrows);
  const std::string size = "Grid of " + BASE_CountText(c) + " x " + BASE_CountText(r) + " cells";
  const uint64_t tw = std::min<uint64_t>(256, round16(c)), th = std::min<uint64_t>(256, round16(r));
  const uint64_t tiles = ((c + tw - 1) / tw) * ((r + th - 1) / th);
  if (tiles > kMostTiles) {
    set_cause(size + " is larger than a grid can be (its cells file would need " + BASE_CountText(tiles) +
              " tiles, at most " + BASE_CountText(kMostTiles) + ")");
    return false;
  }
  const double bytes = static_cast<double>(tiles) * least_tile_bytes(tw * th * 4);
  const int64_t free = BASE_FreeBytes(dir);
  if (free >= 0 && bytes > static_cast<double>(free)) {
    char* real = realpath(dir.c_str(), nullptr);
    const std::string shown = real ? real : dir;
    std::free(real);
    set_cause(size + " (at least " + BASE_SizeText(bytes) + " at the best compression) is larger than the free space of " +
              shown + " (" + BASE_SizeText(static_cast<double>(free)) + ")");
    return false;
  }
  return true;
}

// Grid names whose output lock ggrlckC took before the grid was created (this process's only:
// a forked child holds none of its parent's).
std::vector<std::string>& early_claims() {
  static std::vector<std::string> v;
  static pid_t owner = getpid();
  if (owner != getpid()) {
    v.clear();
    owner = getpid();
  }
  return v;
}

// Defers interruption points while a grid is set up: until it is in the writer block, the end
// hooks would not find it.
struct SettingUp {
  SettingUp() { BASE_DeferInterrupts(1); }
  ~SettingUp() { BASE_DeferInterrupts(-1); }
};

int32_t create(int32_t* handle, const char* name, int32_t type, const double box[4],
               double cellwidth, double cellheight) {
  SettingUp setting_up;
  ginitC();
  std::string path;
  if (!grid_path(name, path)) return -1;
  if (type != kGridInteger && type != kGridFloat) return -1;
  for (double v : {box[0], box[1], box[2], box[3], cellwidth, cellheight})
    if (!std::isfinite(v)) return -1;
  if (!(cellwidth > 0) || !(cellheight > 0) || !(box[0] < box[2]) || !(box[1] < box[3])) return -1;
  double cols = std::round((box[2] - box[0]) / cellwidth);
  double rows = std::round((box[3] - box[1]) / cellheight);
  if (!(cols <= 2147483647.0) || !(rows <= 2147483647.0)) return -1;

  std::string dir, base;
  split_path(path, dir, base);
  BASE_SweepStale(dir);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !is_grid(path)) {
    set_cause(path + " exists and is not a grid");
    return -2;
  }
  auto& block = writers();
  for (auto& o : block.open)
    if (o && o->path == path && o->owner == getpid()) return -2;
  if (!fits(dir, std::max(1, static_cast<int32_t>(cols)), std::max(1, static_cast<int32_t>(rows)))) return -4;

  auto w = std::make_unique<Writer>();
  w->path = path;
  // The output lock: taken here unless ggrlckC took it before the grid's name was checked.
  auto& early = early_claims();
  auto claim = std::find(early.begin(), early.end(), path);
  if (claim != early.end()) {
    early.erase(claim);
  } else if (BASE_ClaimOutput(path, path) != 0) {
    return -3;
  }
  w->claimed = true;
  w->had = lstat(path.c_str(), &st) == 0;
  if (w->had) {
    w->had_dev = st.st_dev;
    w->had_ino = st.st_ino;
  }
  GridHeader& h = w->hdr;
  h.type = type;
  h.ncols = std::max(1, static_cast<int32_t>(cols));
  h.nrows = std::max(1, static_cast<int32_t>(rows));
  for (int i = 0; i < 4; ++i) h.box[i] = box[i];
  h.cell[0] = cellwidth;
  h.cell[1] = cellheight;
  h.nodata = type == kGridInteger ? static_cast<double>(kGridNodataInt) : static_cast<double>(MISSINGFLOAT);

  // Private (0700) while it is being built; its name records its owner.
  const std::string temp = BASE_MakeTempDir(dir, base);
  if (temp.empty()) {
    set_cause("Cannot make a directory in " + dir + ": " + std::strerror(errno));
    return -3;
  }
  w->temp = temp;
  if (!block.hooked) {
    BASE_AtExit(remove_unfinished);
    block.hooked = true;
  }
  if (!open_cells(*w)) {
    if (mescauseGet().empty()) {
      const std::string& m = tiff_message();
      set_cause("Cannot create " + path + "/" + kCellsFile + (m.empty() ? std::string() : ": " + m));
    }
    discard(*w);
    return -3;
  }
  std::size_t slot = 0;
  while (slot < block.open.size() && block.open[slot]) ++slot;
  if (slot == block.open.size()) block.open.emplace_back();
  block.open[slot] = std::move(w);
  *handle = static_cast<int32_t>(slot + 1);
  return 0;
}

}  // namespace

int32_t ggrcrtC(int32_t* handle, const char* name, int32_t type, const double box[4],
                double cellsize) {
  return ggrcrtC(handle, name, type, box, cellsize, cellsize);
}

int32_t ggrcrtC(int32_t* handle, const char* name, int32_t type, const double box[4],
                double cellwidth, double cellheight) {
  if (!handle || !box) return -1;
  *handle = -1;
  try {
    return create(handle, name, type, box, cellwidth, cellheight);
  } catch (const std::bad_alloc&) {
    set_cause(std::string("Grid ") + (name ? name : "") + " is too wide for the memory: one row of its tiles does not fit");
    return -3;  // a grid too wide for the memory of one tile row
  }
}

int32_t ggrlckC(const char* name) {
  std::string path;
  if (!grid_path(name, path)) return -1;
  std::string dir, base;
  split_path(path, dir, base);
  BASE_SweepStale(dir);
  auto& early = early_claims();
  if (std::find(early.begin(), early.end(), path) != early.end()) return 0;
  for (auto& o : writers().open)
    if (o && o->path == path && o->owner == getpid()) return 0;
  if (BASE_ClaimOutput(path, path) != 0) return -3;
  early.push_back(path);
  return 0;
}

int32_t ggrwrtC(int32_t handle, int32_t type, int32_t ncols, const void* row, int32_t rownum) {
  Writer* w = find(handle);
  if (!w || !row || type != w->hdr.type || ncols != w->hdr.ncols || rownum != w->next_row ||
      rownum > w->hdr.nrows)
    return -1;
  if (w->failed) {
    write_cause(*w, kCellsFile, w->error);
    return -3;
  }
  const uint32_t across = (static_cast<uint32_t>(ncols) + w->tile_w - 1) / w->tile_w;
  const uint32_t r0 = static_cast<uint32_t>(rownum - 1);
  const std::size_t cells = static_cast<std::size_t>(w->tile_w) * w->tile_h;
  const std::size_t offset = static_cast<std::size_t>(r0 % w->tile_h) * w->tile_w;
  // The row's part in tile t lies at strip[t * cells + offset].
  auto part = [&](uint32_t t, std::size_t& first, std::size_t& n) {
    first = static_cast<std::size_t>(t) * w->tile_w;
    n = std::min<std::size_t>(w->tile_w, static_cast<std::size_t>(ncols) - first);
    return &w->strip[t * cells + offset];
  };
  RowSums& rs = w->sums[r0 % w->tile_h];
  rs = RowSums{};
  std::size_t first = 0, n = 0;
  // The first pass here, while the row is at hand; the second with the strip (row_stats).
  if (type == kGridInteger) {
    const int32_t* in = static_cast<const int32_t*>(row);
    for (uint32_t t = 0; t < across; ++t) {
      int32_t* out = reinterpret_cast<int32_t*>(part(t, first, n));
      map_int(in + first, out, n, w->exact, rs);
    }
  } else {
    const float* in = static_cast<const float*>(row);
    for (uint32_t t = 0; t < across; ++t) {
      float* out = reinterpret_cast<float*>(part(t, first, n));
      map_float(in + first, out, n, w->exact, rs);
    }
  }
  ++w->next_row;
  if (rownum == w->hdr.nrows || (r0 + 1) % w->tile_h == 0) {
    if (!flush_strip(*w, r0 - r0 % w->tile_h)) {
      w->failed = true;
      write_cause(*w, kCellsFile, w->error);
      return -3;
    }
  }
  return 0;
}

int32_t ggrexaC(int32_t handle) {
  Writer* w = find(handle);
  if (!w) return -1;
  w->exact = true;
  return 0;
}

int32_t ggrprjC(int32_t handle, const char* definition, int64_t length, int32_t model, int32_t epsg,
                const char* wkt) {
  Writer* w = find(handle);
  if (!w || model < 0 || model > 2 || (model != 0 && !coded_crs(epsg) && (!wkt || !*wkt || std::strlen(wkt) > kMaxWkt)))
    return -1;
  if (w->failed) return -3;
  if (!put_projection_file(w->temp, w->path, definition, length)) return -3;
  w->crs = GridCrs{model, model == 0 ? 0 : epsg, model != 0 && wkt ? wkt : ""};
  return 0;
}

int32_t gclsvtC(int32_t handle, int32_t feature_count) {
  Writer* w = find(handle);
  if (!w) return -1;
  wait_idle(*w);
  int32_t status = 0;
  if (w->failed || w->next_row <= w->hdr.nrows) {
    status = -2;
  } else {
    GridHeader& h = w->hdr;
    h.features = std::max(0, feature_count);
    h.count = w->stats.count;
    if (h.count > 0) {
      h.min = w->stats.min;
      h.max = w->stats.max;
      h.mean = w->stats.mean;
      h.stdv = std::sqrt(w->stats.m2 / static_cast<double>(h.count));
    }
    bool ok = finish_projection(w->tif, w->crs, w->temp);
    if (!ok) write_cause(*w, kCellsFile, errno ? errno : EIO);
    errno = 0;
    if (ok && (FaultInject(FaultKind::kWrite) || libtiff().TIFFFlush(w->tif) == 0)) {
      write_cause(*w, kCellsFile, errno ? errno : ENOSPC);
      ok = false;
    }
    libtiff().TIFFClose(w->tif);
    w->tif = nullptr;
    // The files are on disk before the grid takes its name.
    if (ok && !sync_file(w->temp + "/" + kCellsFile)) {
      write_cause(*w, kCellsFile, errno);
      ok = false;
    }
    if (ok && !header_valid(h)) {
      set_cause("The statistics of " + w->path + " are out of range: " + header_problem(h));
      ok = false;
    }
    const std::string header = new_header_name(w->path);
    if (ok && !write_header(w->temp + "/" + header, h)) {
      write_cause(*w, header.c_str(), errno);
      ok = false;
    }
    if (!ok || !move_into_place(*w)) status = -3;
  }
  discard(*w);
  writers().open[handle - 1].reset();
  return status;
}
