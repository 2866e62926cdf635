// Coordinate systems reaching GIS tools end to end: coverages made from GeoJSON with a CRS get
// their projection file; the grids that TOVRAN, MESKIL and PUNDRA make of them carry it and
// show EPSG:32633 in gdalinfo; the coverages that KORVEL and SALVIN make of a grid get the
// grid's file, and KORVEL's reads back in ogrinfo with the CRS; definitions GIS tools cannot be
// told are copied with a warning naming them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell.h"

namespace {

const std::string kBin = MORVANE_BIN_DIR;

using prjshell::Ran;
using prjshell::slurp;
Ran run(const std::string& cmd) { return prjshell::run(cmd, true); }

bool exists(const std::string& path) { return std::filesystem::exists(path); }

const char kLines[] =
    R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32633"}},
 "features": [
  {"type": "Feature", "properties": {"CLASS": 5}, "geometry": {"type": "LineString", "coordinates": [[500000, 5000000], [500500, 5000400]]}},
  {"type": "Feature", "properties": {"CLASS": 9}, "geometry": {"type": "LineString", "coordinates": [[500100, 5000300], [500600, 5000000]]}}
]})";
const char kPolygons[] =
    R"({"type": "FeatureCollection", "crs": {"type": "EPSG", "properties": {"code": 32633}},
 "features": [
  {"type": "Feature", "properties": {"ZONE": 1}, "geometry": {"type": "Polygon", "coordinates": [[[500000, 5000000], [500200, 5000000], [500200, 5000200], [500000, 5000200], [500000, 5000000]]]}},
  {"type": "Feature", "properties": {"ZONE": 2}, "geometry": {"type": "Polygon", "coordinates": [[[500200, 5000000], [500400, 5000000], [500400, 5000200], [500200, 5000200], [500200, 5000000]]]}}
]})";
const char kPoints[] =
    R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "properties": {"DEPTH": 3}, "geometry": {"type": "Point", "coordinates": [500010, 5000010]}},
  {"type": "Feature", "properties": {"DEPTH": 7}, "geometry": {"type": "Point", "coordinates": [500090, 5000070]}}
]})";

class GisTools : public ::testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/prjgis.XXXXXX";
    dir_ = ::mkdtemp(t);
    ws_ = dir_ + "/ws";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& text) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
  Ran zemfix(const std::string& args) { return run(kBin + "/zemfix " + args); }
  Ran shell(const std::string& command) { return run("cd " + ws_ + " && " + kBin + "/zemexec -c \"" + command + "\""); }
  // The EPSG code GDAL finds in a grid's cells.
  std::string epsg_of_grid(const std::string& grid) {
    const Ran r = run("gdalsrsinfo -o epsg " + ws_ + "/" + grid + "/cells.tif");
    EXPECT_EQ(r.code, 0) << r.out << " (gdalsrsinfo of gdal-bin is needed)";
    std::string out = r.out;
    const size_t a = out.find_first_not_of("\n "), b = out.find_last_not_of("\n ");
    return a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
  }
  std::string dir_, ws_;
};

TEST_F(GisTools, GridsOfAUtmCoverageShowTheirEpsgCode) {
  ASSERT_EQ(zemfix("geojson " + file("roads.geojson", kLines) + " " + ws_ + " roads").code, 0);
  ASSERT_EQ(zemfix("geojson " + file("parcels.geojson", kPolygons) + " " + ws_ + " parcels").code, 0);
  // A GeoJSON without a CRS takes one from the option.
  ASSERT_EQ(zemfix("geojson " + file("wells.geojson", kPoints) + " " + ws_ + " wells point -epsg 32633").code, 0);
  for (const char* cover : {"roads", "parcels", "wells"})
    EXPECT_EQ(slurp(ws_ + "/" + cover + "/prj.adf"), "PROJECTION UTM\nZONE 33\nSPHEROID WGS84\nPARAMETERS\n") << cover;

  Ran r = shell("TOVRAN roads CLASS # # # roadgrid 10");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(epsg_of_grid("roadgrid"), "EPSG:32633");
  EXPECT_EQ(slurp(ws_ + "/roadgrid/prj.adf"), slurp(ws_ + "/roads/prj.adf"));
  r = shell("MESKIL parcels ZONE # # # zonegrid 10");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(epsg_of_grid("zonegrid"), "EPSG:32633");
  r = shell("PUNDRA wells DEPTH # # # wellgrid 10");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(epsg_of_grid("wellgrid"), "EPSG:32633");

  // KORVEL's lines of the road grid, exported to GeoJSON, read back with the CRS.
  r = shell("KORVEL roadgrid roadlines korvel.par");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(slurp(ws_ + "/roadlines/prj.adf"), slurp(ws_ + "/roadgrid/prj.adf"));
  const std::string exported = dir_ + "/roadlines.geojson";
  r = zemfix("export-geojson " + ws_ + " roadlines " + exported);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(slurp(exported).find("\"crs\": {\"type\": \"name\", \"properties\": {\"name\": \"urn:ogc:def:crs:EPSG::32633\"}}"),
            std::string::npos);
  r = run("ogrinfo -so " + exported + " roadlines");
  ASSERT_EQ(r.code, 0) << r.out << " (ogrinfo of gdal-bin is needed)";
  EXPECT_NE(r.out.find("PROJCRS[\"WGS 84 / UTM zone 33N\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ID[\"EPSG\",32633]]"), std::string::npos) << r.out;

  // SALVIN's points of the zone grid get its file too.
  r = shell("SALVIN zonegrid zonepoints");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(slurp(ws_ + "/zonepoints/prj.adf"), slurp(ws_ + "/zonegrid/prj.adf"));
}

