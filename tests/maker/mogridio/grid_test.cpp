// Writing grids and reading them back: round trips, NODATA, rectangular cells, names,
// statistics and the writer's refusals.
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "base/fstr.h"
#include "testgrid.h"

namespace {

using gridtest::GridDir;
using gridtest::open_whole;
using gridtest::read_window;
using gridtest::write_grid;

using MogridioGrid = GridDir;

// Writes small grids with the grid library and reads them back through its own calls, checking
// values, geometry, statistics and status codes. Most tests go through write_grid; those about
// refusals and rounding call ggrcrtC, ggrwrtC and gclsvtC themselves, in that order, with rows
// numbered from 1 at the top. Reading opens a layer, sets the window and then takes the cells
// through read_window. Grids are placed under the fixture's directory by at, and entries shows
// what is left there.
TEST_F(MogridioGrid, IntegerRoundTripKeepsValuesAndMapsEmptyCellsToNodata) {
  const double box[4] = {100, 200, 130, 220};  // 3 columns, 2 rows of 10
  // Both ends of the 32-bit range are data and must survive; only -9999 is the empty mark and
  // comes back as kGridNodataInt.
  std::vector<std::vector<int32_t>> rows = {{1, -9999, 2147483647}, {-2147483648, 0, -5}};
  ASSERT_EQ(write_grid(at("g"), kGridInteger, box, 10, 10, rows, 7), 0);
  int32_t type = 0;
  double gbox[4], cell[2];
  int32_t h = CellLyrOpen(at("g").c_str(), "VALUE", 1, 1, &type, gbox, cell);
  ASSERT_GT(h, 0);
  EXPECT_EQ(type, kGridInteger);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gbox[i], box[i]);
  EXPECT_EQ(cell[0], 10);
  EXPECT_EQ(cell[1], 10);
  double used[4];
  // The row and column counts asked for next belong to the window set here: 20 / 10 = 2 rows and
  // 30 / 10 = 3 columns.
  ASSERT_EQ(WindowSet(gbox, cell, used), 0);
  EXPECT_EQ(WindowRows(), 2);
  EXPECT_EQ(WindowCols(), 3);
  auto got = read_window<int32_t>(h);
  std::vector<std::vector<int32_t>> want = {{1, kGridNodataInt, 2147483647}, {-2147483648, 0, -5}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(CellLyrClose(h), 0);
  // The first close ends the handle, so closing it again is an error.
  EXPECT_EQ(CellLyrClose(h), -1);

  double mn, mx, mean, sd;
  ASSERT_EQ(StaGetDbl(at("g").c_str(), &mn, &mx, &mean, &sd), 0);
  EXPECT_EQ(mn, -2147483648.0);
  EXPECT_EQ(mx, 2147483647.0);
  // The empty cell is left out, so five cells count: their sum is -5 and the mean -1. The terms
  // are doubles because the same sum in int32_t could overflow.
  EXPECT_DOUBLE_EQ(mean, (1.0 + 2147483647.0 - 2147483648.0 + 0 - 5) / 5);
}

TEST_F(MogridioGrid, FloatRoundTripMapsEmptyAndNonFiniteCellsToMissingFloat) {
  const double box[4] = {0, 0, 4, 1};
  std::vector<std::vector<float>> rows = {{1.5f, kGridEmptyFloat, NAN, -0.25f}};
  ASSERT_EQ(write_grid(at("f"), kGridFloat, box, 1, 1, rows), 0);
  int32_t type = 0;
  int32_t h = open_whole(at("f"), &type);
  ASSERT_GT(h, 0);
  EXPECT_EQ(type, kGridFloat);
  auto got = read_window<float>(h);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], 1.5f);
  EXPECT_EQ(got[0][1], MISSINGFLOAT);
  EXPECT_EQ(got[0][2], MISSINGFLOAT);
  EXPECT_EQ(got[0][3], -0.25f);
  CellLyrClose(h);
  double mn, mx, mean, sd;
  ASSERT_EQ(StaGetDbl(at("f").c_str(), &mn, &mx, &mean, &sd), 0);
  EXPECT_EQ(mn, -0.25);
  EXPECT_EQ(mx, 1.5);
  // Only 1.5 and -0.25 count: 1.25 / 2 = 0.625. Each lies 0.875 from the mean, so the deviation is
  // 0.875 when the squares are divided by the count; dividing by count - 1 would give about 1.237.
  EXPECT_DOUBLE_EQ(mean, 0.625);
  EXPECT_DOUBLE_EQ(sd, 0.875);
}

