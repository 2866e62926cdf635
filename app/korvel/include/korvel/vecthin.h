// vecthin: thinning a band's line cells to a skeleton one cell wide: the distance map, the
// medial axis with its look-up tables, and the table-driven peeling.
#pragma once
#include <cstdint>
#include <memory>

// Medial-axis look-up tables, indexed [P][Q] with P, Q < 31; -1 is undefined. For a neighbour
// whose distance vector is the key, (ea, eb) is the vector (smaller component first) that a
// cell one axis step away must have to be covered by it, and (da, db) the same one diagonal
// step away.
constexpr int32_t kAxisSize = 31;
constexpr int32_t kAxisKeyMax = 900;  // largest squared length of a key
struct AxisTables {
  int16_t ea[kAxisSize][kAxisSize];
  int16_t eb[kAxisSize][kAxisSize];
  int16_t da[kAxisSize][kAxisSize];
  int16_t db[kAxisSize][kAxisSize];
};
// Fills the tables by their rule.
void vec_axis_build(AxisTables& t);

// The thinning's process-wide block: the look-up tables, from the first band that needs them
// to the last.
struct ThinBlock {
  std::unique_ptr<AxisTables> axis;
};
extern ThinBlock thnblk;

// Neighbour weights of the thinning codes, by direction W, NW, N, NE, E, SE, S, SW.
constexpr int32_t kThinWeight[8] = {32, 64, 128, 1, 2, 4, 8, 16};
constexpr int32_t kThinSet = 256;  // added to the code of a set cell

// Pattern class (1 .. 49) of a neighbour code 0 .. 255.
int32_t vec_pattern_class(int32_t code);
// A pass table: flag per neighbour code of the classes of the table for the variant.
enum PassTable : int32_t { kPassFill = 0, kPassPeel = 1, kPassFinal = 2 };
void vec_pass_table(int32_t which, int32_t thin_variant, uint8_t table[256]);

// Distance map over rows 0 .. n + 1 and columns 0 .. C + 1 of the band mask (16- and 32-bit
// components).
void vec_dist16(uint8_t* const* mask, int32_t n, int32_t C, uint16_t* const* P, uint16_t* const* Q);
void vec_dist32(uint8_t* const* mask, int32_t n, int32_t C, uint32_t* const* P, uint32_t* const* Q);
// Medial axis of rows 1 .. n, columns 1 .. C into axis (1 = axis cell). rows_after is the
// number of grid rows after the band: 0 frees the tables afterwards. 0, or -1 when the tables
// could not be allocated (non-fatal message; nothing computed).
int32_t vec_axis16(uint16_t* const* P, uint16_t* const* Q, int32_t n, int32_t C, uint8_t* const* axis,
                   int32_t rows_after);
int32_t vec_axis32(uint32_t* const* P, uint32_t* const* Q, int32_t n, int32_t C, uint8_t* const* axis,
                   int32_t rows_after);
// Table thinning of the starting cells (0/1) of code1, rows 1 .. n, columns 1 .. C; the result
// lands in code2 as 1/0 on the same cells. values (null without an item) gives filled cells a
// value. Returns the number of passes run.
int32_t vec_thin_table(int32_t n, int32_t C, uint16_t* const* code1, uint16_t* const* code2,
                       int32_t* const* values, int32_t distmap, int32_t thin_variant);

// Joins pieces of the skeleton skel (0/1, rows 1 .. n, columns 1 .. C) that lie in one piece
// of the line cells of mask, along shortest paths through the line cells of at most `layers`
// cells from each piece. label and state are work rows (16 and 8 bits).
void vec_thin_join(int32_t n, int32_t C, uint8_t* const* mask, uint16_t* const* skel, uint16_t* const* label,
                   uint8_t* const* state, int32_t layers);

// A band for the whole thinning stage.
struct ThinBand {
  int32_t n = 0, C = 0;
  uint8_t* const* mask = nullptr;   // in: line cells with the border rows set; out: skeleton
  uint8_t* const* mask2 = nullptr;  // medial axis
  void* const* P = nullptr;         // distance components (16 or 32 bits), then codes
  void* const* Q = nullptr;
  uint16_t* const* code1 = nullptr;  // 16-bit rows over P and Q
  uint16_t* const* code2 = nullptr;
  int32_t wide = 0;
  int32_t* const* values = nullptr;
  int32_t distmap = 0;
  int32_t thin_variant = 0;
  int32_t rows_after = 0;
  int32_t thickness = 10;  // the largest line thickness in cells
};
// Distance map and medial axis (with the switch), table thinning, and the skeleton back into
// the mask (rows 1 .. n, columns 1 .. C; the borders become 0).
void vec_thin_band(const ThinBand& b);
