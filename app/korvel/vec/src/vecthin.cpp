// Thinning: the tables, the row steps of the distance map and the medial axis, and the
// sweeps over the whole grid.
#include "korvel/vecthin.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "korvel/vecbits.h"
#include "korvel/vecgrid.h"
#include "korvel/vecpipe.h"
#include "mobase/mes.h"

ThinBlock thnblk;

namespace {

// The 49 pattern classes of the neighbour codes; the row of class k lists its codes.
const std::vector<std::vector<int32_t>>& class_rows() {
  static const std::vector<std::vector<int32_t>> rows = {
      {0},
      {128, 2, 8, 32},
      {1, 4, 16, 64},
      {3, 12, 48, 192, 6, 24, 96, 129},
      {9, 18, 36, 72, 144, 33, 66, 132},
      {10, 40, 160, 130},
      {5, 20, 80, 65},
      {136, 34},
      {17, 68},
      {26, 104, 161, 134, 11, 44, 176, 194},
      {25, 100, 145, 70, 22, 88, 97, 133},
      {13, 52, 208, 67, 19, 76, 49, 196},
      {35, 140, 50, 200, 38, 152, 98, 137},
      {193, 7, 28, 112},
      {131, 14, 56, 224},
      {162, 138, 42, 168},
      {146, 74, 41, 164},
      {69, 21, 84, 81},
      {73, 37, 148, 82},
      {15, 60, 240, 195, 30, 120, 225, 135},
      {46, 184, 226, 139, 58, 232, 163, 142},
      {23, 92, 113, 197, 29, 116, 209, 71},
      {43, 172, 178, 202, 106, 169, 166, 154},
      {45, 180, 210, 75, 90, 105, 165, 150},
      {53, 212, 83, 77, 86, 89, 101, 149},
      {27, 108, 177, 198},
      {39, 156, 114, 201},
      {57, 228, 147, 78},
      {54, 216, 99, 141},
      {51, 204, 102, 153},
      {170},
      {85},
      {59, 236, 179, 206, 110, 185, 230, 155},
      {122, 233, 167, 158, 47, 188, 203, 242},
      {61, 244, 211, 79, 94, 121, 229, 151},
      {55, 220, 115, 205, 103, 157, 118, 217},
      {107, 173, 182, 218, 186, 234, 171, 174},
      {91, 109, 181, 214, 87, 93, 117, 213},
      {62, 248, 227, 143},
      {31, 124, 241, 199},
      {63, 252, 243, 207, 126, 249, 231, 159},
      {111, 189, 246, 219, 123, 237, 183, 222},
      {250, 235, 175, 190},
      {95, 125, 245, 215},
      {238, 187},
      {119, 221},
      {127, 253, 247, 223},
      {254, 251, 239, 191},
      {255},
  };
  return rows;
}

const std::vector<int32_t> kFill0 = {5,  8,  9,  11, 13, 17, 18, 19, 21, 22, 23, 24, 25, 27, 28,
                                     30, 31, 32, 33, 34, 35, 38, 39, 41, 42, 43, 45, 47, 48, 49};
const std::vector<int32_t> kFill1 = {5,  8,  9,  11, 13, 16, 17, 18, 19, 21, 22, 23, 24, 25, 27, 28,
                                     30, 31, 32, 33, 34, 35, 37, 38, 39, 41, 42, 43, 45, 47, 48, 49};
const std::vector<int32_t> kPeel = {1, 14, 15, 20, 39, 40};
const std::vector<int32_t> kFinal0 = {1, 6, 10, 14, 15, 16, 20, 21, 23, 26, 33, 34, 37, 39, 40, 41, 42};
const std::vector<int32_t> kFinal1 = {1, 6, 10, 14, 15, 20, 26, 33, 34, 39, 40, 41, 42};

struct ClassOfCode {
  uint8_t c[256];
  ClassOfCode() {
    std::memset(c, 0, sizeof c);
    const auto& rows = class_rows();
    for (size_t k = 0; k < rows.size(); ++k)
      for (int32_t code : rows[k]) c[code] = static_cast<uint8_t>(k + 1);
  }
};

}  // namespace

int32_t vec_pattern_class(int32_t code) {
  static const ClassOfCode table;
  return code >= 0 && code < 256 ? table.c[code] : 0;
}

void vec_pass_table(int32_t which, int32_t thin_variant, uint8_t table[256]) {
  const std::vector<int32_t>* classes = &kPeel;
  if (which == kPassFill) classes = thin_variant ? &kFill1 : &kFill0;
  if (which == kPassFinal) classes = thin_variant ? &kFinal1 : &kFinal0;
  for (int32_t code = 0; code < 256; ++code) {
    const int32_t k = vec_pattern_class(code);
    table[code] = std::find(classes->begin(), classes->end(), k) != classes->end() ? 1 : 0;
  }
}

