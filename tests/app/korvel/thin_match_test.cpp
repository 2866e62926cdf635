// The thinning steps visit only the cells that can change (line cells, the skeleton and their
// neighbours); on every kind of picture they must give what plain sweeps over every cell give,
// cell for cell: the distance map, the axis, table thinning with filling and its values, the
// joining of pieces, and the band as a whole.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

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

// The arrays of one thinning run, filled alike for both sides.
struct Arrays {
  Plane mask, mask2, P, Q, values;
  std::vector<uint16_t*> code1, code2;
  Arrays(const Band& b, int32_t wide, uint32_t seed) {
    const int32_t rows = b.n + 2, cols = b.C + 2;
    EXPECT_TRUE(mask.allocate(rows, cols, 1) && mask2.allocate(rows, cols, 1) && P.allocate(rows, cols, wide ? 4 : 2) &&
                Q.allocate(rows, cols, wide ? 4 : 2) && values.allocate(rows, cols, 4));
    std::mt19937 g(seed);  // the same leftovers in the work arrays on both sides
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        mask.row<uint8_t>(r)[c] = b.cell[static_cast<size_t>(r) * cols + c];
        mask2.row<uint8_t>(r)[c] = static_cast<uint8_t>(g());
        if (wide)
          P.row<uint32_t>(r)[c] = g(), Q.row<uint32_t>(r)[c] = g();
        else
          P.row<uint16_t>(r)[c] = static_cast<uint16_t>(g()), Q.row<uint16_t>(r)[c] = static_cast<uint16_t>(g());
        const bool border = r == 0 || r == rows - 1 || c == 0 || c == cols - 1;
        values.row<int32_t>(r)[c] = border || g() % 5 == 0 ? kVecNodata : static_cast<int32_t>(g() % 1000);
      }
    for (int32_t r = 0; r < rows; ++r) code1.push_back(P.row<uint16_t>(r)), code2.push_back(Q.row<uint16_t>(r));
  }
  ThinBand band(const Band& b, int32_t wide, bool item, int32_t distmap, int32_t variant, int32_t thickness) {
    ThinBand t;
    t.n = b.n, t.C = b.C;
    t.mask = mask.rows<uint8_t>();
    t.mask2 = mask2.rows<uint8_t>();
    t.P = P.rows<void>();
    t.Q = Q.rows<void>();
    t.code1 = code1.data();
    t.code2 = code2.data();
    t.wide = wide;
    t.values = item ? values.rows<int32_t>() : nullptr;
    t.distmap = distmap;
    t.thin_variant = variant;
    t.rows_after = 1;
    t.thickness = thickness;
    return t;
  }
};

template <typename T>
std::vector<T> rows_of(const Plane& p, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
  std::vector<T> v;
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) v.push_back(p.row<T>(r)[c]);
  return v;
}

// The sizes: small and odd ones, and widths around the 64-cell words.
std::pair<int32_t, int32_t> size_of(std::mt19937& g, int32_t i) {
  static const int32_t widths[] = {1, 2, 3, 62, 63, 64, 65, 126, 127, 128, 129};
  const int32_t n = i % 13 == 0 ? 1 + g() % 3 : 1 + g() % 90;
  const int32_t C = i % 3 == 0 ? widths[g() % 11] : 1 + g() % 150;
  return {n, C};
}

TEST(KorvelVecThinMatch, BandAsPlainSweeps) {
  std::mt19937 g(20261221);
  for (int32_t i = 0; i < 500; ++i) {
    const auto [n, C] = size_of(g, i);
    const int32_t kind = g() % 6, distmap = g() % 3 != 0, variant = g() % 2, wide = g() % 4 == 0;
    const bool item = g() % 2;
    const int32_t thickness = 6 + g() % 20;
    const uint32_t seed = g();
    SCOPED_TRACE(testing::Message() << "case " << i << ": kind " << kind << ", " << n << " x " << C << ", distmap "
                                    << distmap << ", variant " << variant << ", wide " << wide << ", item " << item);
    const Band b = picture(g, kind, n, C);
    Arrays fast(b, wide, seed), plain(b, wide, seed);
    vec_thin_band(fast.band(b, wide, item, distmap, variant, thickness));
    kvt::ref::thin_band(plain.band(b, wide, item, distmap, variant, thickness));
    ASSERT_EQ(rows_of<uint8_t>(fast.mask, 0, n + 1, 0, C + 1), rows_of<uint8_t>(plain.mask, 0, n + 1, 0, C + 1));
    ASSERT_EQ(rows_of<int32_t>(fast.values, 0, n + 1, 0, C + 1), rows_of<int32_t>(plain.values, 0, n + 1, 0, C + 1));
  }
}

