// GRASS support files made by hand in a scratch data base: names and paths, the value scanners
// and formatters, the cell-header parser and its region checks, reclass tables, colour tables of
// both formats with their lookup, the writers read back, range files and the image answers.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "mobase/mes.h"
#include "oracle.h"
#include "rasterfmt/grass.h"

namespace fs = std::filesystem;

namespace {

// Seven columns of 30 span the 210 between west and east, and five rows of 30 the 150 between
// south and north, so the sizes and resolutions agree. The padding after each label matters:
// header_with and without look for the exact text, blanks included.
const char kHeader[] =
    "proj:       1\n"
    "zone:       33\n"
    "north:      5000150\n"
    "south:      5000000\n"
    "east:       500210\n"
    "west:       500000\n"
    "cols:       7\n"
    "rows:       5\n"
    "e-w resol:  30\n"
    "n-s resol:  30\n"
    "format:     0\n"
    "compressed: 0\n";

// A data base with the location "loc" and its mapset PERMANENT, the current location.
class GrassBase : public oracle::ScratchTest {
 protected:
  // The base SetUp runs first because dir_ and at() come from the base class. Each test then
  // starts from an empty location of its own.
  void SetUp() override {
    ScratchTest::SetUp();
    db_ = dir_;
    location_ = at("loc");
    // file() makes the parents of what it writes, but the writers under test do not:
    // grass_put_cellhd answers -1 for a mapset without a cellhd directory. The usual element
    // directories therefore have to stand before a test begins.
    for (const char* d : {"cell", "cellhd", "colr", "colr2/PERMANENT", "cell_misc"})
      fs::create_directories(location_ + "/PERMANENT/" + d);
    // The calls that take a map name and a mapset find their files below this global. It is set
    // again for every test because other tests assign it, and reading a header by its path also
    // changes it.
    grass_state.location = location_;
  }
  // A file of the mapset PERMANENT ("cellhd/m").
  void file(const std::string& rel, const std::string& text) {
    // The text is written as given, with no newline added. Parents are created here so that a case
    // can name a deeper file, such as "cell_misc/m/f_format" or "fcell/m", without preparing its
    // directory.
    const fs::path p = location_ + "/PERMANENT/" + rel;
    fs::create_directories(p.parent_path());
    oracle::put(p.string(), text);
  }
  // The functions that answer for an image take a path of this form, while the readers of support
  // files take the name and the mapset.
  std::string cell(const std::string& name) const { return location_ + "/PERMANENT/cell/" + name; }
  // A map with a header, a cell file and optionally a colour table.
  void map(const std::string& name, const std::string& header = kHeader, const std::string& cells = "cells") {
    // The default cell text "cells" is no real raster; it only has to exist. A test that depends
    // on the first bytes of the cell file writes its own.
    file("cellhd/" + name, header);
    file("cell/" + name, cells);
  }

