// The grid writer as users rely on it: grids too large refused before anything is made, the
// output lock against a second writer, no replacement of what appeared meanwhile, modes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mobase/mes.h"
#include "mobase/temps.h"
#include "../forkchild.h"
#include "testgrid.h"

namespace {

using gridtest::GridDir;
using gridtest::write_grid;

class MogridioTrust : public GridDir {
 protected:
  std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int32_t create(const std::string& name, double ncols, double nrows, int32_t& h) {
    const double box[4] = {0, 0, ncols, nrows};
    return ggrcrtC(&h, at(name).c_str(), kGridInteger, box, 1.0, 1.0);
  }
  // Runs `body` in a child with its standard output in out.txt; the exit value (-1 when it
  // did not exit).
  template <typename F>
  int child(F body) {
    return forkchild::exit_value(forkchild::run(at("out.txt"), body));
  }
};

const std::vector<std::vector<int32_t>> kRows = {{1, 2, 3}, {4, 5, 6}};

TEST_F(MogridioTrust, AGridTooLargeIsRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* what;
    double ncols, nrows;
    const char* cause;
  };
  // (A grid larger than the free space even at the best compression is refused too: a file
  // system of a known size shows it, ZemexecSession.TheFreeSpaceCheckCountsTheBestCompression.)
  const Case cases[] = {
      {"more tiles than the cells file numbers", 20000001, 15000001,
       "Grid of 20,000,001 x 15,000,001 cells is larger than a grid can be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mescauseC("");
    int32_t h = 0;
    EXPECT_EQ(create("huge", c.ncols, c.nrows, h), -4);
    EXPECT_NE(mescauseGet().find(c.cause), std::string::npos) << mescauseGet();
    EXPECT_TRUE(entries().empty()) << ::testing::PrintToString(entries());
  }
  mescauseC("");
}

TEST_F(MogridioTrust, ASecondWriterOfTheNameEndsWithAnErrorNamingTheFirst) {
  MESIAM(Fstr("FIRST"));
  // The name locked as a command does before it checks the name (a child that inherited an
  // open grid would carry its parent's cells file).
  ASSERT_EQ(ggrlckC(at("g").c_str()), 0);
  const std::string who = "process " + std::to_string(::getpid()) + " (FIRST)";
  // Both ways in: creating the grid, and taking its lock before the name is checked.
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    int value = child([&] {
      int32_t other = 0;
      if (way == 0) {
        create("g", 3, 2, other);
      } else {
        ggrlckC(at("g").c_str());
      }
    });
    EXPECT_EQ(value, 1);
    EXPECT_EQ(slurp(at("out.txt")), "Output " + at("g") + " is being written by " + who + ".\n");
  }
  const double box[4] = {0, 0, 3, 2};
  ASSERT_EQ(write_grid<int32_t>(at("g"), kGridInteger, box, 1, 1, kRows), 0);
  // The lock goes with the grid in place: another process writes the name now.
  EXPECT_EQ(child([&] {
              if (ggrlckC(at("g").c_str()) != 0) return;
              BASE_ReleaseOutput(at("g"));
              std::printf("taken\n");
            }),
            0);
  EXPECT_EQ(slurp(at("out.txt")), "taken\n");
  std::vector<std::string> e = entries();
  std::sort(e.begin(), e.end());
  EXPECT_EQ(e, (std::vector<std::string>{"g", "out.txt"}));
}

TEST_F(MogridioTrust, TheLockTakenBeforeTheCheckStaysWithTheGrid) {
  ASSERT_EQ(ggrlckC(at("g").c_str()), 0);
  EXPECT_EQ(gexistC(at("g").c_str()), 0);
  const double box[4] = {0, 0, 3, 2};
  ASSERT_EQ(write_grid<int32_t>(at("g"), kGridInteger, box, 1, 1, kRows), 0);
  std::vector<std::string> e = entries();
  EXPECT_EQ(e, (std::vector<std::string>{"g"}));  // the lock file went with the lock
}

TEST_F(MogridioTrust, WhatAppearsUnderTheNameMeanwhileIsNeverReplaced) {
  const double box[4] = {0, 0, 3, 2};
  struct Case {
    const char* what;
    bool old_grid;  // a grid of the name is there when the new one is created
  };
  for (const Case c : {Case{"a grid where there was none", false}, Case{"another grid in the old one's place", true}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(at("g"));
    std::filesystem::remove_all(at("other"));
    if (c.old_grid) {
      ASSERT_EQ(write_grid<int32_t>(at("g"), kGridInteger, box, 1, 1, {{7, 7, 7}, {7, 7, 7}}), 0);
    }
    int32_t h = 0;
    ASSERT_EQ(ggrcrtC(&h, at("g").c_str(), kGridInteger, box, 1.0), 0);
    for (int32_t r = 1; r <= 2; ++r) ASSERT_EQ(ggrwrtC(h, kGridInteger, 3, kRows[r - 1].data(), r), 0);
    // Another program puts a grid of its own under the name.
    ASSERT_EQ(write_grid<int32_t>(at("other"), kGridInteger, box, 1, 1, {{9, 9, 9}, {9, 9, 9}}), 0);
    const std::string intruder = slurp(at("other/cells.tif"));
    std::filesystem::remove_all(at("g"));
    std::filesystem::rename(at("other"), at("g"));
    mescauseC("");
    EXPECT_EQ(gclsvtC(h, 0), -3);
    EXPECT_EQ(mescauseGet(), at("g") + " appeared while the grid was being written; it is left as it is");
    EXPECT_EQ(slurp(at("g/cells.tif")), intruder);
    std::vector<std::string> e = entries();
    EXPECT_EQ(e, (std::vector<std::string>{"g"}));
  }
}

TEST_F(MogridioTrust, GridsFollowTheUmaskAndKeepTheirDirectorysGroup) {
  ASSERT_EQ(::chmod(dir_.c_str(), 02775), 0);
  const mode_t old = ::umask(002);
  const double box[4] = {0, 0, 3, 2};
  ASSERT_EQ(write_grid<int32_t>(at("g"), kGridInteger, box, 1, 1, kRows), 0);
  ::umask(old);
  struct stat d, g, f;
  ASSERT_EQ(::stat(dir_.c_str(), &d), 0);
  ASSERT_EQ(::stat(at("g").c_str(), &g), 0);
  EXPECT_EQ(g.st_mode & 07777, 02775u);  // the set-group-id bit inherited stays
  EXPECT_EQ(g.st_gid, d.st_gid);
  for (const char* file : {"g/hdr.adf", "g/cells.tif"}) {
    ASSERT_EQ(::stat(at(file).c_str(), &f), 0) << file;
    EXPECT_EQ(f.st_mode & 0777, 0664u) << file;
    EXPECT_EQ(f.st_gid, d.st_gid) << file;
  }
}

}  // namespace
