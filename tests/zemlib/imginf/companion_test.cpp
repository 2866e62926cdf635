// The files beside an image in a description: each read once for all the questions, and none
// waited on or read without end when it is a FIFO, a device, a directory or too large.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "imginf/describe.h"
#include "special_files.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using oracle::Special;

// Lays out an image and a map, each with its companion files, in the scratch directory. at and put
// are made public because the cases below call them through a Companions reference from inside a
// test, a class derived from this one, where protected members of the base could not be reached
// that way.
class Companions : public imgtest::Scratch {
 public:
  using Scratch::at;
  using Scratch::put;

 protected:
  // A BIL image x.bil of 3 x 4 bytes with its header, colour and statistics files.
  void bil() {
    put("x.bil", std::string(12, '\x05'));
    // The position is the centre of the first cell. With cells of 10 the left edge is 100 - 5 =
    // 95, the extent the tests look for.
    put("x.hdr", "NROWS 3\nNCOLS 4\nNBITS 8\nULXMAP 100\nULYMAP 200\nXDIM 10\nYDIM 10\n");
    put("x.clr", "5 255 0 0\n");
    put("x.stx", "1 5 5 5.0 0.0\n");
  }
  // A GRASS map m (a reclass r of it) in loc/PERMANENT, with its colour table.
  void grass() {
    for (const char* d : {"cell", "cellhd", "colr"}) fs::create_directories(at(std::string("loc/PERMANENT/") + d));
    // The numbers agree with each other: 150 / 30 is 5 rows and 210 / 30 is 7 columns, hence the
    // 35 bytes of cells.
    put("loc/PERMANENT/cellhd/m",
        "proj: 1\nzone: 33\nnorth: 150\nsouth: 0\neast: 210\nwest: 0\ncols: 7\nrows: 5\ne-w resol: 30\n"
        "n-s resol: 30\nformat: 0\ncompressed: 0\n");
    put("loc/PERMANENT/cell/m", std::string(35, '\x01'));
    put("loc/PERMANENT/colr/m", "% 0 10\n0:255 10:0\n");
    // r has no cells of its own. Its header only points to m, so describing r has to read both
    // headers.
    put("loc/PERMANENT/cellhd/r", "reclass\nname: m\nmapset: PERMANENT\n#0\n1\n2\n");
    put("loc/PERMANENT/cell/r", "");
    ::setenv("GISDBASE", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("GISDBASE");
    Scratch::TearDown();
  }
};

TEST_F(Companions, EachIsReadOncePerDescription) {
  bil();
  // Gives the same position and cell size as the header, so the left edge is 95 whichever of the
  // two is used.
  put("x.blw", "10\n0\n0\n-10\n100\n200\n");
  grass();
  const std::string image = at("x.bil");
  const struct {
    std::string name;  // described
    std::string file;  // watched
  } cases[] = {
      {image, at("x.hdr")},
      {image, at("x.clr")},
      {image, at("x.stx")},
      {image, at("x.blw")},
      {"loc:PERMANENT:m", at("loc/PERMANENT/cellhd/m")},
      {"loc:PERMANENT:m", at("loc/PERMANENT/colr/m")},
      {"loc:PERMANENT:r", at("loc/PERMANENT/cellhd/r")},
      {"loc:PERMANENT:r", at("loc/PERMANENT/cellhd/m")},
  };
  for (const auto& c : cases) {
    ImageDescription d;
    int32_t described = 0;
    // The description runs inside the count, so its result has to come out through a captured
    // variable. Exactly 1 is wanted: 0 would mean the file was never looked at, 2 that a second
    // question opened it again.
    EXPECT_EQ(oracle::opens_of(c.file, [&] { described = img_describe(c.name.c_str(), &d); }), 1) << c.file;
    EXPECT_EQ(described, 1) << c.name;
  }
  // What the single reads gave.
  ImageDescription d;
  ASSERT_EQ(img_describe(image.c_str(), &d), 1);
  EXPECT_EQ(d.size[0], 4);
  EXPECT_EQ(d.size[1], 3);
  EXPECT_EQ(d.colour_map, kFlagTrue);
  EXPECT_EQ(d.statistics[0], 5.0f);
  EXPECT_EQ(d.extent[0], 95);
  // Between descriptions a file is read again: a changed header is seen.
  put("x.hdr", "NROWS 6\nNCOLS 4\n");
  ASSERT_EQ(img_describe(image.c_str(), &d), 1);
  // The image still has 12 bytes where six rows of four would need 24. The size comes from the
  // header and is not held against the data.
  EXPECT_EQ(d.size[1], 6);
}

// Opening a FIFO for reading normally waits for a writer, and a device of zeros never reaches an
// end. A bad header or cell header fails the description; any other bad companion only costs its
// own fact, and the rest is still given.
TEST_F(Companions, NoneIsWaitedOnOrReadWithoutEnd) {
  const oracle::Deadline deadline(60);
  struct Case {
    const char* what;
    // Runs after the ordinary files are in place and spoils or adds just the ones the case is
    // about.
    std::function<void(Companions&)> make;
    std::string name;
    int32_t result;
    // Left empty where the description must fail, as there is then nothing to check in it.
    std::function<bool(const ImageDescription&)> holds;
  };
  // Copies its two arguments into the function it returns, which is called long after special
  // itself has returned.
  auto special = [](const char* file, Special kind) {
    return [=](Companions& t) { oracle::make_special(t.at(file), kind); };
  };
  const Case cases[] = {
      {"a header that never ends", special("x.hdr", Special::kZero), "x.bil", -1, nullptr},
      {"a header that is a FIFO", special("x.hdr", Special::kFifo), "x.bil", -1, nullptr},
      {"a header of a gigabyte", [](Companions& t) { oracle::make_sized(t.at("x.hdr"), uint64_t{1} << 30); }, "x.bil",
       -1, nullptr},
      {"a header without its size", [](Companions& t) { t.put("x.hdr", "ENVI\nsamples = 4\nlines = 3\n"); }, "x.bil",
       -1, nullptr},
      {"a colour file that is a FIFO", special("x.clr", Special::kFifo), "x.bil", 1,
       [](const ImageDescription& d) { return d.colour_map == kFlagFalse && d.size[0] == 4; }},
      {"a statistics file that never ends", special("x.stx", Special::kZero), "x.bil", 1,
       [](const ImageDescription& d) { return d.statistics[0] == kNoStatistic; }},
      {"a world file that is a FIFO", special("x.blw", Special::kFifo), "x.bil", 1,
       [](const ImageDescription& d) { return d.extent[0] == 95; }},
      {"a world file that never ends", special("x.blw", Special::kZero), "x.bil", 1,
       [](const ImageDescription& d) { return d.extent[0] == 95; }},
      {"an ERDAS trailer that is a FIFO",
       [](Companions& t) {
         t.put("e.lan", imgtest::erdas(false, 4, 3, 1, 0, 0) + std::string(12, '\0'));
         oracle::make_special(t.at("e.trl"), Special::kFifo);
         oracle::make_special(t.at("e.sta"), Special::kZero);
       },
       "e.lan", 1, [](const ImageDescription& d) { return d.colour_map == kFlagFalse && d.statistics[0] == kNoStatistic; }},
      {"a GRASS cell header that never ends",
       [](Companions& t) { oracle::make_special(t.at("loc/PERMANENT/cellhd/m"), Special::kZero); }, "loc:PERMANENT:m",
       -1, nullptr},
      {"a GRASS colour file that is a FIFO",
       [](Companions& t) { oracle::make_special(t.at("loc/PERMANENT/colr/m"), Special::kFifo); }, "loc:PERMANENT:m", 1,
       [](const ImageDescription& d) { return d.colour_map == kFlagUnknown && d.size[0] == 7; }},
      {"an image that is a FIFO", special("f.tif", Special::kFifo), "f.tif", -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the last case left. A FIFO still standing at x.hdr would make the next write to
    // that name wait for a reader.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    // No world file is written here, so the 95 wanted in both world file cases comes from the
    // header.
    bil();
    grass();
    c.make(*this);
    ImageDescription d;
    // A name with colons is a map's location, mapset and name, not a path, and must reach the call
    // unchanged.
    const std::string name = c.name.find(':') == std::string::npos ? at(c.name) : c.name;
    EXPECT_EQ(img_describe(name.c_str(), &d), c.result);
    if (c.holds) {
      EXPECT_TRUE(c.holds(d));
    }
  }
}

}  // namespace