TEST_F(MogridioGrid, StatisticsOfAnAllNodataGridAreMinusTwo) {
  const double box[4] = {0, 0, 2, 2};
  ASSERT_EQ(write_grid<int32_t>(at("empty"), kGridInteger, box, 1, 1, {{-9999, -9999}, {-9999, -9999}}), 0);
  double mn = 1, mx = 1;
  // The same status, -2, answers for a grid without data cells and, at the end of this test, for a
  // grid that does not exist.
  EXPECT_EQ(StaGetMinmaxDbl(at("empty").c_str(), &mn, &mx), -2);
  // One data cell is enough for statistics, and it is then both minimum and maximum.
  ASSERT_EQ(write_grid<int32_t>(at("one"), kGridInteger, box, 1, 1, {{-9999, 4}, {-9999, -9999}}), 0);
  ASSERT_EQ(StaGetMinmaxDbl(at("one").c_str(), &mn, &mx), 0);
  EXPECT_EQ(mn, 4);
  EXPECT_EQ(mx, 4);
  EXPECT_EQ(StaGetMinmaxDbl(at("nothere").c_str(), &mn, &mx), -2);
}

TEST_F(MogridioGrid, RectangularCellsKeepWidthAndHeight) {
  const double box[4] = {0, 0, 30, 10};  // width 10, height 5: 3 columns, 2 rows
  ASSERT_EQ(write_grid<int32_t>(at("rect"), kGridInteger, box, 10, 5, {{1, 2, 3}, {4, 5, 6}}), 0);
  int32_t type;
  double gbox[4], cell[2];
  // An empty item name opens the grid just as "VALUE" does in the integer round trip.
  int32_t h = CellLyrOpen(at("rect").c_str(), "", 1, 1, &type, gbox, cell);
  ASSERT_GT(h, 0);
  EXPECT_EQ(cell[0], 10);
  EXPECT_EQ(cell[1], 5);
  double used[4];
  ASSERT_EQ(WindowSet(gbox, cell, used), 0);
  EXPECT_EQ(WindowRows(), 2);
  EXPECT_EQ(WindowCols(), 3);
  EXPECT_EQ((read_window<int32_t>(h)), (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}}));
  CellLyrClose(h);
}

// A grid of several tiles in each direction, with partial tiles at the right and bottom.
TEST_F(MogridioGrid, LargeGridAcrossTileBoundaries) {
  const int32_t nr = 300, nc = 520;
  const double box[4] = {0, 0, nc * 2.0, nr * 2.0};
  std::vector<std::vector<int32_t>> rows(nr, std::vector<int32_t>(nc));
  // A data cell holds r * 10000 + c, which differs for each cell as c stays below 10000: row 2,
  // column 5 holds 20005. A tile or row put in the wrong place therefore cannot compare equal.
  for (int r = 0; r < nr; ++r)
    for (int c = 0; c < nc; ++c) rows[r][c] = (r * 7 + c * 13) % 1000 == 0 ? -9999 : r * 10000 + c;
  ASSERT_EQ(write_grid(at("big"), kGridInteger, box, 2, 2, rows), 0);
  int32_t h = open_whole(at("big"));
  ASSERT_GT(h, 0);
  auto got = read_window<int32_t>(h);
  // The input is turned into the expected result in place, so this must come after write_grid.
  for (auto& row : rows)
    for (auto& v : row)
      if (v == -9999) v = kGridNodataInt;
  EXPECT_EQ(got, rows);
  CellLyrClose(h);
}

