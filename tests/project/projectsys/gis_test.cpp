// Coordinate systems reaching GIS tools end to end: coverages made from GeoJSON with a CRS get
// their projection file; the grids that TOVRAN, MESKIL and PUNDRA make of them carry it and
// show EPSG:32633 in gdalinfo; the coverages that KORVEL and SALVIN make of a grid get the
// grid's file, and KORVEL's reads back in ogrinfo with the CRS; definitions GIS tools cannot be
// told are copied with a warning naming them; projection files that are no regular file of at
// most 1 MB are refused at once; every zone of the state plane table reaches gdalsrsinfo as its
// current EPSG system; the projection files of a PRE-7.0 workspace keep their names through
// the commands and a conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "projectsys/prjzones.h"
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
      {"a prime meridian folded into the central meridian (Ferro: 28 E is 10 20 E of Greenwich)",
       R"("crs": {"type": "name", "properties": {"name": "EPSG:31251"}}, )", "", 0,
       "PROJECTION TRANSVERSE\nPARAMETERS 6377397.155 6356078.962818189\n"
       "1.00000000 /* scale factor at central meridian                          \n"
       " 10 20 0.000 /* longitude of central meridian                                   \n"
       " 0 0  0.000 /* latitude of origin                                               \n"
       "0.00000 /* false easting (meters)                                       \n"
       "-5000000.00000 /* false northing (meters)                               \n",
       ""},
      {"a prime meridian folded into geographic longitudes (Bern)",
       R"("crs": {"type": "name", "properties": {"name": "EPSG:4801"}}, )", "", 0,
       "PROJECTION GEOGRAPHIC\nUNITS DD\nPARAMETERS 6377397.155 6356078.962818189\n", ""},
      {"HPGN", "", " -epsg 3744", 0, "PROJECTION UTM\nZONE 14\nDATUM HPGN\nSPHEROID GRS1980\nPARAMETERS\n", ""},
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
  // The point (1, 2) of Bern's longitudes lies at 8 26 22.5 E of Greenwich; Ferro's point
  // stays as it was (the central meridian took the prime meridian).
  const Ran bern = zemfix("dump " + ws_ + " c10");
  EXPECT_NE(bern.out.find("label 1 id 1 at 8.439583333333333 2\n"), std::string::npos) << bern.out;
  const Ran ferro = zemfix("dump " + ws_ + " c9");
  EXPECT_NE(ferro.out.find("label 1 id 1 at 1 2\n"), std::string::npos) << ferro.out;
}

// What stands under a projection file's name is read only when it is a regular file of at most
// 1 MB: TOVRAN never waits on a FIFO, and says which file it refused.
TEST_F(GisTools, ProjectionFilesThatAreNoFilesAreRefusedAtOnce) {
  ASSERT_EQ(zemfix("geojson " + file("roads.geojson", kLines) + " " + ws_ + " roads").code, 0);
  const std::string prj = ws_ + "/roads/prj.adf";
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    const char* why;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is not a regular file"},
      {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "it is a directory"},
      {"a file over 1 MB", [](const std::string& p) { std::ofstream(p) << std::string((1 << 20) + 1, '\n'); },
       "it is larger than 1 MB"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(prj);
    c.make(prj);
    const std::string grid = "g" + std::to_string(++n);
    // A command that waited on the file would be ended by the time-out.
    const Ran r = run("cd " + ws_ + " && timeout 60 " + kBin + "/zemexec -c \"TOVRAN roads CLASS # # # " + grid + " 10\"");
    EXPECT_NE(r.code, 124) << "TOVRAN waited on " << c.what;
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Cannot read the projection file roads/prj.adf: " + std::string(c.why)), std::string::npos)
        << r.out;
    EXPECT_FALSE(exists(ws_ + "/" + grid));
  }
}

