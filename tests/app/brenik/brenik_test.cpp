// BRENIK seen from outside: ETAK files written by the test, the command run through zemexec
// with the build's template tables, the coverages and code tables dumped back with zemfix.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "child.h"

using testchild::Result;
using testchild::TempDir;

namespace {

// zemexec and zemfix are started from here, and it is also the ZEMBIN a command gets unless the
// test gives its own.
const std::string kBin = MORVANE_BIN_DIR;
const std::string kZemhome = std::string(MORVANE_BIN_DIR) + "/../zemhome";

using testchild::last_line;

bool exists(const std::string& path) { return base::exists(path, base::Links::follow); }

// Counts occurrences, not lines, and moves on by one character after a hit, so overlapping matches
// would count too. For "WARNING", which cannot overlap itself, that is the plain number of
// appearances.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------
// ETAK lines: texts at 1-based columns, coordinates as F11.6 fields.

std::string put(std::string line, int col, const std::string& text) {
  // Column 1 is index 0, so col must be at least 1; a 0 would wrap to a huge index.
  size_t at = static_cast<size_t>(col - 1);
  // A short line is filled with blanks up to the end of the new text. Eleven characters put at
  // column 12 of the 8-character "S 000001" make it 22 long, with columns 9-11 blank.
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  // The text overwrites and does not insert, so whatever stands after it keeps its columns. The
  // malformed cases rely on this to spoil a single field of a good record.
  line.replace(at, text.size(), text);
  return line;
}

std::string f11(std::initializer_list<double> values) {
  std::string s;
  char b[32];
  for (double v : values) {
    std::snprintf(b, sizeof b, "%11.6f", v);
    s += b;
  }
  return s;
}

// Segment records of the two layouts, shape records, landmarks.
std::string d_old(const std::string& key, const std::string& name, double x1, double y1, double x2, double y2) {
  // The start point fills columns 43-64 and the end point 71-92. With a 6-character key the name
  // has columns 9-42; a longer one would be overwritten by the coordinates.
  return put(put("D " + key + name, 43, f11({x1, y1})), 71, f11({x2, y2}));
}
// Here the key takes 8 characters, the start point columns 69-90 and the end point 99-120, which
// leaves the name columns 11-68.
std::string d_dime(const std::string& key, const std::string& name, double x1, double y1, double x2, double y2) {
  return put(put("D " + key + name, 69, f11({x1, y1})), 99, f11({x2, y2}));
}
// Points start at column 12 here and at column 14 in the other layout, where the key is two
// characters longer. Eleven points are the most a record has room for: they end at column 253 here
// and at 255 there.
std::string s_old(const std::string& key, std::initializer_list<double> xy) { return put("S " + key, 12, f11(xy)); }
std::string s_dime(const std::string& key, std::initializer_list<double> xy) { return put("S " + key, 14, f11(xy)); }
// X is in columns 66-76 and Y in 77-87, so the name may use columns 11-65, the same split as the
// items of the PCODE table.
std::string landmark(const std::string& key, const std::string& name, double x, double y) {
  return put("L " + key + name, 66, f11({x, y}));
}

// The last line gets its newline too, so files built with it do not end in a cut line.
std::string lines(std::initializer_list<std::string> ls) {
  std::string s;
  for (const auto& l : ls) s += l + "\n";
  return s;
}

// The two sample files.
const std::string kOldSample = lines({
    "HEADER  C",
    d_old("000002", "ELM ST", 122.5, 37.5, 122.6, 37.6),
    "A 000002ADDR 100-198",
    s_old("000002", {122.52, 37.52, 122.55, 37.55}),
    d_old("000001", "OAK AVE", 122.1, 37.1, 122.2, 37.2),
    s_old("000001", {122.15, 37.15}),
});
// The landmark stands between the D record and its S record on purpose: the shape point must still
// reach the arc. Longitudes are written positive, as in the other sample, and come out negative in
// the coverage.
const std::string kDimeSample = lines({
    "DIMEHDR X",
    d_dime("00000001", "MAIN ST", 122.3, 37.3, 122.4, 37.4),
    landmark("00000009", "CITY HALL", 122.35, 37.36),
    s_dime("00000001", {122.33, 37.33}),
});

// ---------------------------------------------------------------------------------------
// A workspace in a fresh directory, with the build tree's installation (template tables).

struct Workspace {
  // A fresh directory for each Workspace, so the fixed names used by the tests, such as roads and
  // marks, cannot meet those of another test.
  TempDir dir;
  void file(const std::string& name, const std::string& text) { testchild::write_file(dir / name, text); }
  // The map is taken by value so that the defaults can be added to it. An entry without a value
  // still counts as present and so keeps its default out, which is how a test runs the command
  // with ZEMHOME unset.
  Result shell(const std::string& line, std::map<std::string, std::optional<std::string>> env = {}) {
    if (env.count("ZEMBIN") == 0) env["ZEMBIN"] = kBin;
    if (env.count("ZEMHOME") == 0) env["ZEMHOME"] = kZemhome;
    return testchild::run({kBin + "/zemexec", "-c", line}, dir.path, env);
  }
  // A dump that ends with a nonzero code gives the text "<no dump>". Tests compare with it to show
  // that a table is absent, and a search for expected content in it fails as it should.
  std::string dump(const std::string& name) {
    Result r = testchild::run({kBin + "/zemfix", "dump", ".", name}, dir.path);
    return r.code() == 0 ? r.out : "<no dump>";
  }
  // Entries of the directory, the QIRO directory's tables counted by their dump.
  std::set<std::string> entries() {
    // Names only, held in a set, so two listings compare equal whatever order readdir gives;
    // changed contents do not show. A directory that cannot be opened gives an empty set.
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.path.c_str())) {
      while (struct dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
      ::closedir(d);
    }
    return names;
  }
};

