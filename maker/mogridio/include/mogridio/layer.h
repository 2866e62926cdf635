// mogridio: the layer records, header, single-precision statistics and 8-bit access of cell
// layers, as the image answers ask them.
//
//   h = CellLyrOpen(name, "VALUE", 1, 1, record1, record2, record3);   negative = failure
//   record2[kStoragePlain] == 0: the layer's cells file holds compressed tiles
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Words in each of the two integer records.
constexpr int32_t kLayerRecordWords = 8;
// Record 1: the layer.
constexpr int32_t kLayerType = 0;     // 1 integer, 2 float
constexpr int32_t kLayerRows = 1;
constexpr int32_t kLayerColumns = 2;
// Record 2: the storage of the cells file.
constexpr int32_t kStorageTileWidth = 0;
constexpr int32_t kStorageTileHeight = 1;
constexpr int32_t kStorageTilesAcross = 2;
constexpr int32_t kStorageTilesDown = 3;
constexpr int32_t kStorageBits = 4;
constexpr int32_t kStoragePlain = 5;  // 1 plain tiles, 0 compressed

// Opens a cell layer as CellLyrOpen of gread.h does, filling the records: record 3 holds the
// box (xmin, ymin, xmax, ymax) and the cell size (width, height). The handle, or negative.
MO_EXPORT int32_t CellLyrOpen(const char* layer, const char* spec, int32_t mode, int32_t access,
                              int32_t record1[kLayerRecordWords], int32_t record2[kLayerRecordWords],
                              double record3[6]);
// The type and cell size of a grid from its header: 0, or negative as CellLyrOpen.
MO_EXPORT int32_t HdrRead(const char* layer, int32_t* type, double cellsize[2]);
// The grid's statistics in single precision: 0, or negative as StaGetDbl.
MO_EXPORT int32_t StaGet(const char* layer, float* minimum, float* maximum, float* mean, float* stdv);
// 1 when every value of an open layer fits 8 bits (an integer grid of values 0 to 255), else 0.
MO_EXPORT int32_t CellLyr8BitAccessOK(int32_t handle);
// Sets the depth (8 or 32) an open layer is read at: 0, or -1 (a bad handle or depth, or 8 for
// a layer whose values do not fit).
MO_EXPORT int32_t CellLyrSetAccessDepth(int32_t handle, int32_t depth);
// The depth an open layer is read at (32 unless set), or -1 for a bad handle.
MO_EXPORT int32_t CellLyrAccessDepth(int32_t handle);
