// The answers of the formats no open tool writes, through the dispatchers: Sun raster, RLC,
// ERDAS with its trailer and statistics files, SVF, LATTICE, grids and stacks; and the
// dispatch frame itself.
#include <cmath>
#include <string>
#include <vector>

#include "base/fstr.h"
#include "imginf/describe.h"
#include "imginf/dispatch.h"
#include "imginf/imginf.h"
#include "rasterfix/rasterfix.h"
#include "support.h"

namespace {

using imgtest::Bytes;

class Answers : public imgtest::Scratch {
 protected:
  // Describes scratch file n and expects success. The check is not a fatal one because gtest's
  // fatal assertions only work in functions that return void; after a failure the description is
  // returned as it stands and the caller's checks still run.
  ImageDescription describe(const std::string& n) {
    ImageDescription d;
    EXPECT_EQ(img_describe(at(n).c_str(), &d), 1) << n;
    return d;
  }
};

TEST_F(Answers, SunRasterClassesAndCompression) {
  // One row a file: the first three numbers go into the header, the last three are the answers
  // wanted. At 8 bits the map type decides the class: 1 gives pseudocolour, 0 grey and 2 an
  // unknown one. Type 2 means compressed, and type 7 leaves only the compression unknown, not the
  // class.
  struct C {
    const char* name;
    int32_t depth, type, maptype;
    int32_t image_class, colour_map, compressed;
  } cases[] = {
      {"true.ras", 24, 1, 0, kClassTruecolor, kFlagFalse, kFlagFalse},
      {"pseudo.ras", 8, 1, 1, kClassPseudocolor, kFlagTrue, kFlagFalse},
      {"grey.ras", 8, 1, 0, kClassGrayscale, kFlagFalse, kFlagFalse},
      {"mono.ras", 1, 0, 0, kClassMonochrome, kFlagFalse, kFlagFalse},
      {"raw.ras", 8, 1, 2, kClassUnknown, kFlagUnknown, kFlagFalse},   // raw map: cannot tell
      {"runs.ras", 8, 2, 0, kClassGrayscale, kFlagFalse, kFlagTrue},   // RUN LENGTH
      {"odd.ras", 8, 7, 0, kClassGrayscale, kFlagFalse, kFlagUnknown},
  };
  for (const auto& c : cases) {
    put(c.name, imgtest::sun_raster(6, 4, c.depth, c.type, c.maptype));
    const ImageDescription d = describe(c.name);
    EXPECT_EQ(d.format, "SUNRASTER") << c.name;
    EXPECT_EQ(d.image_class, c.image_class) << c.name;
    EXPECT_EQ(d.colour_map, c.colour_map) << c.name;
    EXPECT_EQ(d.compressed, c.compressed) << c.name;
    EXPECT_EQ(d.depth, c.depth) << c.name;
    EXPECT_EQ(d.size[0], 6);
    EXPECT_EQ(d.size[1], 4);
    // No world file: the default transform, one map unit a cell.
    EXPECT_EQ(d.extent[0], -0.5);
    // The centres of the four rows lie at y 0 to 3, so the upper edge is half a cell higher, at
    // 3.5.
    EXPECT_EQ(d.extent[3], 3.5);
  }
  std::string method;
  EXPECT_EQ(img_compression(kImageSunRaster, at("runs.ras").c_str(), method), 1);
  EXPECT_EQ(method, "RUN LENGTH");
  // The answer has three values: -1 says the map cannot be judged, which is not the 0 of an image
  // without one.
  EXPECT_EQ(img_has_colormap(kImageSunRaster, at("raw.ras").c_str()), -1);
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  // Six bytes are the magic number and two more, too few to reach the size.
  put("short.ras", std::string("\x59\xa6\x6a\x95\0\0", 6));
  int32_t rows = 0, columns = 0;
  EXPECT_EQ(img_size(kImageSunRaster, at("short.ras").c_str(), &rows, &columns), -1);
}

TEST_F(Answers, RlcSizeAndRunLength) {
  // The file gives rows before columns, while size[0] of a description is the columns: 300 and 400
  // come back as size[1] and size[0].
  put("a.rlc", Bytes().be16(300).be16(400).pad(64).b);
  const ImageDescription d = describe("a.rlc");
  EXPECT_EQ(d.format, "RLC");
  EXPECT_EQ(d.size[0], 400);
  EXPECT_EQ(d.size[1], 300);
  EXPECT_EQ(d.depth, 1);
  EXPECT_EQ(d.image_class, kClassMonochrome);
  EXPECT_EQ(d.compressed, kFlagTrue);
  // One byte cannot hold even the first of the two 16-bit counts.
  put("b.rlc", "x");
  int32_t rows = 0, columns = 0;
  EXPECT_EQ(img_size(kImageRlc, at("b.rlc").c_str(), &rows, &columns), -1);
}

TEST_F(Answers, ErdasHeadersTrailersAndStatistics) {
  // "HEADER": reals for the size, 511.9 columns are 511.
  put("big.gis", imgtest::erdas(true, 511.9f, 20.0f, 1, 0, 0));
  int32_t rows = 0, columns = 0, bits = 0, bands = 0;
  EXPECT_EQ(img_size(kImageErdas, at("big.gis").c_str(), &rows, &columns), 1);
  EXPECT_EQ(columns, 511);
  EXPECT_EQ(rows, 20);
  // Not finite, or not in 1 to the largest integer: no size.
  for (float bad : {NAN, INFINITY, 0.5f, -3.0f, 3e9f}) {
    put("bad.gis", imgtest::erdas(true, bad, 20.0f, 1, 0, 0));
    EXPECT_EQ(img_size(kImageErdas, at("bad.gis").c_str(), &rows, &columns), -1) << bad;
  }
  // "HEAD74": integers; packing codes 0, 1, 2 and another.
  const int32_t depth_of[4] = {8, 4, 16, -1};
  for (int16_t p = 0; p < 4; ++p) {
    put("p.lan", imgtest::erdas(false, 8, 6, 3, p, 0));
    // Folds the answer and the depth into one number. A failed call counts as -1 whatever bits
    // holds, so the 16 left over from packing code 2 cannot be taken for the answer to code 3.
    EXPECT_EQ(img_depth(kImageErdas, at("p.lan").c_str(), &bits) < 0 ? -1 : bits, depth_of[p]) << p;
  }
  // p.lan is still the file of the last round, with the unknown packing code 3: the band count
  // does not depend on a known depth.
  EXPECT_EQ(img_nbands(kImageErdas, at("p.lan").c_str(), &bands), 1);
  EXPECT_EQ(bands, 3);
  // Map types: 0 none (default transform), 5 the header's, 50 unknown.
  ImageTransform t;
  // The header does carry a position and cell sizes, but map type 0 makes them count for nothing.
  put("m0.lan", imgtest::erdas(false, 8, 6, 1, 0, 0, 100, 200, 30, 30));
  EXPECT_EQ(img_transform(kImageErdas, at("m0.lan").c_str(), &t), 1);
  EXPECT_EQ(t.c, 0);
  // The default puts the last of the six rows at y 0, so the centre of the first is at 5.
  EXPECT_EQ(t.f, 5);
  put("m5.lan", imgtest::erdas(false, 8, 6, 1, 0, 5, 100, 200, 30, 20));
  EXPECT_EQ(img_transform(kImageErdas, at("m5.lan").c_str(), &t), 1);
  EXPECT_EQ(t.a, 30);
  // The header holds the cell height as a positive 20; the transform's is negative because y falls
  // from row to row.
  EXPECT_EQ(t.e, -20);
  EXPECT_EQ(t.c, 100);
  EXPECT_EQ(t.f, 200);
  put("m50.lan", imgtest::erdas(false, 8, 6, 1, 0, 50, 100, 200, 30, 20));
  EXPECT_EQ(img_transform(kImageErdas, at("m50.lan").c_str(), &t), 1);
  EXPECT_EQ(t.c, 0) << "an unknown system falls back to the default";

  // Trailer colour tables: beside m5.lan as m5.trl; a short trailer has none.
  EXPECT_EQ(img_has_colormap(kImageErdas, at("m5.lan").c_str()), 0);
  put("m5.trl", Bytes().text("TRAIL74").pad(128 + 768).b);
  EXPECT_EQ(img_has_colormap(kImageErdas, at("m5.lan").c_str()), 1);
  put("m5.trl", Bytes().text("TRAIL74").pad(128 + 700).b);
  EXPECT_EQ(img_has_colormap(kImageErdas, at("m5.lan").c_str()), 0);
  // A name without an extension has no trailer (found by its magic number alone).
  put("plain", imgtest::erdas(false, 8, 6, 1, 0, 0));
  // The trailer is long enough to be accepted and its name starts like the image's, so a lookup
  // that cut letters off a name without a dot could be caught by it.
  put("pl.trl", Bytes().text("TRAIL74").pad(128 + 768).b);
  EXPECT_EQ(img_has_colormap(kImageErdas, at("plain").c_str()), 0);

  // Statistics: only for .lan, only when band 1 has a record.
  ImageStatistics s{-1, -1, -1, -1};
  // Builds the record of one band. The maximum is written before the minimum, so the 250 and 3
  // below must come back as maximum 250 and minimum 3, not in the order of the file.
  auto record = [](uint8_t band, uint8_t mx, uint8_t mn, float mean, float sd) {
    return Bytes().text("TRAIL74").u8(band).u8(mx).u8(mn).pad(12).lef(mean).pad(24).lef(sd).pad(1152).b;
  };
  EXPECT_EQ(img_statistics(kImageErdas, at("m5.lan").c_str(), &s), 0) << "no .sta";
  put("m5.sta", record(2, 9, 1, 5, 1));
  EXPECT_EQ(img_statistics(kImageErdas, at("m5.lan").c_str(), &s), 0) << "no record of band 1";
  // Band 2 stands first, so the search has to step over a whole record to find band 1. Taking the
  // first record would give minimum 1 and maximum 9 instead of 3 and 250.
  put("m5.sta", record(2, 9, 1, 5, 1) + record(1, 250, 3, 99.5f, 12.25f));
  EXPECT_EQ(img_statistics(kImageErdas, at("m5.lan").c_str(), &s), 1);
  EXPECT_EQ(s.minimum, 3);
  EXPECT_EQ(s.maximum, 250);
  EXPECT_EQ(s.mean, 99.5f);
  EXPECT_EQ(s.stddev, 12.25f);
  // This record of band 1 was good enough for m5.lan, so the 0 that follows is due to the
  // extension alone.
  put("big.sta", record(1, 250, 3, 99.5f, 12.25f));
  EXPECT_EQ(img_statistics(kImageErdas, at("big.gis").c_str(), &s), 0) << ".gis never has statistics";
}

TEST_F(Answers, SvfAndLattice) {
  put("a.svf", imgtest::svf(3, 5));
  int32_t rows = 0, columns = 0, bits = 0;
  EXPECT_EQ(img_size(kImageSvf, at("a.svf").c_str(), &rows, &columns), 1);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 5);
  EXPECT_EQ(img_depth(kImageSvf, at("a.svf").c_str(), &bits), 1);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(img_has_colormap(kImageSvf, at("a.svf").c_str()), 1);
  // Only the first 30 bytes are kept, and the size is then refused rather than given from a
  // partial file.
  put("short.svf", imgtest::svf(3, 5).substr(0, 30));
  EXPECT_EQ(img_size(kImageSvf, at("short.svf").c_str(), &rows, &columns), -1);