// ---------------------------------------------------------------------------------------
// The two samples.

// The sample data of the repository are these two files.
TEST(BrenikRun, SampleFilesAreTheSamples) {
  // A sample that cannot be read becomes "", which differs from both constants, so the test fails
  // with a difference instead of stopping on a missing value.
  const std::string dir = std::string(MORVANE_SOURCE_DIR) + "/data/sample/brenik/";
  EXPECT_EQ(testchild::read_file(dir + "old.etk").value_or(""), kOldSample);
  EXPECT_EQ(testchild::read_file(dir + "dime.etk").value_or(""), kDimeSample);
}

// The input has key 000002 before 000001, and the arcs must come out in key order. Six records are
// the header and five others; the three ACODE rows are the two D records and the A record, as S
// records add points but no row.
TEST(BrenikRun, OldSample) {
  Workspace w;
  w.file("old.etk", kOldSample);
  // A landmark coverage named with the OLD layout makes nothing.
  Result r = w.shell("BRENIK old.etk roads marks");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  // Six decimals of coordinates near 122 need double precision, and the choice is reported.
  EXPECT_NE(r.out.find("Reading ETAK records...\n"
                       "Coverage roads is kept in double precision: in single precision its coordinates near 122.6 "
                       "would not stay 1e-06 apart.\n"
                       "6  ETAK records were read\n"
                       "2  ARC records were written\n"
                       "3  ACODE records were written\n"
                       "AOK\n"),
            std::string::npos)
      << r.out;
  // Shape points lie between the two ends of their D record. The tics are the corners of the
  // boundary, from the lower left by way of the upper left to the lower right.
  EXPECT_EQ(w.dump("roads"),
            "coverage roads double\n"
            "  arc 1 id 1 from 0 to 0 left 0 right 0\n"
            "    -122.1 37.1\n"
            "    -122.15 37.15\n"
            "    -122.2 37.2\n"
            "  arc 2 id 2 from 0 to 0 left 0 right 0\n"
            "    -122.5 37.5\n"
            "    -122.52 37.52\n"
            "    -122.55 37.55\n"
            "    -122.6 37.6\n"
            "  tic 1 -122.6 37.1\n"
            "  tic 2 -122.6 37.6\n"
            "  tic 3 -122.1 37.6\n"
            "  tic 4 -122.1 37.1\n"
            "  bnd -122.6 37.1 -122.1 37.6\n"
            "end\n");
  // The character items cover the 256 columns of a record without a gap: 2+6+34+11+11+6+11+11+164
  // = 256. The A row has ROADS-ID 2, the number of the arc with its key, and blank coordinate
  // items because its text ends at column 20.
  EXPECT_EQ(w.dump("roads.acode"),
            "table roads.acode\n"
            "  item  ROADS-ID       4    5  B  -1\n"
            "  item  RECORD-TYPE    2    2  C  -1\n"
            "  item  SEGMENT-KEY    6    6  C  -1\n"
            "  item  COLS-9-42     34   34  C  -1\n"
            "  item  FROM-X        11   11  C  -1\n"
            "  item  FROM-Y        11   11  C  -1\n"
            "  item  COLS-65-70     6    6  C  -1\n"
            "  item  TO-X          11   11  C  -1\n"
            "  item  TO-Y          11   11  C  -1\n"
            "  item  COLS-93-256  164  164  C  -1\n"
            "  rows\n"
            "    1  \"D\"  \"000001\"  \"OAK AVE\"       \" 122.100000\"  \"  37.100000\"  \"\"  \" 122.200000\"  "
            "\"  37.200000\"  \"\"\n"
            "    2  \"D\"  \"000002\"  \"ELM ST\"        \" 122.500000\"  \"  37.500000\"  \"\"  \" 122.600000\"  "
            "\"  37.600000\"  \"\"\n"
            "    2  \"A\"  \"000002\"  \"ADDR 100-198\"  \"\"             \"\"             \"\"  \"\"             "
            "\"\"             \"\"\n"
            "end\n");
  // Neither the coverage nor its table may exist, as the run must not leave half of the pair.
  EXPECT_FALSE(exists(w.dir / "marks"));
  EXPECT_EQ(w.dump("marks.pcode"), "<no dump>");
}

