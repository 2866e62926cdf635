// JPEG files: the header facts against gdalinfo, the rows against djpeg, files written by the
// row writer decoded by djpeg, and the damaged files and requests that are refused.
#include <cstdio>
#include <cstdlib>

#include "nitf_support.h"
#include "rasterfmt/jfif.h"

namespace {

using nitftest::Samples;
using oracle::fixture;

class Jfif : public oracle::ScratchTest {
 protected:
  bool djpeg(const std::string& jpeg, Samples* out) { return nitftest::djpeg(jpeg, dir_, out); }
  // Every row of the file through the row reader, all components.
  bool rows(const std::string& path, Samples* out) {
    // The row reader takes no handle after jfif_begin_rows, so one file at a time goes through it.
    // The samples land band after band: band b, row r, column c is at (b * height + r) * width +
    // c.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    JpegHeader h;
    bool ok = jfif_begin_rows(f, &h, 0) == 0;
    if (ok) {
      out->bands = h.components;
      out->rows = h.height;
      out->columns = h.width;
      out->v.assign(static_cast<size_t>(h.components) * h.height * h.width, 0);
      // One row arrives with its components one after another, not interleaved: in a row 48 wide,
      // component 1 of column 3 is byte 51.
      std::vector<uint8_t> row(static_cast<size_t>(h.components) * h.width);
      for (int r = 0; ok && r < h.height; ++r) {
        ok = jfif_read_row(row.data(), row.size(), r, 0, h.width) == 0;
        for (int b = 0; ok && b < h.components; ++b)
          for (int c = 0; c < h.width; ++c)
            out->v[(static_cast<size_t>(b) * h.height + r) * h.width + c] = row[static_cast<size_t>(b) * h.width + c];
      }
    }
    // The reader is ended before the stream under it is closed, after a failed begin or read too.
    // Its result is not looked at, so ok speaks for the begin and the rows alone.
    jfif_end_rows();
    std::fclose(f);
    return ok;
  }
};

TEST_F(Jfif, HeaderFactsEqualGdalinfo) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  for (const char* name : {"cjpeg-rgb.jpg", "cjpeg-grey.jpg", "gdal.jpg"}) {
    std::FILE* f = std::fopen(fixture(name).c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    JpegHeader h;
    ASSERT_EQ(jfif_read_header(f, &h), 0) << name;
    std::fclose(f);
    const oracle::Json info = oracle::gdalinfo(fixture(name));
    EXPECT_EQ(h.width, info.member("size")->items[0].number) << name;
    EXPECT_EQ(h.height, info.member("size")->items[1].number) << name;
    EXPECT_EQ(static_cast<size_t>(h.components), info.member("bands")->items.size()) << name;
    EXPECT_EQ(h.precision, oracle::gdal_bits(info, 1)) << name;
    EXPECT_EQ(h.precision, 8);
  }
}

TEST_F(Jfif, RowsEqualDjpeg) {
  if (!oracle::have("djpeg", "libjpeg-turbo-progs")) return;
  for (const char* name : {"cjpeg-rgb.jpg", "cjpeg-grey.jpg", "gdal.jpg"}) {
    Samples ours, theirs;
    ASSERT_TRUE(rows(fixture(name), &ours)) << name;
    ASSERT_TRUE(djpeg(fixture(name), &theirs));
    EXPECT_EQ(nitftest::first_difference(ours, theirs), "") << name;
  }
  // One component of a column range, rows going forward only.
  Samples all;
  ASSERT_TRUE(djpeg(fixture("cjpeg-rgb.jpg"), &all));
  std::FILE* f = std::fopen(fixture("cjpeg-rgb.jpg").c_str(), "rb");
  JpegHeader h;
  // The component is counted from 1, with 0 for all of them, so 2 here is band 1 of the djpeg
  // samples.
  ASSERT_EQ(jfif_begin_rows(f, &h, 2), 0);
  std::vector<uint8_t> row(10);
  // The first request may be for row 3: the rows before it are passed over. The last two arguments
  // are the first column and the count, here columns 5 to 14.
  ASSERT_EQ(jfif_read_row(row.data(), row.size(), 3, 5, 10), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], all.at(1, 3, 5 + i));
  EXPECT_EQ(jfif_read_row(row.data(), row.size(), 3, 0, 10), -1);           // behind the next line
  EXPECT_EQ(jfif_read_row(row.data(), row.size(), 4, h.width - 5, 10), -1);  // past the width
  EXPECT_EQ(jfif_read_row(row.data(), row.size(), h.height, 0, 10), -1);     // past the height
  EXPECT_EQ(jfif_read_row(row.data(), 5, 4, 0, 10), -1);                     // a buffer too small
  // The four refusals above did not move or end the reader: the last row can still be reached from
  // row 4.
  ASSERT_EQ(jfif_read_row(row.data(), row.size(), h.height - 1, 0, 10), 0);
  EXPECT_EQ(jfif_end_rows(), 0);
  EXPECT_EQ(jfif_begin_rows(f, &h, 4), -1);
  std::fclose(f);
}

