// ADRG description files: the records of the general information, source graphic and
// transmittal header files that describe a file, its general information and its tile index map.
#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mobase/mes.h"
#include "projectsys/prj.h"
#include "raster_file.h"
#include "rasterfmt/adrg.h"

namespace {

constexpr double kDegToRad = 0.017453292519943;
constexpr double kSecondsPerTurn = 1296000;         // seconds of a degree in 360 degrees
constexpr double kMetresPerDegree = 111217.77777777778;
constexpr double kPolarTurn = 40038400;             // metres of the polar pixel counts
constexpr int32_t kTile = 128;
constexpr int32_t kPolarNorth = 9, kPolarSouth = 18, kLastZone = 18;
constexpr size_t kTileEntry = 5;

// Where the fields of a record describing a georeferenced file stand in its field area.
struct Layout {
  size_t name, name_width, zone, ew, ns, lon, lat, rows, cols, flag, tile_map;
};
constexpr size_t kNone = std::string::npos;
constexpr Layout kImageRecord = {10, 8, 128, 136, 144, 152, 163, 262, 265, 297, 345};
constexpr Layout kOverviewRecord = {10, 8, kNone, 20, 28, 36, 47, 82, 85, 117, 165};
// The legend records of the source graphic file.
constexpr size_t kLegendRows = 40, kLegendCols = 43, kLegendName = 63, kLegendNameWidth = 12, kLegendFlag = 75,
                 kLegendTileMap = 123;
// The tiles of a .CPH file in the fourth record of the transmittal header file.
constexpr size_t kThfRows = 726, kThfCols = 729;
// The record count of a data set record.
constexpr size_t kCount = 10;

std::string entry_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The lower-case name when it exists, else the upper-case one.
std::string either(const std::string& lower, const std::string& upper) {
  return raster_file_exists(lower.c_str()) ? lower : upper;
}

void inform(const std::string& text) { informC(text.c_str(), -1); }

void cannot_open(const char* what, const std::string& path) {
  inform(std::string("Can not open ") + what + " file: " + path + ": " + std::strerror(errno));
}

// ---- Fields of a field area, each inside it ----------------------------------------------------
bool field_text(const std::string& area, size_t at, size_t width, std::string& out) {
  if (at > area.size() || width > area.size() - at) return false;
  out = area.substr(at, width);
  return true;
}

// A whole number written in the field (leading blanks allowed).
bool field_int(const std::string& area, size_t at, size_t width, int32_t& v) {
  std::string s;
  if (!field_text(area, at, width, s)) return false;
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  return true;
}

bool field_real(const std::string& area, size_t at, size_t width, double& v) {
  std::string s;
  if (!field_text(area, at, width, s)) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end != s.c_str() && std::isfinite(v);
}

// A packed angle (degrees x 10000 + minutes x 100 + seconds) as decimal degrees.
bool field_dms(const std::string& area, size_t at, size_t width, double& degrees) {
  double packed = 0;
  if (!field_real(area, at, width, packed)) return false;
  DMSRAD(packed);
  degrees = packed / kDegToRad;
  return std::isfinite(degrees);
}

bool tiles_in_range(int32_t rows, int32_t cols) {
  return rows >= 1 && rows <= kAdrgMaxTiles && cols >= 1 && cols <= kAdrgMaxTiles;
}

// The tile index map at `at`: rows x cols entries of five digits.
bool field_tile_map(const std::string& area, size_t at, int32_t* map, int32_t rows, int32_t cols) {
  if (!map || !tiles_in_range(rows, cols)) return false;
  const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  if (at > area.size() || n * kTileEntry > area.size() - at) return false;
  for (size_t k = 0; k < n; ++k)
    if (!field_int(area, at + k * kTileEntry, kTileEntry, map[k])) return false;
  return true;
}

// ---- The records describing a file -----------------------------------------------------------
enum class Found { kRecord, kNoFile, kNoRecord, kMismatch };

// The general information file of an image or overview.
std::string gen_path(const std::string& path) {
  if (path.size() < 6) return {};
  const std::string stem = path.substr(0, path.size() - 6);
  return either(stem + "01.gen", stem + "01.GEN");
}

// The record of the general information file describing the image (or the overview).
Found gen_record(const std::string& path, bool overview, std::string& area) {
  const std::string gen = gen_path(path);
  rasterimpl::File f = rasterimpl::open_file(gen, "rb");
  if (!f) {
    cannot_open(".GEN", gen);
    return Found::kNoFile;
  }
  std::string data_set, name;
  if (iso8211_skip_record(f.get()) != 0 || !iso8211_read_field_area(f.get(), data_set)) return Found::kNoRecord;
  const std::string entry = entry_name(path);
  if (overview) {
    if (!iso8211_read_field_area(f.get(), area)) return Found::kNoRecord;
    if (!field_text(area, kOverviewRecord.name, kOverviewRecord.name_width, name) ||
        strcasecmp((name + ".OVR").c_str(), entry.c_str()) != 0) {
      inform("No match in image .OVR data file: " + gen);
      return Found::kMismatch;
    }
    return Found::kRecord;
  }
  int32_t count = 0;
  if (!field_int(data_set, kCount, 2, count)) count = 0;
  if (iso8211_skip_record(f.get()) != 0) return Found::kNoRecord;
  for (int32_t k = 0; k < count; ++k) {
    if (!iso8211_read_field_area(f.get(), area)) return Found::kNoRecord;
    if (field_text(area, kImageRecord.name, kImageRecord.name_width, name) &&
        strcasecmp((name + ".IMG").c_str(), entry.c_str()) == 0)
      return Found::kRecord;
  }
  return Found::kNoRecord;
}

// The source graphic file of a legend: in its directory, named by the last 8 characters of
// that directory's name.
std::string sou_path(const std::string& path) {
  if (path.size() < 21) return {};
  const std::string dir = path.substr(0, path.size() - kLegendNameWidth);
  const std::string stem = dir + path.substr(path.size() - 21, 8);
  return either(stem + ".sou", stem + ".SOU");
}

// The legend record of the source graphic file that names the legend.
Found sou_record(const std::string& path, std::string& area) {
  const std::string sou = sou_path(path);
  if (sou.empty()) return Found::kNoFile;
  rasterimpl::File f = rasterimpl::open_file(sou, "rb");
  if (!f) return Found::kNoFile;
  // The data set record's coordinate list (from 402) is passed over with the record.
  std::string data_set, name;
  if (iso8211_skip_record(f.get()) != 0 || !iso8211_read_field_area(f.get(), data_set)) return Found::kNoRecord;
  int32_t count = 0;
  if (!field_int(data_set, kCount, 2, count)) count = 0;
  const std::string entry = entry_name(path);
  for (int32_t k = 0; k < count; ++k) {
    if (!iso8211_read_field_area(f.get(), area)) return Found::kNoRecord;
    if (field_text(area, kLegendName, kLegendNameWidth, name) && strcasecmp(name.c_str(), entry.c_str()) == 0)
      return Found::kRecord;
  }
  return Found::kNoRecord;
}

// The fourth record of the transmittal header file beside a .CPH file.
Found thf_record(const std::string& path, std::string& area) {
  const std::string dir = directory_of(path);
  const std::string thf = either(dir + "transh01.thf", dir + "TRANSH01.THF");
  rasterimpl::File f = rasterimpl::open_file(thf, "rb");
  if (!f) {
    cannot_open(".THF", thf);
    return Found::kNoFile;
  }
  for (int k = 0; k < 3; ++k)
    if (iso8211_skip_record(f.get()) != 0) return Found::kNoRecord;
  return iso8211_read_field_area(f.get(), area) ? Found::kRecord : Found::kNoRecord;
}

// ---- Georeference ------------------------------------------------------------------------------
// The corners of a georeferenced record; the zone of a polar origin (9 north, 18 south), else 0.
bool georeference(const std::string& area, const Layout& at, AdrgGeneral* g, int32_t& polar) {
  double ew = 0, ns = 0, lon = 0, lat = 0;
  int32_t rows = 0, cols = 0;
  std::string flag;
  if (!field_real(area, at.ew, 8, ew) || !field_real(area, at.ns, 8, ns) || !field_dms(area, at.lon, 11, lon) ||
      !field_dms(area, at.lat, 10, lat) || !field_int(area, at.rows, 3, rows) || !field_int(area, at.cols, 3, cols) ||
      !field_text(area, at.flag, 1, flag))
    return false;
  if (!(ew > 0) || !(ns > 0) || !tiles_in_range(rows, cols)) return false;
  const double across = kTile * cols - 1, down = kTile * rows - 1;
  AdrgGeneral out;
  polar = 0;
  if (lat >= -80 && lat <= 80) {
    out.x0 = lon * 3600;
    out.y0 = lat * 3600;
    out.x1 = out.x0 + across * kSecondsPerTurn / ew;
    out.y1 = out.y0 - down * kSecondsPerTurn / ns;
  } else {
    const double r = (lat > 80 ? 90 - lat : 90 + lat) * kMetresPerDegree;
    out.x0 = r * std::sin(lon * kDegToRad);
    out.y0 = (lat > 80 ? -r : r) * std::cos(lon * kDegToRad);
    out.x1 = out.x0 + across * kPolarTurn / ns;
    out.y1 = out.y0 - down * kPolarTurn / ns;
    polar = lat > 80 ? kPolarNorth : kPolarSouth;
  }
  out.rows = rows;
  out.cols = cols;
  out.tile_map = flag == "Y" ? 1 : 0;
  *g = out;
  return true;
}

}  // namespace

