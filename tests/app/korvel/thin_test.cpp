// Thinning: distance map, medial axis, table thinning, the joining of broken pieces; the
// property that thick random lines come out one cell wide and connected as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "korvel/vecgrid.h"
#include "korvel/vecthin.h"

namespace {

// Cells of a picture, row-major, 0/1.
struct Picture {
  int32_t rows = 0, cols = 0;
  std::vector<uint8_t> cell;
  Picture(int32_t r, int32_t c) : rows(r), cols(c), cell(static_cast<size_t>(r) * c, 0) {}
  uint8_t& at(int32_t r, int32_t c) { return cell[static_cast<size_t>(r) * cols + c]; }
  uint8_t get(int32_t r, int32_t c) const {
    return r < 0 || c < 0 || r >= rows || c >= cols ? 0 : cell[static_cast<size_t>(r) * cols + c];
  }
};

Picture picture(const std::vector<std::string>& rows) {
  Picture p(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
  for (int32_t r = 0; r < p.rows; ++r)
    for (int32_t c = 0; c < p.cols; ++c) p.at(r, c) = rows[r][c] == '#';
  return p;
}

// Thick random lines: straight strokes of random direction, length and width (3 to 9 cells),
// made of every cell within half the width of the stroke.
Picture thick_lines(int32_t size, int32_t count, uint32_t seed, int32_t max_length) {
  std::mt19937 rng(seed);
  Picture p(size, size);
  for (int32_t k = 0; k < count; ++k) {
    const double w = 3 + static_cast<double>(rng() % 7), h = w / 2;
    const double x1 = rng() % size, y1 = rng() % size;
    const double length = 3 * w + static_cast<double>(rng() % static_cast<uint32_t>(max_length));
    const double angle = static_cast<double>(rng() % 3600) * 3.14159265358979 / 1800;
    const double x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
    const double dx = x2 - x1, dy = y2 - y1, l2 = dx * dx + dy * dy;
    const int32_t r0 = std::max(0, static_cast<int32_t>(std::min(y1, y2) - h - 1));
    const int32_t r1 = std::min(size - 1, static_cast<int32_t>(std::max(y1, y2) + h + 1));
    const int32_t c0 = std::max(0, static_cast<int32_t>(std::min(x1, x2) - h - 1));
    const int32_t c1 = std::min(size - 1, static_cast<int32_t>(std::max(x1, x2) + h + 1));
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) {
        const double t = std::clamp(((c - x1) * dx + (r - y1) * dy) / l2, 0.0, 1.0);
        const double px = x1 + t * dx - c, py = y1 + t * dy - r;
        if (px * px + py * py <= h * h) p.at(r, c) = 1;
      }
  }
  return p;
}

// The small connectivity counter: 8-connected pieces of the set cells, labelled from 1.
struct Pieces {
  int32_t count = 0;
  std::vector<int32_t> label;
};

Pieces pieces_of(const Picture& p) {
  Pieces out;
  out.label.assign(p.cell.size(), 0);
  std::vector<int32_t> stack;
  for (int32_t r = 0; r < p.rows; ++r)
    for (int32_t c = 0; c < p.cols; ++c) {
      const size_t i = static_cast<size_t>(r) * p.cols + c;
      if (!p.cell[i] || out.label[i]) continue;
      out.label[i] = ++out.count;
      stack.assign(1, static_cast<int32_t>(i));
      while (!stack.empty()) {
        const int32_t q = stack.back(), qr = q / p.cols, qc = q % p.cols;
        stack.pop_back();
        for (int32_t dr = -1; dr <= 1; ++dr)
          for (int32_t dc = -1; dc <= 1; ++dc) {
            if (!p.get(qr + dr, qc + dc)) continue;
            const size_t j = static_cast<size_t>(qr + dr) * p.cols + (qc + dc);
            if (!out.label[j]) out.label[j] = out.count, stack.push_back(static_cast<int32_t>(j));
          }
      }
    }
  return out;
}

// Thins a picture as one band (no band above or below).
Picture thin(const Picture& in, int32_t distmap, int32_t variant = 0) {
  const int32_t n = in.rows, C = in.cols;
  Plane mask, mask2, P, Q;
  EXPECT_TRUE(mask.allocate(n + 2, C + 2, 1) && mask2.allocate(n + 2, C + 2, 1) && P.allocate(n + 2, C + 2, 2) &&
              Q.allocate(n + 2, C + 2, 2));
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < C; ++c) mask.row<uint8_t>(r + 1)[c + 1] = in.get(r, c);
  std::vector<uint16_t*> code1(static_cast<size_t>(n) + 2), code2(static_cast<size_t>(n) + 2);
  for (int32_t r = 0; r < n + 2; ++r) code1[r] = P.row<uint16_t>(r), code2[r] = Q.row<uint16_t>(r);
  ThinBand b;
  b.n = n;
  b.C = C;
  b.mask = mask.rows<uint8_t>();
  b.mask2 = mask2.rows<uint8_t>();
  b.P = P.rows<void>();
  b.Q = Q.rows<void>();
  b.code1 = code1.data();
  b.code2 = code2.data();
  b.distmap = distmap;
  b.thin_variant = variant;
  b.rows_after = 0;
  vec_thin_band(b);
  Picture out(n, C);
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < C; ++c) out.at(r, c) = mask.row<uint8_t>(r + 1)[c + 1];
  return out;
}

