// Weight tables with fractional codes in float grids, for the three gridding commands that
// share them: the grid holds 2.3 and 7.1 as single-precision values, the table CODE 2.3 and
// 7.1 as the decimal numbers; a code matches the value the grid stores, so the weight counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;
using Rows = std::vector<std::string>;

// Two crossing roads (F 2.3 across, 7.1 down), two polygons splitting a square (7.1 above
// the polyline, 2.3 below), two groups of points in one cell (three of 7.1, one of 2.3); and
// weight tables giving 2.3 the weight 5, with CODE a double item and a single one.
const char* const kFixture = R"(
coverage roads double
  arc 1
    3 23
    47 23
  arc 2
    27 3
    27 47
  bnd 3 3 47 47
  table aat
    item F  8  18  F  5
    rows
      2.3
      7.1
  end
end
coverage halves double
  polygon 2
    ring 0 30, 20 20, 40 10, 40 40, 0 40
  polygon 3
    ring 0 0, 40 0, 40 10, 20 20, 0 30
  table pat
    item F  8  18  F  5
    rows
      0
      7.1
      2.3
  end
end
coverage pts double
  label 1 at 2 8
  label 2 at 3 7
  label 3 at 4 6
  label 4 at 5 5
  table pat
    item F  8  18  F  5
    rows
      7.1
      7.1
      7.1
      2.3
  end
end
table favour
  item CODE    8  18  F  5
  item WEIGHT  8  18  F  5
  rows
    2.3  5
end
table favour4
  item CODE    4  12  F  3
  item WEIGHT  8  18  F  5
  rows
    7.1  0
    2.3  5
end
)";

struct Case {
  const char* name;
  const char* line;
  Rows without, with;  // the grid without a weight table and with it
};

TEST(WeightFloatCodes, MatchTheValuesTheGridStores) {
  const Case cases[] = {
      // The crossing cell: equal lengths, the first value to reach it (7.1) wins unless 2.3
      // weighs more.
      {"TOVRAN", "TOVRAN ws/roads F # # % ws/g 10",
       {"* * 7.1 * *", "* * 7.1 * *", "2.3 2.3 7.1 2.3 2.3", "* * 7.1 * *", "* * 7.1 * *"},
       {"* * 7.1 * *", "* * 7.1 * *", "2.3 2.3 2.3 2.3 2.3", "* * 7.1 * *", "* * 7.1 * *"}},
      // The cells the polyline crosses: the larger share wins, 2.3 in three more of them where
      // it weighs more.
      {"MESKIL", "MESKIL ws/halves F # # % ws/g 10",
       {"7.1 7.1 7.1 7.1", "2.3 7.1 7.1 7.1", "2.3 2.3 2.3 7.1", "2.3 2.3 2.3 2.3"},
       {"7.1 7.1 7.1 7.1", "2.3 2.3 7.1 7.1", "2.3 2.3 2.3 2.3", "2.3 2.3 2.3 2.3"}},
      // One cell of four points: the most points win unless 2.3 weighs more.
      {"PUNDRA", "SETWINDOW 0 0 10 10\nPUNDRA ws/pts F # # % ws/g 10", {"7.1"}, {"2.3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"#", "ws/favour", "ws/favour4"}) {
      SCOPED_TRACE(table);
      TempDir dir;
      tovtest::build(dir.path, kFixture);
      std::string line = c.line;
      line.replace(line.find('%'), 1, table);
      auto r = tovtest::zemexec(dir.path, line + "\n");
      ASSERT_EQ(r.code(), 0) << r.out << r.err;
      EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), std::string(table) == "#" ? c.without : c.with);
    }
  }
}

}  // namespace
