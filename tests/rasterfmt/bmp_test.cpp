// BMP files: the oddities of real files (short files, OS/2 headers, top-down rows, RLE8, colour
// counts), palettes, swaps, the grey palette, and the writers read by gdalinfo and read back.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "oracle.h"
#include "rasterfix/rasterfix.h"
#include "rasterfmt/bmp.h"

namespace {

using oracle::ScratchTest;
using rasterfix::BmpSpec;

// Builds the base image that the read tests vary. A negative height asks for top-down rows, so the
// pixel rows are made from its absolute value. Palette triples are red, green, blue, and their
// three values differ (entry 3 is 30, 9, 252), so a reader that mixes up the channels is caught.
BmpSpec spec8(int32_t width, int32_t height) {
  BmpSpec s;
  s.width = width;
  s.height = height;
  for (int i = 0; i < 16; ++i)
    s.palette.push_back({static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i)});
  s.colours_used = 16;
  s.pixels = rasterfix::bmp_rows(width, height < 0 ? -height : height);
  return s;
}

class BmpRead : public ScratchTest {
 protected:
  // The probe and header of bytes saved as a file.
  int32_t read(const std::string& bytes, BmpHeader* h, int32_t* probe = nullptr, int32_t* bands = nullptr) {
    // Each call overwrites the same x.bmp, so a test can run many byte strings in turn. The band
    // count starts at -1, a value no case expects, which shows whether the probe really set it.
    oracle::put(at("x.bmp"), bytes);
    int32_t b = -1;
    const int32_t p = bmp_probe(at("x.bmp").c_str(), &b);
    if (probe) *probe = p;
    if (bands) *bands = b;
    std::FILE* f = std::fopen(at("x.bmp").c_str(), "rb");
    const int32_t r = bmp_read_header(f, kByteOrderLittle, h);
    std::fclose(f);
    return r;
  }
};

