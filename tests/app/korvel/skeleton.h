// Checks of thinned pictures for the vectoriser tests: pictures of cells, thick random lines,
// the small connectivity counter, the thinning of a picture, and the two properties of a
// skeleton.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "korvel/vecbits.h"
#include "korvel/vecemit.h"
#include "korvel/vecgrid.h"
#include "korvel/vecthin.h"

namespace kvt {

// Cells of a picture, row-major, 0/1.
struct Picture {
  int32_t rows = 0, cols = 0;
  std::vector<uint8_t> cell;
  Picture(int32_t r, int32_t c) : rows(r), cols(c), cell(static_cast<size_t>(r) * c, 0) {}
  uint8_t& at(int32_t r, int32_t c) { return cell[static_cast<size_t>(r) * cols + c]; }
  uint8_t get(int32_t r, int32_t c) const {
    return r < 0 || c < 0 || r >= rows || c >= cols ? 0 : cell[static_cast<size_t>(r) * cols + c];
  }
};

inline Picture picture(const std::vector<std::string>& rows) {
  Picture p(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
  for (int32_t r = 0; r < p.rows; ++r)
    for (int32_t c = 0; c < p.cols; ++c) p.at(r, c) = rows[r][c] == '#';
  return p;
}

// Thick random lines: straight strokes of random direction, length and width (3 to 9 cells),
// made of every cell within half the width of the stroke, each wholly inside the grid.
inline Picture thick_lines(int32_t size, int32_t count, uint32_t seed, int32_t max_length) {
  std::mt19937 rng(seed);
  Picture p(size, size);
  for (int32_t k = 0; k < count;) {
    const double w = 3 + static_cast<double>(rng() % 7), h = w / 2;
    const double x1 = rng() % size, y1 = rng() % size;
    const double length = 3 * w + static_cast<double>(rng() % static_cast<uint32_t>(max_length));
    const double angle = static_cast<double>(rng() % 3600) * 3.14159265358979 / 1800;
    const double x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
    const double dx = x2 - x1, dy = y2 - y1, l2 = dx * dx + dy * dy;
    const int32_t r0 = static_cast<int32_t>(std::floor(std::min(y1, y2) - h - 1));
    const int32_t r1 = static_cast<int32_t>(std::ceil(std::max(y1, y2) + h + 1));
    const int32_t c0 = static_cast<int32_t>(std::floor(std::min(x1, x2) - h - 1));
    const int32_t c1 = static_cast<int32_t>(std::ceil(std::max(x1, x2) + h + 1));
    if (r0 < 0 || c0 < 0 || r1 >= size || c1 >= size) continue;
    ++k;
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) {
        const double t = std::clamp(((c - x1) * dx + (r - y1) * dy) / l2, 0.0, 1.0);
        const double px = x1 + t * dx - c, py = y1 + t * dy - r;
        if (px * px + py * py <= h * h) p.at(r, c) = 1;
      }
  }
  return p;
}

// The small connectivity counter: 8-connected pieces of the set cells, labelled from 1.
struct Pieces {
  int32_t count = 0;
  std::vector<int32_t> label;
};

inline Pieces pieces_of(const Picture& p) {
  Pieces out;
  out.label.assign(p.cell.size(), 0);
  std::vector<int32_t> stack;
  for (int32_t r = 0; r < p.rows; ++r)
    for (int32_t c = 0; c < p.cols; ++c) {
      const size_t i = static_cast<size_t>(r) * p.cols + c;
      if (!p.cell[i] || out.label[i]) continue;
      out.label[i] = ++out.count;
      stack.assign(1, static_cast<int32_t>(i));
      while (!stack.empty()) {
        const int32_t q = stack.back(), qr = q / p.cols, qc = q % p.cols;
        stack.pop_back();
        for (int32_t dr = -1; dr <= 1; ++dr)
          for (int32_t dc = -1; dc <= 1; ++dc) {
            if (!p.get(qr + dr, qc + dc)) continue;
            const size_t j = static_cast<size_t>(qr + dr) * p.cols + (qc + dc);
            if (!out.label[j]) out.label[j] = out.count, stack.push_back(static_cast<int32_t>(j));
          }
      }
    }
  return out;
}

// Thins a picture as the vectoriser thins a grid: its sweeps over the whole picture (in
// memory or in scratch files), then, with the distance map, the joining of pieces.
inline Picture thin(const Picture& in, int32_t distmap, int32_t variant = 0, bool memory = true,
                    int32_t thickness = 10) {
  ThinGrid t;
  t.R = in.rows;
  t.C = in.cols;
  t.distmap = distmap;
  t.thin_variant = variant;
  t.memory = memory;
  t.read_row = [&in](int32_t g, uint64_t* bits, int32_t* values) {
    std::memset(bits, 0, 8 * static_cast<size_t>(vbits::words_for(in.cols + 2)));
    for (int32_t c = 0; c < in.cols; ++c)
      if (in.get(g, c)) vbits::set(bits, c + 1);
    if (values)
      for (int32_t c = 0; c < in.cols + 2; ++c) values[c] = kVecNodata;
  };
  vec_thin_grid(t);
  struct Rows : JoinRows {
    std::vector<std::vector<uint8_t>> skel, lines;
    uint8_t* skeleton(int32_t g) override { return skel[static_cast<size_t>(g)].data(); }
    const uint8_t* line(int32_t g) override { return lines[static_cast<size_t>(g)].data(); }
    void added(int32_t, int32_t) override {}
  } rows;
  rows.R = in.rows, rows.C = in.cols, rows.T = thickness;
  std::vector<uint64_t> bits(static_cast<size_t>(vbits::words_for(in.cols + 2)));
  for (int32_t g = 0; g < in.rows; ++g) {
    rows.skel.emplace_back(static_cast<size_t>(in.cols + 2), 0);
    rows.lines.emplace_back(static_cast<size_t>(in.cols + 2), 0);
    t.skel.read(g, bits.data());
    for (int32_t c = 1; c <= in.cols; ++c) rows.skel.back()[c] = vbits::test(bits.data(), c);
    for (int32_t c = 0; c < in.cols; ++c) rows.lines.back()[c + 1] = in.get(g, c);
  }
  if (distmap) vec_join_all(rows);
  Picture out(in.rows, in.cols);
  for (int32_t r = 0; r < in.rows; ++r)
    for (int32_t c = 0; c < in.cols; ++c) out.at(r, c) = rows.skel[static_cast<size_t>(r)][c + 1];
  return out;
}

// Every piece of the input holds exactly one piece of the skeleton, and a skeleton piece
// never reaches into two pieces of the input. Returns the number of input pieces.
inline int32_t expect_connected_as_before(const Picture& in, const Picture& out) {
  const Pieces a = pieces_of(in), b = pieces_of(out);
  std::vector<int32_t> of_skeleton(static_cast<size_t>(b.count) + 1, 0);
  std::vector<std::set<int32_t>> in_piece(static_cast<size_t>(a.count) + 1);
  int32_t mixed = 0;
  for (size_t i = 0; i < out.cell.size(); ++i) {
    if (!out.cell[i] || !in.cell[i]) continue;
    int32_t& owner = of_skeleton[b.label[i]];
    if (owner == 0) owner = a.label[i];
    if (owner != a.label[i]) ++mixed;
    in_piece[a.label[i]].insert(b.label[i]);
  }
  EXPECT_EQ(mixed, 0) << "a skeleton piece joins pieces of the input";
  int32_t lost = 0, broken = 0;
  for (int32_t k = 1; k <= a.count; ++k) {
    lost += in_piece[k].empty() ? 1 : 0;
    broken += in_piece[k].size() > 1 ? 1 : 0;
  }
  EXPECT_EQ(lost, 0) << "pieces of the input without a skeleton";
  EXPECT_EQ(broken, 0) << "pieces of the input whose skeleton is broken";
  EXPECT_EQ(b.count, a.count);
  return a.count;
}

// One cell wide: cells of two-by-two blocks occur only where at least three lines meet (the
// block's cells and the lines leaving it). Returns the number of such junction blocks.
inline int32_t expect_one_cell_wide(const Picture& out) {
  Picture block(out.rows, out.cols);
  for (int32_t r = 0; r + 1 < out.rows; ++r)
    for (int32_t c = 0; c + 1 < out.cols; ++c)
      if (out.get(r, c) && out.get(r + 1, c) && out.get(r, c + 1) && out.get(r + 1, c + 1))
        block.at(r, c) = block.at(r + 1, c) = block.at(r, c + 1) = block.at(r + 1, c + 1) = 1;
  const Pieces blobs = pieces_of(block);
  std::vector<std::vector<std::pair<int32_t, int32_t>>> arms(static_cast<size_t>(blobs.count) + 1);
  for (int32_t r = 0; r < out.rows; ++r)
    for (int32_t c = 0; c < out.cols; ++c) {
      if (!block.get(r, c)) continue;
      for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc)
          if (out.get(r + dr, c + dc) && !block.get(r + dr, c + dc))
            arms[blobs.label[static_cast<size_t>(r) * out.cols + c]].push_back({r + dr, c + dc});
    }
  int32_t thick = 0;
  for (int32_t k = 1; k <= blobs.count; ++k) {
    auto& cells = arms[k];
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    // The lines leaving the blob: its outside neighbours grouped by adjacency.
    std::vector<int32_t> group(cells.size(), -1);
    int32_t lines = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (group[i] >= 0) continue;
      group[i] = lines;
      std::vector<size_t> todo{i};
      while (!todo.empty()) {
        const size_t u = todo.back();
        todo.pop_back();
        for (size_t j = 0; j < cells.size(); ++j)
          if (group[j] < 0 && std::abs(cells[u].first - cells[j].first) <= 1 &&
              std::abs(cells[u].second - cells[j].second) <= 1)
            group[j] = lines, todo.push_back(j);
      }
      ++lines;
    }
    if (lines < 3) ++thick;
  }
  EXPECT_EQ(thick, 0) << "lines two cells wide";
  return blobs.count;
}

}  // namespace kvt
