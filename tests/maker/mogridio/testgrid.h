// Helpers of the grid library tests: a scratch directory and whole-grid write and read.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mogridio/grid.h"
#include "mogridio/gread.h"
#include "mogridio/gwrite.h"

namespace gridtest {

// A fresh directory for each test, removed afterwards.
class GridDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mogridio_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  // Entries of the directory (hidden ones included).
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename());
    return out;
  }
  std::string dir_;
};

// Writes a whole grid of rows top row first; 0 or the first failing status.
template <typename T>
int32_t write_grid(const std::string& name, int32_t type, const double box[4], double w, double h,
                   const std::vector<std::vector<T>>& rows, int32_t features = 0) {
  int32_t handle = -1;
  int32_t st = ggrcrtC(&handle, name.c_str(), type, box, w, h);
  if (st != 0) return st;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    st = ggrwrtC(handle, type, static_cast<int32_t>(rows[r].size()), rows[r].data(),
                 static_cast<int32_t>(r + 1));
    if (st != 0) return st;
  }
  return gclsvtC(handle, features);
}

// Reads every row of the current window from an open layer.
template <typename T>
std::vector<std::vector<T>> read_window(int32_t handle) {
  std::vector<std::vector<T>> out(WindowRows(), std::vector<T>(WindowCols()));
  for (int32_t r = 0; r < WindowRows(); ++r) EXPECT_EQ(GetWindowRow(handle, r, out[r].data()), 0);
  return out;
}

// Opens a grid and sets the window to its own box and cell size; the handle (negative on
// failure).
inline int32_t open_whole(const std::string& name, int32_t* type = nullptr) {
  int32_t t = 0;
  double box[4], cell[2];
  int32_t h = CellLyrOpen(name.c_str(), "VALUE", 1, 1, &t, box, cell);
  if (h < 0) return h;
  if (type) *type = t;
  double used[4];
  if (WindowSet(box, cell, used) != 0) return -100;
  return h;
}

}  // namespace gridtest
