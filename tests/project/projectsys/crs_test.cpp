// Projection definitions as the coordinate systems of GIS tools through PROJ, and the
// definitions of coordinate systems named by their codes, both ways: state plane zones of the
// current definitions, HPGN as its named datum, CYLINDRICAL of type 1, and systems on another
// prime meridian than Greenwich.
#include <proj.h>

#include <cmath>
#include <memory>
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
      {"PROJECTION STATEPLANE\nFIPSZONE 406\nDATUM OLD_HAWAIIAN\nPARAMETERS\n", "not on the datum OLD_HAWAIIAN"},
      {"PROJECTION STATEPLANE\nFIPSZONE 407\nDATUM NAD83\nPARAMETERS\n", "not known for NAD83"},
      {"PROJECTION CYLINDRICAL\nPARAMETERS\n2\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n1\n", "type 2 or 3"},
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
  // HPGN is NAD83 (HARN).
  ASSERT_TRUE(prj_definition_of("EPSG:3744", d, why)) << why;
  EXPECT_EQ(d.projection, 1);
  EXPECT_EQ(d.zone, 14);
  EXPECT_EQ(d.datum, 3);
}

// A named system written as a definition file and read back is the same system again.
TEST(CoordinateSystems, BothWays) {
  for (int32_t code : {32633, 32733, 4326, 4269, 4267, 26910, 5070, 26746, 3310, 3744, 4152}) {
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

// PROJ objects of a test, released on every path.
struct Proj {
  PJ_CONTEXT* ctx = proj_context_create();
  ~Proj() { proj_context_destroy(ctx); }
  using Object = std::unique_ptr<PJ, decltype(&proj_destroy)>;
  Object make(const std::string& text) const { return Object(proj_create(ctx, text.c_str()), &proj_destroy); }
  // A projected system's easting and northing in metres of a point (degrees) of its own
  // geographic system: the projection alone.
  std::pair<double, double> project(PJ* crs, double lon, double lat) const {
    Object geodetic(proj_crs_get_geodetic_crs(ctx, crs), &proj_destroy);
    Object op(proj_create_crs_to_crs_from_pj(ctx, geodetic.get(), crs, nullptr, nullptr), &proj_destroy);
    Object normal(op ? proj_normalize_for_visualization(ctx, op.get()) : nullptr, &proj_destroy);
    EXPECT_TRUE(normal);
    if (!normal) return {NAN, NAN};
    const PJ_COORD out = proj_trans(normal.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
    Object cs(proj_crs_get_coordinate_system(ctx, crs), &proj_destroy);
    double to_metre = 1;
    proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &to_metre, nullptr, nullptr, nullptr);
    return {out.xy.x * to_metre, out.xy.y * to_metre};
  }
  // A parameter of a projected system's conversion by its EPSG code, in SI units.
  double parameter(PJ* crs, int code) const {
    Object op(proj_crs_get_coordoperation(ctx, crs), &proj_destroy);
    const int n = op ? proj_coordoperation_get_param_count(ctx, op.get()) : 0;
    for (int i = 0; i < n; ++i) {
      const char* id = nullptr;
      double v = 0, factor = 1;
      proj_coordoperation_get_param(ctx, op.get(), i, nullptr, nullptr, &id, &v, nullptr, &factor, nullptr, nullptr,
                                    nullptr, nullptr);
      if (id && std::stoi(id) == code) return v * factor;
    }
    ADD_FAILURE() << "no parameter " << code;
    return NAN;
  }
};

PrjCrs crs_of(const std::string& text) {
  PrjCrs crs;
  std::string why;
  EXPECT_TRUE(prj_crs_of(definition(text), crs, why)) << why << "\n" << text;
  return crs;
}

constexpr double kDegree = 0.017453292519943295;

// The zones whose earlier definitions were deprecated: the current ones, by the values that
// were wrong in the deprecated ones.
TEST(CoordinateSystems, StatePlaneZonesOfTheCurrentDefinitions) {
  struct Case {
    int32_t fips;
    int32_t epsg;
    int parameter;  // EPSG parameter code
    double value;   // SI units
    double tolerance;
  };
  const Case cases[] = {
      {407, 26799, 8827, 1268253.006, 0.001},  // false northing, not 127079.5
      {3104, 4456, 8826, 609601.2192, 0.001},  // false easting, not 304800.6
      {3104, 4456, 8827, 30480.0610, 0.001},   // false northing, not 0
      {3702, 4455, 8823, (40 + 58 / 60.0) * kDegree, 1e-12},  // northern parallel 40 58, not 40 48
      {2111, 6966, 1038, 1.0000382, 1e-12},    // the ellipsoid scaling factor of Michigan
      {2112, 6201, 1038, 1.0000382, 1e-12},
      {2113, 6202, 1038, 1.0000382, 1e-12},
      {4100, 2204, 8827, 30480.0610, 0.001},   // Tennessee's false northing, 100000 US feet
      {201, 26748, 8806, 152400.3048, 0.001},  // Arizona East's false easting, 500000 US feet
  };
  Proj p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fips);
    const PrjCrs crs =
        crs_of("PROJECTION STATEPLANE\nFIPSZONE " + std::to_string(c.fips) + "\nUNITS FEET\nDATUM NAD27\nPARAMETERS\n");
    EXPECT_EQ(crs.epsg, c.epsg);
    auto ours = p.make(crs.wkt);
    ASSERT_TRUE(ours);
    EXPECT_NEAR(p.parameter(ours.get(), c.parameter), c.value, c.tolerance);
  }
  // The zones of 1983 of the same states, and one known only by its replacement.
  for (auto [fips, epsg] : {std::pair{3104, 32118}, {2111, 26988}, {1601, 2205}, {406, 26946}}) {
    SCOPED_TRACE(fips);
    EXPECT_EQ(crs_of("PROJECTION STATEPLANE\nFIPSZONE " + std::to_string(fips) + "\nDATUM NAD83\nPARAMETERS\n").epsg,
              epsg);
  }
  // Hawaii's zones of 1927 are on the Old Hawaiian datum, whichever of the two is named.
  for (const char* datum : {"NAD27", "OLD_HAWAIIAN"})
    EXPECT_EQ(crs_of(std::string("PROJECTION STATEPLANE\nFIPSZONE 5101\nUNITS FEET\nDATUM ") + datum +
                     "\nPARAMETERS\n")
                  .epsg,
              3561)
        << datum;
}