TEST_F(Jfif, DamagedFilesAreRefusedAfterTheLibrarysMessage) {
  const std::string whole = oracle::get(fixture("cjpeg-rgb.jpg"));
  // One file begins as a JPEG file and stops after 100 bytes, the other never was one; both must
  // fail through a return value and a message.
  oracle::put(at("cut.jpg"), whole.substr(0, 100));
  oracle::put(at("junk.jpg"), "not a JPEG file at all");
  for (const char* name : {"cut.jpg", "junk.jpg"}) {
    std::FILE* f = std::fopen(at(name).c_str(), "rb");
    JpegHeader h;
    EXPECT_EQ(jfif_read_header(f, &h), -1) << name;
    EXPECT_NE(oracle::last_message().find("JPEG file: "), std::string::npos) << oracle::last_message();
    // Reading the header has moved the stream, so it goes back to the start for the row reader to
    // meet the same damage.
    std::rewind(f);
    EXPECT_EQ(jfif_begin_rows(f, &h, 0), -1) << name;
    std::fclose(f);
  }
}

TEST_F(Jfif, ImagesNeedingMoreThanTheMemoryLimitAreRefused) {
  // A progressive file is buffered whole: one that claims 60000 x 60000 pixels would need 21 GB.
  std::string bytes = oracle::get(fixture("cjpeg-progressive.jpg"));
  // FF C2 is the marker that opens a progressive frame. After its two bytes come a length of two
  // and a precision of one, so the height is at sof + 5 and the width at sof + 7, high byte first:
  // 60000 is EA 60.
  const size_t sof = bytes.find("\xFF\xC2");
  ASSERT_NE(sof, std::string::npos);
  for (size_t at : {sof + 5, sof + 7}) {
    bytes[at] = static_cast<char>(60000 >> 8);
    bytes[at + 1] = static_cast<char>(60000 & 0xFF);
  }
  oracle::put(at("huge.jpg"), bytes);
  ::unsetenv("JPEGMEM");
  // JPEGMEM is the variable from which libjpeg can take its memory limit. It is unset above so
  // that a value from the caller's environment does not decide the result.
  std::FILE* f = std::fopen(at("huge.jpg").c_str(), "rb");
  JpegHeader h;
  // The header alone needs no image buffer, so the huge size is read without complaint; the
  // refusal comes when the rows are begun.
  ASSERT_EQ(jfif_read_header(f, &h), 0);
  EXPECT_EQ(h.width, 60000);
  std::rewind(f);
  EXPECT_EQ(jfif_begin_rows(f, &h, 0), -1);
  EXPECT_NE(oracle::last_message().find("JPEG file: "), std::string::npos);
  // The whole small file decodes.
  std::fclose(f);
  Samples ours, theirs;
  ASSERT_TRUE(rows(fixture("cjpeg-progressive.jpg"), &ours));
  if (oracle::have("djpeg", "libjpeg-turbo-progs")) {
    ASSERT_TRUE(djpeg(fixture("cjpeg-progressive.jpg"), &theirs));
    EXPECT_EQ(nitftest::first_difference(ours, theirs), "");
  }
}

