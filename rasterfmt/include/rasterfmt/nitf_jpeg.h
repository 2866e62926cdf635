// rasterfmt: JPEG-compressed NITF images ("C3", and "M3" with its mask table): the block
// decoder that delivers the rows of a single-block image, the decode of a multi-block image into
// a temporary raw file, and the list of decoded files kept for the process (nitf_jpeg_,
// nitf_temp_).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rasterfmt/nitf.h"

// The decompression object, its error manager and its data source (inside the library).
struct NitfJpegContext;

// The decoder of the open image: one block is decoded at a time, strictly forward.
struct NitfJpegDecoder {
  NitfJpegContext* context = nullptr;  // made by nitf_jpeg_begin, destroyed by nitf_jpeg_end
  bool started = false;                // a block's decompression is running
  bool absent = false;                 // the (only) block is not stored: its rows are pad
  int32_t block = 0;                   // the block being decoded
  int32_t lines = 0;                   // lines of that block decoded so far
  int32_t width = 0;                   // output width of the block
  int32_t components = 0;              // output components
  std::vector<uint8_t> row;            // the last decoded line, width x components samples
};

// Starts the decoder at the first block of image `index` (at the image data; for "M3" at the
// first block's data after the mask table): 0, or -1 when the block cannot be decoded or its
// size or components differ from NPPBH, NPPBV and NBANDS. `what` names the file in diagnostics.
int32_t nitf_jpeg_begin(NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask, int32_t index,
                        NitfJpegDecoder* decoder, const char* what);
// Delivers image row `row` of a single-block image for the chosen bands (0-based, 1 or 3):
// NCOLS bytes per band, decoding forward; a row behind the decoded one starts the block again.
// 0, or -1 (NBPP not 8, a row outside the image, a decoding failure).
int32_t nitf_read_jpeg_row(NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask,
                           NitfJpegDecoder* decoder, const int32_t* bands, int32_t count, int32_t row, void* out,
                           size_t capacity);
// Ends the decoding (a running block is aborted) and destroys the decompression object.
void nitf_jpeg_end(NitfJpegDecoder* decoder);

// Decodes every block of image 0 into the file open as `fd`: NROWS rows, each NBANDS band rows
// of NCOLS bytes, band 1 first. Absent blocks of an "M3" image are the pad value. 0, or -1.
int32_t nitf_jpeg_to_temp(NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask, int fd,
                          const char* what);
// Reads row `row` of the chosen bands from a decoded file: 0, or -1.
int32_t nitf_temp_read_row(int fd, const NitfImageSubheader* sub, const int32_t* bands, int32_t count, int32_t row,
                           void* out, size_t capacity);

// A decoded image: the image file it came from (full path and identity) and the decoded file.
// The decoded file has no name from the moment it is made (it lives while it is open), so
// nothing is left behind in the temporary directory, whatever way the process ends.
struct NitfTempEntry {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int fd = -1;
};

// The decoded images of the process, newest last; at most kNitfTempKept are kept, so that an
// image opened again is not decoded again.
constexpr size_t kNitfTempKept = 4;
struct NitfTempList {
  std::vector<NitfTempEntry> entries;
  int32_t decodes = 0;  // images decoded in the process
};

// The decoded file of the image at `path` (open in `file`): the kept one when the same file was
// decoded before, else a new one made by mkstemp under TMPDIR (else TMP, else /tmp) and decoded.
// The descriptor stays owned by the list. -1 when the decode fails (nothing is kept then).
int nitf_temp_open(NitfTempList* list, const char* path, NitfFile* file, const NitfImageSubheader* sub,
                   const NitfMaskTable* mask);
// Closes every kept decoded file.
void nitf_temp_release(NitfTempList* list);
