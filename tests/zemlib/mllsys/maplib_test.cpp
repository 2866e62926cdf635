// Map libraries: finding a library in the catalogue, opening its tables, and running through
// its layers with their history names and feature-class codes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "klhome.h"
#include "ldsys/ldsys.h"
#include "mllsys/mllsys.h"
#include "mofeat/qiro.h"
#include "tiling/handles.h"

namespace {

struct MapLibraryTest : ::testing::Test {
  klhome::Home home;
  std::string lib(const char* name) const { return home.location + "/" + name; }
};

TEST_F(MapLibraryTest, LibrariesAreFoundIgnoringCase) {
  struct Case {
    const char* name;
    int32_t status;
    std::string location;
  } cases[] = {
      {"north", 0, lib("north")}, {"NORTH", 0, lib("north")}, {"North", 0, lib("north")},
      {"south", 0, lib("south")}, {"east", -2, ""},           {"nort", -2, ""},
  };
  for (const Case& c : cases) {
    Ftext<128> location;
    int32_t status = 99, exists = 99;
    LDREAD(Fstr(c.name), location, status);
    LDEXIS(Fstr(c.name), exists);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(exists, c.status == 0 ? 1 : 0) << c.name;
    if (c.status == 0) EXPECT_EQ(location.str(), c.location) << c.name;
  }
  // Without the catalogue: the cannot-open message, -1.
  ::setenv("ZEMHOME", (home / "empty").c_str(), 1);
  Ftext<128> location;
  int32_t status = 0;
  const std::string held = klhome::messages_of([&] { LDREAD(Fstr("north"), location, status); });
  EXPECT_EQ(status, -1);
  EXPECT_NE(held.find("Cannot open table LIBRARIES"), std::string::npos) << held;
}

TEST_F(MapLibraryTest, TablesOfALibrary) {
  int32_t handle = 0, nrec = 0, reclen = 0, status = 99;
  MLOPEN(Fstr(lib("north")), 1, handle, nrec, reclen, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(nrec, 3);  // the tile index: a first record and two tiles
  int32_t desc[mofeat::kItemDesc], found = 0;
  INFEXI(handle, Fstr("TILE-NAME"), 9, desc, found);
  EXPECT_EQ(found, 1);
  INFCLS(handle);
  EXPECT_EQ(mlopnC(lib("north").c_str(), 2, &handle, &nrec, &reclen), 0);
  EXPECT_EQ(nrec, 5);  // the layers
  INFCLS(handle);
  MLOPEN(Fstr(home / "nolib"), 2, handle, nrec, reclen, status);
  EXPECT_EQ(status, -1);
  int32_t kind = 0;
  klhome::messages_of([&] {
    try {
      MLOPEN(Fstr(lib("north")), 3, handle, nrec, reclen, status);
    } catch (const klhome::Ended& e) {
      kind = e.kind;
    }
  });
  EXPECT_EQ(kind, 3);
  EXPECT_NE(klhome::last_message().find("Illegal code"), std::string::npos) << klhome::last_message();
}

// The next layers: layer, coverage and class code of each until the end.
std::string layers_of(const std::string& library, const std::vector<std::string>& names, int32_t& status) {
  std::vector<char> fields(names.size() * 16 + 1, ' ');
  for (size_t i = 0; i < names.size(); ++i) std::memcpy(fields.data() + i * 16, names[i].data(), names[i].size());
  MLLSTA(Fstr(library), Fstr(fields.data(), 16), static_cast<int32_t>(names.size()), status);
  std::string out;
  if (status != 0) return out;
  for (;;) {
    Ftext<16> layer;
    Ftext<32> coverage;
    int32_t code = -1, end = 99;
    MLLNXT(layer, coverage, code, end);
    if (end != 0) break;
    out += layer.str() + " " + coverage.str() + " " + std::to_string(code) + "\n";
  }
  MLLEND();
  return out;
}

TEST_F(MapLibraryTest, LayersWithHistoryNamesAndClassCodes) {
  int32_t status = 99;
  // In the layers table's order; a layer asked for by its history name comes with the history
  // names of layer and coverage. Codes: arcs 2, points 3, arcs and polygons 4, points and
  // polygons 5, all three 8.
  EXPECT_EQ(layers_of(lib("north"), {"city", "SOILS_H", "land", "Wells", "ROADS", "NONE"}, status),
            "ROADS roads 2\nWELLS wells 3\nLAND land 4\nSOILS_H soils_h 0\nCITY city 8\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(layers_of(lib("north"), {"SOILS"}, status), "SOILS soils 5\n");
  EXPECT_EQ(layers_of(lib("north"), {}, status), "");  // no names: nothing
  EXPECT_EQ(status, 0);
  EXPECT_EQ(layers_of(home / "nolib", {"ROADS"}, status), "");
  EXPECT_EQ(status, -1);
  int32_t end = 0, code = 0;
  Ftext<16> layer, coverage;
  MLLNXT(layer, coverage, code, end);  // after MLLEND
  EXPECT_EQ(end, 1);
}

TEST_F(MapLibraryTest, AtMostFiveHundredLayerNames) {
  std::vector<std::string> names(500, "NONE");
  names[0] = "ROADS";
  names.push_back("CITY");  // the 501st
  int32_t status = 99;
  std::string got;
  const std::string held = klhome::messages_of([&] { got = layers_of(lib("south"), names, status); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got, "ROADS roads 2\n");
  EXPECT_NE(held.find("501 layers exceeds the allowed maximum of 500"), std::string::npos) << held;
  EXPECT_NE(held.find("Only the first 500 will be processed"), std::string::npos) << held;
  names.pop_back();
  const std::string quiet = klhome::messages_of([&] { got = layers_of(lib("south"), names, status); });
  EXPECT_EQ(quiet.find("exceeds"), std::string::npos);
}

}  // namespace