 public:
  // Public, unlike the helpers above, because the Check functions of the case table receive a
  // GrassBase& from outside the class and build paths and directories from these two.
  std::string db_;        // the data base
  std::string location_;  // its location "loc"
};

// Replaces the first occurrence only, up to the end of the text searched for. Replacing "rows:
// 5" keeps the newline, while a search text ending in a newline with an empty replacement drops
// the whole line. Text that is not found leaves the header unchanged and still valid.
std::string header_with(const std::string& replace, const std::string& by) {
  std::string h = kHeader;
  const size_t at = h.find(replace);
  if (at != std::string::npos) h.replace(at, replace.size(), by);
  return h;
}

// Works on its own copy, so calls can be nested to drop several lines. The line passed must
// include its newline, or an empty line stays behind. Nothing is removed when the text is not
// found.
std::string without(std::string text, const std::string& line) {
  const size_t at = text.find(line);
  if (at != std::string::npos) text.erase(at, line.size());
  return text;
}

// ---- Names -------------------------------------------------------------------------------------

TEST(GrassNames, SplitAndJoin) {
  // The expected strings are empty wherever the result is -1: a path that does not split must also
  // clear its three outputs.
  struct C {
    const char* path;
    int32_t result;
    const char *location, *mapset, *name;
  } cases[] = {
      {"/db/loc/PERMANENT/cell/elev", 0, "/db/loc", "PERMANENT", "elev"},
      {"loc/user1/cell/roads", 0, "loc", "user1", "roads"},
      {"a/b/c/loc/m/cell/x.y", 0, "a/b/c/loc", "m", "x.y"},
      {"loc/PERMANENT/cellhd/elev", -1, "", "", ""},  // the directory above is not "cell"
      {"loc/PERMANENT/xcell/elev", -1, "", "", ""},
      {"PERMANENT/cell/elev", -1, "", "", ""},        // no location
      {"/PERMANENT/cell/elev", -1, "", "", ""},
      {"loc/PERMANENT/cell/", -1, "", "", ""},        // no name
      {"cell/elev", -1, "", "", ""},
      {"elev", -1, "", "", ""},
      {"", -1, "", "", ""},
  };
  for (const C& c : cases) {
    // Filled with "x" beforehand so that an output left untouched shows up; a refused path has to
    // overwrite all three with empty strings.
    std::string location = "x", name = "x", mapset = "x";
    EXPECT_EQ(grass_split_name(c.path, location, name, mapset), c.result) << c.path;
    EXPECT_EQ(location, c.location) << c.path;
    EXPECT_EQ(mapset, c.mapset) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
  // Joining uses the global location, then the mapset, the element and the name, in that order.
  // Nothing on disk is looked at, so the location need not exist.
  grass_state.location = "/db/loc";
  std::string path;
  grass_join_path("cellhd", "elev", "PERMANENT", path);
  EXPECT_EQ(path, "/db/loc/PERMANENT/cellhd/elev");
  // An element or a name may itself contain a slash: the secondary colour table sits in
  // "colr2/user1", and the range file is reached with the name "elev/range".
  grass_join_path("colr2/user1", "elev", "user1", path);
  EXPECT_EQ(path, "/db/loc/user1/colr2/user1/elev");
  grass_join_path("cell_misc", "elev/range", "PERMANENT", path);
  EXPECT_EQ(path, "/db/loc/PERMANENT/cell_misc/elev/range");
}

// ---- Scanners and formatters -----------------------------------------------------------------

TEST(GrassValues, ScannersOfNorthingsEastingsAndResolutions) {
  // Chooses which of the three scanners reads the text of a case, since the same text can be good
  // for one and bad for another: "0:00:30" is a resolution, and "0:00:30E" is not.
  enum Kind { kNorth, kEast, kRes };
  // The value is compared only when ok is 1, so the 0 in refused rows means nothing. Degrees are
  // signed by their letter: "44:30S" is -(44 + 30 / 60) = -44.5. A plain real longitude is brought
  // round by whole turns, 190 - 360 = -170, while one written with a letter keeps its value, so
  // "181E" stays 181.
  struct C {
    const char* text;
    Kind kind;
    int32_t proj;
    int32_t ok;
    double value;
  } cases[] = {
      {"45N", kNorth, 3, 1, 45},
      {"45n", kNorth, 3, 1, 45},
      {"44:30S", kNorth, 3, 1, -44.5},
      {"44:30 S", kNorth, 3, 1, -44.5},  // blanks before the letter
      {"45", kNorth, 3, 1, 45},          // a real within range
      {"0", kNorth, 3, 1, 0},            // 0 without a letter
      {"0:00:00", kNorth, 3, 1, 0},
      {"90N", kNorth, 3, 1, 90},
      {"90:00:01N", kNorth, 3, 0, 0},    // beyond 90
      {"90:00:00.5N", kNorth, 3, 0, 0},
      {"91", kNorth, 3, 0, 0},
      {"45:5N", kNorth, 3, 0, 0},        // one-digit minutes
      {"45:050N", kNorth, 3, 0, 0},      // three-digit minutes
      {"45:60N", kNorth, 3, 0, 0},
      {"45:30:60N", kNorth, 3, 0, 0},
      {"-45N", kNorth, 3, 0, 0},
      {"45E", kNorth, 3, 0, 0},          // a longitude letter
      {"45NN", kNorth, 3, 0, 0},
      {"45N x", kNorth, 3, 0, 0},
      {"45:30:15.25N", kNorth, 3, 1, 45 + 30.0 / 60 + 15.25 / 3600},
      {"45:30:15.N", kNorth, 3, 0, 0},
      {"99999999999N", kNorth, 3, 0, 0},  // beyond 32 bits
      {"10:00:30E", kEast, 3, 1, 10 + 30.0 / 3600},
      {"9W", kEast, 3, 1, -9},
      {"180W", kEast, 3, 1, -180},
      {"180:00:01E", kEast, 3, 1, 180 + 1.0 / 3600},  // an east edge past 180, as GRASS writes it
      {"181E", kEast, 3, 1, 181},
      {"360E", kEast, 3, 1, 360},
      {"360:00:01E", kEast, 3, 0, 0},    // beyond a whole turn
      {"361E", kEast, 3, 0, 0},
      {"190", kEast, 3, 1, -170},        // a real brought into -180..180
      {"-540", kEast, 3, 1, -180},
      {"1e300", kEast, 3, 0, 0},         // refused before it is brought round
      {"nan", kEast, 3, 0, 0},
      {"inf", kNorth, 1, 0, 0},
      {"5000150", kNorth, 1, 1, 5000150},
      {"45N", kNorth, 1, 0, 0},          // degrees only in latitude-longitude
      {"-12.5", kEast, 1, 1, -12.5},
      {"2e16", kEast, 1, 0, 0},          // beyond the largest coordinate
      {"0:00:30", kRes, 3, 1, 1.0 / 120},
      {"0:00:30E", kRes, 3, 0, 0},       // a resolution has no letter
      {"0.25", kRes, 3, 1, 0.25},
      {"30", kRes, 1, 1, 30},
      {"0:00:30", kRes, 1, 0, 0},
      {"-30", kRes, 1, 0, 0},
      {"0", kRes, 1, 0, 0},
      {"", kRes, 1, 0, 0},
  };
  for (const C& c : cases) {
    // No case expects -1234, so a scanner that answers 1 without storing a value fails the
    // comparison below.
    double v = -1234;
    const int32_t got = c.kind == kNorth  ? grass_scan_northing(c.text, &v, c.proj)
                        : c.kind == kEast ? grass_scan_easting(c.text, &v, c.proj)
                                          : grass_scan_resolution(c.text, &v, c.proj);
    EXPECT_EQ(got, c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    }
  }
  int32_t i = 0;
  EXPECT_EQ(grass_scan_int(" 33 ", &i), 1);
  EXPECT_EQ(i, 33);
  EXPECT_EQ(grass_scan_int("+7", &i), 1);
  EXPECT_EQ(i, 7);
  // 4294967296 is 2 to the 32nd, which must be refused and not wrapped to 0. Blanks around a
  // number are accepted, as " 33 " shows, but not blanks inside it.
  for (const char* bad : {"3 3", "33x", "", "4294967296", "1.5"}) EXPECT_EQ(grass_scan_int(bad, &i), 0) << bad;
}

TEST(GrassValues, FormattersOfNumbersAndDegrees) {
  // The function pointer lets one loop run all the formatters. For 1e9 + 10 degrees, 2777777 whole
  // turns are 999999720, which leaves 290, and one more turn back gives -70, written "70W". For
  // 10:59:59.9999999 the seconds round to 60, so the carry runs through the minutes into the
  // degrees and gives "11N".
  struct C {
    void (*format)(double, std::string&);
    double value;
    const char* text;
  } cases[] = {
      {grass_format_lat, -44.5, "44:30S"},
      {grass_format_lat, 45, "45N"},
      {grass_format_lat, 0, "0"},
      {grass_format_lat, 0.5, "0:30N"},
      {grass_format_lat, 45 + 30.0 / 60 + 15.25 / 3600, "45:30:15.25N"},
      {grass_format_lat, 10 + 59.0 / 60 + 59.9999999 / 3600, "11N"},  // 60 seconds carry
      {grass_format_lat, 10 + 59.0 / 60 + 59.5 / 3600, "10:59:59.5N"},
      {grass_format_lon, 190, "170W"},
      {grass_format_lon, 10 + 30.0 / 3600, "10:00:30E"},
      {grass_format_lon, -9, "9W"},
      {grass_format_lon, 1e9 + 10, "70W"},  // far from the range, brought back at once
      {grass_format_llres, 1.0 / 120, "0:00:30"},
      {grass_format_llres, 5.0 / 3600, "0:00:05"},
      {grass_format_llres, 1, "1"},
      {grass_format_number, 2.5, "2.5"},
      {grass_format_number, 3.0, "3"},
      {grass_format_number, -0.125, "-0.125"},
      {grass_format_number, 5000150, "5000150"},
      {grass_format_number, 1.0 / 3, "0.33333333"},
  };
  for (const C& c : cases) {
    std::string text;
    c.format(c.value, text);
    // The text is compared exactly: numbers drop trailing zeros and a bare point, so 3.0 is "3",
    // and a third is cut at eight decimals.
    EXPECT_EQ(text, c.text) << c.value;
  }
  EXPECT_STREQ(grass_lat_format(), "dd:mm:ss{N|S}");
  EXPECT_STREQ(grass_lon_format(), "ddd:mm:ss{E|W}");
  EXPECT_STREQ(grass_llres_format(), "dd:mm:ss");
  // Every latitude the formatter writes scans back.
  for (double v : {-89.99, -44.5, -0.001, 0.0, 12.3456, 89.5}) {
    std::string text;
    grass_format_lat(v, text);
    // Starts far from any latitude, so a scan that answered 1 but stored nothing would be seen.
    double back = 1e9;
    ASSERT_EQ(grass_scan_lat(text.c_str(), &back), 1) << text;
    // The tolerance is 1e-6 of a degree, or 0.0036 of a second, because the text holds a limited
    // number of decimals of a second. -0.001 degrees, for instance, is 3.6 seconds south.
    EXPECT_NEAR(back, v, 1e-6) << text;
  }
}

// ---- Cell headers ------------------------------------------------------------------------------

class GrassHeader : public GrassBase {
 protected:
  // Writes the text as the header of "m" and parses it directly. Success is 0 here, where
  // grass_get_cellhd answers 1, so the two results must not be mixed up.
  int32_t read(const std::string& text, CellHead* h) {
    file("cellhd/m", text);
    std::string name = "m", mapset = "PERMANENT";
    return grass_cellhd_file(name, mapset, h);
  }
};

// The projection and the zone are found in a first pass, because they decide how the edges are
// read: degrees are allowed only with proj 3. Labels may therefore come in any order, even with
// proj last. A repeated proj is an error only while that first pass is still running.
TEST_F(GrassHeader, TwoPassesTheTwelveLabelsAndTheRegionChecks) {
  const std::string ll =
      "proj: 3\nzone: 0\nnorth: 45N\nsouth: 44:30S\neast: 10:00:30E\nwest: 9W\ne-w resol: 0:00:30\n"
      "n-s resol: 0:00:30\nformat: 1\ncompressed: 1\n";
  // Each refused text breaks one rule and keeps the rest good. A height of 1 at a resolution of
  // 1e-12 would need 1e12 rows, beyond 32 bits, and 2000000 rows by 2000000 columns is 4e12 cells.
  // The long lines are comments of "#" plus 1022 or 1023 characters: the limit holds for them too.
  struct C {
    const char* what;
    std::string text;
    int32_t result;
  } cases[] = {
      {"the written form", kHeader, 0},
      {"comments, blank lines, labels in another order", "# made by hand\n\nzone: 33\n  cols: 7\nrows:5\n"
       "west: 500000\neast: 500210\nsouth: 5000000\nnorth: 5000150\nproj: 1\n",
       0},
      {"latitude-longitude", ll, 0},
      {"a second north line", std::string(kHeader) + "north: 6000000\n", -1},
      {"a second proj line before the zone", "proj: 1\n" + std::string(kHeader), -1},
      {"a second proj line after it (the first pass has ended)", std::string(kHeader) + "proj: 2\n", 0},
      {"an unknown label", std::string(kHeader) + "top: 1\n", -1},
      {"a line without a colon", std::string(kHeader) + "north 5\n", -1},
      {"the zone missing", header_with("zone:       33\n", ""), -1},
      {"proj not an integer", header_with("proj:       1", "proj: one"), -1},
      {"north missing", header_with("north:      5000150\n", ""), -1},
      {"neither rows nor n-s", without(without(kHeader, "rows:       5\n"), "n-s resol:  30\n"), -1},
      {"north not above south", header_with("north:      5000150", "north: 5000000"), -1},
      {"east not above west", header_with("east:       500210", "east: 400000"), -1},
      {"rows of 0", header_with("rows:       5", "rows: 0"), -1},
      {"a resolution of 0", header_with("e-w resol:  30", "e-w resol: 0"), -1},
      {"a non-finite edge", header_with("north:      5000150", "north: inf"), -1},
      {"rows beyond 32 bits from a tiny resolution",
       "proj: 1\nzone: 1\nnorth: 1\nsouth: 0\neast: 1\nwest: 0\nn-s resol: 1e-12\ne-w resol: 1\n", -1},
      {"more cells than a region holds",
       "proj: 1\nzone: 1\nnorth: 2000000\nsouth: 0\neast: 2000000\nwest: 0\nrows: 2000000\ncols: 2000000\n", -1},
      {"a line of 1023 characters", std::string(kHeader) + "#" + std::string(1022, 'x') + "\n", 0},
      {"a line of 1024 characters", std::string(kHeader) + "#" + std::string(1023, 'x') + "\n", -1},
      {"latitude beyond 90", "proj: 3\nzone: 0\nnorth: 91\nsouth: 0\neast: 1\nwest: 0\nrows: 1\ncols: 1\n", -1},
      {"an empty file", "", -1},
  };
  for (const C& c : cases) {
    CellHead h;
    // The parser's own error text is added to the failure message, so a case that fails for
    // another reason than the one in its name can be told apart.
    EXPECT_EQ(read(c.text, &h), c.result) << c.what << ": " << grass_cellhd_error();
  }

  CellHead h;
  // The table above checks only the result; here the fields are checked for the plain header, and
  // below for headers whose fields have to be derived.
  ASSERT_EQ(read(kHeader, &h), 0);
  EXPECT_EQ(h.proj, 1);
  EXPECT_EQ(h.zone, 33);
  EXPECT_EQ(h.rows, 5);
  EXPECT_EQ(h.cols, 7);
  EXPECT_EQ(h.north, 5000150);
  EXPECT_EQ(h.west, 500000);
  EXPECT_EQ(h.ew_res, 30);
  EXPECT_EQ(h.format, 0);
  EXPECT_EQ(h.compressed, 0);

  // 45N, 44:30S, 10:00:30E, 9W at 0:00:30: 10740 rows (whole part of 89.5 x 120 + 0.5).
  ASSERT_EQ(read(ll, &h), 0);
  EXPECT_EQ(h.north, 45);
  EXPECT_EQ(h.south, -44.5);
  // The sum 10 + 30 / 3600 is not exact in binary, so this edge is compared within a few units in
  // the last place. The other three edges are exact and compared as they are.
  EXPECT_DOUBLE_EQ(h.east, 10 + 30.0 / 3600);
  EXPECT_EQ(h.west, -9);
  EXPECT_EQ(h.rows, 10740);
  // East minus west is 19 degrees and 30 seconds, and 19 x 120 + 1 = 2281 cells of 30 seconds.
  EXPECT_EQ(h.cols, 2281);
  EXPECT_DOUBLE_EQ(h.ns_res, 1.0 / 120);

  // Rows from the resolution: north 1000, south 0, n-s 30 give 33 rows and n-s 1000 / 33.
  ASSERT_EQ(read("proj: 1\nzone: 1\nnorth: 1000\nsouth: 0\neast: 10\nwest: 0\nn-s resol: 30\ncols: 1\n", &h), 0);
  // 1000 / 30 + 0.5 is 33.83, whose whole part is 33. Thirty-three rows of 30 cover only 990, so
  // the resolution is worked out again from the edges and the rows, 1000 / 33 = 30.30, and the
  // rows then fill the region exactly.
  EXPECT_EQ(h.rows, 33);
  EXPECT_DOUBLE_EQ(h.ns_res, 1000.0 / 33);
  // -1 keeps a missing compression line apart from a recorded 0. In the case table,
  // grass_compression goes by the first bytes of the cell file when the line is absent.
  EXPECT_EQ(h.compressed, -1) << "not recorded";

  // A latitude-longitude map across the 180th meridian: east comes after west.
  ASSERT_EQ(read("proj: 3\nzone: 0\nnorth: 1N\nsouth: 0\neast: 170W\nwest: 170E\nrows: 1\ncols: 20\n", &h), 0);
  // 170W is -170, which lies behind west at 170, so a whole turn is added: -170 + 360 = 190. The
  // width is then 20 degrees over 20 columns, a resolution of 1.
  EXPECT_EQ(h.east, 190);
  EXPECT_DOUBLE_EQ(h.ew_res, 1);
}

TEST_F(GrassHeader, AdjustmentChecksInOrder) {
  // The struct is filled by hand, which lets the checks see values that the scanners would refuse
  // before they got here. The rows and columns are given and the resolutions are not.
  CellHead h;
  h.proj = 3;
  h.north = 10;
  h.south = 0;
  h.west = 0;
  h.east = -1e14;  // far behind west: whole turns at once, not one at a time
  h.rows = 1;
  h.cols = 1;
  EXPECT_TRUE(grass_adjust_cellhd(&h, true, true));
  // Only the bounds are checked: east must end above west and at most one turn from it. Adding 360
  // at a time from -1e14 would take some 2.8e11 steps.
  EXPECT_GT(h.east, h.west);
  EXPECT_LE(h.east - h.west, 360);
  CellHead n;
  // Every comparison with NaN is false, so a test of north <= south alone would let this header
  // through. It has to be refused for not being finite.
  n.proj = 1, n.north = NAN, n.south = 0, n.east = 1, n.west = 0, n.rows = 1, n.cols = 1;
  EXPECT_FALSE(grass_adjust_cellhd(&n, true, true));
  CellHead r;
  // Edges and columns are good, so only the row count can be refused, and the message read below
  // shows that this check was the one that answered.
  r.proj = 1, r.north = 1, r.south = 0, r.east = 1, r.west = 0, r.rows = 0, r.cols = 1;
  EXPECT_FALSE(grass_adjust_cellhd(&r, true, true));
  EXPECT_STREQ(grass_cellhd_error(), "Illegal row value");
}

// ---- Headers through the data base, and the one table of hand-made cases ---------------------

using Check = std::function<std::string(GrassBase&)>;

// One row of the case table. The files are written first, then check builds a short text from what
// the library answers, and that text is compared whole with answer. This lets unlike functions
// share one table.
struct DbCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // below loc/PERMANENT
  Check check;
  std::string answer;
  std::string message;  // the inform message issued last, "" for any
};

// GoogleTest finds this overload by the type of its argument and prints the words of the case in
// place of the raw bytes of the struct.
void PrintTo(const DbCase& c, std::ostream* os) { *os << c.what; }

// Gives the result, the version, the span and then each category with its colour, for example "1
// v0 1..2 1=0:0:9 5=255:255:255?". The question mark means that no rule gave a colour, and white
// is what comes out then. When the read fails, the table is still printed, so its state after a
// failure is checked as well.
std::string colour_of(const std::string& name, std::vector<int32_t> cats) {
  ColorTable t;
  const int32_t r = grass_read_colors(name.c_str(), "PERMANENT", &t);
  std::string out = std::to_string(r) + " v" + std::to_string(t.version) + " " + std::to_string(t.min) + ".." +
                    std::to_string(t.max);
  std::vector<uint8_t> red(cats.size()), green(cats.size()), blue(cats.size()), set(cats.size());
  // The categories and the four outputs are parallel arrays of the same length. With no categories
  // the length is 0, and only the result and the span are reported.
  grass_lookup_colors(cats.data(), red.data(), green.data(), blue.data(), set.data(), cats.size(), &t);
  for (size_t i = 0; i < cats.size(); ++i)
    out += " " + std::to_string(cats[i]) + "=" + std::to_string(red[i]) + ":" + std::to_string(green[i]) + ":" +
           std::to_string(blue[i]) + (set[i] ? "" : "?");
  return out;
}

// The size is added only after a result of 1, as "1 5x7"; after a failure the header is not looked
// at.
std::string header_of(const std::string& name) {
  CellHead h;
  const int32_t r = grass_get_cellhd(name.c_str(), "PERMANENT", &h);
  return std::to_string(r) + (r == 1 ? " " + std::to_string(h.rows) + "x" + std::to_string(h.cols) : "");
}

// Builds the path from the global location, as it is a free function without the fixture at hand.
// The bits are added only when the result is 1.
std::string depth_of(const std::string& name) {
  int32_t bits = 0;
  const int32_t r = grass_depth((grass_state.location + "/PERMANENT/cell/" + name).c_str(), &bits);
  return std::to_string(r) + (r == 1 ? " " + std::to_string(bits) : "");
}

// The method is shown whenever it is not empty, whatever the result, so a method left behind by a
// failed call would appear after the "-1" and fail the case.
std::string compression_of(const std::string& name) {
  std::string method;
  const int32_t r = grass_compression((grass_state.location + "/PERMANENT/cell/" + name).c_str(), method);
  return std::to_string(r) + (method.empty() ? "" : " " + method);
}

// The GRASS probe of a name with GISDBASE set (or not) from a current directory: its answer,
// and "m" when it found the cell file of the map m.
std::string probe(GrassBase& b, const char* gisdbase, const std::string& cwd, const std::string& name) {
  // The environment and the current directory belong to the whole process, so both are saved here
  // and put back before returning. Otherwise the cases that follow would start from whatever this
  // one left.
  const char* old = std::getenv("GISDBASE");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv or
  // unsetenv. The pointer itself is used later only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  if (gisdbase)
    setenv("GISDBASE", gisdbase, 1);
  else
    unsetenv("GISDBASE");
  const fs::path here = fs::current_path();
  fs::current_path(cwd);
  std::string found;
  const int32_t r = grass_probe(name.c_str(), found);
  // The directory is restored before the found path is compared, so a relative path in the answer
  // would be taken from the caller's directory and not from cwd.
  fs::current_path(here);
  if (old)
    setenv("GISDBASE", saved.c_str(), 1);
  else
    unsetenv("GISDBASE");
  if (found.empty()) return std::to_string(r);
  // Compares the files and not the spellings, so a path that reaches the same cell file through
  // "." or a link still counts as m. Another file is reported by its path, which makes the failure
  // readable.
  return std::to_string(r) + " " + (fs::equivalent(found, b.location_ + "/PERMANENT/cell/m") ? "m" : found);
}

// Joins the scratch data base with the parameter, so that every row of the table gets a fresh
// location as well as its DbCase.
class GrassCases : public GrassBase, public ::testing::WithParamInterface<DbCase> {};

// The old colour format has a first line, then the colour of category 0, then one line for each
// category from the first. In "#1 first color" the line "255" is category 1 and grey, and "255 0"
// is category 2 with its missing blue taken as 0. Values written as fractions are scaled: 0.5 1
// 0.25 reads as 128:255:64. A reclass may point to a map but not to another reclass, which is why
// r1 answers and r2 does not.
const DbCase kDbCases[] = {
    {"colr2 takes precedence over colr",
     {{"cellhd/m", kHeader}, {"cell/m", "x"}, {"colr/m", "% 0 10\n0:255 10:255\n"},
      {"colr2/PERMANENT/m", "% 1 2\n1:0:0:9 2:0:0:9\n"}},
     [](GrassBase&) { return colour_of("m", {1, 5}); }, "1 v0 1..2 1=0:0:9 5=255:255:255?", ""},
    {"colr alone", {{"cellhd/m", kHeader}, {"cell/m", "x"}, {"colr/m", "% 0 10\n0:255 10:255\n"}},
     [](GrassBase&) { return colour_of("m", {5}); }, "1 v0 0..10 5=255:255:255", ""},
    {"no colour file", {{"cellhd/m", kHeader}, {"cell/m", "x"}},
     [](GrassBase&) { return colour_of("m", {5}); }, "0 v0 0..-1 5=255:255:255?", ""},
    {"an empty colour file", {{"cellhd/m", kHeader}, {"cell/m", "x"}, {"colr/m", ""}},
     [](GrassBase&) { return colour_of("m", {}); }, "-1 v0 0..-1", ""},
    {"an old-format colour file", {{"colr/m", "#1 first color\n0 0 0\n255\n255 0\n"}},
     [](GrassBase&) { return colour_of("m", {0, 1, 2, 3}); }, "1 v-1 1..2 0=0:0:0 1=255:255:255 2=255:0:0 3=255:255:255?",
     ""},
    {"an old-format colour file of fractions", {{"colr/m", "first line\n0 0 0\n0.5 1 0.25\n"}},
     [](GrassBase&) { return colour_of("m", {0, 1}); }, "1 v-1 0..1 0=0:0:0 1=128:255:64", ""},
    {"an old-format colour line of no numbers", {{"colr/m", "#1\n0 0 0\nred\n"}},
     [](GrassBase&) { return colour_of("m", {}); }, "-1 v-1 0..-1", ""},
    {"a reclass of a reclass",
     {{"cellhd/m", kHeader}, {"cellhd/r1", "reclass\nname: m\nmapset: PERMANENT\n#0\n1\n"},
      {"cellhd/r2", "reclass\nmapset: PERMANENT\nname: r1\n#0\n1\n"}},
     [](GrassBase&) { return header_of("r1") + " / " + header_of("r2"); }, "1 5x7 / -1",
     "cell header for [r2] in mapset [PERMANENT] illegal reclass"},
    {"a reclass header of one label line", {{"cellhd/m", kHeader}, {"cellhd/r", "reclass\nname: m\n"}},
     [](GrassBase&) { return header_of("r"); }, "-1", "cell header for [r] in mapset [PERMANENT] invalid reclass"},
    {"a missing cellhd", {}, [](GrassBase&) { return header_of("none"); }, "-1",
     "cell header for [none] in mapset [PERMANENT] missing"},
    {"an unknown label", {{"cellhd/m", std::string(kHeader) + "color: red\n"}},
     [](GrassBase&) { return header_of("m"); }, "-1", "cell header for [m] in mapset [PERMANENT] invalid"},
    {"a second north line", {{"cellhd/m", std::string(kHeader) + "north: 1\n"}},
     [](GrassBase&) { return header_of("m"); }, "-1", "cell header for [m] in mapset [PERMANENT] invalid"},
    {"a reclass naming a map of 30 characters",
     {{"cellhd/r", "reclass\nname: " + std::string(30, 'n') + "\nmapset: PERMANENT\n"}},
     [](GrassBase&) { return header_of("r"); }, "-1", "cell header for [r] in mapset [PERMANENT] invalid reclass"},
    {"a reclass naming a map outside its mapset",
     {{"cellhd/r", "reclass\nname: ../../m\nmapset: PERMANENT\n"}}, [](GrassBase&) { return header_of("r"); }, "-1",
     "cell header for [r] in mapset [PERMANENT] invalid reclass"},
    {"cell-file start bytes FB FF FB",
     {{"cellhd/m", header_with("compressed: 0\n", "")}, {"cell/m", "\xfb\xff\xfb rest"}},
     [](GrassBase&) { return compression_of("m"); }, "1 PRE 3.0 COMPRESSED", ""},
    {"other start bytes", {{"cellhd/m", header_with("compressed: 0\n", "")}, {"cell/m", "\xfb\xff\xfa"}},
     [](GrassBase&) { return compression_of("m"); }, "0", ""},
    {"compressed 1", {{"cellhd/m", header_with("compressed: 0", "compressed: 1")}, {"cell/m", "x"}},
     [](GrassBase&) { return compression_of("m"); }, "1 3.0 COMPRESSED", ""},
    {"compressed 5", {{"cellhd/m", header_with("compressed: 0", "compressed: 5")}, {"cell/m", "x"}},
     [](GrassBase&) { return compression_of("m"); }, "-1", ""},
    {"a reclass naming its map as map@mapset",
     {{"cellhd/m", kHeader}, {"cellhd/r", "reclass\nname: m@PERMANENT\nmapset: PERMANENT\n#0\n1\n"}},
     [](GrassBase&) { return header_of("r"); }, "1 5x7", ""},
    {"a reclass whose map@mapset is not its mapset line",
     {{"cellhd/m", kHeader}, {"cellhd/r", "reclass\nname: m@other\nmapset: PERMANENT\n#0\n1\n"}},
     [](GrassBase&) { return header_of("r"); }, "-1", "cell header for [r] in mapset [PERMANENT] invalid reclass"},
    {"a reclass naming @PERMANENT", {{"cellhd/r", "reclass\nname: @PERMANENT\nmapset: PERMANENT\n"}},
     [](GrassBase&) { return header_of("r"); }, "-1", "cell header for [r] in mapset [PERMANENT] invalid reclass"},
    {"a floating-point map: its cells in fcell",
     {{"cellhd/m", header_with("format:     0", "format: -1")}, {"cell/m", ""}, {"fcell/m", "x"}},
     [](GrassBase&) { return compression_of("m"); }, "0", ""},
    {"a floating-point map without its fcell file",
     {{"cellhd/m", header_with("format:     0", "format: -1")}, {"cell/m", "x"}},
     [](GrassBase&) { return compression_of("m"); }, "-1", ""},
    {"a floating-point map of doubles",
     {{"cellhd/m", header_with("format:     0", "format: -1")}, {"cell/m", ""}, {"fcell/m", "x"},
      {"cell_misc/m/f_format", "type: double\nbyte_order: xdr\nlzw_compression_bits: -1\n"}},
     [](GrassBase&) { return depth_of("m"); }, "1 64", ""},
    {"a floating-point map of floats",
     {{"cellhd/m", header_with("format:     0", "format: -1")}, {"cell/m", ""}, {"fcell/m", "x"},
      {"cell_misc/m/f_format", "byte_order: xdr\ntype:  float\n"}},
     [](GrassBase&) { return depth_of("m"); }, "1 32", ""},
    {"a floating-point map without its format file",
     {{"cellhd/m", header_with("format:     0", "format: -1")}, {"cell/m", ""}, {"fcell/m", "x"}},
     [](GrassBase&) { return depth_of("m"); }, "-1", ""},
    {"a floating-point map of another type",
     {{"cellhd/m", header_with("format:     0", "format: -1")}, {"cell/m", ""}, {"fcell/m", "x"},
      {"cell_misc/m/f_format", "type: int\n"}},
     [](GrassBase&) { return depth_of("m"); }, "-1", ""},
    {"a format below -1", {{"cellhd/m", header_with("format:     0", "format: -2")}, {"cell/m", "x"}},
     [](GrassBase&) { return depth_of("m"); }, "-1", ""},
    {"no cell file", {{"cellhd/m", kHeader}}, [](GrassBase&) { return compression_of("m"); }, "-1", ""},
    {"an unprojected location (proj 0)", {{"cellhd/m", header_with("proj:       1", "proj: 0")}, {"cell/m", "x"}},
     [](GrassBase& b) {
       ImageTransform t;
       int32_t rows = 0, cols = 0;
       const std::string p = b.location_ + "/PERMANENT/cell/m";
       // The two calls part here: without a projection there is no transform, but the size is
       // still known. The answer "-1 1 5x7" holds both results, so that neither can change unseen.
       const int32_t transform = grass_transform(p.c_str(), &t), size = grass_size(p.c_str(), &rows, &cols);
       return std::to_string(transform) + " " + std::to_string(size) + " " + std::to_string(rows) + "x" +
              std::to_string(cols);
     },
     "-1 1 5x7", ""},
    {"GISDBASE unset: the location below the current directory", {{"cellhd/m", kHeader}, {"cell/m", "x"}},
     [](GrassBase& b) { return probe(b, nullptr, b.db_, "loc:PERMANENT:m"); }, "1 m", ""},
    {"GISDBASE unset elsewhere", {{"cell/m", "x"}},
     [](GrassBase& b) { return probe(b, nullptr, b.db_ + "/loc", "loc:PERMANENT:m"); }, "-1", ""},
    {"GISDBASE set: the location below it", {{"cell/m", "x"}},
     [](GrassBase& b) { return probe(b, b.db_.c_str(), "/", "loc:PERMANENT:m"); }, "1 m", ""},
    {"GISDBASE set, a location given as a full path", {{"cell/m", "x"}},
     [](GrassBase& b) { return probe(b, "/nowhere", "/", b.location_ + ":PERMANENT:m"); }, "1 m", ""},
    {"GISDBASE set, a map that is not there", {{"cell/m", "x"}},
     [](GrassBase& b) { return probe(b, b.db_.c_str(), "/", "loc:PERMANENT:none"); }, "-1", ""},
    {"a name of fewer than three parts", {{"cell/m", "x"}},
     [](GrassBase& b) { return probe(b, b.db_.c_str(), "/", "PERMANENT:m"); }, "-1", ""},
};

// The tests are named by their position in the table, so a row inserted in the middle renumbers
// those after it. Adding at the end keeps the names.
INSTANTIATE_TEST_SUITE_P(OneTable, GrassCases, ::testing::ValuesIn(kDbCases));

// The files are written after SetUp and before the check, and the message is read straight after
// the check, since any later message would take its place.
TEST_P(GrassCases, Answer) {
  const DbCase& c = GetParam();
  for (const auto& [rel, text] : c.files) file(rel, text);
  // Puts a known text in as the last message, so that one left by an earlier test cannot pass for
  // the message this case expects.
  informC("(none)", -1);
  EXPECT_EQ(c.check(*this), c.answer);
  // An empty message in a row means that it is not compared, not that no message may be issued.
  if (!c.message.empty()) {
    EXPECT_EQ(oracle::last_message(), c.message);
  }
}

// ---- Reclass ----------------------------------------------------------------------------------

TEST_F(GrassBase, ReclassHeadersAndTables) {
  // For a good reclass, max is min plus the number of entries less 1: "#5" with three entries
  // covers 5 to 7, and an empty table has the span 0 to -1. Without a "#" line the first category
  // is 0. The span and table of the other rows are placeholders and are not read.
  struct C {
    const char* what;
    std::string text;
    int32_t result;
    int32_t min, max;
    std::vector<int32_t> table;
  } cases[] = {
      {"#5, 1, 1, 2", "reclass\nname: m\nmapset: PERMANENT\n#5\n1\n1\n2\n", 1, 5, 7, {1, 1, 2}},
      {"no first category", "reclass\nmapset: PERMANENT\nname: m\n3\n4\n", 1, 0, 1, {3, 4}},
      {"an empty table", "reclass\nname: m\nmapset: PERMANENT\n", 1, 0, -1, {}},
      {"not a reclass", kHeader, 0, 0, 0, {}},
      {"an empty mapset", "reclass\nname: m\nmapset:\n", -1, 0, 0, {}},
      {"a third label", "reclass\nname: m\ntitle: x\n", -1, 0, 0, {}},
      {"a line that is not a number", "reclass\nname: m\nmapset: PERMANENT\n#0\n1\nx\n", -1, 0, 0, {}},
      {"a second first category", "reclass\nname: m\nmapset: PERMANENT\n#0\n1\n#2\n", -1, 0, 0, {}},
      {"a category beyond 32 bits", "reclass\nname: m\nmapset: PERMANENT\n#0\n4294967296\n", -1, 0, 0, {}},
      {"a table running past the last category", "reclass\nname: m\nmapset: PERMANENT\n#2147483647\n1\n2\n", -1, 0, 0, {}},
  };
  for (const C& c : cases) {
    file("cellhd/r", c.text);
    Reclass r;
    EXPECT_EQ(grass_get_reclass("r", "PERMANENT", &r), c.result) << c.what;
    // Only a result of 1 promises a filled reclass. 0 means a good header that is not a reclass,
    // and -1 one that is missing or malformed.
    if (c.result != 1) continue;
    EXPECT_EQ(r.name, "m") << c.what;
    EXPECT_EQ(r.mapset, "PERMANENT") << c.what;
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.min, c.min) << c.what;
    EXPECT_EQ(r.max, c.max) << c.what;
    EXPECT_EQ(r.num, static_cast<int32_t>(c.table.size())) << c.what;
    // Compared through a plain vector, as the element type of the expected table is the same but
    // the container need not be. The entry at index i belongs to category min + i.
    EXPECT_EQ(std::vector<int32_t>(r.table.begin(), r.table.end()), c.table) << c.what;
    grass_free_reclass(&r);
    EXPECT_EQ(r.num, 0);
  }
  // A header that is not there gives -1, unlike the 0 of an ordinary header in the table above.
  Reclass r;
  EXPECT_EQ(grass_get_reclass("none", "PERMANENT", &r), -1);
  // The message names the map and the mapset.
  fs::create_directories(location_ + "/survey/cellhd");
  // Written directly, since file() only reaches PERMANENT. The last line, "x", is the one that
  // spoils the table, after the name and the mapset have been read.
  oracle::put(location_ + "/survey/cellhd/roads", "reclass\nname: m\nmapset: PERMANENT\n#0\n1\nx\n");
  EXPECT_EQ(grass_get_reclass("roads", "survey", &r), -1);
  EXPECT_EQ(oracle::last_message(), "Illegal reclass format in cell header for [roads in survey]");
}

