// The thinning's sweeps keep a few rows and visit only the cells that can change (line cells,
// the skeleton and their neighbours); on every kind of picture they must give what plain
// sweeps over every cell of the grid in memory give, cell for cell: the filter, the distance
// map and the axis, table thinning with filling and its values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "korvel/vecbits.h"
#include "plane.h"
#include "thin_reference.h"

namespace {

// A band picture of n x C cells with its border rows (the grid rows next to the band).
struct Band {
  int32_t n, C;
  std::vector<uint8_t> cell;  // (n + 2) x (C + 2), borders included
  uint8_t& at(int32_t r, int32_t c) { return cell[static_cast<size_t>(r) * (C + 2) + c]; }
};

// Noise, thick and thin strokes, one-cell lines in the eight directions, discs, full and empty.
Band picture(std::mt19937& g, int32_t kind, int32_t n, int32_t C) {
  Band b{n, C, std::vector<uint8_t>(static_cast<size_t>(n + 2) * (C + 2), 0)};
  auto put = [&](int32_t r, int32_t c) {
    if (r >= 0 && r < n && c >= 0 && c < C) b.at(r + 1, c + 1) = 1;
  };
  const int32_t area = n * C;
  if (kind == 0) {
    const uint32_t density = 1 + g() % 9;
    for (int32_t r = 0; r < n; ++r)
      for (int32_t c = 0; c < C; ++c)
        if (g() % 10 < density) put(r, c);
  } else if (kind == 1 || kind == 2) {
    for (int32_t k = 0, count = std::max(1, area / (kind == 1 ? 400 : 200)); k < count; ++k) {
      const double h = (kind == 1 ? 1 + g() % 12 : 1 + g() % 3) / 2.0;
      const double x1 = g() % C, y1 = g() % n, len = 2 + g() % 80, ang = (g() % 3600) * M_PI / 1800;
      const double dx = len * std::cos(ang), dy = len * std::sin(ang), l2 = dx * dx + dy * dy;
      for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < C; ++c) {
          const double t = std::clamp(((c - x1) * dx + (r - y1) * dy) / l2, 0.0, 1.0);
          const double px = x1 + t * dx - c, py = y1 + t * dy - r;
          if (px * px + py * py <= h * h) put(r, c);
        }
    }
  } else if (kind == 3) {
    const int32_t dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    for (int32_t k = 0, count = std::max(1, area / 300); k < count; ++k) {
      int32_t r = g() % n, c = g() % C;
      const int32_t* d = dirs[g() % 4];
      for (int32_t i = 0, l = 2 + g() % 100; i < l; ++i, r += d[0], c += d[1]) put(r, c);
    }
  } else if (kind == 4) {
    for (int32_t k = 0, count = 1 + g() % 6; k < count; ++k) {
      const int32_t r0 = g() % n, c0 = g() % C, rad = 1 + g() % 40;
      for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < C; ++c)
          if ((r - r0) * (r - r0) + (c - c0) * (c - c0) <= rad * rad) put(r, c);
    }
  } else if (g() % 2) {
    for (int32_t r = 0; r < n; ++r)
      for (int32_t c = 0; c < C; ++c) put(r, c);
  }
  // The rows next to the band, as the distance map sees them.
  if (g() % 2)
    for (int32_t c = 1; c <= C; ++c) b.at(0, c) = g() % 3 == 0, b.at(n + 1, c) = g() % 3 == 0;
  return b;
}

// The sizes: small and odd ones, and widths around the 64-cell words.
std::pair<int32_t, int32_t> size_of(std::mt19937& g, int32_t i) {
  static const int32_t widths[] = {1, 2, 3, 62, 63, 64, 65, 126, 127, 128, 129};
  const int32_t n = i % 13 == 0 ? 1 + g() % 3 : 1 + g() % 90;
  const int32_t C = i % 3 == 0 ? widths[g() % 11] : 1 + g() % 150;
  return {n, C};
}

