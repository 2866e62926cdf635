// Damaged grids: a bad header or cells file gives a clear negative status, never a crash.
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "mobase/mes.h"
#include "testgrid.h"

namespace {

using gridtest::GridDir;
using gridtest::write_grid;

// Takes small good grids, damages their hdr.adf or cells.tif on disk, and checks that opening or
// reading gives -3 and that the recorded cause names the file and the trouble. Files are handled
// as whole strings by slurp and spill; poke overwrites single header fields, and raw_tiff makes
// TIFFs of a layout the grid does not have. The table-driven tests empty the cause before they
// open, so an older message cannot match, and put the good bytes back afterwards to show that the
// grid opens again.
std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// library opens it.
void spill(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}
// Copies v in the machine's byte order and does not grow the string: off + sizeof v must lie
// within it. A double at 88 ends at 96, inside the 128-byte header.
template <typename T>
void poke(std::string& bytes, std::size_t off, T v) {
  std::memcpy(&bytes[off], &v, sizeof v);
}

// A plain (striped) or tiled TIFF of 32-bit cells, written directly with libtiff.
void raw_tiff(const std::string& file, uint32_t w, uint32_t h, uint16_t bits, uint16_t format,
              bool tiled, uint16_t samples = 1) {
  TIFF* t = TIFFOpen(file.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Room for one 16 x 16 tile of 32-bit cells, 1024 bytes a sample; a 3 x 2 strip needs only 24 of
  // them.
  std::vector<char> buf(16 * 16 * 4 * samples, 0);
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    // A 3 x 2 image lies wholly in tile 0, so this single write completes it. With 16-bit cells it
    // takes 512 bytes of the buffer.
    TIFFWriteEncodedTile(t, 0, buf.data(), 16 * 16 * bits / 8 * samples);
  } else {
    // One strip holds all h rows, so strip 0 is the whole image.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFWriteEncodedStrip(t, 0, buf.data(), static_cast<tmsize_t>(w) * h * bits / 8 * samples);
  }
  TIFFClose(t);
}

class MogridioCorrupt : public GridDir {
 protected:
  void SetUp() override {
    GridDir::SetUp();
    const double box[4] = {0, 0, 3, 2};
    ASSERT_EQ(write_grid<int32_t>(at("g"), kGridInteger, box, 1, 1, {{1, 2, 3}, {4, 5, 6}}), 0);
    // Width and height are swapped against box: "tall" has the same six cells as 2 columns by 3
    // rows. It and "f" lend their cells.tif to the mismatch cases.
    const double box2[4] = {0, 0, 2, 3};
    ASSERT_EQ(write_grid<int32_t>(at("tall"), kGridInteger, box2, 1, 1, {{1, 2}, {3, 4}, {5, 6}}), 0);
    ASSERT_EQ(write_grid<float>(at("f"), kGridFloat, box, 1, 1, {{1, 2, 3}, {4, 5, 6}}), 0);
    hdr_ = slurp(at("g/hdr.adf"));
    // The fixed offsets poked below depend on this length.
    ASSERT_EQ(hdr_.size(), 128u);
  }
  int32_t open_status() {
    int32_t type;
    double box[4], cell[2];
    int32_t h = CellLyrOpen(at("g").c_str(), "VALUE", 1, 1, &type, box, cell);
    // The handle is closed before it is returned, so callers may use only its sign or error
    // status.
    if (h > 0) CellLyrClose(h);
    return h;
  }
  std::string hdr_;
};

TEST_F(MogridioCorrupt, DamagedHeadersDoNotOpen) {
  // The values are chosen against the 3 x 2 grid of 1 to 6 with the box 0 0 3 2: a 0 at offset 40
  // makes the right edge equal the left, 7 data cells are one more than the grid has, and a
  // minimum of 100 lies above the maximum of 6.
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* cause;  // what the message after the failure says of hdr.adf
  } cases[] = {
      {"bad magic word", [](std::string& b) { b[0] = 'X'; }, "hdr.adf is not a grid header"},
      {"unknown version", [](std::string& b) { poke<int32_t>(b, 4, 2); }, "hdr.adf is a grid header of format version 2"},
      {"truncated", [](std::string& b) { b.resize(100); }, "hdr.adf is 100 bytes long; a grid header is 128"},
      {"empty", [](std::string& b) { b.clear(); }, "hdr.adf is 0 bytes long"},
      {"longer than a header", [](std::string& b) { b += '\0'; }, "hdr.adf is 129 bytes long"},
      {"unknown type", [](std::string& b) { poke<int32_t>(b, 8, 3); }, "it holds an unknown cell type 3"},
      {"no rows", [](std::string& b) { poke<int32_t>(b, 12, 0); }, "a size of 3 x 0 cells"},
      {"negative columns", [](std::string& b) { poke<int32_t>(b, 16, -3); }, "a size of -3 x 2 cells"},
      {"empty box", [](std::string& b) { poke<double>(b, 40, 0.0); }, "an empty extent"},
      {"cell width not a number", [](std::string& b) { poke<double>(b, 56, NAN); }, "not a finite number"},
      {"negative cell height", [](std::string& b) { poke<double>(b, 64, -1.0); }, "a cell size that is not positive"},
      {"fractional integer NODATA", [](std::string& b) { poke<double>(b, 72, 0.5); }, "no 32-bit integer"},
      {"more data cells than cells", [](std::string& b) { poke<int64_t>(b, 80, 7); }, "data-cell count out of range"},
      {"minimum above maximum", [](std::string& b) { poke<double>(b, 88, 100.0); }, "a minimum above the maximum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for every case, so that damage does not add up and the cause found belongs to
    // this case alone.
    std::string b = hdr_;
    c.damage(b);
    spill(at("g/hdr.adf"), b);
    mescauseC("");
    EXPECT_EQ(open_status(), -3);
    EXPECT_NE(mescauseGet().find(at("g/") + std::string()), std::string::npos) << mescauseGet();
    EXPECT_NE(mescauseGet().find(c.cause), std::string::npos) << mescauseGet();
    double box[4], mn, mx;
    // The bounds and statistics queries must refuse the same header, not just the open.
    EXPECT_EQ(BndCellRead(at("g").c_str(), box), -3);
    EXPECT_EQ(StaGetMinmaxDbl(at("g").c_str(), &mn, &mx), -3);
    EXPECT_EQ(gexistC(at("g").c_str()), 1);  // still there, and deletable
  }
  // Opening again shows that the refusals came from the bytes and that the failed opens left
  // nothing behind that blocks the grid.
  spill(at("g/hdr.adf"), hdr_);
  EXPECT_GT(open_status(), 0);
}

TEST_F(MogridioCorrupt, CellsThatAreNotTheHeadersGridDoNotOpen) {
  const std::string cells = at("g/cells.tif");
  const std::string good = slurp(cells);
  // The damage functions act on the file itself and hold references to cells and good, so the file
  // must be whole again before the next one runs.
  const struct {
    const char* what;
    std::function<void()> damage;
    const char* cause;  // what the message after the failure says of cells.tif
  } cases[] = {
      {"missing", [&] { std::remove(cells.c_str()); }, "cells.tif: No such file or directory"},
      {"empty", [&] { spill(cells, ""); }, "cells.tif is not a readable TIFF file"},
      {"not a TIFF", [&] { spill(cells, "this is no image at all"); }, "cells.tif is not a readable TIFF file"},
      {"cut in half", [&] { spill(cells, good.substr(0, good.size() / 2)); }, "cells.tif"},
      {"of another size", [&] { spill(cells, slurp(at("tall/cells.tif"))); },
       "cells.tif is 2 x 3 cells, the header says 3 x 2"},
      {"of the other type", [&] { spill(cells, slurp(at("f/cells.tif"))); },
       "cells.tif holds 32-bit floating-point numbers, the header says 32-bit integers"},
      {"in strips", [&] { raw_tiff(cells, 3, 2, 32, SAMPLEFORMAT_INT, false); }, "cells.tif is not a tiled TIFF"},
      {"of 16-bit cells", [&] { raw_tiff(cells, 3, 2, 16, SAMPLEFORMAT_INT, true); },
       "cells.tif holds 16-bit integers, the header says 32-bit integers"},
      {"of unsigned cells", [&] { raw_tiff(cells, 3, 2, 32, SAMPLEFORMAT_UINT, true); },
       "cells.tif holds 32-bit unsigned integers"},
      {"of two bands", [&] { raw_tiff(cells, 3, 2, 32, SAMPLEFORMAT_INT, true, 2); }, "cells.tif has 2 bands; a grid has one"},
      {"a FIFO", [&] { std::remove(cells.c_str()); ::mkfifo(cells.c_str(), 0600); }, "cells.tif is not a regular file"},
      {"a device", [&] { std::remove(cells.c_str()); ::symlink("/dev/zero", cells.c_str()); }, "cells.tif is not a regular file"},
      {"a directory", [&] { std::remove(cells.c_str()); ::mkdir(cells.c_str(), 0700); }, "cells.tif is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    mescauseC("");
    EXPECT_EQ(open_status(), -3);
    // The cause follows the grid's directory directly, so the message must give the full path and
    // not just the file name.
    EXPECT_NE(mescauseGet().find(at("g/") + std::string(c.cause)), std::string::npos) << mescauseGet();
    // The case may have left a FIFO, a link or a directory here. Without the removal spill would
    // wait on the FIFO, write through the link into the device, or fail on the directory;
    // remove_all takes away the link, not its target.
    std::filesystem::remove_all(cells);
    spill(cells, good);
  }
  EXPECT_GT(open_status(), 0);
}

TEST_F(MogridioCorrupt, AHeaderClaimingAHugeGridDoesNotOpenASmallTiff) {
  std::string b = hdr_;
  // Both sides take the largest int32_t, about 4.6e18 cells: too many for 32 bits, and at 4 bytes
  // a cell the size passes the signed 64-bit range too. The TIFF stays 3 x 2.
  poke<int32_t>(b, 12, 2147483647);
  poke<int32_t>(b, 16, 2147483647);
  spill(at("g/hdr.adf"), b);
  EXPECT_EQ(open_status(), -3);
}

TEST_F(MogridioCorrupt, DamagedCellDataGivesAReadError) {
  // The tile data follows the TIFF's first 8 bytes; the directory is at the end.
  std::string b = slurp(at("g/cells.tif"));
  ASSERT_GT(b.size(), 40u);
  // Only 16 bytes of tile data change; the directory stays whole, so the open below succeeds and
  // the damage shows first when a row is read.
  for (std::size_t i = 8; i < 24; ++i) b[i] = static_cast<char>(0xff);
  spill(at("g/cells.tif"), b);
  int32_t type;
  double box[4], cell[2], used[4];
  int32_t h = CellLyrOpen(at("g").c_str(), "VALUE", 1, 1, &type, box, cell);
  ASSERT_GT(h, 0);
  ASSERT_EQ(WindowSet(box, cell, used), 0);
  int32_t row[3];
  mescauseC("");
  EXPECT_EQ(GetWindowRow(h, 0, row), -3);
  EXPECT_NE(mescauseGet().find(at("g/cells.tif") + ": tile 0 cannot be read"), std::string::npos) << mescauseGet();
  // Row 1 lies in the same tile: after the failed read it must fail too, not be served from a
  // half-filled buffer.
  EXPECT_EQ(GetWindowRow(h, 1, row), -3);
  CellLyrClose(h);
}

TEST_F(MogridioCorrupt, AHeaderThatIsAFifoIsRefusedNotWaitedFor) {
  // mkfifo fails on a name that exists, so the real header goes first.
  std::remove(at("g/hdr.adf").c_str());
  ASSERT_EQ(::mkfifo(at("g/hdr.adf").c_str(), 0600), 0);
  EXPECT_EQ(gexistC(at("g").c_str()), 1);  // a grid, whose header cannot be read
  mescauseC("");
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here: a library
  // that did so would hang the test.
  EXPECT_EQ(open_status(), -3);
  EXPECT_EQ(mescauseGet(), at("g/hdr.adf") + " is not a regular file");
}

}  // namespace