TEST(KorvelVecThinMatch, StepsAsPlainSweeps) {
  std::mt19937 g(7);
  for (int32_t i = 0; i < 400; ++i) {
    const auto [n, C] = size_of(g, i);
    const int32_t kind = g() % 6, distmap = g() % 2, variant = g() % 2, layers = 1 + g() % 12;
    SCOPED_TRACE(testing::Message() << "case " << i << ": kind " << kind << ", " << n << " x " << C);
    const Band b = picture(g, kind, n, C);
    const uint32_t seed = g();
    Arrays fast(b, 1, seed), plain(b, 1, seed);
    // Distance maps of both widths, and the axis of each.
    Plane P16[2], Q16[2], axis[2];
    for (int32_t k = 0; k < 2; ++k)
      ASSERT_TRUE(P16[k].allocate(n + 2, C + 2, 2) && Q16[k].allocate(n + 2, C + 2, 2) &&
                  axis[k].allocate(n + 2, C + 2, 1));
    vec_dist16(fast.mask.rows<uint8_t>(), n, C, P16[0].rows<uint16_t>(), Q16[0].rows<uint16_t>());
    kvt::ref::dist_map(plain.mask.rows<uint8_t>(), n, C, P16[1].rows<uint16_t>(), Q16[1].rows<uint16_t>());
    ASSERT_EQ(rows_of<uint16_t>(P16[0], 0, n + 1, 0, C + 1), rows_of<uint16_t>(P16[1], 0, n + 1, 0, C + 1));
    ASSERT_EQ(rows_of<uint16_t>(Q16[0], 0, n + 1, 0, C + 1), rows_of<uint16_t>(Q16[1], 0, n + 1, 0, C + 1));
    ASSERT_EQ(vec_axis16(P16[0].rows<uint16_t>(), Q16[0].rows<uint16_t>(), n, C, axis[0].rows<uint8_t>(), 1), 0);
    kvt::ref::axis_map(P16[1].rows<uint16_t>(), Q16[1].rows<uint16_t>(), n, C, axis[1].rows<uint8_t>());
    ASSERT_EQ(rows_of<uint8_t>(axis[0], 1, n, 1, C), rows_of<uint8_t>(axis[1], 1, n, 1, C));
    vec_dist32(fast.mask.rows<uint8_t>(), n, C, fast.P.rows<uint32_t>(), fast.Q.rows<uint32_t>());
    kvt::ref::dist_map(plain.mask.rows<uint8_t>(), n, C, plain.P.rows<uint32_t>(), plain.Q.rows<uint32_t>());
    ASSERT_EQ(rows_of<uint32_t>(fast.P, 0, n + 1, 0, C + 1), rows_of<uint32_t>(plain.P, 0, n + 1, 0, C + 1));
    ASSERT_EQ(rows_of<uint32_t>(fast.Q, 0, n + 1, 0, C + 1), rows_of<uint32_t>(plain.Q, 0, n + 1, 0, C + 1));
    ASSERT_EQ(vec_axis32(fast.P.rows<uint32_t>(), fast.Q.rows<uint32_t>(), n, C, axis[0].rows<uint8_t>(), 0), 0);
    kvt::ref::axis_map(plain.P.rows<uint32_t>(), plain.Q.rows<uint32_t>(), n, C, axis[1].rows<uint8_t>());
    ASSERT_EQ(rows_of<uint8_t>(axis[0], 1, n, 1, C), rows_of<uint8_t>(axis[1], 1, n, 1, C));

    // Table thinning of the picture's cells as starting cells (any value but 0 starts).
    for (Arrays* a : {&fast, &plain})
      for (int32_t r = 0; r <= n + 1; ++r)
        for (int32_t c = 0; c <= C + 1; ++c) a->code1[r][c] = a->mask.row<uint8_t>(r)[c] ? uint16_t(1 + (r + c) % 3) : 0;
    const int32_t passes = vec_thin_table(n, C, fast.code1.data(), fast.code2.data(), fast.values.rows<int32_t>(), distmap,
                                          variant);
    EXPECT_EQ(passes, kvt::ref::thin_table(n, C, plain.code1.data(), plain.code2.data(), plain.values.rows<int32_t>(),
                                           distmap, variant));
    ASSERT_EQ(rows_of<uint16_t>(fast.P, 0, n + 1, 0, 2 * C + 3), rows_of<uint16_t>(plain.P, 0, n + 1, 0, 2 * C + 3));
    ASSERT_EQ(rows_of<uint16_t>(fast.Q, 1, n, 1, C), rows_of<uint16_t>(plain.Q, 1, n, 1, C));
    ASSERT_EQ(rows_of<int32_t>(fast.values, 0, n + 1, 0, C + 1), rows_of<int32_t>(plain.values, 0, n + 1, 0, C + 1));

    // Joining a random part of the line cells taken as the skeleton.
    Plane skel[2], label[2], state[2];
    for (int32_t k = 0; k < 2; ++k)
      ASSERT_TRUE(skel[k].allocate(n + 2, C + 2, 2) && label[k].allocate(n + 2, C + 2, 2) &&
                  state[k].allocate(n + 2, C + 2, 1));
    for (int32_t r = 1; r <= n; ++r)
      for (int32_t c = 1; c <= C; ++c)
        skel[0].row<uint16_t>(r)[c] = skel[1].row<uint16_t>(r)[c] = fast.mask.row<uint8_t>(r)[c] && g() % 3 != 0;
    vec_thin_join(n, C, fast.mask.rows<uint8_t>(), skel[0].rows<uint16_t>(), label[0].rows<uint16_t>(),
                  state[0].rows<uint8_t>(), layers);
    kvt::ref::thin_join(n, C, plain.mask.rows<uint8_t>(), skel[1].rows<uint16_t>(), label[1].rows<uint16_t>(),
                        state[1].rows<uint8_t>(), layers);
    ASSERT_EQ(rows_of<uint16_t>(skel[0], 1, n, 1, C), rows_of<uint16_t>(skel[1], 1, n, 1, C));
  }
  thnblk.axis.reset();
}

}  // namespace
