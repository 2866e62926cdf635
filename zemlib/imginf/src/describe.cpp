// The image description: the facts of an image gathered in one call, its class, and the
// printed two-column report.
#include "imginf/describe.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imginf/dispatch.h"
#include "imginf/imginf.h"
#include "imginf/world.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "rasterfmt/companion.h"

namespace {

// Turns an image name into a record of facts, and prints such facts as a report. Identification
// yields the type code and the found path, and gather passes both to the questions that follow. A
// failed required question goes through fail, whose false becomes -1 from img_describe and then
// the -1 status of IMGDSC. PRTIMG takes the facts as arguments, builds the whole report in memory
// and only then writes it line by line.
bool fail(const std::string& text) {
  informC(text.c_str(), -1);
  return false;
}

// Fills the record in step with the questions, so a failure part way leaves the earlier facts in
// place: if the band count fails, format, rotation, cell, extent and size are already set.
// Statistics, compression and colour map are optional, and a refusal there is recorded as missing
// or unknown.
bool gather(const char* name, ImageDescription* d, int32_t& code, std::string& found) {
  if (img_identify(name, found, code) < 0) return fail(std::string("Unable to identify image ") + (name ? name : ""));
  std::string type;
  // A code without a name is no failure; the format then keeps the value the caller's reset gave
  // it.
  if (img_type_name(type, code) > 0) d->format = type;
  const char* path = found.c_str();
  ImageTransform t;
  if (img_transform(code, path, &t) < 0) return fail("Unable to get image to map transformation");
  d->rotated = img_is_rotated(t) ? kFlagTrue : kFlagFalse;
  if (img_cellsize(code, path, &d->cell[0], &d->cell[1]) < 0)
    return fail("Unable to get image cell size for " + found);
  if (img_box(code, path, d->extent) < 0) return fail("Unable to get image extent for " + found);
  int32_t rows = 0, columns = 0;
  if (img_size(code, path, &rows, &columns) < 0) return fail("Unable to get image extent");
  // The size question answers rows first, but the record holds columns first, so the two are
  // crossed here. PRTIMG relies on size[0] being the columns.
  d->size[0] = columns;
  d->size[1] = rows;
  if (img_nbands(code, path, &d->bands) < 0) return fail("Unable to get image band number");
  if (img_depth(code, path, &d->depth) < 0) return fail("Unable to get image depth");
  ImageStatistics s{kNoStatistic, kNoStatistic, kNoStatistic, kNoStatistic};
  // Both 0 (no statistics) and a negative answer (failure) take the other branch, which puts the
  // missing mark in all four values.
  if (img_statistics(code, path, &s) >= 1) {
    d->statistics[0] = s.minimum;
    d->statistics[1] = s.maximum;
    d->statistics[2] = s.mean;
    d->statistics[3] = s.stddev;
  } else {
    for (float& v : d->statistics) v = kNoStatistic;
  }
  std::string method;
  const int32_t c = img_compression(code, path, method);
  // Only 1 and 0 are definite answers. Another result, such as -1 for a file that could not be
  // read, becomes unknown and does not stop the description.
  d->compressed = c == 1 ? kFlagTrue : c == 0 ? kFlagFalse : kFlagUnknown;
  const int32_t m = img_has_colormap(code, path);
  d->colour_map = m == 1 ? kFlagTrue : m == 0 ? kFlagFalse : kFlagUnknown;
  // The order of the tests decides the class. Two or more bands win over a colour map, and a
  // colour map wins over depth, so a one-band, 1-bit image with a map is pseudocolor, not
  // monochrome. A one-band Sun raster of depth 24 without a map reaches the truecolor test.
  if (d->bands >= 2)
    d->image_class = kClassMultiband;
  else if (d->colour_map == kFlagTrue)
    d->image_class = kClassPseudocolor;
  else if (d->colour_map == kFlagUnknown)
    d->image_class = kClassUnknown;
  else if (d->depth == 1)
    d->image_class = kClassMonochrome;
  else if (code == kImageGrafile || (code == kImageSunRaster && d->depth >= 24))
    d->image_class = kClassTruecolor;
  else
    d->image_class = kClassGrayscale;
  return true;
}

}  // namespace

const char* img_class_text(int32_t image_class) {
  // The class number is the index, so the order of these texts must follow the class constants,
  // and the bound of 5 below must grow with the list.
  static const char* const kText[] = {"UNKNOWN", "MONOCHROME", "GRAYSCALE", "PSEUDOCOLOR", "MULTIBAND", "TRUECOLOR"};
  return image_class >= 0 && image_class <= 5 ? kText[image_class] : "UNKNOWN";
}

const char* img_flag_text(int32_t flag) { return flag == kFlagTrue ? "TRUE" : flag == kFlagFalse ? "FALSE" : "UNKNOWN"; }

// Returns 1 or -1. The record is reset before the first question, so facts of an earlier image
// cannot remain in it after a failure.
int32_t img_describe(const char* name, ImageDescription* d) {
  if (!d) return -1;
  *d = ImageDescription{};
  // Every question reads the image's companion files; they are read once for all of them.
  const RasterReadScope once;
  int32_t code = -1;
  std::string found;
  return gather(name, d, code, found) ? 1 : -1;
}

