// The answers of a TIFF image: size, bands, LZW test and the image-to-map transform from the
// private georeference tag, the GeoTIFF tags or the resolution and position tags.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rasterfmt/companion.h"
#include "rasterfmt/tiff.h"

namespace {

// The first directory of a file, with everything opened for it; closed on every path.
class FirstDirectory {
 public:
  explicit FirstDirectory(const char* path) {
    if (!path) return;
    file_ = raster_fopen(path, "rb");
    if (!file_) return;
    handle_ = tifOpen(file_, kByteOrderLittle, 42, 0);
    if (handle_) dir_ = tifReadIFD(handle_, nullptr);
  }
  ~FirstDirectory() {
    if (handle_)
      tifClose(handle_, 1);
    else if (file_)
      std::fclose(file_);
  }
  FirstDirectory(const FirstDirectory&) = delete;
  FirstDirectory& operator=(const FirstDirectory&) = delete;

  bool ok() const { return dir_ != nullptr; }
  TiffHandle* handle() const { return handle_; }
  const TiffDirectory* dir() const { return dir_; }

 private:
  std::FILE* file_ = nullptr;
  TiffHandle* handle_ = nullptr;
  const TiffDirectory* dir_ = nullptr;
};

// Reads count doubles of a DOUBLE tag of at least `least` values; false when absent, of
// another type, too short or not finite.
bool read_doubles(TiffHandle* h, const TiffDirectory* d, uint16_t tag, uint32_t least, uint32_t most,
                  double* out) {
  uint32_t count = 0, value = 0;
  if (!tifReadTag(h, d, tag, &count, &value) || count < least) return false;
  uint32_t n = count < most ? count : most;
  if (tifGetTag(h, d, tag, 0, out, sizeof(double) * most, &n, kTiffValues, kTiffDouble) != 1) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(out[i])) return false;
  return true;
}

// A RATIONAL as its two 32-bit words; false when absent or not a RATIONAL.
bool read_rational(TiffHandle* h, const TiffDirectory* d, uint16_t tag, uint32_t words[2]) {
  uint32_t n = 1;
  return tifGetTag(h, d, tag, 0, words, 8, &n, kTiffValues, kTiffRational) == 1;
}

bool finite(const ImageTransform& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.e) && std::isfinite(t.f);
}

}  // namespace

int32_t tiff_tag_uint(TiffHandle* h, const TiffDirectory* d, uint16_t tag, uint32_t* value) {
  uint32_t count = 0, field = 0;
  if (!tifReadTag(h, d, tag, &count, &field) || count == 0) return 0;
  const uint16_t type = tifFindTag(d->entries.data(), tag, d->count, nullptr)->type;
  if (type != kTiffByte && type != kTiffShort && type != kTiffLong) return 0;
  uint8_t buf[4] = {};
  uint32_t one = 1;
  if (tifGetTag(h, d, tag, 0, buf, sizeof buf, &one, kTiffValues, type) != 1) return 0;
  if (type == kTiffByte) {
    *value = buf[0];
  } else if (type == kTiffShort) {
    uint16_t v;
    std::memcpy(&v, buf, 2);
    *value = v;
  } else {
    std::memcpy(value, buf, 4);
  }
  return 1;
}

int32_t tiff_raster_type(TiffHandle* h, const TiffDirectory* d) {
  // GeoKey directory: version, revision, minor revision, key count, then four SHORTs a key
  // (key, tag location, count, value); location 0 holds the value itself.
  uint32_t count = 0, field = 0;
  if (!tifReadTag(h, d, kTagGeoKeyDirectory, &count, &field) || count < 4 || count > h->file_size / 2)
    return kRasterPixelIsArea;
  std::vector<uint16_t> keys(count);
  uint32_t n = count;
  if (tifGetTag(h, d, kTagGeoKeyDirectory, 0, keys.data(), 2 * keys.size(), &n, kTiffValues, kTiffShort) != 1)
    return kRasterPixelIsArea;
  const uint32_t nkeys = keys[3];
  for (uint32_t k = 0; k < nkeys && 4 + 4 * k + 3 < count; ++k) {
    const uint16_t* key = &keys[4 + 4 * k];
    if (key[0] == kGeoKeyRasterType && key[1] == 0 && key[2] == 1)
      return key[3] == kRasterPixelIsPoint ? kRasterPixelIsPoint : kRasterPixelIsArea;
  }
  return kRasterPixelIsArea;
}

int32_t tiff_private_transform(TiffHandle* h, const TiffDirectory* d, ImageTransform* t) {
  // Six numbers in world-file order as text; the length must stay below the file's size and
  // 4096 characters.
  uint32_t count = 0, field = 0;
  if (!tifReadTag(h, d, kTagPrivateTransform, &count, &field)) return -1;
  if (count == 0 || count >= 4096 || count >= h->file_size) return -1;
  std::vector<char> text(static_cast<size_t>(count) + 1, '\0');
  uint32_t n = count;
  if (tifGetTag(h, d, kTagPrivateTransform, 0, text.data(), count, &n, kTiffValues, kTiffAscii) != 1) return -1;
  ImageTransform r;
  if (std::sscanf(text.data(), "%lf%lf%lf%lf%lf%lf", &r.a, &r.d, &r.b, &r.e, &r.c, &r.f) != 6 || !finite(r))
    return -1;
  *t = r;
  return 0;
}

