// EXTERNAL of every dataset below a directory, in batches, with one log line each; the last
// dataset's status and the count of failures; a coverage in a plain sub-directory; and the
// batch listers of coverages, images and TINs.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "wstest.h"

namespace {

using wstest::TempDir;
using wstest::contains;
using wstest::count;
using wstest::drv;
namespace fs = std::filesystem;

const char* const kSeed = R"(
coverage c
  arc 1
    0 0
    1 1
end
grid g int
  origin 0 0
  cell 1
  rows
    1
end
)";

// Writes the QIRO directory file of a workspace listing the TIC and BND tables of the given
// coverages (the records are what the template test asks; no table file is needed for it).
void register_templates(const std::string& ws, const std::vector<std::string>& covers) {
  std::string b("MFQD", 4);
  const int32_t head[3] = {1, 380, static_cast<int32_t>(covers.size() * 2)};
  b.append(reinterpret_cast<const char*>(head), sizeof head);
  int n = 0;
  for (const auto& c : covers)
    for (const char* suffix : {".bnd", ".tic"}) {
      std::string r(380, '\0'), name = c + suffix;
      r.replace(0, 32, name + std::string(32 - name.size(), ' '));
      char stem[16];
      std::snprintf(stem, sizeof stem, "ZEM%04d ", ++n);
      r.replace(32, 8, stem, 8);
      r.replace(40, 8, "ZEM     ");
      r[78] = r[79] = ' ';
      b += r;
    }
  wstest::spit(ws + "/qiro/zem.dir", b);
}

// 450 coverages in three nested directories (150 each, in name order a .. c), and two grids.
struct Nested {
  std::vector<std::string> dirs = {"a", "b/c", "d/e/f"};
  std::vector<std::string> paths;  // of the coverages, in the order of the walk
  void make(const TempDir& dir, const std::string& seed, const std::string& missing_templates) {
    for (const auto& d : dirs) {
      std::vector<std::string> names;
      for (int i = 0; i < 150; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "c%03d", i);
        wstest::copy_tree(seed + "/c", dir / ("ws/" + d + "/" + n));
        paths.push_back(dir / ("ws/" + d + "/" + n));
        if (d + "/" + n != missing_templates) names.push_back(n);
      }
      register_templates(dir / ("ws/" + d), names);
    }
    wstest::copy_tree(seed + "/g", dir / "ws/b/g1");
    wstest::copy_tree(seed + "/g", dir / "ws/d/g2");
  }
};

TEST(WrksysExternal, EveryDatasetInBatchesWithOneLogLineEach) {
  TempDir dir;
  wstest::build(dir / "seed", kSeed);
  Nested n;
  n.make(dir, dir / "seed", "b/c/c100");
  auto r = drv({"extall", "ws"}, dir.path);
  EXPECT_EQ(r.result(), 0) << r.err;
  EXPECT_TRUE(contains(r.out, "batches 199 199 52 2\n")) << r.out.substr(r.out.size() - 200);
  EXPECT_TRUE(contains(r.out, "failed 0\n"));
  EXPECT_EQ(count(r.out, "No TIC or BND QIRO templates found. Generating them."), 1);
  EXPECT_EQ(count(r.out, "Externalled geo_dataset "), 452);
  // In the order of the walk: depth first, entries in byte order.
  size_t at = 0;
  for (const auto& p : n.paths) {
    size_t k = r.out.find("Externalled geo_dataset " + p + "\n", at);
    ASSERT_NE(k, std::string::npos) << p;
    at = k;
  }
  const std::regex line("[0-9]{8}[ 0-9]{3}[0-9]   0     0     0externalall\n");
  for (const auto& p : n.paths) ASSERT_TRUE(std::regex_match(wstest::slurp(p + "/log"), line)) << p;
  const std::regex grid_line("[0-9]{8}[ 0-9]{3}[0-9]   0     0     0external " + (dir / "ws/b/g1") + "\n");
  EXPECT_TRUE(std::regex_match(wstest::slurp(dir / "ws/b/g1/log"), grid_line)) << wstest::slurp(dir / "ws/b/g1/log");
  // The templates were made once: a second run generates none and adds a second line.
  r = drv({"extall", "ws"}, dir.path);
  EXPECT_EQ(r.result(), 0);
  EXPECT_EQ(count(r.out, "Generating them."), 0);
  EXPECT_EQ(count(wstest::slurp(n.paths[0] + "/log"), "\n"), 2);
}

