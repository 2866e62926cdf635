// sort: the steps the gridding commands' sorts share: the grid's frame of cell units, the arcs
// of a coverage read one by one, the sweep order of segments by their upper ends, the scratch
// file that receives the sorted records, and the sort's outcome as a status. The order of each
// command's records and what it makes of an arc stay the command's own.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/fstr.h"
#include "gridsys/output.h"
#include "mobase/srt.h"
#include "mofeat/arc.h"

// Where a grid lies: its origin and cell size. A coverage point (x, y) lies at
// x' = (x - origin x) / cell width + 1 and y' = (y - origin y) / cell height + 1 in cell units,
// so column c holds c <= x' < c + 1 and row r (from the bottom) r <= y' < r + 1.
struct GrsFrame {
  double origin[2] = {0, 0};
  double cell[2] = {1, 1};
  void set(const double o[2], const double c[2]) {
    origin[0] = o[0];
    origin[1] = o[1];
    cell[0] = c[0];
    cell[1] = c[1];
  }
  double x(double v) const { return (v - origin[0]) / cell[0] + 1.0; }
  double y(double v) const { return (v - origin[1]) / cell[1] + 1.0; }
};

// A coverage's ARC file, open while a worker reads it; closed at the latest when the worker
// returns.
struct GrsArcFile {
  int32_t unit = 0;
  // Opens it for reading. False, status -4 ("Cannot open input coverage ARC file."), when it
  // cannot be opened.
  bool open(Fstr cover, int32_t& status);
  void close();
  ~GrsArcFile() { close(); }
};

// The arcs of an open ARC file, read one by one into a buffer that holds the longest, and the
// walk along the current arc's segments.
struct GrsArcs {
  int32_t unit = 0;
  int32_t maxpts = 1;         // vertices the buffer holds
  std::vector<int64_t> buf;   // the arc record (8-byte aligned)
  int32_t vertex = 0;         // first vertex of the next segment of the current arc (0-based)
  int32_t left = 0;           // segments of the current arc still to be walked
  int32_t failure = 0;        // status of a failure that ended the input (reported), 0 none

  // Makes room for the longest arc of the file. Throws std::bad_alloc when there is no memory.
  void start(int32_t arc_unit);
  // Gives the buffer back.
  void release();
  // Reads the next arc. True when read; false at the end of the file, or when it cannot be
  // read (failure -4, "Cannot read input coverage ARC file.").
  bool read() {
    int32_t st = 0;
    ARCRD(unit, reinterpret_cast<int32_t*>(buf.data()), maxpts, st);
    if (st == 0) return true;
    if (st != -1) unreadable();
    return false;
  }
  // Reports that the current arc cannot be read, or has no room: failure -4, "Cannot read
  // input coverage ARC file.".
  void unreadable();
  const int32_t* rec() const { return reinterpret_cast<const int32_t*>(buf.data()); }
  int32_t count() const { return rec()[mofeat::kArcCount]; }
  // Vertex i (0-based) of the current arc (count() of them).
  void xy(int32_t i, double& x, double& y) const {
    const char* p = reinterpret_cast<const char*>(rec() + mofeat::kArcHead) + 16 * static_cast<size_t>(i);
    std::memcpy(&x, p, 8);
    std::memcpy(&y, p + 8, 8);
  }
  // The first vertex (0-based) of the next segment. When the current arc has none left, `load`
  // reads on (it reads the next arc it wants, prepares its vertices and returns true, or
  // returns false at the end of the arcs or after a failure, which it records in `failure`)
  // and the walk starts at that arc's first vertex. False at the end or after a failure.
  bool segment(int32_t& i, bool (*load)()) {
    while (left == 0) {
      if (failure != 0 || !load()) return false;
      const int32_t n = count();
      vertex = 0;
      left = n > 1 ? n - 1 : 0;
    }
    i = vertex++;
    --left;
    return true;
  }
  // The same for a command that needs only the end points: the first end point's x', y' in its
  // buffer of vertices in cell units (x', y' pairs), the second's after it; null at the end.
  template <typename T>
  const T* segment(const std::vector<T>& pts, bool (*load)()) {
    int32_t i = 0;
    return segment(i, load) ? &pts[2 * static_cast<size_t>(i)] : nullptr;
  }
};

