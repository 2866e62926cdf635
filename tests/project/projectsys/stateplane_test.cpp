// Every state plane zone of the zone table, of 1927 and of 1983, against PROJ's current
// coordinate system for it: the system on the zone's EPSG conversion (10000 + FIPS, 10030 +
// FIPS), followed through the deprecations of PROJ's database to the one that replaces it. The
// definition's system is identified as that one, and five points of the zone's area project
// to within 1 mm of where PROJ puts them.
#include <gtest/gtest.h>
#include <proj.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "prjtest.h"
#include "projectsys/prjcrs.h"
#include "projectsys/prjzones.h"

namespace {

using Object = std::unique_ptr<PJ, decltype(&proj_destroy)>;

// PROJ's database, read for the systems of the zones' conversions and their deprecations.
class Database {
 public:
  explicit Database(const char* path) {
    if (sqlite3_open_v2(path, &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
  }
  ~Database() { sqlite3_close(db_); }
  // The codes a query of one integer gives.
  std::set<int32_t> codes(const char* sql, int64_t value) const {
    std::set<int32_t> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_);
      return out;
    }
    sqlite3_bind_int64(st, 1, value);
    while (sqlite3_step(st) == SQLITE_ROW) out.insert(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return out;
  }
  // The current system of a zone's conversion on one of the geodetic systems, 0 when there is
  // not exactly one.
  int32_t current(int32_t conversion, const char* bases) const {
    const std::string sql = std::string("select code from projected_crs where conversion_auth_name = 'EPSG' and "
                                        "conversion_code = ? and geodetic_crs_code in (") + bases + ")";
    std::set<int32_t> systems;
    for (int32_t code : codes(sql.c_str(), conversion)) {
      for (int hops = 0; hops < 10; ++hops) {
        const auto next = codes("select replacement_code from deprecation where table_name = 'projected_crs' and "
                                "deprecated_auth_name = 'EPSG' and deprecated_code = ?", code);
        if (next.size() != 1) break;
        code = *next.begin();
      }
      if (codes("select deprecated from projected_crs where auth_name = 'EPSG' and code = ?", code) ==
          std::set<int32_t>{0})
        systems.insert(code);
    }
    return systems.size() == 1 ? *systems.begin() : 0;
  }

 private:
  sqlite3* db_ = nullptr;
};

struct Context {
  PJ_CONTEXT* ctx = proj_context_create();
  ~Context() { proj_context_destroy(ctx); }
};

// A point of a geographic system (degrees) projected by a system, in metres.
bool project(PJ_CONTEXT* ctx, PJ* crs, double lon, double lat, double& x, double& y) {
  Object geodetic(proj_crs_get_geodetic_crs(ctx, crs), &proj_destroy);
  Object op(geodetic ? proj_create_crs_to_crs_from_pj(ctx, geodetic.get(), crs, nullptr, nullptr) : nullptr,
            &proj_destroy);
  Object normal(op ? proj_normalize_for_visualization(ctx, op.get()) : nullptr, &proj_destroy);
  Object cs(proj_crs_get_coordinate_system(ctx, crs), &proj_destroy);
  double to_metre = 0;
  if (!normal || !cs ||
      !proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &to_metre, nullptr, nullptr, nullptr))
    return false;
  const PJ_COORD out = proj_trans(normal.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
  x = out.xy.x * to_metre;
  y = out.xy.y * to_metre;
  return out.xy.x != HUGE_VAL;
}

TEST(StatePlane, EveryZoneAgainstProjsCurrentSystem) {
  Context c;
  const char* path = proj_context_get_database_path(c.ctx);
  ASSERT_NE(path, nullptr) << "PROJ's database (package proj-data) is needed";
  Database db(path);
  int32_t count = 0;
  const PrjStatePlaneZone* zones = prj_state_plane_zones(count);
  ASSERT_GT(count, 130);
  int compared = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (const bool old : {true, false}) {
      const PrjStatePlaneZone& z = zones[i];
      const int32_t table = old ? z.old_system : z.new_system;
      const std::string what = std::to_string(z.fips) + (old ? " of 1927" : " of 1983");
      SCOPED_TRACE(what);
      // NAD27, NAD Michigan, Old Hawaiian and Puerto Rico in 1927; NAD83 in 1983.
      const int32_t current =
          old ? db.current(10000 + z.fips, "4267, 4268, 4135, 4139") : db.current(10030 + z.fips, "4269");
      EXPECT_EQ(table, current);
      if (table == 0) continue;
      // The definition in the units of the current system: US survey feet in 1927, metres in 1983.
      ProjectionDefinition d;
      int32_t st = 9;
      prjtest::fresh();
      ::testing::internal::CaptureStdout();
      prj_parse_text("PROJECTION STATEPLANE\nFIPSZONE " + std::to_string(z.fips) +
                         (old ? "\nUNITS FEET\nDATUM NAD27\n" : "\nDATUM NAD83\n") + "PARAMETERS\n",
                     d, st);
      const std::string out = ::testing::internal::GetCapturedStdout();
      ASSERT_EQ(st, 0) << out;
      PrjCrs crs;
      std::string why;
      ASSERT_TRUE(prj_crs_of(d, crs, why)) << why;
      EXPECT_EQ(crs.epsg, current);
      Object ours(proj_create(c.ctx, crs.wkt.c_str()), &proj_destroy);
      Object theirs(proj_create_from_database(c.ctx, "EPSG", std::to_string(current).c_str(), PJ_CATEGORY_CRS, 0,
                                              nullptr),
                    &proj_destroy);
      ASSERT_TRUE(ours && theirs);
      // Five points of the zone's area: its centre and the centres of its quarters.
      double west = 0, south = 0, east = 0, north = 0;
      ASSERT_TRUE(proj_get_area_of_use(c.ctx, theirs.get(), &west, &south, &east, &north, nullptr));
      if (east < west) east += 360;  // an area across the antimeridian
      for (auto [fx, fy] : {std::pair{0.5, 0.5}, {0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
        double lon = west + fx * (east - west), lat = south + fy * (north - south);
        if (lon > 180) lon -= 360;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_TRUE(project(c.ctx, ours.get(), lon, lat, x1, y1));
        ASSERT_TRUE(project(c.ctx, theirs.get(), lon, lat, x2, y2));
        EXPECT_NEAR(x1, x2, 0.001) << lon << " " << lat;
        EXPECT_NEAR(y1, y2, 0.001) << lon << " " << lat;
      }
      ++compared;
    }
  }
  EXPECT_GE(compared, 250);
}

}  // namespace
