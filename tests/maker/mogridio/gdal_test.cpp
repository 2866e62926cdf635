// Grids open in the GDAL utilities: size, cell size, origin and NODATA from gdalinfo, and the
// cells written from gdal_translate's ASCII grid.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "testgrid.h"

namespace {

using gridtest::GridDir;
using gridtest::write_grid;

// Checks that grids made by write_grid open in separate programs with the same geometry, cell
// type, NODATA value and cells. Each test writes a grid, runs gdalinfo -json on its cells.tif and
// picks values out of the JSON text, then has gdal_translate write an ASCII grid that read_ascii
// parses. The fixture uses have to skip the tests when either tool is not on the path. The parsing
// helpers give an empty vector or NaN for what they do not find, so a failed command shows up as a
// failed expectation.
bool have(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Returns what the command prints on standard output and drops its exit status. Callers append
// 2>&1 so that a tool's error message lands in the returned text, which the gdalinfo expectations
// print on failure.
std::string run(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The numbers of a JSON array member "name": [ ... ] of gdalinfo -json.
std::vector<double> json_array(const std::string& json, const std::string& name) {
  std::smatch m;
  // The capture stops at the first closing bracket, so this works for flat arrays only. For
  // "size":[4,3] it holds 4,3, which is split at the comma; stod skips the blanks and line breaks
  // of indented JSON.
  std::regex re("\"" + name + "\"\\s*:\\s*\\[([^\\]]*)\\]");
  std::vector<double> out;
  if (!std::regex_search(json, m, re)) return out;
  std::stringstream s(m[1].str());
  std::string item;
  while (std::getline(s, item, ',')) out.push_back(std::stod(item));
  return out;
}

double json_number(const std::string& json, const std::string& name) {
  std::smatch m;
  std::regex re("\"" + name + "\"\\s*:\\s*([-+0-9.eE]+)");
  // NaN equals nothing, itself included, so a missing member fails any EXPECT_EQ made on it.
  return std::regex_search(json, m, re) ? std::stod(m[1].str()) : NAN;
}

// An ASCII grid: its header words and its cells in reading order.
struct AsciiGrid {
  std::vector<std::pair<std::string, double>> header;
  std::vector<double> cells;
  double get(const std::string& key) const {
    for (auto& [k, v] : header)
      if (k == key) return v;
    return NAN;
  }
};

AsciiGrid read_ascii(const std::string& file) {
  AsciiGrid g;
  std::ifstream in(file);
  std::string word;
  while (in >> word) {
    // A word that starts with a letter is a header key followed by its value; one that starts with
    // a digit or sign is a cell.
    if (std::isalpha(static_cast<unsigned char>(word[0]))) {
      double v;
      in >> v;
      std::string key;
      // Keys are stored in lower case, so a header word NODATA_value is found as nodata_value.
      for (char c : word) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      g.header.emplace_back(key, v);
    } else {
      g.cells.push_back(std::stod(word));
    }
  }
  return g;
}

class MogridioGdal : public GridDir {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before the base class has set anything up, and the test body is
    // then not run.
    if (!have("gdalinfo") || !have("gdal_translate"))
      GTEST_SKIP() << "gdalinfo or gdal_translate not found (Debian package gdal-bin): skipped";
    GridDir::SetUp();
  }
};

TEST_F(MogridioGdal, IntegerGridOpensWithItsGeometryAndNodata) {
  const double box[4] = {1000, 2000, 1100, 2075};  // 4 columns x 3 rows of 25
  std::vector<std::vector<int32_t>> rows = {{1, 2, -9999, 4}, {-7, 0, 123456, 8}, {9, -9999, 11, 12}};
  ASSERT_EQ(write_grid(at("g"), kGridInteger, box, 25, 25, rows), 0);
  std::string json = run("gdalinfo -json " + at("g/cells.tif") + " 2>&1");
  EXPECT_EQ(json_array(json, "size"), (std::vector<double>{4, 3})) << json;
  // The order is left edge, cell width, 0, top edge, 0, negative cell height: row 1 lies at the
  // top, so the origin is y = 2075 and y falls by 25 a row.
  EXPECT_EQ(json_array(json, "geoTransform"), (std::vector<double>{1000, 25, 0, 2075, 0, -25})) << json;
  EXPECT_EQ(json_number(json, "noDataValue"), -2147483647.0) << json;
  EXPECT_NE(json.find("\"Int32\""), std::string::npos) << json;

  run("gdal_translate -q -of AAIGrid " + at("g/cells.tif") + " " + at("g.asc") + " 2>&1");
  AsciiGrid a = read_ascii(at("g.asc"));
  EXPECT_EQ(a.get("ncols"), 4);
  EXPECT_EQ(a.get("nrows"), 3);
  EXPECT_EQ(a.get("xllcorner"), 1000);
  EXPECT_EQ(a.get("yllcorner"), 2000);
  EXPECT_EQ(a.get("cellsize"), 25);
  EXPECT_EQ(a.get("nodata_value"), -2147483647);
  std::vector<double> want;
  // The cells expected back are the rows from the top, with the empty mark -9999 turned into the
  // NODATA value.
  for (auto& r : rows)
    for (int32_t v : r) want.push_back(v == -9999 ? -2147483647.0 : v);
  EXPECT_EQ(a.cells, want);
}

TEST_F(MogridioGdal, FloatGridWithRectangularCells) {
  const double box[4] = {-50.5, 10, -20.5, 30};  // 3 columns x 2 rows of 10
  std::vector<std::vector<float>> rows = {{0.5f, kGridEmptyFloat, -3.25f}, {1e6f, 2.75f, kGridEmptyFloat}};
  ASSERT_EQ(write_grid(at("f"), kGridFloat, box, 10, 10, rows), 0);
  // Only gdalinfo looks at this grid. The ASCII grid below comes from the square-celled one, since
  // its header is checked for a single cellsize.
  const double rbox[4] = {0, 0, 60, 20};  // 3 columns of 20 x 2 rows of 10
  ASSERT_EQ(write_grid(at("r"), kGridFloat, rbox, 20, 10, rows), 0);

  std::string json = run("gdalinfo -json " + at("r/cells.tif") + " 2>&1");
  EXPECT_EQ(json_array(json, "size"), (std::vector<double>{3, 2})) << json;
  EXPECT_EQ(json_array(json, "geoTransform"), (std::vector<double>{0, 20, 0, 20, 0, -10})) << json;
  // The value was printed as decimal text and parsed as a double, so it is narrowed to float
  // before an exact comparison.
  EXPECT_EQ(static_cast<float>(json_number(json, "noDataValue")), MISSINGFLOAT) << json;
  EXPECT_NE(json.find("\"Float32\""), std::string::npos) << json;

  run("gdal_translate -q -of AAIGrid " + at("f/cells.tif") + " " + at("f.asc") + " 2>&1");
  AsciiGrid a = read_ascii(at("f.asc"));
  EXPECT_EQ(a.get("xllcorner"), -50.5);
  EXPECT_EQ(a.get("yllcorner"), 10);
  EXPECT_EQ(a.get("cellsize"), 10);
  float nodata = static_cast<float>(a.get("nodata_value"));
  EXPECT_EQ(nodata, MISSINGFLOAT);
  // Stops the test here on a wrong count, because the loop below indexes six cells.
  ASSERT_EQ(a.cells.size(), 6u);
  std::vector<float> want = {0.5f, MISSINGFLOAT, -3.25f, 1e6f, 2.75f, MISSINGFLOAT};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(static_cast<float>(a.cells[i]), want[i]) << i;
}

}  // namespace