void vec_axis_build(AxisTables& t) {
  std::memset(&t, 0xff, sizeof t);  // every entry -1
  // The squared lengths that a key can have (0 for the empty disc), each with the vector
  // chosen for it: of several vectors of one length, the one with the larger component
  // largest (nearest to an axis).
  struct Len {
    int32_t r2;
    int32_t big, small;
  };
  std::vector<Len> lens;
  for (int32_t p = 0; p <= 30; ++p)
    for (int32_t q = 0; q <= p; ++q)
      if (p * p + q * q <= kAxisKeyMax) lens.push_back({p * p + q * q, p, q});
  std::sort(lens.begin(), lens.end(), [](const Len& x, const Len& y) {
    return x.r2 != y.r2 ? x.r2 < y.r2 : x.big > y.big;
  });
  lens.erase(std::unique(lens.begin(), lens.end(), [](const Len& x, const Len& y) { return x.r2 == y.r2; }),
             lens.end());
  // For a step s, reach[i] = the largest squared length of w + s over the offsets w of
  // squared length below lens[i].r2.
  struct Offset {
    int32_t r2, x, y;
  };
  std::vector<Offset> offsets;
  for (int32_t x = -31; x <= 31; ++x)
    for (int32_t y = -31; y <= 31; ++y)
      if (x * x + y * y < kAxisKeyMax) offsets.push_back({x * x + y * y, x, y});
  std::sort(offsets.begin(), offsets.end(), [](const Offset& a, const Offset& b) { return a.r2 < b.r2; });
  auto reach = [&](int32_t sx, int32_t sy) {
    std::vector<int32_t> out(lens.size(), 0);
    size_t j = 0;
    int32_t best = -1;
    for (size_t i = 0; i < lens.size(); ++i) {
      while (j < offsets.size() && offsets[j].r2 < lens[i].r2) {
        const int32_t x = offsets[j].x + sx, y = offsets[j].y + sy;
        best = std::max(best, x * x + y * y);
        ++j;
      }
      out[i] = best;  // -1: no offset at all (the empty disc)
    }
    return out;
  };
  const std::vector<int32_t> edge = reach(1, 0), diag = reach(1, 1);
  auto covered = [&](const std::vector<int32_t>& rch, int32_t r2) {
    // The largest listed length whose disc, moved by the step, stays inside length r2.
    size_t best = 0;
    for (size_t i = 0; i < lens.size(); ++i)
      if (rch[i] < r2) best = i;
    return lens[best];
  };
  for (int32_t p = 1; p <= 30; ++p) {
    for (int32_t q = 0; q <= p; ++q) {
      const int32_t r2 = p * p + q * q;
      if (r2 > kAxisKeyMax) continue;
      const Len e = covered(edge, r2), d = covered(diag, r2);
      const int16_t v[4] = {static_cast<int16_t>(e.small), static_cast<int16_t>(e.big),
                            static_cast<int16_t>(d.small), static_cast<int16_t>(d.big)};
      t.ea[p][q] = t.ea[q][p] = v[0];
      t.eb[p][q] = t.eb[q][p] = v[1];
      t.da[p][q] = t.da[q][p] = v[2];
      t.db[p][q] = t.db[q][p] = v[3];
    }
  }
  // The keys (2, 0) and (3, 0) cover nothing one diagonal step away, as listed, although
  // the rule would give (0, 1) and (0, 2): fewer covered cells keep the axis better
  // connected, and (0, 1) cells are decided by their own test anyway.
  for (int32_t p : {2, 3}) {
    t.da[p][0] = t.da[0][p] = 0;
    t.db[p][0] = t.db[0][p] = 0;
  }
}


namespace {

// The neighbour code of the cell between the three bits of the row above (u), of its row (m)
// and of the row below (d), each bits 0 .. 2 for the columns left of it, its own and right of
// it (the cell's own bit is not part of the code).
struct CodeTable {
  uint8_t code[512];
  CodeTable() {
    for (int32_t i = 0; i < 512; ++i) {
      const int32_t u = i & 7, m = (i >> 3) & 7, d = (i >> 6) & 7;
      code[i] = static_cast<uint8_t>((u & 1) * 64 + ((u >> 1) & 1) * 128 + ((u >> 2) & 1) * 1 + (m & 1) * 32 +
                                     ((m >> 2) & 1) * 2 + ((d >> 2) & 1) * 4 + ((d >> 1) & 1) * 8 + (d & 1) * 16);
    }
  }
};
const CodeTable kCodes;

inline int32_t code_at(const uint64_t* up, const uint64_t* row, const uint64_t* down, int32_t c) {
  return kCodes.code[vbits::three(up, c) | vbits::three(row, c) << 3 | vbits::three(down, c) << 6];
}

inline int64_t len2(int64_t p, int64_t q) { return p * p + q * q; }

// A vector of a deeper cell next to a boundary cell: (1, 1), (0, 2) or (2, 0).
inline bool deeper(uint16_t p, uint16_t q) { return (p == 1 && q == 1) || (p == 0 && q == 2) || (p == 2 && q == 0); }
inline bool zero(uint16_t p, uint16_t q) { return p == 0 && q == 0; }

[[noreturn]] void out_of_memory() { vec_fatal("Unable to allocate enough memory"); }

}  // namespace

