// vecemit: the cell classes of a band (neighbour counts, end extension, corners, junction
// clusters, special junction shapes, band stitching) and the segments emitted from each cell.
#pragma once
#include <cstdint>

// Directions W, NW, N, NE, E, SE, S, SW as (row, column) offsets, rows growing downward;
// direction k + 8 is direction k.
enum VecDir : int32_t { kW = 0, kNW = 1, kN = 2, kNE = 3, kE = 4, kSE = 5, kS = 6, kSW = 7 };
constexpr int32_t kDirRow[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr int32_t kDirCol[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// A band for the classification: rows 1 .. n, columns 1 .. C, borders around them.
struct ClassBand {
  int32_t n = 0, C = 0;
  uint8_t* const* cls = nullptr;  // in: the 0/1 line cells; out: the cell classes
  uint8_t* const* cnt = nullptr;  // work: neighbour counts
  uint8_t* const* raw = nullptr;  // the line cells as read (thin)
  int16_t* enddir = nullptr;      // C + 2 end directions, kept from band to band (thin)
  uint8_t* targets = nullptr;     // C + 2 flags: cells of the first own row that the band before
                                  // sent segments to (thin); cleared here
  int32_t thin = 0;
  int32_t thin_variant = 0;
  int32_t first_band = 1;         // no band before this one
  int32_t more_rows = 0;          // grid rows follow the band
  int32_t first_own = 1, last_own = 0;
};
// Counts, end extension (thin), classification, band stitching (thin) and special shapes.
void vec_class_band(const ClassBand& b);

// Emits the segments of the cell at buffer row r, column c of the current band (class
// array vecblk.mask) into the batch and the overflow list; returns the number put in the batch.
int32_t vec_emit_cell(int32_t r, int32_t c);