// HPGN goes out as NAD83 (HARN), whose route to WGS 84 is its own.
TEST(CoordinateSystems, HpgnIsItsNamedDatum) {
  struct Case {
    const char* text;
    int32_t epsg;
  };
  const Case cases[] = {
      {"PROJECTION UTM\nZONE 14\nDATUM HPGN\nPARAMETERS\n", 3744},
      {"PROJECTION GEOGRAPHIC\nUNITS DD\nDATUM HPGN\nPARAMETERS\n", 4152},
      {"PROJECTION STATEPLANE\nFIPSZONE 406\nDATUM HPGN\nPARAMETERS\n", 2771},  // California zone 6
  };
  Proj p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PrjCrs crs = crs_of(c.text);
    EXPECT_EQ(crs.epsg, c.epsg);
    EXPECT_NE(crs.wkt.find("NAD83 (High Accuracy Reference Network)"), std::string::npos) << crs.wkt;
  }
  // The route to WGS 84 of the system as written is that of EPSG:3744.
  const PrjCrs crs = crs_of(cases[0].text);
  auto to_wgs84 = [&](const std::string& from) {
    Proj::Object op(proj_create_crs_to_crs(p.ctx, from.c_str(), "EPSG:4326", nullptr), &proj_destroy);
    EXPECT_TRUE(op);
    return proj_trans(op.get(), PJ_FWD, proj_coord(500000, 4000000, 0, 0));
  };
  const PJ_COORD ours = to_wgs84(crs.wkt), theirs = to_wgs84("EPSG:3744");
  EXPECT_NEAR(ours.xy.x, theirs.xy.x, 1e-9);  // degrees: well within 1 mm
  EXPECT_NEAR(ours.xy.y, theirs.xy.y, 1e-9);
}

// CYLINDRICAL of type 1 is the cylindrical equal-area projection of its sphere:
// x = R (lon - lon0) cos lat_ts, y = R sin lat / cos lat_ts.
TEST(CoordinateSystems, CylindricalOfTypeOne) {
  const PrjCrs crs = crs_of("PROJECTION CYLINDRICAL\nPARAMETERS\n1\n10 0 0\n30 0 0\n");
  Proj p;
  auto ours = p.make(crs.wkt);
  ASSERT_TRUE(ours) << crs.wkt;
  const double r = 6370997.2, ts = 30 * kDegree;
  for (auto [lon, lat] : {std::pair{40.0, 20.0}, {-120.0, -65.0}, {10.0, 0.0}}) {
    const auto [x, y] = p.project(ours.get(), lon, lat);
    EXPECT_NEAR(x, r * (lon - 10) * kDegree * std::cos(ts), 0.001) << lon << " " << lat;
    EXPECT_NEAR(y, r * std::sin(lat * kDegree) / std::cos(ts), 0.001) << lon << " " << lat;
  }
}

// A definition's longitudes are Greenwich's: a projected system's prime meridian goes into its
// central meridian, a geographic system's into the coordinates (or it is refused).
TEST(CoordinateSystems, SystemsOnAnotherPrimeMeridian) {
  ProjectionDefinition d;
  std::string why;
  // MGI (Ferro) / Austria GK West: central meridian 28 E of Ferro, 10 20 E of Greenwich.
  ASSERT_TRUE(prj_definition_of("EPSG:31251", d, why)) << why;
  EXPECT_EQ(d.projection, 9);
  EXPECT_EQ(d.p[4], 102000.0);
  PrjCrs ours;
  ASSERT_TRUE(prj_crs_of(d, ours, why)) << why;
  Proj p;
  auto mine = p.make(ours.wkt);
  auto theirs = p.make("EPSG:31251");
  ASSERT_TRUE(mine && theirs);
  const double ferro = 17 + 40 / 60.0;  // Ferro lies 17 40 W of Greenwich
  for (auto [lon, lat] : {std::pair{10.5, 47.0}, {9.6, 47.5}, {11.2, 46.8}}) {
    const auto a = p.project(mine.get(), lon, lat);
    const auto b = p.project(theirs.get(), lon + ferro, lat);
    EXPECT_NEAR(a.first, b.first, 0.001) << lon << " " << lat;
    EXPECT_NEAR(a.second, b.second, 0.001) << lon << " " << lat;
  }
  // CH1903 (Bern), geographic: the coordinates take the prime meridian.
  EXPECT_FALSE(prj_definition_of("EPSG:4801", d, why));
  EXPECT_NE(why.find("prime meridian"), std::string::npos) << why;
  double shift = 0;
  ASSERT_TRUE(prj_definition_of("EPSG:4801", d, why, &shift)) << why;
  EXPECT_EQ(d.projection, 0);
  EXPECT_NEAR(shift, 7 + 26 / 60.0 + 22.5 / 3600.0, 1e-12);
  ASSERT_TRUE(prj_definition_of("EPSG:31251", d, why, &shift));
  EXPECT_EQ(shift, 0.0);
  ASSERT_TRUE(prj_definition_of("EPSG:4326", d, why, &shift));
  EXPECT_EQ(shift, 0.0);
}

}  // namespace
