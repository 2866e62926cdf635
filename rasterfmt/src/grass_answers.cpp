// The answers of the image questions for a GRASS map: colour map, compression, depth, size and
// transform, from its support files (a reclassed map answering for the map it renumbers).
#include <cstdio>
#include <string>

#include "bil_internal.h"
#include "grass_internal.h"
#include "raster_file.h"
#include "rasterfmt/grass.h"

namespace {

// The map whose cells are stored: the found name split (its location becoming the current
// one) and, for a reclassed map, the map it reclassifies, whose cell file must exist.
bool map_in_use(const char* path, std::string& name, std::string& mapset) {
  std::string location;
  if (grass_split_name(path, location, name, mapset) != 0) return false;
  grass_state.location = location;
  Reclass r;
  const int32_t type = grass_get_reclass(name.c_str(), mapset.c_str(), &r);
  if (type < 0) return false;
  if (type == 1) {
    name = r.name;
    mapset = r.mapset;
    if (!raster_file_exists(grassimpl::map_path("cell", name.c_str(), mapset.c_str()).c_str())) return false;
  }
  return true;
}

// The cell header of the map in use: of an integer format (1 to 4 bytes a cell) or
// floating-point (format -1).
bool header_in_use(const std::string& name, const std::string& mapset, CellHead* head) {
  return grass_get_cellhd(name.c_str(), mapset.c_str(), head) == 1 && head->format >= kGrassFloatFormat &&
         head->format <= 3;
}

// The file that holds the map's cells: cell/name, or fcell/name for a floating-point map.
rasterimpl::File cells_of(const std::string& name, const std::string& mapset, const CellHead& head, const char* mode) {
  const char* element = head.format == kGrassFloatFormat ? "fcell" : "cell";
  return rasterimpl::open_file(grassimpl::map_path(element, name.c_str(), mapset.c_str()), mode);
}

bool header_of_path(const char* path, CellHead* head) {
  if (grass_cellhd_of_path(path, head) == 1) return true;
  grassimpl::inform("Unable to read Grass header\n");
  return false;
}

}  // namespace

int32_t grass_float_bits(const char* name, const char* mapset) {
  const std::string path = grassimpl::map_path("cell_misc", (std::string(name ? name : "") + "/f_format").c_str(), mapset);
  const RasterText f = raster_open_text(path.c_str(), kGrassSmallFileBytes);
  if (!f) return -1;
  // "type: float" or "type: double" among "label: value" lines.
  std::string line;
  while (rasterimpl::read_line(f.get(), line, 1023)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string label = line.substr(0, colon);
    grass_strip(label);
    if (label != "type") continue;
    const auto value = bilimpl::words(std::string_view(line).substr(colon + 1), 1);
    if (value.size() == 1 && value[0] == "float") return 32;
    if (value.size() == 1 && value[0] == "double") return 64;
    return -1;
  }
  return -1;
}

int32_t grass_has_colormap(const char* path) {
  std::string name, mapset;
  CellHead head;
  if (!map_in_use(path, name, mapset) || !header_in_use(name, mapset, &head)) return -1;
  ColorTable table;
  const int32_t r = grass_read_colors(name.c_str(), mapset.c_str(), &table);
  return r > 0 ? 1 : r;
}

int32_t grass_compression(const char* path, std::string& method) {
  method.clear();
  std::string name, mapset;
  if (!map_in_use(path, name, mapset)) return -1;
  CellHead head;
  if (!header_in_use(name, mapset, &head)) return -1;
  rasterimpl::File cell = cells_of(name, mapset, head, "r");
  if (!cell) return -1;
  int32_t compressed = head.compressed;
  if (compressed < 0) {
    // Not recorded: the maps compressed before the indicator existed start so.
    unsigned char start[3];
    const bool old = std::fread(start, 1, 3, cell.get()) == 3 && start[0] == 0xFB && start[1] == 0xFF && start[2] == 0xFB;
    compressed = old ? -1 : 0;
  }
  switch (compressed) {
    case 0: return 0;
    case 1: method = "3.0 COMPRESSED"; return 1;
    case -1: method = "PRE 3.0 COMPRESSED"; return 1;
    default: return -1;
  }
}

int32_t grass_depth(const char* path, int32_t* bits) {
  std::string name, mapset;
  if (!map_in_use(path, name, mapset)) return -1;
  CellHead head;
  if (!header_in_use(name, mapset, &head) || !cells_of(name, mapset, head, "rb")) return -1;
  if (head.format == kGrassFloatFormat) {
    const int32_t b = grass_float_bits(name.c_str(), mapset.c_str());
    if (b < 0) return -1;
    *bits = b;
    return 1;
  }
  *bits = (head.format + 1) * 8;
  return 1;
}

int32_t grass_size(const char* path, int32_t* rows, int32_t* cols) {
  CellHead head;
  if (!header_of_path(path, &head)) return -1;
  *rows = head.rows;
  *cols = head.cols;
  return 1;
}

int32_t grass_transform(const char* path, ImageTransform* t) {
  CellHead head;
  if (!header_of_path(path, &head)) return -1;
  if (head.proj == 0) return -1;
  t->a = head.ew_res;
  t->d = 0;
  t->b = 0;
  t->e = -head.ns_res;
  t->c = head.west + head.ew_res / 2;
  t->f = head.north - head.ns_res / 2;
  return 1;
}
