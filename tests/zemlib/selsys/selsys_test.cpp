// Selection-set queries with the block as the commands leave it.
#include <gtest/gtest.h>

#include "selsys/selsys.h"

namespace {

TEST(Selsys, OptionsOfAnEmptyBlock) {
  SELSTS(17);
  for (int32_t option : {1, 2, 3, 5, 6, 7, 8, 9, 13}) EXPECT_EQ(VALSEL(option), 0) << option;
  EXPECT_EQ(VALSEL(4), 17);
  int32_t bitmap = -1;
  SELGBF("roads.aat", "/data/work", "ROADS", bitmap);
  EXPECT_EQ(bitmap, 0);
}

TEST(Selsys, IllegalOptionsAreFatal) {
  for (int32_t option : {0, 10, 11, 12, 14, -1}) {
    SCOPED_TRACE(option);
    EXPECT_EXIT(VALSEL(option), ::testing::ExitedWithCode(1), "");
  }
}

}  // namespace