TEST_F(GisTools, DefinitionsGisToolsCannotBeToldAreCopiedWithAWarning) {
  ASSERT_EQ(zemfix("geojson " + file("roads.geojson", kLines) + " " + ws_ + " roads").code, 0);
  const std::string flipped = "PROJECTION UTM\nZONE 33\nFLIP YES\nPARAMETERS\n";
  std::ofstream(ws_ + "/roads/prj.adf") << flipped;
  Ran r = shell("TOVRAN roads CLASS # # # roadgrid 10");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("The projection of roads/prj.adf cannot be told to GIS tools (its coordinates are "
                       "flipped, shifted or in another quadrant): roadgrid is written without a coordinate system."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(slurp(ws_ + "/roadgrid/prj.adf"), flipped);
  EXPECT_EQ(run("gdalinfo " + ws_ + "/roadgrid/cells.tif").out.find("EPSG"), std::string::npos);
  // A coverage without a projection file gives a grid without one, and no word about it.
  std::filesystem::remove(ws_ + "/roads/prj.adf");
  r = shell("TOVRAN roads CLASS # # # plaingrid 10");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("projection"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(ws_ + "/plaingrid/prj.adf"));
  // The export of a coverage whose definition cannot be told has no "crs" and says so.
  std::ofstream(ws_ + "/roads/prj.adf") << flipped;
  r = zemfix("export-geojson " + ws_ + " roads " + dir_ + "/out.geojson");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("zemfix: warning: the projection of " + ws_ + "/roads/prj.adf cannot be told to GIS tools"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(slurp(dir_ + "/out.geojson").find("\"crs\""), std::string::npos);
}

TEST_F(GisTools, GeoJsonCoordinateSystems) {
  struct Case {
    const char* what;
    std::string crs;  // the "crs" member, "" none
    std::string option;
    int code;
    const char* projection_file;  // nullptr: none
    const char* message;
  };
  const Case cases[] = {
      {"a name", R"("crs": {"type": "name", "properties": {"name": "EPSG:4326"}}, )", "", 0,
       "PROJECTION GEOGRAPHIC\nUNITS DD\nSPHEROID WGS84\nPARAMETERS\n", ""},
      {"the geographic default of GeoJSON", R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:OGC:1.3:CRS84"}}, )",
       "", 0, "PROJECTION GEOGRAPHIC\nUNITS DD\nSPHEROID WGS84\nPARAMETERS\n", ""},
      {"no crs", "", "", 0, nullptr, ""},
      {"the option over the file", R"("crs": {"type": "name", "properties": {"name": "EPSG:4326"}}, )", " -epsg 26910", 0,
       "PROJECTION UTM\nZONE 10\nDATUM NAD83\nSPHEROID GRS1980\nPARAMETERS\n", ""},
      {"a crs without a definition is left out with a word", R"("crs": {"type": "name", "properties": {"name": "EPSG:3857"}}, )",
       "", 0, nullptr, "has no projection definition"},
      {"an option without a definition fails", "", " -epsg 3857", 1, nullptr, "has no projection definition"},
      {"a code that is no code", "", " -epsg 32x", 1, nullptr, "-epsg takes a code of digits"},
      {"a crs of another form", R"("crs": {"type": "link", "properties": {"href": "x"}}, )", "", 1, nullptr,
       "a \"crs\" is {\"type\": \"name\""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cover = "c" + std::to_string(++n);
    const std::string json = std::string("{\"type\": \"FeatureCollection\", ") + c.crs +
                             R"("features": [{"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1, 2]}}]})";
    const Ran r = zemfix("geojson " + file(cover + ".geojson", json) + " " + ws_ + " " + cover + c.option);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    if (c.projection_file) EXPECT_EQ(slurp(ws_ + "/" + cover + "/prj.adf"), c.projection_file);
    else EXPECT_FALSE(exists(ws_ + "/" + cover + "/prj.adf"));
    // A failure makes no coverage.
    EXPECT_EQ(exists(ws_ + "/" + cover), c.code == 0);
  }
}

}  // namespace
