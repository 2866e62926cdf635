// mogridio internals shared between its source files: names, the header, the cells file.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include <tiffio.h>

#include "tifflib.h"

namespace mogridio_impl {

// The cells file keeps its name in both file-name conventions; the header is "hdr.adf" (NEW)
// or "hdr" (PRE-7.0), named by the base library's naming service.
constexpr const char* kCellsFile = "cells.tif";
constexpr int32_t kMaxNameLength = 1023;       // a grid name in all
constexpr int32_t kMaxComponentLength = 128;   // its last component

// Resolves a grid name into its path: trailing blanks and slashes dropped, the last component
// lower-cased. False when the name names no grid (empty, too long, "." or "..").
bool grid_path(const char* name, std::string& path);
// Directory and last component of a resolved path ("." when there is no directory).
void split_path(const std::string& path, std::string& dir, std::string& base);
// The header file of the grid directory: the one it holds, "hdr.adf" or "hdr" ("" for none).
std::string header_file(const std::string& path);
// The header's name for a new grid at the path: in the convention of its workspace.
std::string new_header_name(const std::string& path);
// The projection file's name for a new grid at the path: in the convention of its workspace.
std::string new_projection_name(const std::string& path);
// A grid is a directory holding the header file.
bool is_grid(const std::string& path);
// Records the cause of a failure for the next error message (which file and why).
void set_cause(const std::string& text);
// Opens a regular file for reading, never waiting on a FIFO or a device; -1 when it cannot be
// opened or is no regular file (the cause is set).
int open_regular(const std::string& file);
// Removes a directory and what it holds; true when nothing is left.
bool remove_tree(const std::string& path);

// The grid header ("hdr.adf"), 128 bytes; layout in docs/formats.md.
struct GridHeader {
  int32_t type = 0;
  int32_t nrows = 0;
  int32_t ncols = 0;
  int32_t features = 0;
  double box[4] = {0, 0, 0, 0};   // xmin, ymin, xmax, ymax
  double cell[2] = {0, 0};        // width, height
  double nodata = 0.0;            // NODATA as stored in the cells
  int64_t count = 0;              // data cells
  double min = 0.0, max = 0.0, mean = 0.0, stdv = 0.0;
};
constexpr int32_t kHeaderSize = 128;
constexpr int32_t kHeaderVersion = 1;

// Status of reading a header: 0, -2 no such grid, -3 damaged.
int32_t read_header(const std::string& path, GridHeader& h);
bool write_header(const std::string& file, const GridHeader& h);
// Flushes a written file to the disk; false when that fails.
bool sync_file(const std::string& file);
// Header checks shared by reader and writer: true when every field is in range; else what is
// wrong ("a cell size that is not positive").
bool header_valid(const GridHeader& h);
std::string header_problem(const GridHeader& h);

// Opens a TIFF with the library's tags known and its messages kept (never printed).
TIFF* open_tiff(const std::string& file, const char* mode);
// The last libtiff message kept by open_tiff's handlers.
const std::string& tiff_message();
// A GeoTIFF key of one short value.
struct GeoKey {
  uint16_t id;
  uint16_t value;
};
// Sets GeoTIFF keys of one short value each in the key directory of a TIFF being written,
// beside the keys it has already (a key already there takes the new value).
bool set_geo_keys(TIFF* tif, std::initializer_list<GeoKey> keys);
// Writes the georeference and NODATA tags of a grid.
bool set_geo_tags(TIFF* tif, const GridHeader& h);

// What an open cell layer tells of itself (gread.cpp): its header, the tiling and compression
// of its cells file, the depth it is read at. False for a bad handle.
struct LayerFacts {
  GridHeader hdr;
  uint32_t tile_w = 0, tile_h = 0, across = 0, down = 0;
  bool compressed = false;
  int32_t depth = 32;
};
bool layer_facts(int32_t handle, LayerFacts& facts);
bool set_layer_depth(int32_t handle, int32_t depth);

}  // namespace mogridio_impl
