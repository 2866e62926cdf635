// Helpers of the NITF, CADRG and CIB tests.
#include "nitf_support.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace nitftest {

// The initialisers follow the member order of Handler: name, identify, open, close, read. The
// extern declaration in the header gives these constants external linkage, which a const object at
// namespace scope otherwise lacks.
const Handler kNitf{"NITF", nitf_identify, nitf_open, nitf_close, nitf_read_rows};
const Handler kCadrg{"CADRG", cadrg_identify, cadrg_open, cadrg_close, cadrg_read_rows};
const Handler kCib{"CIB", cib_identify, cib_open, cib_close, cib_read_rows};

// Builds the image in three steps that must stay in order: whole-byte samples block by block with
// the bands of a block one after another, then the other interleaving, then packing to the bit
// width. Interleaving comes first because a packed sample may start in the middle of a byte.
nitffix::Image raw_image(int rows, int cols, int bands, int bh, int bv, int nbpp, char imode,
                         const std::function<int(int, int, int)>& value) {
  nitffix::Image im;
  im.nrows = rows;
  im.ncols = cols;
  im.nppbh = bh;
  im.nppbv = bv;
  // Rounds up, so a partial block at the edge counts as a whole one: 40 columns in blocks of 16
  // give 3.
  im.nbpr = (cols + bh - 1) / bh;
  im.nbpc = (rows + bv - 1) / bv;
  // Samples start out in 1 or 2 whole bytes; pack_bits narrows them at the end when the width is
  // neither 8 nor 16.
  im.nbpp = nbpp <= 8 ? 8 : 16;
  im.abpp = nbpp;
  im.irep = bands == 3 ? "RGB" : "MONO";
  for (int b = 0; b < bands; ++b) im.bands.push_back(nitffix::Band{});
  // IMODE B with whole bytes first; the other layouts and bit widths from it.
  for (int br = 0; br < im.nbpc; ++br)
    for (int bc = 0; bc < im.nbpr; ++bc)
      for (int b = 0; b < bands; ++b)
        for (int y = 0; y < bv; ++y)
          for (int x = 0; x < bh; ++x) {
            const int r = br * bv + y, c = bc * bh + x;
            // Blocks are stored whole, so the places beyond the image edge are filled with 0.
            // value is never called with a row or column outside the image.
            const int v = r < rows && c < cols ? value(b, r, c) : 0;
            // NITF stores the high byte first: 0x0123 becomes 01 23.
            if (im.nbpp == 16) im.data.push_back(static_cast<char>(v >> 8));
            im.data.push_back(static_cast<char>(v));
          }
  if (imode != 'B') nitffix::set_imode(im, imode);
  if (nbpp != 8 && nbpp != 16) nitffix::pack_bits(im, nbpp);
  // Set once more after the helpers, so that the requested width stands whatever they did to it.
  im.abpp = nbpp;
  return im;
}

std::string one_image_file(const nitffix::Image& im) {
  nitffix::File f;
  f.images.push_back(im);
  return nitffix::write20(f);
}

