// GRASS maps made by GRASS itself (make-grass-fixtures.sh, run once before these tests): our
// cell headers, transforms, compression, colour tables, reclass bases and ranges equal what
// r.info -g, g.region -gu, r.compress -p, r.colors.out, r.what.color and r.stats read from the
// same maps; and the writers' files read by r.info and r.colors.out give the values written.
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "oracle.h"
#include "rasterfmt/grass.h"

namespace fs = std::filesystem;

namespace {

std::string grass_fixture(const std::string& rel) { return std::string(GRASS_FIXTURES) + "/" + rel; }

// key=value lines.
std::map<std::string, std::string> pairs(const std::string& text) {
  std::map<std::string, std::string> out;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

double number(const std::map<std::string, std::string>& kv, const std::string& key) {
  const auto it = kv.find(key);
  if (it == kv.end()) {
    ADD_FAILURE() << "GRASS gave no " << key;
    return NAN;
  }
  return std::stod(it->second);
}

// Colours by category: "cat: r:g:b" (r.what.color) or "cat r:g:b" (r.colors.out), integral
// categories only.
std::map<int32_t, std::string> colours(const std::string& text) {
  std::map<int32_t, std::string> out;
  std::stringstream s(text);
  std::string line;
  const std::regex re(R"(^(-?\d+):? (\d+:\d+:\d+)$)");
  std::smatch m;
  while (std::getline(s, line))
    if (std::regex_match(line, m, re)) out[std::stoi(m[1])] = m[2];
  return out;
}

std::string lookup(ColorTable& t, int32_t cat) {
  uint8_t r, g, b, set;
  grass_lookup_colors(&cat, &r, &g, &b, &set, 1, &t);
  return std::to_string(r) + ":" + std::to_string(g) + ":" + std::to_string(b);
}

// Our compression answer for what r.compress -p says (method 0 none, 1 RLE, others unknown).
int32_t expected_compression(const std::string& text) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"(method (\d+):)"))) {
    ADD_FAILURE() << "r.compress -p said: " << text;
    return -2;
  }
  const int method = std::stoi(m[1]);
  return method == 0 ? 0 : method == 1 ? 1 : -1;
}

// A GRASS command run in a mapset (with a home of the test's own); its standard output (and
// its standard error, where some commands report).
std::string grass(const std::string& home, const std::string& mapset, const std::string& command,
                  bool with_errors = false) {
  int status = 0;
  const std::string out = oracle::run("HOME=" + oracle::quoted(home) + " grass " + oracle::quoted(mapset) +
                                          " --exec " + command + (with_errors ? " 2>&1" : " 2>/dev/null"),
                                      &status);
  EXPECT_EQ(status, 0) << command;
  return out;
}

// The edges and resolutions of a header equal r.info -g's (which prints 15 significant digits).
void expect_edges(const CellHead& h, const std::map<std::string, std::string>& info) {
  for (auto [ours, key] : {std::pair{h.north, "north"}, {h.south, "south"}, {h.east, "east"}, {h.west, "west"},
                           {h.ns_res, "nsres"}, {h.ew_res, "ewres"}}) {
    const double theirs = number(info, key);
    EXPECT_NEAR(ours, theirs, 1e-13 * std::max(1.0, std::fabs(theirs))) << key;
  }
}

// The depth, size and transform (the centre of the first cell, C = west + ew / 2) of the map
// at the path are those of r.info -g.
void expect_answers(const std::string& path, const std::map<std::string, std::string>& info, int32_t depth) {
  int32_t bits = 0, rows = 0, cols = 0;
  EXPECT_EQ(grass_depth(path.c_str(), &bits), 1);
  EXPECT_EQ(bits, depth);
  ASSERT_EQ(grass_size(path.c_str(), &rows, &cols), 1);
  EXPECT_EQ(rows, number(info, "rows"));
  EXPECT_EQ(cols, number(info, "cols"));
  ImageTransform t;
  ASSERT_EQ(grass_transform(path.c_str(), &t), 1);
  const double ew = number(info, "ewres"), ns = number(info, "nsres");
  EXPECT_TRUE(oracle::same_transform(
      t, ImageTransform{ew, 0, 0, -ns, number(info, "west") + ew / 2, number(info, "north") - ns / 2}, 1e-12));
}

struct MapCase {
  const char* location;
  const char* name;
  bool uncompressed;  // its cell file holds rows x columns cells of format + 1 bytes
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.location << "/" << c.name; }

const MapCase kMaps[] = {
    {"utm", "m1", false}, {"utm", "m2", false}, {"utm", "m3", true},
    {"utm", "big", true}, {"utm", "neg", false}, {"ll", "ll1", false},
};