  // Four columns and three rows from 1000, 2000, in cells 10 wide and 5 high.
  put("a.lat", imgtest::lattice(4, 3, 1000, 2000, 10, 5));
  const ImageDescription d = describe("a.lat");
  EXPECT_EQ(d.format, "LATTICE");
  EXPECT_EQ(d.size[0], 4);
  EXPECT_EQ(d.size[1], 3);
  EXPECT_EQ(d.depth, 32);
  EXPECT_EQ(d.image_class, kClassGrayscale);
  ImageTransform t;
  EXPECT_EQ(img_transform(kImageLattice, at("a.lat").c_str(), &t), 1);
  EXPECT_EQ(t.a, 10);
  EXPECT_EQ(t.e, -5);
  EXPECT_EQ(t.c, 1000);
  // The position in the file is that of the bottom row. The top one lies two steps of 5 higher:
  // 2000 + (3 - 1) * 5 = 2010.
  EXPECT_EQ(t.f, 2010) << "the top row, no half-cell shift";
  // A cell width of 0 makes the whole file invalid, so even the size, which does not need the
  // width, is refused.
  put("bad.lat", imgtest::lattice(4, 3, 1000, 2000, 0, 5));
  EXPECT_EQ(img_size(kImageLattice, at("bad.lat").c_str(), &rows, &columns), -1);
  // Counts whose product overflows: the heights are not there.
  put("huge.lat", imgtest::lattice(1, 1, 0, 0, 1, 1).substr(0, 8) + imgtest::Bytes().le32(0x77777777).le32(0x77777777).b +
                      imgtest::lattice(1, 1, 0, 0, 1, 1).substr(16));
  // Bytes 8 to 15 were replaced by two counts of 0x77777777, or 2004318071. Their product is about
  // 4.0e18 cells, and at 4 bytes a height about 1.6e19 bytes, more than a signed 64-bit integer
  // holds. A wrapped product could look small enough to fit the file.
  EXPECT_EQ(img_size(kImageLattice, at("huge.lat").c_str(), &rows, &columns), -1);
}

