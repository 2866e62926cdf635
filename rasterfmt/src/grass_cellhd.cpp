// GRASS cell headers: the file of a map (a reclass header names the map it reclassifies), the
// two-pass parser of the twelve labels and the region checks.
#include <cmath>
#include <cstdio>
#include <string>

#include "grass_internal.h"
#include "raster_file.h"
#include "rasterfmt/grass.h"

using grassimpl::Line;

namespace {

// Longest line of a cell header; a longer one makes the header invalid.
constexpr size_t kHeaderLine = 1023;
// Longest first line looked at for the reclass mark.
constexpr size_t kFirstLine = 127;

// The reason of the last header found invalid (diagnostics only).
struct CellhdBlock {
  const char* error = "";
};
CellhdBlock cellhd_block;

bool fail(const char* reason) {
  cellhd_block.error = reason;
  return false;
}

// One line of a header split into its label and value, both stripped; false without a colon.
bool label_value(const std::string& line, std::string& label, std::string& value) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  label = line.substr(0, colon);
  value = line.substr(colon + 1);
  grass_strip(label);
  grass_strip(value);
  return true;
}

// Blank lines and comment lines are passed over.
bool skipped(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

bool is(const std::string& label, const char* key) { return label.compare(0, 4, key) == 0; }

// The next line of a header that is not skipped: kRead with its label and value, kEnd, or
// false through `ok` for a line that is too long or has no colon.
Line next_entry(std::FILE* f, std::string& label, std::string& value, bool& ok, const char*& reason) {
  std::string line;
  for (;;) {
    const Line r = grassimpl::next_line(f, line, kHeaderLine);
    if (r == Line::kEnd) return r;
    if (r == Line::kTooLong) {
      ok = false;
      reason = "line too long";
      return r;
    }
    if (skipped(line)) continue;
    if (!label_value(line, label, value)) {
      ok = false;
      reason = "missing colon";
      return Line::kTooLong;
    }
    return Line::kRead;
  }
}

}  // namespace

const char* grass_cellhd_error() { return cellhd_block.error; }

bool read_cellhd(std::FILE* f, CellHead* h) {
  *h = CellHead{};
  std::rewind(f);
  std::string label, value;
  bool ok = true;
  const char* reason = "";

  // First pass: the projection and the zone, which the other values are read by.
  bool proj_set = false, zone_set = false;
  while (!(proj_set && zone_set)) {
    const Line r = next_entry(f, label, value, ok, reason);
    if (!ok) return fail(reason);
    if (r == Line::kEnd) break;
    for (auto [key, field, set] : {std::tuple{"proj", &h->proj, &proj_set}, std::tuple{"zone", &h->zone, &zone_set}}) {
      if (!is(label, key)) continue;
      if (*set) return fail(key[0] == 'p' ? "duplicate projection field" : "duplicate zone field");
      if (!grass_scan_int(value.c_str(), field)) return fail(key[0] == 'p' ? "invalid projection field" : "invalid zone field");
      *set = true;
    }
  }
  if (!proj_set) return fail("projection field missing");
  if (!zone_set) return fail("zone field missing");

  // Second pass: every other label once.
  std::rewind(f);
  enum { kNorth, kSouth, kEast, kWest, kCols, kRows, kEw, kNs, kFormat, kCompressed, kLabels };
  bool seen[kLabels] = {};
  static const char* const kKeys[kLabels] = {"nort", "sout", "east", "west", "cols",
                                             "rows", "e-w ", "n-s ", "form", "comp"};
  for (;;) {
    const Line r = next_entry(f, label, value, ok, reason);
    if (!ok) return fail(reason);
    if (r == Line::kEnd) break;
    if (is(label, "proj") || is(label, "zone")) continue;
    int k = 0;
    while (k < kLabels && !is(label, kKeys[k])) ++k;
    if (k == kLabels) return fail("unknown label");
    if (seen[k]) return fail("duplicate field");
    seen[k] = true;
    const char* v = value.c_str();
    bool good = false;
    switch (k) {
      case kNorth: good = grass_scan_northing(v, &h->north, h->proj); break;
      case kSouth: good = grass_scan_northing(v, &h->south, h->proj); break;
      case kEast: good = grass_scan_easting(v, &h->east, h->proj); break;
      case kWest: good = grass_scan_easting(v, &h->west, h->proj); break;
      case kCols: good = grass_scan_int(v, &h->cols) && h->cols > 0; break;
      case kRows: good = grass_scan_int(v, &h->rows) && h->rows > 0; break;
      case kEw: good = grass_scan_resolution(v, &h->ew_res, h->proj) && h->ew_res > 0; break;
      case kNs: good = grass_scan_resolution(v, &h->ns_res, h->proj) && h->ns_res > 0; break;
      case kFormat: good = grass_scan_int(v, &h->format); break;
      case kCompressed: good = grass_scan_int(v, &h->compressed); break;
    }
    if (!good) return fail("invalid value");
  }
  if (!seen[kNorth]) return fail("north field missing");
  if (!seen[kSouth]) return fail("south field missing");
  if (!seen[kWest]) return fail("west field missing");
  if (!seen[kEast]) return fail("east field missing");
  if (!seen[kCols] && !seen[kEw]) return fail("cols field missing");
  if (!seen[kRows] && !seen[kNs]) return fail("rows field missing");
  return grass_adjust_cellhd(h, seen[kRows], seen[kCols]);
}

