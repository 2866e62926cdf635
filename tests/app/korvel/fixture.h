// Fixtures of the vectoriser tests: grids written through the grid library from text rows,
// runs of the vecdump program, and the segments of its output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvt {

// A scratch directory, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Cell values of text rows, top row first: '.' 0, '#' 1, '-' NODATA, '0' .. '9' their value,
// 'n' -3.
std::vector<int32_t> cells_of(const std::vector<std::string>& rows);
// Writes an integer grid of rows x cols values (top row first; -9999 is NODATA) with square
// cells of `cell` from the lower-left corner (x, y).
void write_grid(const std::string& name, int32_t rows, int32_t cols, const std::vector<int32_t>& values,
                double cell = 1, double x = 0, double y = 0);
void write_grid(const std::string& name, const std::vector<std::string>& rows, double cell = 1);
// Generated cell values of rows x cols cells (row-major, top row first), with integer
// geometry only (no library mathematics, so the cells are the same on every machine):
//   kStrokesThin   one-cell-wide lines in the eight directions, crossing and touching;
//   kStrokesWide   strokes 1 to 10 cells wide in any direction;
//   kStrokesHoles  as kStrokesWide, with NODATA cells and negative values;
//   kNoise         every cell a line cell with odds of four in ten;
//   kStaircases    lines of four-connected steps (runs of 1 to 3 cells across, then down),
//                  crossing and touching;
//   kWavyWide      long wavy lines 1 to 3 cells wide across the whole grid, one every 7 rows,
//                  each a zigzag of 1 to 3 cells amplitude, one in five of 6 cells, which
//                  crosses its neighbours (junctions).
// Line cells take values 1 to 50 (1 to 9 for noise), the background 0.
enum GeneratedKind : int32_t {
  kStrokesThin = 0,
  kStrokesWide = 1,
  kStrokesHoles = 2,
  kNoise = 3,
  kStaircases = 4,
  kWavyWide = 5
};
std::vector<int32_t> generated(uint32_t seed, int32_t rows, int32_t cols, int32_t kind);
// A float grid of the text rows.
void write_float_grid(const std::string& name, const std::vector<std::string>& rows);

// One run of vecdump: its standard output and its exit value.
struct Run {
  std::string out;
  int exit_value = -1;
};
// Runs vecdump with the arguments; budget, when not empty, is the band budget setting.
Run vecdump(const std::vector<std::string>& args, const std::string& budget = "");

// The segment lines of a vecdump output ("x1 y1 x2 y2 value sequence"), and its other lines.
struct Segment {
  double from[2], to[2];
  int32_t value = 0, sequence = 0;
};
std::vector<Segment> segments_of(const std::string& out);
std::vector<std::string> messages_of(const std::string& out);
// The output with every segment's sequence number left out (to compare runs whose streams
// must be the same segment for segment).
std::string without_sequence(const std::string& out);

}  // namespace kvt