int32_t vec_code_at(const uint64_t* up, const uint64_t* row, const uint64_t* down, int32_t c) {
  return code_at(up, row, down, c);
}

void vec_dist_row(uint16_t* p, uint16_t* q, const uint16_t* pp, const uint16_t* qp, int32_t N, const uint64_t* line,
                  int32_t words) {
  auto store = [](uint16_t& dp, uint16_t& dq, int64_t a, int64_t b) {
    dp = static_cast<uint16_t>(std::min<int64_t>(a, kDistTop));
    dq = static_cast<uint16_t>(std::min<int64_t>(b, kDistTop));
  };
  // From the row next to it: the first shortest of the cell's own vector and its candidates.
  vbits::forward(line, words, [&](int32_t k) {
    int64_t bp = p[k], bq = q[k];
    int64_t best = len2(bp, bq);
    bool changed = false;
    auto consider = [&](int64_t a, int64_t b) {
      const int64_t l = len2(a, b);
      if (l < best) best = l, bp = a, bq = b, changed = true;
    };
    if (k == 0) {
      consider(pp[0], int64_t{qp[0]} + 1);
      consider(int64_t{pp[1]} + 1, int64_t{qp[1]} + 1);
    } else if (k == N - 1) {
      consider(pp[N - 1], int64_t{qp[N - 1]} + 1);
      consider(int64_t{pp[N - 2]} + 1, int64_t{qp[N - 2]} + 1);
    } else {
      consider(int64_t{pp[k - 1]} + 1, int64_t{qp[k - 1]} + 1);
      consider(pp[k], int64_t{qp[k]} + 1);
      consider(int64_t{pp[k + 1]} + 1, int64_t{qp[k + 1]} + 1);
    }
    if (changed) store(p[k], q[k], bp, bq);
  });
  // Along the row: from the right neighbour, then from the left one.
  vbits::backward(line, words, [&](int32_t k) {
    if (k == N - 1) return;
    const int64_t a = int64_t{p[k + 1]} + 1, b = q[k + 1];
    if (len2(a, b) < len2(p[k], q[k])) store(p[k], q[k], a, b);
  });
  vbits::forward(line, words, [&](int32_t k) {
    if (k == 0) return;
    const int64_t a = int64_t{p[k - 1]} + 1, b = q[k - 1];
    if (len2(a, b) < len2(p[k], q[k])) store(p[k], q[k], a, b);
  });
}

void vec_axis_row(const AxisTables& t, const uint16_t* pu, const uint16_t* qu, const uint16_t* p, const uint16_t* q,
                  const uint16_t* pd, const uint16_t* qd, const uint64_t* line, int32_t words, uint64_t* axis) {
  std::memset(axis, 0, 8 * static_cast<size_t>(words));
  const uint16_t* PR[3] = {pu, p, pd};
  const uint16_t* QR[3] = {qu, q, qd};
  static constexpr int32_t dr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  static constexpr int32_t dc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  vbits::forward(line, words, [&](int32_t c) {
    const int64_t a = std::min(p[c], q[c]), b = std::max(p[c], q[c]);
    bool on = true;
    if (b == 0) {
      on = false;
    } else if (a == 0 && b == 1) {
      // A cell next to the background: not on the axis when a deeper cell lies on one side of
      // it and the background straight across on the other.
      for (int32_t i = c - 1; i <= c + 1 && on; ++i) {
        const int32_t m = 2 * c - i;
        if (deeper(pu[i], qu[i]) && zero(pd[m], qd[m])) on = false;
        if (i != c && deeper(p[i], q[i]) && zero(p[m], q[m])) on = false;
        if (deeper(pd[i], qd[i]) && zero(pu[m], qu[m])) on = false;
      }
    } else if (b < kAxisSize) {
      // Not on the axis when a neighbour's disc covers the cell's.
      for (int32_t k = 0; k < 8 && on; ++k) {
        const uint16_t np = PR[1 + dr[k]][c + dc[k]], nq = QR[1 + dr[k]][c + dc[k]];
        const int64_t M = std::max(np, nq), mm = std::min(np, nq);
        if (M >= kAxisSize || t.ea[M][mm] < 0) continue;
        if ((k & 1) == 0) {
          if (t.ea[M][mm] == a && t.eb[M][mm] == b) on = false;
        } else {
          if (t.da[M][mm] == a && t.db[M][mm] == b) on = false;
        }
      }
    }
    if (on) vbits::set(axis, c);
  });
}