class GrassMap : public ::testing::TestWithParam<MapCase> {};

INSTANTIATE_TEST_SUITE_P(MadeByGrass, GrassMap, ::testing::ValuesIn(kMaps));

TEST_P(GrassMap, HeaderTransformCompressionColoursAndRangeEqualGrass) {
  const MapCase& c = GetParam();
  const std::string path = grass_fixture(std::string(c.location) + "/PERMANENT/cell/" + c.name);
  const auto info = pairs(oracle::get(grass_fixture(std::string(c.name) + ".info")));
  const auto region = pairs(oracle::get(grass_fixture(std::string(c.name) + ".region")));
  ASSERT_EQ(info.at("datatype"), "CELL");

  CellHead h;
  ASSERT_EQ(grass_cellhd_of_path(path.c_str(), &h), 1);
  EXPECT_EQ(grass_state.location, grass_fixture(c.location));
  EXPECT_EQ(h.rows, number(info, "rows"));
  EXPECT_EQ(h.cols, number(info, "cols"));
  EXPECT_EQ(h.proj, number(region, "projection"));
  EXPECT_EQ(h.zone, number(region, "zone"));
  expect_edges(h, info);
  if (c.uncompressed) {
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), int64_t{h.rows} * h.cols * (h.format + 1))
        << "format " << h.format << " is the bytes of a cell less 1";
  }
  expect_answers(path, info, (h.format + 1) * 8);

  // Compression: 0 none, 1 RLE ("3.0 COMPRESSED"), zstd and the others -1.
  const int32_t expected = expected_compression(oracle::get(grass_fixture(std::string(c.name) + ".compress")));
  std::string method;
  EXPECT_EQ(grass_compression(path.c_str(), method), expected);
  EXPECT_EQ(method, expected == 1 ? "3.0 COMPRESSED" : "");

  // The colour table: every category of the range as r.what.color gives it, and every rule
  // point r.colors.out prints.
  const std::string what = grass_fixture(std::string(c.name) + ".what");
  const bool has = fs::exists(what);
  EXPECT_EQ(grass_has_colormap(path.c_str()), has ? 1 : 0);
  if (has) {
    ColorTable table;
    ASSERT_EQ(grass_read_colors(c.name, "PERMANENT", &table), 1);
    const auto each = colours(oracle::get(what));
    EXPECT_GT(each.size(), 0u);
    for (const auto& [cat, colour] : each) EXPECT_EQ(lookup(table, cat), colour) << "category " << cat;
    const auto rules = colours(oracle::get(grass_fixture(std::string(c.name) + ".colors")));
    EXPECT_GT(rules.size(), 1u);
    for (const auto& [cat, colour] : rules) EXPECT_EQ(lookup(table, cat), colour) << "rule at " << cat;
  }

  // The range: the extremes of GRASS's two-number range file.
  const auto range = pairs(oracle::get(grass_fixture(std::string(c.name) + ".range")));
  CellRange r;
  ASSERT_EQ(grass_read_range(c.name, "PERMANENT", &r), 1);
  const double min = number(range, "min"), max = number(range, "max");
  EXPECT_EQ(r.nmin, min < 0 ? min : 0);
  EXPECT_EQ(r.pmax, max > 0 ? max : 0);
}

TEST(GrassMaps, TheFixturesHoldEveryCompressionAndTheLatitudeLongitudeRegion) {
  std::set<int32_t> seen;
  for (const char* m : {"m1", "m2", "m3"})
    seen.insert(expected_compression(oracle::get(grass_fixture(std::string(m) + ".compress"))));
  EXPECT_EQ(seen, (std::set<int32_t>{-1, 0, 1}));
  // 45N, 44:30S at 0:00:30: 10740 rows.
  CellHead h;
  ASSERT_EQ(grass_cellhd_of_path(grass_fixture("ll/PERMANENT/cell/ll1").c_str(), &h), 1);
  EXPECT_EQ(h.proj, 3);
  EXPECT_EQ(h.rows, 10740);
  EXPECT_EQ(h.north, 45);
  EXPECT_EQ(h.south, -44.5);
  EXPECT_EQ(h.west, -9);
}