TEST_F(BmpRead, OdditiesOfRealFiles) {
  // The first three numbers are checked for every case. The header fields from width onwards are
  // compared only when result is 0, so failing cases just fill them with zeros.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t probe, bands, result;
    int32_t width, height, top_down;
    uint16_t planes, bits;
    uint32_t compression, used;
  };
  BmpSpec s8 = spec8(16, 8);
  BmpSpec os2 = s8;
  os2.info_size = 12;
  // The 12-byte header has no colour count, so an 8-bit file needs its full table of 256 entries.
  // The resize keeps the 16 colours and fills the rest with black. The colours_used of 16 copied
  // from s8 has no field to go in, which is why the case expects 0.
  os2.palette.resize(256);
  BmpSpec os2_24 = os2;
  os2_24.bits = 24;
  os2_24.palette.clear();
  // A row of 16 pixels takes 16 * 3 = 48 bytes, already a multiple of 4, so the rows need no
  // padding.
  os2_24.pixels.assign(16 * 3 * 8, 0);
  BmpSpec top = spec8(16, -8);
  BmpSpec rle = s8;
  rle.compression = 1;
  rle.pixels = rasterfix::bmp_rle8(16, 8);
  BmpSpec rgb = s8;
  rgb.bits = 24;
  rgb.palette.clear();
  rgb.colours_used = 0;
  rgb.pixels.assign(48 * 8, 7);
  // Pixels of 16 and 32 bits hold their colours: three bands, the header as stored.
  BmpSpec direct16 = rgb;
  direct16.bits = 16;
  direct16.pixels = rasterfix::bmp_direct_rows(16, 8, 16);
  BmpSpec direct32 = rgb;
  direct32.bits = 32;
  direct32.pixels = rasterfix::bmp_direct_rows(16, 8, 32);
  BmpSpec v2 = s8;
  v2.info_size = 16;
  BmpSpec v5 = s8;
  v5.info_size = 124;
  const std::string full = rasterfix::bmp_file(s8);
  // Overwrites a field of a finished file, low byte first as BMP stores it: 100000 (0x186A0) at
  // offset 10 becomes A0 86 01 00. The string is taken by value, so full stays intact for the next
  // case. The offsets used are 10 for the pixel data offset, 14 for the information header size,
  // 18 for width, 22 for height and 28 for bits a pixel.
  auto patched = [](std::string b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return b;
  };
  // OS/2 files of fewer than 54 bytes: a 1-bit image of 2 x 2 with its two colours.
  BmpSpec os2_small;
  // The sizes add up to 14 + 12 + 2 * 3 + 2 * 4 = 40 bytes. Each row holds two pixels in the top
  // bits of its first byte and is padded to 4 bytes: 0x40 is colours 0, 1 and 0x80 is colours 1,
  // 0.
  os2_small.width = 2;
  os2_small.height = 2;
  os2_small.bits = 1;
  os2_small.info_size = 12;
  os2_small.palette = {{0, 0, 0}, {255, 255, 255}};
  os2_small.pixels = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
  // The probe and the header reader are judged apart: a file that starts with BM still probes as
  // 14 when it is cut to 20 bytes or has a bad field, and only bmp_read_header refuses it. The
  // most negative height has its own case because 0x80000000 has no positive counterpart in 32
  // bits. Only 24-bit files turn into 3 planes of 8; 16 and 32 bits keep 1 plane and their own
  // depth, though the probe counts three bands.
  const Case cases[] = {
      {"an 8-bit file", full, 14, 1, 0, 16, 8, 0, 1, 8, 0, 16},
      {"53 bytes", full.substr(0, 53), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
      {"20 bytes", full.substr(0, 20), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
      {"no BM", "XY" + full.substr(2), -1, 0, -1, 0, 0, 0, 0, 0, 0, 0},
      {"one byte", "B", -1, 0, -1, 0, 0, 0, 0, 0, 0, 0},
      {"the OS/2 header of 16-bit fields", rasterfix::bmp_file(os2), 14, 1, 0, 16, 8, 0, 1, 8, 0, 0},
      {"an OS/2 file of 24 bits", rasterfix::bmp_file(os2_24), 14, 3, 0, 16, 8, 0, 3, 8, 0, 0},
      {"an OS/2 file under 54 bytes", rasterfix::bmp_file(os2_small), 14, 1, 0, 2, 2, 0, 1, 1, 0, 0},
      {"top-down rows", rasterfix::bmp_file(top), 14, 1, 0, 16, 8, 1, 1, 8, 0, 16},
      {"RLE8", rasterfix::bmp_file(rle), 14, 1, 0, 16, 8, 0, 1, 8, 1, 16},
      {"24 bits: three planes of 8", rasterfix::bmp_file(rgb), 14, 3, 0, 16, 8, 0, 3, 8, 0, 0},
      {"16 bits: three bands", rasterfix::bmp_file(direct16), 14, 3, 0, 16, 8, 0, 1, 16, 0, 0},
      {"32 bits: three bands", rasterfix::bmp_file(direct32), 14, 3, 0, 16, 8, 0, 1, 32, 0, 0},
      {"a 16-byte header keeps no further field", rasterfix::bmp_file(v2), 14, 1, 0, 16, 8, 0, 1, 8, 0, 0},
      {"a 124-byte header", rasterfix::bmp_file(v5), 14, 1, 0, 16, 8, 0, 1, 8, 0, 16},
      {"width 0", patched(full, 18, 0, 4), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
      {"width negative", patched(full, 18, static_cast<uint32_t>(-4), 4), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
      {"height 0", patched(full, 22, 0, 4), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
      {"the most negative height", patched(full, 22, 0x80000000u, 4), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
      {"3 bits a pixel", patched(full, 28, 3, 2), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
      {"an information header of 7 bytes", patched(full, 14, 7, 4), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
      {"pixel data past the end", patched(full, 10, 100000, 4), 14, 1, -1, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpHeader h;
    int32_t probe = 0, bands = 0;
    EXPECT_EQ(read(c.bytes, &h, &probe, &bands), c.result);
    EXPECT_EQ(probe, c.probe);
    EXPECT_EQ(bands, c.bands);
    // After a refused header there are no fields worth comparing.
    if (c.result != 0) continue;
    EXPECT_EQ(h.magic, kBmpMagic);
    EXPECT_EQ(h.width, c.width);
    // Height is reported as positive even for top-down files: the spec's -8 reads as 8 with
    // top_down set to 1.
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.top_down, c.top_down);
    EXPECT_EQ(h.planes, c.planes);
    EXPECT_EQ(h.bits, c.bits);
    EXPECT_EQ(h.compression, c.compression);
    EXPECT_EQ(h.colours_used, c.used);
    EXPECT_EQ(h.reserved1, 0);
    EXPECT_EQ(h.file_size, c.bytes.size());
  }
  // Starting from 7 proves that the probe sets the count to 0 itself when the file cannot be
  // opened.
  int32_t bands = 7;
  EXPECT_EQ(bmp_probe(at("missing.bmp").c_str(), &bands), -1);
  EXPECT_EQ(bands, 0);
}

TEST_F(BmpRead, PalettesAreCappedByTheCallerAndTheBits) {
  // The expected count is the smallest of four limits: the count asked for, the capacity, 2 to the
  // bits, and the whole entries left in the file. With count 200, capacity 256 and 1 bit it is 2.
  // The last case passes 16 bits to lift the third limit, so the file decides: 16 palette entries,
  // then 128 pixel bytes read as 32 more, 48 in all.
  struct Case {
    const char* name;
    int32_t count, capacity, bits;
    uint32_t info;
    int32_t read;
  } cases[] = {
      {"the colours used", 16, 256, 8, 40, 16},
      {"a capacity below the count", 16, 4, 8, 40, 4},
      {"colours used above 2 to the bits", 200, 256, 1, 40, 2},
      {"4 bits", 200, 256, 4, 40, 16},
      {"none", 0, 256, 8, 40, 0},
      {"more than the file holds", 300, 300, 16, 40, 16 + (16 * 8) / 4},
  };
  BmpSpec s = spec8(16, 8);
  oracle::put(at("x.bmp"), rasterfix::bmp_file(s));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* f = std::fopen(at("x.bmp").c_str(), "rb");
    // One entry more than the capacity is allocated and filled with 0xEE, so a write past the
    // capacity changes a marker byte instead of going unnoticed.
    std::vector<uint8_t> entries(4 * static_cast<size_t>(c.capacity) + 4, 0xEE);
    EXPECT_EQ(bmp_read_palette(f, 54, c.count, entries.data(), c.capacity, c.bits, c.info), c.read);
    std::fclose(f);
    // Only the first 16 entries are palette colours; any read after them are pixel bytes, which
    // have no counterpart in s.palette.
    for (int32_t i = 0; i < std::min(c.read, 16); ++i) {
      EXPECT_EQ(entries[4 * i + 2], s.palette[static_cast<size_t>(i)][0]) << "red of " << i;
      EXPECT_EQ(entries[4 * i + 1], s.palette[static_cast<size_t>(i)][1]);
      EXPECT_EQ(entries[4 * i], s.palette[static_cast<size_t>(i)][2]);
    }
    EXPECT_EQ(entries[4 * static_cast<size_t>(c.capacity)], 0xEE) << "nothing past the capacity";
  }
  // The 12-byte header's entries are 3 bytes in the file.
  BmpSpec os2 = s;
  os2.info_size = 12;
  os2.palette.resize(256);
  oracle::put(at("o.bmp"), rasterfix::bmp_file(os2));
  std::FILE* f = std::fopen(at("o.bmp").c_str(), "rb");
  uint8_t entries[4 * 256];
  // The table starts at 14 + 12 = 26. Passing the header size of 12 is what makes the reader step
  // 3 bytes in the file while still storing 4 in memory.
  ASSERT_EQ(bmp_read_palette(f, 26, 256, entries, 256, 8, 12), 256);
  std::fclose(f);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(entries[4 * i + 2], s.palette[static_cast<size_t>(i)][0]);
    EXPECT_EQ(entries[4 * i + 1], s.palette[static_cast<size_t>(i)][1]);
    EXPECT_EQ(entries[4 * i], s.palette[static_cast<size_t>(i)][2]);
    // The file has no fourth byte here and the array was not initialised, so the zero must come
    // from the reader.
    EXPECT_EQ(entries[4 * i + 3], 0);
  }
}

TEST(BmpSwaps, SwapsAndTheGreyPalette) {
  uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The arguments are the number of items and then their size in bytes. The swap is done in place,
  // so each call below works on the result of the one before, and the expected bytes depend on the
  // order of the calls.
  bmp_swap_header(2, 4, b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
  bmp_swap_header(4, 2, b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{3, 4, 1, 2, 7, 8, 5, 6}));
  bmp_swap_header(1, 8, b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{6, 5, 8, 7, 2, 1, 4, 3}));
  bmp_swap_header(2, 3, b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{6, 5, 8, 7, 2, 1, 4, 3})) << "size 3: nothing";
  uint8_t out[8] = {};
  // The copying form returns the number of items handled and leaves its source as it was. Size 1
  // is a plain copy, while the unsupported size 3 returns 0 and does not touch the output.
  EXPECT_EQ(bmp_swap_copy(4, 2, b, out), 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  EXPECT_EQ(bmp_swap_copy(8, 1, b, out), 8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(b, b + 8));
  uint8_t untouched[8] = {};
  EXPECT_EQ(bmp_swap_copy(2, 3, b, untouched), 0);
  EXPECT_EQ(std::vector<uint8_t>(untouched, untouched + 8), std::vector<uint8_t>(8, 0));

  // Two entries are a special case that runs from white to black. Longer palettes rise from black,
  // matching i * 255 / (count - 1) rounded down: with 5 entries, entry 1 is 255 / 4 = 63 and entry
  // 3 is 765 / 4 = 191.
  struct Grey {
    int32_t count;
    std::vector<uint8_t> levels;
  } greys[] = {{2, {255, 0}}, {3, {0, 127, 255}}, {5, {0, 63, 127, 191, 255}}, {4, {0, 85, 170, 255}}};
  for (const Grey& g : greys) {
    SCOPED_TRACE(g.count);
    std::vector<uint8_t> e(4 * static_cast<size_t>(g.count), 0xEE);
    EXPECT_EQ(bmp_grey_palette(g.count, e.data()), 0);
    for (int32_t i = 0; i < g.count; ++i) {
      EXPECT_EQ(e[4 * i], g.levels[static_cast<size_t>(i)]);
      EXPECT_EQ(e[4 * i + 1], g.levels[static_cast<size_t>(i)]);
      EXPECT_EQ(e[4 * i + 2], g.levels[static_cast<size_t>(i)]);
      EXPECT_EQ(e[4 * i + 3], 0);
    }
  }
  uint8_t one[4] = {9, 9, 9, 9};
  // Too small a count still returns 0, so the result alone does not tell a caller that the palette
  // was filled.
  EXPECT_EQ(bmp_grey_palette(1, one), 0);
  EXPECT_EQ(one[0], 9) << "fewer than 2 entries: nothing";
}

class BmpWrite : public ScratchTest {
 protected:
  // Writes a header, a palette and rows of pixels (bottom row first).
  void write(const std::string& path, const BmpHeader& h, const std::vector<uint8_t>& palette,
             const std::vector<uint8_t>& pixels, uint16_t host = kByteOrderLittle) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(bmp_write_header(f, host, &h), 0);
    ASSERT_EQ(bmp_write_palette(f, 54, static_cast<int32_t>(palette.size() / 4), palette.data()), 0);
    // The pixels must follow whatever was written last, the palette or, when it is empty, the
    // header. Seeking to the end covers both without relying on where the writers leave the file
    // position.
    ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
    ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), f), pixels.size());
    std::fclose(f);
  }
  // GoogleTest's ASSERT macros need a function returning void, so this helper, which returns the
  // header, checks with EXPECT instead.
  BmpHeader read_back(const std::string& path, uint16_t host = kByteOrderLittle) {
    BmpHeader h;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(bmp_read_header(f, host, &h), 0);
    std::fclose(f);
    return h;
  }
};

