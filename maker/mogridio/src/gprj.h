// mogridio internals: the projection file of a grid being written and its coordinate system
// in the cells file.
#pragma once
#include <cstdint>
#include <string>

#include <tiffio.h>

namespace mogridio_impl {

constexpr size_t kMaxWkt = 1 << 20;

// What GIS tools are told of a grid's coordinate system.
struct GridCrs {
  int32_t model = 0;  // 0 none, 1 projected, 2 geographic
  int32_t epsg = 0;   // an EPSG code, or 0 for the WKT
  std::string wkt;
};

// Whether an EPSG code goes into the GeoTIFF keys (a short, not the user-defined 32767).
bool coded_crs(int32_t epsg);
// Writes the projection file into the directory of a grid being built, synced, named in the
// convention of the workspace of the grid's final path. False when it cannot.
bool put_projection_file(const std::string& dir, const std::string& final_path, const char* text, int64_t length);
// The projection-file step of a grid's completion: the coordinate system into the cells
// file's GeoTIFF keys (an EPSG code), or its WKT into the cells file's auxiliary file.
bool finish_projection(TIFF* tif, const GridCrs& crs, const std::string& dir);

}  // namespace mogridio_impl