int32_t tiff_geotiff_transform(TiffHandle* h, const TiffDirectory* d, ImageTransform* t) {
  // A tie point or a matrix places the corner of the first cell when the raster space is
  // PixelIsArea (the default) and its centre when PixelIsPoint; the transform gives centres.
  const double half = tiff_raster_type(h, d) == kRasterPixelIsArea ? 0.5 : 0.0;
  double m[16];
  ImageTransform r;
  if (read_doubles(h, d, kTagModelTransformation, 16, 16, m)) {
    r.a = m[0];
    r.b = m[1];
    r.d = m[4];
    r.e = m[5];
    r.c = m[3] + half * (m[0] + m[1]);
    r.f = m[7] + half * (m[4] + m[5]);
  } else {
    double tie[6], scale[3] = {0, 0, 0};
    const bool have_scale = read_doubles(h, d, kTagModelPixelScale, 2, 3, scale);
    if (read_doubles(h, d, kTagModelTiepoint, 6, 6, tie)) {
      const double sx = have_scale ? scale[0] : 1.0, sy = have_scale ? scale[1] : 1.0;
      r.a = sx;
      r.b = r.d = 0;
      r.e = -sy;
      r.c = tie[3] - sx * tie[0] + half * sx;
      r.f = tie[4] + sy * tie[1] - half * sy;
    } else if (have_scale) {
      r.a = scale[0];
      r.e = -scale[1];
      r.b = r.c = r.d = r.f = 0;
    } else {
      return -1;
    }
  }
  if (!finite(r)) return -1;
  *t = r;
  return 0;
}

int32_t tiff_resolution_transform(TiffHandle* h, const TiffDirectory* d, ImageTransform* t) {
  uint32_t unit = 2;
  tiff_tag_uint(h, d, kTagResolutionUnit, &unit);
  const double scale = img_unit_scale(static_cast<int32_t>(unit));
  // A position with a zero denominator counts as absent.
  auto position = [&](uint16_t tag) {
    uint32_t w[2];
    if (!read_rational(h, d, tag, w)) return 0.0;
    const auto num = static_cast<int32_t>(w[0]), den = static_cast<int32_t>(w[1]);
    return den == 0 ? 0.0 : static_cast<double>(num) / den;
  };
  // A cell size is the inverse of the resolution; 0 when absent or either part is 0.
  auto cell = [&](uint16_t tag) {
    uint32_t w[2];
    if (!read_rational(h, d, tag, w) || w[0] == 0 || w[1] == 0) return 0.0;
    return static_cast<double>(w[1]) / w[0];
  };
  ImageTransform r;
  r.c = position(kTagXPosition);
  r.f = position(kTagYPosition);
  r.a = cell(kTagXResolution);
  r.e = cell(kTagYResolution);
  if (r.a == 0 && r.e == 0) {
    r.a = r.e = 1;
  } else if (r.a == 0) {
    r.a = r.e;
  } else if (r.e == 0) {
    r.e = r.a;
  }
  r.a *= scale;
  r.e *= scale;
  r.c *= scale;
  r.f *= scale;
  r.b = r.d = 0;
  r.e = -r.e;
  r.f = -r.f;
  uint32_t rows = 0;
  if (r.a == 1 && r.e == -1 && r.c == 0 && r.f == 0 && tiff_tag_uint(h, d, kTagImageLength, &rows))
    r.f = static_cast<double>(rows) - 1;
  *t = r;
  return 0;
}

int32_t tiff_transform(const char* path, ImageTransform* transform) {
  FirstDirectory f(path);
  if (!f.ok() || !transform) return -1;
  if (tiff_private_transform(f.handle(), f.dir(), transform) == 0) return 1;
  if (tiff_geotiff_transform(f.handle(), f.dir(), transform) == 0) return 1;
  tiff_resolution_transform(f.handle(), f.dir(), transform);
  return 1;
}

int32_t tiff_size(const char* path, int32_t* rows, int32_t* columns) {
  FirstDirectory f(path);
  uint32_t r = 0, c = 0;
  if (!f.ok() || !tiff_tag_uint(f.handle(), f.dir(), kTagImageLength, &r) ||
      !tiff_tag_uint(f.handle(), f.dir(), kTagImageWidth, &c))
    return -1;
  if (r == 0 || c == 0 || r > INT32_MAX || c > INT32_MAX) return -1;
  *rows = static_cast<int32_t>(r);
  *columns = static_cast<int32_t>(c);
  return 1;
}

int32_t tiff_nbands(const char* path, int32_t* bands) {
  FirstDirectory f(path);
  if (!f.ok()) return -1;
  uint32_t n = 1;
  uint32_t count = 0, field = 0;
  if (tifReadTag(f.handle(), f.dir(), kTagSamplesPerPixel, &count, &field) &&
      (!tiff_tag_uint(f.handle(), f.dir(), kTagSamplesPerPixel, &n) || n == 0 || n > INT32_MAX))
    return -1;
  *bands = static_cast<int32_t>(n);
  return 1;
}

int32_t tiff_is_lzw(const char* path) {
  FirstDirectory f(path);
  uint32_t compression = 0;
  return f.ok() && tiff_tag_uint(f.handle(), f.dir(), kTagCompression, &compression) && compression == 5 ? 1 : 0;
}
