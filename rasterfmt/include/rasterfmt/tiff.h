// rasterfmt: TIFF files: the directory reader and writer (tif), and the answers of a TIFF
// image for its size, bands, compression and georeference (tiff_).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "rasterfmt/raster_types.h"

// Field types of a directory entry.
enum TiffType : uint16_t {
  kTiffByte = 1,
  kTiffAscii = 2,
  kTiffShort = 3,
  kTiffLong = 4,
  kTiffRational = 5,
  kTiffSbyte = 6,
  kTiffUndefined = 7,
  kTiffSshort = 8,
  kTiffSlong = 9,
  kTiffSrational = 10,
  kTiffFloat = 11,
  kTiffDouble = 12,
};

// The modes of tifGetTag.
enum TiffReadMode : int32_t {
  kTiffValueField = 0,  // the entry's value field and count
  kTiffValues = 2,      // values of the entry's type, converted to host order
  kTiffBytes = 3,       // the tag's data as raw bytes, piece by piece
  kTiffOffsetBytes = 5  // the data at one offset of an offsets tag, piece by piece
};

constexpr uint16_t kTiffMagic = 0xBABE;
constexpr int32_t kTiffMaxDirectories = 32;
constexpr uint32_t kTiffTagAbsent = 0xFFFF;

// One directory entry in host order. For a SHORT of count 1 the value is that number; every
// other value field is one 32-bit word (the values themselves, or their file offset).
struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;
};

// One image file directory in memory. Entries read from a file keep, beside them, their value
// field as it stood in the file and whether their data lies inside the file.
struct TiffDirectory {
  uint32_t offset = 0;
  uint16_t capacity = 0;
  uint16_t count = 0;
  std::vector<TiffEntry> entries;
  uint32_t next = 0;
  bool from_file = false;
  struct Field {
    uint8_t raw[4] = {};  // the value field in file order
    bool usable = false;  // a known type, and count x size inside the file
  };
  std::vector<Field> fields;
};

// One open TIFF file.
struct TiffHandle {
  uint16_t magic = 0;
  uint16_t host_order = 0;
  uint16_t writing = 0;
  std::FILE* file = nullptr;
  int32_t dirty = 0;
  uint32_t next_free = 8;
  const TiffDirectory* prev_dir = nullptr;
  uint16_t prev_tag = 0;
  uint32_t prev_index = 0;
  uint16_t file_order = 0;
  uint16_t version = 0;
  uint32_t first_offset = 0;
  TiffDirectory* slots[kTiffMaxDirectories] = {};
  // The size of a file being read (every offset and count is checked against it).
  uint64_t file_size = 0;
  // The piece-wise run of modes 3 and 5: the mode that began it, where the next piece starts
  // and how many bytes of the tag's data are left (reading) or have been written.
  int32_t prev_mode = -1;
  uint64_t run_at = 0;
  uint64_t run_bytes = 0;
};

// ---- Directory reader ------------------------------------------------------------------------
// Opens a handle on a stream at its current position: mode 0 reads the header (none for a
// short header or a version other than the one asked for), mode 1 prepares a file for writing
// in host order.
TiffHandle* tifOpen(std::FILE* file, uint16_t host_order, uint16_t version, int32_t mode);
// The next directory of the chain (at most 32 per handle), or none; count out = its entries.
TiffDirectory* tifReadIFD(TiffHandle* handle, uint16_t* count);
// 1 with the entry's count and value field when the tag is present, else 0.
int32_t tifReadTag(TiffHandle* handle, const TiffDirectory* dir, uint16_t tag, uint32_t* count,
                   uint32_t* value);
// Entry n (from 0) of the directory: 1, or 0 when n is not below the entry count.
int32_t tifGetEntry(TiffHandle* handle, const TiffDirectory* dir, uint32_t n, uint16_t* tag,
                    uint16_t* type, uint32_t* count, uint32_t* value);
// Reads a tag by mode into a buffer of buffer_size bytes:
//  0: the value field (4 bytes), count out = the entry's count; result the count.
//  2: count values from value number index, converted to host order; the entry's type must be
//     `type` (0 takes any), and index + count must lie inside the entry and in the buffer;
//     values that fit in the value field are served from it. Result 1, else 0.
//  3: up to count raw bytes of the tag's data, continuing a previous call on the same tag;
//     result the bytes read.
//  5: up to count raw bytes at offset number index of an offsets tag, continuing likewise;
//     result the bytes read.
int64_t tifGetTag(TiffHandle* handle, const TiffDirectory* dir, uint16_t tag, uint32_t index,
                  void* buffer, size_t buffer_size, uint32_t* count, int32_t mode, uint16_t type = 0);
// Writes out a file being written, frees the directories and the handle, closes the stream
// when asked: 1, or 0 for a handle with a bad magic.
int32_t tifClose(TiffHandle* handle, int32_t close_file);

