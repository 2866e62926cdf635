// zemfix raster: rasters as GDAL writes them (made here through GDAL's library) become grids
// with their cells, NoData, size, transform and coordinate system; what does not fit a grid is
// refused with the file and the reason, and leaves nothing.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mogridio/gread.h"
#include "mogridio/grid.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs a program with its output and errors together; the exit value.
int run(const std::string& command, std::string& out) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  out.clear();
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A raster written through GDAL: `cells` top row first (as GDAL stores north-up rasters).
struct Raster {
  const char* driver = "GTiff";
  GDALDataType type = GDT_Int16;
  int bands = 1;
  std::vector<std::vector<double>> cells;
  std::vector<double> transform = {100, 10, 0, 250, 0, -10};  // none when empty
  std::string crs = "EPSG:26910";                             // none when empty
  bool nodata = false;
  double nodata_value = 0;
};

void write_raster(const std::string& path, const Raster& r) {
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName(r.driver);
  ASSERT_NE(drv, nullptr) << r.driver;
  const int nrows = static_cast<int>(r.cells.size()), ncols = static_cast<int>(r.cells[0].size());
  GDALDatasetH ds = GDALCreate(drv, path.c_str(), ncols, nrows, r.bands, r.type, nullptr);
  ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
  if (!r.transform.empty()) {
    std::vector<double> gt = r.transform;
    GDALSetGeoTransform(ds, gt.data());
  }
  if (!r.crs.empty()) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(srs, r.crs.c_str());
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
  }
  for (int b = 1; b <= r.bands; ++b) {
    GDALRasterBandH band = GDALGetRasterBand(ds, b);
    if (r.nodata) GDALSetRasterNoDataValue(band, r.nodata_value);
    for (int y = 0; y < nrows; ++y) {
      std::vector<double> row = r.cells[static_cast<size_t>(y)];
      for (double& v : row) v += (b - 1) * 100;
      ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, y, ncols, 1, row.data(), ncols, 1, GDT_Float64, 0, 0), CE_None);
    }
  }
  GDALClose(ds);
}

class ZemfixRaster : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zemfix_raster.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    int32_t st = 0;
    BASEINIT(st);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  int zemfix(const std::string& args, std::string& out) {
    return run("cd '" + dir_ + "' && " + std::string(MORVANE_BIN_DIR) + "/zemfix " + args, out);
  }
  std::string dir_;
};

// A raster as users bring it: through zemfix raster, dumped back as zemfix shows grids.
TEST_F(ZemfixRaster, RastersBecomeGridsWithTheirNodataTransformAndCoordinateSystem) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // writes the raster file
    const char* file;
    const char* args;  // after the file and workspace
    const char* dump;  // zemfix dump of the grid
  } cases[] = {
      // An ASCII grid need not name NODATA_value: every cell is data.
      {"ASCII grid without NODATA_value",
       [](const std::string& p) {
         std::ofstream(p) << "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n3 3 3\n3 3 3\n";
       },
       "a.asc", "g", "grid g int\n  origin 0 0\n  cell 10\n  rows\n    3  3  3\n    3  3  3\nend\n"},
      {"ASCII grid with NODATA_value",
       [](const std::string& p) {
         std::ofstream(p) << "ncols 3\nnrows 2\nxllcorner 5\nyllcorner 7\ncellsize 2\nNODATA_value -1\n1 -1 2\n-1 4 5\n";
       },
       "b.asc", "g", "grid g int\n  origin 5 7\n  cell 2\n  rows\n    1  *  2\n    *  4  5\nend\n"},
      // -9999 is a value like any other here (not the grid's NODATA).
      {"GeoTIFF Int16 with NoData",
       [](const std::string& p) {
         Raster r;
         r.cells = {{1, -9999, 3}, {-32768, 5, 6}};
         r.nodata = true;
         r.nodata_value = -32768;
         write_raster(p, r);
       },
       "i.tif", "g", "grid g int\n  origin 100 230\n  cell 10\n  rows\n    1  -9999  3\n    *      5  6\nend\n"},
      {"GeoTIFF Float32, south-up, NaN NoData",
       [](const std::string& p) {
         Raster r;
         r.type = GDT_Float32;
         r.cells = {{0.5, NAN}, {2.25, -7}};  // first row lowest
         r.transform = {0, 4, 0, 0, 0, 2};
         r.nodata = true;
         r.nodata_value = NAN;
         write_raster(p, r);
       },
       "f.tif", "g", "grid g float\n  origin 0 0\n  cell 4 2\n  rows\n    2.25  -7\n     0.5   *\nend\n"},
      {"the third band of three",
       [](const std::string& p) {
         Raster r;
         r.type = GDT_Byte;
         r.bands = 3;
         r.cells = {{1, 2}};
         write_raster(p, r);
       },
       "m.tif", "g -band 3", "grid g int\n  origin 100 240\n  cell 10\n  rows\n    201  202\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(at("ws"));
    c.make(at(c.file));
    std::string out;
    ASSERT_EQ(zemfix(std::string("raster ") + c.file + " ws " + c.args, out), 0) << out;
    ASSERT_EQ(zemfix("dump ws g", out), 0) << out;
    EXPECT_EQ(out, c.dump);
  }
  // The coordinate system went into the grid's projection file and into its cells, where
  // GIS tools read it.
  std::string out;
  ASSERT_EQ(zemfix("raster i.tif ws crs", out), 0) << out;
  EXPECT_TRUE(fs::exists(at("ws/crs/prj.adf")));
  ASSERT_EQ(run("gdalsrsinfo -o epsg '" + at("ws/crs/cells.tif") + "'", out), 0) << out;
  EXPECT_NE(out.find("EPSG:26910"), std::string::npos) << out;
  // Cell by cell as GDAL reads both: the same places and values, NoData for NoData.
  std::string a, b;
  ASSERT_EQ(run("gdal_translate -q -of XYZ '" + at("i.tif") + "' /vsistdout/", a), 0) << a;
  ASSERT_EQ(run("gdal_translate -q -of XYZ '" + at("ws/crs/cells.tif") + "' /vsistdout/", b), 0) << b;
  std::istringstream in_a(a), in_b(b);
  int cells = 0;
  for (double xa, ya, va, xb, yb, vb; in_a >> xa >> ya >> va && in_b >> xb >> yb >> vb; ++cells) {
    EXPECT_EQ(xa, xb);
    EXPECT_EQ(ya, yb);
    EXPECT_EQ(va == -32768 ? static_cast<double>(kGridNodataInt) : va, vb) << xa << " " << ya;
  }
  EXPECT_EQ(cells, 6) << a << "\n" << b;
}

