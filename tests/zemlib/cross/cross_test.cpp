// The crossing test: relation, side and contact point for the ways two segments can lie.
#include <gtest/gtest.h>

#include "cross/cross.h"

namespace {

// Tables of segment pairs are run through CROSS, and smaller checks call CRSCUT and CRSHOR
// directly. Each result is a relation code, a side and a contact point, and all of them are
// compared.
struct CrossCase {
  const char* what;
  double s[8];
  int32_t relation, side;
  double x, y;
};

// The eight numbers are the two ends of segment 1, then those of segment 2. Side -1 puts segment 1
// on the left and 1 puts it on the right. Segments that do not touch give relation 1 and the point
// 0, 0. For a collinear overlap from y 1 to 2 the point is its middle, 1.5.
const CrossCase kCases[] = {
    {"interior crossing", {0, 0, 2, 2, 0, 2, 2, 0}, 4, 0, 1, 1},
    {"shared end point, segment 1 left below", {0, 0, 1, 1, 1, 1, 2, 0}, 6, -1, 1, 1},
    {"parallel verticals, 1 left", {0, 0, 0, 2, 1, 0, 1, 2}, 1, -1, 0, 0},
    {"parallel verticals, 1 right", {1, 0, 1, 2, 0, 0, 0, 2}, 1, 1, 0, 0},
    {"horizontal crossed by vertical", {0, 1, 4, 1, 2, 0, 2, 3}, 4, 0, 2, 1},
    {"vertical crossing horizontal (roles swapped)", {2, 0, 2, 3, 0, 1, 4, 1}, 4, 0, 2, 1},
    {"collinear overlap", {0, 0, 0, 2, 0, 1, 0, 3}, 5, 0, 0, 1.5},
    {"y ranges apart", {0, 0, 1, 1, 0, 2, 1, 3}, 1, 0, 0, 0},
    {"end of 2 inside 1 (T from above)", {0, 0, 4, 4, 0, 4, 2, 2}, 2, 1, 2, 2},
    {"end of 1 inside 2", {0, 4, 2, 2, 0, 0, 4, 4}, 3, -1, 2, 2},
    {"one above the other, touching at a point", {0, 2, 1, 1, 1, 1, 3, 0}, 6, 0, 1, 1},
    {"one above the other, apart in x", {0, 2, 1, 1, 2, 1, 3, 0}, 1, -1, 0, 0},
    {"horizontal touching the upper end of another", {0, 1, 2, 1, 1, 1, 1, 0}, 2, 0, 1, 1},
    {"horizontal ending on another's interior", {0, 1, 1, 1, 1, 2, 1, 0}, 3, -1, 1, 1},
    {"horizontal left of another", {0, 1, 1, 1, 2, 2, 3, 0}, 1, -1, 0, 0},
    {"two horizontals overlapping (x: middle of segment 1)", {0, 1, 2, 1, 1, 1, 3, 1}, 5, 0, 1, 1},
    {"two horizontals end to end", {0, 1, 1, 1, 1, 1, 3, 1}, 6, -1, 0.5, 1},
    {"order of the given ends does not matter", {2, 2, 0, 0, 2, 0, 0, 2}, 4, 0, 1, 1},
};

TEST(ZemlibCross, Cases) {
  for (const CrossCase& c : kCases) {
    // Starting values that no case expects show that CROSS sets its results even without contact.
    double x = -7, y = -7;
    int32_t side = 9;
    int32_t r = CROSS(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7], x, y, side);
    EXPECT_EQ(r, c.relation) << c.what;
    EXPECT_EQ(side, c.side) << c.what;
    EXPECT_DOUBLE_EQ(x, c.x) << c.what;
    EXPECT_DOUBLE_EQ(y, c.y) << c.what;
  }
}

// The first point is moved in place to the given y: from 0,4 towards 4,0, y = 1 lies three
// quarters along, so x becomes 3.
TEST(ZemlibCross, CutMovesAlongTheSegment) {
  double xa = 0, ya = 4;
  CRSCUT(xa, ya, 4, 0, 1);
  EXPECT_DOUBLE_EQ(xa, 3);
  EXPECT_DOUBLE_EQ(ya, 1);
  double xv = 2, yv = 4;  // vertical: x stays
  CRSCUT(xv, yv, 2, 0, 3);
  EXPECT_DOUBLE_EQ(xv, 2);
  EXPECT_DOUBLE_EQ(yv, 3);
}

// The piece runs from l to r at y = 1. The other segment is taken where it meets that height: from
// 5,0 to 7,2 this is x = 6, beyond r = 4, so the piece is on the left.
TEST(ZemlibCross, HorizontalAgainstOther) {
  struct {
    double l, r, lower[2], upper[2];
    double xp;
    int32_t side, relation;
  } cases[] = {
      {0, 4, {-1, 0}, {-1, 2}, -1, 1, 1},  // other left of the piece
      {0, 4, {0, 0}, {0, 2}, 0, 1, 3},     // through the left end
      {0, 4, {2, 1}, {2, 3}, 2, 0, 2},     // other's lower end on the piece
      {0, 4, {2, -1}, {2, 1}, 2, 0, 2},    // other's upper end on the piece
      {0, 4, {4, 1}, {4, 3}, 4, -1, 6},    // ends meet at the right end
      {0, 4, {5, 0}, {7, 2}, 6, -1, 1},    // right of the piece
      {0, 4, {1, 1}, {3, 1}, 2, 0, 5},     // horizontal too: overlap, middle x
  };
  for (auto& c : cases) {
    double xp = 0;
    int32_t side = 9, rel = 0;
    CRSHOR(c.l, c.r, 1, c.lower, c.upper, xp, side, rel);
    EXPECT_DOUBLE_EQ(xp, c.xp);
    EXPECT_EQ(side, c.side);
    EXPECT_EQ(rel, c.relation);
  }
}

}  // namespace
