// Image identification: by extension, by magic number, by probing with extensions appended,
// grids and stacks first; the type names and the image test of the listings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "imginf/imginf.h"
#include "mobase/base.h"
#include "mogridio/gwrite.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Checks that a name leads to the right image code and to the name of the file really found. Each
// test fills a scratch directory with tiny files, often just a magic number or nothing at all,
// then runs a table of names through img_identify and compares result, code and found name.
// Further checks cover grids and stacks, the type names and IMGEXI. Some cases depend on the
// working directory or on GISDBASE, which belong to the whole process, so those tests put them
// back before they end.
const std::string kTiff("II*\0\x08\0\0\0", 8);
// The big-endian form: the zero byte comes before the '*', where kTiff has it after. The explicit
// length keeps the bytes behind the first NUL; built from the pointer alone, the string would end
// after "MM".
const std::string kTiffBig("MM\0*\0\0\0\x08", 8);
const std::string kBmp = "BM\x3a\0\0\0\0\0\0\0";
const std::string kJpeg("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01", 16);
const std::string kSun("\x59\xa6\x6a\x95\0\0\0\0", 8);
const std::string kErdas = "HEAD74 and more";

class Imginf : public imgtest::Scratch {};

TEST_F(Imginf, IdentifiesByExtensionMagicAndProbe) {
  put("x.tif", "no tiff at all");
  // Differs from x.tif only in case, so the two stay separate files only on a case-sensitive file
  // system.
  put("X.Tif", kTiffBig);
  put("y.bmp", "not a bmp");
  put("z.bmp", kBmp);
  put("photo.jpg", kJpeg);
  put("land.lan", kErdas);
  put("other.lan", "plain text");
  put("sun", kSun);
  put("map.svf", "svf");
  put("scene.tif", kTiff);
  put("notes.txt", "text");
  struct C {
    const char* name;
    int32_t code;
    const char* found;
  } cases[] = {
      {"x.tif", kImageTiff, "x.tif"},          // the extension alone decides
      {"X.Tif", kImageTiff, "X.Tif"},          // not by extension: by its magic
      {"y.bmp", -1, ""},                          // no magic, no probe
      {"z.bmp", kImageBmp, "z.bmp"},
      {"photo.jpg", kImageJfif, "photo.jpg"},
      {"land.lan", kImageErdas, "land.lan"},
      {"other.lan", -1, ""},
      {"sun", kImageSunRaster, "sun"},
      {"map.svf", kImageSvf, "map.svf"},
      {"scene", kImageTiff, "scene.tif"},      // a probe finds scene.tif
      {"notes.txt", -1, ""},
      {"missing", -1, ""},
  };
  for (const auto& c : cases) {
    // Starts as junk so that a failed identification has to clear it, not merely leave it alone.
    std::string found = "junk";
    int32_t code = 0;
    int32_t r = img_identify(at(c.name).c_str(), found, code);
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(r, c.code > 0 ? 1 : -1) << c.name;
    EXPECT_EQ(found, *c.found ? at(c.found) : "") << c.name;
  }
  // The retry in lower case (of the whole name: here a name relative to the directory).
  const fs::path here = fs::current_path();
  // at() gives a full path, and folding its case would change the directories too. From inside the
  // scratch directory the name is just SCENE, which becomes scene and then, with an extension
  // appended, scene.tif.
  fs::current_path(dir_);
  std::string found;
  int32_t code = 0;
  EXPECT_EQ(img_identify("SCENE", found, code), 1);
  EXPECT_EQ(code, kImageTiff);
  // The name went in relative but comes back as a full path with links resolved, hence the
  // canonical form.
  EXPECT_EQ(found, fs::canonical(at("scene.tif")).string());
  fs::current_path(here);
}

TEST_F(Imginf, GridsAndStacksComeFirst) {
  int32_t h = 0;
  const double box[4] = {0, 0, 10, 10};
  // The grid is created, written and closed before it is identified. These steps assert because
  // the later ones use the handle the first one returns.
  ASSERT_EQ(ggrcrtC(&h, at("depth").c_str(), 1, box, 10, 10), 0);
  const int32_t row[1] = {1};
  ASSERT_EQ(ggrwrtC(h, 1, 1, row, 1), 0);
  ASSERT_EQ(gclsvtC(h, 0), 0);
  fs::create_directories(at("stack"));
  // An empty stk.adf is enough: the directory counts as a grid though the stack lists no members.
  put("stack/stk.adf", "");
  for (const char* n : {"depth", "stack"}) {
    std::string found, type;
    int32_t code = 0;
    EXPECT_EQ(img_identify(at(n).c_str(), found, code), 1) << n;
    EXPECT_EQ(code, kImageGrid) << n;
    EXPECT_EQ(img_type_of(at(n).c_str(), type), 1);
    EXPECT_EQ(type, "GRID");
  }
}

