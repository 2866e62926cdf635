// SALVIN seen from outside: grid fixtures built with zemfix, the command run through zemexec,
// the point coverage dumped back (or read with the PAT routines) and checked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "child.h"
#include "mobase/base.h"
#include "mofeat/feat.h"
#include "mofeat/label.h"
#include "mofeat/qiro.h"
#include "salvin/pat.h"

using testchild::Result;
using testchild::TempDir;

namespace {

const std::string kBin = MORVANE_BIN_DIR;

struct Libraries : ::testing::Environment {
  void SetUp() override {
    int32_t st = 0;
    BASEINIT(st);
    FEATINIT(st);
  }
};
const auto* const libraries = ::testing::AddGlobalTestEnvironment(new Libraries);

// The last non-empty line of a text.
using testchild::last_line;

bool exists(const std::string& path) { return base::exists(path, base::Links::follow); }

// A workspace in a fresh directory: fixtures go in with zemfix, commands run through zemexec.
struct Workspace {
  TempDir dir;

  void build(const std::string& description) {
    testchild::write_file(dir / "fixture.zf", description);
    Result r = testchild::run({kBin + "/zemfix", "build", "fixture.zf", "."}, dir.path);
    ASSERT_EQ(r.code(), 0) << r.err;
  }
  // One command line, or several lines through a command file.
  Result shell(const std::string& lines, std::map<std::string, std::optional<std::string>> env = {}) {
    env["ZEMBIN"] = kBin;
    if (lines.find('\n') == std::string::npos)
      return testchild::run({kBin + "/zemexec", "-c", lines}, dir.path, env);
    testchild::write_file(dir / "commands", lines);
    return testchild::run({kBin + "/zemexec", "commands"}, dir.path, env);
  }
  std::string dump(const std::string& name) {
    Result r = testchild::run({kBin + "/zemfix", "dump", ".", name}, dir.path);
    return r.code() == 0 ? r.out : "<no dump: " + r.err + ">";
  }
};

const char* const kGrid23 =
    "grid g23 int\n"
    "origin 0 0\n"
    "cell 10\n"
    "rows\n"
    "1 2 *\n"
    "4 5 6\n"
    "end\n";

// ---------------------------------------------------------------------------------------
// The 2 x 3 grid of the worked example: five points in reading order, five PAT records.

TEST(SalvinRun, SampleGridIsTheExample) {
  EXPECT_EQ(testchild::read_file(std::string(MORVANE_SOURCE_DIR) + "/data/sample/salvin/grid.zf").value_or(""),
            kGrid23);
}

TEST(SalvinRun, IntegerGridGivesPointsAndValueItem) {
  Workspace w;
  w.build(kGrid23);
  Result r = w.shell("SALVIN g23 pts GRIDCODE");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  EXPECT_EQ(w.dump("pts"),
            "coverage pts single\n"
            "  label 1 id 1 at 5 15 values 0 1\n"
            "  label 2 id 2 at 15 15 values 0 1\n"
            "  label 3 id 3 at 5 5 values 0 1\n"
            "  label 4 id 4 at 15 5 values 0 1\n"
            "  label 5 id 5 at 25 5 values 0 1\n"
            "  tic 1 5 5\n"
            "  tic 2 5 15\n"
            "  tic 3 25 15\n"
            "  tic 4 25 5\n"
            "  bnd 5 5 25 15\n"
            "  table pat\n"
            "    item  AREA       8  18  F  5\n"
            "    item  PERIMETER  8  18  F  5\n"
            "    item  PTS#       4   5  B  0\n"
            "    item  PTS-ID     4   5  B  0\n"
            "    item  GRIDCODE   4   5  B  0\n"
            "    rows\n"
            "      0  0  1  1  1\n"
            "      0  0  2  2  2\n"
            "      0  0  3  3  4\n"
            "      0  0  4  4  5\n"
            "      0  0  5  5  6\n"
            "  end\n"
            "end\n");
}

// A grid far from the origin with small cells: single precision holds coordinates near six
// million only to a quarter, so the cell centres a quarter apart would merge into pairs; the
// coverage is double, says so, and every point stays apart. A grid near the origin stays single.
TEST(SalvinRun, FarOriginKeepsPointsApart) {
  Workspace w;
  w.build("grid far int\norigin 4000000 6000000\ncell 0.25\nrows\n1 2 3 4\n5 6 7 8\nend\n");
  Result r = w.shell("SALVIN far pts V");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  EXPECT_NE(r.out.find("Coverage pts is kept in double precision: in single precision its coordinates near "
                       "6000000.5 would not stay 0.25 apart.\n"),
            std::string::npos)
      << r.out;
  const std::string d = w.dump("pts");
  EXPECT_EQ(d.substr(0, d.find("  tic")),
            "coverage pts double\n"
            "  label 1 id 1 at 4000000.125 6000000.375 values 0 1\n"
            "  label 2 id 2 at 4000000.375 6000000.375 values 0 1\n"
            "  label 3 id 3 at 4000000.625 6000000.375 values 0 1\n"
            "  label 4 id 4 at 4000000.875 6000000.375 values 0 1\n"
            "  label 5 id 5 at 4000000.125 6000000.125 values 0 1\n"
            "  label 6 id 6 at 4000000.375 6000000.125 values 0 1\n"
            "  label 7 id 7 at 4000000.625 6000000.125 values 0 1\n"
            "  label 8 id 8 at 4000000.875 6000000.125 values 0 1\n");
  w.build(kGrid23);
  r = w.shell("SALVIN g23 near");
  EXPECT_EQ(r.out.find("double precision"), std::string::npos) << r.out;
  EXPECT_EQ(w.dump("near").substr(0, 23), "coverage near single\n  ");
}

TEST(SalvinRun, FloatGridGivesSingleValueItem) {
  Workspace w;
  w.build(
      "grid gf float\norigin 0 0\ncell 10\nrows\n"
      "1.25 2.5 *\n"
      "-4.75 5 6.125\n"
      "end\n");
  Result r = w.shell("SALVIN gf ptf VAL");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  std::string d = w.dump("ptf");
  EXPECT_NE(d.find("    item  VAL        4  12  F  3\n"), std::string::npos) << d;
  EXPECT_NE(d.find("    rows\n"
                   "      0  0  1  1   1.25\n"
                   "      0  0  2  2    2.5\n"
                   "      0  0  3  3  -4.75\n"
                   "      0  0  4  4      5\n"
                   "      0  0  5  5  6.125\n"),
            std::string::npos)
      << d;
}

// Without a value item the PAT holds the four standard items only: a blank argument, the
// shell's default "#", and the texts "NULL" and "#" all name no item.
TEST(SalvinRun, NoValueItemGivesStandardItems) {
  for (const char* line : {"SALVIN g23 pts", "SALVIN g23 pts #", "SALVIN g23 pts NULL", "SALVIN g23 pts '#'"}) {
    SCOPED_TRACE(line);
    Workspace w;
    w.build(kGrid23);
    Result r = w.shell(line);
    EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
    std::string d = w.dump("pts");
    EXPECT_NE(d.find("  table pat\n"
                     "    item  AREA       8  18  F  5\n"
                     "    item  PERIMETER  8  18  F  5\n"
                     "    item  PTS#       4   5  B  0\n"
                     "    item  PTS-ID     4   5  B  0\n"
                     "    rows\n"
                     "      0  0  1  1\n"),
              std::string::npos)
        << d;
    EXPECT_NE(d.find("      0  0  5  5\n  end\n"), std::string::npos) << d;
  }
}

// Integer cells pass as integers, never through single precision: 2^24 + 1 stays exact.
TEST(SalvinRun, LargeIntegerValuesStayExact) {
  Workspace w;
  w.build("grid big int\norigin 0 0\ncell 1\nrows\n16777217 -16777217 2147483646\nend\n");
  Result r = w.shell("SALVIN big ptb VAL");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  std::string d = w.dump("ptb");
  EXPECT_NE(d.find("      0  0  1  1    16777217\n"
                   "      0  0  2  2   -16777217\n"
                   "      0  0  3  3  2147483646\n"),
            std::string::npos)
      << d;
}

TEST(SalvinRun, GridWithoutDataGivesEmptyCoverage) {
  Workspace w;
  w.build("grid empty int\norigin 0 0\ncell 1\nrows\n* *\n* *\nend\n");
  Result r = w.shell("SALVIN empty pte VAL");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  std::string d = w.dump("pte");
  EXPECT_EQ(d.find("label"), std::string::npos) << d;
  EXPECT_NE(d.find("    item  VAL        4   5  B  0\n    rows\n  end\n"), std::string::npos) << d;
}

// The session's cell size resamples the grid; the session's window selects part of it.
TEST(SalvinRun, SessionCellSizeAndWindow) {
  Workspace w;
  w.build(kGrid23);
  Result r = w.shell("SETCELL 5\nSALVIN g23 fine V\nSETCELL #\nSETWINDOW 10 0 30 20\nSALVIN g23 part V\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  std::string fine = w.dump("fine");
  // 6 x 4 window cells of 5, four of them in the grid's NODATA cell.
  EXPECT_NE(fine.find("  label 1 id 1 at 2.5 17.5 values 0 1\n"), std::string::npos) << fine;
  EXPECT_NE(fine.find("  label 20 id 20 at 27.5 2.5 values 0 1\n"), std::string::npos) << fine;
  EXPECT_EQ(fine.find("label 21 "), std::string::npos) << fine;
  EXPECT_NE(fine.find("    rows\n      0  0   1   1  1\n      0  0   2   2  1\n      0  0   3   3  2\n"),
            std::string::npos)
      << fine;
  std::string part = w.dump("part");
  EXPECT_NE(part.find("  label 1 id 1 at 15 15 values 0 1\n"
                      "  label 2 id 2 at 15 5 values 0 1\n"
                      "  label 3 id 3 at 25 5 values 0 1\n"),
            std::string::npos)
      << part;
  EXPECT_NE(part.find("      0  0  1  1  2\n      0  0  2  2  5\n      0  0  3  3  6\n  end\n"), std::string::npos)
      << part;
}

// ---------------------------------------------------------------------------------------
// Failures are fatal and leave no coverage behind (and an existing one untouched).

TEST(SalvinRun, MissingGridIsFatal) {
  Workspace w;
  Result r = w.shell("SALVIN nogrid pts");
  EXPECT_NE(r.out.find("Grid nogrid does not exist.\n"), std::string::npos) << r.out;
  EXPECT_EQ(last_line(r.out), "FATAL") << r.out;
  EXPECT_FALSE(exists(w.dir / "pts"));
}

// A value item that takes the name of a standard item cannot be defined.
TEST(SalvinRun, ValueItemNamedLikeStandardItemIsFatal) {
  Workspace w;
  w.build(kGrid23);
  Result r = w.shell("SALVIN g23 pts pts-id");
  EXPECT_NE(r.out.find("Unable to define item pts-id (PATADD).\nUnable to define PAT.\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(last_line(r.out), "FATAL") << r.out;
  EXPECT_FALSE(exists(w.dir / "pts"));
}

TEST(SalvinRun, ExistingCoverageIsFatalAndKept) {
  Workspace w;
  w.build(kGrid23);
  ASSERT_EQ(last_line(w.shell("SALVIN g23 pts").out), "AOK");
  std::string before = w.dump("pts");
  Result r = w.shell("SALVIN g23 pts GRIDCODE");
  EXPECT_NE(r.out.find("Unable to create pts output coverage file.\n"), std::string::npos) << r.out;
  EXPECT_EQ(last_line(r.out), "FATAL") << r.out;
  EXPECT_EQ(w.dump("pts"), before);
}

// Against another base library version the program stops before it reads its stream: the
// two version lines, "Exit!", no status file and no coverage.
TEST(SalvinRun, WrongLibraryVersionStops) {
  Workspace w;
  w.build(kGrid23);
  Result r = w.shell("SALVIN g23 pts",
                     {{"LD_LIBRARY_PATH", std::string(MORVANE_LIB_DIR) + "/altver/7.1.20"}, {"ZEMEXEC_KEEP", "1"}});
  EXPECT_NE(r.out.find("Program expects libraries for \"7.1.20\" version of ZEM,\n"
                       "The dynamic libraries found are for the \"7.1.2\" version of ZEM.\n"
                       "Exit!\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("SALVIN ended without a status file"), std::string::npos) << r.err;
  // The kept private files: the stream is there, the status file is not.
  std::istringstream kept(r.out);
  std::string line, dir;
  while (std::getline(kept, line))
    if (line.rfind("Kept: ", 0) == 0) dir = line.substr(6, line.rfind('/') - 6);
  ASSERT_FALSE(dir.empty()) << r.out;
  EXPECT_TRUE(exists(dir + "/zem1.arg"));
  EXPECT_FALSE(exists(dir + "/zem1.sts"));
  [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  EXPECT_FALSE(exists(w.dir / "pts"));
}

// ---------------------------------------------------------------------------------------
// Cross-check with gdal2xyz -skipnodata on the grid's cell file: the same cells in the same
// order, line n against point n and PAT record n.

const char* const kGdal2xyz[] = {"/usr/bin/gdal2xyz.py", "/usr/bin/gdal2xyz"};

std::string gdal2xyz() {
  for (const char* p : kGdal2xyz) {
    if (!exists(p)) continue;
    // The script needs the GDAL Python bindings.
    if (std::system((std::string(p) + " --help >/dev/null 2>&1").c_str()) == 0) return p;
  }
  return "";
}

// A grid description of random cells, about a quarter of them NODATA.
std::string random_grid(const std::string& name, bool is_float, int rows, int cols, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> value(-500000, 500000), blank(0, 3);
  std::ostringstream d;
  d << "grid " << name << (is_float ? " float" : " int") << "\norigin 100 50\ncell 0.5\nrows\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (c) d << ' ';
      if (blank(gen) == 0) d << '*';
      else if (is_float) d << value(gen) / 64.0;
      else d << value(gen) * 4000;
    }
    d << '\n';
  }
  d << "end\n";
  return d.str();
}

TEST(SalvinRun, AgreesWithGdal2xyz) {
  std::string tool = gdal2xyz();
  if (tool.empty()) GTEST_SKIP() << "gdal2xyz with the GDAL Python bindings is not installed (Debian gdal-bin)";
  for (bool is_float : {false, true}) {
    SCOPED_TRACE(is_float ? "float grid" : "integer grid");
    Workspace w;
    w.build(random_grid("g", is_float, 40, 60, is_float ? 7u : 11u));
    ASSERT_EQ(last_line(w.shell("SALVIN g pts VALUE").out), "AOK");
    Result x = testchild::run({tool, "-skipnodata", "-b", "1", "g/cells.tif", "g.xyz"}, w.dir.path);
    ASSERT_EQ(x.code(), 0) << x.err;

    int32_t lab = 0, st = 0, pat = 0;
    std::string cover = w.dir / "pts";
    LABOPN(lab, Fstr(cover), 1, 1, st);
    ASSERT_EQ(st, 0);
    PATOPN(Fstr(cover), pat, st);
    ASSERT_EQ(st, 0);
    std::istringstream xyz(testchild::read_file(w.dir / "g.xyz").value_or(""));
    std::string line;
    int32_t n = 0;
    while (std::getline(xyz, line)) {
      ++n;
      int32_t ipart[mofeat::kLabInt];
      double rpart[mofeat::kLabReal];
      LABRD(lab, ipart, rpart, st);
      ASSERT_EQ(st, 0) << "point " << n << " missing; gdal2xyz: " << line;
      PatRecord rec;
      PATGET(pat, n, rec, st);
      ASSERT_EQ(st, 0);
      std::istringstream f(line);
      double gx = 0, gy = 0;
      std::string gv;
      f >> gx >> gy >> gv;
      EXPECT_EQ(ipart[0], n);
      EXPECT_EQ(rec.number, n);
      EXPECT_EQ(rpart[0], gx) << line;
      EXPECT_EQ(rpart[1], gy) << line;
      char ours[64];
      if (is_float) {
        float v;
        std::memcpy(&v, &rec.value, sizeof v);
        std::snprintf(ours, sizeof ours, "%g", static_cast<double>(v));
      } else {
        std::snprintf(ours, sizeof ours, "%d", rec.value);
      }
      EXPECT_EQ(ours, gv) << "point " << n;
    }
    int32_t ipart[mofeat::kLabInt];
    double rpart[mofeat::kLabReal];
    LABRD(lab, ipart, rpart, st);
    EXPECT_NE(st, 0) << "more points than gdal2xyz lines (" << n << ")";
    EXPECT_GT(n, 1500);
    LABCLS(lab);
    INFCLS(pat);
  }
}

}  // namespace
