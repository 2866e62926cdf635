// vecemit: the cell classes (joining of skeleton pieces, neighbour counts, end extension,
// corners, junction clusters, special junction shapes) and the segments emitted from each
// cell, made row by row from the top of the grid down.
//
// The steps run as a pipeline over a ring of band rows: each step takes a row once the steps
// before it have finished the rows it looks at below it (and never changes a row that a later
// step has taken already), so every cell gets what one pass of each step over the whole grid
// would give it, whatever the number of rows the ring holds.
#pragma once
#include <cstdint>
#include <vector>

// Directions W, NW, N, NE, E, SE, S, SW as (row, column) offsets, rows growing downward;
// direction k + 8 is direction k.
enum VecDir : int32_t { kW = 0, kNW = 1, kN = 2, kNE = 3, kE = 4, kSE = 5, kS = 6, kSW = 7 };
constexpr int32_t kDirRow[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr int32_t kDirCol[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// What the pipeline reads for each grid row, set by the grid reader.
struct EmitSource {
  int32_t R = 0, C = 0;
  int32_t thin = 0, join = 0, thin_variant = 0, itemflag = 0;
  int32_t T = 10;  // thickness in cells, at most kVecReach: the reach of the joining and of the
                   // end extension
  // Fills the row's line cells (0/1 bytes, C + 2 with the borders 0) and, with the item flag,
  // its values (C + 2, NODATA in the borders); with THIN also the line cells as read (raw)
  // and those the joining may pass through (line).
  void (*load)(int32_t g, uint8_t* cells, int32_t* values, uint8_t* raw, uint8_t* line) = nullptr;
};

// The most cells the joining and the end extension reach, whatever the thickness.
constexpr int32_t kVecReach = 60;
// How far the joining looks for the end's own piece, in multiples of T.
constexpr int32_t kJoinPiece = 3;
// The rows that the joining of skeleton pieces works on.
struct JoinRows {
  int32_t R = 0, C = 0, T = 10;  // grid rows and columns; the joining's reach in cells
  virtual ~JoinRows() = default;
  // The skeleton's cells of row g (0/1, C + 2 with the borders 0), and the line cells the
  // joining may pass through; rows outside the grid are not asked for.
  virtual uint8_t* skeleton(int32_t g) = 0;
  virtual const uint8_t* line(int32_t g) = 0;
  // The joining made (g, c) a skeleton cell.
  virtual void added(int32_t g, int32_t c) = 0;
};
// The joining at a cell: when (g, c) is an end of the skeleton (a cell with at most one
// neighbour in it), it is joined along a shortest way through the line cells, at most T cells
// long and off its own piece, to the nearest skeleton cell of another piece: a piece it does
// not reach through the skeleton within kJoinPiece * T cells of it. The medial axis can break a line where lines meet and
// the filling closes gaps of one cell only; this joins the pieces again.
void vec_join_end(JoinRows& rows, int32_t g, int32_t c);
// The joining at every skeleton cell of the rows, in scan order (the cells it adds included):
// what the pipeline does as it goes down the grid.
void vec_join_all(JoinRows& rows);

// The rows the ring must hold: from the row being emitted back to the one before it and
// forward to the last row that the first step must have loaded for it.
int32_t vec_emit_rows(const EmitSource& s);
// Sets up the ring of `rows` rows (at least vec_emit_rows); false when memory is short.
bool vec_emit_open(const EmitSource& s, int32_t rows);
void vec_emit_close();
// Makes the classes of grid row g final (the steps run as far as that needs).
void vec_emit_prepare(int32_t g);
// The classes of grid row g (C + 2 cells), once prepared.
const uint8_t* vec_emit_classes(int32_t g);
// Emits the segments of the cell at grid row g, column c into the batch and the overflow
// list; returns the number put in the batch.
int32_t vec_emit_cell(int32_t g, int32_t c);