// In a PRE-7.0 workspace every projection file is "prj": the coverage made from GeoJSON, the
// grid TOVRAN makes of it and the lines KORVEL makes of the grid. Converted to NEW names they
// are "prj.adf" (a grid's stray NEW-named file too, never "prj.adf.adf"), and KORVEL's lines of
// the converted grid get theirs.
TEST_F(GisTools, ProjectionFilesOfAPreSeventyWorkspaceThroughTheCommandsAndAConversion) {
  const std::string pre = "ZEM_NAMES=PRE70 ";
  ASSERT_EQ(run(pre + kBin + "/zemfix geojson " + file("roads.geojson", kLines) + " " + ws_ + " roads").code, 0);
  ASSERT_TRUE(exists(ws_ + "/qiro/zemdr9"));
  const std::string definition = "PROJECTION UTM\nZONE 33\nSPHEROID WGS84\nPARAMETERS\n";
  EXPECT_EQ(slurp(ws_ + "/roads/prj"), definition);
  auto shell_in = [&](const std::string& env, const std::string& command) {
    return run("cd " + ws_ + " && " + env + kBin + "/zemexec -c \"" + command + "\"");
  };
  Ran r = shell_in(pre, "TOVRAN roads CLASS # # # roadgrid 10");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(slurp(ws_ + "/roadgrid/prj"), definition);
  EXPECT_FALSE(exists(ws_ + "/roadgrid/prj.adf"));
  r = shell_in(pre, "KORVEL roadgrid roadlines korvel.par");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(slurp(ws_ + "/roadlines/prj"), definition);
  // A grid that an earlier version gave a NEW-named projection file in this workspace.
  std::filesystem::copy(ws_ + "/roadgrid", ws_ + "/oldgrid");
  std::filesystem::rename(ws_ + "/oldgrid/prj", ws_ + "/oldgrid/prj.adf");

  r = run(kBin + "/wrkdrv convert " + ws_ + " 2");
  ASSERT_NE(r.out.find("status 0"), std::string::npos) << r.out;
  for (const char* ds : {"roads", "roadgrid", "roadlines", "oldgrid"}) {
    SCOPED_TRACE(ds);
    EXPECT_EQ(slurp(ws_ + "/" + ds + "/prj.adf"), definition);
    EXPECT_FALSE(exists(ws_ + "/" + ds + "/prj"));
    EXPECT_FALSE(exists(ws_ + "/" + ds + "/prj.adf.adf"));
  }
  r = shell_in("", "KORVEL roadgrid newlines korvel.par");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(slurp(ws_ + "/newlines/prj.adf"), definition);
  EXPECT_EQ(epsg_of_grid("roadgrid"), "EPSG:32633");
}

// Every zone of the state plane table, of 1927 in US survey feet and of 1983 in metres, goes
// through TOVRAN into a grid whose coordinate system gdalsrsinfo reads as the zone's current
// EPSG system.
TEST_F(GisTools, StatePlaneTableThroughTovranAndGdalsrsinfo) {
  ASSERT_EQ(zemfix("geojson " + file("roads.geojson", kLines) + " " + ws_ + " roads").code, 0);
  int32_t count = 0;
  const PrjStatePlaneZone* zones = prj_state_plane_zones(count);
  std::map<std::string, int32_t> expected;  // grid name, EPSG code
  const int kShells = 3;
  std::string scripts[kShells];
  for (int32_t i = 0; i < count; ++i) {
    for (const bool old : {true, false}) {
      const int32_t code = old ? zones[i].old_system : zones[i].new_system;
      if (code == 0) continue;
      const std::string name = "z" + std::to_string(zones[i].fips) + (old ? "a" : "b");
      std::filesystem::copy(ws_ + "/roads", ws_ + "/" + name);
      std::ofstream(ws_ + "/" + name + "/prj.adf")
          << "PROJECTION STATEPLANE\nFIPSZONE " << zones[i].fips
          << (old ? "\nUNITS FEET\nDATUM NAD27\n" : "\nUNITS METERS\nDATUM NAD83\n") << "PARAMETERS\n";
      scripts[expected.size() % kShells] += "TOVRAN " + name + " # # # # g" + name + " 10\n";
      expected["g" + name] = code;
    }
  }
  ASSERT_GE(expected.size(), 250u);
  // Three shells side by side, each on its share of the zones.
  std::string all = "cd " + ws_ + " && {";
  for (int k = 0; k < kShells; ++k) {
    const std::string s = dir_ + "/s" + std::to_string(k);
    std::ofstream(s + ".zem") << scripts[k];
    all += " " + kBin + "/zemexec " + s + ".zem > " + s + ".out 2>&1 &";
  }
  Ran r = run(all + " wait; }");
  for (int k = 0; k < kShells; ++k) {
    const std::string out = slurp(dir_ + "/s" + std::to_string(k) + ".out");
    size_t aok = 0;
    for (size_t at = out.find("AOK"); at != std::string::npos; at = out.find("AOK", at + 1)) ++aok;
    EXPECT_EQ(aok, static_cast<size_t>(std::count(scripts[k].begin(), scripts[k].end(), '\n'))) << out;
  }
  std::string names;
  for (const auto& e : expected) names += e.first + "\n";
  std::ofstream(dir_ + "/grids") << names;
  r = run("cd " + ws_ + " && xargs -P 3 -I{} sh -c 'echo {} $(gdalsrsinfo -o epsg {}/cells.tif)' < ../grids");
  ASSERT_EQ(r.code, 0) << r.out << " (gdalsrsinfo of gdal-bin is needed)";
  std::map<std::string, std::string> shown;
  std::istringstream in(r.out);
  for (std::string name, epsg; in >> name >> epsg;) shown[name] = epsg;
  for (const auto& [grid, code] : expected) EXPECT_EQ(shown[grid], "EPSG:" + std::to_string(code)) << grid;
}

}  // namespace
