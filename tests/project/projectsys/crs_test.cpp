// Projection definitions as the coordinate systems of GIS tools through PROJ, and the
// definitions of coordinate systems named by their codes, both ways.
#include <string>

#include "prjtest.h"
#include "projectsys/prjcrs.h"

namespace {

ProjectionDefinition definition(const std::string& text) {
  ProjectionDefinition d;
  int32_t st = 9;
  prjtest::fresh();
  ::testing::internal::CaptureStdout();
  prj_parse_text(text, d, st);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, 0) << text << out;
  return d;
}

TEST(CoordinateSystems, OfDefinitions) {
  struct Case {
    const char* text;
    int32_t epsg;
    bool geographic;
    const char* wkt_holds;
  };
  const Case cases[] = {
      {"PROJECTION UTM\nZONE 33\nSPHEROID WGS84\nPARAMETERS\n", 32633, false, "UTM zone 33N"},
      {"PROJECTION UTM\nZONE 10\nDATUM NAD83\nPARAMETERS\n", 26910, false, "NAD83 / UTM zone 10N"},
      {"PROJECTION UTM\nSPHEROID WGS84\nPARAMETERS\n15 30 0\n-40 0 0\n", 32733, false, "UTM zone 33S"},
      {"PROJECTION GEOGRAPHIC\nUNITS DD\nSPHEROID WGS84\nPARAMETERS\n", 4326, true, "WGS 84"},
      {"PROJECTION GEOGRAPHIC\nUNITS DD\nDATUM NAD27\nPARAMETERS\n", 4267, true, "NAD27"},
      {"PROJECTION STATEPLANE\nFIPSZONE 406\nUNITS FEET\nPARAMETERS\n", 26746, false, "California zone VI"},
      {"PROJECTION STATEPLANE\nFIPSZONE 406\nDATUM NAD83\nPARAMETERS\n", 26946, false, "California zone 6"},
      {"PROJECTION ALBERS\nDATUM NAD83\nPARAMETERS\n29 30 0\n45 30 0\n-96 0 0\n23 0 0\n0\n0\n", 5070, false, "Albers"},
      {"PROJECTION ALBERS\nSPHEROID CLARKE1880\nPARAMETERS\n29 30 0\n45 30 0\n-96 0 0\n23 0 0\n0\n0\n", 0, false,
       "Albers"},
      {"PROJECTION ROBINSON\nPARAMETERS\n10 0 0\n0\n0\n", 0, false, "Robinson"},
      {"PROJECTION TRANSVERSE\nUNITS 3.2808333333333333\nSPHEROID GRS80\nPARAMETERS\n0.9999\n-105 0 0\n37 0 0\n0\n0\n",
       0, false, "Transverse Mercator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PrjCrs crs;
    std::string why;
    ASSERT_TRUE(prj_crs_of(definition(c.text), crs, why)) << why;
    EXPECT_EQ(crs.epsg, c.epsg) << crs.proj;
    EXPECT_EQ(crs.geographic, c.geographic);
    EXPECT_NE(crs.wkt.find(c.wkt_holds), std::string::npos) << crs.wkt;
  }
}

TEST(CoordinateSystems, DefinitionsGisToolsCannotBeTold) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"PROJECTION UTM\nZONE 33\nFLIP YES\nPARAMETERS\n", "flipped"},
      {"PROJECTION UTM\nZONE 33\nXSHIFT 10\nPARAMETERS\n", "shifted"},
      {"PROJECTION UTM\nZONE 33\nQUADRANT SW\nPARAMETERS\n", "quadrant"},
      {"PARAMETERS\n", "no equivalent"},
      {"PROJECTION GEOGRAPHIC\nUNITS DMS\nPARAMETERS\n", "decimal degrees"},
      {"PROJECTION GREATBRITAIN_GRID\nPARAMETERS\n", "no equivalent"},
      {"PROJECTION STATEPLANE\nFIPSZONE 9999\nPARAMETERS\n", "not known"},
      {"PROJECTION STATEPLANE\nFIPSZONE 406\nDATUM NONE\nPARAMETERS\n", "NAD27 or NAD83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PrjCrs crs;
    std::string why;
    EXPECT_FALSE(prj_crs_of(definition(c.text), crs, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(CoordinateSystems, DefinitionsOfNamedSystems) {
  struct Case {
    const char* name;
    int32_t projection, zone, units, spheroid, datum;
  };
  const Case cases[] = {
      {"EPSG:32633", 1, 33, 2, -27, 0},
      {"urn:ogc:def:crs:EPSG::32733", 9, 0, 2, -27, 0},  // the south zones are TRANSVERSE
      {"urn:ogc:def:crs:OGC:1.3:CRS84", 0, 0, 4, -27, 0},
      {"EPSG:4269", 0, 0, 4, -8, 2},
      {"EPSG:4267", 0, 0, 4, 0, 1},
      {"EPSG:26910", 1, 10, 2, -8, 2},
      {"EPSG:5070", 3, 0, 2, -8, 2},
      {"EPSG:26746", 4, 0, 7, 0, 1},
      {"EPSG:2193", 9, 0, 2, -8, 0},  // NZGD2000: its ellipsoid only
      {"EPSG:32761", 38, 0, 2, -27, 0},  // the universal polar grid (south)
      {"+proj=utm +zone=17 +datum=WGS84 +units=m", 1, 17, 2, -27, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectionDefinition d;
    std::string why;
    ASSERT_TRUE(prj_definition_of(c.name, d, why)) << why;
    EXPECT_EQ(d.projection, c.projection);
    EXPECT_EQ(d.zone, c.zone);
    EXPECT_EQ(d.units, c.units);
    EXPECT_EQ(d.spheroid, c.spheroid);
    EXPECT_EQ(d.datum, c.datum);
  }
  ProjectionDefinition d;
  std::string why;
  ASSERT_TRUE(prj_definition_of("EPSG:32733", d, why));
  EXPECT_EQ(d.p[2], 0.9996);
  EXPECT_EQ(d.p[4], 150000.0);
  EXPECT_EQ(d.p[6], 500000.0);
  EXPECT_EQ(d.p[7], 10000000.0);
  ASSERT_TRUE(prj_definition_of("EPSG:5070", d, why));
  EXPECT_EQ(d.p[2], 293000.0);
  EXPECT_EQ(d.p[3], 453000.0);
  EXPECT_EQ(d.p[4], -960000.0);
  EXPECT_EQ(d.p[5], 230000.0);
  EXPECT_FALSE(prj_definition_of("EPSG:3857", d, why));
  EXPECT_NE(why.find("Pseudo Mercator"), std::string::npos) << why;
  EXPECT_FALSE(prj_definition_of("no such system", d, why));
  EXPECT_FALSE(prj_definition_of("EPSG:4978", d, why));  // geocentric
}

// A named system written as a definition file and read back is the same system again.
TEST(CoordinateSystems, BothWays) {
  for (int32_t code : {32633, 32733, 4326, 4269, 4267, 26910, 5070, 26746, 3310}) {
    SCOPED_TRACE(code);
    ProjectionDefinition d;
    std::string why, text;
    ASSERT_TRUE(prj_definition_of("EPSG:" + std::to_string(code), d, why)) << why;
    int32_t st = 9;
    prj_definition_text(d, text, st);
    ASSERT_EQ(st, 0);
    PrjCrs crs;
    ASSERT_TRUE(prj_crs_of(definition(text), crs, why)) << why << "\n" << text;
    EXPECT_EQ(crs.epsg, code) << text << crs.proj;
  }
}

}  // namespace