TEST_F(Jfif, WrittenFilesDecodeInDjpeg) {
  if (!oracle::have("djpeg", "libjpeg-turbo-progs")) return;
  constexpr int kWidth = 48, kRows = 32;
  // The low byte is what should be stored. The largest value is 62 + 94 + 80 + 512 = 748 in band
  // 2, whose low byte is 236: the ramp never wraps inside a band, and stays smooth enough for a
  // lossy file.
  auto value = [](int b, int r, int c) { return r * 2 + c * 2 + b * 40 + 256 * b; };  // high bits dropped
  // The three tables differ, so a writer that swapped them would miss the error limit: index 60
  // gives 60, 195 and 30.
  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<uint8_t>(i);
    green[i] = static_cast<uint8_t>(255 - i);
    blue[i] = static_cast<uint8_t>(i / 2);
  }
  struct Kind {
    const char* name;
    int components;
    bool lut;
  };
  for (const Kind& k : {Kind{"grey.jpg", 1, false}, Kind{"rgb.jpg", 3, false}, Kind{"lut.jpg", 3, true}}) {
    std::FILE* f = std::fopen(at(k.name).c_str(), "wb");
    JpegHeader h{kWidth, kRows, k.components, 8};
    ASSERT_EQ(jfif_begin_write(f, &h), 0);
    std::vector<int32_t> values(3 * kWidth);
    std::vector<uint8_t> line(3 * kWidth);
    for (int r = 0; r < kRows; ++r) {
      if (k.components == 1) {
        // Every second value of the run.
        std::vector<int32_t> strided(2 * kWidth);
        // The odd places stay 0, so a writer that ignored the step of 2 would put zeros between
        // the samples.
        for (int c = 0; c < kWidth; ++c) strided[static_cast<size_t>(2 * c)] = value(0, r, c);
        ASSERT_EQ(jfif_write_row(strided.data(), line.data(), line.size(), 2, kWidth), 0);
      } else if (!k.lut) {
        for (int b = 0; b < 3; ++b)
          for (int c = 0; c < kWidth; ++c) values[static_cast<size_t>(b * kWidth + c)] = value(b, r, c);
        ASSERT_EQ(jfif_write_row(values.data(), line.data(), line.size(), 1, kWidth), 0);
      } else {
        // With tables the row is a single run of indices; the writer makes the three components
        // from it.
        for (int c = 0; c < kWidth; ++c) values[static_cast<size_t>(c)] = value(0, r, c);
        ASSERT_EQ(jfif_write_lut_row(values.data(), line.data(), line.size(), kWidth, red, green, blue), 0);
      }
    }
    // The writer is ended while the stream is still open, since what it has left to write goes
    // there.
    ASSERT_EQ(jfif_end_write(), 0);
    std::fclose(f);
    Samples theirs, ours;
    ASSERT_TRUE(djpeg(at(k.name), &theirs)) << k.name;
    ASSERT_TRUE(rows(at(k.name), &ours));
    EXPECT_EQ(nitftest::first_difference(ours, theirs), "") << k.name;
    // Lossy, but near what was written.
    double error = 0;
    for (int b = 0; b < theirs.bands; ++b)
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kWidth; ++c) {
          const int v = value(0, r, c) & 0xFF;
          const int want = !k.lut ? value(b, r, c) & 0xFF : b == 0 ? red[v] : b == 1 ? green[v] : blue[v];
          error += std::abs(theirs.at(b, r, c) - want);
        }
    // The limit is on the mean absolute difference over all samples, 1536 for the grey file and
    // 4608 for the others, so a single sample may be further off.
    EXPECT_LT(error / (theirs.bands * kRows * kWidth), 6.0) << k.name;
  }
  // Without a writer, or with a line too short, nothing is written.
  std::vector<int32_t> values(kWidth);
  std::vector<uint8_t> line(kWidth);
  // The loop has ended its last writer, so neither call finds one.
  EXPECT_EQ(jfif_write_row(values.data(), line.data(), line.size(), 1, kWidth), -1);
  EXPECT_EQ(jfif_end_write(), -1);
}

}  // namespace
