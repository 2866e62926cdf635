// Helpers of the image tests: a scratch directory per test and builders of the small files
// whose formats no open tool writes (Sun raster, ERDAS, RLC, SVF, LATTICE, grids, stacks).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fstr.h"
#include "imginf/describe.h"
#include "mobase/base.h"
#include "mogridio/gwrite.h"

namespace imgtest {

// Bytes appended in big- or little-endian order.
struct Bytes {
  std::string b;
  Bytes& u8(uint8_t v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& be16(uint16_t v) { return u8(v >> 8).u8(v & 0xFF); }
  Bytes& le16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
  Bytes& le32(uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
  Bytes& bef(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return be32(w);
  }
  Bytes& lef(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return le32(w);
  }
  Bytes& text(const std::string& s) {
    b += s;
    return *this;
  }
  Bytes& pad(size_t to) {
    if (b.size() < to) b.resize(to, '\0');
    return *this;
  }
};

// A Sun raster header and data: depth, raster type, colour-map type.
inline std::string sun_raster(int32_t w, int32_t h, int32_t depth, int32_t type, int32_t maptype) {
  Bytes b;
  b.be32(0x59A66A95).be32(w).be32(h).be32(depth).be32(0).be32(type).be32(maptype).be32(maptype ? 768 : 0);
  return b.pad(32 + (maptype ? 768 : 0) + static_cast<size_t>(w * h * (depth + 7) / 8)).b;
}

// An ERDAS header: "HEADER" (big-endian, reals for the size) or "HEAD74".
inline std::string erdas(bool header, float columns, float rows, int16_t bands, int16_t packing, int16_t maptype,
                         float x = 0, float y = 0, float dx = 0, float dy = 0) {
  Bytes b;
  b.text(header ? "HEADER" : "HEAD74");
  if (header) {
    b.be16(packing).be16(bands).pad(16).bef(columns).bef(rows).pad(88).be16(maptype).pad(112).bef(x).bef(y).bef(dx).bef(dy);
  } else {
    b.le16(packing).le16(bands).pad(16).le32(static_cast<uint32_t>(columns)).le32(static_cast<uint32_t>(rows));
    b.pad(88).le16(maptype).pad(112).lef(x).lef(y).lef(dx).lef(dy);
  }
  return b.b;
}

// An SVF file of rows x columns 16-bit values.
inline std::string svf(int16_t rows, int16_t columns) {
  Bytes b;
  b.text("MSVF").le16(1).le16(0).le16(rows).le16(columns);
  for (int i = 0; i < rows * columns; ++i) b.le16(static_cast<uint16_t>(i));
  return b.b;
}

// A lattice of columns x rows heights.
inline std::string lattice(int32_t columns, int32_t rows, float x, float y, float dx, float dy) {
  Bytes b;
  b.text("MLAT").le16(1).le16(0).le32(columns).le32(rows).lef(x).lef(y).lef(dx).lef(dy).lef(0).lef(100).lef(-9999);
  for (int i = 0; i < columns * rows; ++i) b.lef(static_cast<float>(i));
  return b.b;
}

// A BMP of 2 x 2 pixels, 8 bits a pixel, with a palette of 2 entries.
inline const std::string kBmp8 =
    Bytes()
        .text("BM").le32(14 + 40 + 8 + 8).le32(0).le32(14 + 40 + 8)
        .le32(40).le32(2).le32(2).le16(1).le16(8).le32(0).le32(8).le32(0).le32(0).le32(2).le32(0)
        .le32(0).le32(0x00FFFFFF).le32(0x00010000).le32(0x00000001).b;

// The printed report of a name after its title line, which is checked to hold the title cut to
// the 79 characters of a line (centred, so its blanks depend on the name's length).
inline std::string printed(const std::string& name) {
  ImageDescription d;
  if (img_describe(name.c_str(), &d) < 0) return "not described";
  Ftext<128> format(d.format);
  int32_t status = 9;
  testing::internal::CaptureStdout();
  PRTIMG(Fstr(name), format, d.image_class, d.compressed, d.colour_map, d.rotated, d.depth, d.bands, d.size,
         d.statistics, d.extent, d.cell, status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  const size_t end = out.find('\n');
  const std::string title = ("Description of Image " + name).substr(0, 79);
  EXPECT_EQ(out.substr(0, end).find(title), end - title.size()) << out.substr(0, end);
  return out.substr(end + 1);
}

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/imginf.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    int32_t st = 0;
    BASEINIT(st);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string at(const std::string& n) const { return dir_ + "/" + n; }
  void put(const std::string& n, const std::string& bytes) const {
    std::ofstream(at(n), std::ios::binary) << bytes;
  }
  // A grid of integers, rows x columns cells of the given size from (x0, y0).
  void grid(const std::string& n, int32_t columns, int32_t rows, double cell, double x0 = 0, double y0 = 0,
            int32_t top = 200) const {
    int32_t h = 0;
    const double box[4] = {x0, y0, x0 + columns * cell, y0 + rows * cell};
    ASSERT_EQ(ggrcrtC(&h, at(n).c_str(), 1, box, cell), 0);
    std::vector<int32_t> row(static_cast<size_t>(columns));
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < columns; ++c) row[static_cast<size_t>(c)] = (r * columns + c) % (top + 1);
      ASSERT_EQ(ggrwrtC(h, 1, columns, row.data(), r + 1), 0);
    }
    ASSERT_EQ(gclsvtC(h, 0), 0);
  }
  std::string dir_;
};

}  // namespace imgtest
