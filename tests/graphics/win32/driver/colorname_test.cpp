// The colour-name file on one fixture, CMYK to RGB, and the crosshair colour named through it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/color.h"
#include "driver/colorname.h"

namespace {

// Looks colours up by name and by ink values in a small colour file that the code finds through
// the MOCOLORFILE environment variable. Ink amounts and tints are stored in 16-bit fields where
// 32000 means 100 %, so one per cent is 320. The tests go from name to record, from percentages
// back to a name, and from a record to its printed forms, and they cover files that are missing,
// damaged or named by too long a path.
const std::string kFile = std::string(MORVANE_SOURCE_DIR) + "/tests/graphics/win32/data/colorfile";

class ColorNames : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the variable is set before each test and
  // removed after it; a test may point it elsewhere in between.
  void SetUp() override { ::setenv("MOCOLORFILE", kFile.c_str(), 1); }
  void TearDown() override { ::unsetenv("MOCOLORFILE"); }
};

TEST(Cmyk, ToRgb) {
  struct Case {
    int16_t c, m, y, k, r, g, b;
  };
  // Out-of-range ink is held to the limits: -5 cyan counts as none, giving red 255. Full black
  // wins over any other ink, as the last case shows.
  for (Case t : {Case{0, 0, 0, 0, 255, 255, 255}, Case{32000, 0, 0, 0, 0, 255, 255}, Case{0, 0, 0, 16000, 127, 127, 127},
                 Case{-5, 32000, 0, 0, 255, 0, 255}, Case{16000, 0, 0, 32000, 0, 0, 0}}) {
    int16_t r, g, b;
    cmyk_to_rgb(t.c, t.m, t.y, t.k, &r, &g, &b);
    EXPECT_EQ(r, t.r) << t.c << " " << t.k;
    EXPECT_EQ(g, t.g);
    EXPECT_EQ(b, t.b);
  }
}

TEST_F(ColorNames, NameToCmyk) {
  for (const char* n : {"bright_red", "BRIGHT-RED", "BrightRed", "Bright Red"}) {
    SCOPED_TRACE(n);
    // Filled with 9 so that a field the lookup does not set stands out; the failed lookup further
    // down relies on the same value.
    ColorSpec s{9, 9, 9, 9, 9, 9};
    ASSERT_EQ(colorname_to_cmyk(n, 50, &s), 0);
    EXPECT_EQ(s.kind, -1);
    EXPECT_EQ(s.cyan, 0);
    EXPECT_EQ(s.magenta, 32000);
    EXPECT_EQ(s.yellow, 32000);
    EXPECT_EQ(s.black, 0);
    EXPECT_EQ(s.tint, 16000);
  }
  ColorSpec s{9, 9, 9, 9, 9, 9};
  // Result 2 means the file was read but has no such name; result 1 means the file could not be
  // used.
  EXPECT_EQ(colorname_to_cmyk("Bright Redd", 0, &s), 2);
  EXPECT_EQ(s.kind, 9) << "left as it was";
  EXPECT_EQ(colorname_to_cmyk("Cyan", 0, &s), 0) << "a name without quotes";
  EXPECT_EQ(s.cyan, 32000);
  ::setenv("MOCOLORFILE", "/no/such/colorfile", 1);
  EXPECT_EQ(colorname_to_cmyk("Cyan", 0, &s), 1);
}

// Percentages outside 0..100 in a damaged file, or a tint beyond 100, are held to that range
// instead of overflowing the record's 16-bit fields.
TEST_F(ColorNames, PercentagesOutsideTheRangeAreHeldToIt) {
  const std::string file = ::testing::TempDir() + "colorfile-out-of-range";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // Unclamped, 756 % would become 756 * 320 = 241920, far beyond the 32767 a 16-bit field can
  // hold.
  std::fputs("0 756 -40 100 'Too Red'\n", f);
  std::fclose(f);
  ::setenv("MOCOLORFILE", file.c_str(), 1);
  ColorSpec s{};
  ASSERT_EQ(colorname_to_cmyk("Too Red", 250, &s), 0);
  EXPECT_EQ(s.cyan, 0);
  EXPECT_EQ(s.magenta, 32000);
  EXPECT_EQ(s.yellow, 0);
  EXPECT_EQ(s.black, 32000);
  EXPECT_EQ(s.tint, 32000);
  std::remove(file.c_str());
}