TEST_F(Answers, GridsAndStacks) {
  // 34 cells of 30 make a box of 1020: 34.5 columns, truncated.
  grid("wide", 34, 2, 30);
  int32_t rows = 0, columns = 0;
  EXPECT_EQ(img_size(kImageGrid, at("wide").c_str(), &rows, &columns), 1);
  EXPECT_EQ(columns, 34);
  EXPECT_EQ(rows, 2);
  // Five columns and four rows of 10 with the lower left corner at 100, 200, so the box ends at
  // 100 + 50 = 150 and 200 + 40 = 240.
  grid("g", 5, 4, 10, 100, 200, 200);
  ImageDescription d = describe("g");
  EXPECT_EQ(d.format, "GRID");
  EXPECT_EQ(d.bands, 1);
  EXPECT_EQ(d.depth, 8) << "values 0 to 200 fit 8 bits";
  EXPECT_EQ(d.compressed, kFlagTrue);
  EXPECT_EQ(d.colour_map, kFlagFalse);
  EXPECT_EQ(d.extent[0], 100);
  EXPECT_EQ(d.extent[1], 200);
  EXPECT_EQ(d.extent[2], 150);
  EXPECT_EQ(d.extent[3], 240);
  EXPECT_EQ(d.cell[0], 10);
  EXPECT_EQ(d.statistics[0], 0);
  // Twenty cells reach 19, not the 200 passed to grid, so this figure is not simply the upper
  // bound.
  EXPECT_EQ(d.statistics[1], 19);
  // A world file beside a grid changes nothing.
  put("gw", "1\n0\n0\n-1\n0\n0\n");
  ImageTransform t;
  EXPECT_EQ(img_transform(kImageGrid, at("g").c_str(), &t), 1);
  // The transform names the centre of the upper left cell, half a cell in from the corner at 100,
  // 240: x is 100 + 5 and y is 240 - 5. Had the world file counted, both would be 0.
  EXPECT_EQ(t.c, 105);
  EXPECT_EQ(t.f, 235);
  // The 1200 cells leave room for values well past 255, the most that 8 bits can hold.
  grid("deep", 40, 30, 10, 0, 0, 1000);
  int32_t bits = 0;
  EXPECT_EQ(img_depth(kImageGrid, at("deep").c_str(), &bits), 1);
  EXPECT_EQ(bits, 32) << "values up to 1000 need 32 bits";

  // A stack: the area common to its layers, the layer count, its first layer's facts.
  grid("one", 5, 4, 10, 0, 0);
  // Layer one covers x 0 to 50 and y 0 to 40, layer two x 20 to 70 and y 10 to 50. They share x 20
  // to 50 and y 10 to 40, which is three cells of 10 each way.
  grid("two", 5, 4, 10, 20, 10);
  std::filesystem::create_directories(at("stk"));
  // The list names its layers one a line. They lie beside the stack's directory, not inside it.
  put("stk/stk.adf", "one\ntwo\n");
  d = describe("stk");
  EXPECT_EQ(d.format, "GRID");
  EXPECT_EQ(d.bands, 2);
  EXPECT_EQ(d.image_class, kClassMultiband);
  EXPECT_EQ(d.extent[0], 20);
  EXPECT_EQ(d.extent[1], 10);
  EXPECT_EQ(d.extent[2], 50);
  EXPECT_EQ(d.extent[3], 40);
  EXPECT_EQ(d.size[0], 3);
  EXPECT_EQ(d.size[1], 3);
  EXPECT_EQ(d.statistics[1], 19) << "the first layer's statistics";
  // Layers without a common area, or of two cell sizes, or a stack without layers.
  grid("far", 2, 2, 10, 500, 500);
  // This layer does overlap layer one, so only its cell size of 5 against 10 can make the mixed
  // stack fail.
  grid("fine", 2, 2, 5, 0, 0);
  std::filesystem::create_directories(at("apart"));
  put("apart/stk.adf", "one\nfar\n");
  std::filesystem::create_directories(at("mixed"));
  put("mixed/stk.adf", "one\nfine\n");
  std::filesystem::create_directories(at("empty"));
  // The list exists but has no lines, so the stack is recognised and still has no layer to take
  // its facts from.
  put("empty/stk.adf", "");
  for (const char* n : {"apart", "mixed", "empty"}) {
    ImageDescription e;
    EXPECT_EQ(img_describe(at(n).c_str(), &e), -1) << n;
  }
}

