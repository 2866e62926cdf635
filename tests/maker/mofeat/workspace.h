// Test fixture: a fresh workspace directory per test, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class Workspace : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mofeat_ws.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ws_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(ws_); }
  std::string at(const std::string& name) const { return ws_ + "/" + name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(at(name)); }
  // Names in a directory of the workspace, hidden ones included.
  std::vector<std::string> entries(const std::string& dir = "") const {
    std::vector<std::string> v;
    for (auto& e : std::filesystem::directory_iterator(dir.empty() ? ws_ : at(dir)))
      v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
  std::string bytes(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void put_bytes(const std::string& name, const std::string& b) const {
    std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  std::string ws_;
};

#include <cstring>

#include "mobase/stream.h"
#include "mofeat/feat.h"

// Sets the session's precision for new and for derived coverages through the state block
// the shell sends (1 single, 2 double; derived 0 = as the inputs).
inline void set_precision(int32_t fresh, int32_t derived = 0) {
  char tmpl[] = "/tmp/mofeat_cpr.XXXXXX";
  int fd = mkstemp(tmpl);
  int32_t w[4];
  std::memcpy(&w[0], "CPR1", 4);
  w[1] = 2;
  w[2] = fresh;
  w[3] = derived;
  ASSERT_EQ(write(fd, w, sizeof w), static_cast<ssize_t>(sizeof w));
  close(fd);
  int32_t st = 1;
  SSETFIL(Fstr(tmpl));
  SOPEN(st);
  ASSERT_EQ(st, 0);
  CRCV();
  SCLOSE();
  unlink(tmpl);
}
