// Thinning: distance map, medial axis, table thinning, the joining of broken pieces; thick
// random lines through the whole vectoriser.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "skeleton.h"

namespace {

using kvt::expect_connected_as_before;
using kvt::expect_one_cell_wide;
using kvt::Picture;
using kvt::picture;
using kvt::Pieces;
using kvt::pieces_of;
using kvt::thick_lines;
using kvt::thin;

TEST(KorvelVecThinning, StraightLinesComeOutUnchanged) {
  const std::vector<std::vector<std::string>> lines = {
      {".......", ".#####.", "......."},
      {"...", ".#.", ".#.", ".#.", ".#.", "..."},
      {"......", ".#....", "..#...", "...#..", "....#.", "......"},
      {"......", "....#.", "...#..", "..#...", ".#....", "......"}};
  for (const auto& rows : lines)
    for (int32_t distmap : {0, 1})
      for (int32_t variant : {0, 1}) {
        const Picture in = picture(rows);
        EXPECT_EQ(thin(in, distmap, variant).cell, in.cell) << rows[1] << " distmap " << distmap;
      }
}

TEST(KorvelVecThinning, IsolatedCellDisappears) {
  for (int32_t distmap : {0, 1}) {
    const Picture out = thin(picture({".....", ".#...", ".....", "...#.", "....."}), distmap);
    EXPECT_EQ(std::count(out.cell.begin(), out.cell.end(), 1), 0);
  }
}

// The distance vectors of a bar 7 cells wide: rows count off from the long edges, and the
// centre row is 4 rows from the background on both sides.
TEST(KorvelVecThinning, DistanceMapOfABar) {
  const int32_t n = 9, C = 30;
  Plane mask, P, Q;
  ASSERT_TRUE(mask.allocate(n + 2, C + 2, 1) && P.allocate(n + 2, C + 2, 2) && Q.allocate(n + 2, C + 2, 2));
  for (int32_t r = 2; r <= 8; ++r)
    for (int32_t c = 2; c <= 29; ++c) mask.row<uint8_t>(r)[c] = 1;
  vec_dist16(mask.rows<uint8_t>(), n, C, P.rows<uint16_t>(), Q.rows<uint16_t>());
  for (int32_t r = 0; r <= n + 1; ++r) {
    const int32_t depth = r >= 2 && r <= 8 ? std::min(r - 1, 9 - r) : 0;
    SCOPED_TRACE(testing::Message() << "row " << r);
    EXPECT_EQ(P.row<uint16_t>(r)[15], 0);
    EXPECT_EQ(Q.row<uint16_t>(r)[15], depth);
  }
  // Near the short edge the column distance counts.
  EXPECT_EQ(P.row<uint16_t>(5)[2], 1);
  EXPECT_EQ(Q.row<uint16_t>(5)[2], 0);
  EXPECT_EQ(P.row<uint16_t>(5)[4], 3);
  // The 32-bit form gives the same vectors.
  Plane P32, Q32;
  ASSERT_TRUE(P32.allocate(n + 2, C + 2, 4) && Q32.allocate(n + 2, C + 2, 4));
  vec_dist32(mask.rows<uint8_t>(), n, C, P32.rows<uint32_t>(), Q32.rows<uint32_t>());
  for (int32_t r = 0; r <= n + 1; ++r)
    for (int32_t c = 0; c <= C + 1; ++c) {
      EXPECT_EQ(P32.row<uint32_t>(r)[c], P.row<uint16_t>(r)[c]);
      EXPECT_EQ(Q32.row<uint32_t>(r)[c], Q.row<uint16_t>(r)[c]);
    }
  // And the same medial axis: the centre row with its branches into the corners.
  Plane axis16, axis32;
  ASSERT_TRUE(axis16.allocate(n + 2, C + 2, 1) && axis32.allocate(n + 2, C + 2, 1));
  ASSERT_EQ(vec_axis16(P.rows<uint16_t>(), Q.rows<uint16_t>(), n, C, axis16.rows<uint8_t>(), 1), 0);
  ASSERT_EQ(vec_axis32(P32.rows<uint32_t>(), Q32.rows<uint32_t>(), n, C, axis32.rows<uint8_t>(), 0), 0);
  for (int32_t r = 1; r <= n; ++r)
    for (int32_t c = 1; c <= C; ++c) EXPECT_EQ(axis16.row<uint8_t>(r)[c], axis32.row<uint8_t>(r)[c]);
  for (int32_t c = 6; c <= 25; ++c) EXPECT_EQ(axis16.row<uint8_t>(5)[c], 1) << c;
  EXPECT_EQ(axis16.row<uint8_t>(4)[15], 0);
  EXPECT_EQ(axis16.row<uint8_t>(6)[15], 0);
  EXPECT_FALSE(thnblk.axis) << "tables kept after the last band";
}

// A cell whose vector has a component of 31 or more is always on the axis; one 29 from the
// background next to a cell 30 from it is covered by that cell's disc.
TEST(KorvelVecThinning, LongVectorsAreAlwaysOnTheAxis) {
  const int32_t n = 3, C = 3;
  for (uint16_t depth : {uint16_t{31}, uint16_t{29}}) {
    Plane P, Q, axis;
    ASSERT_TRUE(P.allocate(n + 2, C + 2, 2) && Q.allocate(n + 2, C + 2, 2) && axis.allocate(n + 2, C + 2, 1));
    // Vectors growing by one a row downwards: row 1 is `depth` from the background.
    for (int32_t r = 0; r <= n + 1; ++r)
      for (int32_t c = 0; c <= C + 1; ++c) Q.row<uint16_t>(r)[c] = static_cast<uint16_t>(depth + r - 1);
    ASSERT_EQ(vec_axis16(P.rows<uint16_t>(), Q.rows<uint16_t>(), n, C, axis.rows<uint8_t>(), 1), 0);
    EXPECT_EQ(axis.row<uint8_t>(1)[2], depth >= 31 ? 1 : 0) << depth;
  }
  thnblk.axis.reset();
}

// A filled gap takes the first value that is not NODATA around it, column by column from the
// left and, in each column, from the row below; with none, it keeps its own.
TEST(KorvelVecThinning, FilledCellTakesANeighbourValue) {
  for (bool any : {true, false}) {
    const int32_t n = 5, C = 5;
    Plane P, Q, values;
    ASSERT_TRUE(P.allocate(n + 2, C + 2, 2) && Q.allocate(n + 2, C + 2, 2) && values.allocate(n + 2, C + 2, 4));
    for (int32_t r = 0; r <= n + 1; ++r)
      for (int32_t c = 0; c <= C + 1; ++c) values.row<int32_t>(r)[c] = kVecNodata;
    // A vertical line of axis cells with a gap at (3, 3).
    P.row<uint16_t>(1)[3] = P.row<uint16_t>(2)[3] = P.row<uint16_t>(4)[3] = P.row<uint16_t>(5)[3] = 1;
    values.row<int32_t>(3)[3] = 42;
    if (any) {
      values.row<int32_t>(2)[2] = 7;  // column 2, row above
      values.row<int32_t>(4)[2] = 8;  // column 2, row below: first
      values.row<int32_t>(3)[4] = 9;
    }
    vec_thin_table(n, C, P.rows<uint16_t>(), Q.rows<uint16_t>(), values.rows<int32_t>(), 1, 0);
    for (int32_t r = 1; r <= 5; ++r) EXPECT_EQ(Q.row<uint16_t>(r)[3], 1) << r;
    EXPECT_EQ(values.row<int32_t>(3)[3], any ? 8 : 42);
  }
}

// Where a line branches off a thick line, the medial axis and its filling leave the branch
// apart from the line; the thinning joins the pieces through the line's cells.
TEST(KorvelVecThinning, JoinsPiecesOfOneLine) {
  const Picture in = picture({"....................", ".#..................", "###.................",
                              ".##.................", ".##..............###", ".##.........########",
                              ".##.....############", ".##....#############", ".##....#############",
                              ".##....##########...", ".##..#..####........", ".#######............",
                              "..######............", "..#######...........", ".#######............",
                              "########............", "#######.............", "######..............",
                              "#####...............", "#####..............."});
  const Picture out = thin(in, 1);
  EXPECT_EQ(expect_connected_as_before(in, out), 1);
  expect_one_cell_wide(out);
}

// Through the whole vectoriser, in one band and in many: the segments join the cells of each
// line and of no other, in sweep order, and never cross.
TEST(KorvelVecStreamProperty, ThickRandomLinesGiveConnectedSegments) {
  const Picture in = thick_lines(300, 40, 7, 120);
  kvt::ScratchDir dir;
  std::vector<int32_t> values(in.cell.begin(), in.cell.end());
  kvt::write_grid(dir / "g", in.rows, in.cols, values);
  const int32_t expected = pieces_of(in).count;
  for (const char* budget : {"", "300000"}) {
    SCOPED_TRACE(testing::Message() << "budget " << budget);
    const kvt::Run run = kvt::vecdump({"--thin", dir / "g"}, budget);
    ASSERT_EQ(run.exit_value, 0);
    EXPECT_EQ(std::string(budget).empty(), run.out.find("--- Band 2") == std::string::npos);
    const std::vector<kvt::Segment> segs = kvt::segments_of(run.out);
    std::map<std::pair<double, double>, int32_t> id;
    std::vector<int32_t> parent;
    std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> edges;
    auto node = [&](const double* p) {
      auto [it, added] = id.emplace(std::make_pair(p[0], p[1]), static_cast<int32_t>(parent.size()));
      if (added) parent.push_back(it->second);
      return it->second;
    };
    auto find = [&](int32_t x) {
      while (parent[x] != x) x = parent[x] = parent[parent[x]];
      return x;
    };
    for (size_t i = 0; i < segs.size(); ++i) {
      const kvt::Segment& s = segs[i];
      if (i > 0) {
        const double* p = segs[i - 1].from;
        EXPECT_FALSE(s.from[1] > p[1] || (s.from[1] == p[1] && s.from[0] < p[0])) << "order at " << i;
      }
      const int32_t a = find(node(s.from)), b = find(node(s.to));
      if (a != b) parent[a] = b;
      edges.insert({{s.from[0], s.from[1]}, {s.to[0], s.to[1]}});
    }
    // Two diagonals of one block of four cells would cross without a shared point.
    int32_t crossings = 0;
    for (const kvt::Segment& s : segs)
      if (s.to[0] - s.from[0] == 1 && s.from[1] - s.to[1] == 1 &&
          edges.count({{s.from[0] + 1, s.from[1]}, {s.from[0], s.to[1]}}))
        ++crossings;
    EXPECT_EQ(crossings, 0);
    // The pieces of the segments, by the line they run in (cell centres only).
    std::map<int32_t, std::set<int32_t>> lines_of_piece;
    const Pieces pieces = pieces_of(in);
    for (const auto& [p, k] : id) {
      const double c = p.first - 0.5, r = in.rows - 0.5 - p.second;
      if (c != static_cast<int32_t>(c) || r != static_cast<int32_t>(r)) continue;
      ASSERT_TRUE(c >= 0 && c < in.cols && r >= 0 && r < in.rows);
      const int32_t label = pieces.label[static_cast<size_t>(r) * in.cols + static_cast<int32_t>(c)];
      if (label) lines_of_piece[find(k)].insert(label);
    }
    std::set<int32_t> seen;
    for (const auto& [piece, lines] : lines_of_piece) {
      EXPECT_EQ(lines.size(), 1u) << "segments join two lines";
      seen.insert(lines.begin(), lines.end());
    }
    EXPECT_EQ(static_cast<int32_t>(lines_of_piece.size()), expected) << "lines broken into pieces";
    EXPECT_EQ(static_cast<int32_t>(seen.size()), expected) << "lines without segments";
  }
}

}  // namespace
