// rasterfmt: the handlers of the registered formats CIB (1000), CADRG (1001) and NITF (1002):
// identify, open, close and read rows, over one process-wide image state (nitf_, cadrg_,
// cib_). One image is open at a time; opening another closes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rasterfmt/format_record.h"
#include "rasterfmt/nitf.h"
#include "rasterfmt/nitf_jpeg.h"
#include "rasterfmt/rpf.h"

// The bands delivered by read rows, 0-based, in the order chosen.
struct NitfBandChoice {
  int32_t count = 0;  // 1 or 3
  int32_t bands[3] = {};
};

struct NitfImageState {
  bool open = false;
  int32_t type = 0;  // the image type code of the open image
  std::string path;
  NitfFile file{};
  NitfImageSubheader sub{};
  NitfMaskTable mask;
  NitfRowWindows windows;  // the rows read ahead of an uncompressed image
  NitfBandChoice choice;
  bool expand_lut = false;  // a one-band RGB/LUT image read as its red, green and blue rows
  NitfJpegDecoder jpeg;     // a single-block JPEG image
  int temp_fd = -1;         // the decoded file of a multi-block JPEG image (kept by `temps`)
  NitfTempList temps;
  RpfFrame frame;
  int32_t rpf_product_kind = 0;  // 1 after cib_identify ran, 2 after cadrg_identify
  std::vector<uint8_t> index_row;
};

extern NitfImageState nitf_image_state;

// Identify: nonzero when the file is of the format; `name` (of `capacity` characters) receives
// the name that was recognised. CIB and CADRG frames are NITF 2.0 files whose first image
// identifier begins with "CIB" or "CADRG"; nitf_identify takes every other NITF 2.0 image, and
// tries the name with ".ntf" and ".NTF" appended.
int32_t cib_identify(const char* path, char* name, size_t capacity);
int32_t cadrg_identify(const char* path, char* name, size_t capacity);
int32_t nitf_identify(const char* path, char* name, size_t capacity);

// Open: a single band number (1-based; 0 for none) chooses that band alone; else three non-zero
// numbers choose red, green and blue; else NITF chooses band 1 of a one-band image (the red,
// green and blue of a one-band RGB/LUT image), band 1 of a two-band image and bands 1, 2, 3 of
// larger ones, CADRG its red, green and blue. A band past the image's gives -1. The record is
// filled; 0, or -1 with nothing left open.
int32_t cib_open(const char* path, int32_t band, int32_t red, int32_t green, int32_t blue, FormatImageRecord* record);
int32_t cadrg_open(const char* path, int32_t band, int32_t red, int32_t green, int32_t blue,
                   FormatImageRecord* record);
int32_t nitf_open(const char* path, int32_t band, int32_t red, int32_t green, int32_t blue, FormatImageRecord* record);

// Close: 0, or -1.
int32_t cib_close();
int32_t cadrg_close();
int32_t nitf_close();

// Read rows: row `row` (0-based) of each chosen band, one after the other, into `out` of
// `capacity` bytes: NITF rows of NCOLS samples (bytes, or 16-bit words for 9 to 16 bits a
// sample, scaled into 0 to 255 when ABPP is above 8), frame rows of 1536 bytes. 0, or -1.
int32_t cib_read_rows(int32_t row, void* out, size_t capacity);
int32_t cadrg_read_rows(int32_t row, void* out, size_t capacity);
int32_t nitf_read_rows(int32_t row, void* out, size_t capacity);

// Degrees of a packed ddmmss or dddmmss value.
double nitf_dms_degrees(int32_t value);
