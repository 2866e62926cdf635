// The thinning as plain sweeps over every cell of a whole grid held in memory: the reference
// that the sweeps of the vectoriser, which keep a few rows and visit only the cells that can
// change, must match cell for cell.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "korvel/vecgrid.h"
#include "korvel/vecthin.h"
#include "mogridio/gutil.h"
#include "plane.h"

namespace kvt::ref {

// Squared length of a distance vector, in double precision.
template <typename T>
inline double len2(T p, T q) {
  const double a = static_cast<double>(p), b = static_cast<double>(q);
  return a * a + b * b;
}

template <typename T>
constexpr int64_t dist_max() {
  return sizeof(T) == 2 ? 65535 : 2147483646;
}

// One row of the distance map against its neighbouring row (primed values).
template <typename T>
inline void dist_row(T* p, T* q, const T* pp, const T* qp, int32_t N) {
  const int64_t top = dist_max<T>();
  auto store = [top](T& dp, T& dq, int64_t a, int64_t b) {
    dp = static_cast<T>(std::min(a, top));
    dq = static_cast<T>(std::min(b, top));
  };
  int64_t cp[4], cq[4];
  double len[4];
  auto choose = [&](int32_t k, int32_t count) {
    for (int32_t i = 0; i < count; ++i) len[i] = len2(cp[i], cq[i]);
    int32_t best = dminidx1d(count, len);
    if (best > 0) store(p[k], q[k], cp[best], cq[best]);
  };
  // Column 0.
  cp[0] = p[0], cq[0] = q[0];
  cp[1] = pp[0], cq[1] = int64_t{qp[0]} + 1;
  cp[2] = int64_t{pp[1]} + 1, cq[2] = int64_t{qp[1]} + 1;
  choose(0, 3);
  for (int32_t k = 1; k <= N - 2; ++k) {
    if (p[k] == 0 && q[k] == 0) continue;
    cp[0] = p[k], cq[0] = q[k];
    cp[1] = int64_t{pp[k - 1]} + 1, cq[1] = int64_t{qp[k - 1]} + 1;
    cp[2] = pp[k], cq[2] = int64_t{qp[k]} + 1;
    cp[3] = int64_t{pp[k + 1]} + 1, cq[3] = int64_t{qp[k + 1]} + 1;
    choose(k, 4);
  }
  // Column N - 1.
  cp[0] = p[N - 1], cq[0] = q[N - 1];
  cp[1] = pp[N - 1], cq[1] = int64_t{qp[N - 1]} + 1;
  cp[2] = int64_t{pp[N - 2]} + 1, cq[2] = int64_t{qp[N - 2]} + 1;
  choose(N - 1, 3);
  // Along the row: from the right neighbour, then from the left one.
  for (int32_t k = N - 2; k >= 0; --k) {
    if (p[k] == 0 && q[k] == 0) continue;
    const int64_t a = int64_t{p[k + 1]} + 1, b = q[k + 1];
    if (len2(a, b) < len2(p[k], q[k])) store(p[k], q[k], a, b);
  }
  for (int32_t k = 1; k <= N - 1; ++k) {
    if (p[k] == 0 && q[k] == 0) continue;
    const int64_t a = int64_t{p[k - 1]} + 1, b = q[k - 1];
    if (len2(a, b) < len2(p[k], q[k])) store(p[k], q[k], a, b);
  }
}

template <typename T>
inline void dist_map(uint8_t* const* mask, int32_t n, int32_t C, T* const* P, T* const* Q) {
  const int32_t N = C + 2;
  const T top = static_cast<T>(dist_max<T>());
  for (int32_t r = 0; r <= n + 1; ++r)
    for (int32_t k = 0; k < N; ++k) P[r][k] = Q[r][k] = mask[r][k] ? top : T{0};
  for (int32_t r = 1; r <= n + 1; ++r) dist_row(P[r], Q[r], P[r - 1], Q[r - 1], N);
  for (int32_t r = n; r >= 0; --r) dist_row(P[r], Q[r], P[r + 1], Q[r + 1], N);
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

template <typename T>
inline void axis_map(T* const* P, T* const* Q, int32_t n, int32_t C, uint8_t* const* axis) {
  static const std::unique_ptr<AxisTables> tables = [] {
    auto x = std::make_unique<AxisTables>();
    vec_axis_build(*x);
    return x;
  }();
  const AxisTables& t = *tables;
  static constexpr int32_t dr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  static constexpr int32_t dc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  for (int32_t r = 1; r <= n; ++r) {
    for (int32_t c = 1; c <= C; ++c) {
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
    }
  }
}

inline void add_weights(uint16_t* const* code, int32_t r, int32_t c, int32_t sign) {
  // The cell's weight as seen from each neighbour: the neighbour in direction k sees it in
  // the opposite direction k + 4.
  static constexpr int32_t dr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  static constexpr int32_t dc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  for (int32_t k = 0; k < 8; ++k) {
    uint16_t& v = code[r + dr[k]][c + dc[k]];
    v = static_cast<uint16_t>(v + sign * kThinWeight[(k + 4) & 7]);
  }
}

inline int32_t thin_table(int32_t n, int32_t C, uint16_t* const* code1, uint16_t* const* code2,
                         int32_t* const* values, int32_t distmap, int32_t thin_variant, int32_t all_cells) {
  static constexpr int32_t dr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  static constexpr int32_t dc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  for (int32_t c = 0; c <= C + 1; ++c) code1[0][c] = code1[n + 1][c] = 0;
  for (int32_t r = 0; r <= n + 1; ++r) {
    code1[r][0] = code1[r][C + 1] = 0;
    std::memset(code2[r], 0, sizeof(uint16_t) * static_cast<size_t>(C + 2));
  }
  // Codes of the starting cells, top row first; an isolated cell goes at once.
  for (int32_t r = 1; r <= n; ++r) {
    for (int32_t c = 1; c <= C; ++c) {
      int32_t code = 0;
      for (int32_t k = 0; k < 8; ++k)
        if (code1[r + dr[k]][c + dc[k]]) code += kThinWeight[k];
      if (code1[r][c]) {
        if (code == 0) {
          code1[r][c] = 0;
          // Take its weight back from the neighbours already coded (W, NW, N, NE).
          for (int32_t k = 0; k <= 3; ++k) {
            uint16_t& v = code2[r + dr[k]][c + dc[k]];
            v = static_cast<uint16_t>(v - kThinWeight[(k + 4) & 7]);
          }
        } else {
          code += kThinSet;
        }
      }
      code2[r][c] = static_cast<uint16_t>(code2[r][c] + code);
    }
  }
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
    int32_t cleared = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t r = bottom_up ? n - i : 1 + i;
      for (int32_t kc = 0; kc < C; ++kc) {
        const int32_t c = bottom_up ? C - kc : 1 + kc;
        uint16_t& v = code2[r][c];
        if (j == 1) {
          if (v < kThinSet && fill[v & 0xff]) {
            v = static_cast<uint16_t>(v + kThinSet);
            add_weights(code2, r, c, +1);
            if (values) {
              // The first value of a line cell around the cell, column by column.
              bool found = false;
              for (int32_t cc = c - 1; cc <= c + 1 && !found; ++cc)
                for (int32_t rr = r + 1; rr >= r - 1 && !found; --rr) {
                  const int32_t x = values[rr][cc];
                  if (all_cells ? x != kVecNodata : x > 0) values[r][c] = x, found = true;
                }
            }
          }
        } else if (v >= kThinSet && table[v & 0xff]) {
          v = static_cast<uint16_t>(v - kThinSet);
          add_weights(code2, r, c, -1);
          ++cleared;
        }
      }
    }
    if (j == 1) continue;
    if (final_pass) break;
    if (j >= 3 && cleared == 0) {
      table = last;
      final_pass = true;
    }
  }
  for (int32_t r = 1; r <= n; ++r)
    for (int32_t c = 1; c <= C; ++c) code2[r][c] = code2[r][c] >= kThinSet ? 1 : 0;
  return passes;
}

