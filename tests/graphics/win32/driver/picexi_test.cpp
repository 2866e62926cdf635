// Graphic-file numbering on temporary directories: the highest number and whether only graphic
// files (and ENV, LAYOUT) are there, whatever the order of the listing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/picexi.h"

namespace {

namespace fs = std::filesystem;

TEST(GraphicFiles, HighestNumberAndStatus) {
  struct Case {
    std::vector<std::string> files;
    int32_t highest, status;
  };
  const Case cases[] = {
      {{"E0003.PLT", "E0012.GRA"}, 12, 0},
      {{"E0003.PLT", "E0012.GRA", "ENV", "LAYOUT"}, 12, 0},
      {{"e0007.plt"}, 7, 0},
      {{}, 0, 1},
      {{"ENV"}, 0, 1},
      // A foreign file gives 1 whether it is listed first or last (listings are in byte order).
      {{"A.TXT", "E0003.PLT"}, 3, 1},
      {{"E0003.PLT", "ZZZ.TXT"}, 3, 1},
      {{"E12.PLT", "E9999.PLT"}, 9999, 1},
      {{"E0003.PLT", "E12.PLT"}, 3, 1},
      {{"EABCD.PLT", "e0003.plt"}, 3, 1},
      {{"E0003.PLT", "EABCD.PLT"}, 3, 1},
      {{"F0001.PLT"}, 0, 1},
      {{"E0001.TIF"}, 0, 1},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& f : c.files) what += f + " ";
    SCOPED_TRACE(what);
    fs::path dir = fs::temp_directory_path() / ("picexi-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& f : c.files) std::ofstream(dir / f) << "x";
    std::string name = dir.string();
    int32_t highest = -1, status = -1;
    PICEXI(Fstr(name), highest, status);
    EXPECT_EQ(highest, c.highest);
    EXPECT_EQ(status, c.status);
    fs::remove_all(dir);
  }
  int32_t highest = -1, status = -1;
  PICEXI(Fstr("/no/such/directory"), highest, status);
  EXPECT_EQ(highest, 0);
  EXPECT_EQ(status, 1);
}

}  // namespace
