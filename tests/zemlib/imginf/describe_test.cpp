// The image description: the gatherer's failures and classes, and the printed report.
#include <filesystem>
#include <string>

#include "base/fstr.h"
#include "imginf/describe.h"
#include "mobase/mes.h"
#include "support.h"

namespace {

// Builds small images in a scratch directory and checks what is reported about them. One test
// compares whole printed reports with literal text, for a bitmap without georeference or
// statistics, a grid and a stack of two grids. The other takes img_describe and IMGDSC through
// failing and succeeding calls and checks which outputs are filled and which are left alone.
// MESLST gives the last message, so it is read directly after the failing img_describe it belongs
// to.
class Describe : public imgtest::Scratch {};

TEST_F(Describe, GoldenReports) {
  put("pal.bmp", imgtest::kBmp8);
  grid("dem", 5, 4, 10, 100, 200);
  grid("dem2", 5, 4, 10, 100, 200);
  std::filesystem::create_directories(at("pair"));
  // One grid name a line, and two lines make the two bands of the third report. The grids lie
  // beside the pair directory, not in it.
  put("pair/stk.adf", "dem\ndem2\n");
  // The literal opens with a newline, so the report must begin with an empty line. Without
  // georeference the pixel centres lie at 0 and 1, so two columns of size 1 span -0.5 to 1.5.
  EXPECT_EQ(imgtest::printed(at("pal.bmp")), R"(
Image Format :BMP                           Image Depth =  8
Image Type :PSEUDOCOLOR                     Image Bands =  1
Image Colormap :TRUE                        Number of Columns =  2
Image Compressed :FALSE                     Number of Rows =  2
Image Rotated :FALSE                        Pixel Size DX = 1.000
                                            Pixel Size DY = 1.000

          BOUNDARY                                 STATISTICS

Xmin =-0.500                             No statistic information available
Ymin =-0.500
Xmax =1.500
Ymax =1.500
)");
  // The box follows from the grid's arguments: 100 + 5 * 10 = 150 and 200 + 4 * 10 = 240. Twenty
  // cells holding 0 to 19 have the mean 9.5 and, dividing by 20 rather than 19, the deviation
  // sqrt(33.25) = 5.766.
  EXPECT_EQ(imgtest::printed(at("dem")), R"(
Image Format :GRID                          Image Depth =  8
Image Type :GRAYSCALE                       Image Bands =  1
Image Colormap :FALSE                       Number of Columns =  5
Image Compressed :TRUE                      Number of Rows =  4
Image Rotated :FALSE                        Pixel Size DX = 10.000
                                            Pixel Size DY = 10.000

          BOUNDARY                                 STATISTICS

Xmin =100.000                               Minimum Value = 0.000
Ymin =200.000                               Maximum Value = 19.000
Xmax =150.000                               Mean          = 9.500
Ymax =240.000                               Standard Deviation = 5.766
)");
  EXPECT_EQ(imgtest::printed(at("pair")), R"(
Image Format :GRID                          Image Depth =  8
Image Type :MULTIBAND                       Image Bands =  2
Image Colormap :FALSE                       Number of Columns =  5
Image Compressed :TRUE                      Number of Rows =  4
Image Rotated :FALSE                        Pixel Size DX = 10.000
                                            Pixel Size DY = 10.000

          BOUNDARY                                 STATISTICS (1st band)

Xmin =100.000                               Minimum Value = 0.000
Ymin =200.000                               Maximum Value = 19.000
Xmax =150.000                               Mean          = 9.500
Ymax =240.000                               Standard Deviation = 5.766
)");
}

TEST_F(Describe, FailuresAndFixedFields) {
  ImageDescription d;
  EXPECT_EQ(img_describe(at("nothing").c_str(), &d), -1);
  Ftext<200> last;
  int32_t n = 0;
  MESLST(last, n);
  EXPECT_EQ(last.str(), "Unable to identify image " + at("nothing"));
  EXPECT_EQ(d.statistics[0], kNoStatistic);
  EXPECT_EQ(d.extent[0], kNoValue);
  // IMGDSC: status -1, the format field left as it was; on success the type name.
  Ftext<16> format("before");
  // The status starts at 9, which neither call below returns, so a status left unwritten would
  // show.
  int32_t cls = 0, comp = 0, map = 0, rot = 0, depth = 0, bands = 0, size[2], status = 9;
  float stats[4];
  double extent[4], cell[2];
  IMGDSC(Fstr(at("nothing")), cls, format, comp, map, rot, depth, bands, size, stats, extent, cell, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(format.str(), "before");
  put("pal.bmp", imgtest::kBmp8);
  IMGDSC(Fstr(at("pal.bmp")), cls, format, comp, map, rot, depth, bands, size, stats, extent, cell, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(format.str(), "BMP");
  EXPECT_EQ(cls, kClassPseudocolor);
  EXPECT_EQ(rot, kFlagFalse);
  // A TIFF without georeference has no transform: the describe fails there.
  put("bare.tif", "not a tiff");
  EXPECT_EQ(img_describe(at("bare.tif").c_str(), &d), -1);
  MESLST(last, n);
  EXPECT_EQ(last.str(), "Unable to get image to map transformation");
  // The extension was enough to identify the file, so the format is already filled in when the
  // later transform step fails.
  EXPECT_EQ(d.format, "TIFF");
  // The window lookup finds nothing.
  int32_t r = 9;
  IMGNUL(Fstr("w"), r);
  EXPECT_EQ(r, 0);
  // The texts of classes and flags.
  EXPECT_STREQ(img_class_text(kClassTruecolor), "TRUECOLOR");
  EXPECT_STREQ(img_class_text(9), "UNKNOWN");
  EXPECT_STREQ(img_flag_text(kFlagFalse), "FALSE");
  EXPECT_STREQ(img_flag_text(7), "UNKNOWN");
}

}  // namespace
