// The vectoriser's segment stream, as vecdump prints it, for a table of grids; the messages
// that end the command, in a child process; the stream's words as the builder takes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build/bldwrk.h"
#include "fixture.h"
#include "korvel/inprtn.h"
#include "korvel/rdgrid.h"
#include "korvel/vecgrid.h"
#include "recorder.h"

namespace {

using kvt::Segment;

const char* const kNothin = "Vectorizing...\n";
const char* const kThin = "Thinning...\nVectorizing...\n";

// The whole output of a run that ends well: its messages, the header, the segments.
std::string ok(const std::string& messages, const std::string& segments, int count, double cell = 1) {
  std::ostringstream s;
  s << messages << "cellsize " << cell << " valuetype 1\n" << segments << "segments " << count
    << "\ncompletion: AOK\n";
  return s.str();
}

bool before(const double* p, const double* q) { return p[1] > q[1] || (p[1] == q[1] && p[0] < q[0]); }

// Every segment runs from its earlier end to its later one, the stream is in sweep order of
// the near points, and the sequence numbers count from 0.
void expect_sweep_order(const std::vector<Segment>& segs) {
  for (size_t i = 0; i < segs.size(); ++i) {
    EXPECT_TRUE(before(segs[i].from, segs[i].to)) << "segment " << i;
    EXPECT_EQ(segs[i].sequence, static_cast<int>(i));
    if (i > 0) {
      EXPECT_FALSE(before(segs[i].from, segs[i - 1].from)) << "segment " << i << " starts before the one ahead";
    }
  }
}

// Connected pieces of the segments as a graph of their end points.
int pieces(const std::vector<Segment>& segs) {
  std::map<std::pair<double, double>, int> id;
  std::vector<int> parent;
  auto node = [&](const double* p) {
    auto [it, added] = id.emplace(std::make_pair(p[0], p[1]), static_cast<int>(parent.size()));
    if (added) parent.push_back(it->second);
    return it->second;
  };
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (const Segment& s : segs) {
    int a = find(node(s.from)), b = find(node(s.to));
    if (a != b) parent[a] = b;
  }
  std::set<int> roots;
  for (size_t i = 0; i < parent.size(); ++i) roots.insert(find(static_cast<int>(i)));
  return static_cast<int>(roots.size());
}

std::string read_data(const std::string& name) {
  std::ifstream in(std::string(KORVEL_TEST_DATA) + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct StreamCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<std::string> options;
  std::string expected;  // the whole output, or "@file" for a file under data/
};

const std::string kHorizontal = "1.5 1.5 2.5 1.5 0 0\n2.5 1.5 3.5 1.5 0 1\n";
const std::string kVertical = "2.5 3.5 2.5 2.5 0 0\n2.5 2.5 2.5 1.5 0 1\n";
const std::string kDiagonal = "1.5 3.5 2.5 2.5 0 0\n2.5 2.5 3.5 1.5 0 1\n";
const std::string kAntiDiagonal = "3.5 3.5 2.5 2.5 0 0\n2.5 2.5 1.5 1.5 0 1\n";
// The corner cell (3.5, 3.5) drops out: the line turns diagonally.
const std::string kCorner = "1.5 3.5 2.5 3.5 0 0\n2.5 3.5 3.5 2.5 0 1\n3.5 2.5 3.5 1.5 0 2\n";
// A staircase of two-cell steps: the inner corner cells drop out, the line runs diagonally from
// its first cell to its last.
const std::string kStaircase =
    "1.5 5.5 2.5 4.5 0 0\n2.5 4.5 3.5 3.5 0 1\n3.5 3.5 4.5 2.5 0 2\n4.5 2.5 5.5 1.5 0 3\n5.5 1.5 6.5 1.5 0 4\n";
// Four segments meet at the block's centre, a cell corner.
const std::string kBlock = "1.5 2.5 2 2 0 0\n2.5 2.5 2 2 0 1\n2 2 2.5 1.5 0 2\n2 2 1.5 1.5 0 3\n";
// A two-by-two junction with four arms: each arm ends at a block cell, the block's cells meet
// at its centre (3, 3).
const std::string kJunction =
    "1.5 4.5 2.5 3.5 0 0\n4.5 4.5 3.5 3.5 0 1\n2.5 3.5 3 3 0 2\n3.5 3.5 3 3 0 3\n"
    "3 3 3.5 2.5 0 4\n3 3 2.5 2.5 0 5\n2.5 2.5 1.5 1.5 0 6\n3.5 2.5 4.5 1.5 0 7\n";

const std::vector<std::string> kHorizontalRows = {".....", ".###.", "....."};
const std::vector<std::string> kVerticalRows = {".....", "..#..", "..#..", "..#..", "....."};
const std::vector<std::string> kDiagonalRows = {".....", ".#...", "..#..", "...#.", "....."};
const std::vector<std::string> kAntiDiagonalRows = {".....", "...#.", "..#..", ".#...", "....."};
const std::vector<std::string> kCornerRows = {".....", ".###.", "...#.", "...#.", "....."};
const std::vector<std::string> kStaircaseRows = {"........", ".##.....", "..##....", "...##...",
                                                  "....##..", ".....##.", "........"};
const std::vector<std::string> kBlockRows = {"....", ".##.", ".##.", "...."};
const std::vector<std::string> kJunctionRows = {"......", ".#..#.", "..##..", "..##..", ".#..#.", "......"};

std::vector<std::string> bar(int width, int length, int margin) {
  const std::string blank(static_cast<size_t>(length + 2 * margin), '.');
  std::vector<std::string> rows(static_cast<size_t>(margin), blank);
  for (int i = 0; i < width; ++i)
    rows.push_back(std::string(static_cast<size_t>(margin), '.') + std::string(static_cast<size_t>(length), '#') +
                   std::string(static_cast<size_t>(margin), '.'));
  for (int i = 0; i < margin; ++i) rows.push_back(blank);
  return rows;
}

std::vector<StreamCase> stream_cases() {
  return {
      {"horizontal", kHorizontalRows, {}, ok(kNothin, kHorizontal, 2)},
      {"horizontal_thin", kHorizontalRows, {"--thin"}, ok(kThin, kHorizontal, 2)},
      {"vertical", kVerticalRows, {}, ok(kNothin, kVertical, 2)},
      {"vertical_thin", kVerticalRows, {"--thin"}, ok(kThin, kVertical, 2)},
      {"diagonal", kDiagonalRows, {}, ok(kNothin, kDiagonal, 2)},
      {"diagonal_thin", kDiagonalRows, {"--thin"}, ok(kThin, kDiagonal, 2)},
      {"anti_diagonal", kAntiDiagonalRows, {}, ok(kNothin, kAntiDiagonal, 2)},
      {"anti_diagonal_thin", kAntiDiagonalRows, {"--thin", "--variant", "1"}, ok(kThin, kAntiDiagonal, 2)},
      {"corner", kCornerRows, {}, ok(kNothin, kCorner, 3)},
      // With THIN the final pass already takes the corner cell off.
      {"corner_thin", kCornerRows, {"--thin"}, ok(kThin, kCorner, 3)},
      // Ten cells, each step four-connected: one line from end to end.
      {"staircase", kStaircaseRows, {}, ok(kNothin, kStaircase, 5)},
      {"block", kBlockRows, {}, ok(kNothin, kBlock, 4)},
      // THIN peels a lone block down to one diagonal.
      {"block_thin", kBlockRows, {"--thin"}, ok(kThin, "2.5 2.5 1.5 1.5 0 0\n", 1)},
      {"junction", kJunctionRows, {}, ok(kNothin, kJunction, 8)},
      {"junction_thin", kJunctionRows, {"--thin"}, ok(kThin, kJunction, 8)},
      // A lone cell makes no segment, and a filter without THIN does nothing.
      {"isolated_cell", {"...", ".#.", "..."}, {"--filter"}, ok(kNothin, "", 0)},
      {"isolated_cell_thin", {"...", ".#.", "..."}, {"--thin"}, ok(kThin, "", 0)},
      // Thickness: fewer than 3 cells peel without the distance map (same result on a line);
      // more than 60 cells only warn.
      {"thin_without_distance_map", kHorizontalRows, {"--thin", "--thickness", "2"}, ok(kThin, kHorizontal, 2)},
      {"thickness_60", kHorizontalRows, {"--thickness", "60"}, ok(kNothin, kHorizontal, 2)},
      {"thickness_70",
       kHorizontalRows,
       {"--thin", "--thickness", "70"},
       ok("WARNING: The programs may not run well with max_thickness>60 cells\n" + std::string(kThin), kHorizontal,
          2)},
      // Values: the own value of the scanned cell; negative values are background unless
      // every cell that is not NODATA is a line cell.
      {"values", {".....", ".567.", "....."}, {"--item"}, ok(kNothin, "1.5 1.5 2.5 1.5 5 0\n2.5 1.5 3.5 1.5 6 1\n", 2)},
      {"negative_values_background", {"-----", "n5n0-", "-----"}, {"--item"}, ok(kNothin, "", 0)},
      {"all_cells",
       {"-----", "n5n0-", "-----"},
       {"--all", "--item"},
       ok(kNothin, "0.5 1.5 1.5 1.5 -3 0\n1.5 1.5 2.5 1.5 5 1\n2.5 1.5 3.5 1.5 -3 2\n", 3)},
      {"all_cells_no_item",
       {"-----", "n5n0-", "-----"},
       {"--all"},
       ok(kNothin, "0.5 1.5 1.5 1.5 0 0\n1.5 1.5 2.5 1.5 0 1\n2.5 1.5 3.5 1.5 0 2\n", 3)},
      // A 7-cell-wide bar: with THIN its centre line (with the medial axis's short branches
      // into the corners); with NOTHIN a mesh of junction clusters.
      {"bar7_thin", bar(7, 20, 3), {"--thin"}, "@bar7_thin.txt"},
      {"bar7_nothin", bar(7, 9, 2), {}, "@bar7_nothin.txt"},
  };
}

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class KorvelVecStreamTable : public ::testing::TestWithParam<StreamCase> {};

TEST_P(KorvelVecStreamTable, PrintsTheExpectedStream) {
  const StreamCase& c = GetParam();
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  kvt::write_grid(grid, c.rows);
  std::vector<std::string> args = c.options;
  args.push_back(grid);
  const kvt::Run run = kvt::vecdump(args);
  const std::string expected = c.expected[0] == '@' ? read_data(c.expected.substr(1)) : c.expected;
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.exit_value, 0);
  const std::vector<Segment> segs = kvt::segments_of(run.out);
  expect_sweep_order(segs);
  if (!segs.empty()) {
    EXPECT_EQ(pieces(segs), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, KorvelVecStreamTable, ::testing::ValuesIn(stream_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Cell units: centres of cells of 25 from the grid's upper-left corner, 7 digits of cell size.
TEST(KorvelVecStream, CellCentresFromTheGridCorner) {
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  kvt::write_grid(grid, 3, 3, kvt::cells_of({"...", "###", "..."}), 25, 1000, 2000);
  const kvt::Run run = kvt::vecdump({grid});
  EXPECT_EQ(run.out, ok(kNothin, "1012.5 2037.5 1037.5 2037.5 0 0\n1037.5 2037.5 1062.5 2037.5 0 1\n", 2, 25));
}

// A hole of one cell in a thick bar: the filter closes it, so the centre line is that of the
// bar without the hole; without the filter the line goes round the hole.
TEST(KorvelVecStream, FilterClosesAHole) {
  kvt::ScratchDir dir;
  std::vector<std::string> rows = bar(7, 20, 3);
  rows[6][11] = '.';
  kvt::write_grid(dir / "holed", rows);
  const kvt::Run filtered = kvt::vecdump({"--thin", "--filter", dir / "holed"});
  EXPECT_EQ(filtered.out, "Filtering...\n" + read_data("bar7_thin.txt"));
  const kvt::Run plain = kvt::vecdump({"--thin", dir / "holed"});
  EXPECT_NE(kvt::without_sequence(plain.out), kvt::without_sequence(filtered.out));
  EXPECT_EQ(pieces(kvt::segments_of(plain.out)), 1);
}

// The same grid in one band and in three: the same segments, and one message per band.
const std::vector<std::string> kBandRows = {
    "....................", "....................", ".....#..............", ".....#.....#........",
    ".....#......#.......", ".....#.......#......", ".....#........#.....", ".....#.........#....",
    ".....#..........#...", ".....#...........#..", ".....#...........#..", ".....#...........#..",
    ".....#..........#...", ".....#.........#....", ".....#........#.....", ".....#.......#......",
    ".....#..#..#........", ".....#...##.........", ".....#...##.........", ".....#..#..#........",
    ".....#.......#......", ".....#.......#......", ".....#.......#......", ".....#.......#......",
    ".....#.......#......", ".....#.......######.", ".....#..............", ".....#...##.........",
    ".....#...##.........", ".....#..............", ".....#..............", ".....#....########..",
    ".....#...........#..", ".....#...........#..", ".....#..............", ".....#..............",
    ".....#..............", ".....#..............", "....................", "...................."};

struct BandCase {
  const char* name;
  std::vector<std::string> options;
  int32_t copies;      // the rows above, repeated down the grid
  const char* budget;  // bytes for bands of 30 rows of the 20 columns (22 with the borders)
  std::vector<std::string> before;  // the messages before the first band
  std::vector<std::string> bands;   // the band messages
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class KorvelVecBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(KorvelVecBands, SameSegmentsInOneBandAndInMany) {
  const BandCase& c = GetParam();
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  std::vector<std::string> rows;
  for (int32_t k = 0; k < c.copies; ++k) rows.insert(rows.end(), kBandRows.begin(), kBandRows.end());
  kvt::write_grid(grid, rows);
  std::vector<std::string> args = c.options;
  args.push_back(grid);
  const kvt::Run one = kvt::vecdump(args);
  const kvt::Run many = kvt::vecdump(args, c.budget);
  ASSERT_EQ(one.exit_value, 0);
  ASSERT_EQ(many.exit_value, 0);
  const std::vector<Segment> segs = kvt::segments_of(one.out);
  EXPECT_GT(segs.size(), 60u * c.copies);
  EXPECT_EQ(kvt::without_sequence(many.out), kvt::without_sequence(one.out));
  expect_sweep_order(kvt::segments_of(many.out));

  // The thinning goes over the whole grid first; then each band holds its rows, with at least
  // the rows its steps look at below the row it emits (more than the budget gives with THIN).
  std::vector<std::string> expected = c.before;
  for (size_t b = 0; b < c.bands.size(); ++b) {
    expected.push_back(c.bands[b]);
    expected.push_back("Vectorizing...");
    if (b == 0) expected.push_back("cellsize 1 valuetype 1");
  }
  expected.push_back("segments " + std::to_string(segs.size()));
  expected.push_back("completion: AOK");
  EXPECT_EQ(kvt::messages_of(many.out), expected);
  std::vector<std::string> single = c.before;
  single.push_back("Vectorizing...");
  single.push_back("cellsize 1 valuetype 1");
  single.push_back("segments " + std::to_string(segs.size()));
  single.push_back("completion: AOK");
  EXPECT_EQ(kvt::messages_of(one.out), single);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, KorvelVecBands,
    ::testing::Values(
        BandCase{"nothin", {}, 1, "1320", {}, {"--- Band 1: rows from 0 to 29 ---", "--- Band 2: rows from 30 to 39 ---"}},
        BandCase{"thin",
                 {"--thin"},
                 4,
                 "4620",
                 {"Thinning..."},
                 {"--- Band 1: rows from 0 to 72 ---", "--- Band 2: rows from 73 to 145 ---",
                  "--- Band 3: rows from 146 to 159 ---"}},
        BandCase{"thin_item",
                 {"--thin", "--item"},
                 4,
                 "7260",
                 {"Thinning..."},
                 {"--- Band 1: rows from 0 to 72 ---", "--- Band 2: rows from 73 to 145 ---",
                  "--- Band 3: rows from 146 to 159 ---"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults of the cell classes and the emission as the rules stand, each shown by a grid that
// the rules as written break: the stream stays connected, in sweep order, inside the grid.
struct RepairCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<std::string> options;
  int pieces;
  const char* budget;
};

std::vector<RepairCase> repair_cases() {
  return {
      // A later junction shape rewrote a cell of an earlier L, whose corner then emitted
      // nothing: the lines came apart.
      {"shape_keeps_earlier_shape",
       {".###......", "###.......", "###.......", "###....#..", "####..#...", "##..###...", "##...#....",
        "##..#.....", "#.........", ".........."},
       {},
       1,
       ""},
      // A cluster cell below an L's arm deferred to the arm and joined neither its cluster
      // nor anything else.
      {"cluster_cell_below_an_arm",
       {"....#.......", "#....##....#", "##.....#.###", ".#...#####.#", "..####....#.", "..#.......#.",
        "...#.....##.", "...#....#...", "....#.......", "....##......", "....##......", "..##........"},
       {},
       1,
       ""},
      // A block found from a corner other than its top left sent segments out of the grid.
      {"block_from_its_top_left_only",
       {".....###", "....####", "...#####", "..###.##", ".###....", "###.....", ".#..##..", "...####."},
       {},
       2,
       ""},
      // An L whose corner has a line going on to the lower left: its segments came out of
      // sweep order.
      {"batch_in_sweep_order",
       {"..........", "........#.", "...#..##..", "....##....", "...#.#....", "......#.#.", ".......#..",
        "......#...", ".....#....", "....#....."},
       {},
       1,
       ""},
      // A line branching off a thick line: the medial axis breaks at the junction.
      {"thinning_joins_pieces",
       {"....................", ".#..................", "###.................", ".##.................",
        ".##..............###", ".##.........########", ".##.....############", ".##....#############",
        ".##....#############", ".##....##########...", ".##..#..####........", ".#######............",
        "..######............", "..#######...........", ".#######............", "########............",
        "#######.............", "######..............", "#####...............", "#####..............."},
       {"--thin"},
       1,
       ""},
      // A thick line over a band boundary: the stitching cleared the cell that led on.
      {"stitching_keeps_the_line",
       {"............", "............", "............", "............", "............", "............",
        "............", "............", "............", "............", "............", "............",
        "...#........", "..###.#.....", "...#####....", "...######...", "...######...", "...######...",
        "...##.####..", "...##.####..", "...##.#####.", "...##..###..", "...####.#...", "...#####....",
        "...#####....", "...######...", "...######...", "....######..", ".....#####..", ".....#####..",
        ".....######.", "......#####.", "......######", ".......#####", ".......#####", "........###.",
        "............", "............", "............", "............"},
       {"--thin"},
       1,
       "2940"},
      // A corner next to a junction cell of three neighbours: the rule for two neighbours,
      // taken again on that cell, removed it and cut the line.
      {"corner_keeps_junction_cell",
       {"...........#............", "..........###...........", "...........##...........",
        "...........##...........", "...........##...........", ".......###..##..........",
        "......#####.##..........", "......#####.##..........", "......#####..##.........",
        ".....######..##.........", "..########...##.........", "..########...##.........",
        "..########....##........", "....######....##........", "....#######...##........",
        "....#########..##.......", "....#############.......", "....#####..######.......",
        "##.######...######......", "..######........#.......", "...#####................",
        "...#######..............", "....###...###...........", ".............##........."},
       {"--thin"},
       1,
       ""},
      // A fork on the last own row of a band: the next band's thinning had no cell where one
      // branch went on.
      {"band_keeps_every_line_end",
       {".......#####..", ".......#####..", ".......#####..", ".......#####..", ".....#.#####..",
        "....########..", "...#########..", "....########..", "....#########.", "....##########",
        "....#########.", "....########..", "....########..", "...#########..", "..##########..",
        ".##########...", "###########...", "###########...", "###########...", "##..#######...",
        "#...#######...", "....#######...", "....#######...", ".....######...", ".....######...",
        ".....######...", ".....######...", ".....######...", ".....######...", ".....#####....",
        ".....####.....", ".....####.....", ".....####.....", ".....####.....", ".....####.....",
        ".....####.....", ".....####.....", ".....####.....", ".....#####....", "......###....."},
       {"--thin"},
       1,
       "3360"},
  };
}

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class KorvelVecRepairs : public ::testing::TestWithParam<RepairCase> {};

TEST_P(KorvelVecRepairs, StreamStaysConnectedAndInOrder) {
  const RepairCase& c = GetParam();
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  kvt::write_grid(grid, c.rows);
  std::vector<std::string> args = c.options;
  args.push_back(grid);
  const kvt::Run run = kvt::vecdump(args, c.budget);
  ASSERT_EQ(run.exit_value, 0) << run.out;
  const std::vector<Segment> segs = kvt::segments_of(run.out);
  ASSERT_FALSE(segs.empty());
  expect_sweep_order(segs);
  EXPECT_EQ(pieces(segs), c.pieces) << run.out;
  const double width = static_cast<double>(c.rows[0].size()), height = static_cast<double>(c.rows.size());
  for (const Segment& s : segs)
    for (const double* p : {s.from, s.to}) {
      EXPECT_GT(p[0], 0);
      EXPECT_LT(p[0], width);
      EXPECT_GT(p[1], 0);
      EXPECT_LT(p[1], height);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, KorvelVecRepairs, ::testing::ValuesIn(repair_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Messages that end the command: in the child process that vecdump is.
TEST(KorvelVecFailures, AllCellsNodata) {
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  kvt::write_grid(grid, {"---", "---"});
  const kvt::Run run = kvt::vecdump({grid});
  EXPECT_EQ(run.out, "All cells in grid " + grid +
                         " have NODATA values.\nKORVEL will not be performed.\ncompletion: FATAL\n");
  EXPECT_EQ(run.exit_value, 1);
}

TEST(KorvelVecFailures, FloatGrid) {
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  kvt::write_float_grid(grid, {"...", "###", "..."});
  const kvt::Run run = kvt::vecdump({"--thin", grid});
  EXPECT_EQ(run.out, "Unable to convert floating data type! !\ncompletion: FATAL\n");
  EXPECT_EQ(run.exit_value, 1);
}

TEST(KorvelVecFailures, MissingGrid) {
  kvt::ScratchDir dir;
  const std::string grid = dir / "none";
  const kvt::Run run = kvt::vecdump({grid});
  EXPECT_EQ(run.out, "Input GRID " + grid + " does not exists\ncompletion: FATAL\n");
  EXPECT_EQ(run.exit_value, 1);
}

// A budget too small for the rows the steps look at: the band holds them anyway (narrow bands,
// not a failure), and the segments are the same.
TEST(KorvelVecStream, BudgetTooSmallForOneBandGivesNarrowBands) {
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  kvt::write_grid(grid, kBandRows);
  const kvt::Run one = kvt::vecdump({grid});
  for (const char* budget : {"1", "1000"}) {
    SCOPED_TRACE(budget);
    const kvt::Run run = kvt::vecdump({grid}, budget);
    EXPECT_EQ(run.exit_value, 0) << run.out;
    EXPECT_NE(run.out.find("--- Band 2: rows from "), std::string::npos) << run.out;
    EXPECT_EQ(kvt::without_sequence(run.out), kvt::without_sequence(one.out));
  }
}

// When a trial block for the band cannot be had, the band gets narrower (and the rows it
// emits fewer); the segments stay those of one band.
TEST(KorvelVecStream, FailedTrialAllocationGivesNarrowerBands) {
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  std::vector<std::string> rows;
  for (int32_t k = 0; k < 4; ++k) rows.insert(rows.end(), kBandRows.begin(), kBandRows.end());
  kvt::write_grid(grid, rows);
  for (const char* thin : {"--thin", "--item"}) {
    SCOPED_TRACE(thin);
    const kvt::Run one = kvt::vecdump({thin, grid});
    ASSERT_EQ(one.exit_value, 0) << one.out;
    EXPECT_EQ(one.out.find("--- Band"), std::string::npos) << one.out;
    ::setenv("ZEM_FAULT", "alloc:1@vecdump", 1);
    const kvt::Run run = kvt::vecdump({thin, grid});
    ::unsetenv("ZEM_FAULT");
    ASSERT_EQ(run.exit_value, 0) << run.out;
    EXPECT_NE(run.out.find("--- Band 2: rows from "), std::string::npos) << run.out;
    EXPECT_EQ(kvt::without_sequence(run.out), kvt::without_sequence(one.out));
  }
}

// A grid of 100,001 columns: the rows its steps look at exceed the budget, and the band holds
// them all the same; the grid runs in narrow bands.
TEST(KorvelVecStream, WideGridRunsInNarrowBands) {
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  const int32_t rows = 120, cols = 100001;
  std::vector<int32_t> cells(static_cast<size_t>(rows) * cols, 0);
  for (int32_t r = 5; r < rows - 5; ++r) {
    cells[static_cast<size_t>(r) * cols + 50000] = 3;     // a vertical line
    cells[static_cast<size_t>(r) * cols + 2 * r] = 4;      // a steep line
    cells[static_cast<size_t>(r) * cols + cols - 10] = 5;  // a line near the right edge
  }
  for (int32_t c = 100; c < 20000; ++c) cells[static_cast<size_t>(60) * cols + c] = 6;  // a long horizontal line
  kvt::write_grid(grid, rows, cols, cells);
  for (const char* thin : {"--thin", "--filter"}) {
    SCOPED_TRACE(thin);
    const kvt::Run run = kvt::vecdump({thin, "--item", grid});
    ASSERT_EQ(run.exit_value, 0) << run.out.substr(0, 2000);
    EXPECT_EQ(run.out.find("Unable to allocate"), std::string::npos);
    EXPECT_NE(run.out.find("--- Band 2: rows from "), std::string::npos) << run.out.substr(0, 2000);
    EXPECT_GT(kvt::segments_of(run.out).size(), 20000u);
  }
}

TEST(KorvelVecFailures, BudgetSettingThatIsNoNumberKeepsTheDefault) {
  kvt::ScratchDir dir;
  const std::string grid = dir / "g";
  kvt::write_grid(grid, kBandRows);
  for (const char* budget : {"abc", "-5", "0", "12x"}) {
    const kvt::Run run = kvt::vecdump({grid}, budget);
    EXPECT_EQ(run.out, kvt::vecdump({grid}).out) << budget;
  }
}

// In this process: the words of the stream as the builder takes them.
void take_past_end() {
  dup2(2, 1);  // the message, on standard error for the death test
  int32_t side, seq, value, nf, ff, p1[2], p2[2];
  double np[2], fp[2];
  INPGET(side, seq, value, nf, ff, p1, p2, np, fp);
}

class KorvelVecInProcess : public ::testing::Test {
 protected:
  void open(const std::vector<std::string>& rows, int32_t item) {
    kvt::write_grid(dir_ / "g", rows);
    Ftext<128> name(dir_ / "g");
    double cell = 0;
    int32_t type = 0, status = -1;
    VECINI(name, 1, 0, 0, 0, 0, item, -1.0, cell, type, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cell, 1.0);
    EXPECT_EQ(type, 1);
  }
  void TearDown() override { VECCLS(); }
  kvt::ScratchDir dir_;
};

TEST_F(KorvelVecInProcess, SegmentWordsAndEnd) {
  open({".....", ".567.", "....."}, 1);
  double x = 0, y = 0;
  int32_t eof = -1;
  INPPEK(x, y, eof);
  EXPECT_EQ(eof, 0);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, 1.5);
  for (int32_t k = 0; k < 2; ++k) {
    int32_t side = -1, seq = -1, value = 0, nf = -1, ff = -1, p1[2] = {-1, -1}, p2[2] = {-1, -1};
    double np[2], fp[2];
    INPGET(side, seq, value, nf, ff, p1, p2, np, fp);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(seq, k);
    EXPECT_EQ(value, 5 + k);
    EXPECT_EQ(nf, 0);
    EXPECT_EQ(ff, 0);
    EXPECT_EQ(p1[0], 0);
    EXPECT_EQ(p1[1], 0);
    EXPECT_EQ(p2[0], 0);
    EXPECT_EQ(p2[1], 0);
    EXPECT_EQ(np[0], 1.5 + k);
    EXPECT_EQ(fp[0], 2.5 + k);
    EXPECT_EQ(np[1], 1.5);
  }
  INPPEK(x, y, eof);
  EXPECT_EQ(eof, 1);
  EXPECT_EQ(rdgblk.count, 2);
  // Past the end: fatal, which ends the process.
  EXPECT_EXIT(take_past_end(), ::testing::ExitedWithCode(1), "READING PAST EOF \\(INPGET\\)");
}

// A segment whose value cell is NODATA carries -9999; without an item every value is 0. The
// segment is put into the batch by hand, which only the vectoriser on the builder's own thread
// hands out.
TEST_F(KorvelVecInProcess, NodataValueIsHandedOutAsMinus9999) {
  ::setenv("KORVEL_THREADS", "1", 1);
  open({".....", ".567.", "....."}, 1);
  ::unsetenv("KORVEL_THREADS");
  VecSegment s{{1, 2}, {3, 4}, kVecNodata};
  vecblk.batch_count = vecblk.batch_next = 0;
  vec_put_batch(s);
  double np[2], fp[2];
  int32_t p1[2], value = 0, counter = 0;
  EXPECT_EQ(vec_next_segment(&counter, np, fp, p1, &value), 0);
  EXPECT_EQ(value, kVecNodataOut);
  EXPECT_EQ(counter, 1);
}

// The topology builder pulls the stream through INPPEK and INPGET: the junction gives four
// arcs from the arm ends to one node of four segments at the block's centre.
TEST_F(KorvelVecInProcess, BuilderPullsTheStream) {
  open(kJunctionRows, 0);
  rec::recorder = rec::Recorder{};
  BuildHooks hooks;
  hooks.inppek = INPPEK;
  hooks.inpget = INPGET;
  hooks.arcwrt = rec::arcwrt;
  hooks.komtre = rec::komtre;
  BLDHOK(hooks);
  const std::vector<rec::Node> nodes = rec::run();
  ASSERT_EQ(rec::recorder.arcs.size(), 4u);
  for (const rec::Arc& a : rec::recorder.arcs) {
    EXPECT_EQ(a.points.size(), 3u);
    const bool centre_first = a.points.front() == std::make_pair(3.0, 3.0);
    const bool centre_last = a.points.back() == std::make_pair(3.0, 3.0);
    EXPECT_TRUE(centre_first != centre_last);
  }
  ASSERT_EQ(nodes.size(), 5u);
  int at_centre = 0;
  for (const rec::Node& n : nodes) at_centre += n.segments == 4 ? 1 : 0;
  EXPECT_EQ(at_centre, 1);
  EXPECT_EQ(rec::recorder.komtre_crossed, 0);
}

}  // namespace