// The filter as the rule states it: two passes, the first with f = 1, the second with f = 0;
// each sets the outside to 1 - f, marks the 3 x 3 block of every cell whose mask is f (cells
// of mask f get f, the others 2; cells no f cell touches keep 1 - f), then sets to f every
// cell marked 2 with no 1 - f in its 3 x 3 block. mask: rows 0 .. n + 1, columns 0 .. C + 1.
inline void filter(uint8_t* const* mask, int32_t n, int32_t C) {
  std::vector<std::vector<uint8_t>> s(static_cast<size_t>(n + 2), std::vector<uint8_t>(static_cast<size_t>(C + 2)));
  for (int32_t f = 1; f >= 0; --f) {
    const uint8_t nf = static_cast<uint8_t>(1 - f);
    for (int32_t r = 0; r <= n + 1; ++r)
      for (int32_t c = 0; c <= C + 1; ++c)
        if (r == 0 || r == n + 1 || c == 0 || c == C + 1) mask[r][c] = nf;
    for (auto& row : s) std::fill(row.begin(), row.end(), nf);
    for (int32_t r = 1; r <= n; ++r)
      for (int32_t c = 1; c <= C; ++c) {
        if (mask[r][c] != f) continue;
        for (int32_t dr = -1; dr <= 1; ++dr)
          for (int32_t dc = -1; dc <= 1; ++dc)
            s[r + dr][c + dc] = mask[r + dr][c + dc] == f ? static_cast<uint8_t>(f) : 2;
      }
    for (int32_t r = 1; r <= n; ++r)
      for (int32_t c = 1; c <= C; ++c) {
        if (s[r][c] != 2) continue;
        bool grow = true;
        for (int32_t dr = -1; dr <= 1; ++dr)
          for (int32_t dc = -1; dc <= 1; ++dc)
            if (s[r + dr][c + dc] == nf) grow = false;
        if (grow) mask[r][c] = static_cast<uint8_t>(f);
      }
  }
  for (int32_t r = 0; r <= n + 1; ++r)
    for (int32_t c = 0; c <= C + 1; ++c)
      if (r == 0 || r == n + 1 || c == 0 || c == C + 1) mask[r][c] = 0;
}