TEST_F(ColorNames, CmykToName) {
  std::string name;
  EXPECT_EQ(cmyk_to_colorname(0, 100, 100, 0, &name), 0);
  EXPECT_EQ(name, "Bright Red") << "the three-number line before it is skipped";
  EXPECT_EQ(cmyk_to_colorname(20, 40, 60, 0, &name), 0) << "0.005 % off still matches";
  EXPECT_EQ(name, "Earth");
  EXPECT_EQ(cmyk_to_colorname(20.025, 40, 60, 0, &name), 1) << "0.02 % off does not";
}

TEST_F(ColorNames, RecordsAsNamesValuesAndDescriptions) {
  struct Case {
    ColorSpec spec;
    const char *name, *value, *description;
    double percent;
  };
  // Tint 0 prints no SPOT, a negative tint adds MASK, and 32001, one above full, means KNOCKOUT.
  // In the second case the stored 16000 is already tinted: divided by the 50 % tint it gives
  // 32000, which is Bright Red, while the plain name keeps the stored 50. In the fourth, 16032 /
  // 320 = 50.1 is too far from Grey Cyan's 50, so a name is made from the whole percentages.
  const Case cases[] = {
      {{-1, 0, 32000, 32000, 0, 0}, "Bright Red", "'Bright Red'", "Color: C-0.000% M-100.000% Y-100.000% K-0.000% (Bright Red)", 100},
      {{-1, 0, 16000, 16000, 0, -16000}, "C0_M50_Y50_K0", "''Bright Red',SPOT,50.000,MASK'",
       "Color: C-0.000% M-100.000% Y-100.000% K-0.000% (Bright Red) SPOT 50% MASK", 100},
      {{-1, 4000, 0, 0, 16000, 0}, "Grey Cyan", "'Grey Cyan'", "Color: C-12.500% M-0.000% Y-0.000% K-50.000% (Grey Cyan)", 100},
      {{-1, 4000, 0, 0, 16032, 0}, "C12_M0_Y0_K50", "'CMYK,12.500,0.000,0.000,50.100'",
       "Color: C-12.500% M-0.000% Y-0.000% K-50.100%", 100},
      {{-1, 3200, 0, 0, 0, 32001}, "C10_M0_Y0_K0", "'CMYK,10.000,0.000,0.000,0.000,SPOT,KNOCKOUT'",
       "Color: C-10.000% M-0.000% Y-0.000% K-0.000% SPOT KNOCKOUT", 100.003125},
      {{7, 0, 0, 0, 0, 0}, "HARDWARE7", "7", "Color: Device color index 7", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    double pct = 0;
    colorrec_to_name(c.spec, &text, &pct);
    EXPECT_EQ(text, c.name);
    EXPECT_DOUBLE_EQ(pct, c.percent);
    colorrec_to_value_text(c.spec, &text);
    EXPECT_EQ(text, c.value);
    colorrec_to_description(c.spec, &text);
    EXPECT_EQ(text, c.description);
  }
}

TEST_F(ColorNames, OverlongPathIsRefusedNotCopied) {
  std::string longPath(300, 'a');
  ::setenv("MOCOLORFILE", longPath.c_str(), 1);
  // Both streams are captured because the check accepts the message on either one.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(colorfile_path(), "");
  ColorSpec s{};
  EXPECT_EQ(colorname_to_cmyk("Cyan", 0, &s), 1);
  std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("MOCOLORFILE names a path longer than 255 characters"), std::string::npos) << said;
  ::unsetenv("MOCOLORFILE");
  ::setenv("ZEMHOME", "/opt/zem", 1);
  EXPECT_EQ(colorfile_path(), "/opt/zem/etc/symbols/colorfile");
  ::unsetenv("ZEMHOME");
}

}  // namespace