TEST(GrassMaps, AReclassFollowedToItsBase) {
  const std::string path = grass_fixture("utm/PERMANENT/cell/rc1");
  CellHead h;
  ASSERT_EQ(grass_cellhd_of_path(path.c_str(), &h), 1);
  const auto info = pairs(oracle::get(grass_fixture("rc1.info")));
  EXPECT_EQ(h.rows, number(info, "rows"));
  EXPECT_EQ(h.cols, number(info, "cols"));
  // r.compress -p: "<rc1> is a reclass file of map <m1> in mapset <PERMANENT>".
  std::smatch m;
  const std::string said = oracle::get(grass_fixture("rc1.compress"));
  ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(reclass file of map <(\w+)> in mapset <(\w+)>)"))) << said;
  Reclass r;
  ASSERT_EQ(grass_get_reclass("rc1", "PERMANENT", &r), 1);
  EXPECT_EQ(r.name, m[1].str());
  EXPECT_EQ(r.mapset, m[2].str());
  // Each old category's new one as r.stats pairs them.
  std::stringstream pairs_text(oracle::get(grass_fixture("rc1.pairs")));
  int32_t old_cat = 0, new_cat = 0;
  long count = 0, n = 0;
  while (pairs_text >> old_cat >> new_cat >> count) {
    ASSERT_GE(old_cat, r.min);
    ASSERT_LE(old_cat, r.max);
    EXPECT_EQ(r.table[static_cast<size_t>(old_cat - r.min)], new_cat) << "category " << old_cat;
    ++n;
  }
  EXPECT_EQ(n, 11);
  // The answers of the reclass are those of its base: compression and colour map of m1.
  std::string method;
  EXPECT_EQ(grass_compression(path.c_str(), method),
            expected_compression(oracle::get(grass_fixture("m1.compress"))));
  EXPECT_EQ(grass_has_colormap(path.c_str()), 1);
}

// Maps GRASS writes that a strict reading of the header refused: a latitude-longitude map whose
// east edge lies past 180, a reclass of a map of another mapset ("name: m1@PERMANENT") and
// floating-point maps. Each answers as r.info and r.compress read it.
TEST(GrassMaps, MapsOfGrassEightAnswerAsGrassReadsThem) {
  struct C {
    const char* path;  // below the data base
    const char* name;  // of its answer files
    const char* base;  // the map of its cells (and colour table)
    int32_t bits;
  } cases[] = {
      {"ll/PERMANENT/cell/wide", "wide", "wide", 8},
      {"utm/other/cell/rc2", "rc2", "m1", 8},
      {"utm/PERMANENT/cell/fp", "fp", "fp", 32},
      {"utm/PERMANENT/cell/dp", "dp", "dp", 64},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = grass_fixture(c.path);
    const auto info = pairs(oracle::get(grass_fixture(std::string(c.name) + ".info")));
    EXPECT_EQ(info.at("datatype"), c.bits == 32 ? "FCELL" : c.bits == 64 ? "DCELL" : "CELL");
    CellHead h;
    ASSERT_EQ(grass_cellhd_of_path(path.c_str(), &h), 1);
    expect_edges(h, info);
    expect_answers(path, info, c.bits);
    // A reclass answers with its base's compression and colour table.
    std::string method;
    EXPECT_EQ(grass_compression(path.c_str(), method),
              expected_compression(oracle::get(grass_fixture(std::string(c.base) + ".compress"))));
    EXPECT_EQ(grass_has_colormap(path.c_str()), fs::exists(grass_fixture(std::string(c.base) + ".what")) ? 1 : 0);
  }
  // r.compress -p: "<rc2> is a reclass file of map <m1@PERMANENT> in mapset <PERMANENT>".
  std::smatch m;
  const std::string said = oracle::get(grass_fixture("rc2.compress"));
  ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(reclass file of map <(\w+)@(\w+)> in mapset <(\w+)>)")))
      << said;
  Reclass r;
  grass_state.location = grass_fixture("utm");
  ASSERT_EQ(grass_get_reclass("rc2", "other", &r), 1);
  EXPECT_EQ(r.name, m[1].str());
  EXPECT_EQ(r.mapset, m[3].str());
}

// ---- Writers read by GRASS ---------------------------------------------------------------------

class GrassWriters : public oracle::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (!oracle::have("grass", "grass-core")) GTEST_SKIP();
    fs::copy(grass_fixture("utm"), at("utm"), fs::copy_options::recursive);
    fs::copy(grass_fixture("ll"), at("ll"), fs::copy_options::recursive);
    fs::create_directories(at("home"));
  }
  // A map w of the location with the cells (and range) of an existing map and a header of ours.
  void cells_of(const std::string& location, const std::string& from, const std::string& to) {
    const std::string m = at(location + "/PERMANENT/");
    fs::copy_file(m + "cell/" + from, m + "cell/" + to);
    fs::copy(m + "cell_misc/" + from, m + "cell_misc/" + to, fs::copy_options::recursive);
  }
};

