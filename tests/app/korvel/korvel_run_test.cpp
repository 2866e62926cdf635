// KORVEL seen from outside: grid fixtures built with zemfix, the command run through zemexec,
// the line coverage dumped back and checked; and the way back to the grid, with TOVRAN and
// with gdal_rasterize, for one-cell-wide lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"

using testchild::Result;
using testchild::TempDir;

namespace {

const std::string kBin = MORVANE_BIN_DIR;

using testchild::last_line;

bool has_line(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l))
    if (l == line) return true;
  return false;
}

struct Workspace {
  TempDir dir;

  void build(const std::string& description) {
    testchild::write_file(dir / "fixture.zf", description);
    Result r = testchild::run({kBin + "/zemfix", "build", "fixture.zf", "."}, dir.path);
    ASSERT_EQ(r.code(), 0) << r.err;
  }
  Result shell(const std::string& lines) {
    std::map<std::string, std::optional<std::string>> env{{"ZEMBIN", kBin}};
    if (lines.find('\n') == std::string::npos) return testchild::run({kBin + "/zemexec", "-c", lines}, dir.path, env);
    testchild::write_file(dir / "commands", lines);
    return testchild::run({kBin + "/zemexec", "commands"}, dir.path, env);
  }
  std::string dump(const std::string& name) {
    Result r = testchild::run({kBin + "/zemfix", "dump", ".", name}, dir.path);
    return r.code() == 0 ? r.out : "<no dump: " + r.err + ">";
  }
  std::string file(const std::string& name) { return testchild::read_file(dir / name).value_or("<missing>"); }
  bool exists(const std::string& name) { return testchild::exists(dir / name); }
  // The QIRO directory lists no table of the coverage.
  bool no_tables_of(const std::string& cover) {
    Result r = testchild::run({"/bin/sh", "-c", "cat qiro/zem.dir 2>/dev/null"}, dir.path);
    return r.out.find(cover + ".") == std::string::npos;
  }
};

// A grid description from rows of cell texts, cells of `cell` from (0, 0).
std::string grid_text(const std::string& name, const std::vector<std::string>& rows, double cell = 10) {
  std::ostringstream s;
  s << "grid " << name << " int\norigin 0 0\ncell " << cell << "\nrows\n";
  for (const auto& r : rows) s << r << "\n";
  s << "end\n";
  return s.str();
}

const std::vector<std::string> kExampleRows = {"0 0 0 0 0", "3 3 3 3 3", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"};

// ---------------------------------------------------------------------------------------
// The worked example: a horizontal line of value 3 in the second row of a 5 x 5 grid.

TEST(KorvelRun, SampleGridIsTheExample) {
  EXPECT_EQ(testchild::read_file(std::string(MORVANE_SOURCE_DIR) + "/data/sample/korvel/grid.zf").value_or(""),
            grid_text("line", kExampleRows));
}

TEST(KorvelRun, WorkedExample) {
  Workspace w;
  w.build(grid_text("line", kExampleRows));
  Result r = w.shell("KORVEL line lines lines.par POSITIVE NOTHIN NOFILTER 0 GRIDCODE");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "Vectorizing...\n"
            "Generalized coverage lines\n"
            "From: 5 Vertices and 1 Arcs\n"
            "To  : 2 Vertices and 1 Arcs\n"
            "AOK\n")
      << r.err;
  EXPECT_EQ(w.dump("lines"),
            "coverage lines single\n"
            "  arc 1 id 3 from 1 to 2 left 0 right 0\n"
            "    5 35\n"
            "    45 35\n"
            "  tic 1 5 35\n"
            "  tic 2 5 35\n"
            "  tic 3 45 35\n"
            "  tic 4 45 35\n"
            "  bnd 5 35 45 35\n"
            "  table aat\n"
            "    item  FNODE#    4   5  B  0\n"
            "    item  TNODE#    4   5  B  0\n"
            "    item  LPOLY#    4   5  B  0\n"
            "    item  RPOLY#    4   5  B  0\n"
            "    item  LENGTH    4  12  F  3\n"
            "    item  LINES#    4   5  B  0\n"
            "    item  LINES-ID  4   5  B  0\n"
            "    item  GRIDCODE  4   5  B  0\n"
            "    rows\n"
            "      1  2  0  0  40  1  3  3\n"
            "  end\n"
            "end\n");
  const std::string par = w.file("lines.par");
  EXPECT_EQ(par, "       20.00000        0.00000       10.00000\n");
  EXPECT_EQ(par.size(), 46u);  // one line of 45 characters
}