int32_t adrg_image_general(const char* path, AdrgGeneral* g) {
  std::string area;
  if (!path || gen_record(path, false, area) != Found::kRecord) return -1;
  int32_t zone = -1, polar = 0;
  if (!field_int(area, kImageRecord.zone, 2, zone) || zone > kLastZone) return -1;
  if (!georeference(area, kImageRecord, g, polar)) return -1;
  adrg_state.zone = zone;
  return 1;
}

int32_t adrg_overview_general(const char* path, AdrgGeneral* g) {
  std::string area;
  int32_t polar = 0;
  if (!path || gen_record(path, true, area) != Found::kRecord || !georeference(area, kOverviewRecord, g, polar))
    return -1;
  if (polar) adrg_state.zone = polar;
  return 1;
}

int32_t adrg_legend_general(const char* path, AdrgGeneral* g) {
  std::string area, flag;
  if (!path || sou_record(path, area) != Found::kRecord) return -1;
  AdrgGeneral out;
  if (!field_int(area, kLegendRows, 3, out.rows) || !field_int(area, kLegendCols, 3, out.cols) ||
      !field_text(area, kLegendFlag, 1, flag) || !tiles_in_range(out.rows, out.cols))
    return -1;
  out.tile_map = flag == "Y" ? 1 : 0;
  *g = out;
  return 1;
}

