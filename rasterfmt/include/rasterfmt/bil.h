// rasterfmt: the companion files of BIL, BIP and BSQ images: the header (.hdr), colour (.clr)
// and statistics (.stx) files, their finders, readers and writers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterfmt/raster_types.h"

// Bands that carry statistics: 1 to 11 (the arrays are indexed by band number).
constexpr int32_t kBilStatBands = 11;
// The longest value range a colour file may span.
constexpr int64_t kBilMaxColours = 65536;
// The most bytes a companion file may hold: a header or statistics file of a few dozen lines,
// a colour file of a line of the reader's 255 characters for each of kBilMaxColours values.
constexpr size_t kBilHeaderBytes = size_t{1} << 20;
constexpr size_t kBilStatsBytes = size_t{1} << 20;
constexpr size_t kBilColourBytes = kBilMaxColours * 256;
// The longest companion name, extension included.
constexpr size_t kBilNameMax = 127;

// Statistics by band number 1 to 11 (element 0 unused). A mean or standard deviation of -1
// is not given; a stretch minimum not below the stretch maximum is no stretch.
struct BandStatistics {
  int32_t present[kBilStatBands + 1];
  float minimum[kBilStatBands + 1];
  float maximum[kBilStatBands + 1];
  float mean[kBilStatBands + 1];
  float stddev[kBilStatBands + 1];
  float stretch_min[kBilStatBands + 1];
  float stretch_max[kBilStatBands + 1];
};

// The header of a band-interleaved image.
struct BilHeader {
  uint32_t byte_order;  // kByteOrderLittle or kByteOrderBig
  int32_t rows;
  int32_t columns;
  int32_t bands;
  int32_t bits;
  int32_t layout;  // kImageBil, kImageBip, kImageBsq, or -1 when not given
  int32_t skip_bytes;
  int32_t georeferenced;  // 1 when both ULXMAP and ULYMAP were read
  float ulx;              // centre of the upper-left cell
  float uly;
  float xdim;
  float ydim;
  int32_t band_row_bytes;
  int32_t total_row_bytes;
  int32_t band_gap_bytes;
  BandStatistics stats;
};

// Red, green and blue of consecutive pixel values.
struct RgbTable {
  std::vector<uint8_t> red, green, blue;
};

// ---- Readers -------------------------------------------------------------------------------
// The defaults of every field; 1.
int32_t bil_header_init(BilHeader* header);
// Reads the image's header file: 1, or -1 when there is none, it cannot be read (not a regular
// file, more than kBilHeaderBytes), a value is bad (the header then holds the defaults and what
// was read before the bad line) or NROWS or NCOLS is missing.
int32_t read_hdr_file(const char* name, BilHeader* header);
// The image's colour file: the number of entries (highest - lowest + 1), or -1.
int32_t bil_read_colormap(const char* name, RgbTable* colours, int32_t* lowest, int32_t* highest);
// A colour file: start + the number of entries, value v at index v - lowest + start; -1 when it
// cannot be opened, holds no usable line, spans more than kBilMaxColours values or memory
// runs out.
int32_t read_clr_file(const char* path, RgbTable* colours, int32_t* lowest, int32_t* highest, int32_t start);
// The image's statistics file / a statistics file: 1 when band 1 has a line, else -1.
int32_t bil_read_stats(const char* name, BandStatistics* stats);
int32_t read_stx_file(const char* path, BandStatistics* stats);
// The existing companion (lower-case extension first, then upper-case) into path: 1, or -1
// when there is none or it does not fit the capacity.
int32_t find_hdr_file(const char* name, char* path, size_t capacity);
int32_t find_clr_file(const char* name, char* path, size_t capacity);
int32_t find_stx_file(const char* name, char* path, size_t capacity);

// ---- Writers -------------------------------------------------------------------------------
// Each writes its file whole (a failure leaves an older file as it was): 1, or -1.
// write_hdr_file refuses a byte order or layout that the header file cannot name, and numbers
// that the reader refuses (rows, columns or bands below 1, unknown bits, negative byte counts).
int32_t write_hdr_file(const char* name, const BilHeader* header);
int32_t bil_write_colormap(const char* name, const RgbTable* colours, int32_t lowest, int32_t highest);
int32_t write_clr_file(const char* path, const RgbTable* colours, int32_t lowest, int32_t highest);
int32_t bil_write_stats(const char* name, const BandStatistics* stats);
int32_t write_stx_file(const char* path, const BandStatistics* stats);
// The lower-case companion name, without any test of the file: 1, or -1 when the name has no
// four-character extension or the result does not fit.
int32_t hdr_file_name(const char* name, char* path, size_t capacity);
int32_t clr_file_name(const char* name, char* path, size_t capacity);
int32_t stx_file_name(const char* name, char* path, size_t capacity);
