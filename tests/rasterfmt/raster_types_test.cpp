// What the raster readers share: the existence test, diagnostics, memory and the default
// transform.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "oracle.h"
#include "rasterfmt/raster_types.h"

namespace {

// Checks the small shared functions in a single test that needs a scratch directory only for the
// existence checks. Messages and allocation failures are read back through oracle::last_message(),
// so each must be read before another is issued.
class RasterShared : public oracle::ScratchTest {};

TEST_F(RasterShared, ExistenceDiagnosticsMemoryAndTheDefaultTransform) {
  EXPECT_EQ(raster_file_exists(dir_.c_str()), 1);
  EXPECT_EQ(raster_file_exists(at("none").c_str()), 0);
  EXPECT_EQ(raster_file_exists(nullptr), 0);

  raster_message("tag %d of %s\n", 34442, "x.tif");
  EXPECT_EQ(oracle::last_message(), "tag 34442 of x.tif");
  raster_message("%s", std::string(600, 'a').c_str());
  EXPECT_EQ(oracle::last_message().size(), 511u) << "held to the 512-character text";

  for (int32_t unit : {1, 2, 3, 99}) EXPECT_EQ(img_unit_scale(unit), 1.0);

  auto* words = static_cast<uint8_t*>(img_alloc_words(5));
  ASSERT_NE(words, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], 0) << "two cleared words";
  std::free(words);
  // Half of SIZE_MAX times 4 would wrap round to a small size, so the product must be checked
  // before memory is asked for.
  EXPECT_EQ(img_calloc(SIZE_MAX / 2, 4), nullptr) << "a product that overflows";
  EXPECT_EQ(oracle::last_message(), "Unable to allocate memory");

  // With 512 rows, row 0 lies at y = 511 and row 511 at y = 0.
  const ImageTransform t = image_default_transform(512);
  EXPECT_TRUE(oracle::same_transform(t, ImageTransform{1, 0, 0, -1, 0, 511}));
}

}  // namespace
