// The answers of TIFF and BMP images over the rasterfmt readers; GRASS and ADRG wait for
// their description readers.
#include <cstdio>
#include <string>

#include "answers.h"
#include "rasterfmt/adrg.h"
#include "rasterfmt/bmp.h"
#include "rasterfmt/companion.h"
#include "rasterfmt/grass.h"
#include "rasterfmt/tiff.h"

namespace imginf_answers {

namespace {

// The first directory of a TIFF file, read and freed around one question.
class TiffFirst {
 public:
  explicit TiffFirst(const char* path) {
    file_ = path ? raster_fopen(path, "rb") : nullptr;
    if (file_) handle_ = tifOpen(file_, kByteOrderLittle, 42, 0);
    uint16_t count = 0;
    if (handle_) dir_ = tifReadIFD(handle_, &count);
  }
  ~TiffFirst() {
    if (handle_) tifFree(handle_);
    if (file_) std::fclose(file_);
  }
  TiffFirst(const TiffFirst&) = delete;
  TiffFirst& operator=(const TiffFirst&) = delete;
  bool ok() const { return dir_ != nullptr; }
  // 1 with the tag's count and value field when present, else 0.
  int32_t tag(uint16_t t, uint32_t* count, uint32_t* value) const {
    return tifReadTag(handle_, dir_, t, count, value);
  }
  TiffHandle* handle() const { return handle_; }
  const TiffDirectory* dir() const { return dir_; }

 private:
  std::FILE* file_ = nullptr;
  TiffHandle* handle_ = nullptr;
  const TiffDirectory* dir_ = nullptr;
};

int32_t give_depth(int32_t* bits, int32_t v) {
  if (bits) *bits = v;
  return 1;
}

}  // namespace

int32_t tiff_colormap(const char* path) {
  TiffFirst t(path);
  if (!t.ok()) return -1;
  uint32_t count = 0, value = 0;
  if (!t.tag(kTagColorMap, &count, &value)) count = 0;
  return count >= 3 ? 1 : 0;
}

int32_t tiff_compression(const char* path, std::string& name) {
  TiffFirst t(path);
  if (!t.ok()) return -1;
  uint32_t compression = 1;
  if (!tiff_tag_uint(t.handle(), t.dir(), kTagCompression, &compression)) compression = 1;
  // Group 4 is compressed whatever its options word permits. JPEG (6 the old form, 7) and
  // deflate (8, and 32946 the code before it was registered) are compressed too.
  switch (compression) {
    case 1: return 0;
    case 2: name = "TIFF-2"; return 1;
    case 3: name = "TIFF-3"; return 1;
    case 4: name = "TIFF-4"; return 1;
    case 5: name = "TIFF-5"; return 1;
    case 6: name = "TIFF-6"; return 1;
    case 7: name = "TIFF-7"; return 1;
    case 8: name = "TIFF-8"; return 1;
    case 32773: name = "Pack-Bits"; return 1;
    case 32946: name = "Deflate"; return 1;
    default: return -1;
  }
}

int32_t tiff_depth(const char* path, int32_t* bits) {
  TiffFirst t(path);
  if (!t.ok()) return -1;
  uint32_t count = 0, value = 0;
  if (!t.tag(kTagBitsPerSample, &count, &value) || count == 0) return give_depth(bits, 1);
  // Up to three values, read where they lie (inline in the entry or at its offset).
  uint16_t v[3] = {0, 0, 0};
  uint32_t n = count < 3 ? count : 3;
  if (tifGetTag(t.handle(), t.dir(), kTagBitsPerSample, 0, v, sizeof v, &n, kTiffValues, kTiffShort) != 1)
    return -1;
  // Several samples a pixel have one depth when they are alike (8, 8, 8 and 16, 16, 16 alike);
  // samples of different sizes (5, 6, 5) have none.
  for (uint32_t i = 1; i < n; ++i)
    if (v[i] != v[0]) return -1;
  return give_depth(bits, v[0]);
}

int32_t tiff_bands(const char* path, int32_t* bands) { return path ? tiff_nbands(path, bands) : -1; }
int32_t tiff_rows_columns(const char* path, int32_t* rows, int32_t* columns) {
  return path ? tiff_size(path, rows, columns) : -1;
}
int32_t tiff_georef(const char* path, ImageTransform* t) { return path ? tiff_transform(path, t) : -1; }

// ---- BMP -----------------------------------------------------------------------------------

namespace {
bool bmp_header(const char* path, BmpHeader& h) {
  std::FILE* f = path ? raster_fopen(path, "rb") : nullptr;
  if (!f) return false;
  const bool ok = bmp_read_header(f, kByteOrderLittle, &h) == 0;
  std::fclose(f);
  return ok;
}
// A pixel of 16 or 32 bits holds red, green and blue (5 or 8 bits each) and no palette index:
// such a file is read as the 24-bit one is, three bands of 8 bits without a colour map.
bool direct_colour(const BmpHeader& h) { return h.planes == 1 && (h.bits == 16 || h.bits == 32); }
}  // namespace

int32_t bmp_size(const char* path, int32_t* rows, int32_t* columns) {
  BmpHeader h;
  if (!bmp_header(path, h)) return -1;
  *rows = h.height;
  *columns = h.width;
  return 0;
}
int32_t bmp_depth(const char* path, int32_t* bits) {
  BmpHeader h;
  if (!bmp_header(path, h)) return -1;
  *bits = direct_colour(h) ? 8 : h.bits;
  return 0;
}
int32_t bmp_nbands(const char* path, int32_t* bands) {
  BmpHeader h;
  if (!bmp_header(path, h)) return -1;
  *bands = direct_colour(h) ? 3 : h.planes;
  return 0;
}
int32_t bmp_compression(const char* path, std::string& name) {
  BmpHeader h;
  if (!bmp_header(path, h)) return -1;
  if (h.compression == 0) return 0;
  // Bit fields (3) only say where each colour's bits lie in the pixel.
  if (h.compression == 3 && direct_colour(h)) return 0;
  if (h.compression == 1 && h.bits == 8) {
    name = "Run-Length Encoding 8-bits";
    return 1;
  }
  if (h.compression == 2 && h.bits == 4) {
    name = "Run-Length Encoding 4-bits";
    return 1;
  }
  return -1;
}
int32_t bmp_colormap(const char* path) {
  BmpHeader h;
  if (!bmp_header(path, h)) return -1;
  if (h.planes == 3 || direct_colour(h)) return 0;
  if (h.planes == 1) return 1;
  return -1;
}

// ---- GRASS and ADRG: the answers of their readers ------------------------------------------

int32_t grass_colormap(const char* path) { return path ? ::grass_has_colormap(path) : -1; }
int32_t grass_compression(const char* path, std::string& name) { return path ? ::grass_compression(path, name) : -1; }
int32_t grass_depth(const char* path, int32_t* bits) { return path ? ::grass_depth(path, bits) : -1; }
int32_t grass_size(const char* path, int32_t* rows, int32_t* columns) {
  return path ? ::grass_size(path, rows, columns) : -1;
}
int32_t grass_georef(const char* path, ImageTransform* t) { return path ? ::grass_transform(path, t) : -1; }
int32_t adrg_size(const char* path, int32_t* rows, int32_t* columns) {
  return path ? ::adrg_size(path, rows, columns) : -1;
}
int32_t adrg_georef(const char* path, ImageTransform* t) { return path ? ::adrg_transform(path, t) : -1; }

}  // namespace imginf_answers
