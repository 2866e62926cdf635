// What the descriptions ask of the grid library: the grid description and its printed form,
// the stack queries and the INDEX table, and the grid batch lister of a workspace.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mogridio/gdesc.h"
#include "mogridio/stkquery.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

// Grids g01 .. g05 among a coverage and a stack, so that the lister skips entries; a float
// layer makes stack "mixed" a float stack.
const char* const kFixture = R"(
grid g01 int
  origin 0 0
  cell 1
  rows
    1 2
end

grid g02 float
  origin 0 0
  cell 1
  rows
    *  *
end

grid g03 int
  origin 0 0
  cell 1
  rows
    5
end

coverage c01 double
  arc 1
    0 0
    1 1
end

grid g04 int
  origin 1 0
  cell 1
  rows
    5 6
end

grid g05 int
  origin 9 9
  cell 2
  rows
    5
end

stack mixed g01 g02
stack ints g01 g04
stack cells g01 g05
stack empty

table ints.index
  item LAYER 16 16 C
  item NUMBER 4 5 B 0
  rows
    g01 1
    g04 2
end
)";

class GridDescribe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int32_t st = 0;
    BASEINIT(st);
    char tmpl[] = "/tmp/gdesc.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/ws");
    zemfix::build(zemfix::parse(kFixture, "gdesc fixture"), dir_ + "/ws");
    fs::create_directories(dir_ + "/plain");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static std::string at(const std::string& n) { return dir_ + "/ws/" + n; }
  static std::string dir_;
};
std::string GridDescribe::dir_;

