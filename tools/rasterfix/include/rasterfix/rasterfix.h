// rasterfix: byte builders of TIFF and BMP files and the fixture set that GDAL cannot write.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rasterfix {

// ---- TIFF ------------------------------------------------------------------------------------
// One directory entry. Values are given as numbers and laid out in the file's byte order: in
// the value field when they fit in 4 bytes, else after the directory. `field` replaces the
// value field as written (4 bytes in file order, an offset or inline bytes) to build damaged
// entries.
struct TiffField {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> data;  // the values in little-endian order, `size of type` bytes each
  std::optional<uint32_t> field;
};

struct TiffIfd {
  std::vector<TiffField> fields;
  std::optional<uint32_t> next;  // replaces the link to the following directory
};

struct TiffSpec {
  bool big_endian = false;
  uint16_t version = 42;
  std::optional<uint32_t> first;  // replaces the first-directory offset
  std::vector<uint8_t> image;     // placed at offset 8, before the directories
  std::vector<TiffIfd> ifds;
};

TiffField tiff_bytes(uint16_t tag, uint16_t type, const std::vector<uint8_t>& values);
TiffField tiff_ascii(uint16_t tag, const std::string& text);  // a NUL is added
TiffField tiff_shorts(uint16_t tag, const std::vector<uint16_t>& values);
TiffField tiff_longs(uint16_t tag, const std::vector<uint32_t>& values);
TiffField tiff_rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values);
TiffField tiff_doubles(uint16_t tag, const std::vector<double>& values);
TiffField tiff_floats(uint16_t tag, const std::vector<float>& values);

// The file's bytes: header, image, then each directory followed by its values.
std::string tiff_file(const TiffSpec& spec);
// A strip image of width x rows bytes (one band of 8 bits, the values of `pixel`) with the
// baseline tags, to which further fields are added.
TiffSpec tiff_strip_image(int32_t width, int32_t rows, bool big_endian = false);

// ---- BMP -------------------------------------------------------------------------------------
struct BmpSpec {
  int32_t width = 0;
  int32_t height = 0;  // negative: the top row first
  uint16_t bits = 8;
  uint16_t planes = 1;
  uint32_t info_size = 40;  // 12: the header of 16-bit fields, palette entries of 3 bytes
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
  std::vector<uint32_t> masks;                  // bit fields (compression 3): red, green, blue
  std::vector<uint8_t> pixels;                  // the pixel data as stored
};

std::string bmp_file(const BmpSpec& spec);
// Rows of a width x rows 8-bit image (each padded to 4 bytes), bottom row first.
std::vector<uint8_t> bmp_rows(int32_t width, int32_t rows, bool top_first = false);
// Rows of a width x rows image of 16 or 32 bits a pixel (red, green and blue from `pixel`, each
// row padded to 4 bytes), bottom row first; 16 bits: 5 bits a colour, or 5, 6 and 5 with `565`.
std::vector<uint8_t> bmp_direct_rows(int32_t width, int32_t rows, int32_t bits, bool five_six_five = false);
// The rows of bmp_rows (unpadded values) as RLE8 runs: a run a repeated value, end-of-line
// markers and an end-of-bitmap marker.
std::vector<uint8_t> bmp_rle8(int32_t width, int32_t rows);
// The value of pixel (row, column) of the fixture images, rows counted from the top.
inline uint8_t pixel(int32_t row, int32_t column) { return static_cast<uint8_t>((3 * column + 7 * row) / 4 % 16); }

// ---- ISO 8211 and ADRG ----------------------------------------------------------------------
// One field of a record: its tag and its bytes (with its terminator).
struct Iso8211Field {
  std::string tag;
  std::string bytes;
};
// A record: the 24-byte leader, the directory (tag, 9-digit length, 9-digit position), the
// field area.
std::string iso8211_record(const std::vector<Iso8211Field>& fields, char leader_id = 'D');
// The descriptive record that opens a file (its field descriptions are not read).
std::string iso8211_descriptive(const std::string& title);
// An angle as a packed number (degrees x 10000 + minutes x 100 + seconds) in `width` characters
// with its sign: "+0100000.00".
std::string adrg_packed(double degrees, int width);

// An image or overview record of a general information file.
struct AdrgGeoRecord {
  std::string name;  // 8 characters
  int32_t zone = 1;
  double ew = 115200, ns = 115200;  // pixels in 360 degrees
  double lon = 0, lat = 0;          // origin, degrees
  int32_t rows = 1, cols = 1;       // tiles
  char flag = 'Y';
  std::vector<int32_t> tile_map;  // none: no map field
};
// The general information file: descriptive, data set (image count `count`, or the number of
// images), overview and image records.
std::string adrg_gen_file(const AdrgGeoRecord& overview, const std::vector<AdrgGeoRecord>& images, int count = -1);

// A legend record of a source graphic file.
struct AdrgLegendRecord {
  std::string name;  // 12 characters
  int32_t rows = 1, cols = 1;
  char flag = 'Y';
  std::vector<int32_t> tile_map;
};
// The source graphic file: descriptive, data set (with the coordinate ring), legend records.
std::string adrg_sou_file(const std::vector<AdrgLegendRecord>& legends, const std::vector<std::pair<double, double>>& ring);
// The transmittal header file whose fourth record gives the tiles of a .CPH file.
std::string adrg_thf_file(int32_t rows, int32_t cols);
// Writes the hand-made ADRG description files into subdirectories of a directory: image (two
// image records), polar (north polar overview, south polar image), across (the 180th
// meridian), legend (a .SOU file and its legend), cph (TRANSH01.THF and a .CPH file).
bool write_adrg_fixtures(const std::string& dir);

// ---- The fixture set -------------------------------------------------------------------------
// Writes the hand-made fixtures and the gdal_translate sources into a directory; false with
// a message on standard error when a file cannot be written.
bool write_fixtures(const std::string& dir);

}  // namespace rasterfix