TEST_F(GrassWriters, CellHeadersReadByRInfo) {
  struct C {
    const char* location;
    const char* from;
    int32_t proj, zone;
    double box[4];  // west, south, east, north
    double ew, ns;
    int32_t format, compressed;
  } cases[] = {
      {"utm", "m3", 1, 33, {600000, 6000000, 600140, 6000050}, 20, 10, 0, 0},
      {"utm", "m2", 1, 33, {-1234.5, -99.75, -1094.5, -49.75}, 20, 10, 1, 1},
      {"ll", "ll1", 3, 0, {-8, -44, 11 + 30.0 / 3600, 45.5}, 1.0 / 120, 1.0 / 120, 0, 5},
  };
  for (const C& c : cases) {
    cells_of(c.location, c.from, "w");
    grass_state.location = at(c.location);
    ASSERT_EQ(grass_put_cellhd("w", "PERMANENT", c.proj, c.zone, c.box, c.ew, c.ns, c.format, c.compressed), 1);
    const auto info = pairs(grass(at("home"), at(std::string(c.location) + "/PERMANENT"), "r.info -g w"));
    const auto region = pairs(grass(at("home"), at(std::string(c.location) + "/PERMANENT"), "g.region -gu raster=w"));
    EXPECT_EQ(number(region, "projection"), c.proj) << c.from;
    EXPECT_EQ(number(region, "zone"), c.zone) << c.from;
    const char* keys[4] = {"west", "south", "east", "north"};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(number(info, keys[k]), c.box[k], 1e-8) << c.from << " " << keys[k];
    EXPECT_NEAR(number(info, "ewres"), c.ew, 1e-12) << c.from;
    EXPECT_NEAR(number(info, "nsres"), c.ns, 1e-12) << c.from;
    EXPECT_EQ(number(info, "cols"), std::trunc((c.box[2] - c.box[0]) / c.ew + 0.5)) << c.from;
    EXPECT_EQ(number(info, "rows"), std::trunc((c.box[3] - c.box[1]) / c.ns + 0.5)) << c.from;
    const std::string said = grass(at("home"), at(std::string(c.location) + "/PERMANENT"), "r.compress -p w", true);
    EXPECT_EQ(expected_compression(said), c.compressed == 5 ? -1 : c.compressed) << said;
    fs::remove(at(std::string(c.location) + "/PERMANENT/cell/w"));
    fs::remove_all(at(std::string(c.location) + "/PERMANENT/cell_misc/w"));
  }
}

TEST_F(GrassWriters, ColourTablesReadByRColorsOutInBothFormats) {
  // Colours of the categories 0 to 10 of m3 (category c at index c + 1).
  RgbTable rgb;
  for (int32_t c = -1; c <= 10; ++c) {
    rgb.red.push_back(static_cast<uint8_t>(20 * (c + 1)));
    rgb.green.push_back(static_cast<uint8_t>(c * c));
    rgb.blue.push_back(static_cast<uint8_t>(255 - 7 * (c + 1)));
  }
  for (bool old : {false, true}) {
    grass_state.location = at("utm");
    if (old) setenv("FORCE_GRASS3_COLORS", "1", 1);
    ASSERT_EQ(grass_write_colors("m3", "PERMANENT", &rgb, 0, 10), 1);
    unsetenv("FORCE_GRASS3_COLORS");
    const std::string text = oracle::get(at("utm/PERMANENT/colr/m3"));
    EXPECT_EQ(text[0], old ? '#' : '%') << text;
    const auto theirs = colours(grass(at("home"), at("utm/PERMANENT"), "r.colors.out map=m3"));
    const auto each = colours(grass(at("home"), at("utm/PERMANENT"),
                                    "r.what.color input=m3 value=0,1,2,3,4,5,6,7,8,9,10 format=%d:%d:%d"));
    ASSERT_EQ(each.size(), 11u);
    for (int32_t c = 0; c <= 10; ++c) {
      const size_t k = static_cast<size_t>(c + 1);
      const std::string written =
          std::to_string(rgb.red[k]) + ":" + std::to_string(rgb.green[k]) + ":" + std::to_string(rgb.blue[k]);
      EXPECT_EQ(each.at(c), written) << "category " << c << (old ? " (old format)" : "");
      if (theirs.count(c)) {
        EXPECT_EQ(theirs.at(c), written) << "rule at " << c;
      }
    }
    EXPECT_GE(theirs.size(), 2u);
  }
}

}  // namespace