// The status is the last dataset's; every failure is reported and counted, and stops nothing.
TEST(WrksysExternal, LastStatusAndTheFailuresCounted) {
  TempDir dir;
  wstest::build(dir / "ws", kSeed);
  wstest::build(dir / "ws/sub", "coverage d\n  arc 1\n    0 0\n    1 1\nend\n");
  // A PRE-7.0 coverage moved into a NEW workspace is refused by the feature library.
  wstest::fs::create_directories(dir / "ws/sub/old");
  for (const char* f : {"arc", "tic", "bnd"})
    fs::copy_file(dir / (std::string("ws/c/") + f + ".adf"), dir / (std::string("ws/sub/old/") + f));
  // Coverages c, sub/d, sub/old (refused), then the grid g: the grid's run is the last.
  auto r = drv({"extall", "ws"}, dir.path);
  EXPECT_EQ(r.result(), 0) << r.out;
  EXPECT_TRUE(contains(r.out, "Dataset of the other file-name convention than its workspace: " + (dir / "ws/sub/old")))
      << r.out;
  EXPECT_TRUE(contains(r.out, "failed 1\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "1 geo_datasets could not be externalled.")) << r.out;
  EXPECT_TRUE(contains(r.out, "Externalled geo_dataset " + (dir / "ws/g"))) << "the others went on";
  EXPECT_FALSE(fs::exists(dir / "ws/sub/old/log"));
  // Below "sub" the refused coverage is the last.
  r = drv({"extall", "ws/sub"}, dir.path);
  EXPECT_EQ(r.result(), -10) << r.out;
  EXPECT_TRUE(contains(r.out, "Externalled geo_dataset " + (dir / "ws/sub/d"))) << r.out;
  r = drv({"external", "ws/none"}, dir.path);
  EXPECT_EQ(r.result(), -1);
  EXPECT_TRUE(contains(r.out, "Geo_dataset ws/none does not exist")) << r.out;
  r = drv({"external", "ws/c"}, dir.path);
  EXPECT_EQ(r.result(), 0);
  EXPECT_TRUE(contains(wstest::slurp(dir / "ws/c/log"), "external ws/c\n"));
}

// A coverage in a plain sub-directory of a workspace (no QIRO directory of its own) gets one
// in its own convention, whatever the session's: PRE-7.0 in a NEW session, and NEW in a
// PRE-7.0 one.
TEST(WrksysExternal, AQiroDirectoryMadeForACoverageTakesItsConvention) {
  for (const std::string names : {"pre70", "new"}) {
    TempDir dir;
    wstest::build(dir / "ws", "workspace " + names + "\ncoverage top\n  arc 1\n    0 0\n    1 1\nend\n");
    wstest::build(dir / "other", "workspace " + names + "\ncoverage inner\n  arc 1\n    0 0\n    1 1\nend\n");
    fs::create_directories(dir / "ws/sub");
    fs::rename(dir / "other/inner", dir / "ws/sub/inner");
    const bool pre = names == "pre70";
    auto r = drv({"extall", "ws"}, dir.path, {pre ? "ZEM_NAMES=NEW" : "ZEM_NAMES=PRE70"});
    EXPECT_EQ(r.result(), 0) << names << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "No TIC or BND QIRO templates found. Generating them.")) << r.out;
    EXPECT_TRUE(contains(r.out, "Externalled geo_dataset " + (dir / "ws/sub/inner"))) << r.out;
    EXPECT_FALSE(contains(r.out, "other file-name convention")) << r.out;
    EXPECT_TRUE(fs::exists(dir / (pre ? "ws/sub/qiro/zemdr9" : "ws/sub/qiro/zem.dir"))) << names;
    EXPECT_FALSE(fs::exists(dir / (pre ? "ws/sub/qiro/zem.dir" : "ws/sub/qiro/zemdr9"))) << names;
  }
}

