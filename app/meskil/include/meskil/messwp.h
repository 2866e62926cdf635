// messwp: the area-weighted sweep that burns the sorted polygon segments into grid rows: the
// row buffer of area shares per cell and value, and MESKIL's grid writer.
//
// Areas are measured exactly. Along the top edge of a column's cell in the current row, every
// value holds a share of the edge's length; a cell's area share of a value is that top-edge
// share plus, for every boundary piece inside the cell, the area between the piece and the
// cell's lower edge, moved from the value above the piece to the value below it. Passing a row
// moves each piece's whole width likewise, which gives the top-edge shares of the next row.
// A boundary through a cell corner or a vertex on the cell lattice takes no special case.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "meskil/meswrk.h"

// A share of a cell (or of its top edge) held by one value (a value word, or the outside).
struct MesShare {
  int32_t key;
  double area;  // in cell units (a whole cell, or a whole edge, is 1)
};

// A value of a column kept outside the column record (a column with more than two values):
// its share of the column's cell in the current row (the share of the top edge plus the areas
// the row's pieces moved to it), and its share of the cell's lower edge (the top edge plus the
// widths moved), which becomes the next row's top edge.
struct MesEntry {
  int32_t key;
  double cell;
  double next;
};

constexpr int32_t kMesInline = 2;  // values a column record holds in place

// What a column carries from row to row, in one cache line: up to two values with their cell
// and lower-edge shares (oldest first; a column with more keeps all its values in a spill list,
// oldest first, whose number is then in key[0]), its head, and the lowest crossing of its left edge seen so
// far (just inside the column): its y', its slope (dy'/dx', which only orders crossings at the
// same y'), and the value below it, which becomes the next row's head.
struct alignas(64) MesColumn {
  int32_t key[kMesInline];
  double cell[kMesInline];
  double next[kMesInline];
  double cross_y;
  float cross_slope;
  int32_t cross_key;
  int32_t head;     // value at the top edge's left end: ties go to it
  uint8_t n;        // values in the record, or 3: the values are in the spill list
  uint8_t touched;  // 1 when a piece of the current row reached the column
  uint16_t unused;
};
static_assert(sizeof(MesColumn) == 64, "a column record is one cache line");

// Row buffer block.
struct MesRowBlock {
  int32_t ncols = 0;
  int32_t type = 1;
  int32_t outside = 0;          // the outside word (mesout)
  uint32_t fill = 0;            // the output word of the outside (the grid's NODATA)
  double outside_code = 0;      // the outside value as the weight table knows it
  std::vector<MesColumn> cols;  // column c at c - 1
  std::vector<std::vector<MesEntry>> spills;  // the values of columns with more than 2
  std::vector<int32_t> free_spills;           // spill lists no column uses
  std::vector<int32_t> touched; // columns (0-based) the current row's pieces reached
  std::vector<uint32_t> words;  // their output words for the next rows
  std::unordered_map<int32_t, double> weights;  // weights looked up so far, by value word
};
extern MesRowBlock mesrow;

constexpr int32_t kMesSlots = 32768;   // records of the active-segment table
constexpr int32_t kMesMapWords = 1024; // occupancy map: 32768 slots
constexpr double kMesTiny = 1e-9;      // shares at or below it (in cell units) count as none

// What the sweep derives once for an active segment (one cache line).
struct alignas(64) MesActive {
  double ux, uy, lx, ly;
  double dxdy;            // x' per y' (unused for a horizontal segment)
  double dydx;            // y' per x' (0 for a horizontal segment, unused for a vertical one)
  int32_t above, below;   // the values above and below the segment
  bool horizontal, vertical;
};

// An active segment's place in the sweep's order: its x' on the upper edge of the row being
// swept, and its slot.
struct MesOrder {
  double at;
  int32_t slot;
};

// Active-segment table: each active segment as the sweep derived it from its record, and the
// order in which the sweep visits them: by x' on the row's upper edge, so that consecutive
// segments meet neighbouring columns.
struct MesActiveBlock {
  MesActive act[kMesSlots + 1] = {};  // slot s at [s]
  int32_t map[kMesMapWords] = {};
  MesOrder order[kMesSlots] = {};     // the active segments, in the sweep's order
  MesOrder merged[kMesSlots] = {};    // the next order being built
  MesOrder entering[kMesSlots] = {};  // the segments that enter in the current row
};
extern MesActiveBlock mesact;

// Sweeps the rewound scratch file from the top down into the row buffer and the output grid
// (created by celcre_ with the background NODATA). outside: the outside value as the weight table knows it (-9999 with an
// item, 1 without). Status 0; -2 the row buffer could not be allocated ("celini_: Can't
// allocate storage for buffer"); -3 the active table is full ("Segment scratch space full.",
// "Regrid with a narrower grid.") or a cell ran out of memory.
void MESSWP(const int32_t& unit, const int32_t& type, const int32_t& nrows, const int32_t& ncols,
            const double& outside, int32_t& status);
// Measures the part of an active segment within the band lo <= y' <= hi (hi may be infinite) in
// every column it passes: the widths moved on the band's lower edge, and, when cells is true,
// the areas moved within the band's cells (whose lower edge is lo). Crossings of the columns'
// left edges are recorded. Status 0, or -1 when no memory is left for a candidate.
void MESARE(const MesActive& s, const double& lo, const double& hi, bool cells, int32_t& status);

// Row buffer routines. Initialise: ncols columns whose cells lie wholly outside; status 0 or -1.
void mesini_(const int32_t& ncols, const int32_t& type, const double& outside, int32_t& status);
// Moves an area and a width from one value to another in a column's cell (column from 1).
// Status 0, or -1 when no memory is left for a candidate.
void mesadd(int32_t col, int32_t from, int32_t to, double area, double line, int32_t& status);
// Records a crossing of a column's left edge (from 1) at y' with its slope and the value below.
void mescrs(int32_t col, double y, double slope, int32_t key);
// Ends a row: with a row number (from 1 at the bottom), every cell's value is chosen and the
// row written; with 0 (the band above the grid) only the columns' state moves on. Status 0, or
// -1 when no memory is left.
void mesflu(int32_t row, int32_t& status);
// The shares of a column's cell (from 1) in the current row, newest first: what the cell's
// value is chosen from.
void messhr(int32_t col, std::vector<MesShare>& shares);
// The output word of a value word: the grid's NODATA for the outside.
uint32_t mesword(int32_t key);
