// What the TIFF reader, writer and answers share inside the library.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "rasterfmt/tiff.h"

namespace tiffimpl {

inline uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t swap64(uint64_t v) { return __builtin_bswap64(v); }

// A number of the given width from bytes as they lie in memory, reversed when asked.
inline uint16_t load16(const uint8_t* p, bool swap) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return swap ? swap16(v) : v;
}
inline uint32_t load32(const uint8_t* p, bool swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swap ? swap32(v) : v;
}

// Converts values of a field type in place (nothing for the one-byte types).
void swap_values(void* data, uint16_t type, uint64_t count);

// True when the handle is valid (its magic is right).
inline bool valid(const TiffHandle* h) { return h && h->magic == kTiffMagic; }
// The slot of a directory among the handle's, or -1.
int32_t slot_of(const TiffHandle* h, const TiffDirectory* dir);
// True when the bytes were read or written whole at the offset.
bool read_at(std::FILE* f, uint64_t offset, void* data, size_t n);
size_t read_some_at(std::FILE* f, uint64_t offset, void* data, size_t n);
bool write_at(std::FILE* f, uint64_t offset, const void* data, size_t n);

// Records the call as the previous one of the handle.
inline void remember(TiffHandle* h, const TiffDirectory* dir, uint16_t tag, uint32_t index, int32_t mode) {
  h->prev_dir = dir;
  h->prev_tag = tag;
  h->prev_index = index;
  h->prev_mode = mode;
}
inline bool continues(const TiffHandle* h, const TiffDirectory* dir, uint16_t tag, uint32_t index,
                      int32_t mode) {
  return h->prev_dir == dir && h->prev_tag == tag && h->prev_index == index && h->prev_mode == mode;
}

}  // namespace tiffimpl
