// The TIFF directory writer: a file written tag by tag in every mode opens in gdalinfo with the
// values written and reads back unchanged through the reader; the writer's refusals.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tiff_test.h"

namespace {

using oracle::ScratchTest;
using tifftest::Opened;
using tifftest::values;

// These give two strips of 16 * 4 = 64 bytes each.
constexpr int32_t kWidth = 16, kRows = 8, kStripRows = 4;

// A handle on a new file being written.
struct Writing {
  std::FILE* file = nullptr;
  TiffHandle* handle = nullptr;
  explicit Writing(const std::string& path) {
    // The mode truncates an existing file and also lets the writer read back what it has written.
    file = std::fopen(path.c_str(), "w+b");
    if (file) handle = tifOpen(file, kByteOrderLittle, 42, 1);
  }
  // Closes the handle only if close() has not already done so, which covers a test that leaves
  // early through an ASSERT.
  ~Writing() {
    if (handle) tifClose(handle, 1);
  }
  // Tests call this before they reopen the path, both to see the result of the final write and to
  // have the directories in the file.
  int32_t close() {
    const int32_t r = tifClose(handle, 1);
    // Keeps the destructor from closing the same handle a second time.
    handle = nullptr;
    return r;
  }
};

template <typename T>
int64_t put_values(TiffHandle* h, TiffDirectory* d, uint16_t tag, uint16_t type, const std::vector<T>& v,
                   uint32_t count = 0) {
  // Index -1 with mode 2 writes the whole run and creates the tag if needed, whereas index 0 on an
  // absent tag is refused. The count defaults to the vector's length; rationals must pass it,
  // since one value takes two numbers.
  return tifWriteTag(h, d, tag, type, -1, v.data(), count ? count : static_cast<uint32_t>(v.size()), 2);
}

// The largest value is 10*7 + 15 = 85, so the cast loses nothing.
uint8_t pixel(int32_t r, int32_t c) { return static_cast<uint8_t>(10 * r + c); }

// Writes the image with tags in every mode, not in tag order (the writer sorts them).
void write_image(TiffHandle* h) {
  // Room for 20 tags is reserved up front and cannot grow later; the 16 tags written below fit.
  TiffDirectory* d = tifNewIFD(h, 20);
  ASSERT_NE(d, nullptr);
  const std::string software = "Morvane rasterfmt writer";
  // Mode 3 appends to the run already written for the tag, so the pieces of 8, 10 and 7 bytes add
  // up to 25: 24 characters and the NUL. Nothing else may reserve file space between them, or the
  // run would be broken.
  EXPECT_EQ(tifWriteTag(h, d, 305, kTiffAscii, 0, software.data(), 8, 3), 8);
  EXPECT_EQ(tifWriteTag(h, d, 305, kTiffAscii, 0, software.data() + 8, 10, 3), 10);
  EXPECT_EQ(tifWriteTag(h, d, 305, kTiffAscii, 0, software.data() + 18, 7, 3), 7) << "the rest with its NUL";
  EXPECT_EQ(put_values<uint16_t>(h, d, 256, kTiffShort, {kWidth}), 1);
  EXPECT_EQ(put_values<uint16_t>(h, d, 257, kTiffShort, {kRows}), 1);
  EXPECT_EQ(put_values<uint16_t>(h, d, 258, kTiffShort, {8}), 1);
  // Mode 0 takes the value through a uint32_t whatever the type of the tag, so these are 32-bit
  // even where the tag is a SHORT.
  const uint32_t none = 1, minisblack = 1, rows_per_strip = kStripRows, inch = 2;
  EXPECT_EQ(tifWriteTag(h, d, 259, kTiffShort, 0, &none, 1, 0), 1);
  EXPECT_EQ(tifWriteTag(h, d, 262, kTiffShort, 0, &minisblack, 1, 0), 1);
  // The zeros are placeholders for two strip offsets. The tag must exist before the mode 5 writes
  // below, which are refused with "tag not found" otherwise.
  EXPECT_EQ(put_values<uint32_t>(h, d, 273, kTiffLong, {0, 0}), 2);
  EXPECT_EQ(put_values<uint16_t>(h, d, 277, kTiffShort, {1}), 1);
  EXPECT_EQ(tifWriteTag(h, d, 278, kTiffLong, 0, &rows_per_strip, 1, 0), 1);
  EXPECT_EQ(put_values<uint32_t>(h, d, 279, kTiffLong, {kWidth * kStripRows, kWidth * kStripRows}), 2);
  // The count of 1 stands for one rational, 72/1, made of two numbers.
  EXPECT_EQ(put_values<uint32_t>(h, d, 282, kTiffRational, {72, 1}, 1), 1);
  EXPECT_EQ(put_values<uint32_t>(h, d, 283, kTiffRational, {72, 1}, 1), 1);
  EXPECT_EQ(tifWriteTag(h, d, 296, kTiffShort, 0, &inch, 1, 0), 1);
  EXPECT_EQ(put_values<double>(h, d, 33550, kTiffDouble, {30, 30, 0}), 3);
  EXPECT_EQ(put_values<double>(h, d, 33922, kTiffDouble, {0, 0, 0, 440720, 3751760, 0}), 6);
  // GeoKeys: raster type PixelIsArea.
  EXPECT_EQ(put_values<uint16_t>(h, d, 34735, kTiffShort, {1, 1, 0, 1, 1025, 0, 1, 1}), 8);
  // The strips through their offsets, the first in two pieces.
  for (int32_t s = 0; s < kRows / kStripRows; ++s) {
    std::vector<uint8_t> strip;
    for (int32_t r = s * kStripRows; r < (s + 1) * kStripRows; ++r)
      for (int32_t c = 0; c < kWidth; ++c) strip.push_back(pixel(r, c));
    if (s == 0) {
      // Mode 5 writes data behind the offset that the index selects. The second call continues the
      // same strip, so 20 + 44 bytes complete its 64.
      EXPECT_EQ(tifWriteTag(h, d, 273, kTiffLong, s, strip.data(), 20, 5), 20);
      EXPECT_EQ(tifWriteTag(h, d, 273, kTiffLong, s, strip.data() + 20, 44, 5), 44);
    } else {
      EXPECT_EQ(tifWriteTag(h, d, 273, kTiffLong, s, strip.data(), 64, 5), 64);
    }
  }
}

class TiffWriter : public ScratchTest {};

TEST_F(TiffWriter, AWrittenFileOpensInGdalinfoWithTheValuesWritten) {
  // Without gdalinfo the test ends here and checks nothing.
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  const std::string path = at("w.tif");
  {
    Writing w(path);
    ASSERT_NE(w.handle, nullptr);
    write_image(w.handle);
    // The file has to be closed before gdalinfo, a separate process, reads it.
    EXPECT_EQ(w.close(), 1);
  }
  const oracle::Json info = oracle::gdalinfo(path);
  const oracle::Json* size = info.member("size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->items[0].number, kWidth);
  EXPECT_EQ(size->items[1].number, kRows);
  ASSERT_EQ(info.member("bands")->items.size(), 1u);
  EXPECT_EQ(oracle::gdal_bits(info, 1), 8);
  const oracle::Json* gt = info.member("geoTransform");
  ASSERT_NE(gt, nullptr);
  // GDAL's order is origin X, cell width, rotation, origin Y, rotation, cell height. The origin is
  // the outer corner of the first cell, so the tie point appears unshifted here, unlike in
  // tiff_transform.
  const double expect_gt[6] = {440720, 30, 0, 3751760, 0, -30};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(gt->items[static_cast<size_t>(i)].number, expect_gt[i]);
  EXPECT_EQ(oracle::member(info, "metadata//TIFFTAG_SOFTWARE")->text, "Morvane rasterfmt writer");
  EXPECT_EQ(oracle::member(info, "metadata//TIFFTAG_XRESOLUTION")->text, "72");
  // The pixels, row by row.
  std::stringstream xyz(oracle::run("gdal_translate -q -of XYZ " + oracle::quoted(path) + " /vsistdout/"));
  double x, y, v;
  int32_t n = 0;
  while (xyz >> x >> y >> v) {
    // The points come row by row with X running fastest, so point 17 is row 1, column 1, with
    // value 11.
    EXPECT_EQ(v, pixel(n / kWidth, n % kWidth)) << "pixel " << n;
    ++n;
  }
  // The loop also ends on output that is empty or does not parse; the count of 128 catches that.
  EXPECT_EQ(n, kWidth * kRows);
}

TEST_F(TiffWriter, AWrittenFileReadsBackUnchanged) {
  const std::string path = at("w.tif");
  {
    Writing w(path);
    write_image(w.handle);
    // A second directory with a single tag checks that the reader can follow the chain and then
    // stops.
    TiffDirectory* second = tifNewIFD(w.handle, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(put_values<uint32_t>(w.handle, second, 256, kTiffLong, {99}), 1);
    EXPECT_EQ(w.close(), 1);
  }
  Opened t(path);
  ASSERT_NE(t.handle, nullptr);
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  // Entries come out sorted by tag.
  for (uint32_t i = 0; i + 1 < d->count; ++i) EXPECT_LT(d->entries[i].tag, d->entries[i + 1].tag);
  EXPECT_EQ(values<uint16_t>(t.handle, d, 256, kTiffShort, 0, 1), std::vector<uint16_t>{kWidth});
  EXPECT_EQ(values<uint16_t>(t.handle, d, 258, kTiffShort, 0, 1), std::vector<uint16_t>{8});
  uint32_t count = 0, value = 0;
  ASSERT_EQ(tifReadTag(t.handle, d, 259, &count, &value), 1);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(values<uint32_t>(t.handle, d, 282, kTiffRational, 0, 1), (std::vector<uint32_t>{72, 1}));
  EXPECT_EQ(values<double>(t.handle, d, 33922, kTiffDouble, 0, 6),
            (std::vector<double>{0, 0, 0, 440720, 3751760, 0}));
  EXPECT_EQ(values<uint16_t>(t.handle, d, 34735, kTiffShort, 0, 8),
            (std::vector<uint16_t>{1, 1, 0, 1, 1025, 0, 1, 1}));
  ASSERT_EQ(tifReadTag(t.handle, d, 305, &count, &value), 1);
  EXPECT_EQ(count, 25u) << "the count follows the bytes written in pieces";
  char text[32] = {};
  uint32_t n = sizeof text;
  // With kTiffBytes the return value is the number of bytes read, here the 24 characters and the
  // NUL.
  EXPECT_EQ(tifGetTag(t.handle, d, 305, 0, text, sizeof text, &n, kTiffBytes), 25);
  EXPECT_STREQ(text, "Morvane rasterfmt writer");
  for (uint32_t s = 0; s < 2; ++s) {
    uint8_t strip[64];
    n = sizeof strip;
    ASSERT_EQ(tifGetTag(t.handle, d, 273, s, strip, sizeof strip, &n, kTiffOffsetBytes), 64);
    // The index is turned back into an image position: byte 17 of strip 1 is row 4 + 1 = 5, column
    // 1, with value 51.
    for (int32_t i = 0; i < 64; ++i)
      EXPECT_EQ(strip[i], pixel(static_cast<int32_t>(s) * kStripRows + i / kWidth, i % kWidth));
  }
  TiffDirectory* d2 = t.next();
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->count, 1);
  EXPECT_EQ(values<uint32_t>(t.handle, d2, 256, kTiffLong, 0, 1), std::vector<uint32_t>{99});
  EXPECT_EQ(t.next(), nullptr);
  ImageTransform tr;
  ASSERT_EQ(tiff_transform(path.c_str(), &tr), 1);
  // The GeoKeys say PixelIsArea, so the corner moves to the cell centre: 440720 + 15 and 3751760 -
  // 15.
  EXPECT_DOUBLE_EQ(tr.c, 440735);
  EXPECT_DOUBLE_EQ(tr.f, 3751745);
}

TEST_F(TiffWriter, SmallRunsStayInTheValueFieldAndLargerOnesMoveOut) {
  const std::string path = at("w.tif");
  {
    Writing w(path);
    TiffDirectory* d = tifNewIFD(w.handle, 4);
    EXPECT_EQ(tifWriteTag(w.handle, d, 305, kTiffAscii, 0, "ab", 3, 3), 3);
    // The value field holds four bytes. This run grows from 2 to 4 bytes, still inside, and the
    // third piece with its NUL makes 7, so the bytes already stored have to move out with it.
    EXPECT_EQ(tifWriteTag(w.handle, d, 306, kTiffAscii, 0, "cd", 2, 3), 2);
    EXPECT_EQ(tifWriteTag(w.handle, d, 306, kTiffAscii, 0, "ef", 2, 3), 2) << "still four bytes";
    EXPECT_EQ(tifWriteTag(w.handle, d, 306, kTiffAscii, 0, "gh", 3, 3), 3) << "now seven: out of the field";
    const uint16_t two[2] = {5, 6};
    // Two SHORTs fill the four bytes exactly; replacing index 1 must leave the 5 beside it
    // untouched.
    EXPECT_EQ(tifWriteTag(w.handle, d, 40000, kTiffShort, -1, two, 2, 2), 2);
    const uint16_t seven = 7;
    EXPECT_EQ(tifWriteTag(w.handle, d, 40000, kTiffShort, 1, &seven, 1, 2), 1) << "one inline value replaced";
    EXPECT_EQ(w.close(), 1);
  }
  Opened t(path);
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  char text[16] = {};
  uint32_t n = sizeof text;
  EXPECT_EQ(tifGetTag(t.handle, d, 305, 0, text, sizeof text, &n, kTiffBytes), 3);
  EXPECT_STREQ(text, "ab");
  n = sizeof text;
  EXPECT_EQ(tifGetTag(t.handle, d, 306, 0, text, sizeof text, &n, kTiffBytes), 7);
  EXPECT_STREQ(text, "cdefgh");
  EXPECT_EQ(values<uint16_t>(t.handle, d, 40000, kTiffShort, 0, 2), (std::vector<uint16_t>{5, 7}));
  if (oracle::have("tiffdump", "libtiff-tools")) {
    const oracle::Dump dump = oracle::tiffdump(path);
    ASSERT_EQ(dump.dirs.size(), 1u);
    ASSERT_EQ(dump.dirs[0].entries.size(), 3u);
    // The explicit lengths keep the closing NUL in the comparison.
    EXPECT_EQ(dump.dirs[0].entries[0].bytes, std::string("ab\0", 3));
    EXPECT_EQ(dump.dirs[0].entries[1].bytes, std::string("cdefgh\0", 7));
    EXPECT_EQ(dump.dirs[0].entries[2].numbers, (std::vector<double>{5, 7}));
  }
}

TEST_F(TiffWriter, RefusalsAndTheirMessages) {
  Writing w(at("w.tif"));
  TiffHandle* h = w.handle;
  // A request for 0 bytes reserves nothing and returns the current end of the data, which is why
  // the directory made next also starts at 8.
  EXPECT_EQ(tifAllocSpace(h, 0), 8) << "data start behind the header";
  TiffDirectory* d = tifNewIFD(h, 2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->offset, 8u);
  // 8 for the header, 24 for two entries of 12 bytes and 12 more for the directory make 44.
  EXPECT_EQ(tifAllocSpace(h, 0), 8 + 2 * 12 + 12) << "the directory's room is reserved";
  EXPECT_EQ(tifAddTag(h, d, 256, kTiffShort, 1, 5), 1);
  EXPECT_EQ(tifAddTag(h, d, 257, kTiffShort, 1, 5), 1);
  EXPECT_EQ(tifAddTag(h, d, 258, kTiffShort, 1, 8), 0);
  EXPECT_EQ(oracle::last_message(), "no more room for new tags");
  // A full directory refuses new tags only; replacing a value needs no room.
  EXPECT_EQ(tifAddTag(h, d, 256, kTiffShort, 1, 6), 1) << "an existing tag takes its new value";
  EXPECT_EQ(tifAddTag(h, d, 256, 13, 1, 6), 0) << "an unknown type";
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(tifWriteTag(h, d, 273, kTiffLong, 0, bytes, 4, 5), 0);
  EXPECT_EQ(oracle::last_message(), "tag not found");
  // The tag exists and index 0 is in range, but mode 5 needs offsets and this one is a SHORT.
  EXPECT_EQ(tifWriteTag(h, d, 256, kTiffShort, 0, bytes, 4, 5), 0);
  EXPECT_EQ(oracle::last_message(), "incorrect tag type or select is out of range");
  EXPECT_EQ(tifWriteTag(h, d, 256, kTiffShort, 1, bytes, 1, 2), 0) << "index = count";
  EXPECT_EQ(tifWriteTag(h, d, 999, kTiffShort, 0, bytes, 1, 2), 0) << "an absent tag";
  EXPECT_EQ(tifWriteTag(h, d, 256, kTiffShort, 0, bytes, 1, 4), 0) << "an unknown mode";
  EXPECT_EQ(tifWriteTag(h, nullptr, 256, kTiffShort, 0, bytes, 1, 0), 0);
  // A run of mode 3 must lie in one piece: a reservation in between breaks it.
  TiffDirectory* d2 = tifNewIFD(h, 2);
  ASSERT_NE(d2, nullptr);
  const std::string text(20, 'x');
  EXPECT_EQ(tifWriteTag(h, d2, 305, kTiffAscii, 0, text.data(), 10, 3), 10);
  // Reserving 4 bytes moves the end of the file past the run, so the next piece could no longer
  // follow it directly.
  ASSERT_GE(tifAllocSpace(h, 4), 0);
  EXPECT_EQ(tifWriteTag(h, d2, 305, kTiffAscii, 0, text.data(), 10, 3), 0);
  // Starts at 2 because d and d2 already count towards the limit.
  for (int i = 2; i < kTiffMaxDirectories; ++i) ASSERT_NE(tifNewIFD(h, 0), nullptr);
  EXPECT_EQ(tifNewIFD(h, 0), nullptr) << "a 33rd directory";
  const uint16_t magic = h->magic;
  h->magic = 0;
  EXPECT_EQ(tifNewIFD(h, 1), nullptr);
  EXPECT_EQ(oracle::last_message(), "magic number wrong");
  EXPECT_EQ(tifAddTag(h, d, 256, kTiffShort, 1, 5), 0);
  EXPECT_EQ(oracle::last_message(), "bad magic number");
  // Restored before w goes out of scope, so that its destructor closes a handle with its proper
  // magic number.
  h->magic = magic;
}

TEST_F(TiffWriter, AReadHandleTakesNoWrites) {
  const std::string path = tifftest::save(dir_, rasterfix::tiff_strip_image(4, 2));
  // The stream itself is writable, so the refusals must come from the handle, which was opened for
  // reading.
  Opened t(path, "r+b");
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(tifNewIFD(t.handle, 4), nullptr);
  EXPECT_EQ(tifAddTag(t.handle, d, 256, kTiffShort, 1, 9), 0);
  const uint32_t v = 9;
  EXPECT_EQ(tifWriteTag(t.handle, d, 256, kTiffShort, 0, &v, 1, 0), 0);
}

TEST_F(TiffWriter, AFailedWriteOutIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = at("w.tif");
  // The fault is set in a child process, so it cannot reach other tests. The child exits with 0
  // when close() returns 0, so success here means that the failed write was reported.
  EXPECT_EXIT(
      {
        ::setenv("ZEM_FAULT", "write:1", 1);
        Writing w(path);
        TiffDirectory* d = tifNewIFD(w.handle, 1);
        tifAddTag(w.handle, d, 256, kTiffShort, 1, 5);
        std::exit(w.close() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