TEST(BrenikRun, DimeSampleWithLandmarks) {
  Workspace w;
  w.file("dime.etk", kDimeSample);
  Result r = w.shell("BRENIK dime.etk main marks");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  // Four records with the header; D gives the arc and its ACODE row, L the landmark row, and S
  // only a point.
  EXPECT_NE(r.out.find("4  ETAK records were read\n"
                       "1  ARC records were written\n"
                       "1  ACODE records were written\n"
                       "1 Landmark PCODE records were written\n"),
            std::string::npos)
      << r.out;
  std::string main = w.dump("main");
  // The middle point comes from the S record that follows the landmark in the file.
  EXPECT_NE(main.find("  arc 1 id 1 from 0 to 0 left 0 right 0\n"
                      "    -122.3 37.3\n"
                      "    -122.33 37.33\n"
                      "    -122.4 37.4\n"
                      "  tic 1 -122.4 37.3\n"),
            std::string::npos)
      << main;
  EXPECT_NE(main.find("  bnd -122.4 37.3 -122.3 37.4\n"), std::string::npos) << main;
  std::string acode = w.dump("main.acode");
  // The first item is named after the coverage, in capitals: MAIN-ID here, ROADS-ID in the other
  // sample.
  EXPECT_NE(acode.find("  item  MAIN-ID         4    5  B  -1\n"), std::string::npos) << acode;
  EXPECT_NE(acode.find("  rows\n    1  \"D\"  \"00000001\"  \"MAIN ST\"  \" 122.300000\"  \"  37.300000\"  \"\"  "
                       "\" 122.400000\"  \"  37.400000\"  \"\"\nend\n"),
            std::string::npos)
      << acode;
  std::string marks = w.dump("marks");
  EXPECT_NE(marks.find("  label 1 id 1 at -122.35 37.36 values 0 1\n"), std::string::npos) << marks;
  // With one landmark the boundary shrinks to that point, its minimum equal to its maximum.
  EXPECT_NE(marks.find("  bnd -122.35 37.36 -122.35 37.36\n"), std::string::npos) << marks;
  // The character items add up to a whole record again: 2+8+55+11+11+169 = 256.
  EXPECT_EQ(w.dump("marks.pcode"),
            "table marks.pcode\n"
            "  item  MARKS-ID       4    5  B  -1\n"
            "  item  RECORD-TYPE    2    2  C  -1\n"
            "  item  SEGMENT-KEY    8    8  C  -1\n"
            "  item  COLS-11-65    55   55  C  -1\n"
            "  item  LANDMARK-X    11   11  C  -1\n"
            "  item  LANDMARK-Y    11   11  C  -1\n"
            "  item  COLS-88-256  169  169  C  -1\n"
            "  rows\n"
            "    1  \"L\"  \"00000009\"  \"CITY HALL\"  \" 122.350000\"  \"  37.360000\"  \"\"\n"
            "end\n");
}