bool grass_adjust_cellhd(CellHead* h, bool rows_given, bool cols_given) {
  for (double v : {h->north, h->south, h->east, h->west, h->ew_res, h->ns_res})
    if (!std::isfinite(v) || std::fabs(v) > kGrassCoordMax) return fail("Invalid coordinates");
  if (rows_given) {
    if (h->rows <= 0) return fail("Illegal row value");
  } else if (h->ns_res <= 0) {
    return fail("Illegal n-s resolution value");
  }
  if (cols_given) {
    if (h->cols <= 0) return fail("Illegal col value");
  } else if (h->ew_res <= 0) {
    return fail("Illegal e-w resolution value");
  }
  if (h->proj == kGrassLatLon) {
    if (h->north > 90) return fail("Illegal latitude for North");
    if (h->south < -90) return fail("Illegal latitude for South");
    // East comes after west: whole turns added at once, then the last step.
    if (h->east <= h->west) h->east += 360 * std::floor((h->west - h->east) / 360);
    while (h->east <= h->west) h->east += 360;
  }
  if (h->north <= h->south)
    return fail(h->proj == kGrassLatLon ? "North must be north of South" : "North must be larger than South");
  if (h->east <= h->west) return fail("East must be larger than West");
  // Rows or columns from the resolution, held to what the fields and a region can hold.
  auto count = [](double extent, double res, int32_t& out) {
    const double n = std::floor((extent + res / 2) / res);
    if (!(n <= INT32_MAX)) return false;
    out = n < 1 ? 1 : static_cast<int32_t>(n);
    return true;
  };
  if (!rows_given && !count(h->north - h->south, h->ns_res, h->rows)) return fail("Invalid coordinates");
  if (!cols_given && !count(h->east - h->west, h->ew_res, h->cols)) return fail("Invalid coordinates");
  if (h->rows < 0 || h->cols < 0) return fail("Invalid coordinates");
  if (static_cast<int64_t>(h->rows) * h->cols > kGrassMaxCells) return fail("Too many cells");
  h->ns_res = (h->north - h->south) / h->rows;
  h->ew_res = (h->east - h->west) / h->cols;
  return true;
}

namespace grassimpl {

namespace {

// A name or mapset that stays inside its directory.
bool plain_name(const std::string& word) {
  return !word.empty() && word.size() <= kGrassNameMax && word.find('/') == std::string::npos && word != "." &&
         word != "..";
}

}  // namespace

bool reclass_labels(std::FILE* f, std::string& name, std::string& mapset) {
  // GRASS names a map of another mapset as map@mapset; the mapset line then names the same one.
  std::string qualifier;
  for (int k = 0; k < 2; ++k) {
    std::string line;
    if (next_line(f, line, kHeaderLine) != Line::kRead) return false;
    // label up to the colon (at least one character), value the first word after it
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string label = line.substr(0, colon);
    const size_t from = line.find_first_not_of(" \t\v\f\r", colon + 1);
    if (from == std::string::npos) return false;
    std::string word = line.substr(from, line.find_first_of(" \t\v\f\r", from) - from);
    if (label.compare(0, 4, "maps") == 0) {
      if (!plain_name(word) || word.find('@') != std::string::npos) return false;
      mapset = word;
    } else if (label.compare(0, 4, "name") == 0) {
      const size_t at = word.rfind('@');
      if (at != std::string::npos) {
        qualifier = word.substr(at + 1);
        word.resize(at);
        if (!plain_name(qualifier) || qualifier.find('@') != std::string::npos) return false;
      }
      if (!plain_name(word) || word.find('@') != std::string::npos) return false;
      name = word;
    } else {
      return false;
    }
  }
  return qualifier.empty() || qualifier == mapset;
}

bool reclass_mark(const std::string& first) { return first.compare(0, 6, "reclas") == 0; }

}  // namespace grassimpl

int32_t grass_cellhd_file(std::string& name, std::string& mapset, CellHead* head) {
  *head = CellHead{};
  const std::string path = grassimpl::map_path("cellhd", name.c_str(), mapset.c_str());
  const RasterText f = raster_open_text(path.c_str(), kGrassSupportBytes);
  // A file that is there and cannot be read (not a regular file, too large) is invalid.
  if (!f) return raster_file_exists(path.c_str()) ? -1 : -2;
  std::string first;
  if (grassimpl::next_line(f.get(), first, kFirstLine) == Line::kEnd) return -1;
  if (grassimpl::reclass_mark(first)) return grassimpl::reclass_labels(f.get(), name, mapset) ? -4 : -3;
  return read_cellhd(f.get(), head) ? 0 : -1;
}

int32_t grass_get_cellhd(const char* name, const char* mapset, CellHead* head) {
  std::string n = name ? name : "", m = mapset ? mapset : "";
  int32_t r = grass_cellhd_file(n, m, head);
  if (r == -4) r = grass_cellhd_file(n, m, head);
  if (r == 0) return 1;
  const char* reason = r == -4 ? "illegal reclass" : r == -3 ? "invalid reclass" : r == -2 ? "missing" : "invalid";
  grassimpl::inform(std::string("cell header for [") + (name ? name : "") + "] in mapset [" + (mapset ? mapset : "") +
                    "] " + reason);
  return -1;
}

int32_t grass_cellhd_of_path(const char* path, CellHead* head) {
  std::string location, name, mapset;
  if (grass_split_name(path, location, name, mapset) != 0) {
    grassimpl::inform(std::string("Invalid format for GRASS name: ") + (path ? path : "") + "\n");
    return -1;
  }
  grass_state.location = location;
  return grass_get_cellhd(name.c_str(), mapset.c_str(), head);
}