// The sweeps over a whole grid, with and without the filter, the distance map, the variant
// and an item, in memory and in scratch files: the skeleton, the filtered cells and the values
// the filled cells take are those of plain sweeps over the grid in memory.
TEST(KorvelVecThinMatch, GridAsPlainSweeps) {
  std::mt19937 g(20261221);
  for (int32_t i = 0; i < 500; ++i) {
    const auto [n, C] = size_of(g, i);
    const int32_t kind = g() % 6, distmap = g() % 3 != 0, variant = g() % 2, filtered = g() % 3 == 0;
    const bool item = g() % 2, memory = g() % 2, all_cells = g() % 2;
    SCOPED_TRACE(testing::Message() << "case " << i << ": kind " << kind << ", " << n << " x " << C << ", distmap "
                                    << distmap << ", variant " << variant << ", filter " << filtered << ", item "
                                    << item << ", all cells " << all_cells << ", memory " << memory);
    Band b = picture(g, kind, n, C);
    for (int32_t c = 0; c <= C + 1; ++c) b.at(0, c) = b.at(n + 1, c) = 0;
    std::vector<std::vector<int32_t>> values(static_cast<size_t>(n + 2), std::vector<int32_t>(static_cast<size_t>(C + 2)));
    for (int32_t r = 0; r <= n + 1; ++r)
      for (int32_t c = 0; c <= C + 1; ++c) {
        const bool border = r == 0 || r == n + 1 || c == 0 || c == C + 1;
        values[r][c] = border || g() % 5 == 0 ? kVecNodata : static_cast<int32_t>(g() % 1000) - 200;
      }
    ThinGrid t;
    t.R = n, t.C = C, t.filter = filtered, t.distmap = distmap, t.thin_variant = variant, t.item = item;
    t.all_cells = all_cells;
    t.memory = memory;
    t.read_row = [&](int32_t r, uint64_t* bits, int32_t* v) {
      std::memset(bits, 0, 8 * static_cast<size_t>(vbits::words_for(C + 2)));
      for (int32_t c = 1; c <= C; ++c)
        if (b.at(r + 1, c)) vbits::set(bits, c);
      if (v) std::copy(values[r + 1].begin(), values[r + 1].end(), v);
    };
    vec_thin_grid(t);
    // The plain sweeps.
    kvt::Plane mask, vplain;
    ASSERT_TRUE(mask.allocate(n + 2, C + 2, 1) && vplain.allocate(n + 2, C + 2, 4));
    for (int32_t r = 0; r <= n + 1; ++r)
      for (int32_t c = 0; c <= C + 1; ++c) {
        mask.row<uint8_t>(r)[c] = b.at(r, c);
        vplain.row<int32_t>(r)[c] = values[r][c];
      }
    const int32_t passes = kvt::ref::thin_grid(mask.rows<uint8_t>(), item ? vplain.rows<int32_t>() : nullptr, n, C,
                                               filtered, distmap, variant, all_cells);
    EXPECT_EQ(t.passes, passes);
    std::vector<uint64_t> bits(static_cast<size_t>(vbits::words_for(C + 2)));
    for (int32_t r = 1; r <= n; ++r) {
      t.skel.read(r - 1, bits.data());
      for (int32_t c = 0; c <= C + 1; ++c)
        ASSERT_EQ(vbits::test(bits.data(), c) ? 1 : 0, mask.row<uint8_t>(r)[c]) << "row " << r << " column " << c;
    }
    if (filtered) {
      kvt::Plane f;
      ASSERT_TRUE(f.allocate(n + 2, C + 2, 1));
      for (int32_t r = 0; r <= n + 1; ++r)
        for (int32_t c = 0; c <= C + 1; ++c) f.row<uint8_t>(r)[c] = b.at(r, c);
      kvt::ref::filter(f.rows<uint8_t>(), n, C);
      for (int32_t r = 1; r <= n; ++r) {
        t.filt.read(r - 1, bits.data());
        for (int32_t c = 0; c <= C + 1; ++c) ASSERT_EQ(vbits::test(bits.data(), c) ? 1 : 0, f.row<uint8_t>(r)[c]);
      }
    }
    if (item) {
      std::vector<uint32_t> fill;
      int32_t last = -1;
      while (t.fills.previous(fill)) {
        ASSERT_EQ(fill.size(), 3u);
        ASSERT_GE(static_cast<int32_t>(fill[0]), last) << "fills read back top row first";
        last = static_cast<int32_t>(fill[0]);
        values[fill[0] + 1][fill[1]] = static_cast<int32_t>(fill[2]);
      }
      for (int32_t r = 0; r <= n + 1; ++r)
        for (int32_t c = 0; c <= C + 1; ++c) ASSERT_EQ(values[r][c], vplain.row<int32_t>(r)[c]) << r << " " << c;
    }
  }
}

