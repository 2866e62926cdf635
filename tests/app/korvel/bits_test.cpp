// The cell bits of a band: rows taken from cells of 8, 16 and 32 bits, the neighbours of a
// cell, and the visits in scan order, the live ones included; plain rows of bits made from
// bytes and from values.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "korvel/vecbits.h"

namespace {

// A row's set cells as the visit gives them.
std::vector<int32_t> visited(CellBits& b, int32_t r, bool backward) {
  std::vector<int32_t> v;
  if (backward)
    b.backward(r, [&](int32_t c) { v.push_back(c); });
  else
    b.forward(r, [&](int32_t c) { v.push_back(c); });
  return v;
}

template <typename T>
void check_take(std::mt19937& rng, int32_t cols) {
  // Lane values that test the top and the bottom bit of a lane, among others.
  const T special[] = {0, 1, static_cast<T>(T(1) << (8 * sizeof(T) - 1)), static_cast<T>(~T(0)), 2, 0};
  CellBits b;
  ASSERT_TRUE(b.reset(3, cols));
  for (int32_t round = 0; round < 20; ++round) {
    std::vector<T> p(static_cast<size_t>(cols));
    const uint32_t density = 1 + rng() % 4;
    for (T& x : p) x = rng() % 4 < density ? special[rng() % 6] : 0;
    const int32_t c0 = static_cast<int32_t>(rng() % static_cast<uint32_t>(cols));
    const int32_t c1 = c0 + static_cast<int32_t>(rng() % static_cast<uint32_t>(cols - c0));
    b.take(1, p.data(), c0, c1);
    std::vector<int32_t> expect;
    for (int32_t c = c0; c <= c1; ++c)
      if (p[static_cast<size_t>(c)]) expect.push_back(c);
    ASSERT_EQ(visited(b, 1, false), expect) << "cols " << cols << " from " << c0 << " to " << c1;
    for (int32_t c = 0; c < cols; ++c) ASSERT_EQ(b.test(1, c), c >= c0 && c <= c1 && p[static_cast<size_t>(c)] != 0);
    std::reverse(expect.begin(), expect.end());
    ASSERT_EQ(visited(b, 1, true), expect);
  }
}

TEST(KorvelVecBits, RowsTakeTheCellsThatAreNotZero) {
  std::mt19937 rng(11);
  for (int32_t cols : {1, 2, 7, 8, 9, 63, 64, 65, 127, 128, 130, 300}) {
    SCOPED_TRACE(cols);
    check_take<uint8_t>(rng, cols);
    check_take<uint16_t>(rng, cols);
    check_take<uint32_t>(rng, cols);
  }
}

TEST(KorvelVecBits, PlainRowsFromBytesAndValues) {
  std::mt19937 rng(12);
  for (int32_t n : {1, 7, 8, 9, 63, 64, 65, 127, 128, 130, 1001}) {
    SCOPED_TRACE(n);
    const int32_t words = vbits::words_for(n) + 1;
    for (int32_t round = 0; round < 10; ++round) {
      std::vector<uint8_t> bytes(static_cast<size_t>(n));
      std::vector<int32_t> values(static_cast<size_t>(n));
      for (int32_t c = 0; c < n; ++c) {
        const uint32_t r = rng() % 6;
        bytes[static_cast<size_t>(c)] = r == 0 ? 0x80 : r == 1 ? 1 : r == 2 ? 0xff : 0;
        values[static_cast<size_t>(c)] = r == 0 ? -2147483647 : r == 1 ? 0 : r == 2 ? -5 : static_cast<int32_t>(rng());
      }
      std::vector<uint64_t> a(static_cast<size_t>(words), ~uint64_t{0}), b(a);
      vbits::from_bytes(a.data(), words, bytes.data(), n);
      vbits::from_values(b.data(), words, values.data(), n, [](int32_t x) { return x > 0; });
      for (int32_t c = 0; c < 64 * words; ++c) {
        ASSERT_EQ(vbits::test(a.data(), c), c < n && bytes[static_cast<size_t>(c)] != 0) << c;
        ASSERT_EQ(vbits::test(b.data(), c), c < n && values[static_cast<size_t>(c)] > 0) << c;
      }
    }
  }
}

TEST(KorvelVecBits, NeighboursAcrossWordBoundaries) {
  static constexpr int32_t dr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  static constexpr int32_t dc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  std::mt19937 rng(5);
  const int32_t cols = 200;
  CellBits b;
  ASSERT_TRUE(b.reset(4, cols));
  std::vector<std::vector<uint8_t>> cell(4, std::vector<uint8_t>(cols));
  for (auto& row : cell)
    for (auto& x : row) x = rng() % 2;
  for (int32_t r = 0; r < 4; ++r) b.take(r, cell[static_cast<size_t>(r)].data(), 0, cols - 1);
  for (int32_t r = 1; r <= 2; ++r)
    for (int32_t c = 1; c < cols - 1; ++c) {
      uint32_t expect = 0;
      for (int32_t k = 0; k < 8; ++k)
        if (cell[static_cast<size_t>(r + dr[k])][static_cast<size_t>(c + dc[k])]) expect |= 1u << k;
      ASSERT_EQ(b.around(r, c), expect) << r << " " << c;
    }
}

// A live visit also reaches the cells that the visitor sets further on, and never goes back
// to cells it has passed.
TEST(KorvelVecBits, LiveVisitsReachCellsSetOnTheWay) {
  CellBits b;
  ASSERT_TRUE(b.reset(1, 200));
  for (int32_t c : {3, 70, 150}) b.set(0, c);
  std::vector<int32_t> seen;
  b.forward_live(0, [&](int32_t c) {
    seen.push_back(c);
    if (c == 3) b.set(0, 5), b.set(0, 1), b.set(0, 63);      // ahead, behind, ahead in the word
    if (c == 63) b.set(0, 64);                                 // first cell of the next word
    if (c == 70) b.set(0, 69), b.set(0, 199);
  });
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 5, 63, 64, 70, 150, 199}));

  ASSERT_TRUE(b.reset(1, 200));
  for (int32_t c : {190, 100, 10}) b.set(0, c);
  seen.clear();
  b.backward_live(0, [&](int32_t c) {
    seen.push_back(c);
    if (c == 190) b.set(0, 188), b.set(0, 195), b.set(0, 128);
    if (c == 128) b.set(0, 127);
    if (c == 100) b.set(0, 0);
  });
  EXPECT_EQ(seen, (std::vector<int32_t>{190, 188, 128, 127, 100, 10, 0}));
  // A plain visit sees each word as it was when the visit reached it.
  ASSERT_TRUE(b.reset(1, 200));
  b.set(0, 3);
  seen = {};
  b.forward(0, [&](int32_t c) {
    seen.push_back(c);
    if (c == 3) b.set(0, 5), b.set(0, 100);
  });
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 100}));
}

}  // namespace