// ---- Directory writer ------------------------------------------------------------------------
// A new empty directory with room for capacity entries, its file space reserved; or none.
TiffDirectory* tifNewIFD(TiffHandle* handle, uint16_t capacity);
// Adds the tag (or finds it) and sets its count and value: 1, or 0.
int32_t tifAddTag(TiffHandle* handle, TiffDirectory* dir, uint16_t tag, uint16_t type,
                  uint32_t count, uint32_t value);
// Writes a tag by mode:
//  0: the 32-bit word at data as the value field; result count.
//  2: index -1: count values of the type as a new entry (in the value field when they fit);
//     result count. Another index: value number index of an existing entry; result 1.
//  3: count raw bytes continuing the tag's data; result the bytes written.
//  5: count raw bytes continuing the data of offset number index of a LONG offsets tag;
//     result the bytes written.
// 0 on every failure.
int64_t tifWriteTag(TiffHandle* handle, TiffDirectory* dir, uint16_t tag, uint16_t type,
                    int64_t index, const void* data, uint32_t count, int32_t mode);
// The next free file offset before it grows by bytes; -1 for a bad magic or a file that would
// outgrow 32-bit offsets.
int64_t tifAllocSpace(TiffHandle* handle, uint32_t bytes);

// ---- Smaller routines ------------------------------------------------------------------------
// Bytes of one value of a field type (0 for an unknown type).
int32_t tifTypeSize(uint16_t type);
// The entry of a tag (linear search from the first), index out its position or 0xFFFF.
TiffEntry* tifFindTag(TiffEntry* entries, uint16_t tag, uint32_t count, uint32_t* index);
const TiffEntry* tifFindTag(const TiffEntry* entries, uint16_t tag, uint32_t count, uint32_t* index);
// Sorts entries by ascending tag.
void tifSortEntries(TiffEntry* entries, uint32_t count);
// 1 when the file's byte order differs from the host's.
int32_t tifNeedsSwap(const TiffHandle* handle);
// Frees the directories and the handle without writing.
void tifFree(TiffHandle* handle);

// ---- TIFF answers --------------------------------------------------------------------------
// Tags of the answers.
enum TiffTag : uint16_t {
  kTagImageWidth = 256,
  kTagImageLength = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagStripOffsets = 273,
  kTagSamplesPerPixel = 277,
  kTagStripByteCounts = 279,
  kTagXResolution = 282,
  kTagYResolution = 283,
  kTagXPosition = 286,
  kTagYPosition = 287,
  kTagResolutionUnit = 296,
  kTagColorMap = 320,
  kTagTileOffsets = 324,
  kTagModelPixelScale = 33550,
  kTagModelTiepoint = 33922,
  kTagModelTransformation = 34264,
  kTagGeoKeyDirectory = 34735,
  kTagPrivateTransform = 34442,
};

// Raster space of a GeoTIFF (GTRasterTypeGeoKey): where a tie point or matrix puts a cell.
constexpr uint16_t kGeoKeyRasterType = 1025;
constexpr int32_t kRasterPixelIsArea = 1;
constexpr int32_t kRasterPixelIsPoint = 2;

// Each opens the path, reads the first directory and closes what it opened.
// 1 with the transform (the centre of the first cell in c, f); -1 when the file is not a TIFF
// of version 42 or its first directory cannot be read.
int32_t tiff_transform(const char* path, ImageTransform* transform);
// 1 with rows and columns (both present, 1 to the largest integer), else -1.
int32_t tiff_size(const char* path, int32_t* rows, int32_t* columns);
// 1 with the bands (1 when SamplesPerPixel is absent), else -1.
int32_t tiff_nbands(const char* path, int32_t* bands);
// 1 when Compression is 5 (LZW), else 0.
int32_t tiff_is_lzw(const char* path);

// The sources of tiff_transform, in order: 0 when they set the transform, -1 when their tags
// are absent or unusable.
int32_t tiff_private_transform(TiffHandle* handle, const TiffDirectory* dir, ImageTransform* t);
int32_t tiff_geotiff_transform(TiffHandle* handle, const TiffDirectory* dir, ImageTransform* t);
int32_t tiff_resolution_transform(TiffHandle* handle, const TiffDirectory* dir, ImageTransform* t);
// The raster space of the directory's GeoKeys: kRasterPixelIsPoint when the key says so,
// else kRasterPixelIsArea (also its default).
int32_t tiff_raster_type(TiffHandle* handle, const TiffDirectory* dir);
// The first value of a BYTE, SHORT or LONG tag: 1, or 0 when absent or of another type.
int32_t tiff_tag_uint(TiffHandle* handle, const TiffDirectory* dir, uint16_t tag, uint32_t* value);
