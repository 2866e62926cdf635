// qex: tablet and digitizer menus: a grid of cells laid over a rectangle of the input surface
// (a digitizer, or the tablet of the display class), read from a menu file; a line is built
// from the texts and actions of the cells picked.
#pragma once
#include <array>
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kTabletCells = 1600, kCellTextWidth = 80, kTabletLineWidth = 256, kTypedLineWidth = 128;
// Modes of the menu: the device its points come from.
constexpr int32_t kModeDigitizer = 1, kModeTablet = 2;

// Action codes of a cell: 0 a bad pick (the bell); 1 its text appended; 2 its text and a blank;
// 3 its text, and the line is finished; 4 a typed line appended, finished; 5 the line
// cancelled; 6 the last character erased; 7 its text and a typed line, finished; 8 its text,
// a blank and a typed line, finished.
constexpr int32_t kCodeMax = 8;

// The tablet menu common: one tablet or digitizer menu at a time. Cell (column, row) is entry
// (row - 1) x columns + column - 1; column 1 lies at x minimum, row 1 at y minimum.
struct TabletCommon {
  int32_t columns = 0, rows = 0;
  int32_t mode = 0;
  int32_t bad = 0;  // bad picks in a row, kept from one line to the next
  float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  std::array<int32_t, kTabletCells> code{};
  std::array<Ftext<kCellTextWidth>, kTabletCells> text;
};
TabletCommon& mencmn();

// Reads a tablet (mode 2) or digitizer (mode 1) menu file into the common: with handle 0 the
// file is opened here, otherwise the open file is read on after its header. The file is closed
// before the return, except after a failed open. Status 0; -99 a digitizer menu without a
// digitizer type (mode 1); -1 the file cannot be opened; MNVLID's status for another kind of
// file; -3 line 2 missing or not two integers from 1, -2 more than 1600 cells; -4 a record
// that cannot be read, -6 one with more than six fields; -7, -8, -10, -11 a column, row, end
// column or end row that is not a number within the grid (an end before its start), -9 a
// code other than 0 to 8. Each failure names its record (its line number).
void MENURD(Fstr file, const int32_t& mode, const int32_t& handle, int32_t& status);
// The same, leaving a given open file to its caller.
void menu_read(Fstr file, const int32_t& mode, const int32_t& handle, int32_t& status);

// The rectangle: from two corner points the user picks (status 0 or -1, the rectangle kept
// then), from two given corners, and back.
void MENUPO(int32_t& status);
void MENUIN(const float& x1, const float& y1, const float& x2, const float& y2);
void MENUOT(float& xmin, float& ymin, float& xmax, float& ymax);
// One point by the menu's mode; status 0, -1 with x and y 0 when none can be had.
void MENUXY(float& x, float& y, int32_t& status);

// Builds one line from picks into the field (its length is the line's capacity): texts are
// appended as far as the line holds them (the bell when one was cut), typed lines too; five bad
// picks in a row, or a point that cannot be had, give "&RETURN".
void MENUGT(Fstr line);
// The same with the length of the line built (the core's tablet hook).
void menu_cell_line(Fstr line, int32_t& length);

}  // namespace qex
