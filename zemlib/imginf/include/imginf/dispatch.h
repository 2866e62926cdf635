// Image information dispatch: the seven questions asked of an identified image (colour map,
// compression, statistics, depth, bands, size, transform), each routed by its type code to the
// answer of that format; the registered formats (CIB, CADRG, NITF) answer through their table.
//
// Every question takes the found name of the identification as its path. Codes 1 to 15 are
// the built-in formats; other codes below 1000 answer -1; codes of 1000 and above go to the
// registered table. A caller tests the size, depth and band answers only for a negative value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "rasterfmt/format_record.h"
#include "rasterfmt/raster_types.h"

// Statistics of an image's first band, as the formats keep them.
struct ImageStatistics {
  float minimum = 0;
  float maximum = 0;
  float mean = 0;
  float stddev = 0;
};

// ---- Dispatchers -------------------------------------------------------------------------
// 1 has a colour map, 0 has none, -1 cannot tell.
int32_t img_has_colormap(int32_t code, const char* path);
// 1 compressed (name holds the method), 0 not compressed, -1 cannot tell.
int32_t img_compression(int32_t code, const char* path, std::string& name);
// 1 given, 0 none available, -1 for a code without answers.
int32_t img_statistics(int32_t code, const char* path, ImageStatistics* stats);
// 0 or more on success (the bits a sample, the bands, the rows and columns), -1 on failure.
int32_t img_depth(int32_t code, const char* path, int32_t* bits);
int32_t img_nbands(int32_t code, const char* path, int32_t* bands);
int32_t img_size(int32_t code, const char* path, int32_t* rows, int32_t* columns);
// 1 with the image-to-map transform, or -1.
int32_t img_transform(int32_t code, const char* path, ImageTransform* transform);

// ---- Fixed-field entries -----------------------------------------------------------------
// Status 0; a significant length above 128 gives -1 with nothing done; otherwise the name is
// converted and the question asked; its failure gives status -1.
void IMGBND(const int32_t& code, Fstr name, const int32_t& length, int32_t& bands, int32_t& status);
void IMGSIZ(const int32_t& code, Fstr name, const int32_t& length, int32_t& rows, int32_t& columns,
            int32_t& status);
void IMGTRN(const int32_t& code, Fstr name, const int32_t& length, ImageTransform& transform, int32_t& status);

// ---- Registered formats ------------------------------------------------------------------
// One entry of the registered-format table: the reader's identify, open, close and read-rows
// operations. Identify leaves the name to use in the buffer (of capacity characters); open
// fills the record (negative on failure); close closes the image the last open opened.
struct RegisteredFormat {
  int32_t code;
  int32_t (*identify)(const char* path, char* found, size_t capacity);
  int32_t (*open)(const char* path, int32_t mode, int32_t red, int32_t green, int32_t blue,
                  FormatImageRecord* record);
  int32_t (*close)();
  int32_t (*read_rows)(int32_t row, void* out, size_t capacity);
  int32_t reserved[2];
  const char* name;
  const char* extension;
};

// The entry of a code / of index 0, 1 or 2; none otherwise.
const RegisteredFormat* fmt_by_code(int32_t code);
const RegisteredFormat* fmt_by_index(int32_t index);
// Through the entry's open and close: the close result (0) with rows and columns / the bands;
// -1 for a code without an entry or an open that fails.
int32_t fmt_size(const char* path, int32_t code, int32_t* rows, int32_t* columns);
int32_t fmt_nbands(const char* path, int32_t code, int32_t* bands);
// The transform cell width, 0, 0, minus cell height and the centre of the first cell (the
// record holds its upper-left corner): 0, or -1.
int32_t fmt_box(const char* path, int32_t code, ImageTransform* transform);

// ---- Messages ----------------------------------------------------------------------------
// A text as an inform message (img_inform2 is its twin), or as a fatal one.
void img_inform(const char* text);
void img_inform2(const char* text);
[[noreturn]] void img_fatal(const char* text);