// What does not fit a grid is refused with the file and why, and leaves no grid and no
// temporary behind.
TEST_F(ZemfixRaster, WhatDoesNotFitAGridIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* args;     // after "raster f.tif ws"
    const char* message;  // part of what zemfix says
  } cases[] = {
      {"no raster", [](const std::string& p) { std::ofstream(p) << "not a raster\n"; }, "g",
       "f.tif: not a raster that GDAL reads"},
      {"no georeference",
       [](const std::string& p) {
         Raster r;
         r.cells = {{1}};
         r.transform.clear();
         r.crs.clear();
         write_raster(p, r);
       },
       "g", "has no georeference"},
      {"rotated",
       [](const std::string& p) {
         Raster r;
         r.cells = {{1, 2}};
         r.transform = {0, 10, 2, 0, 2, -10};
         write_raster(p, r);
       },
       "g", "rotated or sheared"},
      {"complex cells",
       [](const std::string& p) {
         Raster r;
         r.type = GDT_CFloat32;
         r.cells = {{1}};
         write_raster(p, r);
       },
       "g", "complex cells (CFloat32) do not fit a grid"},
      {"beyond an integer grid",
       [](const std::string& p) {
         Raster r;
         r.type = GDT_UInt32;
         r.cells = {{1, 4000000000.0}};
         write_raster(p, r);
       },
       "g", "the value 4000000000 at row 1, column 2 does not fit an integer grid"},
      {"beyond a float grid",
       [](const std::string& p) {
         Raster r;
         r.type = GDT_Float64;
         r.cells = {{1}, {1e300}};
         write_raster(p, r);
       },
       "g", "at row 2, column 1 does not fit a float grid"},
      {"no such band",
       [](const std::string& p) {
         Raster r;
         r.cells = {{1}};
         write_raster(p, r);
       },
       "g -band 2", "has 1 band, not a band 2"},
      {"a name outside the rule",
       [](const std::string& p) {
         Raster r;
         r.cells = {{1}};
         write_raster(p, r);
       },
       "'g two'", "'g two' is not a dataset name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(at("ws"));
    fs::create_directories(at("ws"));
    c.make(at("f.tif"));
    std::string out;
    EXPECT_EQ(zemfix(std::string("raster f.tif ws ") + c.args, out), 1) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(at("ws"))) << out;
  }
  // A grid of the name exists: it stays as it was.
  Raster r;
  r.cells = {{1}};
  write_raster(at("f.tif"), r);
  std::string out;
  ASSERT_EQ(zemfix("raster f.tif ws g", out), 0) << out;
  const std::string before = slurp(at("ws/g/cells.tif"));
  EXPECT_EQ(zemfix("raster f.tif ws g", out), 1);
  EXPECT_NE(out.find("ws/g: a grid of that name exists"), std::string::npos) << out;
  EXPECT_EQ(slurp(at("ws/g/cells.tif")), before);
}

}  // namespace