// ---- Colour tables -------------------------------------------------------------------------------

// The colours of categories of a table read from the text of a colour file.
std::vector<std::string> lookup(GrassBase& b, const std::string& text, std::vector<int32_t> cats, ColorTable* out = nullptr) {
  // Every call writes over the same file "c" and reads it anew, so two calls within one comparison
  // each use their own table. Comparing their results is valid because the texts hold the colours
  // and not the categories.
  oracle::put(grass_state.location + "/PERMANENT/colr/c", text);
  ColorTable t;
  EXPECT_GE(grass_read_colr_file("colr", "c", "PERMANENT", &t), 0) << text;
  std::vector<uint8_t> r(cats.size()), g(cats.size()), bl(cats.size()), set(cats.size());
  grass_lookup_colors(cats.data(), r.data(), g.data(), bl.data(), set.data(), cats.size(), &t);
  std::vector<std::string> colours;
  for (size_t i = 0; i < cats.size(); ++i)
    colours.push_back(std::to_string(r[i]) + ":" + std::to_string(g[i]) + ":" + std::to_string(bl[i]) +
                      (set[i] ? "" : "?"));
  // Handed over after the lookup, so the caller also sees what the lookup itself may have prepared
  // in the table. Tests that only want the table pass no categories.
  if (out) *out = std::move(t);
  (void)b;
  return colours;
}

