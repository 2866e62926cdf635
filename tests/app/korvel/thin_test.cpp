// Thinning: distance map, medial axis, table thinning, the joining of broken pieces; thick
// random lines through the whole vectoriser.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "korvel/vecbits.h"
#include "skeleton.h"
#include "thin_reference.h"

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

// The distance map of a band of n rows (rows 0 and n + 1 the rows next to it) as the sweeps
// make it: the first pass top down, each row against the one above, the second bottom up.
void distances(const kvt::Plane& mask, int32_t n, int32_t C, kvt::Plane& P, kvt::Plane& Q,
               std::vector<std::vector<uint64_t>>& line) {
  const int32_t W = vbits::words_for(C + 2);
  line.assign(static_cast<size_t>(n + 2), std::vector<uint64_t>(static_cast<size_t>(W), 0));
  for (int32_t r = 0; r <= n + 1; ++r)
    for (int32_t c = 0; c <= C + 1; ++c) {
      const bool on = mask.row<uint8_t>(r)[c] != 0;
      if (on) vbits::set(line[r].data(), c);
      P.row<uint16_t>(r)[c] = Q.row<uint16_t>(r)[c] = on ? kDistTop : 0;
    }
  for (int32_t r = 1; r <= n + 1; ++r)
    vec_dist_row(P.row<uint16_t>(r), Q.row<uint16_t>(r), P.row<uint16_t>(r - 1), Q.row<uint16_t>(r - 1), C + 2,
                 line[r].data(), W);
  for (int32_t r = n; r >= 0; --r)
    vec_dist_row(P.row<uint16_t>(r), Q.row<uint16_t>(r), P.row<uint16_t>(r + 1), Q.row<uint16_t>(r + 1), C + 2,
                 line[r].data(), W);
}

const AxisTables& tables() {
  static const std::unique_ptr<AxisTables> t = [] {
    auto x = std::make_unique<AxisTables>();
    vec_axis_build(*x);
    return x;
  }();
  return *t;
}

// The distance vectors of a bar 7 cells wide: rows count off from the long edges, and the
// centre row is 4 rows from the background on both sides.
TEST(KorvelVecThinning, DistanceMapOfABar) {
  const int32_t n = 9, C = 30;
  kvt::Plane mask, P, Q;
  ASSERT_TRUE(mask.allocate(n + 2, C + 2, 1) && P.allocate(n + 2, C + 2, 2) && Q.allocate(n + 2, C + 2, 2));
  for (int32_t r = 2; r <= 8; ++r)
    for (int32_t c = 2; c <= 29; ++c) mask.row<uint8_t>(r)[c] = 1;
  std::vector<std::vector<uint64_t>> line;
  distances(mask, n, C, P, Q, line);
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
  // The medial axis: the centre row with its branches into the corners.
  std::vector<std::vector<uint64_t>> axis(static_cast<size_t>(n + 2),
                                          std::vector<uint64_t>(static_cast<size_t>(vbits::words_for(C + 2))));
  for (int32_t r = 1; r <= n; ++r)
    vec_axis_row(tables(), P.row<uint16_t>(r - 1), Q.row<uint16_t>(r - 1), P.row<uint16_t>(r), Q.row<uint16_t>(r),
                 P.row<uint16_t>(r + 1), Q.row<uint16_t>(r + 1), line[r].data(), vbits::words_for(C + 2),
                 axis[r].data());
  for (int32_t c = 6; c <= 25; ++c) EXPECT_TRUE(vbits::test(axis[5].data(), c)) << c;
  EXPECT_FALSE(vbits::test(axis[4].data(), 15));
  EXPECT_FALSE(vbits::test(axis[6].data(), 15));
}

// A cell whose vector has a component of 31 or more is always on the axis; one 29 from the
// background next to a cell 30 from it is covered by that cell's disc.
TEST(KorvelVecThinning, LongVectorsAreAlwaysOnTheAxis) {
  const int32_t C = 3, W = vbits::words_for(C + 2);
  for (uint16_t depth : {uint16_t{31}, uint16_t{29}}) {
    // Vectors growing by one a row downwards: the middle row is `depth` from the background.
    std::vector<uint16_t> p(C + 2, 0), q[3];
    for (int32_t k = 0; k < 3; ++k) q[k].assign(C + 2, static_cast<uint16_t>(depth + k - 1));
    std::vector<uint64_t> line(static_cast<size_t>(W), 0), axis(static_cast<size_t>(W), 0);
    vbits::set(line.data(), 2);
    vec_axis_row(tables(), p.data(), q[0].data(), p.data(), q[1].data(), p.data(), q[2].data(), line.data(), W,
                 axis.data());
    EXPECT_EQ(vbits::test(axis.data(), 2), depth >= 31) << depth;
  }
}

