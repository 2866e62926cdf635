// The projection library loaded when first needed: a clear message when it is missing or is
// not the library expected, every entry point bound when it is there, and the programs that
// start without it.
#include "projectsys/prjlib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "projectsys/prjcrs.h"

namespace {

TEST(PrjLib, RefusedLibraries) {
  struct Case {
    const char* soname;
    const char* says;
  };
  for (const Case c : {Case{"libmorvane-no-such-library.so.1", "cannot be loaded (is it installed?)"},
                       Case{"libm.so.6", "has no entry proj_"}}) {
    PrjLib lib;
    std::string why;
    EXPECT_FALSE(prj_lib_load(c.soname, lib, why)) << c.soname;
    EXPECT_NE(why.find(std::string("the shared library ") + c.soname), std::string::npos) << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_NE(why.find("coordinate systems cannot be made or read without it"), std::string::npos) << why;
    EXPECT_EQ(lib.proj_create, nullptr);
  }
}

TEST(PrjLib, InstalledLibraryServesTheDefinitions) {
  std::string why;
  const PrjLib* lib = prj_lib(&why);
  ASSERT_NE(lib, nullptr) << why;
  EXPECT_NE(lib->proj_prime_meridian_get_parameters, nullptr);
  ProjectionDefinition d;
  ASSERT_TRUE(prj_definition_of("EPSG:32633", d, why)) << why;
  PrjCrs crs;
  ASSERT_TRUE(prj_crs_of(d, crs, why)) << why;
  EXPECT_EQ(crs.epsg, 32633);
}

// The shell and a command start without the projection, GeoTIFF and TIFF libraries, and so
// without the network, security, database and codec libraries these bring.
TEST(PrjLib, ProgramsStartWithoutIt) {
  for (const char* program : {"zemexec", "tovran"}) {
    const std::string cmd = std::string("ldd ") + MORVANE_BIN_DIR + "/" + program + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ASSERT_EQ(::pclose(p), 0) << out;
    for (const char* lib : {"libproj.so", "libgeotiff.so", "libtiff.so", "libcurl", "libsqlite3.so", "libwebp.so"})
      EXPECT_EQ(out.find(lib), std::string::npos) << program << " loads " << lib << " at its start:\n" << out;
  }
}

}  // namespace
