// prompts: the questions a gridding command asks for the values the shell did not supply
// (cell size, extent, background), and the extent of a run without prompts.
#pragma once
#include <cstdint>

// Run mode 1: "Cell Size (width, height)"; otherwise "Cell Size (square cell)", the height
// equal to the width. Repeats until both are positive ("Incorrect Cell Size."). The end of the
// replies ends the command with an error.
void grsask_cell(int32_t mode, double cell[2]);
// The question whether to grid the entire coverage, as a command words it: its text and the
// most characters of the reply that are read (1 to 8).
struct GrsExtentQuestion {
  const char* text;
  int32_t reply_width;
};
// Asks the question: a reply starting with Y or y gives nrows 0 (the entire coverage);
// otherwise the grid origin and a positive grid size are asked for.
void grsask_extent(const GrsExtentQuestion& question, double origin[2], int32_t& nrows, int32_t& ncols);
// "Enter background value (NODATA | ZERO)": 1 NODATA (also for an empty reply), 0 ZERO.
void grsask_background(int32_t& background);
// Run mode 3: the cell size from the stream, or the grid settings' when it is 0 ("Cell Size is
// 0.0" is fatal when both are); the extent from the settings' window, covering it up to the
// first cell boundary at or beyond its upper-right corner; without a window nrows is 0.
void grsask_settings(double cellsize, double cell[2], double origin[2], int32_t& nrows, int32_t& ncols);