TEST_F(BmpWrite, AWrittenHeaderAndPaletteOpenInGdalinfoAndReadBack) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  const int32_t width = 10, rows = 3;
  BmpHeader h;
  h.width = width;
  h.height = rows;
  h.planes = 1;
  h.bits = 8;
  h.colours_used = 4;
  h.x_pixels_per_metre = h.y_pixels_per_metre = 3780;
  std::vector<uint8_t> palette;
  // Entries are in file order, blue first: entry 1 is 10, 20, 60, 0, meaning red 60, green 20,
  // blue 10.
  for (int i = 0; i < 4; ++i) palette.insert(palette.end(), {uint8_t(10 * i), uint8_t(20 * i), uint8_t(60 * i), 0});
  std::vector<uint8_t> pixels;
  // Rows run from the bottom up, as a file that is not top-down stores them, and each 10-pixel row
  // is padded to 12 bytes. The first byte stored belongs to row 2, column 0, and is 2.
  for (int r = rows - 1; r >= 0; --r)
    for (int c = 0; c < 12; ++c) pixels.push_back(c < width ? static_cast<uint8_t>((r + c) % 4) : 0);
  const std::string path = at("w.bmp");
  write(path, h, palette, pixels);

  const oracle::Json info = oracle::gdalinfo(path);
  EXPECT_EQ(info.member("size")->items[0].number, width);
  EXPECT_EQ(info.member("size")->items[1].number, rows);
  const oracle::Json* table = oracle::member(info.member("bands")->items.at(0), "colorTable/entries");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->items.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(table->items[i].items[0].number, palette[4 * i + 2]) << "red of " << i;
    EXPECT_EQ(table->items[i].items[1].number, palette[4 * i + 1]);
    EXPECT_EQ(table->items[i].items[2].number, palette[4 * i]);
  }
  // The XYZ output has one line per pixel, from the top row down and left to right, so n / width
  // is the row and n % width the column. Pixel 23 is row 2, column 3, with value 5 % 4 = 1.
  std::stringstream xyz(oracle::run("gdal_translate -q -of XYZ " + oracle::quoted(path) + " /vsistdout/"));
  double x, y, v;
  int n = 0;
  while (xyz >> x >> y >> v) {
    EXPECT_EQ(v, (n / width + n % width) % 4) << "pixel " << n;
    ++n;
  }
  // Without this count, empty output from gdal_translate would pass, as the loop would compare
  // nothing.
  EXPECT_EQ(n, width * rows);

  const BmpHeader back = read_back(path);
  EXPECT_EQ(back.width, width);
  EXPECT_EQ(back.height, rows);
  EXPECT_EQ(back.bits, 8);
  EXPECT_EQ(back.planes, 1);
  EXPECT_EQ(back.colours_used, 4u);
  // The test never sets the offset, file size or header size, so the values read back were worked
  // out by the writer: pixels at 54 + 4 * 4 = 70, and a file of 70 + 3 * 12 = 106 bytes.
  EXPECT_EQ(back.data_offset, 54u + 16);
  EXPECT_EQ(back.file_size, 54u + 16 + 12 * rows);
  EXPECT_EQ(back.info_size, 40u);
  EXPECT_EQ(back.x_pixels_per_metre, 3780);
}

