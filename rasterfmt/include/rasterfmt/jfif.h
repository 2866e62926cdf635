// rasterfmt: JPEG files: the header facts, the row reader and the row writer (jfif_). A
// library error while reading or writing answers -1 after the library's message has been
// passed on as a diagnostic; the process goes on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the header of a JPEG file says.
struct JpegHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  int32_t precision = 0;  // bits per sample
};

// Reads the header of the JPEG stream at the stream's position: 0, or -1.
int32_t jfif_read_header(std::FILE* stream, JpegHeader* header);

// Row reading: one file at a time. jfif_begin_rows starts the decoding of the stream (from its
// position) and fills the header; component n (1-based) chooses that component, 0 all three
// (de-interleaved). 0, or -1.
int32_t jfif_begin_rows(std::FILE* stream, JpegHeader* header, int32_t component);
// Delivers columns [first, first + count) of `row`: one run of count samples, or three for all
// three components. Rows go forward: a row before the next undecoded one, a row at or past the
// height and a column range past the width are refused. `capacity` is the size of `out`.
int32_t jfif_read_row(uint8_t* out, size_t capacity, int32_t row, int32_t first, int32_t count);
// Ends the decoding: 0.
int32_t jfif_end_rows();

// Row writing: one file at a time, 8-bit grey (fewer than 3 components) or RGB.
int32_t jfif_begin_write(std::FILE* stream, const JpegHeader* header);
// Writes one line built from 32-bit values, each kept to its low 8 bits: for one component
// every `stride`-th value; for three, pixel i takes values i, count + i and 2 x count + i.
// `line` (of `line_capacity` bytes, width x components at least) receives the line; columns
// past count are 0. 0, or -1.
int32_t jfif_write_row(const int32_t* values, uint8_t* line, size_t line_capacity, int32_t stride, int32_t count);
// Writes an RGB line of the red, green and blue entries (256 each) of the low 8 bits of each
// value. 0, or -1.
int32_t jfif_write_lut_row(const int32_t* values, uint8_t* line, size_t line_capacity, int32_t count,
                           const uint8_t* red, const uint8_t* green, const uint8_t* blue);
// Finishes the file: 0, or -1.
int32_t jfif_end_write();
