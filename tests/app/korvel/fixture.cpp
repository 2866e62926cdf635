// Fixtures of the vectoriser tests.
#include "fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "mobase/base.h"
#include "mogridio/grid.h"
#include "mogridio/gwrite.h"

namespace kvt {

// mkdtemp writes the real name over the six X in place, so it works on a writable string. path_ is
// set only once the directory exists; when the constructor throws, the destructor does not run.
ScratchDir::ScratchDir() {
  std::string tmpl = "/tmp/korvel-vec-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  // With an error code, remove_all reports a failed removal there, where it is ignored, and not by
  // an exception leaving the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Cells are appended row after row without marking where a row ends, so callers that index by row
// and column need rows of equal length.
std::vector<int32_t> cells_of(const std::vector<std::string>& rows) {
  std::vector<int32_t> v;
  for (const std::string& row : rows)
    for (char ch : row) {
      if (ch == '.')
        v.push_back(0);
      else if (ch == '#')
        v.push_back(1);
      else if (ch == '-')
        v.push_back(kGridEmptyInt);
      else if (ch == 'n')
        v.push_back(-3);
      else if (ch >= '0' && ch <= '9')
        v.push_back(ch - '0');
      else
        throw std::invalid_argument("bad cell character");
    }
  return v;
}

// The order and number of draws from g decide the cells: one draw added or left out changes
// everything after it for that seed. Draws are reduced with % because the standard fixes the
// output of mt19937 but not that of its distributions.
std::vector<int32_t> generated(uint32_t seed, int32_t rows, int32_t cols, int32_t kind) {
  std::mt19937 g(seed);
  std::vector<int32_t> v(static_cast<size_t>(rows) * cols, 0);
  if (kind == kNoise) {
    for (int32_t& x : v) x = g() % 10 < 4 ? static_cast<int32_t>(1 + g() % 9) : 0;
    return v;
  }
  auto at = [&](int32_t r, int32_t c) -> int32_t& { return v[static_cast<size_t>(r) * cols + c]; };
  if (kind == kWavyWide) {
    for (int32_t r0 = 3; r0 < rows; r0 += 7) {
      const int32_t amp = g() % 5 == 0 ? 6 : static_cast<int32_t>(1 + g() % 3);
      const int32_t period = 4 * amp + static_cast<int32_t>(g() % 40), shift = static_cast<int32_t>(g() % period);
      const int32_t width = static_cast<int32_t>(1 + g() % 3), value = static_cast<int32_t>(1 + g() % 50);
      for (int32_t c = 0; c < cols; ++c) {
        // A zigzag: the row goes up and down by at most one a column.
        const int32_t p = (c + shift) % period, q = p < period / 2 ? p : period - p;
        // q rises from 0 to about half the period and falls again, so the row swings between r0 -
        // amp and r0 + amp. With amp 2 and period 8 the offsets are -2, -1, 0, 1, 2, 1, 0, -1.
        const int32_t r = r0 + 4 * amp * q / period - amp;
        // Width 3 is centred on the line (k from -1 to 1); widths 1 and 2 start at the line's row
        // and grow downwards.
        for (int32_t k = width == 3 ? -1 : 0; k < (width == 3 ? 2 : width); ++k)
          if (r + k >= 0 && r + k < rows) at(r + k, c) = value;
      }
    }
    return v;
  }
  if (kind == kStaircases) {
    for (int32_t k = 0, count = rows * cols / 400; k < count; ++k) {
      const int32_t value = static_cast<int32_t>(1 + g() % 50);
      const int32_t across = g() % 2 ? 1 : -1, wide = 1 + g() % 3, high = 1 + g() % 3;
      int32_t r = g() % rows, c = g() % cols;
      for (int32_t step = 0, steps = 3 + g() % 40; step < steps; ++step) {
        for (int32_t i = 0; i < wide && r < rows && c >= 0 && c < cols; ++i, c += across) at(r, c) = value;
        // The run across leaves c one past its last cell; stepping back puts the run down in that
        // cell's column. At a side edge the run across draws nothing, and the stairs go on
        // straight down the edge column.
        c -= across;
        for (int32_t i = 0; i < high && r < rows && c >= 0 && c < cols; ++i) at(r++, c) = value;
        c += across;
      }
    }
    return v;
  }
  const int32_t count = kind == 0 ? rows * cols / 300 : rows * cols / 600;
  for (int32_t k = 0; k < count; ++k) {
    // The && draws the extra number for kind 2 only, so kinds 1 and 2 give different strokes from
    // the same seed.
    const int32_t value = kind == 2 && g() % 10 == 0 ? -5 : static_cast<int32_t>(1 + g() % 50);
    if (kind == 0) {
      // Four steps are enough for eight directions, as a line drawn backwards covers the same
      // cells.
      static const int32_t dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
      const int32_t* d = dirs[g() % 4];
      int32_t r = g() % rows, c = g() % cols;
      for (int32_t i = 0, l = 2 + g() % 200; i < l && r < rows && c >= 0 && c < cols; ++i, r += d[0], c += d[1])
        at(r, c) = value;
      continue;
    }
    const double h = (1 + g() % 10) / 2.0;
    const double x1 = g() % cols, y1 = g() % rows;
    const double x2 = x1 + static_cast<double>(g() % 201) - 100, y2 = y1 + static_cast<double>(g() % 201) - 100;
    // The lower limit of 1 matters only when both ends coincide: it avoids 0 / 0, t becomes 0, and
    // the stroke is a disc of radius h.
    const double dx = x2 - x1, dy = y2 - y1, l2 = std::max(1.0, dx * dx + dy * dy);
    const int32_t r0 = std::max(0, static_cast<int32_t>(std::min(y1, y2) - h - 1));
    const int32_t r1 = std::min(rows - 1, static_cast<int32_t>(std::max(y1, y2) + h + 1));
    const int32_t c0 = std::max(0, static_cast<int32_t>(std::min(x1, x2) - h - 1));
    const int32_t c1 = std::min(cols - 1, static_cast<int32_t>(std::max(x1, x2) + h + 1));
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) {
        // t is the nearest point of the stroke's axis, held between its ends, which makes the ends
        // round. For an axis from (0, 0) to (10, 0) and h 1.5, the cell at column 11, row 1 has t
        // 1.1 cut to 1 and squared distance 2, within 2.25, so it is set.
        const double t = std::clamp(((c - x1) * dx + (r - y1) * dy) / l2, 0.0, 1.0);
        const double px = x1 + t * dx - c, py = y1 + t * dy - r;
        if (px * px + py * py <= h * h) at(r, c) = value;
      }
  }
  // The holes come last, so no stroke covers them; they fall on background and lines alike.
  if (kind == 2)
    for (int32_t& x : v)
      if (g() % 20 == 0) x = kGridEmptyInt;
  return v;
}

void write_grid(const std::string& name, int32_t rows, int32_t cols, const std::vector<int32_t>& values,
                double cell, double x, double y) {
  int32_t status = 0;
  BASEINIT(status);
  ginitC();
  // The box is lower-left then upper-right corner, derived from the cell counts so that it fits
  // them exactly.
  const double box[4] = {x, y, x + cols * cell, y + rows * cell};
  int32_t h = 0;
  if (ggrcrtC(&h, name.c_str(), kGridInteger, box, cell) != 0) throw std::runtime_error("ggrcrtC failed");
  for (int32_t r = 0; r < rows; ++r)
    if (ggrwrtC(h, kGridInteger, cols, values.data() + static_cast<size_t>(r) * cols, r + 1) != 0)
      throw std::runtime_error("ggrwrtC failed");
  if (gclsvtC(h, 0) != 0) throw std::runtime_error("gclsvtC failed");
}

// The first row gives the width, and at(0) throws when there are no rows.
void write_grid(const std::string& name, const std::vector<std::string>& rows, double cell) {
  write_grid(name, static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows.at(0).size()), cells_of(rows),
             cell);
}