// Tag 259 is the compression and tag 258 the bits of each sample. The depth is that of one sample,
// not of the whole pixel, and needs equal samples: 16, 16, 16 gives 16, while 5, 6, 5 gives none.
TEST_F(Answers, TiffCompressionsAndDepths) {
  // The compression tag's methods, and bits per sample as the samples of a pixel give them.
  const struct {
    const char* what;
    // Entries that replace those of the same tag in the plain strip image; an empty list leaves
    // that image as it is.
    std::vector<rasterfix::TiffField> fields;
    // 1 is compressed, 0 is not, and -1 is a method that is not known, whose name then stays
    // empty.
    int32_t compressed;
    const char* method;
    int32_t depth;  // -1: none
  } cases[] = {
      {"none", {}, 0, "", 8},
      {"old JPEG", {rasterfix::tiff_shorts(259, {6})}, 1, "TIFF-6", 8},
      {"JPEG", {rasterfix::tiff_shorts(259, {7})}, 1, "TIFF-7", 8},
      {"deflate", {rasterfix::tiff_shorts(259, {8})}, 1, "TIFF-8", 8},
      {"deflate of the code before 8", {rasterfix::tiff_shorts(259, {32946})}, 1, "Deflate", 8},
      {"a method this system does not know", {rasterfix::tiff_shorts(259, {34925})}, -1, "", 8},
      {"red, green and blue of 16 bits", {rasterfix::tiff_shorts(258, {16, 16, 16})}, 0, "", 16},
      {"grey and alpha held in the entry", {rasterfix::tiff_shorts(258, {8, 8})}, 0, "", 8},
      {"four samples of 8 bits", {rasterfix::tiff_shorts(258, {8, 8, 8, 8})}, 0, "", 8},
      {"samples of 5, 6 and 5 bits", {rasterfix::tiff_shorts(258, {5, 6, 5})}, 0, "", -1},
      {"12 bits", {rasterfix::tiff_shorts(258, {12})}, 0, "", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new image, so no field of the case before is carried over.
    rasterfix::TiffSpec spec = rasterfix::tiff_strip_image(4, 3);
    auto& fields = spec.ifds[0].fields;
    for (const auto& f : c.fields) {
      // The old entry has to go before the new one is added. Otherwise the directory would hold
      // the tag twice, and the answer would depend on which of the two a reader takes.
      std::erase_if(fields, [&](const rasterfix::TiffField& old) { return old.tag == f.tag; });
      fields.push_back(f);
    }
    put("t.tif", rasterfix::tiff_file(spec));
    std::string method;
    EXPECT_EQ(img_compression(kImageTiff, at("t.tif").c_str(), method), c.compressed);
    EXPECT_EQ(method, c.method);
    int32_t bits = 0;
    // A case without a depth must fail outright; bits is then not looked at.
    EXPECT_EQ(img_depth(kImageTiff, at("t.tif").c_str(), &bits), c.depth < 0 ? -1 : 1);
    if (c.depth > 0) {
      EXPECT_EQ(bits, c.depth);
    }
  }
}

TEST_F(Answers, DispatchFrame) {
  put("a.tif", "not a tiff");
  const std::string path = at("a.tif");
  const char* p = path.c_str();
  std::string method;
  ImageStatistics s;
  ImageTransform t;
  int32_t v = 0, w = 0;
  // 1003 is a registered code and yet fails all five questions here, because this file is not in
  // its format. The other codes have no format behind them.
  for (int32_t code : {0, -1, 16, 100, 999, 1003}) {
    EXPECT_EQ(img_has_colormap(code, p), -1) << code;
    EXPECT_EQ(img_depth(code, p, &v), -1) << code;
    EXPECT_EQ(img_nbands(code, p, &v), -1) << code;
    EXPECT_EQ(img_size(code, p, &v, &w), -1) << code;
    EXPECT_EQ(img_transform(code, p, &t), -1) << code;
  }
  // Registered codes answer compression and statistics without opening anything.
  EXPECT_EQ(img_compression(1003, p, method), 0);
  EXPECT_EQ(img_statistics(1003, p, &s), 0);
  // 100 is not registered, so it gets -1 where 1003 got 0: "nothing to tell" and "no such format"
  // stay apart.
  EXPECT_EQ(img_compression(100, p, method), -1);
  // A TIFF without georeference or world file has no transform.
  EXPECT_EQ(img_transform(kImageTiff, p, &t), -1);
  // The registered table.
  EXPECT_EQ(fmt_by_index(0)->code, kImageCib);
  EXPECT_EQ(fmt_by_index(2)->code, kImageNitf);
  // Indexes 0 to 2 are filled. The null pointer after them lets a caller walk the table without
  // knowing its length.
  EXPECT_EQ(fmt_by_index(3), nullptr);
  EXPECT_EQ(fmt_by_code(kImageCadrg)->name, std::string("CADRG"));
  EXPECT_EQ(fmt_size(p, kImageNitf, &v, &w), -1);
}

TEST_F(Answers, FixedFieldLengthLimits) {
  // IMGSIZ takes 128 significant characters, 129 fail before anything is read.
  std::string name = dir_ + "/";
  // Fills the path up to exactly 128 characters. With a directory part of 24, say, 128 - 24 - 4 =
  // 100 letters go before the extension. The directory part may have at most 124, since the
  // subtraction is unsigned and would wrap below zero.
  name += std::string(128 - name.size() - 4, 'r') + ".ras";
  ASSERT_EQ(name.size(), 128u);
  // The stream is a temporary that closes at the end of this statement, so the whole file is
  // written before the next call opens it.
  std::ofstream(name, std::ios::binary) << imgtest::sun_raster(6, 4, 8, 1, 0);
  // Status starts at 9, which is neither answer, so the 0 checked below must have been set by the
  // call.
  int32_t rows = 0, columns = 0, status = 9;
  IMGSIZ(kImageSunRaster, Fstr(name), 128, rows, columns, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rows, 4);
  // The added character is only a blank, yet the call fails: the length passed is what counts, not
  // the name without its trailing blanks.
  std::string longer = name + " ";
  IMGSIZ(kImageSunRaster, Fstr(longer), 129, rows, columns, status);
  EXPECT_EQ(status, -1);
  int32_t bands = 0;
  IMGBND(kImageSunRaster, Fstr(name), 128, bands, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bands, 1);
  ImageTransform t;
  IMGTRN(kImageSunRaster, Fstr(longer), 129, t, status);
  EXPECT_EQ(status, -1);
  // IMGIDN takes 127: the same 128-character name is refused.
  Ftext<128> found;
  int32_t code = 0;
  IMGIDN(code, Fstr(name), found, status);
  EXPECT_EQ(status, -1);
  // Cuts to 123 characters and adds the extension again, which makes 127. This is a different
  // file, so it has to be written too.
  std::string shorter = name.substr(0, 127 - 4) + ".ras";
  std::ofstream(shorter, std::ios::binary) << imgtest::sun_raster(6, 4, 8, 1, 0);
  IMGIDN(code, Fstr(shorter), found, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(code, kImageSunRaster);
  // A found name longer than the caller's field is not given cut.
  Ftext<40> small;
  IMGIDN(code, Fstr(shorter), small, status);
  EXPECT_EQ(status, -1);
  // The call before left the Sun raster code here, so the -1 shows that a failure overwrites the
  // code and does not leave the old one standing.
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(small.str().empty());
}

}  // namespace
