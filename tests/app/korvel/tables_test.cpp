// The thinning's tables: medial-axis look-up tables, pattern classes, pass tables.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "korvel/vecthin.h"

namespace {

struct AxisRow {
  int p, q;      // key
  int ea, eb;    // edge pair
  int da, db;    // diagonal pair
};

// The rows the tables are known by. The diagonal pairs of the keys (2, 0) and (3, 0) follow
// the listed rows, (0, 0), not the rule's (0, 1) and (0, 2): see DiagonalOfStraightKeys.
const AxisRow kKnownRows[] = {
    {1, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 0}, {2, 0, 0, 1, 0, 0}, {2, 1, 1, 1, 0, 1}, {2, 2, 0, 2, 1, 1},
    {3, 0, 0, 2, 0, 0}, {3, 1, 1, 2, 0, 2}, {3, 2, 2, 2, 1, 2}, {4, 0, 0, 3, 2, 2}, {4, 1, 1, 3, 2, 2},
    {3, 3, 2, 3, 2, 2}, {4, 3, 0, 4, 2, 3}, {5, 0, 0, 4, 2, 3}, {30, 0, 0, 29, 17, 23},
};

class KorvelVecAxisTables : public ::testing::Test {
 protected:
  void SetUp() override { vec_axis_build(t); }
  AxisTables t;
};

TEST_F(KorvelVecAxisTables, KnownRows) {
  for (const AxisRow& r : kKnownRows) {
    SCOPED_TRACE(testing::Message() << "key (" << r.p << ", " << r.q << ")");
    EXPECT_EQ(t.ea[r.p][r.q], r.ea);
    EXPECT_EQ(t.eb[r.p][r.q], r.eb);
    EXPECT_EQ(t.da[r.p][r.q], r.da);
    EXPECT_EQ(t.db[r.p][r.q], r.db);
  }
}

TEST_F(KorvelVecAxisTables, KeysAreThe378VectorsUpToLength30AndTablesAreSymmetric) {
  int keys = 0;
  for (int p = 0; p < kAxisSize; ++p)
    for (int q = 0; q < kAxisSize; ++q) {
      const int r2 = p * p + q * q;
      const bool key = r2 >= 1 && r2 <= kAxisKeyMax;
      SCOPED_TRACE(testing::Message() << "(" << p << ", " << q << ")");
      EXPECT_EQ(t.ea[p][q] >= 0, key);
      EXPECT_EQ(t.ea[p][q], t.ea[q][p]);
      EXPECT_EQ(t.eb[p][q], t.eb[q][p]);
      EXPECT_EQ(t.da[p][q], t.da[q][p]);
      EXPECT_EQ(t.db[p][q], t.db[q][p]);
      if (!key) {
        EXPECT_EQ(t.eb[p][q], -1);
        EXPECT_EQ(t.da[p][q], -1);
        EXPECT_EQ(t.db[p][q], -1);
      }
      if (key && p >= q) ++keys;
    }
  EXPECT_EQ(keys, 378);
}

// Every entry is a covered disc: moved by one step, all offsets inside it stay inside the
// key's disc; and it is the largest such listed length. A covered vector is listed smaller
// component first, and it is shorter than its key.
TEST_F(KorvelVecAxisTables, EntriesFollowTheCoveringRule) {
  std::set<int> listed = {0};
  for (int p = 0; p <= 30; ++p)
    for (int q = 0; q <= p; ++q)
      if (p * p + q * q <= kAxisKeyMax) listed.insert(p * p + q * q);
  auto inside = [](int r2, int key2, int sx, int sy) {
    for (int x = -31; x <= 31; ++x)
      for (int y = -31; y <= 31; ++y)
        if (x * x + y * y < r2 && (x + sx) * (x + sx) + (y + sy) * (y + sy) >= key2) return false;
    return true;
  };
  for (int p = 1; p <= 30; ++p)
    for (int q = 0; q <= p; ++q) {
      const int key2 = p * p + q * q;
      if (key2 > kAxisKeyMax) continue;
      SCOPED_TRACE(testing::Message() << "key (" << p << ", " << q << ")");
      const int pairs[2][2] = {{t.ea[p][q], t.eb[p][q]}, {t.da[p][q], t.db[p][q]}};
      for (int k = 0; k < 2; ++k) {
        if (k == 1 && q == 0 && (p == 2 || p == 3)) continue;  // listed rows, see below
        const int a = pairs[k][0], b = pairs[k][1];
        const int sx = 1, sy = k;
        EXPECT_LE(a, b);
        const int r2 = a * a + b * b;
        EXPECT_LT(r2, key2);
        EXPECT_TRUE(inside(r2, key2, sx, sy));
        auto next = listed.upper_bound(r2);
        if (next != listed.end()) {
          EXPECT_FALSE(inside(*next, key2, sx, sy)) << "next " << *next;
        }
      }
    }
}

// Of several vectors of the covered length, the one nearest to an axis is chosen: 841 is
// 29^2 and 20^2 + 21^2, and the key (30, 0) covers (0, 29) one axis step away.
TEST_F(KorvelVecAxisTables, ChoosesTheVectorNearestToAnAxis) {
  EXPECT_EQ(t.ea[30][0], 0);
  EXPECT_EQ(t.eb[30][0], 29);
  // 25 = 5^2 = 3^2 + 4^2: the key (6, 0) covers (0, 5).
  EXPECT_EQ(t.ea[6][0], 0);
  EXPECT_EQ(t.eb[6][0], 5);
}

// The rule would let (2, 0) and (3, 0) cover (0, 1) and (0, 2) one diagonal step away; the
// listed rows cover nothing there (the entry (0, 0) matches no cell that is tested), which
// keeps more axis cells next to straight edges.
TEST_F(KorvelVecAxisTables, DiagonalOfStraightKeys) {
  for (int p : {2, 3}) {
    EXPECT_EQ(t.da[p][0], 0);
    EXPECT_EQ(t.db[p][0], 0);
  }
}

TEST(KorvelVecPatternClasses, PartitionTheCodesInto49ClassesClosedUnderQuarterTurns) {
  std::vector<int> size(50, 0);
  for (int code = 0; code < 256; ++code) {
    const int k = vec_pattern_class(code);
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 49);
    ++size[k];
    // A quarter turn moves every neighbour two places on (bits NE, E, SE, S, SW, W, NW, N).
    const int turned = ((code << 2) | (code >> 6)) & 0xff;
    EXPECT_EQ(vec_pattern_class(turned), k) << "code " << code;
  }
  for (int k = 1; k <= 49; ++k) EXPECT_GT(size[k], 0) << "class " << k;
  const struct {
    int code, cls;
  } samples[] = {{0, 1},   {128, 2},  {1, 3},    {129, 4},  {136, 8},  {34, 8},  {17, 9},   {68, 9},
                 {40, 6},  {14, 15},  {224, 15}, {199, 40}, {170, 31}, {85, 32}, {187, 45}, {255, 49}};
  for (const auto& s : samples) EXPECT_EQ(vec_pattern_class(s.code), s.cls) << "code " << s.code;
  EXPECT_EQ(vec_pattern_class(-1), 0);
  EXPECT_EQ(vec_pattern_class(256), 0);
}