// Every piece of the input holds exactly one piece of the skeleton, and a skeleton piece
// never reaches into two pieces of the input. Returns the number of input pieces.
int32_t expect_connected_as_before(const Picture& in, const Picture& out) {
  const Pieces a = pieces_of(in), b = pieces_of(out);
  std::vector<int32_t> of_skeleton(static_cast<size_t>(b.count) + 1, 0);
  std::vector<std::set<int32_t>> in_piece(static_cast<size_t>(a.count) + 1);
  int32_t mixed = 0;
  for (size_t i = 0; i < out.cell.size(); ++i) {
    if (!out.cell[i] || !in.cell[i]) continue;
    int32_t& owner = of_skeleton[b.label[i]];
    if (owner == 0) owner = a.label[i];
    if (owner != a.label[i]) ++mixed;
    in_piece[a.label[i]].insert(b.label[i]);
  }
  EXPECT_EQ(mixed, 0) << "a skeleton piece joins pieces of the input";
  int32_t lost = 0, broken = 0;
  for (int32_t k = 1; k <= a.count; ++k) {
    lost += in_piece[k].empty() ? 1 : 0;
    broken += in_piece[k].size() > 1 ? 1 : 0;
  }
  EXPECT_EQ(lost, 0) << "pieces of the input without a skeleton";
  EXPECT_EQ(broken, 0) << "pieces of the input whose skeleton is broken";
  EXPECT_EQ(b.count, a.count);
  return a.count;
}