// The distance map's row step over a band, both passes, and the axis of each row: what plain
// sweeps give, with borders of every kind.
TEST(KorvelVecThinMatch, RowStepsAsPlainSweeps) {
  std::mt19937 g(7);
  AxisTables tables;
  vec_axis_build(tables);
  for (int32_t i = 0; i < 400; ++i) {
    const auto [n, C] = size_of(g, i);
    const int32_t kind = g() % 6;
    SCOPED_TRACE(testing::Message() << "case " << i << ": kind " << kind << ", " << n << " x " << C);
    const Band b = picture(g, kind, n, C);
    const int32_t W = vbits::words_for(C + 2);
    kvt::Plane mask, P[2], Q[2];
    ASSERT_TRUE(mask.allocate(n + 2, C + 2, 1));
    for (int32_t k = 0; k < 2; ++k) ASSERT_TRUE(P[k].allocate(n + 2, C + 2, 2) && Q[k].allocate(n + 2, C + 2, 2));
    std::vector<std::vector<uint64_t>> line(static_cast<size_t>(n + 2), std::vector<uint64_t>(static_cast<size_t>(W)));
    for (int32_t r = 0; r <= n + 1; ++r)
      for (int32_t c = 0; c <= C + 1; ++c) {
        const uint8_t on = b.cell[static_cast<size_t>(r) * (C + 2) + c];
        mask.row<uint8_t>(r)[c] = on;
        if (on) vbits::set(line[r].data(), c);
        P[0].row<uint16_t>(r)[c] = Q[0].row<uint16_t>(r)[c] = on ? kDistTop : 0;
      }
    for (int32_t r = 1; r <= n + 1; ++r)
      vec_dist_row(P[0].row<uint16_t>(r), Q[0].row<uint16_t>(r), P[0].row<uint16_t>(r - 1), Q[0].row<uint16_t>(r - 1),
                   C + 2, line[r].data(), W);
    for (int32_t r = n; r >= 0; --r)
      vec_dist_row(P[0].row<uint16_t>(r), Q[0].row<uint16_t>(r), P[0].row<uint16_t>(r + 1), Q[0].row<uint16_t>(r + 1),
                   C + 2, line[r].data(), W);
    kvt::ref::dist_map(mask.rows<uint8_t>(), n, C, P[1].rows<uint16_t>(), Q[1].rows<uint16_t>());
    for (int32_t r = 0; r <= n + 1; ++r)
      for (int32_t c = 0; c <= C + 1; ++c) {
        ASSERT_EQ(P[0].row<uint16_t>(r)[c], P[1].row<uint16_t>(r)[c]) << r << " " << c;
        ASSERT_EQ(Q[0].row<uint16_t>(r)[c], Q[1].row<uint16_t>(r)[c]) << r << " " << c;
      }
    kvt::Plane axis;
    ASSERT_TRUE(axis.allocate(n + 2, C + 2, 1));
    kvt::ref::axis_map(P[1].rows<uint16_t>(), Q[1].rows<uint16_t>(), n, C, axis.rows<uint8_t>());
    std::vector<uint64_t> out(static_cast<size_t>(W));
    for (int32_t r = 1; r <= n; ++r) {
      // The axis row takes the line cells of rows 1 .. n only.
      std::vector<uint64_t> inside = line[r];
      vbits::clear(inside.data(), 0);
      vbits::clear(inside.data(), C + 1);
      vec_axis_row(tables, P[0].row<uint16_t>(r - 1), Q[0].row<uint16_t>(r - 1), P[0].row<uint16_t>(r),
                   Q[0].row<uint16_t>(r), P[0].row<uint16_t>(r + 1), Q[0].row<uint16_t>(r + 1), inside.data(), W,
                   out.data());
      for (int32_t c = 1; c <= C; ++c) ASSERT_EQ(vbits::test(out.data(), c) ? 1 : 0, axis.row<uint8_t>(r)[c]) << r << " " << c;
    }
  }
}

}  // namespace
