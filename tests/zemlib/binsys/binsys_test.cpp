// Spatial index existence test on a hand-made coverage with some index files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "binsys/binsys.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "zemfix/zemfix.h"

namespace {

// The coverage and its index files are made once for the whole suite, which is why the paths are
// static. The tests only read them, so their order does not matter.
class Binsys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/binsys_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    zemfix::build(zemfix::parse("coverage roads\n  arc 1\n    0 0, 1 1\nend\n", "binsys fixture"), dir_);
    cover_ = dir_ + "/roads";
    // Index files of the arcs and of the annotation sub-class STREETS, as record files.
    for (auto [kind, word] : {std::pair<int32_t, const char*>{47, ""}, {49, "streets"}}) {
      // The arc index belongs to the coverage as a whole and gets its name from ANAME; the
      // annotation index belongs to one sub-class, so FNAME needs that word too.
      Ftext<128> name;
      if (kind == 47)
        ANAME(Fstr(cover_), name, kind);
      else
        FNAME(Fstr(cover_), Fstr(word), name, kind);
      int32_t unit = 0, st = 0;
      VCREAT(unit, name, 0, 0, 0, 0, 0, st);
      ASSERT_EQ(st, 0) << name.str();
      const int32_t w[1] = {1};
      VWRITE(unit, 1, w, 1);
      VCLOSE(unit);
    }
    // A file where the polygon index would be that is not a record file.
    Ftext<128> pbx;
    ANAME(Fstr(cover_), pbx, 48);
    // The name is the right one but the content is not, so a test that looked only for the file's
    // presence would wrongly report a polygon index.
    std::ofstream(pbx.str()) << "not an index\n";
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  static std::string dir_, cover_;
};
std::string Binsys::dir_, Binsys::cover_;

TEST_F(Binsys, KindsOfACoverage) {
  // Kind 2 finds the file made as 47 and kind 4 the one made as 49, whatever the case of the
  // sub-class word. Kind 3 gives 0 with status 0, as its file is no record file. Kinds 0 and 6 are
  // out of range and give status -2.
  struct Case {
    int32_t kind;
    const char* word;
    int32_t exists, status;
  } cases[] = {{1, " ", 0, 0}, {2, " ", 1, 0}, {3, " ", 0, 0},  {4, "STREETS", 1, 0}, {4, "rivers", 0, 0},
               {4, " ", 0, 0}, {5, "streets", 0, 0}, {0, " ", 0, -2}, {6, " ", 0, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The value -5 is no valid result, so an output that was left unset shows up.
    int32_t exists = -5, status = -5;
    BINEX2(Fstr(cover_), Fstr(c.word), c.kind, exists, status);
    EXPECT_EQ(exists, c.exists);
    EXPECT_EQ(status, c.status);
  }
  int32_t exists = -5, status = -5;
  BINEXI(Fstr(cover_), 2, exists, status);
  EXPECT_EQ(exists, 1);
  BINEXI(Fstr(cover_), 4, exists, status);  // the unnamed annotation sub-class
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(status, 0);
}

TEST_F(Binsys, MissingCoverage) {
  int32_t exists = -5, status = 0;
  const std::string missing = dir_ + "/nowhere";
  BINEXI(Fstr(missing), 2, exists, status);
  EXPECT_EQ(status, -1);
  // With a missing coverage the routine leaves exists untouched, so a caller must look at status
  // first.
  EXPECT_EQ(exists, -5);
  Ftext<512> last;
  int32_t n = 0;
  MESLST(last, n);
  EXPECT_EQ(last.str(), "Coverage " + missing + " does not exist.");
}

TEST(BinsysIndexNames, FollowTheConvention) {
  char tmpl[] = "/tmp/binsys_names.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string d = tmpl;
  std::filesystem::create_directories(d + "/old");
  // An empty file named tic is enough to make this directory count as the old convention; "new" is
  // not created at all and gets the new names.
  std::ofstream(d + "/old/tic") << "";
  Ftext<128> full;
  ANAME(Fstr(d + "/Old"), full, 46);
  // Only the last part of the path is put in small letters. The directory above must come back
  // unchanged, and the suffix from mkdtemp may contain capitals.
  EXPECT_EQ(full.str(), d + "/old/lbx");
  FNAME(Fstr(d + "/old"), Fstr("Streets"), full, 93);
  EXPECT_EQ(full.str(), d + "/old/streetsrbx");
  ANAME(Fstr(d + "/new"), full, 48);
  EXPECT_EQ(full.str(), d + "/new/pbx.adf");
  FNAME(Fstr(d + "/new"), Fstr("streets"), full, 49);
  EXPECT_EQ(full.str(), d + "/new/streets.tbx");
  // A blank sub-class gives the plain name with .adf, where a named one gives its own name with
  // .tbx.
  FNAME(Fstr(d + "/new"), Fstr(" "), full, 49);
  EXPECT_EQ(full.str(), d + "/new/tbx.adf");
  std::filesystem::remove_all(d);
}

}  // namespace
