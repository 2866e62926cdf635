// Drawing driver: fill patterns read from files in four forms (X11 bitmap, character picture,
// icon file with a commented header, 1-bit BMP) and kept in numbered slots.
//
// Pattern bits: one bit a pixel, 1 set, the leftmost pixel in the highest bit, rows top first,
// each of (width + 7) / 8 data bytes padded with zeros to a multiple of 4. Width 8 to 256,
// height 1 to 256: at most kPatternBytes bytes.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t kPatternBytes = 8192;

// 0 read; 1 the file cannot be opened; 2 form not recognised, a header missing or too small, a
// compressed BMP or one whose pixels the file does not hold; 3 width or height above 256;
// 4 bad data; 5 unsupported depth. `capacity` is the size of `bits` (at least kPatternBytes).
int32_t read_pattern_file(const char* path, int32_t* height, int32_t* width, int32_t* count, uint8_t* bits,
                          size_t capacity);

int32_t pattern_slots_alloc(int32_t count);
void pattern_slots_free();
// 1 no table or a slot outside it, 2 no memory, 0 stored.
int32_t pattern_slot_store(int32_t slot, int32_t width, int32_t height, const uint8_t* bits);
// 1 no table or no such slot, 2 empty, 3 exactly one of width and height 0, 4 scaling failed,
// 0 done. Flags: bit 0 rows packed to (width + 7) / 8 bytes, bit 1 every byte bit-reversed.
// `capacity` is the size of `bits`: a picture that does not fit gives 4.
int32_t pattern_slot_fetch(int32_t slot, int32_t flags, int32_t* width, int32_t* height, uint8_t* bits,
                           size_t capacity);
uint8_t bit_reverse8(int32_t value);
// 0 a value (at least one hexadecimal digit), -1 a token of skipped characters only, 1 any
// other character.
int32_t pattern_hex_token(const char* text, int32_t* value);
