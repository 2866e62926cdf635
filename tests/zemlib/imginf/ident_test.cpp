// Identification in one table: the retries in other case, magic numbers, probes, the GRASS
// data base, the ADRG name rules, grids first; the name and extension tables.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/fstr.h"
#include "imginf/imginf.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string kBmp = "BM\x3a\0\0\0\0\0\0\0";
const std::string kTiff("II*\0\x08\0\0\0", 8);

class Ident : public imgtest::Scratch {};

TEST_F(Ident, OneTable) {
  put("x.bmp", kBmp);
  put("y.Bmp", kBmp);
  put("scene.jpg", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01", 16));
  put("notes.txt", "text");
  put("TRANSH01.GEN", "");
  put("TRANSH01.IMG", "img");
  put("TRANSH02.IMG", "img");
  put("TRANSH03.img", "img");
  put("ZONE01.gen", "");
  put("ZONE05", "adrg");
  put("view.ovr", "");
  put("legend", "");
  put("land.lan", "HEAD74" + std::string(200, '\0'));
  put("land2.lan", "HEAD7x" + std::string(200, '\0'));
  fs::create_directories(at("gis/loc/PERMANENT/cell"));
  put("gis/loc/PERMANENT/cell/elev", "cells");
  grid("g.tif", 2, 2, 1);  // a grid named like a TIFF: the grid test comes first
  struct C {
    std::string name;
    int32_t code;
    std::string found;
  } cases[] = {
      {"y.Bmp", kImageBmp, "y.Bmp"},              // not by extension: by its magic number
      {"scene", kImageJfif, "scene.jpg"},         // the probes
      {"notes.txt", -1, ""},                      // not an image
      {"TRANSH02.IMG", kImageAdrg, "TRANSH02.IMG"},
      {"TRANSH03", kImageAdrg, "TRANSH03.img"},   // ".img" appended, TRANSH01.GEN beside it
      {"view", kImageAdrg, "view.ovr"},
      {"ZONE05", kImageAdrg, "ZONE05"},           // the name itself beside ZONE01.gen
      {"land.lan", kImageErdas, "land.lan"},
      {"land2.lan", -1, ""},
      {"g.tif", kImageGrid, "g.tif"},
      {"missing", -1, ""},
  };
  for (const auto& c : cases) {
    std::string found = "junk";
    int32_t code = 0;
    EXPECT_EQ(img_identify(at(c.name).c_str(), found, code), c.code > 0 ? 1 : -1) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(found, c.found.empty() ? "" : at(c.found)) << c.name;
  }
  // The retries in lower and upper case, of names relative to the working directory.
  put("PHOTO.TIF", kTiff);
  const fs::path here = fs::current_path();
  fs::current_path(dir_);
  struct R {
    const char* name;
    int32_t code;
    const char* found;
  } retries[] = {{"X.BMP", kImageBmp, "x.bmp"}, {"photo.tif", kImageTiff, "PHOTO.TIF"},
                 {"Photo", kImageTiff, "PHOTO.TIF"}, {"Notes.TXT", -1, ""}};
  for (const auto& c : retries) {
    std::string found;
    int32_t code = 0;
    EXPECT_EQ(img_identify(c.name, found, code), c.code > 0 ? 1 : -1) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(found, *c.found ? fs::canonical(at(c.found)).string() : "") << c.name;
  }
  fs::current_path(here);
  // GRASS location:mapset:name, in the data base GISDBASE names.
  ::setenv("GISDBASE", at("gis").c_str(), 1);
  std::string found;
  int32_t code = 0;
  EXPECT_EQ(img_identify("loc:PERMANENT:elev", found, code), 1);
  EXPECT_EQ(code, kImageGrass);
  EXPECT_EQ(found, at("gis/loc/PERMANENT/cell/elev"));
  EXPECT_EQ(img_identify("loc:PERMANENT:none", found, code), -1);
  EXPECT_EQ(img_identify("PERMANENT:elev", found, code), -1) << "fewer than two colons";
  ::unsetenv("GISDBASE");
  // Without GISDBASE the location is a name of its own.
  EXPECT_EQ(img_identify((at("gis/loc") + ":PERMANENT:elev").c_str(), found, code), 1);
  EXPECT_EQ(code, kImageGrass);
}

TEST_F(Ident, NameAndExtensionTables) {
  struct C {
    const char* name;
    int32_t code;
  } codes[] = {{"B", kImageBil}, {"", 0}, {"NI", kImageNitf}, {"bmp", kImageBmp}, {"S", 0},
               {"SU", kImageSunRaster}, {"GRA", kImageGrass}, {"CAD", kImageCadrg}, {"XYZ", -1}};
  for (const auto& c : codes) {
    int32_t code = 99;
    EXPECT_EQ(img_type_code(c.name, &code), c.code) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
  struct E {
    int32_t code;
    const char* ext;
  } exts[] = {{kImageRlc, ".rlc"}, {kImageErdas, ".gis"}, {kImageTiff, ".tif"}, {kImageAdrg, ".img"},
              {kImageSunRaster, ""}, {kImageGrid, ""}, {kImageCib, ".cib"}, {kImageCadrg, "."},
              {kImageNitf, ".ntf"}, {77, ""}};
  for (const auto& e : exts) {
    std::string t = "name";
    EXPECT_EQ(img_type_ext(e.code, t), 0);
    EXPECT_EQ(t, std::string("name") + e.ext) << e.code;
  }
  EXPECT_EQ(img_known_ext("dir/a.b.tif"), 7);
  EXPECT_EQ(img_known_ext("a.Jpg"), 1);
  EXPECT_EQ(img_known_ext("a.NTF"), 1);
  EXPECT_EQ(img_known_ext("a.txt"), -1);
  EXPECT_EQ(img_known_ext("plain"), -1);
  EXPECT_EQ(img_kind_test("a.RS", 1), 1);
  EXPECT_EQ(img_kind_test("a.txt", 1), 0);
  EXPECT_EQ(img_kind_test("noext", 1), 0);
  grid("dem", 2, 2, 1);
  int32_t r = 9;
  IMGKND(Fstr(at("dem")), 0, r);
  EXPECT_EQ(r, 1);
  IMGKND(Fstr(at("dem")), 1, r);
  EXPECT_EQ(r, 0) << "a grid has no image extension";
  char* copy = raster_text_copy("abcdef", 3);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "abc");
  std::free(copy);
}

}  // namespace
