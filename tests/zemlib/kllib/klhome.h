// The Kelvarn and map-library fixture of the tests: an installation tree (ZEMHOME) built in a
// fresh directory, with definition files, a database of two libraries and the catalogue.
//
//   <root>/zemhome/kelvarn/atlas        LOCATION <root>/AtlasDB, NODE gis1, DATABASE# 7
//   <root>/zemhome/maplib/qiro           LIBRARIES: North -> <root>/AtlasDB/north, SOUTH -> .../south
//   <root>/AtlasDB/<lib> (north, south)  tiles.ts (Tiling_Default, level 1: tile_1, tile_2),
//                                        the tiles tile_1, tile_2 each holding the coverage roads,
//                                        qiro/layers (NAME, COVERAGE), the layers' coverages
//                                        (roads arcs, wells points, land arcs and polygons, soils
//                                        points and polygons, city all three), index (its PAT
//                                        with TILE-NAME and LOCATION),
//                                        qirotabs/1: streets; qirotabs/2 and 3: bridges; 3: signals
//   <root>/AtlasDB/kelvarn/qirotabs/1    owners (the database level)
#pragma once
#include <cstdint>
#include <string>

namespace klhome {

// Starts the libraries once, with a command's end (base slot 65) thrown as Ended.
struct Ended {
  int32_t kind;
};
void libraries();

// The last message issued.
std::string last_message();
// The messages issued while the body runs (held, not shown).
template <typename F>
std::string messages_of(F&& body);

struct Home {
  std::string root, zemhome, location;
  Home();
  ~Home();
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;
  std::string operator/(const std::string& name) const { return root + "/" + name; }
};

// Writes a file whole (its directory made).
void spit(const std::string& path, const std::string& text);
// The names in a directory tree (paths relative to it, sorted), hidden ones included.
std::string tree(const std::string& dir);

}  // namespace klhome

#include "mobase/mes.h"

template <typename F>
std::string klhome::messages_of(F&& body) {
  MESHLD(1);
  body();
  std::string held = MESHGT();
  MESHLD(0);
  return held;
}
