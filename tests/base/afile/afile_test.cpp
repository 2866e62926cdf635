// Text files on logical units.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "afile/afile.h"
#include "mobase/lun.h"

namespace {

class AfileUnits : public ::testing::Test {
 protected:
  std::string dir;
  int32_t open_before = 0;
  void SetUp() override {
    char tmpl[] = "/tmp/morvane-afile-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    open_before = OPENFILES();
  }
  void TearDown() override {
    // Every unit taken by a test has been given back, and the table of open files is as it was.
    EXPECT_EQ(OPENFILES(), open_before);
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  static std::string read(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return "<missing>";
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void write(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static void line(int32_t unit, const std::string& text) {
    int32_t st = -1;
    MWRITA(unit, Fstr(text), static_cast<int32_t>(text.size()), st);
    EXPECT_EQ(st, 0);
  }
  // The unit the next open would take, given back at once.
  static int32_t next_unit() {
    int32_t u = -1;
    LUNGET(u);
    LUNGIV(u);
    return u;
  }
};

TEST_F(AfileUnits, CreateReplacesAnExistingFile) {
  write(path("out.txt"), "old line\nanother\n");
  int32_t unit = 0, st = -1;
  ACREAT(unit, Fstr(path("out.txt")), st);
  ASSERT_EQ(st, 0);
  line(unit, "new");
  ACLOSE(unit);
  EXPECT_EQ(read(path("out.txt")), "new\n");
}

TEST_F(AfileUnits, AppendFollowsTheLastLine) {
  struct {
    const char* before;
    const char* after;
  } cases[] = {{"a\nb\n", "a\nb\nc\n"}, {"", "c\n"}, {"x\n", "x\nc\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    write(path("log.txt"), c.before);
    int32_t unit = 0, st = -1;
    AAPPEN(unit, Fstr(path("log.txt")), st);
    ASSERT_EQ(st, 0);
    line(unit, "c");
    ACLOSE(unit);
    EXPECT_EQ(read(path("log.txt")), c.after);
  }
}

TEST_F(AfileUnits, OpenReadsFromTheFirstLine) {
  write(path("in.txt"), "first\r\nsecond\n");
  int32_t unit = 0, st = -1, length = 0;
  AOPEN(unit, Fstr(path("in.txt")), st);
  ASSERT_EQ(st, 0);
  Ftext<20> text;
  MREADA(unit, text, length, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(text.str(), "first");
  ACLOSE(unit);
  EXPECT_EQ(read(path("in.txt")), "first\r\nsecond\n");
}

// Refusals take no unit and leave nothing open.
TEST_F(AfileUnits, RefusalsTakeNoUnit) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  using Opener = void (*)(int32_t&, Fstr, int32_t&);
  struct {
    const char* label;
    Opener open;
    std::string name;
  } cases[] = {
      {"open directory", AOPEN, path("sub")},   {"open missing", AOPEN, path("none.txt")},
      {"open blank", AOPEN, ""},                {"create directory", ACREAT, path("sub")},
      {"create blank", ACREAT, "   "},          {"create in missing dir", ACREAT, path("no/x.txt")},
      {"append directory", AAPPEN, path("sub")}, {"append missing", AAPPEN, path("none.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    int32_t before = next_unit();
    int32_t unit = 0, st = 0;
    c.open(unit, Fstr(c.name), st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(next_unit(), before);
  }
  // An append never creates the file.
  EXPECT_FALSE(std::ifstream(path("none.txt")).good());
}

// A symbolic link planted under the name is not followed: its target stays as it was.
TEST_F(AfileUnits, CreateDoesNotFollowALink) {
  write(path("target.txt"), "precious\n");
  ASSERT_EQ(::symlink(path("target.txt").c_str(), path("link.txt").c_str()), 0);
  int32_t unit = 0, st = 0;
  ACREAT(unit, Fstr(path("link.txt")), st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(read(path("target.txt")), "precious\n");
}

// Names are used as given: a mixed-case name keeps its case on a case-sensitive system.
TEST_F(AfileUnits, NamesKeepTheirCase) {
  ASSERT_EQ(::mkdir(path("Data").c_str(), 0755), 0);
  int32_t unit = 0, st = -1;
  ACREAT(unit, Fstr(path("Data/Out.TXT")), st);
  ASSERT_EQ(st, 0);
  line(unit, "v");
  ACLOSE(unit);
  EXPECT_EQ(read(path("Data/Out.TXT")), "v\n");
  EXPECT_EQ(read(path("data/out.txt")), "<missing>");
  // A relative name is taken in the current directory.
  ASSERT_EQ(::chdir(path("Data").c_str()), 0);
  AOPEN(unit, "Out.TXT", st);
  EXPECT_EQ(st, 0);
  if (st == 0) ACLOSE(unit);
  ASSERT_EQ(::chdir("/"), 0);
}

// The table of open files follows each file from open to close.
TEST_F(AfileUnits, OpenFilesAreReported) {
  write(path("a.txt"), "a\n");
  int32_t u1 = 0, u2 = 0, st = -1;
  AOPEN(u1, Fstr(path("a.txt")), st);
  ASSERT_EQ(st, 0);
  ACREAT(u2, Fstr(path("b.txt")), st);
  ASSERT_EQ(st, 0);
  EXPECT_NE(u1, u2);
  EXPECT_EQ(OPENFILES(), open_before + 2);
  ACLOSE(u1);
  EXPECT_EQ(OPENFILES(), open_before + 1);
  ACLOSE(u2);
}

// Integer fields right-justified in their widths ("*" for a value too wide), then the text.
TEST_F(AfileUnits, FormattedLineOfIntegerFieldsAndText) {
  int32_t unit = 0, st = 1;
  ACREAT(unit, path("log"), st);
  ASSERT_EQ(st, 0);
  const int32_t widths[5] = {8, 4, 4, 6, 6};
  const int32_t line1[5] = {20240131, 905, 0, 0, 0};
  AWRINT(unit, 5, widths, line1, Fstr("externalall   "), 11, st);
  EXPECT_EQ(st, 0);
  const int32_t line2[5] = {123456789, -1, 12345, 0, 7};
  AWRINT(unit, 5, widths, line2, Fstr("x"), 0, st);
  EXPECT_EQ(st, 0);
  ACLOSE(unit);
  EXPECT_EQ(read(path("log")), "20240131 905   0     0     0externalall\n********  -1****     0     7\n");
}

}  // namespace
