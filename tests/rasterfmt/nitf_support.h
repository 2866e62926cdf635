// Helpers of the NITF, CADRG and CIB tests: small raw images built with nitffix, every row of an
// image read through the handlers, images read by gdal_translate -of ENVI, PGM/PPM files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nitffix/nitffix.h"
#include "oracle.h"
#include "rasterfmt/nitf_handlers.h"

namespace nitftest {

// A raw image ("NC") of `bands` bands whose sample (band, row, column) is value(b, r, c), in
// blocks of bh x bv pixels, of nbpp bits a sample, in the interleaving mode.
nitffix::Image raw_image(int rows, int cols, int bands, int bh, int bv, int nbpp, char imode,
                         const std::function<int(int, int, int)>& value);
// A file of one image.
std::string one_image_file(const nitffix::Image& im);

// Samples of an image: bands x rows x columns, band-sequential.
struct Samples {
  int32_t bands = 0, rows = 0, columns = 0;
  std::vector<int32_t> v;
  int32_t at(int b, int r, int c) const {
    return v[(static_cast<size_t>(b) * rows + static_cast<size_t>(r)) * columns + static_cast<size_t>(c)];
  }
};

// The handlers of one format.
struct Handler {
  const char* name;
  int32_t (*identify)(const char*, char*, size_t);
  int32_t (*open)(const char*, int32_t, int32_t, int32_t, int32_t, FormatImageRecord*);
  int32_t (*close)();
  int32_t (*read)(int32_t, void*, size_t);
};
extern const Handler kNitf, kCadrg, kCib;

// Opens the image with the band choice and reads every row; false (with a test failure
// message) when the open or a read fails.
bool read_all(const Handler& h, const std::string& path, int32_t band, int32_t red, int32_t green, int32_t blue,
              Samples* out, FormatImageRecord* record = nullptr);

// gdal_translate -of ENVI of the file (with extra options), read back; false with a failure.
bool gdal_envi(const std::string& path, const std::string& dir, Samples* out, const std::string& options = "");
// A PGM or PPM file (8 or 16 bits) as samples.
bool read_pnm(const std::string& path, Samples* out);
// djpeg's decode of a JPEG file (through a file in `dir`); false with a failure.
bool djpeg(const std::string& jpeg, const std::string& dir, Samples* out);

// The first (band, row, column) at which two images differ, as text; "" when they are equal.
std::string first_difference(const Samples& ours, const Samples& theirs);

// Files whose names begin with "morvane-nitf" in a directory.
int32_t temp_files(const std::string& dir);

}  // namespace nitftest
