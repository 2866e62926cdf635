// Grid and stack names in the two file-name conventions: a grid's header is "hdr.adf" in a NEW
// workspace and "hdr" in a PRE-7.0 one (its cells file "cells.tif" in both), grids of either
// convention read alike, and a stack is known by its stack file.
#include <fstream>

#include "mogridio/stack.h"
#include "testgrid.h"

namespace {

class GridNames : public gridtest::GridDir {};

TEST_F(GridNames, HeaderFollowsTheWorkspacesConvention) {
  std::filesystem::create_directories(at("pre/qiro"));
  std::ofstream(at("pre/qiro/zemdr9")) << "";
  const double box[4] = {0, 0, 20, 10};
  const std::vector<std::vector<int32_t>> rows = {{1, 2}};
  ASSERT_EQ(gridtest::write_grid(at("pre/depth"), kGridInteger, box, 10, 10, rows), 0);
  ASSERT_EQ(gridtest::write_grid(at("new"), kGridInteger, box, 10, 10, rows), 0);
  EXPECT_TRUE(std::filesystem::exists(at("pre/depth/hdr")));
  EXPECT_TRUE(std::filesystem::exists(at("pre/depth/cells.tif")));
  EXPECT_FALSE(std::filesystem::exists(at("pre/depth/hdr.adf")));
  EXPECT_TRUE(std::filesystem::exists(at("new/hdr.adf")));
  for (const char* g : {"pre/depth", "new"}) {
    EXPECT_EQ(gexistC(at(g).c_str()), 1) << g;
    int32_t h = gridtest::open_whole(at(g));
    ASSERT_GT(h, 0) << g;
    EXPECT_EQ(gridtest::read_window<int32_t>(h), rows) << g;
    CellLyrClose(h);
  }
  // A grid that is replaced keeps its workspace's names.
  ASSERT_EQ(gridtest::write_grid(at("pre/depth"), kGridInteger, box, 10, 10, rows), 0);
  EXPECT_TRUE(std::filesystem::exists(at("pre/depth/hdr")));
  EXPECT_EQ(stawsconvC(at("pre").c_str(), 1), 0);
}

TEST_F(GridNames, StacksByTheirStackFile) {
  std::filesystem::create_directories(at("s1"));
  std::filesystem::create_directories(at("s2"));
  std::filesystem::create_directories(at("plain"));
  std::ofstream(at("s1/stk")) << "";
  std::ofstream(at("s2/stk.adf")) << "";
  EXPECT_EQ(StackExists(at("s1").c_str()), 1);
  EXPECT_EQ(StackExists(at("S2").c_str()), 1) << "dataset names are lower case";
  EXPECT_EQ(StackExists(at("plain").c_str()), 0);
  EXPECT_EQ(StackExists(at("s1/stk").c_str()), 0);
  int32_t e = -1;
  STKEXI(Fstr(at("s2")), e);
  EXPECT_EQ(e, 1);
}

}  // namespace