// Without the landmark record the PCODE table is erased and no landmark coverage remains.
TEST(BrenikRun, DimeWithoutLandmarksLeavesNoLandmarkCoverage) {
  // The landmark coverage is still named on the command line, so the missing L record is the only
  // difference from the sample run.
  Workspace w;
  w.file("dime.etk", lines({"DIMEHDR X", d_dime("00000001", "MAIN ST", 122.3, 37.3, 122.4, 37.4),
                            s_dime("00000001", {122.33, 37.33})}));
  Result r = w.shell("BRENIK dime.etk main marks");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  // The landmark count is printed even when it is 0. The OLD layout run above goes from its ACODE
  // count straight to AOK.
  EXPECT_NE(r.out.find("3  ETAK records were read\n"
                       "1  ARC records were written\n"
                       "1  ACODE records were written\n"
                       "0 Landmark PCODE records were written\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(w.dump("main").find("    -122.33 37.33\n"), std::string::npos);
  EXPECT_NE(w.dump("main.acode"), "<no dump>");
  EXPECT_FALSE(exists(w.dir / "marks"));
  EXPECT_EQ(w.dump("marks.pcode"), "<no dump>");
}

// ---------------------------------------------------------------------------------------
// Record handling: order, shape points, orphans, unknown types, the 500-point limit.

struct Case {
  const char* name;
  std::string file;
  std::string landmarks;                // landmark coverage argument ("" none)
  // These texts, like those of the two dump fields, are looked for one by one, so their order in
  // the list is not checked. Where order matters, several lines are joined into one text.
  std::vector<std::string> out;         // texts the messages hold
  std::vector<std::string> dump;        // texts the line coverage's dump holds
  std::vector<std::string> acode;       // texts the ACODE dump holds
  // An exact count, compared also when it is 0, so an unexpected warning fails the case.
  int warnings = 0;                     // "WARNING" lines
};

// Offers 550 shape points, 50 records of 11, to an arc that holds 500 with its two ends, which
// leaves 498. Records k = 0 to 44 give 495 and k = 45 gives three more, the last at x 55, y 3.
// That record and the four after it overflow: five warnings. The end point 2 2 must still close
// the arc.
std::string many_shapes() {
  std::vector<std::string> ls = {"HEADER  C", d_old("000001", "LONG", 1, 1, 2, 2)};
  for (int k = 0; k < 50; ++k) {
    std::string s = "S 000001";
    // Points start 22 columns apart, from column 12 to column 232. X tells the record and Y the
    // point within it, so the dump shows where the arc was cut.
    for (int p = 0; p < 11; ++p) s = put(s, 12 + 22 * p, f11({10.0 + k, 1.0 + p}));
    ls.push_back(s);
  }
  std::string t;
  for (auto& l : ls) t += l + "\n";
  return t;
}

TEST(BrenikRun, RecordHandling) {
  // Records are grouped by key, with D before S before A, and S and A go to the last D of their
  // key. In the first case the shape point 3 3 and the A row therefore belong to arc 2, although
  // the A record comes first in the file. In the zero X case the good point 5 5 after it is
  // dropped as well. Orphans cost one warning each, hence the 2.
  const std::vector<Case> cases = {
      {"equal keys keep file order; S after both D, A after S",
       lines({"HEADER  C", "A 000005SECOND", d_old("000005", "FIRST", 1, 1, 2, 2), s_old("000005", {3, 3}),
              d_old("000005", "SECOND", 5, 5, 6, 6)}),
       "",
       {"5  ETAK records were read\n2  ARC records were written\n3  ACODE records were written\n"},
       {"  arc 1 id 1 from 0 to 0 left 0 right 0\n    -1 1\n    -2 2\n"
        "  arc 2 id 2 from 0 to 0 left 0 right 0\n    -5 5\n    -3 3\n    -6 6\n"},
       {"    1  \"D\"  \"000005\"  \"FIRST\"", "    2  \"D\"  \"000005\"  \"SECOND\"",
        "    2  \"A\"  \"000005\"  \"SECOND\""}},
      {"a shape record whose third point has x 0 adds two points",
       lines({"HEADER  C", d_old("000001", "X", 1, 1, 9, 9), s_old("000001", {2, 2, 3, 3, 0, 4, 5, 5})}), "",
       {"1  ARC records were written"},
       {"    -1 1\n    -2 2\n    -3 3\n    -9 9\n  tic"},
       {},
       0},
      {"an arc keeps 500 points and warns once per shape record that overflows", many_shapes(), "",
       {"52  ETAK records were read\n1  ARC records were written\n"}, {"    -55 3\n    -2 2\n  tic"}, {}, 5},
      {"orphans between two arcs go to neither",
       lines({"HEADER  C", d_old("000001", "ONE", 1, 1, 2, 2), s_old("000002", {7, 7}), "A 000002ORPHAN",
              d_old("000003", "THREE", 3, 3, 4, 4)}),
       "",
       {"2  ARC records were written\n2  ACODE records were written\n"},
       {"  arc 1 id 1 from 0 to 0 left 0 right 0\n    -1 1\n    -2 2\n"
        "  arc 2 id 2 from 0 to 0 left 0 right 0\n    -3 3\n    -4 4\n"},
       {"    1  \"D\"  \"000001\"", "    2  \"D\"  \"000003\""}, 2},
      {"unknown record types and blank lines are ignored with a warning",
       lines({"DIMEHDR X", d_dime("00000001", "MAIN", 1, 1, 2, 2), "", "Q 00000001 WHAT", "Z 99999999"}), "marks",
       {"WARNING ETAK record 3 of unknown type ignored\n", "WARNING ETAK record 4 of unknown type ignored\n",
        "WARNING ETAK record 5 of unknown type ignored\n", "5  ETAK records were read\n1  ARC records were written\n"},
       {"    -1 1\n    -2 2\n  tic"}, {}, 3},
      {"records whose keys sort after the closing record's still reach their arc",
       lines({"HEADER  C", "A ZZZZZZLAST", d_old("ZZZZZZ", "LETTERS", 1, 1, 2, 2), "A 999999NINES",
              d_old("999999", "NINES", 3, 3, 4, 4), s_old("999999", {5, 5})}),
       "",
       {"2  ARC records were written\n4  ACODE records were written\n"},
       {"  arc 1 id 1 from 0 to 0 left 0 right 0\n    -3 3\n    -5 5\n    -4 4\n"
        "  arc 2 id 2 from 0 to 0 left 0 right 0\n    -1 1\n    -2 2\n"},
       {"    1  \"A\"  \"999999\"", "    2  \"A\"  \"ZZZZZZ\""},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    w.file("in.etk", c.file);
    // The landmark argument is left out altogether when empty, rather than passed as an empty
    // word.
    Result r = w.shell("BRENIK in.etk roads" + (c.landmarks.empty() ? std::string() : " " + c.landmarks));
    EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
    for (const auto& t : c.out) EXPECT_NE(r.out.find(t), std::string::npos) << t << "\n--- in ---\n" << r.out;
    // Counted over the whole output, so warnings beyond those listed in the case are noticed too.
    EXPECT_EQ(count(r.out, "WARNING"), c.warnings) << r.out;
    std::string d = w.dump("roads");
    for (const auto& t : c.dump) EXPECT_NE(d.find(t), std::string::npos) << t << "\n--- in ---\n" << d;
    std::string a = w.dump("roads.acode");
    for (const auto& t : c.acode) EXPECT_NE(a.find(t), std::string::npos) << t << "\n--- in ---\n" << a;
  }
}

// Six decimals of coordinates near 122: in single precision 122.312345 and 122.312346 are one
// number; the coverage is double, says so, and keeps them apart.
TEST(BrenikRun, SixDecimalsStayApart) {
  // Single precision numbers between 64 and 128 are 2^-17, about 7.6e-06, apart, much wider than
  // the 1e-06 between the two X values.
  Workspace w;
  w.file("in.etk", lines({"HEADER  C", d_old("000001", "ONE", 122.312345, 37.5, 122.312346, 37.500001)}));
  Result r = w.shell("BRENIK in.etk roads");
  EXPECT_EQ(last_line(r.out), "AOK") << r.out << r.err;
  EXPECT_NE(r.out.find("Coverage roads is kept in double precision: in single precision its coordinates near "
                       "122.312346 would not stay 1e-06 apart.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(w.dump("roads").find("coverage roads double\n  arc 1 id 1 from 0 to 0 left 0 right 0\n"
                                 "    -122.312345 37.5\n    -122.312346 37.500001\n"),
            std::string::npos)
      << w.dump("roads");
}

// The keys run 9, 1, 5 in the file, and the labels must be numbered 1, 2, 3 in that order; sorting
// by key would put ONE first. FIVE shares its key with the D record ROAD and must still end up
// among the landmarks.
TEST(BrenikRun, LandmarkNumbersFollowTheFile) {
  Workspace w;
  w.file("in.etk", lines({"DIMEHDR X", landmark("00000009", "NINE", 9, 9), d_dime("00000005", "ROAD", 1, 1, 2, 2),
                          landmark("00000001", "ONE", 1, 1), landmark("00000005", "FIVE", 5, 5)}));
  // An assertion that ends the test, since the dumps below mean nothing if the run failed.
  ASSERT_EQ(last_line(w.shell("BRENIK in.etk roads marks").out), "AOK");
  std::string m = w.dump("marks");
  EXPECT_NE(m.find("  label 1 id 1 at -9 9 values 0 1\n"
                   "  label 2 id 2 at -1 1 values 0 1\n"
                   "  label 3 id 3 at -5 5 values 0 1\n"),
            std::string::npos)
      << m;
  // The first item of each row is the label number, which ties the row to its point: 1 to NINE and
  // 3 to FIVE.
  std::string p = w.dump("marks.pcode");
  EXPECT_NE(p.find("    1  \"L\"  \"00000009\"  \"NINE\""), std::string::npos) << p;
  EXPECT_NE(p.find("    3  \"L\"  \"00000005\"  \"FIVE\""), std::string::npos) << p;
}

// The record count includes the header.
TEST(BrenikRun, CountIncludesTheHeader) {
  // One header and five pairs of D and S make 11 records, but 5 arcs and 5 ACODE rows, as the S
  // records only add a point halfway.
  Workspace w;
  std::string f = "HEADER  C\n";
  for (int k = 1; k <= 5; ++k) {
    char key[8];
    std::snprintf(key, sizeof key, "%06d", k);
    f += d_old(key, "R", k, k, k + 1, k + 1) + "\n" + s_old(key, {k + 0.5, k + 0.5}) + "\n";
  }
  w.file("in.etk", f);
  Result r = w.shell("BRENIK in.etk roads");
  EXPECT_NE(r.out.find("11  ETAK records were read\n5  ARC records were written\n5  ACODE records were written\n"),
            std::string::npos)
      << r.out;
}

// ---------------------------------------------------------------------------------------
// Failures: a message, "ERROR", and nothing left behind but the input.

struct Bad {
  const char* name;
  // No value and "" are different cases: with no value the file is not written at all, and the two
  // give different messages.
  std::optional<std::string> file;  // contents of in.etk (none: no file)
  std::string landmarks;  // landmark coverage argument
  std::string message;
  // Looked for in addition to the message, not in its place. It shows how far the reading got.
  std::string counts;     // count messages expected too ("" none)
};

// The same n and seed give the same bytes, so a failure can be repeated. Unsigned arithmetic wraps
// by definition, and bits 16-23 of the state become the next character.
std::string junk(size_t n, unsigned seed) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s += static_cast<char>((seed >> 16) & 0xff);
  }
  // Puts a NUL near the start whatever the seed gave; n must be at least 6 for this position to
  // exist.
  s[5] = '\0';
  return s;
}

TEST(BrenikRun, MalformedInputsFailCleanly) {
  const std::string head_old = "HEADER  C\n";
  // A good segment placed before the bad record, which makes that one number 3, since the header
  // is number 1. Its arc must not survive the failure either.
  const std::string d1 = d_old("000001", "ONE", 1, 1, 2, 2) + "\n";
  // Most cases take a good record and overwrite one field with put. In the OLD layout column 54 is
  // the start Y, 71 the end X, 45 the Y of the second shape point and 56 the X of the third. The
  // bad field at 56 is an error even though the blank X before it ends the list. A record that is
  // too short is counted as read, one with binary characters is not: 3 against 2.
  const std::vector<Bad> cases = {
      {"no file", std::nullopt, "", "Cannot open ETAK file\n", ""},
      {"empty file", "", "", " Error reading first ETAK record\n", ""},
      {"binary junk", junk(4000, 7), "", " Error reading first ETAK record\n", ""},
      {"missing header", d1 + d1, "", "The first ETAK record is not a header record\n", ""},
      {"only a header", head_old, "", "The ETAK file holds no records after its header\n",
       "1  ETAK records were read\n"},
      // Records that all lack their D record hold no records to import either.
      {"only records without their D", lines({"HEADER  C", s_old("000001", {1, 1}), "A 000001ADDR"}), "",
       "WARNING ETAK record 2 has no D record of its key and is skipped\n"
       "WARNING ETAK record 3 has no D record of its key and is skipped\n"
       "The ETAK file holds no D records\n",
       "3  ETAK records were read\n"},
      // A blank coordinate field is malformed, whether or not the line goes on after it.
      {"blank coordinate of a segment", head_old + d1 + put(d_old("000002", "ELM", 1, 1, 2, 2), 71, std::string(11, ' ')) + "\n",
       "", "ETAK record 3 has a blank coordinate\n", ""},
      {"blank coordinate of a segment, the line cut after it",
       head_old + put(d_old("000002", "ELM", 1, 1, 2, 2), 54, std::string(11, ' ')).substr(0, 92) + "\n", "",
       "ETAK record 2 has a blank coordinate\n", ""},
      {"blank y of a shape point", head_old + d1 + put(s_old("000001", {1.5, 1.5, 1.7, 1.7}), 45, std::string(11, ' ')) + "\n",
       "", "ETAK record 3 has a blank coordinate\n", ""},
      {"blank landmark coordinates",
       "DIMEHDR X\n" + d_dime("00000001", "MAIN", 1, 1, 2, 2) + "\n" + put(landmark("00000002", "X", 1, 1), 66, std::string(22, ' ')) + "\n",
       "marks", "ETAK record 3 has a blank coordinate\n", ""},
      {"short segment record", head_old + d1 + "D 000002ELM ST                             122.500000\n", "",
       "ETAK record 3 is too short\n", "3  ETAK records were read\n"},
      {"non-numeric coordinate", head_old + d1 + put(d_old("000002", "ELM", 1, 1, 2, 2), 54, "  37.5N    ") + "\n", "",
       "Invalid number in ETAK record 3\n", ""},
      {"coordinate beyond every number",
       head_old + put(d_old("000002", "ELM", 1, 1, 2, 2), 43, "   1.0E+999") + "\n", "",
       "Invalid number in ETAK record 2\n", ""},
      {"non-numeric shape field", head_old + d1 + put(s_old("000001", {1.5, 1.5}), 56, "    bad    ") + "\n", "",
       "Invalid number in ETAK record 3\n", ""},
      {"binary junk after records", head_old + d1 + "S 000001" + std::string("\0\x02\x03", 3) + "\n" + d1, "",
       "Error reading ETAK record 3\n", "2  ETAK records were read\n"},
      {"short landmark", "DIMEHDR X\n" + d_dime("00000001", "MAIN", 1, 1, 2, 2) + "\nL 00000002SHORT\n", "marks",
       "ETAK record 3 is too short\n", ""},
      {"bad landmark coordinate",
       "DIMEHDR X\n" + d_dime("00000001", "MAIN", 1, 1, 2, 2) + "\n" + put(landmark("00000002", "X", 1, 1), 66, "  1.2.3    ") +
           "\n",
       "marks", "Invalid number in ETAK record 3\n", ""},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    if (c.file) w.file("in.etk", *c.file);
    // Taken after the input is written, so it holds in.etk alone, or nothing in the case without a
    // file.
    std::set<std::string> before = w.entries();
    Result r = w.shell("BRENIK in.etk roads" + (c.landmarks.empty() ? std::string() : " " + c.landmarks));
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out << r.err;
    if (!c.counts.empty()) {
      EXPECT_NE(r.out.find(c.counts), std::string::npos) << r.out;
    }
    EXPECT_EQ(last_line(r.out), "ERROR") << r.out;
    // Compares the whole directory, so a leftover work file is caught as well as a coverage or
    // table.
    EXPECT_EQ(w.entries(), before) << r.out;
    // Nothing is kept, and no record is said to be written.
    EXPECT_FALSE(std::regex_search(r.out, std::regex("[1-9][0-9]* +[A-Za-z ]*records were written"))) << r.out;
  }
}

TEST(BrenikRun, OutputFailuresFailCleanly) {
  // Without ZEMHOME the installation beside the programs serves.
  {
    // The entry without a value keeps shell from filling in its default, so the variable is really
    // unset for the run.
    Workspace w;
    w.file("old.etk", kOldSample);
    Result r = w.shell("BRENIK old.etk roads", {{"ZEMHOME", std::nullopt}});
    EXPECT_EQ(last_line(r.out), "AOK") << r.out;
  }
  // Without an installation the template cannot be found: programs in a directory with no
  // installation beside it.
  {
    Workspace w;
    w.file("old.etk", kOldSample);
    // zemexec is still started from the build directory; only ZEMBIN points to this tree. The tree
    // holds a link to the one program the command needs and has no zemhome beside its bin.
    const std::string bin = w.dir.path + "/tree/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(kBin + "/brenik", bin + "/brenik");
    Result r = w.shell("BRENIK old.etk roads", {{"ZEMHOME", std::nullopt}, {"ZEMBIN", bin}});
    EXPECT_NE(r.out.find("ERROR Cannot open template for ACODE\n"), std::string::npos) << r.out;
    EXPECT_EQ(last_line(r.out), "ERROR");
    // The tree is the test's own and must go before the listing, or it would look like something
    // the command left behind.
    std::filesystem::remove_all(w.dir.path + "/tree");
    EXPECT_EQ(w.entries(), std::set<std::string>({"old.etk"}));
  }
  // An existing coverage stays as it was.
  {
    Workspace w;
    w.file("old.etk", kOldSample);
    ASSERT_EQ(last_line(w.shell("BRENIK old.etk roads").out), "AOK");
    std::string before = w.dump("roads") + w.dump("roads.acode");
    // The second input has other coordinates and the other layout, so any write into the existing
    // coverage or its table would change the dumps compared below.
    w.file("dime.etk", kDimeSample);
    Result r = w.shell("BRENIK dime.etk roads");
    EXPECT_NE(r.out.find("Cannot create coverage roads\n"), std::string::npos) << r.out;
    EXPECT_EQ(last_line(r.out), "ERROR");
    EXPECT_EQ(w.dump("roads") + w.dump("roads.acode"), before);
  }
  // An existing landmark coverage (or the line coverage itself) stops the landmarks only: the
  // line coverage and its codes are made, the existing coverage and its tables stay.
  for (const char* lm : {"marks", "main"}) {
    // In the first pass the landmark coverage was made by an earlier command; in the second it is
    // the line coverage that the same command has just made.
    SCOPED_TRACE(lm);
    Workspace w;
    w.file("dime.etk", kDimeSample);
    // Uses another line coverage name, so that main is still free for the run under test while
    // marks is taken.
    ASSERT_EQ(last_line(w.shell("BRENIK dime.etk other marks").out), "AOK");
    std::string before = w.dump("marks") + w.dump("marks.pcode");
    Result r = w.shell(std::string("BRENIK dime.etk main ") + lm);
    EXPECT_NE(r.out.find("Cannot create landmark coverage\nCoverage " + std::string(lm) +
                         " exists already: no landmarks are written.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1  ARC records were written\n"), std::string::npos) << r.out;
    // A refused landmark coverage does not fail the command, unlike a refused line coverage in the
    // block above.
    EXPECT_EQ(last_line(r.out), "AOK");
    EXPECT_NE(w.dump("main").find("    -122.33 37.33\n"), std::string::npos);
    EXPECT_NE(w.dump("main.acode").find("MAIN-ID"), std::string::npos);
    // Matters most in the second pass, where the landmark table would have carried the name of the
    // line coverage.
    EXPECT_EQ(w.dump("main.pcode"), "<no dump>");
    EXPECT_EQ(w.dump("marks") + w.dump("marks.pcode"), before);
  }
}

TEST(BrenikRun, WrongLibraryVersionStops) {
  Workspace w;
  w.file("old.etk", kOldSample);
  // LD_LIBRARY_PATH makes the program load the other set of libraries, and ZEMEXEC_KEEP has the
  // working files kept so that they can be examined below. "7.1.2" is the beginning of "7.1.20",
  // so comparing only the shorter length would take the two versions for equal.
  Result r = w.shell("BRENIK old.etk roads", {{"LD_LIBRARY_PATH", std::string(MORVANE_LIB_DIR) + "/altver/7.1.20"},
                                              {"ZEMEXEC_KEEP", "1"}});
  EXPECT_NE(r.out.find("Program expects libraries for \"7.1.20\" version of ZEM,\n"
                       "The dynamic libraries found are for the \"7.1.2\" version of ZEM.\n"
                       "Exit!\n"),
            std::string::npos)
      << r.out;
  // The program stops before it reports a status, and zemexec must notice that by itself.
  EXPECT_NE(r.err.find("BRENIK ended without a status file"), std::string::npos) << r.err;
  std::istringstream kept(r.out);
  std::string line, dir;
  // "Kept: " is 6 characters long, and the path is cut before its last slash: "Kept:
  // /tmp/x/zem1.arg" gives "/tmp/x". With several such lines the last one counts.
  while (std::getline(kept, line))
    if (line.rfind("Kept: ", 0) == 0) dir = line.substr(6, line.rfind('/') - 6);
  // Must stop the test when no directory was found, because the checks and the removal below build
  // their paths from it.
  ASSERT_FALSE(dir.empty()) << r.out;
  EXPECT_TRUE(exists(dir + "/zem1.arg"));
  // The argument file without a status file shows that the program was started but did not get to
  // its end.
  EXPECT_FALSE(exists(dir + "/zem1.sts"));
  // The kept directory lies outside what the Workspace lists, so the test removes it here; the
  // result of the removal is not part of the check.
  [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  EXPECT_EQ(w.entries(), std::set<std::string>({"old.etk"}));
}

}  // namespace
