// Thinning: distance map, medial axis, table-driven peeling.
#include "korvel/vecthin.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "korvel/vecbits.h"
#include "korvel/vecgrid.h"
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

[[noreturn]] void out_of_memory() { fatalC("Unable to allocate enough memory", -1); }

// Bits of rows x cols cells, all clear; fatal when memory is short.
void make_bits(CellBits& bits, int32_t rows, int32_t cols) {
  if (!bits.reset(rows, cols)) out_of_memory();
}

// Squared length of a distance vector: exact for 16-bit components (where it equals the
// double), in double precision for 32-bit ones.
template <typename T>
inline auto len2(int64_t p, int64_t q) {
  if constexpr (sizeof(T) == 2) {
    return p * p + q * q;
  } else {
    const double a = static_cast<double>(p), b = static_cast<double>(q);
    return a * a + b * b;
  }
}

template <typename T>
constexpr int64_t dist_max() {
  return sizeof(T) == 2 ? 65535 : 2147483646;
}

// One row of the distance map against its neighbouring row (primed values). Only the line
// cells (the set cells of row r of `line`) take part: a background cell has the vector 0, 0,
// which no candidate is shorter than, so it never changes.
template <typename T>
void dist_row(T* p, T* q, const T* pp, const T* qp, int32_t N, CellBits& line, int32_t r) {
  const int64_t top = dist_max<T>();
  auto store = [top](T& dp, T& dq, int64_t a, int64_t b) {
    dp = static_cast<T>(std::min(a, top));
    dq = static_cast<T>(std::min(b, top));
  };
  // From the row before: the first shortest of the cell's own vector and its candidates.
  line.forward(r, [&](int32_t k) {
    int64_t bp = p[k], bq = q[k];
    auto best = len2<T>(bp, bq);
    bool changed = false;
    auto consider = [&](int64_t a, int64_t b) {
      const auto l = len2<T>(a, b);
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
  line.backward(r, [&](int32_t k) {
    if (k == N - 1) return;
    const int64_t a = int64_t{p[k + 1]} + 1, b = q[k + 1];
    if (len2<T>(a, b) < len2<T>(p[k], q[k])) store(p[k], q[k], a, b);
  });
  line.forward(r, [&](int32_t k) {
    if (k == 0) return;
    const int64_t a = int64_t{p[k - 1]} + 1, b = q[k - 1];
    if (len2<T>(a, b) < len2<T>(p[k], q[k])) store(p[k], q[k], a, b);
  });
}

// The line cells of mask rows 0 .. n + 1, columns 0 .. C + 1.
void line_bits(uint8_t* const* mask, int32_t n, int32_t C, CellBits& line) {
  make_bits(line, n + 2, C + 2);
  for (int32_t r = 0; r <= n + 1; ++r) line.take(r, mask[r], 0, C + 1);
}

// Distance map of the line cells `line` (of the mask) over rows 0 .. n + 1.
template <typename T>
void dist_map(int32_t n, int32_t C, T* const* P, T* const* Q, CellBits& line) {
  const int32_t N = C + 2;
  const T top = static_cast<T>(dist_max<T>());
  for (int32_t r = 0; r <= n + 1; ++r) {
    T* p = P[r];
    T* q = Q[r];
    std::memset(p, 0, sizeof(T) * static_cast<size_t>(N));
    std::memset(q, 0, sizeof(T) * static_cast<size_t>(N));
    line.forward(r, [&](int32_t k) { p[k] = q[k] = top; });
  }
  for (int32_t r = 1; r <= n + 1; ++r) dist_row(P[r], Q[r], P[r - 1], Q[r - 1], N, line, r);
  for (int32_t r = n; r >= 0; --r) dist_row(P[r], Q[r], P[r + 1], Q[r + 1], N, line, r);
}

// A vector of a deeper cell next to a boundary cell: (1, 1), (0, 2) or (2, 0).
template <typename T>
inline bool deeper(T p, T q) {
  return (p == 1 && q == 1) || (p == 0 && q == 2) || (p == 2 && q == 0);
}
template <typename T>
inline bool zero(T p, T q) {
  return p == 0 && q == 0;
}

// Medial axis; `cells` holds (at least) every cell of rows 1 .. n whose vector is not 0, 0.
template <typename T>
int32_t axis_map(T* const* P, T* const* Q, int32_t n, int32_t C, uint8_t* const* axis, int32_t rows_after,
                 CellBits& cells) {
  if (!thnblk.axis) {
    thnblk.axis.reset(new (std::nothrow) AxisTables);
    if (!thnblk.axis) {
      nonftlC("Error in memory allocation", -1);
      return -1;
    }
    vec_axis_build(*thnblk.axis);
  }
  const AxisTables& t = *thnblk.axis;
  static constexpr int32_t dr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  static constexpr int32_t dc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  for (int32_t r = 1; r <= n; ++r) {
    std::memset(axis[r] + 1, 0, static_cast<size_t>(C));
    cells.forward(r, [&](int32_t c) {
      if (c < 1 || c > C) return;
      const T p = P[r][c], q = Q[r][c];
      const int64_t a = std::min<int64_t>(p, q), b = std::max<int64_t>(p, q);
      uint8_t on = 1;
      if (b == 0) {
        on = 0;
      } else if (a == 0 && b == 1) {
        // A cell next to the background: not on the axis when a deeper cell lies on one side
        // of it and the background straight across on the other.
        for (int32_t i = c - 1; i <= c + 1 && on; ++i) {
          const int32_t m = 2 * c - i;
          if (deeper(P[r - 1][i], Q[r - 1][i]) && zero(P[r + 1][m], Q[r + 1][m])) on = 0;
          if (i != c && deeper(P[r][i], Q[r][i]) && zero(P[r][m], Q[r][m])) on = 0;
          if (deeper(P[r + 1][i], Q[r + 1][i]) && zero(P[r - 1][m], Q[r - 1][m])) on = 0;
        }
      } else if (b < kAxisSize) {
        // Not on the axis when a neighbour's disc covers the cell's.
        for (int32_t k = 0; k < 8 && on; ++k) {
          const T np = P[r + dr[k]][c + dc[k]], nq = Q[r + dr[k]][c + dc[k]];
          const int64_t M = std::max<int64_t>(np, nq), mm = std::min<int64_t>(np, nq);
          if (M >= kAxisSize || t.ea[M][mm] < 0) continue;
          if ((k & 1) == 0) {
            if (t.ea[M][mm] == a && t.eb[M][mm] == b) on = 0;
          } else {
            if (t.da[M][mm] == a && t.db[M][mm] == b) on = 0;
          }
        }
      }
      axis[r][c] = on;
    });
  }
  if (rows_after == 0) thnblk.axis.reset();
  return 0;
}

// The cells of rows 1 .. n whose vector is not 0, 0.
template <typename T>
void vector_bits(T* const* P, T* const* Q, int32_t n, int32_t C, CellBits& cells) {
  CellBits other;
  make_bits(cells, n + 2, C + 2);
  make_bits(other, n + 2, C + 2);
  for (int32_t r = 1; r <= n; ++r) {
    cells.take(r, P[r], 1, C);
    other.take(r, Q[r], 1, C);
    cells.merge(r, other);
  }
}

constexpr int32_t kDr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr int32_t kDc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

inline void add_weights(uint16_t* const* code, int32_t r, int32_t c, int32_t sign) {
  // The cell's weight as seen from each neighbour: the neighbour in direction k sees it in
  // the opposite direction k + 4.
  for (int32_t k = 0; k < 8; ++k) {
    uint16_t& v = code[r + kDr[k]][c + kDc[k]];
    v = static_cast<uint16_t>(v + sign * kThinWeight[(k + 4) & 7]);
  }
}

// Table thinning (see vec_thin_table). `set` holds the starting cells (the cells of rows 1 ..
// n, columns 1 .. C that are not 0 in code1) when `given`, and ends with the cells of the
// skeleton.
int32_t thin_table(int32_t n, int32_t C, uint16_t* const* code1, uint16_t* const* code2, int32_t* const* values,
                   int32_t distmap, int32_t thin_variant, CellBits& set, bool given) {
  for (int32_t c = 0; c <= C + 1; ++c) code1[0][c] = code1[n + 1][c] = 0;
  for (int32_t r = 0; r <= n + 1; ++r) {
    code1[r][0] = code1[r][C + 1] = 0;
    std::memset(code2[r], 0, sizeof(uint16_t) * static_cast<size_t>(C + 2));
  }
  // Codes of the starting cells: each gives its weight to its neighbours. The border cells
  // keep no code.
  if (!given) {
    make_bits(set, n + 2, C + 2);
    for (int32_t r = 1; r <= n; ++r) set.take(r, code1[r], 1, C);
  }
  for (int32_t r = 1; r <= n; ++r) {
    set.forward(r, [&](int32_t c) {
      code2[r][c] = static_cast<uint16_t>(code2[r][c] + kThinSet);
      add_weights(code2, r, c, +1);
    });
  }
  std::memset(code2[0], 0, sizeof(uint16_t) * static_cast<size_t>(C + 2));
  std::memset(code2[n + 1], 0, sizeof(uint16_t) * static_cast<size_t>(C + 2));
  for (int32_t r = 1; r <= n; ++r) code2[r][0] = code2[r][C + 1] = 0;
  // An isolated cell goes at once. Its weight leaves its neighbours again; those before it in
  // scan order (W, NW, N, NE) lose it even on the border, as a cell coded in scan order would
  // have taken it back from the neighbours coded before it.
  for (int32_t r = 1; r <= n; ++r)
    set.forward(r, [&](int32_t c) {
      if (code2[r][c] != kThinSet) return;
      code1[r][c] = 0;
      code2[r][c] = 0;
      set.clear(r, c);
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t qr = r + kDr[k], qc = c + kDc[k];
        if (k >= 4 && (qr < 1 || qr > n || qc < 1 || qc > C)) continue;
        uint16_t& v = code2[qr][qc];
        v = static_cast<uint16_t>(v - kThinWeight[(k + 4) & 7]);
      }
    });
  uint8_t fill[256], peel[256], last[256];
  vec_pass_table(kPassFill, thin_variant, fill);
  vec_pass_table(kPassPeel, thin_variant, peel);
  vec_pass_table(kPassFinal, thin_variant, last);
  const uint8_t* table = peel;
  bool final_pass = false;
  int32_t passes = 0;
  for (int32_t j = distmap ? 1 : 2;; ++j) {
    const bool bottom_up = ((j - (distmap ? 1 : 2)) & 1) == 0;
    ++passes;
    if (j == 1) {
      // Filling, bottom up (the first pass). A cell with the code 0 never fills, so only the
      // set cells and their neighbours are candidates, and the neighbours of a filled cell
      // that the pass has still to reach.
      CellBits near;
      make_bits(near, n + 2, C + 2);
      const int32_t W = near.words();
      for (int32_t r = 1; r <= n; ++r) {
        const uint64_t* a = set.row(r - 1);
        const uint64_t* m = set.row(r);
        const uint64_t* z = set.row(r + 1);
        uint64_t* out = near.row(r);
        for (int32_t i = 0; i < W; ++i) {
          const uint64_t v = a[i] | m[i] | z[i];
          const uint64_t before = i > 0 ? (a[i - 1] | m[i - 1] | z[i - 1]) >> 63 : 0;
          const uint64_t after = i + 1 < W ? (a[i + 1] | m[i + 1] | z[i + 1]) << 63 : 0;
          out[i] = v | v << 1 | v >> 1 | before | after;
        }
        // Only columns 1 .. C.
        out[0] &= ~uint64_t{1};
        const int32_t last = C >> 6;
        out[last] &= (C & 63) == 63 ? ~uint64_t{0} : (uint64_t{2} << (C & 63)) - 1;
        for (int32_t i = last + 1; i < W; ++i) out[i] = 0;
      }
      for (int32_t r = n; r >= 1; --r) {
        uint16_t* row = code2[r];
        near.backward_live(r, [&](int32_t c) {
          uint16_t& v = row[c];
          if (v >= kThinSet || !fill[v & 0xff]) return;
          v = static_cast<uint16_t>(v + kThinSet);
          add_weights(code2, r, c, +1);
          set.set(r, c);
          // The neighbours still ahead of the pass: W, NW, N and NE.
          if (c > 1) near.set(r, c - 1);
          if (r > 1)
            for (int32_t cc = std::max(c - 1, 1); cc <= std::min(c + 1, C); ++cc) near.set(r - 1, cc);
          if (values) {
            // The first value that is not NODATA around the cell, column by column.
            bool found = false;
            for (int32_t cc = c - 1; cc <= c + 1 && !found; ++cc)
              for (int32_t rr = r + 1; rr >= r - 1 && !found; --rr)
                if (values[rr][cc] != kVecNodata) values[r][c] = values[rr][cc], found = true;
          }
        });
      }
      continue;
    }
    // Peeling: only set cells can go.
    int32_t cleared = 0;
    auto peel_cell = [&](int32_t r, int32_t c) {
      uint16_t& v = code2[r][c];
      if (v >= kThinSet && table[v & 0xff]) {
        v = static_cast<uint16_t>(v - kThinSet);
        add_weights(code2, r, c, -1);
        set.clear(r, c);
        ++cleared;
      }
    };
    if (bottom_up) {
      for (int32_t r = n; r >= 1; --r) set.backward(r, [&](int32_t c) { peel_cell(r, c); });
    } else {
      for (int32_t r = 1; r <= n; ++r) set.forward(r, [&](int32_t c) { peel_cell(r, c); });
    }
    if (final_pass) break;
    if (j >= 3 && cleared == 0) {
      table = last;
      final_pass = true;
    }
  }
  for (int32_t r = 1; r <= n; ++r) {
    uint16_t* row = code2[r];
    std::memset(row + 1, 0, sizeof(uint16_t) * static_cast<size_t>(C));
    set.forward(r, [&](int32_t c) { row[c] = 1; });
  }
  return passes;
}

// The directions (as bits, see CellBits::around) whose neighbour of (r, c) lies in rows 1 .. n,
// columns 1 .. C.
inline uint32_t inside_dirs(int32_t r, int32_t c, int32_t n, int32_t C) {
  uint32_t in = 0xff;
  if (r == 1) in &= ~0x0eu;  // NW, N, NE
  if (r == n) in &= ~0xe0u;  // SE, S, SW
  if (c == 1) in &= ~0x83u;  // W, NW, SW
  if (c == C) in &= ~0x38u;  // NE, E, SE
  return in;
}

// Joining of skeleton pieces (see vec_thin_join); `skeleton` holds the cells of skel and
// gets the cells that the joining adds, `line` holds the line cells (of the mask).
void thin_join(int32_t n, int32_t C, uint16_t* const* skel, uint16_t* const* label, uint8_t* const* state,
               int32_t layers, CellBits& skeleton, CellBits& line) {
  // state: 0 not reached; else 0x80, the layer (mod 8) in bits 4 to 6, 0x08 for a skeleton
  // cell, and the direction back towards the piece in bits 0 to 2.
  constexpr uint8_t kFree = 0, kReached = 0x80, kSource = 0x08;
  constexpr uint16_t kNoLabel = 0xffff;
  for (int32_t r = 0; r <= n + 1; ++r) {
    std::memset(label[r], 0, sizeof(uint16_t) * static_cast<size_t>(C + 2));
    std::memset(state[r], kFree, static_cast<size_t>(C + 2));
  }
  // The reached cells: those whose state is not free; while the pieces are numbered, the
  // skeleton cells numbered already.
  CellBits reached;
  make_bits(reached, n + 2, C + 2);
  // The pieces of the skeleton (8-connected), numbered from 1; pieces past the 16-bit range
  // are left as they are.
  int32_t pieces = 0;
  std::vector<int32_t> stack;
  for (int32_t r = 1; r <= n; ++r)
    skeleton.forward(r, [&](int32_t c) {
      if (reached.test(r, c)) return;
      const uint16_t id = pieces < kNoLabel - 1 ? static_cast<uint16_t>(++pieces) : kNoLabel;
      label[r][c] = id;
      state[r][c] = kReached | kSource;
      reached.set(r, c);
      stack.assign(1, r * (C + 2) + c);
      while (!stack.empty()) {
        const int32_t p = stack.back(), pr = p / (C + 2), pc = p % (C + 2);
        stack.pop_back();
        for (uint32_t todo = skeleton.around(pr, pc) & ~reached.around(pr, pc); todo; todo &= todo - 1) {
          const int32_t k = std::countr_zero(todo);
          const int32_t qr = pr + kDr[k], qc = pc + kDc[k];
          label[qr][qc] = id;
          state[qr][qc] = kReached | kSource;
          reached.set(qr, qc);
          stack.push_back(qr * (C + 2) + qc);
        }
      }
    });
  if (pieces < 2) return;
  std::vector<int32_t> parent(static_cast<size_t>(pieces) + 1);
  for (int32_t i = 0; i <= pieces; ++i) parent[i] = i;
  auto find = [&parent](int32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  // Back from a flooded cell to the piece it came from, making every cell on the way a
  // skeleton cell.
  auto trace = [&](int32_t r, int32_t c) {
    while (!(state[r][c] & kSource)) {
      skel[r][c] = 1;
      skeleton.set(r, c);
      const int32_t d = state[r][c] & 7;
      state[r][c] = static_cast<uint8_t>(state[r][c] | kSource);
      r += kDr[d], c += kDc[d];
    }
  };
  // Flood the line cells from all pieces at once, one layer a pass; where two floods of
  // pieces not yet joined meet, join the pieces along both floods' paths. Pieces of one line
  // lie within a line's thickness of each other, so the flood goes no further. A cell reached
  // in a pass carries the next layer, which the pass itself passes over; whether a neighbour
  // is free does not change while a cell is at work (only the free neighbours it reaches).
  for (int32_t layer = 0; layer < layers; ++layer) {
    bool grown = false;
    const uint8_t stamp = static_cast<uint8_t>((layer & 7) << 4);
    const uint8_t next = static_cast<uint8_t>(kReached | (((layer + 1) & 7) << 4));
    for (int32_t r = 1; r <= n; ++r)
      reached.forward(r, [&](int32_t c) {
        const uint8_t st = state[r][c];
        if ((st & 0x70) != stamp) return;
        const uint16_t id = label[r][c];
        const uint32_t in = inside_dirs(r, c, n, C);
        const uint32_t met = reached.around(r, c) & in;
        const uint32_t reach = line.around(r, c) & ~met & in;
        for (uint32_t todo = met | reach; todo; todo &= todo - 1) {
          const int32_t k = std::countr_zero(todo);
          const int32_t qr = r + kDr[k], qc = c + kDc[k];
          if ((reach >> k) & 1) {
            state[qr][qc] = static_cast<uint8_t>(next | ((k + 4) & 7));
            label[qr][qc] = id;
            reached.set(qr, qc);
            grown = true;
            continue;
          }
          const uint16_t other = label[qr][qc];
          if (other == id || id == kNoLabel || other == kNoLabel) continue;
          const int32_t a = find(id), b = find(other);
          if (a == b) continue;
          parent[a] = b;
          trace(r, c);
          trace(qr, qc);
        }
      });
    if (!grown) break;
  }
}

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

void vec_dist16(uint8_t* const* mask, int32_t n, int32_t C, uint16_t* const* P, uint16_t* const* Q) {
  CellBits line;
  line_bits(mask, n, C, line);
  dist_map(n, C, P, Q, line);
}
void vec_dist32(uint8_t* const* mask, int32_t n, int32_t C, uint32_t* const* P, uint32_t* const* Q) {
  CellBits line;
  line_bits(mask, n, C, line);
  dist_map(n, C, P, Q, line);
}
int32_t vec_axis16(uint16_t* const* P, uint16_t* const* Q, int32_t n, int32_t C, uint8_t* const* axis,
                   int32_t rows_after) {
  CellBits cells;
  vector_bits(P, Q, n, C, cells);
  return axis_map(P, Q, n, C, axis, rows_after, cells);
}
int32_t vec_axis32(uint32_t* const* P, uint32_t* const* Q, int32_t n, int32_t C, uint8_t* const* axis,
                   int32_t rows_after) {
  CellBits cells;
  vector_bits(P, Q, n, C, cells);
  return axis_map(P, Q, n, C, axis, rows_after, cells);
}

int32_t vec_thin_table(int32_t n, int32_t C, uint16_t* const* code1, uint16_t* const* code2,
                       int32_t* const* values, int32_t distmap, int32_t thin_variant) {
  CellBits set;
  return thin_table(n, C, code1, code2, values, distmap, thin_variant, set, false);
}

void vec_thin_join(int32_t n, int32_t C, uint8_t* const* mask, uint16_t* const* skel, uint16_t* const* label,
                   uint8_t* const* state, int32_t layers) {
  CellBits skeleton, line;
  make_bits(skeleton, n + 2, C + 2);
  for (int32_t r = 1; r <= n; ++r) skeleton.take(r, skel[r], 1, C);
  line_bits(mask, n, C, line);
  thin_join(n, C, skel, label, state, layers, skeleton, line);
}

void vec_thin_band(const ThinBand& b) {
  const int32_t n = b.n, C = b.C;
  uint8_t* const* start = b.mask;
  // Every step below works on the line cells only: the distance vectors, the axis and the
  // starting cells lie among them.
  CellBits line;
  line_bits(b.mask, n, C, line);
  if (b.distmap) {
    int32_t st = 0;
    if (b.wide) {
      auto P = reinterpret_cast<uint32_t* const*>(b.P);
      auto Q = reinterpret_cast<uint32_t* const*>(b.Q);
      dist_map(n, C, P, Q, line);
      st = axis_map(P, Q, n, C, b.mask2, b.rows_after, line);
    } else {
      auto P = reinterpret_cast<uint16_t* const*>(b.P);
      auto Q = reinterpret_cast<uint16_t* const*>(b.Q);
      dist_map(n, C, P, Q, line);
      st = axis_map(P, Q, n, C, b.mask2, b.rows_after, line);
    }
    // Without the axis the peeling starts from the line cells themselves.
    if (st == 0) start = b.mask2;
  }
  CellBits skeleton;  // the starting cells, then the skeleton
  make_bits(skeleton, n + 2, C + 2);
  for (int32_t r = 1; r <= n; ++r) {
    uint16_t* code = b.code1[r];
    const uint8_t* s = start[r];
    std::memset(code + 1, 0, sizeof(uint16_t) * static_cast<size_t>(C));
    line.forward(r, [&](int32_t c) {
      if (c >= 1 && c <= C && s[c]) code[c] = 1, skeleton.set(r, c);
    });
  }
  thin_table(n, C, b.code1, b.code2, b.values, b.distmap, b.thin_variant, skeleton, true);
  // The medial axis can break a line where lines meet, and filling closes gaps of one cell
  // only: pieces of one line are joined again through its cells.
  if (b.distmap) thin_join(n, C, b.code2, b.code1, b.mask2, b.thickness, skeleton, line);
  for (int32_t r = 0; r <= n + 1; ++r) {
    uint8_t* m = b.mask[r];
    std::memset(m, 0, static_cast<size_t>(C + 2));
    if (r >= 1 && r <= n) skeleton.forward(r, [&](int32_t c) { m[c] = 1; });
  }
}
