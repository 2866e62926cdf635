// Windows BMP files: probe, header and palette, written and read with explicit byte order.
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "mobase/fault.h"
#include "rasterfmt/bmp.h"
#include "rasterfmt/companion.h"

namespace {

// Offsets inside the 52 bytes that follow the two letters.
constexpr int kFileSize = 0, kReserved = 4, kDataOffset = 8, kInfoSize = 12, kWidth = 16, kHeight = 20,
              kPlanes = 24, kBits = 26, kCompression = 28, kImageSize = 32, kXppm = 36, kYppm = 40,
              kUsed = 44, kImportant = 48;
// The last field starts at 48 and takes 4 bytes. With the two letters this makes 54, the 14-byte
// file header and the 40-byte information header.
constexpr int kHeaderBytes = 52;
// In the 12-byte information header: width, height, planes and bits are 16-bit.
constexpr int kCoreWidth = 16, kCoreHeight = 18, kCorePlanes = 20, kCoreBits = 22, kCoreBytes = 24;

// Multi-byte fields travel reversed when the host is not little-endian.
struct Fields {
  // Borrowed, and pointing just past the two letters: offset 12 here is byte 14 of the file.
  uint8_t* bytes;
  bool swap;
  uint32_t u32(int at) const {
    uint32_t v;
    // Copied rather than read through a cast pointer, since a field need not be aligned in the
    // buffer.
    std::memcpy(&v, bytes + at, 4);
    return swap ? __builtin_bswap32(v) : v;
  }
  uint16_t u16(int at) const {
    uint16_t v;
    std::memcpy(&v, bytes + at, 2);
    return swap ? __builtin_bswap16(v) : v;
  }
  void put32(int at, uint32_t v) const {
    if (swap) v = __builtin_bswap32(v);
    std::memcpy(bytes + at, &v, 4);
  }
  void put16(int at, uint16_t v) const {
    if (swap) v = __builtin_bswap16(v);
    std::memcpy(bytes + at, &v, 2);
  }
};

bool known_bits(uint32_t bits) {
  for (uint32_t b : {1u, 2u, 4u, 8u, 16u, 24u, 32u})
    if (bits == b) return true;
  return false;
}

// Sixteen bytes are the least that hold the size itself, 32-bit width and height, and 16-bit
// planes and bits.
bool known_info_size(uint32_t size) { return size == kBmpCoreInfoSize || (size >= 16 && size <= 124); }

bool seek(std::FILE* f, int64_t offset) {
  return offset >= 0 && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t stream_size(std::FILE* f) {
  struct stat st;
  // Only a regular file has a size to compare with; for other streams the largest value lets every
  // data offset pass.
  if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) return st.st_size;
  return std::numeric_limits<int64_t>::max();
}

}  // namespace

// Returns kBmpInfoOffset for a file that starts with the two letters and -1 otherwise. The band
// count is set to 0 first, so it is defined on failure too.
int32_t bmp_probe(const char* path, int32_t* bands) {
  if (bands) *bands = 0;
  if (!path) return -1;
  std::FILE* f = raster_fopen(path, "rb");
  if (!f) return -1;
  // Zeroed because only two bytes are required below: a file that ends before its bits field gives
  // 0 bits and so one band.
  uint8_t b[30] = {};
  const size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  if (n < 2 || b[0] != 'B' || b[1] != 'M') return -1;
  // The bits per pixel follow the 16-bit fields of the 12-byte header, the 32-bit ones otherwise.
  uint32_t info;
  std::memcpy(&info, b + 14, 4);
  // These are kCoreBits and kBits plus the two letters. The low byte comes first in the file and
  // is enough, as the known depths are all below 256.
  const uint8_t bits = info == kBmpCoreInfoSize ? b[24] : b[28];
  // Pixels of 16, 24 and 32 bits hold red, green and blue themselves.
  if (bands) *bands = bits == 16 || bits == 24 || bits == 32 ? 3 : 1;
  return kBmpInfoOffset;
}