// The names of a listing's batches, and each batch's count.
struct Listing {
  std::vector<int> counts;
  std::vector<std::string> names;
  int status = 0;
};

Listing listed(const wstest::Result& r) {
  Listing l;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    int k, c, p, s;
    if (std::sscanf(line.c_str(), "batch %d count %d position %d status %d", &k, &c, &p, &s) == 4) {
      l.counts.push_back(c);
      l.status = s;
    } else if (line.rfind("  ", 0) == 0) {
      l.names.push_back(line.substr(2));
    }
  }
  return l;
}

TEST(WrksysListings, CoveragesInBatchesOfTwoHundred) {
  TempDir dir;
  const std::string ws = dir / "ws";
  wstest::spit(ws + "/qiro/zem.dir", std::string("MFQD\1\0\0\0\x7c\1\0\0\0\0\0\0", 16));
  for (int i = 0; i < 450; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "c%03d", i);
    wstest::spit(ws + "/" + n + "/tic.adf", "");
    if (i % 50 == 0) wstest::spit(ws + "/" + n + "x/readme", "not a coverage");
    if (i % 75 == 0) wstest::spit(ws + "/" + n + ".txt", "a file");
  }
  auto l = listed(drv({"list", "cov", "ws", "200"}, dir.path));
  EXPECT_EQ(l.counts, (std::vector<int>{200, 200, 50}));
  EXPECT_EQ(l.status, 0);
  ASSERT_EQ(l.names.size(), 450u);
  EXPECT_EQ(std::set<std::string>(l.names.begin(), l.names.end()).size(), 450u) << "no name twice";
  EXPECT_TRUE(std::is_sorted(l.names.begin(), l.names.end()));
  auto r = drv({"list", "cov", ".", "200"}, ws);
  EXPECT_EQ(listed(r).counts, (std::vector<int>{200, 200, 50})) << "relative names";
  // A directory that is no workspace is refused without reading it; an empty one lists none.
  fs::create_directories(dir / "plain/cov");
  wstest::spit(dir / "plain/cov/tic.adf", "");
  l = listed(drv({"list", "cov", "plain", "200"}, dir.path));
  EXPECT_EQ(l.status, -1);
  EXPECT_EQ(l.counts, std::vector<int>{0});
  wstest::spit(dir / "bare/qiro/zem.dir", std::string("MFQD\1\0\0\0\x7c\1\0\0\0\0\0\0", 16));
  l = listed(drv({"list", "cov", "bare", "200"}, dir.path));
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.counts, std::vector<int>{0});
}

TEST(WrksysListings, ImagesAsFilesAndDirectoriesWithTheirTypes) {
  TempDir dir;
  const std::string ws = dir / "ws";
  wstest::build(ws, std::string(kSeed) + "image photo.tif world 1 0 0 -1 0 0\nimage scan.bmp\n");
  wstest::spit(ws + "/notes.txt", "text");
  auto l = listed(drv({"list", "img", "ws", "2"}, dir.path));
  EXPECT_EQ(l.names, (std::vector<std::string>{"g GRID", "photo.tif TIFF", "scan.bmp BMP"}));
  EXPECT_EQ(l.counts, (std::vector<int>{2, 1}));
  l = listed(drv({"list", "img", "missing", "2"}, dir.path));
  EXPECT_EQ(l.status, -1);
}

TEST(WrksysListings, TinsOfBothConventions) {
  TempDir dir;
  const std::string ws = dir / "ws";
  wstest::build(ws, "workspace pre70\ntin newer\ntin older 6.0\n");
  wstest::spit(ws + "/converted/tdenv.adf", "");
  wstest::spit(ws + "/ancient/env.", "");
  wstest::spit(ws + "/other/readme", "");
  auto l = listed(drv({"list", "tin", "ws", "200"}, dir.path));
  EXPECT_EQ(l.names, (std::vector<std::string>{"converted", "newer", "older"}));
  EXPECT_EQ(l.status, 0);
}

}  // namespace
