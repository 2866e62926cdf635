// The image description: the facts of an image gathered in one call (format, class,
// compression, colour map, rotation, depth, bands, size, statistics, extent, cell size) and
// the printed two-column report of &DESCRIBE and the image report.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"

// Image classes.
constexpr int32_t kClassUnknown = 0;
constexpr int32_t kClassMonochrome = 1;
constexpr int32_t kClassGrayscale = 2;
constexpr int32_t kClassPseudocolor = 3;
constexpr int32_t kClassMultiband = 4;
constexpr int32_t kClassTruecolor = 5;
// Three-valued flags: 1 yes, 2 no, 0 cannot tell.
constexpr int32_t kFlagUnknown = 0;
constexpr int32_t kFlagTrue = 1;
constexpr int32_t kFlagFalse = 2;
// What stands for a fact the image cannot give.
constexpr float kNoStatistic = -9999.0f;
constexpr double kNoValue = -9999.0;

// The facts of one image.
struct ImageDescription {
  int32_t image_class = kClassUnknown;
  std::string format;  // the type name; empty when the code has none
  int32_t compressed = kFlagUnknown;
  int32_t colour_map = kFlagUnknown;
  int32_t rotated = kFlagUnknown;
  int32_t depth = 0;
  int32_t bands = 0;
  int32_t size[2] = {0, 0};  // columns, rows
  float statistics[4] = {kNoStatistic, kNoStatistic, kNoStatistic, kNoStatistic};  // min, max, mean, deviation
  double extent[4] = {kNoValue, kNoValue, kNoValue, kNoValue};  // xmin, ymin, xmax, ymax
  double cell[2] = {kNoValue, kNoValue};                          // dx, dy
};

// The texts of a class and of a three-valued flag ("UNKNOWN" for anything else).
const char* img_class_text(int32_t image_class);
const char* img_flag_text(int32_t flag);

// Gathers the facts of the named image: 1, or -1 after an inform message (the facts gathered
// so far stay).
int32_t img_describe(const char* name, ImageDescription* d);

// ---- Fixed-field side --------------------------------------------------------------------
// img_describe of the name field: status 0 with the format name copied into its field, or -1
// (the format field left as it was).
void IMGDSC(Fstr name, int32_t& image_class, Fstr format, int32_t& compressed, int32_t& colour_map,
            int32_t& rotated, int32_t& depth, int32_t& bands, int32_t size[2], float statistics[4],
            double extent[4], double cell[2], int32_t& status);
// Writes the 15-line report through the base library's report-line writer: status 0, or 1
// when writing a line fails (the lines written stay).
void PRTIMG(Fstr name, Fstr format, const int32_t& image_class, const int32_t& compressed,
            const int32_t& colour_map, const int32_t& rotated, const int32_t& depth, const int32_t& bands,
            const int32_t size[2], const float statistics[4], const double extent[4], const double cell[2],
            int32_t& status);
// The window lookup of &WINDOW by name: there are no such windows; result 0.
void IMGNUL(Fstr name, int32_t& result);
