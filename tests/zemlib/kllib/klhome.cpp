// The Kelvarn and map-library fixture of the tests.
#include "klhome.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "mobase/base.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mofeat/feat.h"
#include "tiling/scheme.h"
#include "zemfix/zemfix.h"

namespace fs = std::filesystem;

namespace klhome {

namespace {

// Throwing unwinds from inside the library call back to the test that issued the command, so the
// test can catch the end and read its kind.
void exit_routine(const int32_t& kind) { throw Ended{kind}; }

void build(const std::string& ws, const std::string& text) {
  fs::create_directories(ws);
  zemfix::build(zemfix::parse(text, ws), ws);
}

// A library's layers table and the coverages of its layers.
const char* const kLibrary = R"(
table layers
  item NAME      16  16  C
  item COVERAGE  16  16  C
  rows
    ROADS  roads
    WELLS  wells
    LAND   land
    SOILS  soils
    CITY   city
end
coverage roads
  arc 1
    0 0
    10 0
  table aat
    item KIND  4 5 B
    rows
      1
  end
end
coverage wells
  label 1 at 2 2
  table pat
    item DEPTH  4 5 B
    rows
      30
  end
end
coverage land
  polygon 2
    ring 0 0, 0 10, 10 10, 10 0
  table aat
    item KIND  4 5 B
    rows
      1
  end
  table pat
    item USE  4 5 B
    rows
      0
      1
  end
end
coverage soils
  label 1 at 5 5
  pal 1 box 0 0 10 10
    0 0 0
  table pat
    item TYPE  4 5 B
    rows
      3
  end
end
coverage city
  arc 1
    0 0
    0 10
  label 1 at 5 5
  pal 1 box 0 0 10 10
    0 0 0
  table aat
    item KIND  4 5 B
    rows
      1
  end
  table pat
    item ZONE  4 5 B
    rows
      7
  end
end
coverage index
  label 1 at 0 0
  label 2 at 5 5
  label 3 at 15 5
  table pat
    item TILE-NAME  32  32  C
    item LOCATION  128 128  C
    rows
      "" ""
      TILE_1 tile_1
      TILE_2 tile_2
  end
end
)";

const char* const kTile = R"(
coverage roads
  arc 1
    0 0
    5 0
end
)";

// Each text closes with its own "end" line, so two results can simply be joined to describe two
// tables, as is done for qirotabs/3.
std::string table_of(const std::string& name) {
  return "table " + name + "\n  item ID 4 5 B\n  rows\n    1\nend\n";
}

}  // namespace

void libraries() {
  // The flag is set last, so a start that leaves by an exception is tried again in full by the
  // next call.
  static bool done = false;
  if (done) return;
  int32_t st = 0;
  BASEINIT(st);
  FEATINIT(st);
  CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>(&exit_routine)));
  done = true;
}

std::string last_message() {
  char text[1024];
  int32_t n = 0;
  MESLST(Fstr(text, sizeof text), n);
  return std::string(Fstr(text, sizeof text).trim());
}

// The stream is a temporary that closes at the end of its statement, so the text has been handed
// to the system before the caller goes on.
void spit(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// With the error code form a missing directory gives the end iterator at once, and the result is
// an empty string. A file b in a directory a gives the two lines "a" and "a/b".
std::string tree(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
    names.push_back(fs::relative(it->path(), dir).string());
  // Directory iteration has no set order; sorting makes the result comparable with a fixed text.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + "\n";
  return out;
}

Home::Home() {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/klhome.XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("no temporary directory");
  root = tmpl;
  zemhome = root + "/zemhome";
  location = root + "/AtlasDB";  // mixed case: paths keep theirs
  ::setenv("ZEMHOME", zemhome.c_str(), 1);
  libraries();
  spit(zemhome + "/kelvarn/atlas", "LOCATION " + location + "\nNODE gis1\nDATABASE# 7\n");
  build(zemhome + "/maplib", "table libraries\n  item NAME 32 32 C\n  item LOCATION 128 128 C\n  rows\n    North " +
                                 location + "/north\n    SOUTH " + location + "/south\nend\n");
  // The extent is 20 wide and 10 high; labels 2 and 3 of the index coverage, at 5 5 and 15 5, are
  // the centres of its left and right halves.
  const double extent[4] = {0, 0, 20, 10};
  for (const char* lib : {"north", "south"}) {
    const std::string dir = location + "/" + lib;
    build(dir, kLibrary);
    if (Tiling_Default((dir + "/tiles.ts").c_str(), dir.c_str(), extent, 1) != 0)
      throw std::runtime_error("tiles.ts not written");
    for (const char* tile : {"tile_1", "tile_2"}) build(dir + "/" + tile, kTile);
    build(dir + "/qirotabs/1", table_of("streets"));
    build(dir + "/qirotabs/2", table_of("bridges"));
    build(dir + "/qirotabs/3", table_of("bridges") + table_of("signals"));
  }
  build(location + "/kelvarn/qirotabs/1", table_of("owners"));
}

Home::~Home() {
  ::unsetenv("ZEMHOME");
  // The error code form keeps a failed removal from throwing, which would end the program when it
  // leaves a destructor.
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace klhome
