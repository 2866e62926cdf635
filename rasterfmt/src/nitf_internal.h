// What the NITF header, row, JPEG and RPF code share inside the library: fixed-width field
// reading within a bounded range of the file, big-endian numbers, text comparisons.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "rasterfmt/companion.h"
#include "rasterfmt/nitf.h"
#include "rasterfmt/nitf_handlers.h"
#include "rasterfmt/raster_types.h"

namespace nitfimpl {

// Reads fields one after the other from a position of the file, never past `limit` (the end of
// the header or segment being read). After the first short read every later read fails too.
class FieldReader {
 public:
  FieldReader(std::FILE* f, int64_t at, int64_t limit) : f_(f), at_(at), limit_(limit) {}
  bool ok() const { return ok_; }
  int64_t at() const { return at_; }
  int64_t remaining() const { return limit_ - at_; }
  void set_limit(int64_t limit) { limit_ = limit; }
  // Exactly n bytes.
  bool bytes(void* out, int64_t n);
  // A text field of `width` characters into `out` (width + 1 characters), NUL-terminated.
  bool text(char* out, int32_t width);
  bool character(char* out);
  // A decimal number field: leading blanks and zeros allowed, a sign, digits; text that is not a
  // number gives 0.
  int64_t number(int32_t width);

 private:
  std::FILE* f_;
  int64_t at_;
  int64_t limit_;
  bool ok_ = true;
};

// Exactly n bytes at the offset; false on a short read.
bool read_at(std::FILE* f, int64_t offset, void* out, size_t n);
// The size of a regular file, or -1.
int64_t stream_size(std::FILE* f);

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
inline double be_double(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// ASCII comparisons of the first n characters, with and without regard to case.
bool same_text(const char* a, const char* b, size_t n);
bool same_text_nocase(const char* a, const char* b, size_t n);

// The two letters of IC compared exactly.
inline bool ic_is(const NitfImageSubheader* sub, const char* code) {
  return sub->ic[0] == code[0] && sub->ic[1] == code[1];
}

// ---- What the three format handlers share ---------------------------------------------------
// Releases everything the open image took and empties the image state: the result of closing
// the file (0 when none was open).
int32_t release_state();
// The band choice of an open: a single band (up to `single_limit`), else three non-zero ones
// (up to `triple_limit`), else the fallback; false for a band past its limit.
bool choose_bands(int32_t band, int32_t red, int32_t green, int32_t blue, const NitfBandChoice& fallback,
                  int32_t single_limit, int32_t triple_limit, NitfBandChoice* choice);
// Copies the path into a name buffer of `capacity` characters; false when it does not fit.
bool copy_name(const char* path, char* name, size_t capacity);
// Opens the file and reads image subheader 0; false (nothing left open) when either is refused.
bool open_first_image(const char* path, NitfFile* file, NitfImageSubheader* sub);
// The first steps of every open: the image state emptied, the record reset, the file opened
// into the state with its first image subheader; false (the state empty) when refused.
bool open_state(const char* path, FormatImageRecord* record);

}  // namespace nitfimpl
