// mogridio internals: the projection file of a grid being written and its coordinate system
// in the cells file.
#pragma once
#include <cstdint>
#include <string>

#include <tiffio.h>

namespace mogridio_impl {

constexpr const char* kProjectionFile = "prj.adf";
// The longest WKT a citation key carries: GeoTIFF readers read citations into 2400 characters,
// "ESRI PE String = " included.
constexpr size_t kMaxCitationWkt = 2382;

// What GIS tools are told of a grid's coordinate system.
struct GridCrs {
  int32_t model = 0;  // 0 none, 1 projected, 2 geographic
  int32_t epsg = 0;   // an EPSG code, or 0 for the WKT
  std::string wkt;
};

// Writes the projection file into the directory of a grid being built. False when it cannot.
bool put_projection_file(const std::string& dir, const char* text, int64_t length);
// The projection-file step of a grid's completion: the coordinate system into the cells
// file's GeoTIFF keys, and the projection file (when there is one) on the disk.
bool finish_projection(TIFF* tif, const GridCrs& crs, const std::string& dir);

}  // namespace mogridio_impl