void write_float_grid(const std::string& name, const std::vector<std::string>& rows) {
  int32_t status = 0;
  BASEINIT(status);
  ginitC();
  const int32_t nr = static_cast<int32_t>(rows.size()), nc = static_cast<int32_t>(rows.at(0).size());
  const double box[4] = {0, 0, static_cast<double>(nc), static_cast<double>(nr)};
  int32_t h = 0;
  if (ggrcrtC(&h, name.c_str(), kGridFloat, box, 1.0) != 0) throw std::runtime_error("ggrcrtC failed");
  const std::vector<int32_t> v = cells_of(rows);
  for (int32_t r = 0; r < nr; ++r) {
    std::vector<float> row;
    for (int32_t c = 0; c < nc; ++c) {
      const int32_t x = v[static_cast<size_t>(r) * nc + c];
      // The half makes the values fractional: '#' becomes 1.5 and '.' becomes 0.5, so the
      // background is not zero here. NODATA is mapped first, or it would turn into an ordinary
      // number.
      row.push_back(x == kGridEmptyInt ? kGridEmptyFloat : static_cast<float>(x) + 0.5f);
    }
    if (ggrwrtC(h, kGridFloat, nc, row.data(), r + 1) != 0) throw std::runtime_error("ggrwrtC failed");
  }
  if (gclsvtC(h, 0) != 0) throw std::runtime_error("gclsvtC failed");
}

namespace {

// Inside single quotes the shell takes every character literally except the quote itself, which is
// written by closing, adding an escaped quote and reopening: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) {
    if (ch == '\'')
      q += "'\\''";
    else
      q += ch;
  }
  return q + "'";
}

}  // namespace

Run vecdump(const std::vector<std::string>& args, const std::string& budget) {
  // A budget inherited from the caller's environment is dropped first, so an empty argument means
  // no setting at all.
  std::string cmd = "env -u KORVEL_BAND_BUDGET ";
  if (!budget.empty()) cmd += "KORVEL_BAND_BUDGET=" + quote(budget) + " ";
  cmd += quote(std::string(MORVANE_BIN_DIR) + "/vecdump");
  for (const std::string& a : args) cmd += " " + quote(a);
  Run run;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("popen failed");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  const int st = pclose(p);
  // A status that is not a normal exit, a failed pclose included, gives -1.
  run.exit_value = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

namespace {

// True only for six numbers with nothing after them; on false, s may be partly filled.
bool segment_line(const std::string& line, Segment& s) {
  std::istringstream in(line);
  std::string rest;
  if (!(in >> s.from[0] >> s.from[1] >> s.to[0] >> s.to[1] >> s.value >> s.sequence)) return false;
  return !(in >> rest);
}

}  // namespace

std::vector<Segment> segments_of(const std::string& out) {
  std::vector<Segment> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Segment s;
    if (segment_line(line, s)) v.push_back(s);
  }
  return v;
}

// Uses the same test as segments_of, so each line lands in exactly one of the two lists; empty
// lines count as messages.
std::vector<std::string> messages_of(const std::string& out) {
  std::vector<std::string> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Segment s;
    if (!segment_line(line, s)) v.push_back(line);
  }
  return v;
}

std::string without_sequence(const std::string& out) {
  std::string r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Segment s;
    if (!segment_line(line, s)) continue;
    // Cuts at the last space and keeps the rest as printed, so coordinates are compared as text:
    // "5 35 15 35 3 1" becomes "5 35 15 35 3".
    r += line.substr(0, line.rfind(' ')) + "\n";
  }
  return r;
}

}  // namespace kvt