TEST_F(MogridioGrid, NamesAreLowerCasedInTheirLastComponentOnly) {
  ASSERT_EQ(mkdir(at("Work").c_str(), 0755), 0);
  const double box[4] = {0, 0, 1, 1};
  // Trailing blanks are dropped and only the last component is lowered, so the grid lands in
  // Work/mygrid.
  ASSERT_EQ(write_grid<int32_t>(at("Work/MyGrid  "), kGridInteger, box, 1, 1, {{3}}), 0);
  struct stat st;
  EXPECT_EQ(stat(at("Work/mygrid/hdr.adf").c_str(), &st), 0);
  EXPECT_EQ(gexistC(at("Work/MYGRID").c_str()), 1);
  // The directory part is taken as given, so "work" does not find "Work".
  EXPECT_EQ(gexistC(at("work/mygrid").c_str()), 0);
  int32_t exists = -1;
  std::string field = at("Work/MyGrid");
  // Fills the name out with blanks to 128 characters, as a fixed-length character field holds it;
  // the blanks must not count as part of the name.
  field.resize(128, ' ');
  GRDEXI(Fstr(field), exists);
  EXPECT_EQ(exists, 1);
  GRDEXI(Fstr(at("Work/other")), exists);
  EXPECT_EQ(exists, 0);
  // A missing grid gives -1 here, where gexistC and GRDEXI give 0.
  EXPECT_EQ(CellLyrExists(at("Work/mygrid").c_str()), 1);
  EXPECT_EQ(CellLyrExists(at("Work/other").c_str()), -1);
}

