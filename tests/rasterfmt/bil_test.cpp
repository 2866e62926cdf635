// BIL, BIP and BSQ companion files: header keywords and their bad values, colour and statistics
// lines, the finders, and the writers (golden lines, refusals, read back, and gdalinfo).
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "oracle.h"
#include "rasterfmt/bil.h"

namespace {

using oracle::ScratchTest;
namespace fs = std::filesystem;

// Puts header, colour and statistics text into a scratch directory, reads it through the companion
// readers, and checks the writers by exact text, by reading back and by gdalinfo. Most calls take
// the name of the image and derive the companion's name from it, while read_clr_file,
// read_stx_file and write_stx_file take the companion itself. A refusal answers -1. Success is 1,
// except that colour readers answer the size of the table. The default values of a fresh header
// matter throughout, because a line that is ignored must leave them as they were.
class BilHeaders : public ScratchTest {
 protected:
  // Only the header is written. scene.bil itself never exists here, as its name serves just to
  // find scene.hdr.
  int32_t read(const std::string& text, BilHeader* h) {
    oracle::put(at("scene.hdr"), text);
    return read_hdr_file(at("scene.bil").c_str(), h);
  }
};

TEST_F(BilHeaders, OnlyRowsAndColumnsLeaveTheDefaults) {
  BilHeader h;
  ASSERT_EQ(read("NROWS 100\nNCOLS 200\n", &h), 1);
  EXPECT_EQ(h.rows, 100);
  EXPECT_EQ(h.columns, 200);
  EXPECT_EQ(h.byte_order, kByteOrderLittle);
  EXPECT_EQ(h.bands, 1);
  EXPECT_EQ(h.bits, 8);
  // A header without a LAYOUT line reads, and -1 records that none was stated. The writer refuses
  // that value, so a caller must choose a layout before writing such a header back.
  EXPECT_EQ(h.layout, -1);
  EXPECT_EQ(h.skip_bytes, 0);
  EXPECT_EQ(h.xdim, 1.0f);
  EXPECT_EQ(h.ydim, 1.0f);
  EXPECT_EQ(h.georeferenced, 0);
  // Index 0 of the band arrays is not used. A stretch maximum of -1 under a minimum of 0 stands
  // for no stretch, and a deviation of -1 for one not given.
  for (int b = 1; b <= kBilStatBands; ++b) {
    EXPECT_EQ(h.stats.present[b], 0);
    EXPECT_EQ(h.stats.stddev[b], -1.0f);
    EXPECT_EQ(h.stats.stretch_min[b], 0.0f);
    EXPECT_EQ(h.stats.stretch_max[b], -1.0f);
  }
}

// The predicate is left null in rows that expect a refusal, and then only the result is compared.
struct KeywordCase {
  const char* text;
  int32_t result;
  std::function<bool(const BilHeader&)> holds;
};

TEST_F(BilHeaders, KeywordValuesAndEachBadValue) {
  // Each case follows a header's size (3 rows of 4 columns).
  const std::string long_line = "NOTE" + std::string(507, ' ') + "NROWS 9\n";
  // Keywords match in any case, but a layout must be wholly upper or lower case. A value must be a
  // whole number to its last character, and 99999999999 overflows 32 bits. A repeated keyword
  // takes its last value, and one without a value is ignored. The long line has 511 characters
  // before NROWS 9: a reader that took it in pieces of that size would see a keyword line, so rows
  // must stay 3.
  const KeywordCase cases[] = {
      {"byteorder m\n", 1, [](auto& h) { return h.byte_order == kByteOrderBig; }},
      {"BYTEORDER M\n", 1, [](auto& h) { return h.byte_order == kByteOrderBig; }},
      {"ByteOrder i\n", 1, [](auto& h) { return h.byte_order == kByteOrderLittle; }},
      {"BYTEORDER I\n", 1, [](auto& h) { return h.byte_order == kByteOrderLittle; }},
      {"BYTEORDER Motorola\n", -1, nullptr},
      {"BYTEORDER LSBFIRST\n", -1, nullptr},
      {"LAYOUT bil\n", 1, [](auto& h) { return h.layout == kImageBil; }},
      {"LAYOUT BIL\n", 1, [](auto& h) { return h.layout == kImageBil; }},
      {"layout bip\n", 1, [](auto& h) { return h.layout == kImageBip; }},
      {"LAYOUT BSQ\n", 1, [](auto& h) { return h.layout == kImageBsq; }},
      {"LAYOUT Bil\n", -1, nullptr},
      {"LAYOUT BIL2\n", -1, nullptr},
      {"NROWS 0\n", -1, nullptr},
      {"NROWS -5\n", -1, nullptr},
      {"NROWS abc\n", -1, nullptr},
      {"NROWS 12abc\n", -1, nullptr},
      {"NROWS 99999999999\n", -1, nullptr},
      {"NROWS +12\n", 1, [](auto& h) { return h.rows == 12; }},
      {"NCOLS 0\n", -1, nullptr},
      {"NBANDS 0\n", -1, nullptr},
      {"NBANDS 12\n", 1, [](auto& h) { return h.bands == 12; }},
      {"NBITS 3\n", -1, nullptr},
      {"NBITS 16\n", 1, [](auto& h) { return h.bits == 16; }},
      {"NBITS 1\n", 1, [](auto& h) { return h.bits == 1; }},
      {"SKIPBYTES -1\n", -1, nullptr},
      {"SKIPBYTES 512\n", 1, [](auto& h) { return h.skip_bytes == 512; }},
      {"BANDROWBYTES -1\n", -1, nullptr},
      {"TOTALROWBYTES 7x\n", -1, nullptr},
      {"BANDGAPBYTES 4\n", 1, [](auto& h) { return h.band_gap_bytes == 4; }},
      {"ULXMAP nan\nULYMAP 2\n", -1, nullptr},
      {"XDIM inf\n", -1, nullptr},
      {"XDIM abc\n", -1, nullptr},
      {"XDIM 2.5\nYDIM 4\n", 1, [](auto& h) { return h.xdim == 2.5f && h.ydim == 4.0f && !h.georeferenced; }},
      {"ULXMAP 1000.5\n", 1, [](auto& h) { return h.ulx == 1000.5f && !h.georeferenced; }},
      {"ULXMAP 1000.5\nULYMAP -2.25e3\n", 1,
       [](auto& h) { return h.ulx == 1000.5f && h.uly == -2250.0f && h.georeferenced; }},
      {"NROWS 5\nNROWS 7\n", 1, [](auto& h) { return h.rows == 7; }},
      {"NROWS\nPIXELTYPE FLOAT\nNODATA -9999\n\n", 1, [](auto& h) { return h.rows == 3; }},
      {"NROWS 5\r\nNCOLS 6\r\n", 1, [](auto& h) { return h.rows == 5 && h.columns == 6; }},
      {"\tNROWS\t5   extra words\n", 1, [](auto& h) { return h.rows == 5; }},
      {long_line.c_str(), 1, [](auto& h) { return h.rows == 3; }},
  };
  for (const KeywordCase& c : cases) {
    SCOPED_TRACE(c.text);
    BilHeader h;
    // The size comes first because a header without it is refused whatever else it says. It also
    // means that rows == 3 shows a later line to have been ignored.
    EXPECT_EQ(read(std::string("NROWS 3\nNCOLS 4\n") + c.text, &h), c.result);
    if (c.holds) {
      EXPECT_TRUE(c.holds(h));
    }
  }
}

TEST_F(BilHeaders, AHeaderWithoutItsSizeIsRefused) {
  // Another program's header, garbage, or a line too long to be one: no image of 0 x 0.
  const struct {
    // The garbage case passes its length of 17, since the string holds a zero byte that would
    // otherwise end it early. The last case has both keywords on one line, so its refusal shows
    // that the start of an overlong line is not used.
    const char* what;
    std::string text;
  } cases[] = {
      {"rows only", "NROWS 100\nNBITS 8\n"},
      {"columns only", "NCOLS 200\n"},
      {"another program's header", "ENVI\nsamples = 200\nlines = 100\nbands = 1\ndata type = 1\n"},
      {"no keyword at all", std::string("\x7f\x45\x4c\x46\x02\x01\x01\0 garbage\n", 17)},
      {"an empty file", ""},
      {"one line of a megabyte", "NROWS 100 NCOLS 200 " + std::string(1000000, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BilHeader h;
    EXPECT_EQ(read(c.text, &h), -1);
  }
}

TEST_F(BilHeaders, CompanionsThatAreNoRegularFilesOrTooLargeAreRefusedAtOnce) {
  // A link to /dev/zero or a FIFO would be read for ever; each is refused before a read.
  const oracle::Deadline deadline(60);
  const std::string image = at("scene.bil");
  // These three wrappers give the readers one signature, so the same loop can run each bad kind of
  // file against each companion.
  auto header = [&] {
    BilHeader h;
    return read_hdr_file(image.c_str(), &h);
  };
  auto colours = [&] {
    RgbTable t;
    int32_t lowest = 0, highest = 0;
    return bil_read_colormap(image.c_str(), &t, &lowest, &highest);
  };
  auto stats = [&] {
    BandStatistics b = {};
    return bil_read_stats(image.c_str(), &b);
  };
  const struct {
    // The bound is the largest size in bytes that the reader accepts, and the good text is the
    // shortest content that makes it answer 1. For the colour file that 1 is the size of a table
    // with one value.
    const char* file;
    std::function<int32_t()> read;
    size_t bound;
    std::string good;  // a file that reads
  } companions[] = {
      {"scene.hdr", header, kBilHeaderBytes, "NROWS 2\nNCOLS 3\n"},
      {"scene.clr", colours, kBilColourBytes, "1 2 3 4\n"},
      {"scene.stx", stats, kBilStatsBytes, "1 0 255\n"},
  };
  const struct {
    const char* what;
    std::function<void(const std::string&, size_t)> make;
    std::string cause;
  } kinds[] = {
      {"a link to /dev/zero", [](const std::string& p, size_t) { oracle::make_special(p, oracle::Special::kZero); },
       "not a regular file"},
      {"a FIFO", [](const std::string& p, size_t) { oracle::make_special(p, oracle::Special::kFifo); },
       "not a regular file"},
      {"a directory", [](const std::string& p, size_t) { oracle::make_special(p, oracle::Special::kDirectory); },
       "Is a directory"},
      {"one byte past the bound", [](const std::string& p, size_t bound) { oracle::make_sized(p, bound + 1); },
       "larger than the "},
  };
  for (const auto& c : companions) {
    for (const auto& k : kinds) {
      SCOPED_TRACE(std::string(c.file) + ": " + k.what);
      k.make(at(c.file), c.bound);
      EXPECT_EQ(c.read(), -1);
      // The message must name the companion and not the image, and give the cause that fits the
      // kind of file. Its end is left open, as the size follows in one of them.
      EXPECT_EQ(oracle::last_message().rfind("Cannot read " + at(c.file) + ": " + k.cause, 0), 0u)
          << oracle::last_message();
    }
    // A file of exactly the bound reads: its lines padded with blanks to the last byte.
    fs::remove_all(at(c.file));
    // Each round adds at most 200 blanks and a newline, which keeps every line under the 255
    // characters past which a colour line is dropped. Taking one off the bytes left keeps room for
    // the newline: with 5 left it adds 4 blanks and a newline, and the text ends exactly on the
    // bound.
    std::string text = c.good;
    while (text.size() < c.bound) text += std::string(std::min<size_t>(200, c.bound - text.size() - 1), ' ') + "\n";
    ASSERT_EQ(text.size(), c.bound);
    oracle::put(at(c.file), text);
    EXPECT_EQ(c.read(), 1) << c.file;
  }
}

TEST_F(BilHeaders, AFailedReadKeepsWhatCameBeforeTheBadLine) {
  BilHeader h;
  // NBITS 5 stops the read. The rows before it are stored, and NCOLS after it is never reached, so
  // columns keeps its default of 0. After -1 a caller may therefore hold a half-filled header.
  EXPECT_EQ(read("NROWS 5\nNBITS 5\nNCOLS 6\n", &h), -1);
  EXPECT_EQ(h.rows, 5);
  EXPECT_EQ(h.columns, 0);
  EXPECT_EQ(read_hdr_file(at("other.bil").c_str(), &h), -1);
  // The same struct still held 5 rows from the read before, so the 0 shows that defaults are set
  // even when no header file is found.
  EXPECT_EQ(h.rows, 0) << "defaults when there is no header";
}

TEST_F(BilHeaders, CompanionsAreFoundLowerCaseFirst) {
  char path[kBilNameMax + 1];
  const std::string image = at("scene.bil");
  EXPECT_EQ(find_hdr_file(image.c_str(), path, sizeof path), -1);
  // The upper-case file is alone at first and is found. Its missing NCOLS does not matter, since
  // the finder looks for the file and does not read it.
  oracle::put(at("scene.HDR"), "NROWS 3\n");
  ASSERT_EQ(find_hdr_file(image.c_str(), path, sizeof path), 1);
  EXPECT_EQ(std::string(path), at("scene.HDR"));
  oracle::put(at("scene.hdr"), "NROWS 4\nNCOLS 2\n");
  ASSERT_EQ(find_hdr_file(image.c_str(), path, sizeof path), 1);
  EXPECT_EQ(std::string(path), at("scene.hdr"));
  BilHeader h;
  ASSERT_EQ(read_hdr_file(image.c_str(), &h), 1);
  // Four rows can only have come from the lower-case file; the upper-case one says 3.
  EXPECT_EQ(h.rows, 4);
  oracle::put(at("scene.CLR"), "1 2 3 4\n");
  oracle::put(at("scene.STX"), "1 0 9\n");
  EXPECT_EQ(find_clr_file(image.c_str(), path, sizeof path), 1);
  EXPECT_EQ(std::string(path), at("scene.CLR"));
  EXPECT_EQ(find_stx_file(image.c_str(), path, sizeof path), 1);
  EXPECT_EQ(std::string(path), at("scene.STX"));
  EXPECT_EQ(find_hdr_file(image.c_str(), path, 10), -1) << "a capacity too small";
  EXPECT_EQ(find_hdr_file("a.b", path, sizeof path), -1) << "a name without a four-character extension";
  // The name functions only build a path and do not ask whether the file exists, while the find
  // functions do. The new extension is lower case even after .BIP.
  EXPECT_EQ(hdr_file_name("dir/x.bsq", path, sizeof path), 1);
  EXPECT_STREQ(path, "dir/x.hdr");
  EXPECT_EQ(stx_file_name("x.BIP", path, sizeof path), 1);
  EXPECT_STREQ(path, "x.stx");
  // "x.clr" has five characters and needs a sixth byte for its terminator, so a capacity of 5 is
  // one too few.
  EXPECT_EQ(clr_file_name("x.bil", path, 5), -1);
}

// ---- Colour files ----------------------------------------------------------------------------

class BilColours : public ScratchTest {};

TEST_F(BilColours, ColourLinesAndTheirRanges) {
  // start is the table index given to the lowest value, and the result is start + highest - lowest
  // + 1. Values 3 to 5 with a start of 2 give a table of 5, with value 3 at index 2 and value 5 at
  // index 4. Values inside the range that no line lists become grey 30, 30, 30.
  struct Case {
    const char* name;
    std::string text;
    int32_t start;
    int32_t result, lowest, highest;
    std::vector<std::array<int, 4>> expect;  // index, red, green, blue
  };
  // This line is well formed but 307 characters long. It must vanish as a whole: if value 7 were
  // kept, the lowest value would be 7 and not 8.
  const std::string long_line = "7 1 2 3" + std::string(300, ' ') + "\n";
  // Colours keep their low byte, so 300 becomes 300 - 256 = 44, and -1 becomes 255. The span may
  // be 65536 values at most, and 65537 is refused. Large values are fine as long as the span is
  // small, but 0 together with 2147483647 would need 2147483648 entries, a count that does not fit
  // a signed 32-bit integer.
  const Case cases[] = {
      {"values 3 and 5: 4 is dark grey", "3 10 20 30\n5 40 50 60\n", 0, 3, 3, 5,
       {{0, 10, 20, 30}, {1, 30, 30, 30}, {2, 40, 50, 60}}},
      {"a start offset", "3 10 20 30\n5 40 50 60\n", 2, 5, 3, 5, {{2, 10, 20, 30}, {4, 40, 50, 60}, {1, 30, 30, 30}}},
      {"comments, blanks and short lines", "# value red green blue\n\n! more\n1 2 3\n2 7 8 9\n", 0, 1, 2, 2,
       {{0, 7, 8, 9}}},
      {"a negative value is ignored", "-1 5 5 5\n0 1 1 1\n", 0, 1, 0, 0, {{0, 1, 1, 1}}},
      {"colours keep their low 8 bits", "0 300 -1 256\n", 0, 1, 0, 0, {{0, 44, 255, 0}}},
      {"a value listed twice keeps its last colours", "4 1 1 1\n4 2 2 2\n", 0, 1, 4, 4, {{0, 2, 2, 2}}},
      {"words that are not numbers", "5 a 1 1\n6 1 1 1\n", 0, 1, 6, 6, {{0, 1, 1, 1}}},
      {"a value above 2 to the 30", "1073741829 9 9 9\n", 0, 1, 1073741829, 1073741829, {{0, 9, 9, 9}}},
      {"the largest integer", "2147483647 9 9 9\n", 0, 1, 2147483647, 2147483647, {{0, 9, 9, 9}}},
      {"65536 values", "0 1 1 1\n65535 2 2 2\n", 0, 65536, 0, 65535, {{65535, 2, 2, 2}}},
      {"65537 values", "0 1 1 1\n65536 2 2 2\n", 0, -1, 0, 0, {}},
      {"0 and the largest integer", "0 1 1 1\n2147483647 2 2 2\n", 0, -1, 0, 0, {}},
      {"no usable line", "# nothing\n\n", 0, -1, 0, 0, {}},
      {"a line of more than 255 characters is dropped", long_line + "8 4 5 6\n", 0, 1, 8, 8, {{0, 4, 5, 6}}},
      {"a negative start", "1 1 1 1\n", -1, -1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oracle::put(at("c.clr"), c.text);
    RgbTable t;
    int32_t lowest = -7, highest = -7;
    ASSERT_EQ(read_clr_file(at("c.clr").c_str(), &t, &lowest, &highest, c.start), c.result);
    // After a refusal the range is not checked, so the zeros in those rows of the table say
    // nothing about what the call leaves behind.
    if (c.result < 0) continue;
    EXPECT_EQ(lowest, c.lowest);
    EXPECT_EQ(highest, c.highest);
    ASSERT_EQ(t.red.size(), static_cast<size_t>(c.result));
    for (const auto& e : c.expect) {
      EXPECT_EQ(t.red[static_cast<size_t>(e[0])], e[1]) << "index " << e[0];
      EXPECT_EQ(t.green[static_cast<size_t>(e[0])], e[2]);
      EXPECT_EQ(t.blue[static_cast<size_t>(e[0])], e[3]);
    }
  }
  RgbTable t;
  int32_t lowest, highest;
  EXPECT_EQ(read_clr_file(at("none.clr").c_str(), &t, &lowest, &highest, 0), -1);
  EXPECT_EQ(bil_read_colormap(at("none.bil").c_str(), &t, &lowest, &highest), -1);
}

// ---- Statistics files --------------------------------------------------------------------------

class BilStats : public ScratchTest {
 protected:
  // This takes the path of the .stx file itself, so no image name or search for the extension is
  // involved.
  int32_t read(const std::string& text, BandStatistics* s) {
    oracle::put(at("s.stx"), text);
    return read_stx_file(at("s.stx").c_str(), s);
  }
  BandStatistics fresh() {
    BilHeader h;
    bil_header_init(&h);
    // 99 is no default of the reader. It separates a mean that the line left alone, still 99, from
    // one marked as not given, which becomes -1.
    for (int b = 1; b <= kBilStatBands; ++b) h.stats.mean[b] = 99;
    return h.stats;
  }
};

TEST_F(BilStats, StatisticsLines) {
  // The result speaks for band 1 only: a file that has just band 2 answers -1 and yet stores band
  // 2. The band member says which entry to look at, and the highest one kept is 11.
  struct Case {
    const char* name;
    std::string text;
    int32_t result;
    int band;
    int32_t present;
    float minimum, maximum, mean, stddev, smin, smax;
  };
  // Minimum and maximum must both be numbers or the line is skipped. A stretch needs all seven
  // words: with six it is left alone. If its minimum is not given neither value is set, but a
  // given minimum is kept even when the maximum is not. A bad word later in the line ends it
  // there, so "12 abc" stores the mean and leaves the deviation at -1.
  const Case cases[] = {
      {"three words", "1 0 255\n", 1, 1, 1, 0, 255, 99, -1, 0, -1},
      {"mean and deviation not given", "1 0 255 # #\n", 1, 1, 1, 0, 255, -1, -1, 0, -1},
      {"mean and deviation", "1 0 255 127.5 20\n", 1, 1, 1, 0, 255, 127.5, 20, 0, -1},
      {"with a stretch", "1 0 255 127.5 20 10 200\n", 1, 1, 1, 0, 255, 127.5, 20, 10, 200},
      {"a stretch after not-given", "1 0 255 ! ! 10 200\n", 1, 1, 1, 0, 255, -1, -1, 10, 200},
      {"a stretch minimum not given leaves both", "1 0 255 1 2 # 200\n", 1, 1, 1, 0, 255, 1, 2, 0, -1},
      {"a stretch maximum not given", "1 0 255 1 2 10 #\n", 1, 1, 1, 0, 255, 1, 2, 10, -1},
      {"six words: no stretch", "1 0 255 1 2 10\n", 1, 1, 1, 0, 255, 1, 2, 0, -1},
      {"a word that is no number ends the line", "1 0 255 12 abc\n", 1, 1, 1, 0, 255, 12, -1, 0, -1},
      {"a minimum that is no number skips the line", "1 x 255\n", -1, 1, 0, 0, 0, 99, -1, 0, -1},
      {"band 2 only: no answer, band 2 stored", "2 5 6\n", -1, 2, 1, 5, 6, 99, -1, 0, -1},
      {"band 12 is ignored", "12 5 6\n1 0 1\n", 1, 11, 0, 0, 0, 99, -1, 0, -1},
      {"band 0 is ignored", "0 5 6\n1 0 1\n", 1, 1, 1, 0, 1, 99, -1, 0, -1},
      {"band 11", "1 0 1\n11 -5.5 6.25\n", 1, 11, 1, -5.5, 6.25, 99, -1, 0, -1},
      {"comments", "# band min max\n! x\n\n1 3 4\n", 1, 1, 1, 3, 4, 99, -1, 0, -1},
      {"GDAL's line", "1 0.0000000000 255.0000000000 128.0833333333 70.8448520046\n", 1, 1, 1, 0, 255,
       128.0833333333f, 70.8448520046f, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BandStatistics s = fresh();
    ASSERT_EQ(read(c.text, &s), c.result);
    const int b = c.band;
    EXPECT_EQ(s.present[b], c.present);
    // The values of a band that is not present are not compared, so the zeros in those rows only
    // fill the columns.
    if (!c.present) continue;
    EXPECT_EQ(s.minimum[b], c.minimum);
    EXPECT_EQ(s.maximum[b], c.maximum);
    EXPECT_EQ(s.mean[b], c.mean);
    EXPECT_EQ(s.stddev[b], c.stddev);
    EXPECT_EQ(s.stretch_min[b], c.smin);
    EXPECT_EQ(s.stretch_max[b], c.smax);
  }
  BandStatistics s = fresh();
  EXPECT_EQ(read_stx_file(at("none.stx").c_str(), &s), -1);
  EXPECT_EQ(bil_read_stats(at("none.bil").c_str(), &s), -1);
}

// ---- Writers ---------------------------------------------------------------------------------

class BilWriters : public ScratchTest {};

TEST_F(BilWriters, StatisticsLinesAreWrittenInTheirFourForms) {
  BandStatistics s = {};
  // Fills one band and marks it as present. Bands never passed to it keep present at 0 from the
  // empty struct, and the writer gives them no line.
  auto band = [&](int b, float lo, float hi, float mean, float sd, float smin, float smax) {
    s.present[b] = 1;
    s.minimum[b] = lo;
    s.maximum[b] = hi;
    s.mean[b] = mean;
    s.stddev[b] = sd;
    s.stretch_min[b] = smin;
    s.stretch_max[b] = smax;
  };
  band(1, 0, 255, 127.5f, 20, 0, -1);
  // A deviation of 0 counts as not given, and the mean goes with it: the line shows # # although
  // the mean was 127.5.
  band(2, 0, 255, 127.5f, 0, 0, -1);
  band(3, 1, 9, 5, 2.25f, 2, 8);
  band(11, 1, 9, -1, -1, 2, 8);
  ASSERT_EQ(write_stx_file(at("s.stx").c_str(), &s), 1);
  // Minimum and maximum are printed as short as they are, and the other values with one decimal.
  // 2.25 lies halfway between two such values and comes out as 2.2. The second line ends in a
  // blank, which is part of the expected text.
  EXPECT_EQ(oracle::get(at("s.stx")),
            "1 0 255 127.5 20.0\n"
            "2 0 255 # # \n"
            "3 1 9 5.0 2.2 2.0 8.0\n"
            "11 1 9 # # 2.0 8.0\n");
  BandStatistics back = {};
  ASSERT_EQ(read_stx_file(at("s.stx").c_str(), &back), 1);
  EXPECT_EQ(back.present[3], 1);
  EXPECT_EQ(back.stretch_max[3], 8.0f);
  // The struct started at 0, so -1 comes from the # in the file. A deviation of 0 therefore does
  // not survive being written and read again.
  EXPECT_EQ(back.stddev[2], -1.0f);
}

TEST_F(BilWriters, HeaderLinesAndRefusals) {
  BilHeader h;
  bil_header_init(&h);
  h.rows = 8;
  h.columns = 16;
  h.bands = 3;
  h.layout = kImageBsq;
  h.byte_order = kByteOrderBig;
  h.bits = 16;
  // One band's row is 16 columns of 16 bits, or 32 bytes. In a BSQ file the bands do not share a
  // row, so the total is the same number.
  h.band_row_bytes = 32;
  h.total_row_bytes = 32;
  h.georeferenced = 1;
  // Halves are exact both in single precision and in six decimals. A value that needs more digits
  // could come back changed, and the comparison below is exact.
  h.ulx = 515.5f;
  h.uly = 987.5f;
  h.xdim = 5;
  h.ydim = 5;
  const std::string name = at("x.bsq");
  ASSERT_EQ(write_hdr_file(name.c_str(), &h), 1);
  EXPECT_EQ(oracle::get(at("x.hdr")),
            "BYTEORDER      M\nLAYOUT       BSQ\nNROWS         8\nNCOLS         16\nNBANDS        3\n"
            "NBITS         16\nULXMAP       515.500000\nULYMAP       987.500000\nXDIM         5.000000\n"
            "YDIM         5.000000\nBANDROWBYTES         32\nTOTALROWBYTES        32\nBANDGAPBYTES         0\n");
  BilHeader back;
  ASSERT_EQ(read_hdr_file(name.c_str(), &back), 1);
  // The bytes of all members before stats are compared at once, as statistics are not part of the
  // written header. A new member placed before stats joins this check by itself, and one placed
  // after it does not.
  EXPECT_EQ(std::memcmp(&back, &h, offsetof(BilHeader, stats)), 0) << "every header field reads back";
  // A byte order or layout the file cannot name writes nothing; the file written before stays.
  const std::string before = oracle::get(at("x.hdr"));
  BilHeader bad = h;
  bad.byte_order = 1234;
  EXPECT_EQ(write_hdr_file(name.c_str(), &bad), -1);
  // Each spoiled header starts again from the good one, so that a refusal can be due only to the
  // one field changed.
  bad = h;
  bad.layout = -1;
  EXPECT_EQ(write_hdr_file(name.c_str(), &bad), -1);
  // Numbers the reader would refuse are not written either.
  for (auto spoil : std::vector<std::function<void(BilHeader&)>>{
           [](BilHeader& b) { b.rows = 0; }, [](BilHeader& b) { b.columns = -1; }, [](BilHeader& b) { b.bands = 0; },
           [](BilHeader& b) { b.bits = 12; }, [](BilHeader& b) { b.band_gap_bytes = -4; }}) {
    bad = h;
    spoil(bad);
    EXPECT_EQ(write_hdr_file(name.c_str(), &bad), -1);
  }
  // Compared after all seven refusals: the check of the values must come before the old file is
  // opened for writing, or it would be gone by now.
  EXPECT_EQ(oracle::get(at("x.hdr")), before);
  // The first path has no directory to hold the header, and the second name is too short to have
  // an extension to replace.
  EXPECT_EQ(write_hdr_file(at("nodir/x.bil").c_str(), &h), -1);
  EXPECT_EQ(write_hdr_file("ab", &h), -1);
}

TEST_F(BilWriters, AFailedWriteLeavesTheOldFile) {
  // The failing write runs in a child process. This style starts the test program anew for the
  // child instead of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  oracle::put(at("x.clr"), "old\n");
  const std::string name = at("x.bil");
  // The environment variable and the exit stay in the child, so the writes further down in the
  // parent are not affected. Exit code 0 means that the writer answered -1, as it should; a write
  // that succeeded would exit with 1.
  auto failing_write = [&] {
    ::setenv("ZEM_FAULT", "write:1", 1);
    RgbTable t;
    t.red = t.green = t.blue = {1, 2};
    std::exit(bil_write_colormap(name.c_str(), &t, 0, 1) == -1 ? 0 : 1);
  };
  EXPECT_EXIT(failing_write(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(oracle::get(at("x.clr")), "old\n");
  ::chmod(at("x.clr").c_str(), 0640);
  RgbTable t;
  t.red = t.green = t.blue = {1, 2};
  // The same call as in the child now succeeds, which shows that the table and range were valid
  // and that the earlier failure came from the write.
  ASSERT_EQ(bil_write_colormap(name.c_str(), &t, 0, 1), 1);
  struct stat st;
  ASSERT_EQ(::stat(at("x.clr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "a rewritten file keeps its mode";
  // Values 0 to 2 need three colours and the table has two. The next call has its highest value
  // below its lowest, which leaves no range at all.
  EXPECT_EQ(bil_write_colormap(name.c_str(), &t, 0, 2), -1) << "a table shorter than the range";
  EXPECT_EQ(bil_write_colormap(name.c_str(), &t, 1, 0), -1);
}

// The write halves together: a raw image with the header, colour and statistics files written
// here opens in gdalinfo with the values written, and reads back through the readers.
TEST_F(BilWriters, WrittenCompanionsOpenInGdalinfoAndReadBack) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  const int32_t rows = 6, cols = 10;
  std::string pixels;
  // The pixels run through 0 to 4, the same five values that the colour table and the statistics
  // below describe. One band of 8 bits makes 60 bytes, with no padding between rows.
  for (int32_t i = 0; i < rows * cols; ++i) pixels.push_back(static_cast<char>(i % 5));
  oracle::put(at("w.bil"), pixels);
  BilHeader h;
  bil_header_init(&h);
  h.rows = rows;
  h.columns = cols;
  h.layout = kImageBil;
  // With one band of one byte per pixel, the row of the band and the whole row are both as long as
  // the number of columns.
  h.band_row_bytes = cols;
  h.total_row_bytes = cols;
  h.georeferenced = 1;
  h.ulx = 1005;
  h.uly = 2995;
  h.xdim = 10;
  h.ydim = 10;
  const std::string name = at("w.bil");
  ASSERT_EQ(write_hdr_file(name.c_str(), &h), 1);
  RgbTable colours;
  for (int v = 0; v < 5; ++v) {
    // The three channels follow different formulas, so a swap of two would show. The largest
    // value, v = 4, gives 200, 55 and 28, all within a byte.
    colours.red.push_back(static_cast<uint8_t>(50 * v));
    colours.green.push_back(static_cast<uint8_t>(255 - 50 * v));
    colours.blue.push_back(static_cast<uint8_t>(7 * v));
  }
  ASSERT_EQ(bil_write_colormap(name.c_str(), &colours, 0, 4), 1);
  BandStatistics s = {};
  s.present[1] = 1;
  s.minimum[1] = 0;
  s.maximum[1] = 4;
  s.mean[1] = 2;
  s.stddev[1] = 1.5f;
  // The struct starts at zero, so the maximum has to be set to -1 by hand to mark that there is no
  // stretch, as bil_header_init does for a header.
  s.stretch_max[1] = -1;
  ASSERT_EQ(bil_write_stats(name.c_str(), &s), 1);

  // gdalinfo finds the companions by itself from the image's name, so all three must be on disk
  // before it runs.
  const oracle::Json info = oracle::gdalinfo(name);
  ASSERT_EQ(info.member("size")->items[0].number, cols);
  ASSERT_EQ(info.member("size")->items[1].number, rows);
  ImageTransform gt;
  ASSERT_TRUE(oracle::gdal_transform(info, &gt));
  // The header states the centre of the first cell, and the transform taken from gdalinfo must
  // name the same point. The row step comes back as -10 for a YDIM of 10.
  EXPECT_DOUBLE_EQ(gt.c, 1005);
  EXPECT_DOUBLE_EQ(gt.f, 2995);
  EXPECT_DOUBLE_EQ(gt.a, 10);
  EXPECT_DOUBLE_EQ(gt.e, -10);
  const oracle::Json& band = info.member("bands")->items.at(0);
  const oracle::Json* table = oracle::member(band, "colorTable/entries");
  ASSERT_NE(table, nullptr);
  // Only a lower limit is asked for, as the colours compared are those of values 0 to 4.
  ASSERT_GE(table->items.size(), 5u);
  for (size_t v = 0; v < 5; ++v) {
    EXPECT_EQ(table->items[v].items[0].number, colours.red[v]);
    EXPECT_EQ(table->items[v].items[1].number, colours.green[v]);
    EXPECT_EQ(table->items[v].items[2].number, colours.blue[v]);
  }
  EXPECT_EQ(band.member("minimum")->number, 0);
  EXPECT_EQ(band.member("maximum")->number, 4);
  EXPECT_EQ(band.member("mean")->number, 2);
  // The writer keeps one decimal for mean and deviation. 2 and 1.5 fit that exactly, which is why
  // equality can be asked for here and in the read back.
  EXPECT_EQ(band.member("stdDev")->number, 1.5);

  BilHeader back;
  ASSERT_EQ(read_hdr_file(name.c_str(), &back), 1);
  EXPECT_EQ(std::memcmp(&back, &h, offsetof(BilHeader, stats)), 0);
  RgbTable colours_back;
  int32_t lowest, highest;
  // The answer is the count of values from 0 to 4. As the lowest is 0, index and value agree, and
  // whole vectors can be compared.
  ASSERT_EQ(bil_read_colormap(name.c_str(), &colours_back, &lowest, &highest), 5);
  EXPECT_EQ(colours_back.red, colours.red);
  EXPECT_EQ(colours_back.green, colours.green);
  EXPECT_EQ(colours_back.blue, colours.blue);
  BandStatistics s_back = {};
  ASSERT_EQ(bil_read_stats(name.c_str(), &s_back), 1);
  EXPECT_EQ(s_back.minimum[1], 0);
  EXPECT_EQ(s_back.maximum[1], 4);
  EXPECT_EQ(s_back.mean[1], 2);
  EXPECT_EQ(s_back.stddev[1], 1.5f);
}

}  // namespace
