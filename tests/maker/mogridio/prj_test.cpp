// A grid's projection file: written into the grid with its definition, and its coordinate
// system as GDAL reads it: an EPSG code in the cells file's GeoTIFF keys, a WKT in the cells
// file's auxiliary file, or none.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testgrid.h"

namespace {

using gridtest::GridDir;

std::string run(const std::string& cmd) {
  std::string out;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << cmd << " failed (GDAL's utilities, package gdal-bin, are needed)";
  return out;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const char kDefinition[] = "PROJECTION UTM\nZONE 33\nSPHEROID WGS84\nPARAMETERS\n";
const char kAlbersWkt[] =
    "PROJCS[\"Albers on Clarke 1880\",GEOGCS[\"unknown\",DATUM[\"unknown\",SPHEROID[\"Clarke 1880\",6378249.145,"
    "293.465]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Albers_Conic_Equal_Area\"],"
    "PARAMETER[\"standard_parallel_1\",29.5],PARAMETER[\"standard_parallel_2\",45.5],PARAMETER[\"latitude_of_center\","
    "23],PARAMETER[\"longitude_of_center\",-96],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1]]";

class MogridioProjection : public GridDir {
 protected:
  // A 2 x 2 grid given a projection file on its way; the gridinfo of its cells.
  std::string grid(const std::string& name, int32_t model, int32_t epsg, const char* wkt, int32_t* status = nullptr) {
    const double box[4] = {500000, 4000000, 500020, 4000020};
    int32_t h = -1;
    EXPECT_EQ(ggrcrtC(&h, at(name).c_str(), 1, box, 10.0), 0);
    const int32_t st = ggrprjC(h, kDefinition, sizeof kDefinition - 1, model, epsg, wkt);
    if (status) *status = st;
    const int32_t row[2] = {1, 2};
    for (int32_t r = 1; r <= 2; ++r) EXPECT_EQ(ggrwrtC(h, 1, 2, row, r), 0);
    EXPECT_EQ(gclsvtC(h, 0), 0);
    return run("gdalinfo " + at(name) + "/cells.tif 2>&1");
  }
};

TEST_F(MogridioProjection, EpsgCode) {
  const std::string info = grid("utm", 1, 32633, kAlbersWkt);
  EXPECT_NE(info.find("PROJCRS[\"WGS 84 / UTM zone 33N\""), std::string::npos) << info;
  EXPECT_NE(info.find("ID[\"EPSG\",32633]"), std::string::npos) << info;
  EXPECT_EQ(slurp(at("utm/prj.adf")), kDefinition);
}

TEST_F(MogridioProjection, GeographicEpsgCode) {
  const std::string info = grid("geo", 2, 4326, nullptr);
  EXPECT_NE(info.find("GEOGCRS[\"WGS 84\""), std::string::npos) << info;
}

TEST_F(MogridioProjection, WktWithoutACode) {
  const std::string info = grid("albers", 1, 0, kAlbersWkt);
  // No code: the keys give no system, the auxiliary file its WKT.
  EXPECT_TRUE(std::filesystem::exists(at("albers/cells.tif.aux.xml")));
  EXPECT_NE(info.find("PROJCRS[\"Albers on Clarke 1880\""), std::string::npos) << info;
  EXPECT_NE(info.find("Albers Equal Area"), std::string::npos) << info;
  EXPECT_NE(info.find("6378249.145,293.465"), std::string::npos) << info;
}

TEST_F(MogridioProjection, TheFileAlone) {
  const std::string info = grid("plain", 0, 32633, kAlbersWkt);
  EXPECT_NE(info.find("ENGCRS[\"unnamed\""), std::string::npos) << info;
  EXPECT_TRUE(std::filesystem::exists(at("plain/prj.adf")));
  EXPECT_FALSE(std::filesystem::exists(at("plain/cells.tif.aux.xml")));
}

// The cells file's GeoTIFF key directory as libtiff's dump shows it: the raster type written
// when the grid is made, the model and the system's code added beside it at completion, in
// ascending key order; a grid without a code keeps the raster type alone.
TEST_F(MogridioProjection, KeyDirectory) {
  struct Case {
    const char* name;
    int32_t model, epsg;
    const char* keys;
  };
  for (const Case c : {Case{"utm", 1, 32633, "16<1 1 0 3 1024 0 1 1 1025 0 1 1 3072 0 1 32633>"},
                       Case{"geo", 2, 4326, "16<1 1 0 3 1024 0 1 2 1025 0 1 1 2048 0 1 4326>"},
                       Case{"albers", 1, 0, "8<1 1 0 1 1025 0 1 1>"},
                       Case{"plain", 0, 32633, "8<1 1 0 1 1025 0 1 1>"}}) {
    grid(c.name, c.model, c.epsg, kAlbersWkt);
    const std::string dump = run("tiffdump " + at(c.name) + "/cells.tif 2>&1");
    const std::string tag = "34735 (0x87af) SHORT (3) ";
    const size_t from = dump.find(tag);
    ASSERT_NE(from, std::string::npos) << c.name << "\n" << dump;
    EXPECT_EQ(dump.substr(from + tag.size(), dump.find('\n', from) - from - tag.size()), c.keys) << c.name;
    // The georeference tags are read back as GDAL reads them.
    const std::string info = run("gdalinfo " + at(c.name) + "/cells.tif 2>&1");
    EXPECT_NE(info.find("Pixel Size = (10.000000000000000,-10.000000000000000)"), std::string::npos) << info;
    EXPECT_NE(info.find("Origin = (500000.000000000000000,4000020.000000000000000)"), std::string::npos) << info;
  }
}

TEST_F(MogridioProjection, Refused) {
  const std::string long_wkt((1 << 20) + 1, 'x');
  struct Case {
    int32_t model, epsg;
    const char* wkt;
  };
  for (const Case c : {Case{3, 4326, nullptr}, Case{-1, 0, nullptr}, Case{1, 0, nullptr}, Case{1, 0, ""},
                       Case{2, 32767, nullptr}, Case{1, 70000, nullptr}, Case{1, 0, long_wkt.c_str()}}) {
    int32_t st = 0;
    const std::string info = grid("refused", c.model, c.epsg, c.wkt, &st);
    EXPECT_EQ(st, -1) << c.model << " " << c.epsg;
    EXPECT_FALSE(std::filesystem::exists(at("refused/prj.adf")));
    std::filesystem::remove_all(at("refused"));
  }
  EXPECT_EQ(ggrprjC(12345, kDefinition, 4, 1, 32633, nullptr), -1);
  // A grid closed before its bottom row leaves no projection file behind either.
  const double box[4] = {0, 0, 20, 20};
  int32_t h = -1;
  ASSERT_EQ(ggrcrtC(&h, at("early").c_str(), 1, box, 10.0), 0);
  EXPECT_EQ(ggrprjC(h, kDefinition, sizeof kDefinition - 1, 1, 32633, nullptr), 0);
  EXPECT_EQ(gclsvtC(h, 0), -2);
  EXPECT_EQ(entries().size(), 0u);
}

}  // namespace