// The thinning of a whole grid of n x C cells as plain sweeps: the filter, the distance map,
// the medial axis, table thinning. mask (rows 0 .. n + 1, columns 0 .. C + 1, the outer ones
// 0) is the line cells in and the skeleton out; values (or null) the values, those of the
// filled cells changed (line values: every one but NODATA with all_cells, else those above 0).
// Returns the passes.
inline int32_t thin_grid(uint8_t* const* mask, int32_t* const* values, int32_t n, int32_t C, int32_t filtered,
                         int32_t distmap, int32_t variant, int32_t all_cells) {
  if (filtered) filter(mask, n, C);
  std::vector<std::vector<uint16_t>> P(static_cast<size_t>(n + 2), std::vector<uint16_t>(static_cast<size_t>(C + 2))),
      Q = P, code1 = P, code2 = P;
  std::vector<uint16_t*> pp, qp, c1, c2;
  for (int32_t r = 0; r <= n + 1; ++r)
    pp.push_back(P[r].data()), qp.push_back(Q[r].data()), c1.push_back(code1[r].data()), c2.push_back(code2[r].data());
  std::vector<std::vector<uint8_t>> axis(static_cast<size_t>(n + 2), std::vector<uint8_t>(static_cast<size_t>(C + 2)));
  std::vector<uint8_t*> ap;
  for (auto& row : axis) ap.push_back(row.data());
  if (distmap) {
    dist_map(mask, n, C, pp.data(), qp.data());
    axis_map(pp.data(), qp.data(), n, C, ap.data());
  }
  for (int32_t r = 1; r <= n; ++r)
    for (int32_t c = 1; c <= C; ++c) c1[r][c] = (distmap ? ap[r][c] : mask[r][c]) ? 1 : 0;
  const int32_t passes = thin_table(n, C, c1.data(), c2.data(), values, distmap, variant, all_cells);
  for (int32_t r = 1; r <= n; ++r)
    for (int32_t c = 1; c <= C; ++c) mask[r][c] = static_cast<uint8_t>(c2[r][c] & 0xff);
  return passes;
}

}  // namespace kvt::ref