TEST_F(GridDescribe, GridDescriptionAndExistence) {
  double cell[2] = {7, 7}, box[4] = {7, 7, 7, 7}, stats[4] = {7, 7, 7, 7};
  int32_t size[2] = {7, 7}, type = 7, classes = 7, bytes = 7, status = 7;
  // Every cell NODATA: the statistics read 0.
  GRDDSD(Fstr(at("G02")), cell, size, box, stats, type, classes, bytes, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(size[0], 1);
  EXPECT_EQ(size[1], 2);
  for (double s : stats) EXPECT_EQ(s, 0);
  EXPECT_EQ(classes, 0);
  EXPECT_EQ(bytes, 0);
  // Not a grid: -1, the outputs as they were.
  type = 9;
  for (const std::string& n : {at("c01"), at("ints"), at("none"), std::string()}) {
    GRDDSD(Fstr(n), cell, size, box, stats, type, classes, bytes, status);
    EXPECT_EQ(status, -1) << n;
    EXPECT_EQ(type, 9);
    int32_t exists = 9;
    CLYEXI(Fstr(n), exists);
    EXPECT_EQ(exists, 0) << n;
  }
  int32_t exists = 0;
  CLYEXI(Fstr(at("g01")), exists);
  EXPECT_NE(exists, 0);
}

TEST_F(GridDescribe, PrintedGridDescription) {
  const double cell[2] = {10, 20}, box[4] = {100, 200, 130, 240}, stats[4] = {1, 3, 2.4, 0.8};
  const int32_t size[2] = {2, 3};
  int32_t status = 9;
  testing::internal::CaptureStdout();
  PRTGRD(Fstr("ig"), cell, size, box, stats, 1, 3, 8, status);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  for (const char* line : {"Description of Grid ig\n", "\nCell Size X =10.000000                   Data Type:   Integer\n",
                           "\nCell Size Y =20.000000                   Number of Classes =3\n",
                           "\nNumber of Rows =2                        Attribute Data (bytes)=8\n",
                           "\nNumber of Columns =3\n", "\nYmax =240.000                               Standard Deviation = 0.800\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(GridDescribe, StackQueries) {
  struct Case {
    const char* stack;
    int32_t bnd, type, layers;
  };
  const Case cases[] = {
      {"mixed", 0, 2, 2}, {"ints", 0, 1, 2}, {"cells", -1, 1, 2}, {"empty", -1, -1, 0}, {"g01", -1, -1, -1},
  };
  for (const Case& c : cases) {
    double box[4] = {0, 0, 0, 0};
    int32_t type = 0;
    const int32_t r = StackBnd(at(c.stack).c_str(), box);
    // Layers g01 and g05 have no common area.
    EXPECT_EQ(r, std::string(c.stack) == "cells" ? -2 : c.bnd) << c.stack;
    const int32_t t = StackDataType(at(c.stack).c_str(), &type);
    EXPECT_EQ(t < 0 ? -1 : type, c.type) << c.stack;
    EXPECT_EQ(StackNLayers(at(c.stack).c_str()), c.layers) << c.stack;
  }
  double cell[2] = {0, 0};
  EXPECT_EQ(StackCellSize(at("cells").c_str(), cell), -1);  // cells of 1 and 2
  ASSERT_EQ(StackCellSize(at("ints").c_str(), cell), 0);
  EXPECT_EQ(cell[0], 1);
  double box[4];
  ASSERT_EQ(StackBnd(at("ints").c_str(), box), 0);
  EXPECT_EQ(box[0], 1);
  EXPECT_EQ(box[2], 2);
}

TEST_F(GridDescribe, StackIndexTable) {
  const int32_t h = StakOpen(at("ints").c_str(), "index", 1);
  ASSERT_GT(h, 0);
  EXPECT_EQ(StakRecordLength(h), 20);
  EXPECT_EQ(StakClose(h), 0);
  // Another table, another mode, a stack without the table, a grid.
  EXPECT_EQ(StakOpen(at("ints").c_str(), "VAT", 1), -1);
  EXPECT_EQ(StakOpen(at("ints").c_str(), "INDEX", 2), -1);
  EXPECT_EQ(StakOpen(at("mixed").c_str(), "INDEX", 1), -1);
  EXPECT_EQ(StakOpen(at("g01").c_str(), "INDEX", 1), -1);
  EXPECT_EQ(StakRecordLength(0), -1);
  EXPECT_EQ(StakClose(-3), -1);
}

// All batches of the workspace's grids with a batch size, as DIRFEA calls the lister.
std::vector<std::string> listed(const std::string& ws, int32_t batch, int32_t& calls) {
  std::vector<std::string> names;
  std::vector<char> buf(static_cast<size_t>(batch) * 16, ' ');
  int32_t position = 1, count = 0, status = 0;
  calls = 0;
  do {
    WRKGRD(Fstr(ws), batch, position, Fstr(buf.data(), 16), count, status);
    ++calls;
    EXPECT_EQ(status, 0);
    for (int32_t i = 0; i < count; ++i) names.push_back(Fstr(buf.data() + i * 16, 16).str());
  } while (count == batch && calls < 100);
  return names;
}

TEST_F(GridDescribe, GridBatchLister) {
  std::vector<std::string> all;
  for (int32_t batch : {1, 2, 200}) {
    int32_t calls = 0;
    std::vector<std::string> names = listed(dir_ + "/ws", batch, calls);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"g01", "g02", "g03", "g04", "g05"})) << batch;
    EXPECT_EQ(calls, batch == 1 ? 6 : batch == 2 ? 3 : 1) << batch;
  }
  // One grid a call: the position moves past every entry examined.
  std::vector<char> buf(16, ' ');
  int32_t position = 1, count = 0, status = 0;
  WRKGRD(Fstr(dir_ + "/ws"), 1, position, Fstr(buf.data(), 16), count, status);
  ASSERT_EQ(count, 1);
  const int32_t after_first = position;
  WRKGRD(Fstr(dir_ + "/ws"), 1, position, Fstr(buf.data(), 16), count, status);
  EXPECT_EQ(count, 1);
  EXPECT_GT(position, after_first);
  // A plain directory is no workspace.
  WRKGRD(Fstr(dir_ + "/plain"), 200, position = 1, Fstr(buf.data(), 16), count, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(count, 0);
}

}  // namespace