using Colours = std::vector<std::string>;

// Colours between the ends of a rule move in proportion. Category 5 lies 4 of 9 steps along, and
// 255 x 4 / 9 is 113.33, of which the whole part counts: red is 255 - 113 = 142 and blue is 0 +
// 113.
TEST_F(GrassBase, NewFormatRulesAndTheirLookup) {
  // A rule from 1 (255, 0, 0) to 10 (0, 0, 255): category 5 is (142, 0, 113).
  EXPECT_EQ(lookup(*this, "% 1 10\n1:255:0:0 10:0:0:255\n", {1, 5, 10, 11, 0}),
            (Colours{"255:0:0", "142:0:113", "0:0:255", "255:255:255?", "255:255:255?"}));
  // A single component stands for all three, giving a grey, and a rule with one end covers one
  // category. The bare "%" leaves the span to the rules.
  EXPECT_EQ(lookup(*this, "%\n7:128\n", {7, 6}), (Colours{"128:128:128", "255:255:255?"}));
  // Components beyond 0..255 are held to it.
  EXPECT_EQ(lookup(*this, "%\n3:300:-5:99999999999\n", {3}), (Colours{"255:0:255"}));
  // A later rule over 1..10 removes one for 3..5 but keeps one for 8..12.
  ColorTable t;
  lookup(*this, "% 1 12\n3:1 5:1\n8:2 12:2\n1:3 10:3\n", {}, &t);
  ASSERT_EQ(t.fixed.rules.size(), 2u);
  EXPECT_EQ(t.fixed.rules.front().low, 1);
  // The newest rule stands first in the list and is found first. Categories 8 to 10, which both
  // remaining rules cover, therefore take the later one, and the older still answers for 11 and
  // 12.
  EXPECT_EQ(t.fixed.rules.back().low, 8);
  EXPECT_EQ(lookup(*this, "% 1 12\n3:1 5:1\n8:2 12:2\n1:3 10:3\n", {4, 11, 12}),
            (Colours{"3:3:3", "2:2:2", "2:2:2"}));
  // Shift 2 in a table of 1..10: category 9 looks up category 1 (11 wraps to 1).
  const std::string ramp = "% 1 10\n1:10 10:100\n";
  EXPECT_EQ(lookup(*this, ramp + "shift:2\n", {9, 8}), lookup(*this, ramp, {1, 10}));
  EXPECT_EQ(lookup(*this, ramp + "shift: 2\n", {9}), lookup(*this, ramp, {1}));
  // Two shifts of 2000000000 add up to 4000000000, above the 2147483647 of 32 bits. Only the first
  // then counts, which is what the right-hand side has.
  EXPECT_EQ(lookup(*this, ramp + "shift:2000000000\nshift:2000000000\n", {9}), lookup(*this, ramp + "shift:2000000000\n", {9}))
      << "a shift beyond 32 bits is passed over";
  // Inverting reflects a category within the span, min + max - category: 1 becomes 10 and 10
  // becomes 1. The line is a switch, so a second one turns it off again, as the next comparison
  // shows.
  EXPECT_EQ(lookup(*this, ramp + "invert\n", {1, 10}), lookup(*this, ramp, {10, 1}));
  EXPECT_EQ(lookup(*this, ramp + "invert\ninvert\n", {1}), lookup(*this, ramp, {1}));
  // Modular rules repeat with the period of their span; fixed rules come first.
  EXPECT_EQ(lookup(*this, "% 1 4\n%%\n1:10 2:20\n%%\n4:99\n", {1, 2, 3, 4, 5, 102, 0}),
            (Colours{"10:10:10", "20:20:20", "10:10:10", "99:99:99", "10:10:10", "20:20:20", "255:255:255?"}));
  // Category 0 comes from a rule that holds it, and never widens the span.
  EXPECT_EQ(lookup(*this, "%\n0:5 0:5\n", {0}), (Colours{"5:5:5"}));
  lookup(*this, "%\n0:5 0:5\n", {}, &t);
  // A maximum below the minimum marks an empty span, so a table that colours only category 0 still
  // counts as having no categories of its own.
  EXPECT_LT(t.max, t.min);
  // Lines of other forms are passed over.
  EXPECT_EQ(lookup(*this, "% 0 9\nnv:255\n*:1:2:3\n5:1:2\n5:1:2:3:4\n5:9 x\nhello world\n" + std::string(2000, '9') + "\n2:7\n",
                   {2, 5}),
            (Colours{"7:7:7", "255:255:255?"}));
  // Span from the first line in either order.
  lookup(*this, "% 10 -3\n", {}, &t);
  EXPECT_EQ(t.min, -3);
  EXPECT_EQ(t.max, 10);
}