TEST_F(Imginf, ImageTestAndTypeNames) {
  put("a.tif", kTiff);
  put("b.svf", "svf");
  Ftext<16> type;
  int32_t exists = 9;
  IMGEXI(Fstr(at("a.tif")), type, exists);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(type.str(), "TIFF");
  // The type is filled in even when exists is 0, so the two outputs have to be read together.
  IMGEXI(Fstr(at("b.svf")), type, exists);
  EXPECT_EQ(exists, 0) << "an SVF image is not reported as existing";
  EXPECT_EQ(type.str(), "SVF");
  IMGEXI(Fstr(at("none")), type, exists);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(type.str(), "UNKNOWN");
  // The slash and 130 letters make 131 characters, over the limit; -1 keeps this apart from the 0
  // of a name that is merely not found.
  IMGEXI(Fstr("/" + std::string(130, 'a')), type, exists);
  EXPECT_EQ(exists, -1) << "a name of 128 characters or more";
  std::string text;
  EXPECT_EQ(img_type_name(text, kImageNitf), 1);
  EXPECT_EQ(text, "NITF");
  EXPECT_EQ(img_type_name(text, 99), -1);
}

TEST_F(Imginf, GrassMapsByLocationMapsetAndName) {
  fs::create_directories(at("db/loc/PERMANENT/cell"));
  put("db/loc/PERMANENT/cell/elev", "cells");
  const std::string cell = fs::canonical(at("db/loc/PERMANENT/cell/elev")).string();
  const char* old = std::getenv("GISDBASE");
  // Copied at once, because setenv and unsetenv may invalidate the text getenv points to.
  // Afterwards old serves only to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  const fs::path here = fs::current_path();
  struct C {
    const char* gisdbase;  // "" unset; "db" the data base
    const char* cwd;
    const char* name;
    int32_t code;
  } cases[] = {
      {"db", "/", "loc:PERMANENT:elev", kImageGrass},
      {"db", "/", "loc:PERMANENT:none", -1},
      {"db", "/", "PERMANENT:elev", -1},
      {"", "db", "loc:PERMANENT:elev", kImageGrass},  // below the current directory
      {"", "/", "loc:PERMANENT:elev", -1},
  };
  // Each round sets both GISDBASE and the working directory, so no case depends on the one before.
  // Starting from "/" shows that a map was found through GISDBASE and not below the current
  // directory.
  for (const C& c : cases) {
    if (*c.gisdbase)
      setenv("GISDBASE", at(c.gisdbase).c_str(), 1);
    else
      unsetenv("GISDBASE");
    fs::current_path(*c.cwd == '/' ? fs::path("/") : fs::path(at(c.cwd)));
    std::string found;
    int32_t code = 0;
    EXPECT_EQ(img_identify(c.name, found, code), c.code > 0 ? 1 : -1) << c.name;
    EXPECT_EQ(code, c.code) << c.name << " with GISDBASE " << c.gisdbase;
    if (c.code > 0) {
      // Resolved before the working directory is switched back, since a relative name would
      // otherwise point elsewhere. Failing cases skip this, as canonical throws for a path that
      // does not exist.
      EXPECT_EQ(fs::canonical(found).string(), cell) << c.name;
    }
    fs::current_path(here);
  }
  if (old)
    setenv("GISDBASE", saved.c_str(), 1);
  else
    unsetenv("GISDBASE");
}

TEST_F(Imginf, AdrgNames) {
  put("ABCDEF01.IMG", "pixels");
  put("ABCDEF01.GEN", "");
  // Has no .GEN file beside it, so the .IMG extension alone must not be accepted.
  put("NOGEN001.IMG", "pixels");
  put("TESTPA01.CPH", "");
  put("ABCDEF01.OVR", "");
  fs::create_directories(at("ABCDEF01"));
  put("ABCDEF01/ABCDEF01.L01", "");
  // This file exists, yet its case expects -1: standing in a directory of the same name does not
  // make every .L extension valid.
  put("ABCDEF01/ABCDEF01.L99", "");
  put("lower01.img", "");
  put("lower01.gen", "");
  struct C {
    const char* name;
    int32_t code;
    const char* found;
  } cases[] = {
      {"ABCDEF01.IMG", kImageAdrg, "ABCDEF01.IMG"},   // beside its general information file
      {"NOGEN001.IMG", -1, ""},                       // without one
      {"TESTPA01.CPH", kImageAdrg, "TESTPA01.CPH"},
      {"ABCDEF01.OVR", kImageAdrg, "ABCDEF01.OVR"},
      {"ABCDEF01/ABCDEF01.L01", kImageAdrg, "ABCDEF01/ABCDEF01.L01"},  // named by its directory
      {"ABCDEF01/ABCDEF01.L99", -1, ""},
      {"lower01", kImageAdrg, "lower01.img"},          // probes: the image with ".img"
      {"TESTPA01", kImageAdrg, "TESTPA01.CPH"},
      {"ABCDEF01/ABCDEF01", kImageAdrg, "ABCDEF01/ABCDEF01.L01"},
  };
  for (const auto& c : cases) {
    std::string found;
    int32_t code = 0;
    EXPECT_EQ(img_identify(at(c.name).c_str(), found, code), c.code > 0 ? 1 : -1) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(found, *c.found ? at(c.found) : "") << c.name;
  }
}

}  // namespace
