// rasterfmt: what every raster reader shares: byte-order words, image type codes, the image
// transform, and the small file, memory and message helpers of the readers.
#pragma once
#include <cstddef>
#include <cstdint>

// Byte-order words as the TIFF, BIL and BMP code names them ("II" and "MM"); callers pass the
// little-endian word as the host order.
constexpr uint16_t kByteOrderLittle = 18761;  // 0x4949
constexpr uint16_t kByteOrderBig = 19789;     // 0x4D4D

// Image type codes: 1 to 15 the built-in formats, 100 a name only, 1000 to 1002 the registered
// formats, -1 not an image.
enum ImageType : int32_t {
  kImageNone = -1,
  kImageRlc = 1,
  kImageSunRaster = 2,
  kImageErdas = 3,
  kImageGrass = 4,
  kImageSvf = 5,
  kImageLattice = 6,
  kImageTiff = 7,
  kImageBil = 8,
  kImageBip = 9,
  kImageGrid = 10,
  kImageBsq = 11,
  kImageImagine = 12,
  kImageAdrg = 13,
  kImageBmp = 14,
  kImageJfif = 15,
  kImageGrafile = 100,
  kImageCib = 1000,
  kImageCadrg = 1001,
  kImageNitf = 1002,
};

// Image-to-map transform in world-file order: x = a * column + b * row + c and
// y = d * column + e * row + f, for 0-based cell centres (c, f is the centre of the first cell).
struct ImageTransform {
  double a = 1, d = 0, b = 0, e = -1, c = 0, f = 0;
};
static_assert(sizeof(ImageTransform) == 6 * sizeof(double), "six doubles in world-file order");

// The transform of an image without georeference: 1, 0, 0, -1, 0, rows - 1.
inline ImageTransform image_default_transform(int32_t rows) {
  ImageTransform t;
  t.f = static_cast<double>(rows) - 1;
  return t;
}

// 1 when the path names something that exists, else 0.
int32_t raster_file_exists(const char* path);

// Formats a diagnostic (printf style) into a 512-character text and hands it to the base
// library's prompt-string service.
void raster_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The unit scale of a TIFF resolution unit: 1.0 for every unit.
double img_unit_scale(int32_t unit);

// Zero-filled memory for count items of size bytes (freed with std::free), or none after the
// inform message "Unable to allocate memory"; a product that overflows is refused likewise.
void* img_calloc(size_t count, size_t size);
// img_calloc of as many 4-byte words as cover the byte count.
void* img_alloc_words(size_t bytes);
