// The dependency check (scripts/depcheck.py) on small trees: three libraries in two layers,
// then one planted fault at a time; and on this source tree, which it must pass.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CheckRun {
  int status;
  std::string out;
};

CheckRun depcheck(const std::string& root) {
  const std::string command = "python3 " + std::string(MORVANE_SOURCE_DIR) + "/scripts/depcheck.py " + root + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {-1, "cannot start python3"};
  CheckRun r{0, {}};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

void put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// low (layer 1) <- mid, top (layer 2); mid includes low's header, top links mid.
using Files = std::vector<std::pair<std::string, std::string>>;
const Files kTree = {
    {"docs/architecture.md", "# Layers\n\n```layers\nlib/low\nlib/mid lib/top\n```\n"},
    {"lib/low/CMakeLists.txt", "morvane_library(lib_low SOURCES src/low.cpp)\n"},
    {"lib/low/include/low/low.h", "#pragma once\nint low();\n"},
    {"lib/low/src/low.cpp", "#include \"low/low.h\"\nint low() { return 1; }\n"},
    {"lib/mid/CMakeLists.txt", "# mid: the middle\nmorvane_library(lib_mid SOURCES src/mid.cpp\n  DEPS lib_low)\n"},
    {"lib/mid/include/mid/mid.h", "#pragma once\nint mid();\n"},
    {"lib/mid/src/mid.cpp", "#include <string>\n#include \"low/low.h\"\n#include \"mid/mid.h\"\nint mid() { return low(); }\n"},
    {"lib/top/CMakeLists.txt", "morvane_library(lib_top SOURCES src/top.cpp)\ntarget_link_libraries(lib_top PUBLIC lib_mid)\n"
                               "add_executable(topprog src/main.cpp)\ntarget_link_libraries(topprog PRIVATE lib_top)\n"},
    {"lib/top/include/top/top.h", "#pragma once\n"},
    {"lib/top/src/top.cpp", "#include \"mid/mid.h\"\n"},
    // Tests may include anything: they are not looked at.
    {"tests/lib/low/CMakeLists.txt", "morvane_test(low_test SOURCES t.cpp DEPS lib_top)\n"},
    {"tests/lib/low/t.cpp", "#include \"top/top.h\"\n"},
};

struct Case {
  const char* name;
  Files changes;        // files written over the good tree
  int status;           // what the check returns
  std::vector<const char*> says;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DepCheck : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/depcheck.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const auto& [path, text] : kTree) put(root_ / path, text);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_P(DepCheck, Tree) {
  const Case& c = GetParam();
  for (const auto& [path, text] : c.changes) put(root_ / path, text);
  const CheckRun r = depcheck(root_.string());
  EXPECT_EQ(r.status, c.status) << r.out;
  for (const char* text : c.says) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DepCheck,
    testing::Values(
        Case{"good", {}, 0, {"3 library folders in 2 layers, no cycle"}},
        // low links top: a cycle through three folders, and low uses a higher layer.
        Case{"cycle_by_link",
             {{"lib/low/CMakeLists.txt", "morvane_library(lib_low SOURCES src/low.cpp DEPS lib_top)\n"}},
             1,
             {"cycle between lib/low, lib/mid, lib/top", "lib/low -> lib/top: links lib_top",
              "lib/low (layer 1) uses lib/top (layer 2)"}},
        // Two folders of one layer include each other's headers, nothing linked: still a cycle.
        Case{"cycle_by_include",
             {{"lib/mid/src/more.cpp", "#include \"top/top.h\"\n"}},
             1,
             {"cycle between lib/mid, lib/top", "lib/mid -> lib/top: includes \"top/top.h\" in lib/mid/src/more.cpp"}},
        // A lower layer including a higher one, without a cycle.
        Case{"upward_include",
             {{"lib/low/src/low.cpp", "#include \"mid/mid.h\"\nint low() { return 1; }\n"},
              {"lib/mid/src/mid.cpp", "int mid() { return 0; }\n"},
              {"lib/mid/CMakeLists.txt", "morvane_library(lib_mid SOURCES src/mid.cpp)\n"}},
             1,
             {"lib/low (layer 1) uses lib/mid (layer 2): includes \"mid/mid.h\""}},
        // A new library folder that the layer order does not place.
        Case{"no_layer",
             {{"lib/new/CMakeLists.txt", "morvane_library(lib_new SOURCES src/n.cpp DEPS lib_low)\n"}},
             1,
             {"lib/new: in no layer"}},
        // A layer word ending in /* takes every folder under it.
        Case{"prefix_layer",
             {{"docs/architecture.md", "```layers\nlib/low\nlib/*\n```\n"},
              {"lib/new/CMakeLists.txt", "morvane_library(lib_new SOURCES src/n.cpp DEPS lib_low)\n"}},
             0,
             {"4 library folders in 2 layers"}},
        Case{"unknown_target",
             {{"lib/top/CMakeLists.txt", "morvane_library(lib_top SOURCES src/top.cpp DEPS lib_mid lib_gone)\n"}},
             1,
             {"lib/top: links lib_gone, which no folder defines"}},
        Case{"no_layer_block", {{"docs/architecture.md", "# Layers\n"}}, 2, {"has no ```layers block"}}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The source tree itself keeps its layers and has no cycle.
TEST(DepCheckTree, ThisTreePasses) {
  const CheckRun r = depcheck(MORVANE_SOURCE_DIR);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