namespace {

// Rows of W words kept for the last few grid rows, by grid row (any row, also outside the grid).
class Ring {
 public:
  void init(int32_t rows, int32_t words) {
    n_ = rows, w_ = words;
    try {
      data_.assign(static_cast<size_t>(rows) * static_cast<size_t>(words), 0);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
  }
  uint64_t* at(int32_t g) { return data_.data() + static_cast<size_t>(((g % n_) + n_) % n_) * static_cast<size_t>(w_); }

 private:
  int32_t n_ = 1, w_ = 0;
  std::vector<uint64_t> data_;
};

// Rows handed from a helper thread to the sweep that takes them: the helper makes the rows in
// the sweep's order (0, 1, 2, ... by their place in it) into `slots` slots, the sweep takes
// them in the same order and gives their slots back. What the helper throws is thrown again on
// the sweep's thread when it comes to the row.
class Handoff {
 public:
  explicit Handoff(int64_t slots) : slots_(slots) {}
  // The helper: waits until the slot of row i is free; false when the sweep stops.
  bool room(int64_t i) {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return stop_ || i < used_ + slots_; });
    return !stop_;
  }
  void made(int64_t n) {
    std::lock_guard<std::mutex> lock(m_);
    made_ = n;
    changed_.notify_all();
  }
  void failed(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(m_);
    failure_ = e;
    changed_.notify_all();
  }
  // The sweep: waits until row i is made.
  void wait(int64_t i) {
    if (i < seen_) return;
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return made_ > i || failure_; });
    if (made_ <= i) std::rethrow_exception(failure_);
    seen_ = made_;
  }
  // The sweep no longer needs rows 0 .. n - 1.
  void used(int64_t n) {
    std::lock_guard<std::mutex> lock(m_);
    used_ = n;
    changed_.notify_all();
  }
  void stop() {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
    changed_.notify_all();
  }

 private:
  const int64_t slots_;
  std::mutex m_;
  std::condition_variable changed_;
  int64_t made_ = 0, used_ = 0, seen_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

// The helper's thread, running `work` as one of the vectoriser's; stopped and waited for when
// it goes out of scope, whatever the sweep is doing then. `started` is false when no thread
// could be had (the sweep then does the work itself).
class Helper {
 public:
  Helper(Handoff& h, std::function<void()> work) : h_(h) {
    try {
      thread_ = std::thread([this, work = std::move(work)] {
        vec_helper_thread();
        try {
          work();
        } catch (...) {
          h_.failed(std::current_exception());
        }
      });
    } catch (const std::system_error&) {
    }
  }
  ~Helper() {
    h_.stop();
    if (thread_.joinable()) thread_.join();
  }
  bool started() const { return thread_.joinable(); }

 private:
  Handoff& h_;
  std::thread thread_;
};

// Slots of the rows between a helper and the sweep.
constexpr int64_t kHandoffRows = 16;

// Distance vectors of a few rows, with the line cells of each (where they are not 0).
struct DistRow {
  std::vector<uint16_t> p, q;
  std::vector<uint64_t> line;
};