TEST_F(GrassBase, SpansOfLookupArrays) {
  // A rule set spanning 2047 categories gets lookup arrays; one of 2048 is looked up through its
  // rules each time, with the same colours.
  ColorTable small, large;
  // Category 1000 is 999 steps into 2046, and 255 x 999 / 2046 is 124.51, which comes out as 124:
  // the change is cut to its whole part and not rounded. Both ways of looking up have to agree on
  // this.
  const Colours a = lookup(*this, "%\n1:0 2047:255\n", {1, 1000, 2047}, &small);
  const Colours b = lookup(*this, "%\n1:0 2048:255\n", {1, 1000, 2048}, &large);
  EXPECT_EQ(small.fixed.lookup_present, 1);
  EXPECT_EQ(large.fixed.lookup_present, 0);
  EXPECT_EQ(a, (Colours{"0:0:0", "124:124:124", "255:255:255"}));
  EXPECT_EQ(b, (Colours{"0:0:0", "124:124:124", "255:255:255"}));
  // Fixed colours widen their arrays both ways, old entries moving up.
  ColorRules set;
  ASSERT_TRUE(grass_set_fixed_color(10, 1, 2, 3, &set));
  ASSERT_TRUE(grass_set_fixed_color(300, 4, 5, 6, &set));
  ASSERT_TRUE(grass_set_fixed_color(-5, 7, 8, 9, &set));
  EXPECT_EQ(set.min, -5);
  EXPECT_EQ(set.max, 300);
  // From -5 to 300 there are 306 categories, but the arrays hold 512: they keep spare room, so
  // lookup_size is not the width of the span.
  EXPECT_EQ(set.lookup_size, 512);
  // With the minimum at -5, category 10 sits at index 15 and category 300 at index 305.
  EXPECT_EQ(set.red[15], 1);
  EXPECT_EQ(set.red[305], 4);
  // Index 14 is category 9, inside the span but never given a colour. Such gaps are white with
  // their set flag at 0, which is how a lookup tells them from a real white.
  EXPECT_EQ(set.set[14], 0);
  EXPECT_EQ(set.red[14], 255);
  EXPECT_FALSE(grass_set_fixed_color(300 + kGrassMaxColorSpan, 1, 1, 1, &set)) << "beyond the largest span";
  // The category is passed in 64 bits and must be checked before it is narrowed: the low 32 bits
  // of 2 to the 40th are all 0, so a cut value would pass for category 0.
  EXPECT_FALSE(grass_set_fixed_color(int64_t{1} << 40, 1, 1, 1, &set));
  // A rule made fixed colours (version below 0).
  ColorTable t;
  // With a version below 0, the rule is spread into single colours and no rule is kept. Category 0
  // lies halfway between -2 and 2, so its colour is halfway between 0 and 40, and it is held in
  // the zero fields and not in the arrays.
  grass_add_color_rule(-2, 0, 0, 0, 2, 40, 40, 40, &t.fixed, -1, &t.min, &t.max);
  EXPECT_TRUE(t.fixed.rules.empty());
  EXPECT_EQ(t.fixed.zero_set, 1);
  EXPECT_EQ(t.fixed.zero_red, 20);
  EXPECT_EQ(t.min, -2);
  EXPECT_EQ(t.max, 2);
}