// Sizes a command's buffer of `per` values a vertex for the current arc's vertices. False,
// with the arcs' failure -4 ("Cannot read input coverage ARC file."), when there is no memory.
template <typename T>
bool grsroom(GrsArcs& arcs, std::vector<T>& values, int32_t per) {
  const int32_t n = arcs.count();
  try {
    values.resize(static_cast<size_t>(per) * static_cast<size_t>(n > 0 ? n : 0));
  } catch (const std::bad_alloc&) {
    arcs.unreadable();
    return false;
  }
  return true;
}

// Whether the segment from (x1, y1) to (x2, y2) in cell units can be a sort record: its
// coordinates are numbers and its end points differ.
template <typename T>
inline bool grsseg(T x1, T y1, T x2, T y2) {
  return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) && !(x1 == x2 && y1 == y2);
}
// Whether (x1, y1) is the segment's upper end, which a record holds first: the greater y', on
// equal y' the smaller x'.
template <typename T>
inline bool grsup(T x1, T y1, T x2, T y2) {
  return y1 > y2 || (y1 == y2 && x1 < x2);
}

// The sweep order of two sort records that begin with their upper end's x' and y', each a T:
// the greater y' first, then the smaller x'; -1 when a comes first, 1 when b does, 0 when both
// keys are equal. The sign of the difference of two values is that of comparing them (a NaN
// compares neither way), so the comparison is made directly.
template <typename T>
inline int32_t grsupper(const int32_t* a, const int32_t* b) {
  T ax, ay, bx, by;
  std::memcpy(&ax, a, sizeof(T));
  std::memcpy(&ay, reinterpret_cast<const char*>(a) + sizeof(T), sizeof(T));
  std::memcpy(&bx, b, sizeof(T));
  std::memcpy(&by, reinterpret_cast<const char*>(b) + sizeof(T), sizeof(T));
  const int32_t y = static_cast<int32_t>(by > ay) - static_cast<int32_t>(by < ay);
  const int32_t x = static_cast<int32_t>(ax > bx) - static_cast<int32_t>(ax < bx);
  return y != 0 ? y : x;
}
// The sort's comparison of records whose first two words are the upper end's x' and y' in
// single precision (MESKIL's polygon segments).
int32_t TOVCMP(const int32_t* a, const int32_t* b);

// The bytes of sort keys a gridding command may hold in memory: the ZEM_SORT_BUDGET setting (a
// positive integer) or 16 MB. Beyond it the records go through the general sort, in runs
// through a scratch file; the sorted order, and so the grid, is the same whatever it is.
int64_t grsbudget();

// Sorts the segments of an open ARC file into the scratch file: `arcs` gets a buffer for the
// longest arc (given back after), `supply` makes the records of `words` words from the arcs it
// reads through it, `compare` orders them, and TOVWRS writes them. The status is grssrt's with
// the supplier's failure, or -4 when there is no memory for the arcs ("Cannot read input
// coverage ARC file.").
int32_t grsarcsrt(GrsArcs& arcs, int32_t unit, int32_t scratch, int32_t words, SrtSupply supply,
                  SrtCompare compare, const char* unsorted);

// The scratch file that receives a sort's records, `words` each.
struct GrsScratchBlock {
  int32_t unit = 0;
  int32_t words = 0;
  bool write_failed = false;  // a sorted record could not be written
};
extern GrsScratchBlock grsscm;
// The sort's output call-back: appends one sorted record to the scratch file.
void TOVWRS(const int32_t* rec);
// Takes a scratch file into out.scratch. False, status -8 ("Unable to create a scratch
// file."), when there is none.
bool grsscr(GrsOutput& out, int32_t& status);
// Rewinds the scratch file after the sort. False, status -8 with the message `unsorted`, when
// the records cannot be read back.
bool grsrwd(int32_t scratch, const char* unsorted, int32_t& status);
// The sort's outcome as the worker's status: the supplier's failure (reported); -8 with the
// message `unsorted` when the sort or a write failed; 0.
int32_t grssrt(int32_t failure, int32_t sort_status, bool write_failed, const char* unsorted);