class Sweeps {
 public:
  explicit Sweeps(ThinGrid& t) : t_(t), R_(t.R), C_(t.C), N_(t.C + 2), W_(vbits::words_for(t.C + 2)) {
    try {
      zero_.assign(static_cast<size_t>(W_), 0);
      interior_.assign(static_cast<size_t>(W_), 0);
      span_.assign(static_cast<size_t>(W_), 0);
      tmp_.assign(static_cast<size_t>(W_), 0);
      tmp2_.assign(static_cast<size_t>(W_), 0);
      zp_.assign(static_cast<size_t>(N_), 0);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    for (int32_t c = 0; c <= C_ + 1; ++c) vbits::set(span_.data(), c);
    for (int32_t c = 1; c <= C_; ++c) vbits::set(interior_.data(), c);
  }

  void run() {
    vec_pass_table(kPassFill, t_.thin_variant, fill_);
    vec_pass_table(kPassPeel, t_.thin_variant, peel_);
    vec_pass_table(kPassFinal, t_.thin_variant, last_);
    t_.raw.open(R_, W_, t_.memory);
    if (t_.filter) t_.filt.open(R_, W_, t_.memory);
    t_.skel.open(R_, W_, t_.memory);
    t_.fills.open(t_.memory);
    if (t_.item) t_.values.open(R_, N_, kVecNodata, t_.memory);
    if (t_.distmap) fwd_.open(t_.memory);
    if (t_.filter) vec_inform("Filtering...");
    vec_inform("Thinning...");
    down_sweep();
    // What the first sweep wrote is read from now on; written out now, a read on a helper's
    // thread never writes (the writes stay in one order on one thread).
    for (BitRows* b : {&t_.raw, &t_.filt}) b->flush();
    if (t_.item) t_.values.flush();
    if (t_.distmap) {
      if (!thnblk.axis) {
        thnblk.axis.reset(new (std::nothrow) AxisTables);
        if (!thnblk.axis) out_of_memory();
        vec_axis_build(*thnblk.axis);
      }
      up_sweep_axis();
      thnblk.axis.reset();
      fwd_.close();
    } else {
      up_sweep_peel();
    }
    t_.passes = 1;
    // Peeling: alternately top down and bottom up from the pass after the first; from the
    // third pass on, one that clears nothing makes the next the last, with the final table.
    const int32_t j0 = t_.distmap ? 1 : 2;
    const uint8_t* table = peel_;
    bool final_pass = false;
    std::vector<uint8_t> changed;  // the rows the pass before changed, with the same table
    for (int32_t j = j0 + 1;; ++j) {
      const int32_t cleared = pass(((j - j0) & 1) == 0, table, j > j0 + 1 && !final_pass, changed);
      ++t_.passes;
      if (final_pass) break;
      if (j >= 3 && cleared == 0) {
        table = last_;
        final_pass = true;
      }
    }
    t_.fills.rewind();
    // The rows are read from now on and never written: what a file holds is written now.
    for (BitRows* b : {&t_.raw, &t_.filt, &t_.skel}) b->flush();
    if (t_.item) t_.values.flush();
  }

 private:
  const uint64_t* line_of(int32_t g) {
    (t_.filter ? t_.filt : t_.raw).read(g, tmp_.data());
    return tmp_.data();
  }

  // out = the 3 x 3 dilation of the union of three rows, within the row's span.
  void dilate(uint64_t* out, const uint64_t* a, const uint64_t* b, const uint64_t* c) {
    for (int32_t i = 0; i < W_; ++i) tmp2_[i] = a[i] | b[i] | c[i];
    const uint64_t* v = tmp2_.data();
    for (int32_t i = 0; i < W_; ++i)
      out[i] = (v[i] | v[i] << 1 | v[i] >> 1 | (i > 0 ? v[i - 1] >> 63 : 0) | (i + 1 < W_ ? v[i + 1] << 63 : 0)) &
               span_[i];
  }
  // out = the cells of columns 1 .. C whose 3 x 3 block lies wholly in the three rows.
  void erode(uint64_t* out, const uint64_t* a, const uint64_t* b, const uint64_t* c) {
    for (int32_t i = 0; i < W_; ++i) tmp2_[i] = a[i] & b[i] & c[i];
    const uint64_t* v = tmp2_.data();
    for (int32_t i = 0; i < W_; ++i)
      out[i] = v[i] & (v[i] << 1 | (i > 0 ? v[i - 1] >> 63 : 0)) & (v[i] >> 1 | (i + 1 < W_ ? v[i + 1] << 63 : 0)) &
               interior_[i];
  }

  // Top down: the line cells as read, the filter (a closing of the line cells with a 3 x 3
  // square, outside the grid counting as background, then a closing of the background,
  // outside counting as line cells), and the distance map's first pass.
  void down_sweep() {
    Ring m0, D, m1, Z, DZ;
    for (Ring* r : {&m0, &D, &m1, &Z, &DZ}) r->init(16, W_);
    auto in = [this](int32_t g, int32_t lo, int32_t hi, Ring& r) -> const uint64_t* {
      return g >= lo && g <= hi ? r.at(g) : zero_.data();
    };
    if (t_.distmap) {
      for (DistRow* d : {&a_, &b_}) {
        d->p.assign(static_cast<size_t>(N_), 0);
        d->q.assign(static_cast<size_t>(N_), 0);
        d->line.assign(static_cast<size_t>(W_), 0);
      }
    }
    std::vector<int32_t> values;
    if (t_.item) values.assign(static_cast<size_t>(N_), kVecNodata);
    // With a helper, the grid's rows are read ahead on its thread into slots of their own.
    Handoff hand(kHandoffRows);
    std::vector<uint64_t> ahead_bits;
    std::vector<int32_t> ahead_values;
    std::unique_ptr<Helper> reader;
    if (t_.helper) {
      try {
        ahead_bits.assign(static_cast<size_t>(kHandoffRows) * static_cast<size_t>(W_), 0);
        if (t_.item) ahead_values.assign(static_cast<size_t>(kHandoffRows) * static_cast<size_t>(N_), kVecNodata);
      } catch (const std::bad_alloc&) {
        out_of_memory();
      }
      reader = std::make_unique<Helper>(hand, [&] {
        for (int32_t g = 0; g < R_; ++g) {
          vec_poll();
          if (!hand.room(g)) return;
          const size_t k = static_cast<size_t>(g % kHandoffRows);
          t_.read_row(g, ahead_bits.data() + k * static_cast<size_t>(W_),
                      t_.item ? ahead_values.data() + k * static_cast<size_t>(N_) : nullptr);
          hand.made(g + 1);
        }
      });
      if (!reader->started()) reader.reset();
    }
    for (int32_t g = 0; g <= R_ + 3; ++g) {
      vec_poll();
      if (g < R_) {
        if (reader) {
          hand.wait(g);
          const size_t k = static_cast<size_t>(g % kHandoffRows);
          std::copy_n(ahead_bits.data() + k * static_cast<size_t>(W_), W_, m0.at(g));
          if (t_.item) std::copy_n(ahead_values.data() + k * static_cast<size_t>(N_), N_, values.data());
          hand.used(g + 1);
        } else {
          t_.read_row(g, m0.at(g), t_.item ? values.data() : nullptr);
        }
        t_.raw.write(g, m0.at(g));
        if (t_.item) t_.values.write(g, values.data());
      }
      if (!t_.filter) {
        if (g < R_) filtered(g, m0.at(g));
        continue;
      }
      if (int32_t r = g - 1; r >= -1 && r <= R_)
        dilate(D.at(r), in(r - 1, 0, R_ - 1, m0), in(r, 0, R_ - 1, m0), in(r + 1, 0, R_ - 1, m0));
      if (int32_t r = g - 2; r >= 0 && r < R_) {
        erode(m1.at(r), in(r - 1, -1, R_, D), D.at(r), in(r + 1, -1, R_, D));
        uint64_t* z = Z.at(r);
        const uint64_t* m = m1.at(r);
        for (int32_t i = 0; i < W_; ++i) z[i] = interior_[i] & ~m[i];
      }
      if (int32_t r = g - 3; r >= -1 && r <= R_)
        dilate(DZ.at(r), in(r - 1, 0, R_ - 1, Z), in(r, 0, R_ - 1, Z), in(r + 1, 0, R_ - 1, Z));
      if (int32_t r = g - 4; r >= 0 && r < R_) {
        uint64_t* out = tmp_.data();
        erode(out, in(r - 1, -1, R_, DZ), DZ.at(r), in(r + 1, -1, R_, DZ));
        const uint64_t* m = m1.at(r);
        for (int32_t i = 0; i < W_; ++i) out[i] = m[i] & ~out[i];
        t_.filt.write(r, out);
        filtered(r, out);
      }
    }
  }

  // The distance map's first pass over row g (its line cells `line`), against the row above;
  // the vectors of the line cells are kept for the second pass.
  void filtered(int32_t g, const uint64_t* line) {
    if (!t_.distmap) return;
    DistRow& cur = (g & 1) ? b_ : a_;
    const DistRow& prev = (g & 1) ? a_ : b_;
    vbits::forward(cur.line.data(), W_, [&](int32_t c) { cur.p[c] = cur.q[c] = 0; });
    std::copy(line, line + W_, cur.line.begin());
    if (!vbits::any(line, W_)) return;
    vbits::forward(line, W_, [&](int32_t c) { cur.p[c] = cur.q[c] = kDistTop; });
    vec_dist_row(cur.p.data(), cur.q.data(), g > 0 ? prev.p.data() : zp_.data(), g > 0 ? prev.q.data() : zp_.data(),
                 N_, line, W_);
    rec_.assign(1, static_cast<uint32_t>(g));
    vbits::forward(line, W_, [&](int32_t c) { rec_.push_back(cur.p[c] | static_cast<uint32_t>(cur.q[c]) << 16); });
    fwd_.append(rec_.data(), static_cast<uint32_t>(rec_.size()));
  }

  // The isolated cells of a row of starting cells go at once.
  void clear_isolated(const uint64_t* up, uint64_t* row, const uint64_t* down) {
    vbits::forward(row, W_, [&](int32_t c) {
      if (code_at(up, row, down, c) == 0) vbits::clear(row, c);
    });
  }

  // Bottom up, with the distance map: its second pass, the medial axis (the starting cells),
  // and the filling of gaps (the first pass over the cells).
  void up_sweep_axis() {
    // The final distance rows, by their place in the sweep (row R - 1 first): the axis of a row
    // needs the row below it and the row above it.
    std::vector<DistRow> fin(static_cast<size_t>(kHandoffRows));
    try {
      for (DistRow& d : fin) {
        d.p.assign(static_cast<size_t>(N_), 0);
        d.q.assign(static_cast<size_t>(N_), 0);
        d.line.assign(static_cast<size_t>(W_), 0);
      }
      line_u1_.assign(static_cast<size_t>(W_), 0);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    auto final_at = [&](int32_t g) -> DistRow* {
      return g >= 0 && g < R_ ? &fin[static_cast<size_t>((R_ - 1 - g) % kHandoffRows)] : nullptr;
    };
    Ring start, filled;
    start.init(4, W_);
    filled.init(2, W_);
    const AxisTables& tables = *thnblk.axis;
    fwd_.rewind();
    bool have = fwd_.previous(rec_);
    if (t_.item) vals_.init(N_);
    // The distance map's second half over row h, against the row below it.
    auto second_half = [&](int32_t h) {
      DistRow& f = *final_at(h);
      vbits::forward(f.line.data(), W_, [&](int32_t c) { f.p[c] = f.q[c] = 0; });
      (t_.filter ? t_.filt : t_.raw).read(h, line_u1_.data());
      const uint64_t* line = line_u1_.data();
      std::copy(line, line + W_, f.line.begin());
      if (have && rec_[0] == static_cast<uint32_t>(h)) {
        size_t i = 1;
        vbits::forward(line, W_, [&](int32_t c) {
          if (i >= rec_.size()) vec_fatal("Bad scratch record (VECTHN)");
          f.p[c] = static_cast<uint16_t>(rec_[i] & 0xffff);
          f.q[c] = static_cast<uint16_t>(rec_[i] >> 16);
          ++i;
        });
        if (i != rec_.size()) vec_fatal("Bad scratch record (VECTHN)");
        have = fwd_.previous(rec_);
        const DistRow* below = final_at(h + 1);
        vec_dist_row(f.p.data(), f.q.data(), below ? below->p.data() : zp_.data(), below ? below->q.data() : zp_.data(),
                     N_, f.line.data(), W_);
      }
    };
    // With a helper, the second half runs on its thread, ahead of the axis.
    Handoff hand(kHandoffRows);
    std::unique_ptr<Helper> ahead;
    if (t_.helper) {
      ahead = std::make_unique<Helper>(hand, [&] {
        for (int32_t h = R_ - 1; h >= 0; --h) {
          vec_poll();
          if (!hand.room(R_ - 1 - h)) return;
          second_half(h);
          hand.made(R_ - h);
        }
      });
      if (!ahead->started()) ahead.reset();
    }
    for (int32_t h = R_ - 1; h >= -3; --h) {
      vec_poll();
      if (h >= 0) {
        if (ahead)
          hand.wait(R_ - 1 - h);
        else
          second_half(h);
      }
      if (int32_t k = h + 1; k >= 0 && k < R_) {
        const DistRow* up = final_at(k - 1);
        const DistRow* dn = final_at(k + 1);
        const DistRow& f = *final_at(k);
        vec_axis_row(tables, up ? up->p.data() : zp_.data(), up ? up->q.data() : zp_.data(), f.p.data(), f.q.data(),
                     dn ? dn->p.data() : zp_.data(), dn ? dn->q.data() : zp_.data(), f.line.data(), W_, start.at(k));
        // Rows below k are no longer needed.
        if (ahead) hand.used(R_ - 1 - k);
      }
      if (int32_t k = h + 2; k >= 0 && k < R_)
        clear_isolated(k > 0 ? start.at(k - 1) : zero_.data(), start.at(k), k + 1 < R_ ? start.at(k + 1) : zero_.data());
      if (int32_t k = h + 3; k >= 0 && k < R_) {
        uint64_t* row = start.at(k);
        fill_row(k, k > 0 ? start.at(k - 1) : zero_.data(), row, k + 1 < R_ ? filled.at(k + 1) : zero_.data());
        t_.skel.write(k, row);
        std::copy(row, row + W_, filled.at(k));
      }
    }
  }

  // Bottom up, without the distance map: the line cells are the starting cells, and the first
  // pass over them peels.
  void up_sweep_peel() {
    Ring start, done;
    start.init(4, W_);
    done.init(2, W_);
    for (int32_t h = R_ - 1; h >= -2; --h) {
      vec_poll();
      if (h >= 0) {
        const uint64_t* line = line_of(h);
        std::copy(line, line + W_, start.at(h));
      }
      if (int32_t k = h + 1; k >= 0 && k < R_)
        clear_isolated(k > 0 ? start.at(k - 1) : zero_.data(), start.at(k), k + 1 < R_ ? start.at(k + 1) : zero_.data());
      if (int32_t k = h + 2; k >= 0 && k < R_) {
        uint64_t* row = start.at(k);
        peel_row(k > 0 ? start.at(k - 1) : zero_.data(), row, k + 1 < R_ ? done.at(k + 1) : zero_.data(), true, peel_);
        t_.skel.write(k, row);
        std::copy(row, row + W_, done.at(k));
      }
    }
  }

  // Filling, bottom up and right to left: a cell that is not set and whose code is in the fill
  // table is set; with an item it takes the first value of a line cell around it (a filled one
  // too), column by column from the left and, in each column, from the row below. A background
  // value is passed over: a cell that the filling joins to a line belongs to the line.
  void fill_row(int32_t g, const uint64_t* up, uint64_t* row, const uint64_t* down) {
    uint64_t* near = tmp_.data();
    dilate(near, up, row, down);
    for (int32_t i = 0; i < W_; ++i) near[i] &= interior_[i] & ~row[i];
    if (!vbits::any(near, W_)) return;
    int32_t* vu = nullptr;
    int32_t* vr = nullptr;
    int32_t* vd = nullptr;
    if (t_.item) {
      vu = vals_.row(g - 1, t_);
      vr = vals_.row(g, t_);
      vd = vals_.row(g + 1, t_);
    }
    for (int32_t i = W_ - 1; i >= 0; --i) {
      uint64_t below = ~uint64_t{0};
      for (;;) {
        const uint64_t x = near[i] & below;
        if (!x) break;
        const int32_t b = 63 - std::countl_zero(x);
        below = (uint64_t{1} << b) - 1;
        const int32_t c = i * 64 + b;
        if (!fill_[code_at(up, row, down, c)]) continue;
        vbits::set(row, c);
        if (c - 1 >= 1 && !vbits::test(row, c - 1)) vbits::set(near, c - 1);
        if (!t_.item) continue;
        int32_t* rows[3] = {vd, vr, vu};
        bool found = false;
        const bool all = t_.all_cells != 0;
        for (int32_t cc = c - 1; cc <= c + 1 && !found; ++cc)
          for (int32_t k = 0; k < 3 && !found; ++k)
            if (const int32_t x = rows[k][cc]; all ? x != kVecNodata : x > 0) {
              vr[c] = rows[k][cc];
              found = true;
            }
        if (found) {
          const uint32_t rec[3] = {static_cast<uint32_t>(g), static_cast<uint32_t>(c), static_cast<uint32_t>(vr[c])};
          t_.fills.append(rec, 3);
        }
      }
    }
  }

  // A peeling pass over one row: a set cell whose code is in the table is cleared. Bottom up
  // the row goes right to left, top down left to right. Returns the cells cleared.
  int32_t peel_row(const uint64_t* up, uint64_t* row, const uint64_t* down, bool bottom_up, const uint8_t* table) {
    int32_t cleared = 0;
    auto visit = [&](int32_t c) {
      if (table[code_at(up, row, down, c)]) {
        vbits::clear(row, c);
        ++cleared;
      }
    };
    if (bottom_up)
      vbits::backward(row, W_, visit);
    else
      vbits::forward(row, W_, visit);
    return cleared;
  }

  // One peeling pass over the skeleton's rows, in place. With `follow`, `changed` holds the
  // rows in which the pass before, with the same table, cleared cells, and only rows next to
  // them are visited: a cell whose 3 x 3 block is as it was at its last visit, which cleared
  // nothing in its row, stays. On return `changed` holds this pass's rows.
  int32_t pass(bool bottom_up, const uint8_t* table, bool follow, std::vector<uint8_t>& changed) {
    std::vector<uint64_t> up(static_cast<size_t>(W_)), cur(static_cast<size_t>(W_)), down(static_cast<size_t>(W_));
    std::vector<uint8_t> now(static_cast<size_t>(R_), 0);
    auto was = [&](int32_t g) { return g >= 0 && g < R_ && changed[static_cast<size_t>(g)] != 0; };
    auto row = [&](int32_t g, std::vector<uint64_t>& w) {
      if (g >= 0 && g < R_)
        t_.skel.read(g, w.data());
      else
        std::fill(w.begin(), w.end(), 0);
    };
    int32_t cleared = 0;
    bool last_changed = false;  // the row visited just before, next to this one, changed
    const int32_t first = bottom_up ? R_ - 1 : 0, step = bottom_up ? -1 : 1;
    for (int32_t i = 0, g = first; i < R_; ++i, g += step) {
      if ((i & 63) == 0) vec_poll();
      const bool visit = !follow || last_changed || was(g - 1) || was(g) || was(g + 1);
      last_changed = false;
      if (!visit) continue;
      row(g, cur);
      if (!vbits::any(cur.data(), W_)) continue;
      row(g - 1, up);
      row(g + 1, down);
      const int32_t k = peel_row(up.data(), cur.data(), down.data(), bottom_up, table);
      if (k > 0) {
        cleared += k;
        t_.skel.write(g, cur.data());
        now[static_cast<size_t>(g)] = 1;
        last_changed = true;
      }
    }
    changed.swap(now);
    return cleared;
  }

  // Value rows of the filling, taken as the sweep comes to them (bottom up), with the values
  // of the cells filled so far: the sweep needs rows g - 1 .. g + 1 at row g, so a row once
  // taken stays until the sweep has left it.
  struct Values {
    void init(int32_t n) {
      n_ = n;
      try {
        rows_.assign(4 * static_cast<size_t>(n), 0);
        none_.assign(static_cast<size_t>(n), kVecNodata);
      } catch (const std::bad_alloc&) {
        out_of_memory();
      }
      std::fill(std::begin(held_), std::end(held_), -1);
    }
    int32_t* row(int32_t g, ThinGrid& t) {
      if (g < 0 || g >= t.R) return none_.data();
      int32_t* s = rows_.data() + static_cast<size_t>(g & 3) * static_cast<size_t>(n_);
      if (held_[g & 3] != g) {
        t.values.read(g, s);
        held_[g & 3] = g;
      }
      return s;
    }
    int32_t n_ = 0;
    int32_t held_[4] = {-1, -1, -1, -1};
    std::vector<int32_t> rows_, none_;
  };

  ThinGrid& t_;
  const int32_t R_, C_, N_, W_;
  std::vector<uint64_t> zero_, interior_, span_, tmp_, tmp2_;
  std::vector<uint64_t> line_u1_;  // a row of line cells for the distance map's second half
  std::vector<uint16_t> zp_;
  DistRow a_, b_;
  BackRecords fwd_;
  std::vector<uint32_t> rec_;
  Values vals_;
  uint8_t fill_[256], peel_[256], last_[256];
};

}  // namespace

void vec_thin_grid(ThinGrid& t) {
  Sweeps s(t);
  s.run();
}