TEST_F(GrassBase, ManyCategoriesAgainstManyRulesLookUpAsOneAtATime) {
  // Overlapping rules over 1..5000 (no lookup arrays), with a shift and modular rules: a batch of
  // categories large enough for the sweep over the rules gives what each category alone gives.
  std::string text = "% 1 5000\nshift:7\n";
  // A fixed seed makes the rules repeatable from run to run. The unsigned arithmetic wraps by
  // definition.
  uint32_t x = 12345;
  auto next = [&x](uint32_t m) {
    x = x * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after a few steps, so they are dropped before the
    // remainder is taken.
    return (x >> 8) % m;
  };
  for (int k = 0; k < 400; ++k) {
    // The first 300 rules are fixed. The "%%" line opens the modular section for the last 100, and
    // the one after the loop closes it.
    if (k == 300) text += "%%\n";
    // Low is at most 5199 and high at most 399 above it, so rules reach up to 5598, beyond the
    // 5000 of the span line, and many of them overlap.
    const uint32_t low = next(5200), high = low + next(400);
    text += std::to_string(low) + ":" + std::to_string(next(256)) + ":" + std::to_string(next(256)) + ":9 " +
            std::to_string(high) + ":" + std::to_string(next(256)) + "\n";
  }
  text += "%%\n";
  ColorTable t;
  lookup(*this, text, {}, &t);
  // The batch must be answered from the rules. If the table had lookup arrays, both lookups would
  // only read the same array and the comparison would prove little.
  ASSERT_EQ(t.fixed.lookup_present, 0);
  std::vector<int32_t> cats;
  // From -20 to 5598 in steps of 2 makes 2810 categories, in rising order, beginning below the
  // lowest rule.
  for (int32_t c = -20; c < 5600; c += 2) cats.push_back(c);
  const size_t n = cats.size();
  std::vector<uint8_t> r(n), g(n), b(n), set(n);
  grass_lookup_colors(cats.data(), r.data(), g.data(), b.data(), set.data(), n, &t);
  size_t given = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t r1, g1, b1, s1;
    grass_lookup_colors(&cats[i], &r1, &g1, &b1, &s1, 1, &t);
    // Put into int vectors so that a failure prints numbers, as uint8_t values would be printed as
    // characters. It stops at the first difference and names the category.
    ASSERT_EQ(std::vector<int>({r[i], g[i], b[i], set[i]}), std::vector<int>({r1, g1, b1, s1})) << cats[i];
    given += set[i];
  }
  // More than half of the categories must have a colour, but not all of them. Otherwise the
  // comparison above would cover only one of the two outcomes.
  EXPECT_GT(given, n / 2);
  EXPECT_LT(given, n);
}

// ---- Writers read back -------------------------------------------------------------------------