TEST_F(BmpWrite, TwentyFourBitsTopDownAndTheOtherByteOrder) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  BmpHeader h;
  h.width = 5;
  h.height = 2;
  h.planes = 3;
  h.bits = 8;
  h.top_down = 1;
  // A row of 5 pixels takes 15 bytes and is padded to 16.
  std::vector<uint8_t> pixels(16 * 2, 0);
  for (int c = 0; c < 5; ++c) pixels[3 * c + 2] = 200;  // red in the top row
  const std::string path = at("rgb.bmp");
  write(path, h, {}, pixels);
  const oracle::Json info = oracle::gdalinfo(path);
  EXPECT_EQ(info.member("bands")->items.size(), 3u);
  EXPECT_EQ(info.member("size")->items[1].number, 2);
  const BmpHeader back = read_back(path);
  EXPECT_EQ(back.planes, 3);
  EXPECT_EQ(back.bits, 8);
  EXPECT_EQ(back.top_down, 1);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.data_offset, 54u);
  // Band 1 is red, which is the third byte of each stored pixel.
  std::stringstream red(oracle::run("gdal_translate -q -b 1 -of XYZ " + oracle::quoted(path) + " /vsistdout/"));
  double x, y, v;
  std::vector<double> values;
  while (red >> x >> y >> v) values.push_back(v);
  ASSERT_EQ(values.size(), 10u);
  EXPECT_EQ(values[0], 200) << "the first row stored is the top row";
  // Value 5 is the first pixel of the second row, which was left at 0. If the rows were taken as
  // bottom-up, the 200 would turn up here instead.
  EXPECT_EQ(values[5], 0);
  // A header written for a big-endian host has every field reversed and reads back the same.
  BmpHeader g;
  // The width 300 is 0x012C, whose two low bytes differ and are not zero, so a reversed field
  // cannot be mistaken for an unreversed one.
  g.width = 300;
  g.height = 7;
  g.planes = 1;
  g.bits = 16;
  const std::vector<uint8_t> rows16(600 * 7, 0);
  write(at("be.bmp"), g, {}, rows16);
  // Both versions go to the same path, so the first must be loaded before the second write
  // replaces it.
  const std::string le = oracle::get(at("be.bmp"));
  write(at("be.bmp"), g, {}, rows16, kByteOrderBig);
  const std::string be = oracle::get(at("be.bmp"));
  // The two magic letters keep their order whichever byte order is passed.
  EXPECT_EQ(be.substr(0, 2), "BM");
  // The explicit length of 4 is needed because the text contains zero bytes, which would otherwise
  // end the string early.
  EXPECT_EQ(be.substr(18, 4), std::string("\0\0\x01\x2c", 4)) << "the width reversed";
  EXPECT_EQ(le.substr(18, 4), std::string("\x2c\x01\0\0", 4));
  // The reader must be given the same byte order as the writer for the fields to come back as they
  // were.
  const BmpHeader back_be = read_back(at("be.bmp"), kByteOrderBig);
  EXPECT_EQ(back_be.width, 300);
  EXPECT_EQ(back_be.bits, 16);
  EXPECT_EQ(back_be.data_offset, 54u) << "no palette beyond 8 bits";
}

}  // namespace