std::set<int> classes_of(const uint8_t table[256]) {
  std::set<int> s;
  for (int code = 0; code < 256; ++code)
    if (table[code]) s.insert(vec_pattern_class(code));
  // A table takes whole classes.
  for (int code = 0; code < 256; ++code)
    if (s.count(vec_pattern_class(code))) {
      EXPECT_TRUE(table[code]) << "code " << code;
    }
  return s;
}

TEST(KorvelVecPassTables, ClassesByVariant) {
  uint8_t t[256];
  const std::set<int> fill0 = {5,  8,  9,  11, 13, 17, 18, 19, 21, 22, 23, 24, 25, 27, 28,
                               30, 31, 32, 33, 34, 35, 38, 39, 41, 42, 43, 45, 47, 48, 49};
  const std::set<int> peel = {1, 14, 15, 20, 39, 40};
  const std::set<int> final0 = {1, 6, 10, 14, 15, 16, 20, 21, 23, 26, 33, 34, 37, 39, 40, 41, 42};
  vec_pass_table(kPassFill, 0, t);
  EXPECT_EQ(classes_of(t), fill0);
  vec_pass_table(kPassPeel, 0, t);
  EXPECT_EQ(classes_of(t), peel);
  vec_pass_table(kPassFinal, 0, t);
  EXPECT_EQ(classes_of(t), final0);

  // The variant adds classes 16 and 37 to the fill table and drops 16, 21, 23 and 37 from the
  // final one; the peel table stays.
  std::set<int> fill1 = fill0, final1 = final0;
  fill1.insert({16, 37});
  for (int k : {16, 21, 23, 37}) final1.erase(k);
  vec_pass_table(kPassFill, 1, t);
  EXPECT_EQ(classes_of(t), fill1);
  vec_pass_table(kPassPeel, 7, t);
  EXPECT_EQ(classes_of(t), peel);
  vec_pass_table(kPassFinal, 7, t);
  EXPECT_EQ(classes_of(t), final1);
}

// The line shapes of the thinning: inner cells of a straight line are of classes 8 or 9, its
// ends of classes 2 or 3, and none of them is peeled; an isolated cell (class 1) is.
TEST(KorvelVecPassTables, StraightLinesAreNotPeeled) {
  uint8_t peel[256], last[256];
  for (int variant : {0, 1}) {
    vec_pass_table(kPassPeel, variant, peel);
    vec_pass_table(kPassFinal, variant, last);
    for (int code : {136, 34, 17, 68, 128, 2, 8, 32, 1, 4, 16, 64}) {
      EXPECT_FALSE(peel[code]) << code;
      EXPECT_FALSE(last[code]) << code;
    }
    EXPECT_TRUE(peel[0]);
  }
}

}  // namespace
