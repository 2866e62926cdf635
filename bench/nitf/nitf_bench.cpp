// NITF reading beside gdal_translate -of ENVI: a size x size image of three bands (default
// 16,384), written as NITF 2.0 uncompressed (IMODE B, blocks of 1024 x 1024) and, through
// gdal_translate -co IC=C3 and nitffix, as JPEG-compressed blocks; every row of each read
// through the handlers into a raw file (the decode into the temporary file included), and each
// converted by gdal_translate -of ENVI. Best of two runs each; wall time and peak memory.
// Everything is written under a directory in /tmp, removed at the end.
//
//   nitf_bench [size [work-directory]]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/process.h"
#include "nitffix/nitffix.h"

namespace {

// Builds two files holding the same picture, times two readers on each and prints the figures.
// write_image makes the raw file, and external commands derive the compressed one from it, so each
// step runs only if the one before succeeded. compare then runs both readers on one file through
// best, and report prints the pair for people, while main prints the BENCH lines. A failed
// measurement is carried through to the exit code instead of being dropped.
constexpr int kBlock = 1024;

// The uncompressed image, written block by block after a header made by nitffix.
bool write_image(const std::string& path, int size) {
  // The header holds the lengths of the data and of the whole file, so both are worked out before
  // any pixel is written. Blocks at the right and bottom edges are written whole, with the pattern
  // running on past the image.
  nitffix::Image im;
  im.nrows = im.ncols = size;
  im.irep = "RGB";
  for (const char* b : {"R ", "G ", "B "}) {
    nitffix::Band band;
    band.irepband = b;
    im.bands.push_back(band);
  }
  im.nppbh = im.nppbv = kBlock;
  // Rounds up, so a partly filled block counts as one: 16384 gives 16 blocks each way, 1025 gives
  // 2.
  im.nbpr = im.nbpc = (size + kBlock - 1) / kBlock;
  const int64_t blocks = static_cast<int64_t>(im.nbpr) * im.nbpc;
  const int64_t data = blocks * 3 * kBlock * kBlock;
  nitffix::File f;
  f.images = {im};
  // The length is zero-padded to ten digits: for size 16384 it is 256 * 3 * 1048576 = 805306368,
  // written as 0805306368.
  char li[24];
  std::snprintf(li, sizeof li, "%010lld", static_cast<long long>(data));
  f.raw["LI0"] = li;
  // The file length includes the header's own length, so the header is made once to be measured
  // and again with FL filled in. This relies on both passes giving the same number of bytes.
  std::string header = nitffix::write20(f);
  char fl[24];
  std::snprintf(fl, sizeof fl, "%012lld", static_cast<long long>(header.size() + data));
  f.raw["FL"] = fl;
  header = nitffix::write20(f);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
  std::vector<uint8_t> block(static_cast<size_t>(kBlock) * kBlock);
  // Blocks go left to right, then down, with the three bands of a block one after another; the
  // header describes this order, so the loops cannot be swapped.
  for (int br = 0; ok && br < im.nbpc; ++br)
    for (int bc = 0; ok && bc < im.nbpr; ++bc)
      for (int b = 0; ok && b < 3; ++b) {
        for (int y = 0; y < kBlock; ++y)
          for (int x = 0; x < kBlock; ++x) {
            const int r = br * kBlock + y, c = bc * kBlock + x;
            // The sum wraps to 8 bits. Row 5, column 9, band 1 gives 1 + 1 + 60 + 0 + 4 = 66; the
            // last term varies from pixel to pixel, so the picture is not a smooth ramp.
            block[static_cast<size_t>(y) * kBlock + x] =
                static_cast<uint8_t>((r >> 2) + (c >> 3) + b * 60 + ((r * c) >> 12) + ((r ^ c) & 7));
          }
        ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
      }
  // fclose comes first so that the file is closed even after a failed write, and so that an error
  // in flushing buffered data counts as failure.
  return std::fclose(out) == 0 && ok;
}

bool done(const bench::Measure& m) { return m.status == 0; }

// A failed run is returned ahead of a good one, so a quick failure cannot pass as the best time
// and a single failure is not hidden.
bench::Measure best(const std::string& line) {
  bench::Measure a = bench::timed(line), b = bench::timed(line);
  if (!done(a)) return a;
  if (!done(b)) return b;
  return a.seconds <= b.seconds ? a : b;
}

struct Result {
  bench::Measure ours, gdal;
};

Result compare(const std::string& dir, const std::string& image) {
  const std::string bin = MORVANE_BIN_DIR;
  Result r;
  // TMPDIR puts the reader's temporary files in the work directory, beside both outputs.
  r.ours = best("TMPDIR='" + dir + "' '" + bin + "/nitf_bench_read' '" + image + "' '" + dir + "/ours.raw'");
  r.gdal = best("gdal_translate -q -of ENVI '" + image + "' '" + dir + "/gdal.envi'");
  [[maybe_unused]] int rc = std::system(("rm -f '" + dir + "/ours.raw' '" + dir + "/gdal.envi' '" + dir + "/gdal.hdr'").c_str());
  return r;
}

void report(const char* what, const Result& r, int size) {
  // Three bands of one byte, one block high and the full image wide: 48 MB for size 16384, a
  // yardstick for the peak memory printed beside it.
  const double block_row = 3.0 * kBlock * size / (1 << 20);
  std::printf("%-14s ours %7.2f s  peak %7.1f MB   gdal_translate %7.2f s  peak %7.1f MB   ratio %.2f"
              "   (a block row is %.0f MB)\n",
              what, r.ours.seconds, r.ours.peak_kb / 1024.0, r.gdal.seconds, r.gdal.peak_kb / 1024.0,
              r.ours.seconds > 0 ? r.gdal.seconds / r.ours.seconds : 0.0, block_row);
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 16384;
  std::string dir = argc > 2 ? argv[2] : "";
  const bool keep = argc > 2;
  if (dir.empty()) {
    char tmpl[] = "/tmp/nitf-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    dir = tmpl;
  }
  const std::string bin = MORVANE_BIN_DIR;
  std::printf("image %d x %d, three bands of 8 bits, blocks of %d, in %s\n", size, size, kBlock, dir.c_str());
  const auto t0 = std::chrono::steady_clock::now();
  const std::string raw = dir + "/raw.ntf", c3 = dir + "/c3.ntf";
  bool ok = write_image(raw, size);
  const std::string c3_21 = dir + "/c3-21.ntf";
  ok = ok && bench::timed("gdal_translate -q -of NITF -co IC=C3 -co BLOCKSIZE=1024 '" + raw + "' '" + c3_21 + "' 2>/dev/null").status == 0;
  ok = ok && bench::timed("'" + bin + "/nitffix' rewrap '" + c3_21 + "' '" + c3 + "'").status == 0;
  ::unlink(c3_21.c_str());
  if (!ok) {
    std::printf("cannot make the images\nBENCH NITF gdal_translate_-of_ENVI 0 0 0 0 FAILED\n");
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
    return 1;
  }
  struct stat st {};
  ::stat(c3.c_str(), &st);
  std::printf("made the images in %.1f s (JPEG file %.0f MB)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), st.st_size / 1048576.0);
  const Result nc = compare(dir, raw);
  report("uncompressed", nc, size);
  const Result jpeg = compare(dir, c3);
  report("C3 blocks", jpeg, size);
  // One flag serves both BENCH lines: if any of the four measurements fails, both are marked
  // FAILED and the exit code is 1.
  const bool all = done(nc.ours) && done(nc.gdal) && done(jpeg.ours) && done(jpeg.gdal);
  std::printf("BENCH NITF-NC gdal_translate_-of_ENVI %.3f %.3f %.1f %.1f%s\n", nc.ours.seconds, nc.gdal.seconds,
              nc.ours.peak_kb / 1024.0, nc.gdal.peak_kb / 1024.0, all ? "" : " FAILED");
  std::printf("BENCH NITF-C3 gdal_translate_-of_ENVI %.3f %.3f %.1f %.1f%s\n", jpeg.ours.seconds, jpeg.gdal.seconds,
              jpeg.ours.peak_kb / 1024.0, jpeg.gdal.peak_kb / 1024.0, all ? "" : " FAILED");
  if (!keep) {
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  }
  return all ? 0 : 1;
}
