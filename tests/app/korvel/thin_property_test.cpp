// The thinning's property on a large grid: thick random lines come out one cell wide and
// connected exactly as they were.
#include <gtest/gtest.h>

#include "skeleton.h"

namespace {

// The property: a 5000 x 5000 grid of thick random lines (crossing, touching, branching)
// thins to lines one cell wide, connected exactly as the lines were.
TEST(KorvelVecThinningProperty, ThickRandomLinesOneCellWideAndConnected) {
  for (int32_t distmap : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "distance map " << distmap);
    const kvt::Picture in = kvt::thick_lines(5000, 6000, 20261221, 400);
    const kvt::Picture out = kvt::thin(in, distmap);
    // Many lines, and many of them crossing or touching others.
    const int32_t count = kvt::expect_connected_as_before(in, out);
    EXPECT_GT(count, 100);
    EXPECT_LT(count, 3000);
    kvt::expect_one_cell_wide(out);
  }
}

}  // namespace