TEST_F(GrassBase, WritersReadBackByTheReaders) {
  map("m");
  // The order is west, south, east, north. The width of 210 and the height of 150 at 30 give the 7
  // columns and 5 rows written, since the writer is passed no counts.
  const double box[4] = {500000, 5000000, 500210, 5000150};
  ASSERT_EQ(grass_put_cellhd("w", "PERMANENT", 1, 33, box, 30, 30, 1, 1), 1);
  EXPECT_EQ(oracle::get(location_ + "/PERMANENT/cellhd/w"),
            "proj:       1\nzone:       33\nnorth:      5000150\nsouth:      5000000\neast:       500210\n"
            "west:       500000\ncols:       7\nrows:       5\ne-w resol:  30\nn-s resol:  30\nformat:     1\n"
            "compressed: 1\n");
  // The same region that the parser test reads, so the 2281 columns and 10740 rows can be compared
  // with the values worked out there.
  const double ll[4] = {-9, -44.5, 10 + 30.0 / 3600, 45};
  ASSERT_EQ(grass_put_cellhd("l", "PERMANENT", 3, 0, ll, 1.0 / 120, 1.0 / 120, 0, 0), 1);
  const std::string text = oracle::get(location_ + "/PERMANENT/cellhd/l");
  EXPECT_NE(text.find("north:      45N\nsouth:      44:30S\neast:       10:00:30E\nwest:       9W\ncols:       2281\n"
                      "rows:       10740\ne-w resol:  0:00:30\nn-s resol:  0:00:30\n"),
            std::string::npos)
      << text;
  // Reads back through grass_get_cellhd, so the degrees just written have to pass the scanners and
  // the region checks as well.
  CellHead h;
  ASSERT_EQ(grass_get_cellhd("l", "PERMANENT", &h), 1);
  EXPECT_EQ(h.rows, 10740);
  EXPECT_EQ(h.west, -9);
  EXPECT_EQ(grass_put_cellhd("x", "nomapset", 1, 1, box, 30, 30, 0, 0), -1) << "no cellhd directory";
  // 210 / 1e-300 is far beyond any 32-bit count, so the quotient has to be checked while it is
  // still a double.
  EXPECT_EQ(grass_put_cellhd("x", "PERMANENT", 1, 1, box, 1e-300, 30, 0, 0), -1) << "columns beyond 32 bits";

  // Colours: category c at index c - min + 1.
  RgbTable rgb;
  // Index 0 lies one place before the first category. For categories 4 to 6 the colours are at
  // indexes 1 to 3, and category 0, which has no entry, is written as the grey 170.
  rgb.red = {0, 10, 20, 30};
  rgb.green = {0, 11, 21, 31};
  rgb.blue = {0, 12, 22, 32};
  ASSERT_EQ(grass_write_colors("m", "PERMANENT", &rgb, 4, 6), 1);
  EXPECT_EQ(oracle::get(location_ + "/PERMANENT/colr/m"), "% 4 6\n0:170\n4:10:11:12\n5:20:21:22\n6:30:31:32\n");
  // The file has a colour for category 0, yet the span read back is 4..6. Category 7 lies above it
  // and has no colour.
  EXPECT_EQ(colour_of("m", {0, 4, 6, 7}), "1 v0 4..6 0=170:170:170 4=10:11:12 6=30:31:32 7=255:255:255?");
  // With min 0, the entry of category 0 is its colour and the categories start at 1.
  ASSERT_EQ(grass_write_colors("m", "PERMANENT", &rgb, 0, 2), 1);
  // Here index 1 belongs to category 0, so its colour 10:11:12 replaces the grey, and the span on
  // the first line begins at 1.
  EXPECT_EQ(oracle::get(location_ + "/PERMANENT/colr/m"), "% 1 2\n0:10:11:12\n1:20:21:22\n2:30:31:32\n");
  // The old format when FORCE_GRASS3_COLORS is set to anything.
  setenv("FORCE_GRASS3_COLORS", "", 1);
  ASSERT_EQ(grass_write_colors("m", "PERMANENT", &rgb, 4, 6), 1);
  // Removed before anything is read, which also shows that the reader tells the old format by the
  // file itself and not by the variable.
  unsetenv("FORCE_GRASS3_COLORS");
  EXPECT_EQ(oracle::get(location_ + "/PERMANENT/colr/m"), "#4 first color\n170\n10 11 12\n20 21 22\n30 31 32\n");
  EXPECT_EQ(colour_of("m", {0, 4, 6}), "1 v-1 4..6 0=170:170:170 4=10:11:12 6=30:31:32");
  // Categories 4 to 7 would need five entries with the one in front, and the table has four. The
  // call has to refuse this without reading past the end.
  EXPECT_EQ(grass_write_colors("m", "PERMANENT", &rgb, 4, 7), -1) << "an entry missing";
  // The old format from fixed colours of a table read in it.
  ColorTable t;
  ASSERT_EQ(grass_read_colors("m", "PERMANENT", &t), 1);
  std::string old;
  // The text equals the file the table was read from, so reading and writing the old format lose
  // nothing, the colour of category 0 included.
  grass_write_old_colors(t, old);
  EXPECT_EQ(old, "#4 first color\n170\n10 11 12\n20 21 22\n30 31 32\n");
  grass_free_colors(&t);
  // After freeing, the table is back at its empty state, with the arrays gone and a maximum of -1
  // below the minimum, so it can be read into again.
  EXPECT_TRUE(t.fixed.red.empty());
  EXPECT_EQ(t.max, -1);
}

TEST_F(GrassBase, NewFormatWrittenWithShiftInvertAndModularRules) {
  ColorTable t;
  // No categories are asked for; the call is only a way to load the table into t.
  lookup(*this, "% 1 9\nshift:3\ninvert\n%%\n1:1:2:3 4:4:5:6\n%%\n7:9\n", {}, &t);
  std::string text;
  grass_write_new_colors(t, text);
  // The input is already in the form the writer uses, so it must come back letter for letter:
  // span, shift, invert, modular rules between "%%" lines, then fixed rules. Equal components are
  // written once and a rule of one category with one end, as in "7:9".
  EXPECT_EQ(text, "% 1 9\nshift:3\ninvert\n%%\n1:1:2:3 4:4:5:6\n%%\n7:9\n");
}

// ---- Range ---------------------------------------------------------------------------------------

TEST_F(GrassBase, RangeFiles) {
  // Each number in the file goes to the negative or the positive side by its sign, and 0 to
  // neither. "-5 3 0 7" thus gives -5..-5 and 3..7, and "0 10" gives 10..10 with the negative side
  // left at 0.
  struct C {
    const char* text;
    int32_t result, nmin, nmax, pmin, pmax;
  } cases[] = {
      {"-5 3 0 7\n", 1, -5, -5, 3, 7},
      {"0 10\n", 1, 0, 0, 10, 10},
      {"-9 -2\n", 1, -9, -2, 0, 0},
      {"", -1, 0, 0, 0, 0},
      {"x\n", -1, 0, 0, 0, 0},
  };
  fs::create_directories(location_ + "/PERMANENT/cell_misc/m");
  for (const C& c : cases) {
    file("cell_misc/m/range", c.text);
    // Declared inside the loop so that every file starts from the default range. After a failed
    // read all four values must be 0.
    CellRange r;
    EXPECT_EQ(grass_read_range("m", "PERMANENT", &r), c.result) << c.text;
    EXPECT_EQ(r.nmin, c.nmin) << c.text;
    EXPECT_EQ(r.nmax, c.nmax) << c.text;
    EXPECT_EQ(r.pmin, c.pmin) << c.text;
    EXPECT_EQ(r.pmax, c.pmax) << c.text;
  }
  CellRange r;
  // A map without a range file answers 0, which is no error; an empty or unreadable one answers
  // -1, as in the table above.
  EXPECT_EQ(grass_read_range("none", "PERMANENT", &r), 0);
}

// ---- Answers --------------------------------------------------------------------------------------

TEST_F(GrassBase, AnswersOfAMapAndOfAReclass) {
  // Format 1 means two bytes to a cell, hence the depth of 16 below. A value other than the
  // default 0 shows that the reclass takes its depth from the header of its base.
  map("m", header_with("format:     0", "format: 1"));
  file("colr/m", "% 0 10\n0:1 10:2\n");
  file("cellhd/r", "reclass\nname: m\nmapset: PERMANENT\n#0\n1\n");
  // The empty cell file gives the reclass a path of its own. Its size, depth and colours must all
  // come from m, since there is nothing of them in r.
  file("cell/r", "");
  for (const std::string name : {"m", "r"}) {
    const std::string p = cell(name);
    int32_t bits = 0, rows = 0, cols = 0;
    EXPECT_EQ(grass_depth(p.c_str(), &bits), 1) << name;
    EXPECT_EQ(bits, 16) << name;
    EXPECT_EQ(grass_has_colormap(p.c_str()), 1) << name;
    EXPECT_EQ(grass_size(p.c_str(), &rows, &cols), 1) << name;
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(cols, 7);
    ImageTransform t;
    ASSERT_EQ(grass_transform(p.c_str(), &t), 1) << name;
    // The origin is the centre of the first cell, half a cell in from the north-west corner:
    // 500000 + 15 and 5000150 - 15. The vertical step is negative because rows run southwards.
    EXPECT_TRUE(oracle::same_transform(t, ImageTransform{30, 0, 0, -30, 500015, 5000135}));
  }
  // The map a reclass names must have its cells.
  file("cellhd/r2", "reclass\nname: gone\nmapset: PERMANENT\n");
  // The base has a header but no cell file, so it is the missing cells, and not the header, that
  // make the answer -1.
  file("cellhd/gone", kHeader);
  int32_t bits = 0;
  EXPECT_EQ(grass_depth(cell("r2").c_str(), &bits), -1);
  // A found name that does not split; a header that cannot be read.
  int32_t rows = 0, cols = 0;
  // The directory above the name is not "cell", so the path cannot be split. The general message
  // comes last, after any that names the exact cause.
  EXPECT_EQ(grass_size((location_ + "/PERMANENT/elsewhere/m").c_str(), &rows, &cols), -1);
  EXPECT_EQ(oracle::last_message(), "Unable to read Grass header\n");
  EXPECT_EQ(grass_has_colormap((location_ + "/PERMANENT/elsewhere/m").c_str()), -1);
  ImageTransform t;
  EXPECT_EQ(grass_transform(cell("none").c_str(), &t), -1);
  EXPECT_EQ(oracle::last_message(), "Unable to read Grass header\n");
  CellHead h;
  // Called directly, without an image function around it, so the message about the name itself is
  // still the last one.
  EXPECT_EQ(grass_cellhd_of_path("loc/cell", &h), -1);
  EXPECT_EQ(oracle::last_message(), "Invalid format for GRASS name: loc/cell\n");
}