void IMGDSC(Fstr name, int32_t& image_class, Fstr format, int32_t& compressed, int32_t& colour_map,
            int32_t& rotated, int32_t& depth, int32_t& bands, int32_t size[2], float statistics[4],
            double extent[4], double cell[2], int32_t& status) {
  ImageDescription d;
  const int32_t r = img_describe(name.str().c_str(), &d);
  image_class = d.image_class;
  compressed = d.compressed;
  colour_map = d.colour_map;
  rotated = d.rotated;
  depth = d.depth;
  bands = d.bands;
  // The array parameters are really pointers, so the byte counts come from the record's own
  // members. The caller must supply room for 2 sizes, 4 statistics, 4 extent values and 2 cell
  // sizes.
  std::memcpy(size, d.size, sizeof d.size);
  std::memcpy(statistics, d.statistics, sizeof d.statistics);
  std::memcpy(extent, d.extent, sizeof d.extent);
  std::memcpy(cell, d.cell, sizeof d.cell);
  status = r > 0 ? 0 : -1;
  // The other outputs are copied even on failure, with whatever was gathered; the format field is
  // left untouched then, so the caller must look at status first.
  if (status == 0) format.set(d.format);
}

namespace {

// One report line of 79 characters (a single blank for an empty line): false when the
// listing is to stop.
bool line_out(const std::string& text) {
  char b[79];
  // A text of exactly one blank is the mark for an empty line and gets a field of length 1; other
  // texts get the full 79.
  Fstr f(b, text == " " ? 1 : static_cast<int32_t>(sizeof b));
  f.set(text);
  int32_t status = 0;
  P23WRT(f, status);
  return status == 0;
}

// The values for %1 and %2 must have been handed over just before, in that order, through
// text_value, MESINT or real_value. The length comes back in n, with a negative one treated as
// empty text.
std::string filled(const char* tmpl) {
  char out[512];
  int32_t n = 0;
  MESSUB(Fstr(const_cast<char*>(tmpl), static_cast<int32_t>(std::strlen(tmpl))), Fstr(out), n);
  return std::string(out, static_cast<size_t>(n < 0 ? 0 : n));
}

void text_value(const std::string& s) { meschrC(s.c_str(), -1); }
void real_value(double v) { MESDBL(v, 3); }

}  // namespace

void PRTIMG(Fstr name, Fstr format, const int32_t& image_class, const int32_t& compressed,
            const int32_t& colour_map, const int32_t& rotated, const int32_t& depth, const int32_t& bands,
            const int32_t size[2], const float statistics[4], const double extent[4], const double cell[2],
            int32_t& status) {
  status = 0;
  std::vector<std::string> lines;
  {
    char title[79];
    Fstr t(title);
    t.set("Description of Image " + name.str());
    CHRJST(t, 0);
    // The length is given explicitly because the field is filled to its end and has no room set
    // aside for a terminating null.
    lines.emplace_back(title, sizeof title);
  }
  lines.emplace_back(" ");
  text_value(format.str());
  MESINT(depth);
  // The field widths keep the columns aligned. Here the left label of 14 characters plus 18 makes
  // 32, and 12 blanks bring the right column to position 44; its label of 15 plus 20 fills the
  // line to 79. A changed label needs its width changed by the same amount.
  lines.push_back(filled("Image Format :%1,-18%            Image Depth =  %2, -20%"));
  text_value(img_class_text(image_class));
  MESINT(bands);
  lines.push_back(filled("Image Type :%1,-20%            Image Bands =  %2, -20%"));
  text_value(img_flag_text(colour_map));
  MESINT(size[0]);
  lines.push_back(filled("Image Colormap :%1, -16%            Number of Columns =  %2, -14%"));
  text_value(img_flag_text(compressed));
  MESINT(size[1]);
  lines.push_back(filled("Image Compressed :%1,-14%            Number of Rows =  %2,-17%"));
  text_value(img_flag_text(rotated));
  real_value(cell[0]);
  lines.push_back(filled("Image Rotated :%1,-17%            Pixel Size DX = %2,-19%"));
  // A blank stands in for %1, so its 44-character field pushes the second pixel size under the
  // first.
  text_value(" ");
  real_value(cell[1]);
  lines.push_back(filled("%1,-44%Pixel Size DY = %2, -19%"));
  lines.emplace_back(" ");
  bool have = false;
  // One value at least 1 away from the missing mark is enough to print all four. The margin avoids
  // an exact comparison of floating-point values.
  for (int i = 0; i < 4; ++i) have = have || std::fabs(statistics[i] - kNoStatistic) >= 1;
  if (have) {
    lines.emplace_back(bands < 2 ? "          BOUNDARY                                 STATISTICS"
                                 : "          BOUNDARY                                 STATISTICS (1st band)");
    lines.emplace_back(" ");
    // Row i pairs extent[i] with statistics[i], so these labels must keep the order in which
    // gather stores minimum, maximum, mean and deviation.
    static const char* const kStat[4] = {"Xmin =%1,-26%            Minimum Value = %2,-19%",
                                         "Ymin =%1,-26%            Maximum Value = %2,-19%",
                                         "Xmax =%1,-26%            Mean          = %2,-19%",
                                         "Ymax =%1,-26%            Standard Deviation = %2,-14%"};
    for (int i = 0; i < 4; ++i) {
      real_value(extent[i]);
      real_value(statistics[i]);
      lines.push_back(filled(kStat[i]));
    }
  } else {
    lines.emplace_back("          BOUNDARY                                 STATISTICS");
    lines.emplace_back(" ");
    // Only the first row carries the notice; the other three have just the boundary value.
    static const char* const kBox[4] = {"Xmin =%1,-26%         No statistic information available", "Ymin =%1,-26%",
                                        "Xmax =%1,-26%", "Ymax =%1,-26%"};
    for (int i = 0; i < 4; ++i) {
      real_value(extent[i]);
      lines.push_back(filled(kBox[i]));
    }
  }
  for (const std::string& l : lines)
    if (!line_out(l)) {
      // Status 1 means the listing was stopped by the writer, and the remaining lines are dropped.
      status = 1;
      return;
    }
}

void IMGNUL(Fstr, int32_t& result) { result = 0; }