// Components of 16 bits saturate at 65535, yet the axis is the one that components of 32 bits
// give: a vector that long never takes the place of a shorter one.
TEST(KorvelVecThinning, SixteenBitVectorsGiveTheAxisOfWideOnes) {
  for (const int32_t width : {40, 70, 130}) {
    const int32_t n = width + 4, C = width + 6;
    kvt::Plane mask, P16, Q16, P32, Q32;
    ASSERT_TRUE(mask.allocate(n + 2, C + 2, 1) && P16.allocate(n + 2, C + 2, 2) && Q16.allocate(n + 2, C + 2, 2) &&
                P32.allocate(n + 2, C + 2, 4) && Q32.allocate(n + 2, C + 2, 4));
    for (int32_t r = 1; r <= n; ++r)
      for (int32_t c = 1; c <= C; ++c) mask.row<uint8_t>(r)[c] = (r + c) % 17 != 0;
    kvt::ref::dist_map(mask.rows<uint8_t>(), n, C, P16.rows<uint16_t>(), Q16.rows<uint16_t>());
    kvt::ref::dist_map(mask.rows<uint8_t>(), n, C, P32.rows<uint32_t>(), Q32.rows<uint32_t>());
    kvt::Plane a16, a32;
    ASSERT_TRUE(a16.allocate(n + 2, C + 2, 1) && a32.allocate(n + 2, C + 2, 1));
    kvt::ref::axis_map(P16.rows<uint16_t>(), Q16.rows<uint16_t>(), n, C, a16.rows<uint8_t>());
    kvt::ref::axis_map(P32.rows<uint32_t>(), Q32.rows<uint32_t>(), n, C, a32.rows<uint8_t>());
    for (int32_t r = 1; r <= n; ++r)
      for (int32_t c = 1; c <= C; ++c) ASSERT_EQ(a16.row<uint8_t>(r)[c], a32.row<uint8_t>(r)[c]) << r << " " << c;
  }
}

// A filled gap takes the first value that is not NODATA around it, column by column from the
// left and, in each column, from the row below; with none, it keeps its own. The axis tables
// live only while the sweeps make the axis.
TEST(KorvelVecThinning, FilledCellTakesANeighbourValue) {
  // around: 0 no other value, 1 values around, 2 the background 0 everywhere else.
  for (int around : {0, 1, 2}) {
    // A vertical line with a gap in row 2, column 3 (rows from 0, columns from 1).
    const std::vector<std::string> rows = {"..#..", "..#..", ".....", "..#..", "..#.."};
    std::vector<std::vector<int32_t>> values(5, std::vector<int32_t>(7, around == 2 ? 0 : kVecNodata));
    for (auto& v : values) v[0] = v[6] = kVecNodata;
    if (around == 2)
      for (int32_t g : {0, 1, 3, 4}) values[g][3] = 6;
    values[2][3] = around == 2 ? 0 : 42;
    if (around == 1) {
      values[1][2] = 7;  // column 2, row above
      values[3][2] = 8;  // column 2, row below: first
      values[2][4] = 9;
    }
    for (bool memory : {true, false}) {
      ThinGrid t;
      t.R = 5, t.C = 5, t.distmap = 1, t.item = 1, t.memory = memory;
      t.read_row = [&](int32_t g, uint64_t* bits, int32_t* v) {
        std::memset(bits, 0, 8);
        for (int32_t c = 0; c < 5; ++c)
          if (rows[g][c] == '#') vbits::set(bits, c + 1);
        if (v) std::copy(values[g].begin(), values[g].end(), v);
      };
      vec_thin_grid(t);
      EXPECT_FALSE(thnblk.axis);
      uint64_t bits = 0;
      for (int32_t g = 0; g <= 4; ++g) {
        t.skel.read(g, &bits);
        EXPECT_EQ(bits, uint64_t{1} << 3) << g;
      }
      // Without another value around, the first one found is the cell's own; the background's
      // 0 is passed over for the line's value below.
      std::vector<uint32_t> fill;
      ASSERT_TRUE(t.fills.previous(fill));
      EXPECT_EQ(fill, (std::vector<uint32_t>{2, 3, around == 1 ? 8u : around == 2 ? 6u : 42u}));
      EXPECT_FALSE(t.fills.previous(fill));
    }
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
