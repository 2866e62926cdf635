// ADRG answers: the kind of a file by its name, the size and transform hooks, the zone's
// reference latitude, packed angles, and the name rules of identification.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mobase/mes.h"
#include "projectsys/prj.h"
#include "raster_file.h"
#include "rasterfmt/adrg.h"

AdrgState adrg_state;

namespace {

constexpr double kDegToRad = 0.017453292519943;
constexpr double kSecondsPerTurn = 1296000;
constexpr int32_t kTile = 128;

// Reference latitudes (radians) of zones 0 to 9; zones 10 to 18 are those of 1 to 9, south.
constexpr double kZoneLatitude[10] = {0.0,
                                      0.40051672069074346,
                                      0.7177984420407237,
                                      0.9126082178192564,
                                      1.0528487426587028,
                                      1.1535617150458284,
                                      1.2236322323530107,
                                      1.2938527423834447,
                                      1.3643734000014698,
                                      1.5707963267948701};

void inform(const std::string& text) { informC(text.c_str(), -1); }

bool exists(const std::string& path) { return raster_file_exists(path.c_str()) != 0; }

}  // namespace

int32_t adrg_identify(const char* path) {
  const std::string p = path ? path : "";
  int32_t kind = -1;
  if (p.size() >= 4) {
    const std::string end = p.substr(p.size() - 4);
    if (end == ".CPH" || end == ".cph")
      kind = kAdrgCph;
    else if (end == ".IMG" || end == ".img")
      kind = kAdrgImage;
    else if (end == ".OVR" || end == ".ovr")
      kind = kAdrgOverview;
    else if (end[0] == '.' && (end[1] == 'L' || end[1] == 'l'))
      kind = kAdrgLegend;
  }
  adrg_state.kind = kind;
  return kind;
}

int32_t adrg_parse_dms(const char* text, double* degrees) {
  double packed = 0;
  if (!text || std::sscanf(text, "%lf", &packed) != 1) packed = 0;
  DMSRAD(packed);
  *degrees = packed / kDegToRad;
  return 0;
}

namespace {

// The kind and general information of a file for the answers, with their messages: the kind,
// or -1.
int32_t answer_general(const char* path, const char* unknown, AdrgGeneral* g) {
  const int32_t kind = adrg_identify(path);
  if (kind < 0) {
    inform(std::string(unknown) + (path ? path : ""));
    return -1;
  }
  if (adrg_read_general(path, g) != 1) {
    inform(std::string("Error in read general information data: ") + path);
    return -1;
  }
  return kind;
}

}  // namespace

int32_t adrg_size(const char* path, int32_t* rows, int32_t* cols) {
  AdrgGeneral g;
  if (answer_general(path, "Unable to identify image file ", &g) < 0) return -1;
  *rows = kTile * g.rows;
  *cols = kTile * g.cols;
  return 1;
}

int32_t adrg_transform(const char* path, ImageTransform* t) {
  AdrgGeneral g;
  const int32_t kind = answer_general(path, "Unable to identify image sub-type: ", &g);
  if (kind < 0 || kind == kAdrgCph || kind == kAdrgLegend) return -1;
  return adrg_general_transform(g, t);
}

int32_t adrg_general_transform(const AdrgGeneral& g, ImageTransform* t) {
  if (g.cols < 1 || g.rows < 1) return -1;
  double dx = g.x1 - g.x0;
  if (dx < 0) dx += kSecondsPerTurn;  // a far corner stated across the 180th meridian
  t->a = dx / (kTile * g.cols - 1);
  t->d = 0;
  t->b = 0;
  t->e = -(g.y0 - g.y1) / (kTile * g.rows - 1);
  t->c = g.x0;
  t->f = g.y0;
  return 1;
}

int32_t adrg_zone_latitude(double* latitude, int32_t* flag) {
  const int32_t z = adrg_state.zone;
  if (z < 0 || z > 18) {
    *latitude = 0;
    *flag = 0;
    return -1;
  }
  *latitude = z <= 9 ? kZoneLatitude[z] : -kZoneLatitude[z - 9];
  *flag = z == 9 || z == 18 ? 0 : 1;
  return 0;
}

bool adrg_image_has_gen(const std::string& path) {
  if (path.size() <= 6) return false;
  const std::string stem = path.substr(0, path.size() - 6);
  return exists(stem + "01.gen") || exists(stem + "01.GEN");
}

bool adrg_legend_name(const std::string& full) {
  const size_t n = full.size();
  if (n <= 15) return false;
  return full[n - 4] == '.' && (full[n - 3] == 'L' || full[n - 3] == 'l') && full[n - 2] == full[n - 15] &&
         full[n - 1] == full[n - 14];
}

int32_t adrg_probe(const std::string& path, const std::string& full, std::string& found) {
  found.clear();
  if (path.size() < 2) return -1;
  // The image with its extension, or the name itself, beside its general information file.
  const std::string stem = path.substr(0, path.size() - 2);
  const bool gen = exists(stem + "01.GEN") || exists(stem + "01.gen");
  for (const std::string& candidate : {path + ".img", path}) {
    if (gen && exists(candidate)) {
      found = candidate;
      return 1;
    }
  }
  for (const char* ext : {".cph", ".CPH", ".ovr", ".OVR"}) {
    if (exists(path + ext)) {
      found = path + ext;
      return 1;
    }
  }
  // A legend named by the last two characters of its directory.
  const size_t n = full.size();
  if (n > 11) {
    const std::string two = full.substr(n - 11, 2);
    for (const char* l : {".L", ".l"}) {
      if (exists(full + l + two)) {
        found = full + l + two;
        return 1;
      }
    }
  }
  return -1;
}