TEST_F(GrassBase, AReclassOfAnotherMapsetAnswersForItsMap) {
  // GRASS writes "name: m@PERMANENT" for a reclass in mapset "other" of the map m of PERMANENT.
  map("m", header_with("format:     0", "format: 1"));
  // SetUp only prepares PERMANENT, so the directories of the second mapset are made here.
  for (const char* d : {"cell", "cellhd"}) fs::create_directories(location_ + "/other/" + d);
  oracle::put(location_ + "/other/cellhd/rc", "reclass\nname: m@PERMANENT\nmapset: PERMANENT\n#0\n1\n2\n");
  oracle::put(location_ + "/other/cell/rc", "");
  const std::string p = location_ + "/other/cell/rc";
  int32_t bits = 0, rows = 0, cols = 0;
  // The path lies in "other", but the header that counts is found through the mapset line, in
  // PERMANENT. A lookup in the reclass's own mapset would find no map m there.
  EXPECT_EQ(grass_depth(p.c_str(), &bits), 1);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(grass_size(p.c_str(), &rows, &cols), 1);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(cols, 7);
  Reclass r;
  ASSERT_EQ(grass_get_reclass("rc", "other", &r), 1);
  // The part from "@" on is cut from the name once it agrees with the mapset line, so callers get
  // a plain map name that they can join into a path.
  EXPECT_EQ(r.name, "m");
  EXPECT_EQ(r.mapset, "PERMANENT");
  EXPECT_EQ(r.num, 2);
}

TEST_F(GrassBase, SupportFilesThatAreNoRegularFilesAreRefusedAtOnce) {
  // A link to /dev/zero or a FIFO would be read for ever; a file past its bound is refused
  // before it is read.
  const oracle::Deadline deadline(60);
  using oracle::Special;
  // These are the places a case may fill. The loop clears them all before each case, so a new case
  // that uses another file has to add its path there too.
  const std::string cellhd = location_ + "/PERMANENT/cellhd/m", colr = location_ + "/PERMANENT/colr/m",
                    colr2 = location_ + "/PERMANENT/colr2/PERMANENT/m",
                    range = location_ + "/PERMANENT/cell_misc/m/range";
  // Making the file and asking for the answer are separate functions, so that the loop can clean
  // up first. The lambdas of make refer to the paths above, which must outlive the table.
  const struct {
    const char* what;
    std::function<void()> make;
    std::function<std::string()> answer;
    std::string expect;
  } cases[] = {
      {"a cell header that never ends", [&] { oracle::make_special(cellhd, Special::kZero); },
       [] { return header_of("m"); }, "-1"},
      {"a cell header that is a FIFO", [&] { oracle::make_special(cellhd, Special::kFifo); },
       [] { return header_of("m"); }, "-1"},
      {"a cell header past its bound", [&] { oracle::make_sized(cellhd, kGrassSupportBytes + 1); },
       [] { return header_of("m"); }, "-1"},
      {"a colour file that never ends", [&] { oracle::make_special(colr, Special::kZero); },
       [] { return colour_of("m", {}); }, "-1 v0 0..-1"},
      {"a colour file that is a FIFO", [&] { oracle::make_special(colr, Special::kFifo); },
       [] { return colour_of("m", {}); }, "-1 v0 0..-1"},
      {"a secondary colour file that is a FIFO: the colour file answers",
       [&] {
         // The secondary table normally comes before the other. When it is no regular file, it is
         // passed over like a missing one, and the read does not fail.
         oracle::make_special(colr2, Special::kFifo);
         oracle::put(colr, "% 0 10\n0:255 10:255\n");
       },
       [] { return colour_of("m", {5}); }, "1 v0 0..10 5=255:255:255"},
      {"a range file that never ends", [&] { oracle::make_special(range, Special::kZero); },
       [] {
         CellRange r;
         return std::to_string(grass_read_range("m", "PERMANENT", &r));
       },
       "-1"},
      {"a cell file that is a FIFO",
       [&] {
         // Without the "compressed" line the answer has to come from the first bytes of the cell
         // file. With the line there, the FIFO need not be opened and the case would test nothing.
         file("cellhd/m", header_with("compressed: 0\n", ""));
         oracle::make_special(location_ + "/PERMANENT/cell/m", Special::kFifo);
       },
       [] { return compression_of("m"); }, "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(location_ + "/PERMANENT/cell_misc/m");
    // Removes a link itself and not what it points to, and is content when there is nothing to
    // remove. A colour file left from an earlier case would otherwise answer for a later one.
    for (const std::string& p : {cellhd, colr, colr2, range, location_ + "/PERMANENT/cell/m"}) fs::remove_all(p);
    c.make();
    EXPECT_EQ(c.answer(), c.expect);
  }
  // The messages name the file and the cause.
  oracle::make_special(cellhd, Special::kFifo);
  // A file that is there but refused is "invalid", and one that is not there is "missing". The
  // same result of -1 stands for both, so only the message tells them apart.
  EXPECT_EQ(header_of("m"), "-1");
  EXPECT_EQ(oracle::last_message(), "cell header for [m] in mapset [PERMANENT] invalid");
  informC("(none)", -1);
  fs::remove_all(cellhd);
  EXPECT_EQ(header_of("m"), "-1");
  EXPECT_EQ(oracle::last_message(), "cell header for [m] in mapset [PERMANENT] missing");
}

// ---- Memory --------------------------------------------------------------------------------------

TEST(GrassMemory, RunningOutEndsTheCommand) {
  // The blocks are released with std::free, so these functions must keep handing out memory of the
  // C allocator without a header of their own in front.
  void* p = G_malloc(16);
  p = G_realloc(p, 32);
  std::free(p);
  // A null pointer makes this a plain allocation, so callers can grow a buffer that does not exist
  // yet.
  std::free(G_realloc(nullptr, 8));
  auto* z = static_cast<unsigned char*>(G_calloc(4, 4));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(z[i], 0);
  std::free(z);
  // The fatal message (written to standard output, here joined to standard error) ends the
  // command. A count whose bytes overflow is refused before any allocation.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        G_calloc(SIZE_MAX / 2, 4);
      },
      ::testing::ExitedWithCode(1), "G_calloc: out of memory");
  // The allocator of the containers takes a count of elements, and half of SIZE_MAX times 4 bytes
  // overflows. It ends in the same message as G_calloc. Each of these statements runs in a child
  // process, so the exit and the joined outputs do not touch the test program.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        GAllocator<int32_t>().allocate(SIZE_MAX / 2);
      },
      ::testing::ExitedWithCode(1), "G_calloc: out of memory");
#if !defined(__SANITIZE_ADDRESS__)
  // (The address sanitizer reports a failing allocation itself instead of answering none.)
  EXPECT_EXIT(
      {
        dup2(2, 1);
        G_malloc(SIZE_MAX / 2);
      },
      ::testing::ExitedWithCode(1), "G_malloc : out of memory");
  // Starts from a null pointer, so the failure comes from the size alone and there is no old block
  // to lose.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        G_realloc(nullptr, SIZE_MAX / 2);
      },
      ::testing::ExitedWithCode(1), "G_realloc: out of memory");
#endif
  std::string s = " \t a b \t";
  // Blanks and tabs go from both ends, and the blank between the letters stays.
  grass_strip(s);
  EXPECT_EQ(s, "a b");
  char bytes[4] = {1, 2, 3, 4};
  // Source and target overlap by two bytes, which memcpy does not allow. The bytes have to move as
  // if read before they are overwritten, so 1 2 3 4 becomes 2 3 4 4.
  grass_copy_bytes(bytes, bytes + 1, 3);
  EXPECT_EQ(bytes[0], 2);
  grass_zero(bytes, 4);
  EXPECT_EQ(bytes[3], 0);
}

}  // namespace