// Returns 0, or -1 with the header possibly filled in part, so its fields count only after 0.
int32_t bmp_read_header(std::FILE* file, uint16_t host_order, BmpHeader* h) {
  if (!file || !h) return -1;
  *h = BmpHeader{};
  uint8_t letters[2] = {}, b[64] = {};
  if (!seek(file, 0) || std::fread(letters, 1, 2, file) != 2 || letters[0] != 'B' || letters[1] != 'M') return -1;
  const size_t got = std::fread(b, 1, sizeof b, file);
  const Fields in{b, host_order != kByteOrderLittle};
  // The size of the information header must have been read before it can choose the layout.
  if (got < kInfoSize + 4) return -1;
  const uint32_t info = in.u32(kInfoSize);
  if (!known_info_size(info)) return -1;
  const bool core = info == kBmpCoreInfoSize;
  if (got < static_cast<size_t>(core ? kCoreBytes : kHeaderBytes)) return -1;
  h->magic = kBmpMagic;
  h->file_size = in.u32(kFileSize);
  h->data_offset = in.u32(kDataOffset);
  h->info_size = info;
  // Wider than the field, so that a negative height can be negated below.
  int64_t height;
  if (core) {
    h->width = in.u16(kCoreWidth);
    height = in.u16(kCoreHeight);
    h->planes = in.u16(kCorePlanes);
    h->bits = in.u16(kCoreBits);
  } else {
    h->width = static_cast<int32_t>(in.u32(kWidth));
    height = static_cast<int32_t>(in.u32(kHeight));
    h->planes = in.u16(kPlanes);
    h->bits = in.u16(kBits);
    // The 4-byte fields after width, height, planes and bits that the header holds.
    const uint32_t n = (info - 16) / 4;
    // Fields beyond the stated size belong to the palette or pixels and stay at their defaults. A
    // size of 40 gives n = 6 and reads them all; 24 gives n = 2 and stops after the image size.
    if (n >= 2) {
      h->compression = in.u32(kCompression);
      h->image_size = in.u32(kImageSize);
    }
    if (n >= 4) {
      h->x_pixels_per_metre = static_cast<int32_t>(in.u32(kXppm));
      h->y_pixels_per_metre = static_cast<int32_t>(in.u32(kYppm));
    }
    if (n >= 5) h->colours_used = in.u32(kUsed);
    if (n >= 6) h->colours_important = in.u32(kImportant);
  }
  // INT32_MIN is refused because its magnitude does not fit the height field. The pixel data must
  // start before the end of the file.
  if (h->width <= 0 || height == 0 || height == INT32_MIN || !known_bits(h->bits) ||
      static_cast<int64_t>(h->data_offset) >= stream_size(file))
    return -1;
  // A negative height marks rows stored from the top; the sign moves into top_down and the height
  // is kept positive.
  h->top_down = height < 0 ? 1 : 0;
  h->height = static_cast<int32_t>(height < 0 ? -height : height);
  // Colour of 24 bits is described as three planes of 8, the form bmp_write_header turns back into
  // 24. Depths 16 and 32 stay as read.
  if (h->bits == 24) {
    h->bits = 8;
    h->planes = 3;
  }
  return 0;
}

// Returns the number of whole entries read, which may be fewer than asked for, or -1. The buffer
// always receives four bytes an entry.
int32_t bmp_read_palette(std::FILE* file, int64_t offset, int32_t count, uint8_t* entries, int32_t capacity,
                         int32_t bits, uint32_t info_size) {
  if (!file || !entries || count < 0 || capacity < 0) return -1;
  int64_t n = count < capacity ? count : capacity;
  // A depth cannot index more than 2^bits entries: 300 asked for at 8 bits become 256. A depth
  // outside 1 to 16 sets no such limit.
  if (bits >= 1 && bits <= 16 && n > (int64_t{1} << bits)) n = int64_t{1} << bits;
  // Cleared first, so the entries after a short read are zero.
  std::memset(entries, 0, static_cast<size_t>(n) * 4);
  if (n == 0) return 0;
  if (!seek(file, offset)) return -1;
  // The 12-byte header goes with entries of three bytes, without the fourth, unused one.
  const size_t width = info_size == kBmpCoreInfoSize ? 3 : 4;
  int32_t read = 0;
  for (; read < n; ++read) {
    uint8_t e[4] = {};
    if (std::fread(e, 1, width, file) != width) break;
    std::memcpy(entries + 4 * read, e, 4);
    if (width == 3) entries[4 * read + 3] = 0;
  }
  return read;
}

