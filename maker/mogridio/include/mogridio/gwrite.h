// mogridio: writing a grid row by row, from the top row to the bottom row.
//
//   ggrcrtC(&h, name, type, box, cell)            create (square cells)
//   ggrcrtC(&h, name, type, box, width, height)   create (rectangular cells)
//   ggrwrtC(h, type, ncols, row, 1) ... (h, type, ncols, row, nrows)
//   gclsvtC(h, feature_count)                     after the bottom row: statistics, done
//
// The grid is built under a hidden temporary name beside its final place and appears under
// its name only when gclsvtC completes it. An existing grid of that name is replaced then,
// and not before: until the new grid is complete the old one stays intact. A grid still
// being written when the process ends (EXIT, or a plain exit) is removed, as is one closed
// before its bottom row: closing early discards it. The statistics (minimum, maximum, mean,
// standard deviation, data-cell count) are taken over the data cells.
//
// Rows hold ncols 4-byte values: int32_t for an integer grid, float for a float grid.
// kGridEmptyInt / kGridEmptyFloat (grid.h) mark empty cells and become NODATA, as does a NaN or an
// infinity in a float grid. A written value equal to a stored NODATA value (kGridNodataInt,
// MISSINGFLOAT) is NODATA too.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Creates a grid of the type (1 integer, 2 float) over the box (xmin, ymin, xmax, ymax): ncols
// = (xmax - xmin) / width and nrows = (ymax - ymin) / height, each rounded to the nearest
// integer and at least 1. Returns 0 with the handle, or negative: -1 bad name, type, box or
// cell size; -2 the name is taken by something that is not a grid, or a grid of that name is
// already being written; -3 the files could not be created; -4 the grid is larger than its
// cells file can be, or than the free space of its file system (4 bytes a cell), refused
// before anything is made. The message cause (mescauseC) says why.
// The grid's output lock (mobase's BASE_ClaimOutput) is held from here until the grid is in
// place or discarded: when another process writes a grid of that name, the command ends with
// an error that names it. The grid then replaces only what was under its name when it was
// created: a dataset that appeared meanwhile, or another grid that replaced the old one, stays
// and the new grid is discarded.
// Stale temporaries of ended processes in the grid's directory are removed first.
MO_EXPORT int32_t ggrcrtC(int32_t* handle, const char* name, int32_t type, const double box[4],
                          double cellsize);
MO_EXPORT int32_t ggrcrtC(int32_t* handle, const char* name, int32_t type, const double box[4],
                          double cellwidth, double cellheight);
// Takes the output lock of a grid name before the caller checks whether the grid exists, so
// that no other process can make or replace it between the check and the new grid's move into
// place; the grid created under the name later keeps the lock. Returns 0, -1 bad name, -3 the
// lock file cannot be made; another process writing the name ends the command with an error.
MO_EXPORT int32_t ggrlckC(const char* name);
// The threads the writers of this process compress tiles on (and the gridding commands share
// their work among): the ZEM_THREADS setting, a positive integer (at most 256), or else the
// processors the process may run on. The grids written are the same, byte for byte, whatever
// it is.
MO_EXPORT int32_t ggrthreadsC();
// Writes row `rownum` (1 = top). Rows come exactly once each, in order 1 .. nrows. Returns 0,
// or -1 for a bad handle, a type or column count that is not the grid's or a row out of
// order (nothing written), -3 a write error (the grid is then discarded at its close).
MO_EXPORT int32_t ggrwrtC(int32_t handle, int32_t type, int32_t ncols, const void* row,
                          int32_t rownum);
// Makes a grid being written take its values exactly: from then on only the stored NODATA
// values (kGridNodataInt, MISSINGFLOAT, and in a float grid a NaN or an infinity) are NODATA,
// and kGridEmptyInt and kGridEmptyFloat are data like any other value. For writers whose own
// empty cells are not marked by a value. Returns 0, or -1 for a bad handle.
MO_EXPORT int32_t ggrexaC(int32_t handle);
// Gives the grid being written its projection file: the definition text becomes "prj.adf" in
// the grid ("prj" in a PRE-7.0 workspace; at most 1 MB), and, for model 1 (projected) or 2 (geographic), GIS tools are told
// its coordinate system when the grid is completed: an EPSG code goes into the cells file's
// GeoTIFF keys; without one (a code of 0, or 32767 and above) its WKT goes into the cells
// file's auxiliary file "cells.tif.aux.xml". Model 0 gives the file alone. Returns 0, -1 for a
// bad handle or arguments, -3 when the file cannot be written.
MO_EXPORT int32_t ggrprjC(int32_t handle, const char* definition, int64_t length, int32_t model, int32_t epsg,
                          const char* wkt);
// Closes the grid after its bottom row, storing the feature count in the header; the grid
// then appears under its name (replacing an old one). Returns 0, or -1 for a bad handle, -2
// when rows are missing or a write failed (the grid is discarded), -3 when the grid could not
// be completed or moved into place (discarded; an old grid of the name stays).
MO_EXPORT int32_t gclsvtC(int32_t handle, int32_t feature_count);
