// Projection definitions as the coordinate systems of GIS tools, and back, through PROJ.
#include "projectsys/prjcrs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "projectsys/prjlib.h"
#include "projectsys/prjsph.h"
#include "projectsys/prjzones.h"

namespace {

// The library's entry points; loaded by context(), which every path calls first.
const PrjLib& lib() { return *prj_lib(); }

// PROJ objects and contexts released on every path.
struct ContextDeleter {
  void operator()(PJ_CONTEXT* c) const { lib().proj_context_destroy(c); }
};
struct ObjectDeleter {
  void operator()(PJ* p) const { lib().proj_destroy(p); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Object = std::unique_ptr<PJ, ObjectDeleter>;

// A context of the library, loaded first; none, with the reason, when it cannot be had.
Context context(std::string& why) {
  if (!prj_lib(&why)) return nullptr;
  Context c(lib().proj_context_create());
  // Messages of the library stay out of the command's output; failures are reported here.
  if (c)
    lib().proj_log_level(c.get(), PJ_LOG_NONE);
  else
    why = "the PROJ library could not start";
  return c;
}

constexpr double kPackedRadians = 0.017453292519943;  // the factor of DMSRAD

std::string num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  return b;
}

// Degrees to 1e-10, so that the rounding of packed angles and their radians does not show.
double tidy(double degrees) { return std::round(degrees * 1e10) / 1e10 + 0.0; }

double packed_degrees(double v) {
  const double a = std::fabs(v);
  const double d = std::trunc(a / 10000.0);
  const double r = a - d * 10000.0;
  const double m = std::trunc(r / 100.0);
  const double s = r - m * 100.0;
  const double deg = d + m / 60.0 + s / 3600.0;
  return v < 0 ? -deg : deg;
}

// A packed angle of degrees, to a millionth of a second.
double degrees_packed(double deg) {
  const double a = std::fabs(deg);
  double d = std::trunc(a);
  double m = std::trunc((a - d) * 60.0);
  double s = std::round(((a - d) * 60.0 - m) * 60.0 * 1e6) / 1e6;
  if (s >= 60.0) {
    s -= 60.0;
    m += 1.0;
  }
  if (m >= 60.0) {
    m -= 60.0;
    d += 1.0;
  }
  const double v = d * 10000.0 + m * 100.0 + s;
  return deg < 0 ? -v : v;
}

// The projections whose p1 is the radius of a sphere.
bool sphere_projection(int32_t n) { return (n >= 10 && n <= 19) || n == 40 || n == 51; }

// The ellipsoid and datum of a definition as PROJ terms.
std::string earth(const ProjectionDefinition& d) {
  const int32_t n = d.projection;
  auto axes = [](double a, double b) { return b > 0 && b != a ? " +a=" + num(a) + " +b=" + num(b) : " +R=" + num(a); };
  switch (d.datum) {
    case 1: case 11: return " +datum=NAD27";
    case 2: case 12: return " +datum=NAD83";
    case 3: return " +ellps=GRS80";  // its named datum replaces the geodetic system afterwards
    case -8888:
    case -9999: {
      double a = d.axes[0], b = d.axes[1];
      if (!(a > 0)) {
        const PrjSpheroid* s = prj_spheroid(std::abs(d.spheroid));
        if (!s) return std::string();
        a = s->a;
        b = prj_semi_minor(*s);
      }
      std::string t = axes(a, b) + " +towgs84=";
      for (int i = 0; i < 7; ++i) t += (i ? "," : "") + num(d.shifts[i]);
      return t;
    }
    default: break;
  }
  if (sphere_projection(n)) return " +R=" + num(d.p[0] > 0 ? d.p[0] : 6370997.0);
  if (d.p[0] > 0) return axes(d.p[0], d.p[1]);
  const int32_t k = std::abs(d.spheroid);
  if (k == 27) return " +datum=WGS84";
  if (k == 8) return " +ellps=GRS80";
  const PrjSpheroid* s = prj_spheroid(k);
  if (!s) return std::string();
  if (s->inverse_flattening == 0) return " +R=" + num(s->a);
  return " +a=" + num(s->a) + " +rf=" + num(s->inverse_flattening);
}

// The PROJ terms of the projection; empty with the reason when it has none.
std::string projection_terms(const ProjectionDefinition& d, std::string& why) {
  const int32_t n = d.projection;
  const double* p = d.p;
  const bool radians = prj_radian_projection(n);
  auto A = [&](int i) { return num(tidy(radians ? p[i - 1] / kPackedRadians : packed_degrees(p[i - 1]))); };
  auto R = [&](int i) { return num(p[i - 1]); };
  auto fe = [&](int e, int f) { return " +x_0=" + R(e) + " +y_0=" + R(f); };
  switch (n) {
    case 0: return "+proj=longlat";
    case 1: {
      int32_t zone = d.zone;
      bool south = false;
      if (zone <= 0) {
        // The zone of the point given.
        const double lon = packed_degrees(p[2]), lat = packed_degrees(p[3]);
        zone = static_cast<int32_t>(std::floor((lon + 180.0) / 6.0)) % 60 + 1;
        south = lat < 0;
      }
      if (zone < 1 || zone > 60) break;
      return "+proj=utm +zone=" + std::to_string(zone) + (south ? " +south" : "");
    }
    case 3: return "+proj=aea +lat_1=" + A(3) + " +lat_2=" + A(4) + " +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 4: return "+proj=lcc +lat_1=" + A(3) + " +lat_2=" + A(4) + " +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 5: return "+proj=merc +lon_0=" + A(5) + " +lat_ts=" + A(6) + fe(7, 8);
    case 6: return "+proj=stere +lat_0=" + std::string(p[5] < 0 ? "-90" : "90") + " +lat_ts=" + A(6) + " +lon_0=" + A(5) + fe(7, 8);
    case 7: return "+proj=poly +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 8:
      return "+proj=eqdc +lat_1=" + A(3) + " +lat_2=" + (p[8] != 0 ? A(4) : A(3)) + " +lon_0=" + A(5) + " +lat_0=" + A(6) +
             fe(7, 8);
    case 9: return "+proj=tmerc +k=" + R(3) + " +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 10: return "+proj=stere +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 11: return "+proj=laea +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 12: return "+proj=aeqd +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 13: return "+proj=gnom +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 14: return "+proj=ortho +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 15: return "+proj=nsper +h=" + R(3) + " +lon_0=" + A(5) + " +lat_0=" + A(6) + fe(7, 8);
    case 16: return "+proj=sinu +lon_0=" + A(5) + fe(7, 8);
    case 17: return "+proj=eqc +lat_ts=" + A(6) + " +lon_0=" + A(5) + fe(7, 8);
    case 18: return "+proj=mill +lon_0=" + A(5) + fe(7, 8);
    case 19: return "+proj=vandg +lon_0=" + A(5) + fe(7, 8);
    case 25: return "+proj=tpeqd +lon_1=" + A(3) + " +lat_1=" + A(4) + " +lon_2=" + A(5) + " +lat_2=" + A(6);
    case 26: return "+proj=eck4 +lon_0=" + A(3);
    case 28: return "+proj=moll +lon_0=" + A(3);
    case 29: return "+proj=robin +lon_0=" + A(3) + fe(10, 11);
    case 30:
      // Type 1, the normal aspect (cylindrical equal area); the oblique types 2 and 3 have no
      // definition here.
      if (p[14] == 0) return "+proj=cea +lon_0=" + A(3) + " +lat_ts=" + A(4);
      why = "its projection (CYLINDRICAL of type 2 or 3) has no equivalent in PROJ";
      return std::string();
    case 31: return "+proj=eck6 +lon_0=" + A(3);
    case 32:
      if (p[4] == 0) return "+proj=stere +lat_0=" + A(4) + " +lon_0=" + A(3) + " +k=" + R(7);
      return "+proj=stere +lat_0=" + std::string(p[4] < 0 ? "-90" : "90") + " +lat_ts=" + A(6) + " +lon_0=" + A(3);
    case 33: return "+proj=crast +lon_0=" + A(3);
    case 34: return "+proj=hammer +lon_0=" + A(3);
    case 35: return "+proj=gall +lon_0=" + A(3);
    case 37: return "+proj=mbtfpq +lon_0=" + A(3);
    case 38: return std::string("+proj=ups") + (p[5] < 0 ? " +south" : "");
    case 39: return "+proj=lsat +lsat=" + num(std::trunc(p[2])) + " +path=" + num(std::trunc(p[3]));
    case 40: return "+proj=times +lon_0=" + A(3) + fe(10, 11);
    case 41: return "+proj=bonne +lon_0=" + A(3) + " +lat_1=" + A(4) + fe(10, 11);
    case 46: return "+proj=cass +lon_0=" + A(3) + " +lat_0=" + A(4) + fe(10, 11);
    case 51: return "+proj=vandg +lon_0=" + A(5) + fe(10, 11);
    case 52: return "+proj=hammer +lon_0=" + A(5);
    case 53:
      if (p[12] != 0)
        return "+proj=omerc +lonc=" + A(5) + " +lat_0=" + A(6) + " +alpha=" + R(4) + " +k=" + R(3) + fe(7, 8);
      return "+proj=omerc +lon_1=" + A(9) + " +lat_1=" + A(10) + " +lon_2=" + A(11) + " +lat_2=" + A(12) + " +lat_0=" +
             A(6) + " +k=" + R(3) + fe(7, 8);
    case 54:
    case 55:
      return "+proj=eqdc +lat_1=" + A(5) + " +lat_2=" + (p[14] != 0 ? A(6) : A(5)) + " +lon_0=" + A(3) + " +lat_0=" +
             A(4) + (n == 55 ? fe(7, 8) : std::string());
    default: break;
  }
  why = "its projection has no equivalent in PROJ";
  return std::string();
}

// The EPSG code of a coordinate system equivalent to one, 0 when none.
int32_t equivalent_epsg(PJ_CONTEXT* ctx, PJ* crs) {
  int* confidence = nullptr;
  PJ_OBJ_LIST* list = lib().proj_identify(ctx, crs, "EPSG", nullptr, &confidence);
  int32_t code = 0;
  if (list) {
    const int n = lib().proj_list_get_count(list);
    for (int i = 0; i < n && code == 0; ++i) {
      Object candidate(lib().proj_list_get(ctx, list, i));
      if (!candidate || confidence[i] < 50) continue;
      if (lib().proj_is_equivalent_to_with_ctx(ctx, crs, candidate.get(), PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)) {
        const char* id = lib().proj_get_id_code(candidate.get(), 0);
        if (id) code = std::atoi(id);
      }
    }
    lib().proj_list_destroy(list);
  }
  lib().proj_int_list_destroy(confidence);
  return code;
}

// An EPSG coordinate system; one the database has since replaced gives way to its
// replacement. Null when there is none.
Object current_system(PJ_CONTEXT* ctx, int32_t code) {
  Object crs(lib().proj_create_from_database(ctx, "EPSG", std::to_string(code).c_str(), PJ_CATEGORY_CRS, 0, nullptr));
  if (!crs || !lib().proj_is_deprecated(crs.get())) return crs;
  Object replacement;
  PJ_OBJ_LIST* list = lib().proj_get_non_deprecated(ctx, crs.get());
  const int n = list ? lib().proj_list_get_count(list) : 0;
  for (int i = 0; i < n && !replacement; ++i) {
    Object candidate(lib().proj_list_get(ctx, list, i));
    if (candidate && lib().proj_get_type(candidate.get()) == PJ_TYPE_PROJECTED_CRS) replacement = std::move(candidate);
  }
  if (list) lib().proj_list_destroy(list);
  return replacement;
}

constexpr int32_t kNad83Harn = 4152;   // the geodetic system of HPGN
constexpr int32_t kOldHawaiian = 4135;

// The EPSG code of a geodetic coordinate system, 0 when it has none.
int32_t geodetic_code(PJ* geodetic) {
  const char* id = geodetic ? lib().proj_get_id_code(geodetic, 0) : nullptr;
  return id ? std::atoi(id) : 0;
}

// A state plane zone: the current system of the zone of the datum's time (the zone table, of
// NAD27 and the zone's own datums of then, or of NAD83), its projection on the datum's
// geographic system in the definition's units.
Object state_plane(PJ_CONTEXT* ctx, const ProjectionDefinition& d, std::string& why) {
  const int32_t fips = d.zone > 10000 ? d.zone - 10000 : d.zone;
  const bool old_zone = d.datum == 1 || d.datum == 11 || d.datum == 4;
  const bool new_zone = d.datum == 2 || d.datum == 12 || d.datum == 3;
  if (!(old_zone || new_zone) || fips <= 0 || fips > 9999) {
    why = "a state plane zone needs its zone and the datum NAD27 or NAD83 (or HPGN, OLD_HAWAIIAN)";
    return nullptr;
  }
  int32_t count = 0, code = 0;
  const PrjStatePlaneZone* zones = prj_state_plane_zones(count);
  const PrjStatePlaneZone* end = zones + count;
  const PrjStatePlaneZone* z =
      std::lower_bound(zones, end, fips, [](const PrjStatePlaneZone& a, int32_t f) { return a.fips < f; });
  if (z != end && z->fips == fips) code = old_zone ? z->old_system : z->new_system;
  const std::string zone = "the state plane zone " + std::to_string(fips);
  if (code == 0) {
    why = zone + " is not known for " + (old_zone ? "NAD27" : "NAD83");
    return nullptr;
  }
  Object system = current_system(ctx, code);
  Object conversion(system ? lib().proj_crs_get_coordoperation(ctx, system.get()) : nullptr);
  Object base(system ? lib().proj_crs_get_geodetic_crs(ctx, system.get()) : nullptr);
  if (!conversion || !base) {
    why = zone + " (EPSG:" + std::to_string(code) + ") is not known to PROJ";
    return nullptr;
  }
  std::string name = lib().proj_get_name(system.get());
  if (d.datum == 4 && geodetic_code(base.get()) != kOldHawaiian) {
    why = zone + " is not on the datum OLD_HAWAIIAN";
    return nullptr;
  }
  if (d.datum == 3) {
    base.reset(lib().proj_create_from_database(ctx, "EPSG", std::to_string(kNad83Harn).c_str(), PJ_CATEGORY_CRS, 0,
                                         nullptr));
    if (name.rfind("NAD83 /", 0) == 0) name = "NAD83(HARN)" + name.substr(5);
  }
  const char* unit = "metre";
  double to_meter = 1.0;
  if (d.units == 1) {
    unit = "US survey foot";
    to_meter = 0.304800609601219;
  } else if (d.units == 7) {
    unit = "unit";
    to_meter = 1.0 / d.units_factor;
  }
  Object cs(lib().proj_create_cartesian_2D_cs(ctx, PJ_CART2D_EASTING_NORTHING, unit, to_meter));
  if (!base || !cs) return nullptr;
  return Object(lib().proj_create_projected_crs(ctx, name.c_str(), base.get(), conversion.get(), cs.get()));
}

// The definition's datum as a named geodetic system where the PROJ terms cannot name it:
// HPGN is NAD83 (HARN).
Object named_datum(PJ_CONTEXT* ctx, const ProjectionDefinition& d, Object crs) {
  if (d.datum != 3 || !crs) return crs;
  Object harn(lib().proj_create_from_database(ctx, "EPSG", std::to_string(kNad83Harn).c_str(), PJ_CATEGORY_CRS, 0, nullptr));
  if (!harn) return nullptr;
  if (d.projection == 0) return harn;
  return Object(lib().proj_crs_alter_geodetic_crs(ctx, crs.get(), harn.get()));
}

}  // namespace

bool prj_crs_of(const ProjectionDefinition& d, PrjCrs& crs, std::string& why) {
  crs = PrjCrs();
  if (d.flip == 1 || (d.quadrant != 1 && d.quadrant != 0) || d.xshift != 0 || d.yshift != 0) {
    why = "its coordinates are flipped, shifted or in another quadrant";
    return false;
  }
  Context ctx = context(why);
  if (!ctx) return false;
  Object object;
  crs.geographic = d.projection == 0;
  if (d.projection == 2) {
    object = state_plane(ctx.get(), d, why);
    if (!object) {
      if (why.empty()) why = "PROJ refused the state plane zone";
      return false;
    }
  } else {
    std::string units;
    if (crs.geographic) {
      if (d.units != 4) {
        why = "geographic coordinates that are not in decimal degrees";
        return false;
      }
    } else if (d.units == 2) {
      units = " +units=m";
    } else if (d.units == 1) {
      units = " +units=ft";
    } else if (d.units == 7 && d.units_factor > 0) {
      units = " +to_meter=" + num(1.0 / d.units_factor);
    } else {
      why = "its units are not a length";
      return false;
    }
    const std::string terms = projection_terms(d, why);
    if (terms.empty()) return false;
    const std::string e = earth(d);
    if (e.empty()) {
      why = "its spheroid is not known";
      return false;
    }
    crs.proj = terms + e + units;
    object = named_datum(ctx.get(), d, Object(lib().proj_create(ctx.get(), (crs.proj + " +no_defs +type=crs").c_str())));
    if (!object) {
      why = "PROJ refused \"" + crs.proj + "\"";
      return false;
    }
    // A named datum is in the system, not in its terms: they are written from the system.
    if (d.datum == 3) crs.proj.clear();
  }
  crs.epsg = equivalent_epsg(ctx.get(), object.get());
  Object named;
  if (crs.epsg > 0) named.reset(lib().proj_create_from_database(ctx.get(), "EPSG", std::to_string(crs.epsg).c_str(),
                                                            PJ_CATEGORY_CRS, 0, nullptr));
  PJ* shown = named ? named.get() : object.get();
  const char* wkt = lib().proj_as_wkt(ctx.get(), shown, PJ_WKT2_2019, nullptr);
  if (!wkt) {
    why = "PROJ cannot write it as WKT";
    return false;
  }
  crs.wkt = wkt;
  if (crs.proj.empty()) {
    const char* p = lib().proj_as_proj_string(ctx.get(), shown, PJ_PROJ_5, nullptr);
    crs.proj = p ? p : "";
  }
  return true;
}

namespace {

// A parameter of a conversion by its EPSG code, in SI units (radians, metres); false when the
// conversion has none.
bool parameter(PJ_CONTEXT* ctx, PJ* conversion, int code, double& value) {
  const int n = lib().proj_coordoperation_get_param_count(ctx, conversion);
  for (int i = 0; i < n; ++i) {
    const char *name = nullptr, *auth = nullptr, *id = nullptr, *vs = nullptr, *un = nullptr, *ua = nullptr,
               *uc = nullptr, *cat = nullptr;
    double v = 0, factor = 1;
    if (!lib().proj_coordoperation_get_param(ctx, conversion, i, &name, &auth, &id, &v, &vs, &factor, &un, &ua, &uc, &cat))
      continue;
    if (id && std::atoi(id) == code) {
      value = v * factor;
      return true;
    }
  }
  return false;
}

constexpr double kDegrees = 57.29577951308232;

// The definition's earth from the coordinate system's datum and ellipsoid.
bool earth_of(PJ_CONTEXT* ctx, PJ* crs, ProjectionDefinition& d, std::string& why) {
  Object geodetic(lib().proj_crs_get_geodetic_crs(ctx, crs));
  Object datum(geodetic ? lib().proj_crs_get_datum_forced(ctx, geodetic.get()) : nullptr);
  const char* code = datum ? lib().proj_get_id_code(datum.get(), 0) : nullptr;
  const int32_t id = code ? std::atoi(code) : 0;
  if (id == 6326) {
    d.spheroid = -27;
    return true;
  }
  if (id == 6267) {
    d.datum = 1;
    return true;
  }
  if (id == 6269 || id == 6152) {
    d.datum = id == 6269 ? 2 : 3;  // NAD83, or its HARN realisation (HPGN)
    d.spheroid = -8;
    return true;
  }
  Object ellipsoid(lib().proj_get_ellipsoid(ctx, crs));
  double a = 0, b = 0, rf = 0;
  int computed = 0;
  if (!ellipsoid || !lib().proj_ellipsoid_get_parameters(ctx, ellipsoid.get(), &a, &b, &computed, &rf) || !(a > 0)) {
    why = "its ellipsoid cannot be read";
    return false;
  }
  int32_t count = 0;
  const PrjSpheroid* table = prj_spheroids(count);
  for (int32_t i = 0; i < count; ++i) {
    const PrjSpheroid& s = table[i];
    if (s.number >= 19 && s.number <= 21) continue;
    if (std::fabs(s.a - a) <= 1e-9 * a && std::fabs(s.inverse_flattening - rf) <= 1e-9 * rf) {
      d.spheroid = -s.number;
      return true;
    }
  }
  d.p[0] = a;
  d.p[1] = b;
  return true;
}

// The units of a coordinate system's first axis.
bool units_of(PJ_CONTEXT* ctx, PJ* crs, bool geographic, ProjectionDefinition& d, std::string& why) {
  Object cs(lib().proj_crs_get_coordinate_system(ctx, crs));
  double factor = 0;
  const char *name = nullptr, *abbrev = nullptr, *direction = nullptr, *un = nullptr, *ua = nullptr, *uc = nullptr;
  if (!cs || !lib().proj_cs_get_axis_info(ctx, cs.get(), 0, &name, &abbrev, &direction, &factor, &un, &ua, &uc)) {
    why = "its axes cannot be read";
    return false;
  }
  if (geographic) {
    if (std::fabs(factor - 0.017453292519943295) < 1e-15) d.units = 4;
    else if (factor == 1.0) d.units = 0;
    else {
      why = "its angles are neither degrees nor radians";
      return false;
    }
    return true;
  }
  if (factor == 1.0) d.units = 2;
  else if (std::fabs(factor - 0.3048) < 1e-12) d.units = 1;
  else {
    d.units = 7;
    d.units_factor = 1.0 / factor;
  }
  return true;
}

// The conversion of a projected system as a definition. `meridian` (radians east of
// Greenwich) is the system's prime meridian, added to each longitude of the conversion.
bool conversion_of(PJ_CONTEXT* ctx, PJ* crs, double meridian, ProjectionDefinition& d, std::string& why) {
  Object conversion(lib().proj_crs_get_coordoperation(ctx, crs));
  const char *mname = nullptr, *mauth = nullptr, *mcode = nullptr;
  if (!conversion || !lib().proj_coordoperation_get_method_info(ctx, conversion.get(), &mname, &mauth, &mcode)) {
    why = "its projection cannot be read";
    return false;
  }
  const int method = mcode ? std::atoi(mcode) : 0;
  PJ* c = conversion.get();
  auto get = [&](int code, double fallback = 0) {
    double v = fallback;
    parameter(ctx, c, code, v);
    return v;
  };
  // A longitude moved to Greenwich stays within half a turn of it.
  auto longitude = [&](int code) {
    return meridian == 0 ? get(code) : std::remainder(get(code) + meridian, 2 * 3.141592653589793);
  };
  // Angles in radians to packed angles.
  auto packed = [](double rad) { return degrees_packed(rad * kDegrees); };
  double* p = d.p;
  switch (method) {
    case 9807: {  // Transverse Mercator
      const double lat0 = get(8801), lon0 = longitude(8802) * kDegrees, k = get(8805, 1), fe = get(8806),
                   fn = get(8807);
      const double z = (lon0 + 183.0) / 6.0;
      if (lat0 == 0 && k == 0.9996 && fe == 500000 && fn == 0 && std::fabs(z - std::round(z)) < 1e-9 && z >= 1 && z <= 60) {
        d.projection = 1;
        d.zone = static_cast<int32_t>(std::round(z));
        return true;
      }
      d.projection = 9;
      p[2] = k;
      p[4] = packed(longitude(8802));
      p[5] = packed(lat0);
      p[6] = fe;
      p[7] = fn;
      return true;
    }
    case 9802:    // Lambert Conic Conformal (2SP)
    case 9822: {  // Albers Equal Area
      d.projection = method == 9802 ? 4 : 3;
      p[2] = packed(get(8823));
      p[3] = packed(get(8824));
      p[4] = packed(longitude(8822));
      p[5] = packed(get(8821));
      p[6] = get(8826);
      p[7] = get(8827);
      return true;
    }
    case 9801: {  // Lambert Conic Conformal (1SP), with the scale 1 only
      if (get(8805, 1) != 1.0) break;
      d.projection = 4;
      p[2] = p[3] = p[5] = packed(get(8801));
      p[4] = packed(longitude(8802));
      p[6] = get(8806);
      p[7] = get(8807);
      return true;
    }
    case 9805:    // Mercator (variant B)
    case 9804: {  // Mercator (variant A), with the scale 1 only
      if (method == 9804 && (get(8805, 1) != 1.0 || get(8801) != 0)) break;
      d.projection = 5;
      p[4] = packed(longitude(8802));
      p[5] = method == 9805 ? packed(get(8823)) : 0.0;
      p[6] = get(8806);
      p[7] = get(8807);
      return true;
    }
    case 9829: {  // Polar Stereographic (variant B)
      d.projection = 6;
      p[4] = packed(longitude(8833));
      p[5] = packed(get(8832));
      p[6] = get(8806);
      p[7] = get(8807);
      return true;
    }
    case 9810: {  // Polar Stereographic (variant A): the universal polar grid, or a pole of scale 1
      const double lat0 = get(8801) * kDegrees, k = get(8805, 1), lon0 = longitude(8802), fe = get(8806),
                   fn = get(8807);
      if (std::fabs(std::fabs(lat0) - 90) > 1e-9) break;
      if (std::fabs(k - 0.994) < 1e-12 && lon0 == 0 && fe == 2000000 && fn == 2000000) {
        d.projection = 38;
        p[5] = lat0 > 0 ? 810652.3 : -810652.3;
        p[6] = p[7] = 2000000;
        return true;
      }
      if (k != 1.0) break;
      d.projection = 6;
      p[4] = packed(lon0);
      p[5] = packed(get(8801));
      p[6] = fe;
      p[7] = fn;
      return true;
    }
    case 9818: {  // American Polyconic
      d.projection = 7;
      p[4] = packed(longitude(8802));
      p[5] = packed(get(8801));
      p[6] = get(8806);
      p[7] = get(8807);
      return true;
    }
    default: break;
  }
  why = std::string("its projection method \"") + (mname ? mname : "?") + "\" has no definition here";
  return false;
}

// The prime meridian of a system, radians east of Greenwich.
bool prime_meridian_of(PJ_CONTEXT* ctx, PJ* crs, double& meridian, std::string& why) {
  Object pm(lib().proj_get_prime_meridian(ctx, crs));
  double longitude = 0, factor = 0;
  if (!pm || !lib().proj_prime_meridian_get_parameters(ctx, pm.get(), &longitude, &factor, nullptr)) {
    why = "its prime meridian cannot be read";
    return false;
  }
  meridian = longitude * factor;
  return true;
}

}  // namespace

bool prj_definition_of(const std::string& name, ProjectionDefinition& d, std::string& why, double* longitude_shift) {
  if (longitude_shift) *longitude_shift = 0;
  d = ProjectionDefinition();
  Context ctx = context(why);
  if (!ctx) return false;
  std::string text = name;
  if (text.rfind("+proj=", 0) == 0 && text.find("+type=crs") == std::string::npos) text += " +type=crs";
  Object crs(lib().proj_create(ctx.get(), text.c_str()));
  if (!crs) {
    why = "PROJ does not know it";
    return false;
  }
  // A coordinate system with heights keeps its horizontal part.
  if (lib().proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) crs.reset(lib().proj_crs_get_sub_crs(ctx.get(), crs.get(), 0));
  if (!crs) {
    why = "its horizontal part cannot be read";
    return false;
  }
  const PJ_TYPE type = lib().proj_get_type(crs.get());
  const bool geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
  if (!geographic && type != PJ_TYPE_PROJECTED_CRS) {
    why = "it is neither a geographic nor a projected coordinate system";
    return false;
  }
  double meridian = 0;
  if (!earth_of(ctx.get(), crs.get(), d, why) || !units_of(ctx.get(), crs.get(), geographic, d, why) ||
      !prime_meridian_of(ctx.get(), crs.get(), meridian, why))
    return false;
  // A definition's longitudes are Greenwich's: another prime meridian goes into the
  // conversion's longitudes, or, for geographic coordinates, into the coordinates themselves.
  if (geographic) {
    d.projection = 0;
    if (meridian != 0) {
      if (!longitude_shift) {
        why = "its prime meridian is not Greenwich";
        return false;
      }
      *longitude_shift = d.units == 4 ? meridian * kDegrees : meridian;
    }
    return true;
  }
  return conversion_of(ctx.get(), crs.get(), meridian, d, why);
}
