// rasterfmt: Windows BMP files: the probe, the header and palette readers and writers, and the
// byte swaps between file and host order.
#pragma once
#include <cstdint>
#include <cstdio>

#include "rasterfmt/raster_types.h"

constexpr uint16_t kBmpMagic = 0x424D;      // the letters B M
constexpr int32_t kBmpInfoOffset = 14;      // where the information header starts
constexpr int32_t kBmpCoreInfoSize = 12;    // the information header of 16-bit fields
constexpr int32_t kBmpWindowsInfoSize = 40;  // the information header that is written

// A BMP header in host order. A file of 24 bits per pixel reads as 3 planes of 8 bits; the
// height is the number of rows, and top_down says the file stores the top row first.
struct BmpHeader {
  uint16_t magic = 0;
  uint32_t file_size = 0;
  uint16_t reserved1 = 0;
  uint16_t reserved2 = 0;
  uint32_t data_offset = 0;
  uint32_t info_size = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bits = 0;
  uint32_t compression = 0;
  uint32_t image_size = 0;
  int32_t x_pixels_per_metre = 0;
  int32_t y_pixels_per_metre = 0;
  uint32_t colours_used = 0;
  uint32_t colours_important = 0;
  int32_t top_down = 0;
};

// 14 when the file exists and begins with B M (bands out 3 for 16, 24 and 32 bits per pixel,
// whose pixels hold red, green and blue, else 1), else -1 (bands 0).
int32_t bmp_probe(const char* path, int32_t* bands);
// Reads the header after the two letters: 0, or -1 when the file does not begin with them, is
// too short for the header it announces, or the header cannot describe an image (width not
// above 0, height 0, unknown bits per pixel or information header size, pixel data past the
// end).
int32_t bmp_read_header(std::FILE* file, uint16_t host_order, BmpHeader* header);
// Reads colour-table entries (blue, green, red, 0) at the offset: at most count, the
// capacity of the buffer in entries and 2 to the bits per pixel; entries of a file with the
// 12-byte information header are 3 bytes in the file. The number of entries read whole (the
// rest of them zero), or -1.
int32_t bmp_read_palette(std::FILE* file, int64_t offset, int32_t count, uint8_t* entries, int32_t capacity,
                         int32_t bits, uint32_t info_size = kBmpWindowsInfoSize);
// Writes the file header and a 40-byte information header for the record: 0, or -1.
int32_t bmp_write_header(std::FILE* file, uint16_t host_order, const BmpHeader* header);
// Writes count entries of 4 bytes at the offset (nothing for 0): 0, or -1.
int32_t bmp_write_palette(std::FILE* file, int64_t offset, int32_t count, const uint8_t* entries);
// A grey ramp of count entries from black to white (2 entries: white, then black): 0.
int32_t bmp_grey_palette(int32_t count, uint8_t* entries);
// Reverses the bytes of count items of 2, 4 or 8 bytes in place (other sizes: nothing).
void bmp_swap_header(int32_t count, int32_t size, void* bytes);
// Copies count items of 1, 2, 4 or 8 bytes with each item's bytes reversed: count, or 0 for
// another size (nothing copied).
int32_t bmp_swap_copy(int32_t count, int32_t size, const void* source, void* target);