// A grid far from the origin with small cells: single precision would round the points of a
// cell's width to one, and the arcs of a short line to length 0; the coverage is double, says
// so, and its arcs keep their points.
TEST(KorvelRun, FarOriginKeepsArcsApart) {
  Workspace w;
  w.build("grid far int\norigin 4000000 6000000\ncell 0.25\nrows\n0 0 0 0\n0 3 0 0\n0 0 3 0\n0 0 0 0\n"
          "0 7 7 0\n0 0 0 0\nend\n");
  Result r = w.shell("KORVEL far lines lines.par POSITIVE NOTHIN NOFILTER 0 V");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  EXPECT_NE(r.out.find("Coverage lines is kept in double precision: in single precision its coordinates near "
                       "6000001.5 would not stay 0.125 apart.\n"),
            std::string::npos)
      << r.out;
  const std::string d = w.dump("lines");
  EXPECT_NE(d.find("coverage lines double\n"
                   "  arc 1 id 3 from 1 to 2 left 0 right 0\n"
                   "    4000000.375 6000001.125\n"
                   "    4000000.625 6000000.875\n"
                   "  arc 2 id 7 from 3 to 4 left 0 right 0\n"
                   "    4000000.375 6000000.375\n"
                   "    4000000.625 6000000.375\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("      1  2  0  0  0.35355339059"), std::string::npos) << d;
}

// ---------------------------------------------------------------------------------------
// The parameter file and the AAT under the command's options.

struct ParCase {
  const char* name;
  const char* options;  // after "KORVEL g o o.par"
  const char* par;      // the parameter file's line
};

TEST(KorvelRun, ParameterFileDefaults) {
  const ParCase cases[] = {
      {"thin default thickness", "POSITIVE THIN", "      250.00000      175.00000       25.00000"},
      {"nothin default thickness", "POSITIVE NOTHIN", "       50.00000        0.00000       25.00000"},
      {"thin second length given", "POSITIVE THIN NOFILTER 0 # -1 3", "      250.00000        3.00000       25.00000"},
      {"single-precision 0.7", "POSITIVE THIN NOFILTER 0 # 1000000", "  1000000.00000   699999.98808       25.00000"},
      {"zero thickness used as given", "POSITIVE NOTHIN NOFILTER 0 # 0", "        0.00000        0.00000       25.00000"},
      {"third real has no effect", "POSITIVE THIN NOFILTER 0 # # # 123.5", "      250.00000      175.00000       25.00000"},
  };
  for (const ParCase& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    w.build(grid_text("g", {"0 0 0 0 0", "7 7 7 7 7", "0 0 0 0 0"}, 25));
    Result r = w.shell(std::string("KORVEL g o o.par ") + c.options);
    EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
    EXPECT_EQ(w.file("o.par"), std::string(c.par) + "\n");
    // The same line of one arc whatever the options.
    const std::string d = w.dump("o");
    EXPECT_NE(d.find("  arc 1 id 0 from 1 to 2 left 0 right 0\n    12.5 37.5\n    112.5 37.5\n  tic"),
              std::string::npos)
        << d;
  }
}

// Without an item the AAT has its standard items only and every user id is 0; with one, the
// cell value is the user id and the item's value.
TEST(KorvelRun, ItemOrNone) {
  Workspace w;
  w.build(grid_text("g", {"0 0 0 0", "4 4 0 0", "0 0 0 9", "0 0 0 9"}));
  ASSERT_EQ(last_line(w.shell("KORVEL g plain plain.par POSITIVE NOTHIN").out), "AOK");
  ASSERT_EQ(last_line(w.shell("KORVEL g coded coded.par POSITIVE NOTHIN NOFILTER 0 CODE").out), "AOK");
  const std::string plain = w.dump("plain"), coded = w.dump("coded");
  EXPECT_NE(plain.find("  arc 1 id 0 "), std::string::npos) << plain;
  EXPECT_NE(plain.find("  arc 2 id 0 "), std::string::npos) << plain;
  EXPECT_EQ(plain.find("CODE"), std::string::npos) << plain;
  EXPECT_NE(plain.find("    item  PLAIN-ID  4   5  B  0\n    rows\n"), std::string::npos) << plain;
  EXPECT_NE(coded.find("  arc 1 id 4 from 1 to 2 left 0 right 0\n    5 25\n    15 25\n"), std::string::npos) << coded;
  EXPECT_NE(coded.find("  arc 2 id 9 from 3 to 4 left 0 right 0\n    35 15\n    35 5\n"), std::string::npos) << coded;
  EXPECT_NE(coded.find("      1  2  0  0  10  1  4  4\n      3  4  0  0  10  2  9  9\n"), std::string::npos) << coded;
}

// ---------------------------------------------------------------------------------------
// Failures end "FATAL", leave no coverage and no tables behind, and keep what existed.

TEST(KorvelRun, Failures) {
  struct Case {
    const char* name;
    const char* line;
    const char* message;
    const char* cover;  // the coverage that must not appear
  };
  const Case cases[] = {
      {"missing grid", "KORVEL nogrid o o.par", "Grid nogrid does not exist.", "o"},
      {"float grid", "KORVEL fg o o.par", "Unable to convert floating data type! !", "o"},
      {"all NODATA", "KORVEL empty o o.par", "KORVEL will not be performed.", "o"},
      // The parameter file fails after the coverage was completed: the coverage goes too.
      {"parameter file in a missing directory", "KORVEL g o nodir/o.par", "Unable to create AFILE nodir/o.par", "o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    w.build(grid_text("g", kExampleRows) + "grid fg float\norigin 0 0\ncell 10\nrows\n1.5 2\nend\n" +
            "grid empty int\norigin 0 0\ncell 10\nrows\n* *\nend\n");
    Result r = w.shell(c.line);
    EXPECT_TRUE(has_line(r.out, c.message)) << r.out;
    EXPECT_EQ(last_line(r.out), "FATAL") << r.out;
    EXPECT_EQ(r.code(), 2);  // a command that ended FATAL
    EXPECT_FALSE(w.exists(c.cover));
    EXPECT_TRUE(w.no_tables_of(c.cover));
  }
}

TEST(KorvelRun, ExistingCoverageIsRefusedAndKept) {
  Workspace w;
  w.build(grid_text("g", kExampleRows) + "coverage pts single\n  label 1 id 1 at 5 5\nend\n");
  ASSERT_EQ(last_line(w.shell("KORVEL g lines lines.par").out), "AOK");
  for (const char* cover : {"lines", "pts"}) {
    SCOPED_TRACE(cover);
    const std::string before = w.dump(cover);
    Result r = w.shell(std::string("KORVEL g ") + cover + " again.par");
    EXPECT_TRUE(has_line(r.out, std::string("Unable to create ") + cover + " output arc file.")) << r.out;
    EXPECT_EQ(last_line(r.out), "FATAL") << r.out;
    EXPECT_EQ(w.dump(cover), before);
    EXPECT_FALSE(w.exists("again.par"));
  }
}

// Against another base library version the program stops before it reads its stream: the
// two version lines, "Exit!", no coverage.
TEST(KorvelRun, WrongLibraryVersionStops) {
  Workspace w;
  w.build(grid_text("g", kExampleRows));
  std::map<std::string, std::optional<std::string>> env{
      {"ZEMBIN", kBin}, {"LD_LIBRARY_PATH", std::string(MORVANE_LIB_DIR) + "/altver/7.1.20"}};
  Result r = testchild::run({kBin + "/zemexec", "-c", "KORVEL g lines lines.par"}, w.dir.path, env);
  EXPECT_NE(r.out.find("Program expects libraries for \"7.1.20\" version of ZEM,\n"
                       "The dynamic libraries found are for the \"7.1.2\" version of ZEM.\n"
                       "Exit!\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("KORVEL ended without a status file"), std::string::npos) << r.err;
  EXPECT_NE(r.code(), 0);
  EXPECT_FALSE(w.exists("lines"));
  EXPECT_FALSE(w.exists("lines.par"));
}

// ---------------------------------------------------------------------------------------
// Topology: arcs meet at nodes; a closed ring is one arc from a node back to itself.

TEST(KorvelRun, JunctionAndRing) {
  Workspace w;
  w.build(grid_text("cross", {"0 0 2 0 0", "0 0 2 0 0", "1 1 2 1 1", "0 0 2 0 0", "0 0 2 0 0"}) +
          grid_text("ring", {"0 0 0 0 0", "0 5 5 5 0", "0 5 0 5 0", "0 5 5 5 0", "0 0 0 0 0"}));
  ASSERT_EQ(last_line(w.shell("KORVEL cross c c.par POSITIVE NOTHIN NOFILTER 0 V").out), "AOK");
  const std::string c = w.dump("c");
  // Four arcs meet at node 3 in the centre.
  for (const char* arc : {"  arc 1 id 2 from 1 to 3 left 0 right 0\n    25 45\n    25 25\n",
                          "  arc 2 id 1 from 2 to 3 left 0 right 0\n    5 25\n    25 25\n",
                          "  arc 3 id 1 from 3 to 4 left 0 right 0\n    25 25\n    45 25\n",
                          "  arc 4 id 2 from 3 to 5 left 0 right 0\n    25 25\n    25 5\n"})
    EXPECT_NE(c.find(arc), std::string::npos) << c;
  ASSERT_EQ(last_line(w.shell("KORVEL ring r r.par POSITIVE NOTHIN NOFILTER 0 V").out), "AOK");
  const std::string r = w.dump("r");
  EXPECT_NE(r.find("  arc 1 id 5 from 1 to 1 left 0 right 0\n"), std::string::npos) << r;
  EXPECT_EQ(r.find("  arc 2 "), std::string::npos) << r;
}

// ---------------------------------------------------------------------------------------
// The way back: one-cell-wide lines without corner cells, vectorised and rasterised again on
// the same window and cell size, give the input grid cell for cell.

// A grid of straight lines in the eight directions, each with its own value, with at least
// `gap` background cells between any two of them.
// Without `diagonal` the lines are horizontal and vertical only.
std::vector<std::vector<int>> random_lines(std::mt19937& rng, int rows, int cols, int count, int gap,
                                           bool diagonal = true) {
  std::vector<std::vector<int>> g(rows, std::vector<int>(cols, 0));
  std::vector<std::vector<bool>> taken(rows, std::vector<bool>(cols, false));
  const int dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
  int placed = 0;
  for (int attempt = 0; attempt < 2000 && placed < count; ++attempt) {
    const int* d = dirs[rng() % (diagonal ? 4 : 2)];
    int len = 2 + static_cast<int>(rng() % 12);
    int r0 = static_cast<int>(rng() % rows), c0 = static_cast<int>(rng() % cols);
    std::vector<std::pair<int, int>> cells;
    bool ok = true;
    for (int k = 0; k < len && ok; ++k) {
      int r = r0 + k * d[0], c = c0 + k * d[1];
      if (r < 0 || r >= rows || c < 0 || c >= cols || taken[r][c]) ok = false;
      cells.emplace_back(r, c);
    }
    if (!ok) continue;
    placed += 1;
    for (auto [r, c] : cells) g[r][c] = placed;
    // Nothing else may come closer, not even at a corner.
    for (auto [r, c] : cells)
      for (int dr = -gap; dr <= gap; ++dr)
        for (int dc = -gap; dc <= gap; ++dc)
          if (r + dr >= 0 && r + dr < rows && c + dc >= 0 && c + dc < cols) taken[r + dr][c + dc] = true;
  }
  return g;
}

std::vector<std::string> rows_of(const std::vector<std::vector<int>>& g, const char* empty) {
  std::vector<std::string> out;
  for (const auto& row : g) {
    std::string s;
    for (size_t c = 0; c < row.size(); ++c) s += (c ? " " : "") + (row[c] ? std::to_string(row[c]) : empty);
    out.push_back(s);
  }
  return out;
}

// The cell rows of a zemfix grid dump.
std::vector<std::string> dumped_rows(const std::string& dump) {
  std::vector<std::string> out;
  std::istringstream in(dump);
  std::string line;
  bool rows = false;
  while (std::getline(in, line)) {
    if (line == "  rows") {
      rows = true;
      continue;
    }
    if (line == "end") break;
    if (!rows) continue;
    std::istringstream words(line);
    std::string w, s;
    while (words >> w) s += (s.empty() ? "" : " ") + w;
    out.push_back(s);
  }
  return out;
}

// The cell rows of an ASCII grid ("*" for NODATA).
std::vector<std::string> ascii_rows(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  std::string nodata = "-9999";
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first.empty()) continue;
    if (std::isalpha(static_cast<unsigned char>(first[0]))) {
      if (first == "NODATA_value") words >> nodata;
      continue;
    }
    std::string s = first == nodata ? "*" : first, w;
    while (words >> w) s += " " + (w == nodata ? std::string("*") : w);
    out.push_back(s);
  }
  return out;
}

// Vectorises the grid and rasterises the arcs again on the same window and cell size, with
// TOVRAN and with gdal_rasterize in its default mode; each must give the input grid.
void round_trip(const std::vector<std::vector<int>>& g, const char* thinning, bool tovran, bool gdal) {
  const int rows = static_cast<int>(g.size()), cols = static_cast<int>(g[0].size());
  Workspace w;
  w.build(grid_text("in", rows_of(g, "0"), 10));
  const std::string window = "SETWINDOW 0 0 " + std::to_string(cols * 10) + " " + std::to_string(rows * 10) + "\n";
  Result r = w.shell(window + "SETCELL 10\nKORVEL in lines l.par POSITIVE " + thinning +
                     " NOFILTER 0 V\nTOVRAN lines V # # # back\n");
  ASSERT_EQ(r.code(), 0) << r.out << r.err;
  const std::vector<std::string> want = rows_of(g, "*");
  if (tovran) {
    EXPECT_EQ(dumped_rows(w.dump("back")), want) << "TOVRAN";
  }
  if (!gdal) return;
  Result e = testchild::run({kBin + "/zemfix", "export-geojson", ".", "lines", "lines.geojson", "line"}, w.dir.path);
  ASSERT_EQ(e.code(), 0) << e.err;
  Result gr = testchild::run({"/usr/bin/gdal_rasterize", "-q", "-a", "V", "-tr", "10", "10", "-te", "0", "0",
                              std::to_string(cols * 10), std::to_string(rows * 10), "-ot", "Int32", "-init", "-9999",
                              "-a_nodata", "-9999", "lines.geojson", "r.tif"},
                             w.dir.path);
  ASSERT_EQ(gr.code(), 0) << gr.err;
  Result tr = testchild::run({"/usr/bin/gdal_translate", "-q", "-of", "AAIGrid", "r.tif", "r.asc"}, w.dir.path);
  ASSERT_EQ(tr.code(), 0) << tr.err;
  EXPECT_EQ(ascii_rows(w.file("r.asc")), want) << "gdal_rasterize";
}

// Lines in all eight directions through gdal_rasterize; horizontal and vertical lines through
// TOVRAN as well. With THIN the lines keep two cells apart: the thinning's fill pass closes a
// gap of one cell.
TEST(KorvelRun, RoundTrip) {
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 3; ++trial) {
    for (const char* thinning : {"NOTHIN", "THIN"}) {
      SCOPED_TRACE(std::string("trial ") + std::to_string(trial) + " " + thinning);
      const int gap = thinning[0] == 'N' ? 1 : 2;
      round_trip(random_lines(rng, 30, 40, 25, gap), thinning, false, true);
      round_trip(random_lines(rng, 30, 40, 25, gap, false), thinning, true, true);
    }
  }
}

// TOVRAN on diagonal lines: a diagonal arc between cell centres only touches the cells beside
// it at their corners, and TOVRAN burns none of them.
TEST(KorvelRun, RoundTripDiagonalsThroughTovran) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 3; ++trial) round_trip(random_lines(rng, 30, 40, 25, 1), "NOTHIN", true, false);
}

