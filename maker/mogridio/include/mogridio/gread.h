// mogridio: reading grids through a window: cell layers, the window, rows, statistics.
//
//   GridIOInit();
//   ParseEvalueExp(name, layer, cap, spec, cap);       layer = the grid, spec = "VALUE"
//   if (CellLyrExists(layer) < 0) ... absent
//   h = CellLyrOpen(layer, spec, 1, 1, &type, box, cell);   negative = failure
//   BndCellRead(layer, window);                        the grid's own box as a window
//   WindowSet(window, cell, window);                   the window actually used
//   for r in 0 .. WindowRows()-1: GetWindowRow(h, r, row);   WindowCols() values per row
//   CellLyrClose(h);
//
// The window is one for the whole process, shared by every open layer. Its rows and columns
// are (ymax - ymin) / height and (xmax - xmin) / width rounded to the nearest integer (at
// least 1); the window used keeps its upper-left corner (xmin, ymax). Each window cell takes
// the value of the grid cell that contains the window cell's centre; a centre outside the grid
// gives NODATA. Integer NODATA reads as kGridNodataInt, float NODATA as MISSINGFLOAT (grid.h).
// Rows may be read in any order and more than once.
//
// Names are grid names as in grid.h. Damaged grids give negative statuses, never a crash: a
// bad header (magic word, version, size, a field out of range) fails CellLyrOpen, BndCellRead
// and the statistics; cells that are not a tiled TIFF of the header's size and type fail
// CellLyrOpen; cell data that does not decode fails GetWindowRow.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Initialise the read side (idempotent).
MO_EXPORT void GridIOInit();
// Splits a grid name into the layer (the grid name itself, without trailing blanks) and the
// layer item ("VALUE", the one item of every grid), each cut to cap - 1 characters.
// Returns 0, or -1 when the name is empty or does not fit the buffers.
MO_EXPORT int32_t ParseEvalueExp(const char* name, char* layer, int32_t layer_cap, char* spec,
                                 int32_t spec_cap);
// 1 when the layer's grid exists, -1 when it does not.
MO_EXPORT int32_t CellLyrExists(const char* layer);
// Opens a cell layer for reading. spec "VALUE" (any case) or empty; mode 1 (read); access is
// not used (rows). Gives the type (1 integer, 2 float), the grid's box (xmin, ymin, xmax, ymax)
// and cell size (width, height). Returns a handle > 0, or negative: -1 bad arguments, -2 no
// such grid, -3 damaged grid, -4 too many open layers.
MO_EXPORT int32_t CellLyrOpen(const char* layer, const char* spec, int32_t mode, int32_t access,
                              int32_t* type, double box[4], double cellsize[2]);
// The grid's own box into window (xmin, ymin, xmax, ymax). 0, or negative as CellLyrOpen.
MO_EXPORT int32_t BndCellRead(const char* layer, double window[4]);
// Sets the window over the box with the cell size (width, height); the window used goes into
// box_out (may be the same array as window). Returns 0, or -1 when the box is empty or not
// finite, a cell size is not positive, or the window would have more than 2147483647 rows or
// columns (the window then stays as it was).
MO_EXPORT int32_t WindowSet(const double window[4], const double cellsize[2], double box_out[4]);
// Rows and columns of the current window (0 when none is set).
MO_EXPORT int32_t WindowRows();
MO_EXPORT int32_t WindowCols();
// Reads window row `row` (0 = top) into buffer: WindowCols() values of 4 bytes, int32_t or
// float by the layer's type. Returns 0, or -1 bad handle, no window or row out of range, -3 a
// read error (damaged cells).
MO_EXPORT int32_t GetWindowRow(int32_t handle, int32_t row, void* buffer);
// Closes a cell layer. 0, or -1 for a bad handle.
MO_EXPORT int32_t CellLyrClose(int32_t handle);
// The grid's statistics over its data cells (from its header). Returns 0; -2 when every cell
// is NODATA (the values are then 0); other negative as CellLyrOpen.
// The grid's count of data cells and of all its cells (from its header). 0, or negative as
// CellLyrOpen.
MO_EXPORT int32_t StaGetCount(const char* layer, int64_t* data, int64_t* cells);
MO_EXPORT int32_t StaGetMinmaxDbl(const char* layer, double* minimum, double* maximum);
MO_EXPORT int32_t StaGetDbl(const char* layer, double* minimum, double* maximum, double* mean,
                            double* stdv);