int32_t bmp_write_header(std::FILE* file, uint16_t host_order, const BmpHeader* h) {
  if (!file || !h || h->width <= 0 || h->height <= 0) return -1;
  uint32_t bits, used = 0;
  int64_t palette = 0;
  // Three planes or more mean 24-bit pixels, whatever the bits field says.
  if (h->planes >= 3) {
    bits = 24;
  } else {
    bits = h->bits;
    if (!known_bits(bits)) return -1;
    // A full palette, 256 entries at 8 bits, is written with 0 colours used; only a partial one
    // states its count.
    const uint32_t full = bits <= 8 ? 1u << bits : 0;
    if (bits > 8) {
      // No palette beyond 8 bits unless colours used names one.
      palette = used = h->colours_used;
    } else if (h->colours_used != 0 && h->colours_used != full) {
      palette = used = h->colours_used;
    } else {
      palette = full;
    }
  }
  if (palette > 65536) return -1;
  // Pixels follow the palette directly: 14 + 40 + 4 * 256 = 1078 for a full 8-bit one.
  // bmp_write_palette has to fill that gap.
  const int64_t offset = 14 + kBmpWindowsInfoSize + 4 * palette;
  // Rounded up to whole bytes, then to a multiple of four as BMP rows require: 5 pixels of 24 bits
  // take 15 bytes, padded to 16.
  int64_t row = (static_cast<int64_t>(bits) * h->width + 7) / 8;
  if (row % 4) row += 4 - row % 4;
  const int64_t size = row * h->height + offset;
  if (size > std::numeric_limits<uint32_t>::max()) return -1;
  uint8_t b[2 + kHeaderBytes] = {'B', 'M'};
  const Fields out{b + 2, host_order != kByteOrderLittle};
  out.put32(kFileSize, static_cast<uint32_t>(size));
  out.put32(kReserved, 0);
  out.put32(kDataOffset, static_cast<uint32_t>(offset));
  out.put32(kInfoSize, kBmpWindowsInfoSize);
  out.put32(kWidth, static_cast<uint32_t>(h->width));
  out.put32(kHeight, static_cast<uint32_t>(h->top_down ? -h->height : h->height));
  out.put16(kPlanes, 1);
  out.put16(kBits, static_cast<uint16_t>(bits));
  // Zero means uncompressed, for which the image size may be 0 as well; the caller's values for
  // both are not used.
  out.put32(kCompression, 0);
  out.put32(kImageSize, 0);
  out.put32(kXppm, static_cast<uint32_t>(h->x_pixels_per_metre));
  out.put32(kYppm, static_cast<uint32_t>(h->y_pixels_per_metre));
  out.put32(kUsed, used);
  out.put32(kImportant, 0);
  if (!seek(file, 0) || fault_fwrite(b, 1, sizeof b, file) != sizeof b) return -1;
  return 0;
}

int32_t bmp_write_palette(std::FILE* file, int64_t offset, int32_t count, const uint8_t* entries) {
  // An empty palette succeeds before the file is looked at.
  if (count <= 0) return count == 0 ? 0 : -1;
  if (!file || !entries || !seek(file, offset)) return -1;
  const size_t bytes = static_cast<size_t>(count) * 4;
  return fault_fwrite(entries, 1, bytes, file) == bytes ? 0 : -1;
}

int32_t bmp_grey_palette(int32_t count, uint8_t* entries) {
  if (count < 2 || !entries) return 0;
  auto set = [&](int32_t i, uint8_t level) {
    entries[4 * i] = entries[4 * i + 1] = entries[4 * i + 2] = level;
    entries[4 * i + 3] = 0;
  };
  // Two entries run from white to black, the reverse of the longer ramps.
  if (count == 2) {
    set(0, 255);
    set(1, 0);
    return 0;
  }
  // For 16 entries the step is 17, for 256 it is 1.
  const double step = 255.0 / (count - 1);
  double level = 0;
  set(0, 0);
  // The last entry is set apart, since a rounded sum just under 255 would be cut to 254.
  for (int32_t i = 1; i + 1 < count; ++i) {
    level += step;
    set(i, static_cast<uint8_t>(level));
  }
  set(count - 1, 255);
  return 0;
}

void bmp_swap_header(int32_t count, int32_t size, void* bytes) {
  // Any other size, single bytes included, leaves the data unchanged.
  if (size != 2 && size != 4 && size != 8) return;
  auto* p = static_cast<uint8_t*>(bytes);
  for (int32_t i = 0; i < count; ++i, p += size)
    for (int32_t a = 0, z = size - 1; a < z; ++a, --z) std::swap(p[a], p[z]);
}

// Source and target must not overlap: in place, 1 2 3 4 would become 4 3 3 4. Returns count, or 0
// for a size it does not handle.
int32_t bmp_swap_copy(int32_t count, int32_t size, const void* source, void* target) {
  if (size != 1 && size != 2 && size != 4 && size != 8) return 0;
  const auto* s = static_cast<const uint8_t*>(source);
  auto* t = static_cast<uint8_t*>(target);
  for (int32_t i = 0; i < count; ++i, s += size, t += size)
    for (int32_t k = 0; k < size; ++k) t[k] = s[size - 1 - k];
  return count;
}