TEST_F(MogridioGrid, BadNamesAndArgumentsAreRefused) {
  const double box[4] = {0, 0, 10, 10};
  // A value no refusal returns, so the first case shows that a refused create sets the handle to
  // -1.
  int32_t h = 99;
  // Each case breaks one rule: an empty or blank name, "..", a component of 129 characters, a path
  // over 1100 long, an unknown cell type, a cell size of zero or below, a box with its sides
  // swapped or a NaN, and a column count that overflows (1e300 / 1e-300). A parent directory that
  // does not exist has its own status, -3.
  struct Case {
    std::string name;
    int32_t type;
    double box[4];
    double w, hgt;
    int32_t status;
  } cases[] = {
      {"", 1, {0, 0, 10, 10}, 1, 1, -1},
      {"   ", 1, {0, 0, 10, 10}, 1, 1, -1},
      {at(".."), 1, {0, 0, 10, 10}, 1, 1, -1},
      {at(std::string(129, 'a')), 1, {0, 0, 10, 10}, 1, 1, -1},
      {"/" + std::string(1100, 'a'), 1, {0, 0, 10, 10}, 1, 1, -1},
      {at("g"), 3, {0, 0, 10, 10}, 1, 1, -1},
      {at("g"), 1, {0, 0, 10, 10}, 0, 1, -1},
      {at("g"), 1, {0, 0, 10, 10}, 1, -2, -1},
      {at("g"), 1, {10, 0, 0, 10}, 1, 1, -1},
      {at("g"), 1, {0, 0, 10, NAN}, 1, 1, -1},
      {at("g"), 1, {0, 0, 1e300, 10}, 1e-300, 1, -1},
      {at("nodir/g"), 1, {0, 0, 10, 10}, 1, 1, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 60));
    EXPECT_EQ(ggrcrtC(&h, c.name.c_str(), c.type, c.box, c.w, c.hgt), c.status);
    EXPECT_EQ(h, -1);
  }
  // A name taken by a file or by a directory that is no grid is not replaced.
  std::ofstream(at("file")) << "x";
  ASSERT_EQ(mkdir(at("dir").c_str(), 0755), 0);
  EXPECT_EQ(ggrcrtC(&h, at("file").c_str(), 1, box, 1.0), -2);
  EXPECT_EQ(ggrcrtC(&h, at("dir").c_str(), 1, box, 1.0), -2);
  EXPECT_EQ(gdeletC(at("dir").c_str()), -1);
  // Both the file and the directory are still there, and no refused create left anything beside
  // them.
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(MogridioGrid, RowsMustComeOnceEachInOrderWithTheGridsTypeAndWidth) {
  const double box[4] = {0, 0, 3, 3};
  int32_t h;
  ASSERT_EQ(ggrcrtC(&h, at("g").c_str(), kGridInteger, box, 1.0), 0);
  int32_t row[3] = {1, 2, 3};
  float frow[3] = {1, 2, 3};
  EXPECT_EQ(ggrwrtC(h, kGridInteger, 3, row, 2), -1);   // row 1 first
  EXPECT_EQ(ggrwrtC(h, kGridFloat, 3, frow, 1), -1);    // not the grid's type
  EXPECT_EQ(ggrwrtC(h, kGridInteger, 2, row, 1), -1);   // not the grid's width
  EXPECT_EQ(ggrwrtC(h + 1, kGridInteger, 3, row, 1), -1);
  // The refused calls did not move the writer on: it still expects row 1.
  EXPECT_EQ(ggrwrtC(h, kGridInteger, 3, row, 1), 0);
  EXPECT_EQ(ggrwrtC(h, kGridInteger, 3, row, 1), -1);   // twice
  EXPECT_EQ(ggrwrtC(h, kGridInteger, 3, row, 2), 0);
  // A second writer on the same name is refused while the first is open.
  int32_t h2;
  EXPECT_EQ(ggrcrtC(&h2, at("g").c_str(), kGridInteger, box, 1.0), -2);
  // Closing before the bottom row discards the grid.
  EXPECT_EQ(gclsvtC(h, 0), -2);
  EXPECT_EQ(gexistC(at("g").c_str()), 0);
  EXPECT_TRUE(entries().empty());
  // The failed close has already ended the handle, so there is nothing left to close.
  EXPECT_EQ(gclsvtC(h, 0), -1);
}

TEST_F(MogridioGrid, DeleteRemovesTheGrid) {
  const double box[4] = {0, 0, 1, 1};
  ASSERT_EQ(write_grid<float>(at("g"), kGridFloat, box, 1, 1, {{2.0f}}), 0);
  EXPECT_EQ(gexistC(at("g").c_str()), 1);
  // The name is lowered here too, so "G" deletes the grid written as "g".
  EXPECT_EQ(gdeletC(at("G").c_str()), 0);
  EXPECT_EQ(gexistC(at("g").c_str()), 0);
  EXPECT_EQ(gdeletC(at("g").c_str()), -1);
  EXPECT_TRUE(entries().empty());
}

TEST_F(MogridioGrid, BoxNotAMultipleOfTheCellRoundsTheCounts) {
  // 95 / 10 rounds to 10 columns (the caller's box is kept as given), 0.4 cells to 1 row.
  const double box[4] = {0, 0, 95, 4};
  int32_t h;
  ASSERT_EQ(ggrcrtC(&h, at("g").c_str(), kGridInteger, box, 10.0), 0);
  // The counts are checked through the writer: a row of 10 cells is accepted only if the grid has
  // 10 columns, and the close succeeds after one row only if it has one row.
  std::vector<int32_t> row(10, 1);
  EXPECT_EQ(ggrwrtC(h, kGridInteger, 10, row.data(), 1), 0);
  EXPECT_EQ(gclsvtC(h, 0), 0);
  double b[4];
  ASSERT_EQ(BndCellRead(at("g").c_str(), b), 0);
  EXPECT_EQ(b[2], 95);
}

}  // namespace
