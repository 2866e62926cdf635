// Projection definitions as the coordinate systems of GIS tools, and back, through PROJ.
#include "projectsys/prjcrs.h"

#include <proj.h>
#include <proj_experimental.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "projectsys/prjsph.h"

namespace {

// PROJ objects and contexts released on every path.
struct ContextDeleter {
  void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
struct ObjectDeleter {
  void operator()(PJ* p) const { proj_destroy(p); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Object = std::unique_ptr<PJ, ObjectDeleter>;

Context context() {
  Context c(proj_context_create());
  // Messages of the library stay out of the command's output; failures are reported here.
  if (c) proj_log_level(c.get(), PJ_LOG_NONE);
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
    case 3: return " +ellps=GRS80 +towgs84=0,0,0";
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
  PJ_OBJ_LIST* list = proj_identify(ctx, crs, "EPSG", nullptr, &confidence);
  int32_t code = 0;
  if (list) {
    const int n = proj_list_get_count(list);
    for (int i = 0; i < n && code == 0; ++i) {
      Object candidate(proj_list_get(ctx, list, i));
      if (!candidate || confidence[i] < 50) continue;
      if (proj_is_equivalent_to_with_ctx(ctx, crs, candidate.get(), PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)) {
        const char* id = proj_get_id_code(candidate.get(), 0);
        if (id) code = std::atoi(id);
      }
    }
    proj_list_destroy(list);
  }
  proj_int_list_destroy(confidence);
  return code;
}

// A state plane zone from the EPSG conversions of the zones, NAD27 (10000 + zone) or NAD83
// (10030 + zone), on the datum's geographic system in the definition's units.
Object state_plane(PJ_CONTEXT* ctx, const ProjectionDefinition& d, std::string& why) {
  const int32_t fips = d.zone > 10000 ? d.zone - 10000 : d.zone;
  const bool nad83 = d.datum == 2 || d.datum == 12;
  if (!(d.datum == 1 || d.datum == 11 || nad83) || fips <= 0 || fips > 9999) {
    why = "a state plane zone needs its zone and the datum NAD27 or NAD83";
    return nullptr;
  }
  const std::string code = std::to_string(10000 + fips + (nad83 ? 30 : 0));
  Object conversion(proj_create_from_database(ctx, "EPSG", code.c_str(), PJ_CATEGORY_COORDINATE_OPERATION, 0, nullptr));
  // The conversions of the zones are named "<state> CS27 ..." and "SPCS83 ...".
  const char* name = conversion ? proj_get_name(conversion.get()) : nullptr;
  if (!name || !(nad83 ? std::strncmp(name, "SPCS83 ", 7) == 0 : std::strstr(name, " CS27 ") != nullptr)) {
    why = "the state plane zone " + std::to_string(fips) + " is not known to PROJ";
    return nullptr;
  }
  Object base(proj_create_from_database(ctx, "EPSG", nad83 ? "4269" : "4267", PJ_CATEGORY_CRS, 0, nullptr));
  const char* unit = "metre";
  double to_meter = 1.0;
  if (d.units == 1) {
    unit = "US survey foot";
    to_meter = 0.304800609601219;
  } else if (d.units == 7) {
    unit = "unit";
    to_meter = 1.0 / d.units_factor;
  }
  Object cs(proj_create_cartesian_2D_cs(ctx, PJ_CART2D_EASTING_NORTHING, unit, to_meter));
  if (!base || !cs) return nullptr;
  return Object(proj_create_projected_crs(ctx, name, base.get(), conversion.get(), cs.get()));
}

}  // namespace

bool prj_crs_of(const ProjectionDefinition& d, PrjCrs& crs, std::string& why) {
  crs = PrjCrs();
  if (d.flip == 1 || (d.quadrant != 1 && d.quadrant != 0) || d.xshift != 0 || d.yshift != 0) {
    why = "its coordinates are flipped, shifted or in another quadrant";
    return false;
  }
  Context ctx = context();
  if (!ctx) {
    why = "the PROJ library could not start";
    return false;
  }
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
    object.reset(proj_create(ctx.get(), (crs.proj + " +no_defs +type=crs").c_str()));
    if (!object) {
      why = "PROJ refused \"" + crs.proj + "\"";
      return false;
    }
  }
  crs.epsg = equivalent_epsg(ctx.get(), object.get());
  Object named;
  if (crs.epsg > 0) named.reset(proj_create_from_database(ctx.get(), "EPSG", std::to_string(crs.epsg).c_str(),
                                                            PJ_CATEGORY_CRS, 0, nullptr));
  PJ* shown = named ? named.get() : object.get();
  const char* wkt = proj_as_wkt(ctx.get(), shown, PJ_WKT2_2019, nullptr);
  if (!wkt) {
    why = "PROJ cannot write it as WKT";
    return false;
  }
  crs.wkt = wkt;
  if (crs.proj.empty()) {
    const char* p = proj_as_proj_string(ctx.get(), shown, PJ_PROJ_5, nullptr);
    crs.proj = p ? p : "";
  }
  return true;
}

namespace {

// A parameter of a conversion by its EPSG code, in SI units (radians, metres); false when the
// conversion has none.
bool parameter(PJ_CONTEXT* ctx, PJ* conversion, int code, double& value) {
  const int n = proj_coordoperation_get_param_count(ctx, conversion);
  for (int i = 0; i < n; ++i) {
    const char *name = nullptr, *auth = nullptr, *id = nullptr, *vs = nullptr, *un = nullptr, *ua = nullptr,
               *uc = nullptr, *cat = nullptr;
    double v = 0, factor = 1;
    if (!proj_coordoperation_get_param(ctx, conversion, i, &name, &auth, &id, &v, &vs, &factor, &un, &ua, &uc, &cat))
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
  Object geodetic(proj_crs_get_geodetic_crs(ctx, crs));
  Object datum(geodetic ? proj_crs_get_datum_forced(ctx, geodetic.get()) : nullptr);
  const char* code = datum ? proj_get_id_code(datum.get(), 0) : nullptr;
  const int32_t id = code ? std::atoi(code) : 0;
  if (id == 6326) {
    d.spheroid = -27;
    return true;
  }
  if (id == 6267) {
    d.datum = 1;
    return true;
  }
  if (id == 6269) {
    d.datum = 2;
    d.spheroid = -8;
    return true;
  }
  Object ellipsoid(proj_get_ellipsoid(ctx, crs));
  double a = 0, b = 0, rf = 0;
  int computed = 0;
  if (!ellipsoid || !proj_ellipsoid_get_parameters(ctx, ellipsoid.get(), &a, &b, &computed, &rf) || !(a > 0)) {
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
  Object cs(proj_crs_get_coordinate_system(ctx, crs));
  double factor = 0;
  const char *name = nullptr, *abbrev = nullptr, *direction = nullptr, *un = nullptr, *ua = nullptr, *uc = nullptr;
  if (!cs || !proj_cs_get_axis_info(ctx, cs.get(), 0, &name, &abbrev, &direction, &factor, &un, &ua, &uc)) {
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

bool conversion_of(PJ_CONTEXT* ctx, PJ* crs, ProjectionDefinition& d, std::string& why) {
  Object conversion(proj_crs_get_coordoperation(ctx, crs));
  const char *mname = nullptr, *mauth = nullptr, *mcode = nullptr;
  if (!conversion || !proj_coordoperation_get_method_info(ctx, conversion.get(), &mname, &mauth, &mcode)) {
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
  // Angles in radians to packed angles.
  auto packed = [](double rad) { return degrees_packed(rad * kDegrees); };
  double* p = d.p;
  switch (method) {
    case 9807: {  // Transverse Mercator
      const double lat0 = get(8801), lon0 = get(8802) * kDegrees, k = get(8805, 1), fe = get(8806), fn = get(8807);
      const double z = (lon0 + 183.0) / 6.0;
      if (lat0 == 0 && k == 0.9996 && fe == 500000 && fn == 0 && std::fabs(z - std::round(z)) < 1e-9 && z >= 1 && z <= 60) {
        d.projection = 1;
        d.zone = static_cast<int32_t>(std::round(z));
        return true;
      }
      d.projection = 9;
      p[2] = k;
      p[4] = packed(get(8802));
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
      p[4] = packed(get(8822));
      p[5] = packed(get(8821));
      p[6] = get(8826);
      p[7] = get(8827);
      return true;
    }
    case 9801: {  // Lambert Conic Conformal (1SP), with the scale 1 only
      if (get(8805, 1) != 1.0) break;
      d.projection = 4;
      p[2] = p[3] = p[5] = packed(get(8801));
      p[4] = packed(get(8802));
      p[6] = get(8806);
      p[7] = get(8807);
      return true;
    }
    case 9805:    // Mercator (variant B)
    case 9804: {  // Mercator (variant A), with the scale 1 only
      if (method == 9804 && (get(8805, 1) != 1.0 || get(8801) != 0)) break;
      d.projection = 5;
      p[4] = packed(get(8802));
      p[5] = method == 9805 ? packed(get(8823)) : 0.0;
      p[6] = get(8806);
      p[7] = get(8807);
      return true;
    }
    case 9829: {  // Polar Stereographic (variant B)
      d.projection = 6;
      p[4] = packed(get(8833));
      p[5] = packed(get(8832));
      p[6] = get(8806);
      p[7] = get(8807);
      return true;
    }
    case 9810: {  // Polar Stereographic (variant A): the universal polar grid, or a pole of scale 1
      const double lat0 = get(8801) * kDegrees, k = get(8805, 1), lon0 = get(8802), fe = get(8806), fn = get(8807);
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
      p[4] = packed(get(8802));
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

}  // namespace

bool prj_definition_of(const std::string& name, ProjectionDefinition& d, std::string& why) {
  d = ProjectionDefinition();
  Context ctx = context();
  if (!ctx) {
    why = "the PROJ library could not start";
    return false;
  }
  std::string text = name;
  if (text.rfind("+proj=", 0) == 0 && text.find("+type=crs") == std::string::npos) text += " +type=crs";
  Object crs(proj_create(ctx.get(), text.c_str()));
  if (!crs) {
    why = "PROJ does not know it";
    return false;
  }
  // A coordinate system with heights keeps its horizontal part.
  if (proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) crs.reset(proj_crs_get_sub_crs(ctx.get(), crs.get(), 0));
  if (!crs) {
    why = "its horizontal part cannot be read";
    return false;
  }
  const PJ_TYPE type = proj_get_type(crs.get());
  const bool geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
  if (!geographic && type != PJ_TYPE_PROJECTED_CRS) {
    why = "it is neither a geographic nor a projected coordinate system";
    return false;
  }
  if (!earth_of(ctx.get(), crs.get(), d, why) || !units_of(ctx.get(), crs.get(), geographic, d, why)) return false;
  if (geographic) {
    d.projection = 0;
    return true;
  }
  return conversion_of(ctx.get(), crs.get(), d, why);
}