// TOVRAN's worked example turned back into lines: the cross becomes four arcs at one node.
TEST(KorvelRun, TovranExampleBackIntoLines) {
  Workspace w;
  w.build(
      "coverage roads double\n"
      "  arc 1 id 1 from 1 to 2 left 0 right 0\n    3 23\n    47 23\n"
      "  arc 2 id 2 from 3 to 4 left 0 right 0\n    27 3\n    27 47\n"
      "  bnd 3 3 47 47\n"
      "  table aat\n    item V 4 5 B 0\n    rows\n      5\n      9\n  end\nend\n");
  Result r = w.shell("TOVRAN roads V # # # roadgrid 10\nKORVEL roadgrid roadlines roadlines.par POSITIVE NOTHIN NOFILTER 0 V\n");
  ASSERT_EQ(r.code(), 0) << r.out << r.err;
  const std::string d = w.dump("roadlines");
  EXPECT_NE(d.find("    rows\n"
                   "      1  3  0  0  20  1  9  9\n"
                   "      2  3  0  0  20  2  5  5\n"
                   "      3  4  0  0  20  3  5  5\n"
                   "      3  5  0  0  20  4  9  9\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("  bnd 3 3 43 43\n"), std::string::npos) << d;
}

// ---------------------------------------------------------------------------------------
// The sample road network gridded by TOVRAN and turned back into lines.

struct Arc {
  int from = 0, to = 0;
  std::vector<std::pair<double, double>> points;
};

// The arcs of a zemfix coverage dump.
std::vector<Arc> dumped_arcs(const std::string& dump) {
  std::vector<Arc> out;
  std::istringstream in(dump);
  std::string line;
  bool in_arc = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (line.rfind("  arc ", 0) == 0) {
      Arc a;
      std::string w;
      while (words >> w) {
        if (w == "from") words >> a.from;
        if (w == "to") words >> a.to;
      }
      out.push_back(a);
      in_arc = true;
    } else if (in_arc && line.rfind("    ", 0) == 0) {
      double x = 0, y = 0;
      std::istringstream xy(line);
      if (xy >> x >> y) out.back().points.emplace_back(x, y);
    } else {
      in_arc = false;
    }
  }
  return out;
}

// The number of networks the arcs make, arcs that share a node being connected.
int networks(const std::vector<Arc>& arcs) {
  std::map<int, int> up;
  std::function<int(int)> top = [&](int n) {
    auto it = up.try_emplace(n, n).first;
    return it->second == n ? n : it->second = top(it->second);
  };
  for (const Arc& a : arcs) up[top(a.from)] = top(a.to);
  int n = 0;
  for (const auto& [node, parent] : up) n += top(node) == node;
  return n;
}

// Whether the segment a-b meets the square of half-side h around p (clipping its parameter).
bool meets_square(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> p, double h) {
  double t0 = 0, t1 = 1;
  const double d[2] = {b.first - a.first, b.second - a.second};
  const double lo[2] = {p.first - h - a.first, p.second - h - a.second};
  const double hi[2] = {p.first + h - a.first, p.second + h - a.second};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (lo[k] > 0 || hi[k] < 0) return false;
      continue;
    }
    double u = lo[k] / d[k], v = hi[k] / d[k];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
  }
  return t0 <= t1;
}