// One cell wide: cells of two-by-two blocks occur only where at least three lines meet (the
// block's cells and the lines leaving it). Returns the number of such junction blocks.
int32_t expect_one_cell_wide(const Picture& out) {
  Picture block(out.rows, out.cols);
  for (int32_t r = 0; r + 1 < out.rows; ++r)
    for (int32_t c = 0; c + 1 < out.cols; ++c)
      if (out.get(r, c) && out.get(r + 1, c) && out.get(r, c + 1) && out.get(r + 1, c + 1))
        block.at(r, c) = block.at(r + 1, c) = block.at(r, c + 1) = block.at(r + 1, c + 1) = 1;
  const Pieces blobs = pieces_of(block);
  std::vector<std::vector<std::pair<int32_t, int32_t>>> arms(static_cast<size_t>(blobs.count) + 1);
  for (int32_t r = 0; r < out.rows; ++r)
    for (int32_t c = 0; c < out.cols; ++c) {
      if (!block.get(r, c)) continue;
      for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc)
          if (out.get(r + dr, c + dc) && !block.get(r + dr, c + dc))
            arms[blobs.label[static_cast<size_t>(r) * out.cols + c]].push_back({r + dr, c + dc});
    }
  int32_t thick = 0;
  for (int32_t k = 1; k <= blobs.count; ++k) {
    auto& cells = arms[k];
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    // The lines leaving the blob: its outside neighbours grouped by adjacency.
    std::vector<int32_t> group(cells.size(), -1);
    int32_t lines = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (group[i] >= 0) continue;
      group[i] = lines;
      std::vector<size_t> todo{i};
      while (!todo.empty()) {
        const size_t u = todo.back();
        todo.pop_back();
        for (size_t j = 0; j < cells.size(); ++j)
          if (group[j] < 0 && std::abs(cells[u].first - cells[j].first) <= 1 &&
              std::abs(cells[u].second - cells[j].second) <= 1)
            group[j] = lines, todo.push_back(j);
      }
      ++lines;
    }
    if (lines < 3) ++thick;
  }
  EXPECT_EQ(thick, 0) << "lines two cells wide";
  return blobs.count;
}

TEST(Thinning, StraightLinesComeOutUnchanged) {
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

TEST(Thinning, IsolatedCellDisappears) {
  for (int32_t distmap : {0, 1}) {
    const Picture out = thin(picture({".....", ".#...", ".....", "...#.", "....."}), distmap);
    EXPECT_EQ(std::count(out.cell.begin(), out.cell.end(), 1), 0);
  }
}

// The distance vectors of a bar 7 cells wide: rows count off from the long edges, and the
// centre row is 4 rows from the background on both sides.
TEST(Thinning, DistanceMapOfABar) {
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
}

// A cell whose vector has a component of 31 or more is always on the axis, covered or not;
// the same cell 30 from the background is covered by its deeper neighbour.
TEST(Thinning, LongVectorsAreAlwaysOnTheAxis) {
  const int32_t n = 3, C = 3;
  for (uint16_t depth : {uint16_t{31}, uint16_t{30}}) {
    Plane P, Q, axis;
    ASSERT_TRUE(P.allocate(n + 2, C + 2, 2) && Q.allocate(n + 2, C + 2, 2) && axis.allocate(n + 2, C + 2, 1));
    // A column of vectors growing downwards: each cell is covered by the one below it.
    for (int32_t r = 0; r <= n + 1; ++r)
      for (int32_t c = 0; c <= C + 1; ++c) Q.row<uint16_t>(r)[c] = static_cast<uint16_t>(depth + r);
    ASSERT_EQ(vec_axis16(P.rows<uint16_t>(), Q.rows<uint16_t>(), n, C, axis.rows<uint8_t>(), 1), 0);
    EXPECT_EQ(axis.row<uint8_t>(1)[2], depth >= 31 ? 1 : 0) << depth;
  }
  thnblk.axis.reset();
}

// A filled gap takes the first value that is not NODATA around it, column by column from the
// left and, in each column, from the row below; with none, it keeps its own.
TEST(Thinning, FilledCellTakesANeighbourValue) {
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
TEST(Thinning, JoinsPiecesOfOneLine) {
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

// The property: a 5000 x 5000 grid of thick random lines (crossing, touching, branching)
// thins to lines one cell wide, connected exactly as the lines were.
TEST(ThinningProperty, ThickRandomLinesOneCellWideAndConnected) {
  for (int32_t distmap : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "distance map " << distmap);
    const Picture in = thick_lines(5000, 6000, 20261221, 400);
    const Picture out = thin(in, distmap);
    const int32_t count = expect_connected_as_before(in, out);
    EXPECT_GT(count, 100);
    const int32_t junctions = expect_one_cell_wide(out);
    EXPECT_GT(junctions, 0);
  }
}

// Through the whole vectoriser, in one band and in many: the segments join the cells of each
// line and of no other, in sweep order, and never cross.
TEST(StreamProperty, ThickRandomLinesGiveConnectedSegments) {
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
