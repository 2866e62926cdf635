// The layer records, header, single-precision statistics and 8-bit access of cell layers.
#include "mogridio/layer.h"

#include <cstring>

#include "internal.h"
#include "mogridio/grid.h"
#include "mogridio/gread.h"

using namespace mogridio_impl;

// Serves layer queries by combining the open layer's facts, the stored header and the
// double-precision statistics into the forms callers want. Opening goes through the overload with
// separate outputs, whose handle then keys the facts and the access depth. HdrRead and StaGet take
// a layer name instead and need no open handle. Negative results from the calls beneath are passed
// on unchanged.
int32_t CellLyrOpen(const char* layer, const char* spec, int32_t mode, int32_t access,
                    int32_t record1[kLayerRecordWords], int32_t record2[kLayerRecordWords], double record3[6]) {
  if (!record1 || !record2 || !record3) return -1;
  int32_t type = 0;
  double box[4], cell[2];
  const int32_t h = CellLyrOpen(layer, spec, mode, access, &type, box, cell);
  if (h < 0) return h;
  LayerFacts f;
  layer_facts(h, f);
  // Words not assigned below must read as zero.
  std::memset(record1, 0, sizeof(int32_t) * kLayerRecordWords);
  std::memset(record2, 0, sizeof(int32_t) * kLayerRecordWords);
  record1[kLayerType] = type;
  record1[kLayerRows] = f.hdr.nrows;
  record1[kLayerColumns] = f.hdr.ncols;
  record2[kStorageTileWidth] = static_cast<int32_t>(f.tile_w);
  record2[kStorageTileHeight] = static_cast<int32_t>(f.tile_h);
  record2[kStorageTilesAcross] = static_cast<int32_t>(f.across);
  record2[kStorageTilesDown] = static_cast<int32_t>(f.down);
  record2[kStorageBits] = 32;
  record2[kStoragePlain] = f.compressed ? 0 : 1;
  // The third record holds the box in elements 0 to 3 and the cell width and height in 4 and 5.
  std::memcpy(record3, box, sizeof box);
  std::memcpy(record3 + 4, cell, sizeof cell);
  return h;
}

int32_t HdrRead(const char* layer, int32_t* type, double cellsize[2]) {
  std::string path;
  // A name that resolves to no grid gives -1, distinct from read_header's -2 and -3.
  if (!grid_path(layer, path)) return -1;
  GridHeader h;
  const int32_t st = read_header(path, h);
  if (st != 0) return st;
  if (type) *type = h.type;
  if (cellsize) {
    cellsize[0] = h.cell[0];
    cellsize[1] = h.cell[1];
  }
  return 0;
}

int32_t StaGet(const char* layer, float* minimum, float* maximum, float* mean, float* stdv) {
  double v[4] = {0, 0, 0, 0};
  const int32_t st = StaGetDbl(layer, &v[0], &v[1], &v[2], &v[3]);
  if (st < 0) return st;
  // Narrowing can round: 16777217 becomes 16777216.
  if (minimum) *minimum = static_cast<float>(v[0]);
  if (maximum) *maximum = static_cast<float>(v[1]);
  if (mean) *mean = static_cast<float>(v[2]);
  if (stdv) *stdv = static_cast<float>(v[3]);
  return 0;
}

int32_t CellLyr8BitAccessOK(int32_t handle) {
  LayerFacts f;
  if (!layer_facts(handle, f)) return 0;
  const GridHeader& h = f.hdr;
  // Judged from the header's statistics, without reading cells. The count test refuses a grid with
  // no data cells, whose minimum and maximum of 0 would otherwise pass.
  return h.type == kGridInteger && h.count > 0 && h.min >= 0 && h.max <= 255 ? 1 : 0;
}

int32_t CellLyrSetAccessDepth(int32_t handle, int32_t depth) {
  if (depth != 8 && depth != 32) return -1;
  // Only the narrowing to 8 bits depends on the values; going back to 32 needs just a good handle.
  if (depth == 8 && !CellLyr8BitAccessOK(handle)) return -1;
  return set_layer_depth(handle, depth) ? 0 : -1;
}

int32_t CellLyrAccessDepth(int32_t handle) {
  LayerFacts f;
  return layer_facts(handle, f) ? f.depth : -1;
}