int32_t adrg_cph_general(const char* path, AdrgGeneral* g) {
  std::string area;
  if (!path || thf_record(path, area) != Found::kRecord) return -1;
  AdrgGeneral out;
  if (!field_int(area, kThfRows, 3, out.rows) || !field_int(area, kThfCols, 3, out.cols) ||
      !tiles_in_range(out.rows, out.cols))
    return -1;
  *g = out;
  return 1;
}

int32_t adrg_read_general(const char* path, AdrgGeneral* g) {
  switch (adrg_identify(path)) {
    case kAdrgCph: return adrg_cph_general(path, g) == 1 ? 1 : -1;
    case kAdrgImage: return adrg_image_general(path, g) == 1 ? 1 : -1;
    case kAdrgOverview: return adrg_overview_general(path, g) == 1 ? 1 : -1;
    case kAdrgLegend: return adrg_legend_general(path, g) == 1 ? 1 : -1;
    default: return -1;
  }
}

int32_t adrg_image_tile_map(const char* path, int32_t* map, int32_t rows, int32_t cols) {
  std::string area;
  const bool found = path && gen_record(path, false, area) == Found::kRecord;
  return found && field_tile_map(area, kImageRecord.tile_map, map, rows, cols) ? 1 : -1;
}

int32_t adrg_overview_tile_map(const char* path, int32_t* map, int32_t rows, int32_t cols) {
  std::string area;
  const bool found = path && gen_record(path, true, area) == Found::kRecord;
  return found && field_tile_map(area, kOverviewRecord.tile_map, map, rows, cols) ? 1 : -1;
}

int32_t adrg_legend_tile_map(const char* path, int32_t* map, int32_t rows, int32_t cols) {
  std::string area;
  const bool found = path && sou_record(path, area) == Found::kRecord;
  return found && field_tile_map(area, kLegendTileMap, map, rows, cols) ? 1 : -1;
}

int32_t adrg_read_tile_map(const char* path, int32_t* map, int32_t rows, int32_t cols) {
  switch (adrg_identify(path)) {
    case kAdrgCph:
      inform(std::string("No TIM for .CPH file: ") + path);
      return -1;
    case kAdrgImage: return adrg_image_tile_map(path, map, rows, cols);
    case kAdrgOverview: return adrg_overview_tile_map(path, map, rows, cols);
    case kAdrgLegend: return adrg_legend_tile_map(path, map, rows, cols);
    default: return -1;
  }
}