// The road cells of the grid dump whose centre has no arc within one cell, in x and in y
// (the arc passes through none of the centres of the cell and its eight neighbours' square).
int cells_off_the_arcs(const std::string& grid, const std::vector<Arc>& arcs) {
  std::istringstream in(grid);
  std::string line, word;
  double ox = 0, oy = 0, cell = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    words >> word;
    if (word == "origin") words >> ox >> oy;
    if (word == "cell") words >> cell;
  }
  const std::vector<std::string> rows = dumped_rows(grid);
  int off = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::istringstream words(rows[r]);
    for (int c = 0; words >> word; ++c) {
      if (word == "*") continue;
      const std::pair<double, double> p{ox + (c + 0.5) * cell, oy + (static_cast<double>(rows.size() - r) - 0.5) * cell};
      bool near = false;
      for (const Arc& a : arcs)
        for (size_t k = 0; !near && k + 1 < a.points.size(); ++k)
          near = meets_square(a.points[k], a.points[k + 1], p, cell * (1 + 1e-9));
      off += !near;
    }
  }
  return off;
}

// The sample roads gridded at cell 10 (staircases throughout) come back as one connected
// network with NOTHIN and with THIN, every road cell within one cell of an arc. THIN is given a
// thickness of one cell, the width of TOVRAN's lines: at the default thickness of ten cells its
// fill pass joins roads that run a cell apart, which is what that thickness asks for; the
// network stays one.
TEST(KorvelRun, SampleRoadGridBackIntoOneNetwork) {
  Workspace w;
  Result b = testchild::run({kBin + "/zemfix", "build", std::string(MORVANE_SOURCE_DIR) + "/data/sample/roads.txt", "."},
                            w.dir.path);
  ASSERT_EQ(b.code(), 0) << b.err;
  Result r = w.shell(
      "TOVRAN roads CLASS # # # roadgrid 10\n"
      "KORVEL roadgrid nothin nothin.par POSITIVE NOTHIN NOFILTER 0 CLASS\n"
      "KORVEL roadgrid thin thin.par POSITIVE THIN NOFILTER 0 CLASS 10\n"
      "KORVEL roadgrid thick thick.par POSITIVE THIN NOFILTER 0 CLASS\n");
  ASSERT_EQ(r.code(), 0) << r.out << r.err;
  const std::string grid = w.dump("roadgrid");
  ASSERT_GT(dumped_rows(grid).size(), 100u) << grid.substr(0, 500);
  for (const char* cover : {"nothin", "thin", "thick"}) {
    SCOPED_TRACE(cover);
    const std::vector<Arc> arcs = dumped_arcs(w.dump(cover));
    ASSERT_GT(arcs.size(), 20u);
    EXPECT_EQ(networks(arcs), 1);
    if (std::string(cover) != "thick") {
      EXPECT_EQ(cells_off_the_arcs(grid, arcs), 0);
    }
  }
}

}  // namespace