// Puts each row in its place in a band-sequential Samples. The handlers take no image argument
// after the open, so only one image can be open at a time and it is closed here before returning,
// also after a failed row.
bool read_all(const Handler& h, const std::string& path, int32_t band, int32_t red, int32_t green, int32_t blue,
              Samples* out, FormatImageRecord* record) {
  FormatImageRecord rec;
  if (h.open(path.c_str(), band, red, green, blue, &rec) != 0) {
    ADD_FAILURE() << h.name << " cannot open " << path;
    return false;
  }
  if (record) *record = rec;
  // The number of bands chosen is taken from the state the open filled in, not from the record, so
  // it has to be read between open and close.
  const int32_t count = nitf_image_state.choice.count;
  const size_t sample = rec.depth == 16 ? 2 : 1;
  out->bands = count;
  out->rows = rec.rows;
  out->columns = rec.columns;
  out->v.assign(static_cast<size_t>(count) * rec.rows * rec.columns, 0);
  // Two bytes a sample whatever the depth, plus one spare element that keeps the buffer from being
  // empty.
  std::vector<uint16_t> row(static_cast<size_t>(count) * rec.columns + 1);
  const size_t plane = static_cast<size_t>(rec.rows) * rec.columns;
  for (int32_t r = 0; r < rec.rows; ++r) {
    if (h.read(r, row.data(), row.size() * 2) != 0) {
      ADD_FAILURE() << h.name << " cannot read row " << r << " of " << path;
      // Without this the image would stay open in the shared state and disturb the next one.
      h.close();
      return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(row.data());
    for (int32_t b = 0; b < count; ++b)
      for (int32_t c = 0; c < rec.columns; ++c) {
        const size_t i = static_cast<size_t>(b) * rec.columns + c;
        // A row holds the chosen bands one after another, while out holds whole planes. With 10
        // columns, sample 13 of row 2 is band 1, column 3, and goes to plane + 23.
        out->v[b * plane + static_cast<size_t>(r) * rec.columns + c] = sample == 2 ? row[i] : bytes[i];
      }
  }
  // A failing close is reported as a test failure, but the samples are complete and the result is
  // still true.
  EXPECT_EQ(h.close(), 0);
  return true;
}

// The output files have fixed names in dir, so a second call there replaces the first result.
// Whatever differs from the expected form is reported as a failure instead of being converted.
bool gdal_envi(const std::string& path, const std::string& dir, Samples* out, const std::string& options) {
  const std::string envi = dir + "/gdal.envi";
  int status = 0;
  oracle::run("gdal_translate -q -of ENVI " + options + " " + oracle::quoted(path) + " " + oracle::quoted(envi) +
                  " 2>&1",
              &status);
  if (status != 0) {
    ADD_FAILURE() << "gdal_translate cannot read " << path;
    return false;
  }
  const std::string hdr = oracle::get(dir + "/gdal.hdr");
  std::smatch m;
  // Finds "name = number" in the text header; a field that is missing gives -1.
  auto field = [&](const char* name) {
    const std::regex re(std::string(name) + R"(\s*=\s*(\d+))");
    return std::regex_search(hdr, m, re) ? std::stoi(m[1]) : -1;
  };
  out->columns = field("samples");
  out->rows = field("lines");
  out->bands = field("bands");
  const int type = field("data type");
  // In an ENVI header, data type 1 is bytes and 12 is unsigned 16-bit words.
  const bool words = type == 12;
  const std::string data = oracle::get(envi);
  const size_t n = static_cast<size_t>(out->bands) * out->rows * out->columns;
  // The size must match exactly, and the planes must be band-sequential, because the loop below
  // copies them without reordering.
  if ((type != 1 && type != 12) || data.size() != n * (words ? 2 : 1) || hdr.find("interleave = bsq") == std::string::npos) {
    ADD_FAILURE() << "unexpected ENVI output for " << path;
    return false;
  }
  out->v.resize(n);
  // Words are put together low byte first: 34 12 gives 0x1234.
  for (size_t i = 0; i < n; ++i)
    out->v[i] = words ? static_cast<uint8_t>(data[2 * i]) | static_cast<uint8_t>(data[2 * i + 1]) << 8
                      : static_cast<uint8_t>(data[i]);
  return true;
}

bool read_pnm(const std::string& path, Samples* out) {
  const std::string d = oracle::get(path);
  std::smatch m;
  // Just one whitespace character is matched after the maximum value. Taking more would swallow
  // pixel bytes that happen to look like spaces.
  static const std::regex head(R"(^P([56])\s+(\d+)\s+(\d+)\s+(\d+)\s)");
  if (!std::regex_search(d, m, head)) {
    ADD_FAILURE() << path << " is not a PGM or PPM file";
    return false;
  }
  out->bands = m[1] == "6" ? 3 : 1;
  out->columns = std::stoi(m[2]);
  out->rows = std::stoi(m[3]);
  // A maximum above 255 means two bytes a sample in PGM and PPM, the high byte first.
  const bool words = std::stoi(m[4]) > 255;
  const size_t start = static_cast<size_t>(m.length(0));
  const size_t pixels = static_cast<size_t>(out->rows) * out->columns;
  // Extra bytes at the end are accepted, missing ones are not, so the loop below cannot run past
  // the data.
  if (d.size() < start + pixels * out->bands * (words ? 2 : 1)) {
    ADD_FAILURE() << path << " is short";
    return false;
  }
  out->v.assign(pixels * out->bands, 0);
  for (size_t p = 0; p < pixels; ++p)
    for (int b = 0; b < out->bands; ++b) {
      // The file interleaves the bands by pixel and out wants planes. In an 8-bit PPM, pixel 2 of
      // band 1 is byte start + 7 and goes to v[pixels + 2].
      const size_t i = start + (p * out->bands + b) * (words ? 2 : 1);
      out->v[b * pixels + p] =
          words ? static_cast<uint8_t>(d[i]) << 8 | static_cast<uint8_t>(d[i + 1]) : static_cast<uint8_t>(d[i]);
    }
  return true;
}

// With -pnm the tool writes PGM for grey and PPM for colour, so read_pnm finds the band count in
// the file itself.
bool djpeg(const std::string& jpeg, const std::string& dir, Samples* out) {
  int status = 0;
  const std::string pnm = dir + "/djpeg.pnm";
  oracle::run("djpeg -pnm -outfile " + oracle::quoted(pnm) + " " + oracle::quoted(jpeg) + " 2>&1", &status);
  if (status != 0) {
    ADD_FAILURE() << "djpeg cannot decode " << jpeg;
    return false;
  }
  return read_pnm(pnm, out);
}

std::string first_difference(const Samples& ours, const Samples& theirs) {
  // Shapes are compared first, because at() does no bounds check and a larger image would index
  // past the end of the smaller one.
  if (ours.bands != theirs.bands || ours.rows != theirs.rows || ours.columns != theirs.columns) {
    std::ostringstream s;
    s << "shape " << ours.bands << "x" << ours.rows << "x" << ours.columns << " against " << theirs.bands << "x"
      << theirs.rows << "x" << theirs.columns;
    return s.str();
  }
  for (int b = 0; b < ours.bands; ++b)
    for (int r = 0; r < ours.rows; ++r)
      for (int c = 0; c < ours.columns; ++c)
        if (ours.at(b, r, c) != theirs.at(b, r, c)) {
          std::ostringstream s;
          // The band is printed counting from 1, row and column from 0, unlike the arguments of
          // at().
          s << "band " << b + 1 << " row " << r << " column " << c << ": " << ours.at(b, r, c) << " against "
            << theirs.at(b, r, c);
          return s.str();
        }
  return "";
}

int32_t temp_files(const std::string& dir) {
  int32_t n = 0;
  // A directory that cannot be opened counts as 0 files, the same result as an empty one.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strncmp(e->d_name, "morvane-nitf", 12) == 0) ++n;
    ::closedir(d);
  }
  return n;
}

}  // namespace nitftest
