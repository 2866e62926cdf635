// zemfix: the coordinate systems of GeoJSON files as projection files of coverages, and back.
#include <cstdlib>

#include "internal.h"
#include "json.h"
#include "mobase/lun.h"
#include "mobase/prjsvc.h"
#include "projectsys/prjcrs.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

// The projection file of a dataset of the workspace.
std::string projection_file(const std::string& workspace, const std::string& name) {
  Ftext<1024> path;
  int32_t st = 0;
  const int32_t selector = 0;
  // The name is lowered just as from_geojson() lowers a coverage's name, so either spelling leads
  // to the same path.
  PRJPTH(Fstr(workspace + "/" + lower(name)), path, selector, st);
  if (st != 0) throw Error("the projection file of " + name + " has a name that is too long");
  return std::string(path.trim());
}

}  // namespace

// An absent or null "crs" gives "", while one in a form not handled here throws, so a coordinate
// system is not dropped silently.
std::string geojson_crs(const std::string& text, const std::string& file) {
  Json root = parse_json(text, file);
  const Json* crs = root.type == Json::kObject ? root.member("crs") : nullptr;
  if (!crs || crs->type == Json::kNull) return std::string();
  const Json* type = crs->type == Json::kObject ? crs->member("type") : nullptr;
  const Json* props = crs->type == Json::kObject ? crs->member("properties") : nullptr;
  if (type && type->type == Json::kString && props && props->type == Json::kObject) {
    const Json* name = props->member("name");
    if (type->text == "name" && name && name->type == Json::kString) return name->text;
    // The older form names an EPSG code.
    const Json* code = props->member("code");
    // The number's text is appended directly: code 32633 gives "EPSG:32633".
    if (type->text == "EPSG" && code && code->type == Json::kNumber) return "EPSG:" + code->text;
  }
  throw Error(where(file, crs->line) + "a \"crs\" is {\"type\": \"name\", \"properties\": {\"name\": ...}}");
}

// Besides the returned text, the shift is set by prj_definition_of(); the caller has to pass it to
// shift_longitudes() for coordinates and definition to agree.
std::string projection_text(const std::string& crs, double& longitude_shift) {
  ProjectionDefinition d;
  std::string why, text;
  if (!prj_definition_of(crs, d, why, &longitude_shift))
    throw Error("the coordinate system " + crs + " has no projection definition: " + why);
  int32_t st = 0;
  prj_definition_text(d, text, st);
  if (st != 0) throw Error("the projection definition of " + crs + " cannot be written");
  return text;
}

// Changes the coverage in place, so a second call adds the shift again. Only x values move: even
// positions in the point lists, and elements 0 and 2 of boxes and BND. Attribute tables are left
// as they are.
void shift_longitudes(Coverage& c, double shift) {
  if (shift == 0) return;
  for (Arc& a : c.arcs)
    for (size_t i = 0; i < a.xy.size(); i += 2) a.xy[i] += shift;
  for (Label& l : c.labels) l.r[0] += shift;
  for (Polygon& p : c.polygons)
    for (Ring& r : p.rings)
      for (size_t i = 0; i < r.xy.size(); i += 2) r.xy[i] += shift;
  for (Pal& p : c.pals) {
    p.box[0] += shift;
    p.box[2] += shift;
  }
  for (Tic& t : c.tics) t.x += shift;
  if (c.bnd) {
    (*c.bnd)[0] += shift;
    (*c.bnd)[2] += shift;
  }
}

void write_projection(const std::string& workspace, const std::string& cover, const std::string& text) {
  if (!prj_write_text(projection_file(workspace, cover), text)) throw Error("cannot write the projection file of " + cover);
}

std::string projection_crs(const std::string& workspace, const std::string& name, std::string& warning) {
  // Clearing first keeps a warning from an earlier call from being taken for this one. An empty
  // result with an empty warning means there is no projection file.
  warning.clear();
  const std::string path = projection_file(workspace, name);
  // Zero means the file is there; starting from -1 makes the default answer "absent".
  int32_t exists = -1;
  AEXIST(Fstr(path), exists);
  if (exists != 0) return std::string();
  ProjectionDefinition d;
  int32_t st = 0;
  prj_parse_file(path, d, st);
  if (st != 0) {
    warning = "the projection file " + path + " cannot be read as a definition";
    return std::string();
  }
  PrjCrs crs;
  std::string why;
  if (!prj_crs_of(d, crs, why)) {
    warning = "the projection of " + path + " cannot be told to GIS tools: " + why;
    return std::string();
  }
  // The EPSG number is preferred over WKT: 32633 gives "urn:ogc:def:crs:EPSG::32633". Either form
  // can be passed to to_geojson() as its crs.
  return crs.epsg > 0 ? "urn:ogc:def:crs:EPSG::" + std::to_string(crs.epsg) : crs.wkt;
}

}  // namespace zemfix
