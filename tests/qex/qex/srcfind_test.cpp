// Finding files along the search paths, and replacing a search path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "raw_fixture.h"

namespace {

using namespace qex;

// The helpers cut the test directory off the front of what they return, so that expectations can
// be written as short relative names. A name from elsewhere is returned in full and so fails the
// comparison visibly.
class QexSrcFind : public qextest::RawTest {
 protected:
  std::string find(const std::string& name, int32_t type) {
    char buf[128];
    SRCFND(Fstr(buf), Fstr(name), type);
    // The result is read back as a fixed field and trimmed. "Not found" therefore arrives as an
    // empty string.
    std::string r(Fstr(buf).trim());
    std::string prefix = dir().string() + "/";
    return r.rfind(prefix, 0) == 0 ? r.substr(prefix.size()) : r;
  }
  std::vector<std::string> path(int32_t type) {
    std::vector<std::string> out;
    // File types count from 1 and the array of paths from 0.
    const SearchPath& p = core().src.paths[static_cast<size_t>(type - 1)];
    std::string prefix = dir().string() + "/";
    for (int32_t i = 0; i < p.count; ++i) {
      std::string d(strview(p.dir[static_cast<size_t>(i)]));
      out.push_back(d.rfind(prefix, 0) == 0 ? d.substr(prefix.size()) : d);
    }
    return out;
  }
  int32_t set_path(int32_t type, const std::string& list) {
    int32_t st = 0;
    SRCPTH(type, Fstr(list), st);
    return st;
  }
};

TEST_F(QexSrcFind, CandidateOrder) {
  // Several names exist in more than one place on purpose, since a row proves the order only if a
  // later candidate is there to be passed over. For example, demo.qex is in both p1 and p2.
  for (const char* f : {"p1/demo.qex", "p2/demo.qex", "p2/only.qex", "p1/enc.qex", "p1/enc.eqf", "p2/plain",
                        "p1/x.y", "p1/x.y.qex", "here.qex", "p2/here.qex", "p1/m.menu", "p1/m.emf", "p1/i.icon",
                        "p1/i.eqf", "home/qex/atool/tovran/tool.qex", "home/qex/atool/tovran/tool.eqf",
                        "home/qex/atool/common.qex", "home/qex/startup/TOVRAN.QEX", "TOVRAN.QEX",
                        "home/qex/startup/site/SITE.QEX", "home/qex/startup/SITE.QEX", "p1/tool.qex"})
    write(f, "x\n");
  mkdir("p1/sub.qex");  // a directory is no file to run
  write("p2/sub.qex", "x\n");
  // The program's name takes the place of @PROG@ in a tool directory, in lower case: TOVRAN leads
  // to atool/tovran.
  core().line.program.f().set("TOVRAN");
  ASSERT_EQ(set_path(1, "p1 p2"), 0);
  ASSERT_EQ(set_path(2, "p1"), 0);
  ASSERT_EQ(set_path(3, "p1"), 0);
  // An empty list still leaves the installation's own start-up directories in place, as the check
  // of path 4 at the end shows.
  ASSERT_EQ(set_path(4, ""), 0);
  struct Case {
    const char* name;
    int32_t type;
    const char* want;
  };
  const Case cases[] = {
      {"demo", 1, "p1/demo.qex"},                    // an earlier directory wins
      {"only", 1, "p2/only.qex"},
      {"enc", 1, "p1/enc.eqf"},                      // the encoded variant first
      {"plain", 1, "p2/plain"},                      // then the name itself
      {"x.y", 1, "p1/x.y"},                          // a name with an extension is taken as it is
      {"demo.qex", 1, "p1/demo.qex"},
      {"here", 1, "here.qex"},                       // the current directory before the path
      {"sub", 1, "p2/sub.qex"},
      {"missing", 1, ""},
      {"m", 2, "p1/m.emf"},
      {"i", 5, "p1/i.icon"},                         // icons: ".icon" only
      {"tool", 3, "p1/tool.qex"},                    // user directories before the installation's
      {"common", 3, "home/qex/atool/common.qex"},
      {"here", 3, ""},                               // tools: not the current directory
      {"TOVRAN.QEX", 4, "home/qex/startup/TOVRAN.QEX"},  // start-up macros: never the current directory
      {"SITE.QEX", 4, "home/qex/startup/site/SITE.QEX"},
      {"tovran.qex", 4, ""},                         // names are used as given
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.name, c.type), c.want) << c.name << " " << c.type;
  // Without the user directory the program's own tool directory comes first.
  ASSERT_EQ(set_path(3, ""), 0);
  // With p1 gone, the search reaches the program's directory before the common one, and there too
  // the encoded variant comes before tool.qex.
  EXPECT_EQ(find("tool", 3), "home/qex/atool/tovran/tool.eqf");
  // The stored path keeps the marker. It is replaced only when a file is looked up, so the path
  // still fits if the program's name changes.
  EXPECT_EQ(path(3), (std::vector<std::string>{"home/qex/atool/@PROG@", "home/qex/atool"}));
  EXPECT_EQ(path(4), (std::vector<std::string>{"home/qex/startup/site", "home/qex/startup"}));
}

TEST_F(QexSrcFind, PathReplacement) {
  for (const char* d : {"a", "b", "c"}) mkdir(d);
  ASSERT_EQ(set_path(1, "a b"), 0);
  testing::internal::CaptureStdout();
  // Commas and blanks both separate. The second a and ./c repeat directories already taken and are
  // dropped, and missing only brings a warning, so a, c and b remain and the status is 0.
  EXPECT_EQ(set_path(1, "a, c a ./c missing b"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(path(1), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(out, "QEX WARNING - Directory missing does not exist\n");
  std::string words;
  // The words are counted before repeats are dropped: 31 times the same directory is refused, and
  // the old path stays. Thirty are accepted and shrink to a single entry.
  for (int i = 1; i <= 31; ++i) words += "a ";
  EXPECT_EQ(set_path(1, words), -1);
  EXPECT_EQ(path(1), (std::vector<std::string>{"a", "c", "b"}));
  std::string thirty;
  for (int i = 1; i <= 30; ++i) thirty += "b ";
  EXPECT_EQ(set_path(1, thirty), 0);
  EXPECT_EQ(path(1), (std::vector<std::string>{"b"}));
  // Tool directories are checked with the program's name in place of the marker.
  mkdir("t/tovran");
  core().line.program.f().set("TOVRAN");
  EXPECT_EQ(set_path(3, "t/@PROG@"), 0);
  EXPECT_EQ(path(3), (std::vector<std::string>{"t/@PROG@", "home/qex/atool/@PROG@", "home/qex/atool"}));
  // Without ZEMHOME the installation beside the programs' directory serves; without one
  // there are no installation directories.
  ::unsetenv("ZEMHOME");
  const char* old_bin = std::getenv("ZEMBIN");
  // The value is copied because the pointer from getenv may no longer hold it after setenv. At the
  // end the pointer is only tested for null, and the copy is what gets restored.
  const std::string saved_bin = old_bin ? old_bin : "";
  mkdir("tree");
  mkdir("tree/bin");
  ::setenv("ZEMBIN", "tree/bin", 1);
  // At this point tree has a bin directory but no zemhome beside it, so the path comes out empty.
  // The same call finds directories once they have been made below.
  EXPECT_EQ(set_path(4, ""), 0);
  EXPECT_TRUE(path(4).empty());
  mkdir("tree/zemhome");
  mkdir("tree/zemhome/qex");
  mkdir("tree/zemhome/qex/startup");
  EXPECT_EQ(set_path(4, ""), 0);
  // This check has to stop the test, since the loop after it would pass on an empty path without
  // checking anything.
  ASSERT_FALSE(path(4).empty());
  for (const std::string& p : path(4)) EXPECT_NE(p.find("tree/zemhome/qex/startup"), std::string::npos) << p;
  if (old_bin) ::setenv("ZEMBIN", saved_bin.c_str(), 1);
  else ::unsetenv("ZEMBIN");
}

TEST_F(QexSrcFind, ExtensionsByFileType) {
  // The negative types are the encoded variants: the search test finds .eqf for macros and .emf
  // for menus.
  const std::pair<int32_t, const char*> table[] = {{-2, ".emf"}, {-1, ".eqf"}, {1, ".qex"}, {2, ".menu"},
                                                   {3, ".exe"},  {4, ".wat"},  {5, ".icon"}};
  for (const auto& [type, ext] : table) {
    char buf[8];
    QEXREX(Fstr(buf), type);
    EXPECT_EQ(Fstr(buf).str(), ext);
  }
  // The 12 characters hold "tool.wat" but not "longername.qex", which needs 14. In that case the
  // name is left as it was, without a partial extension.
  char name[12];
  Fstr(name).set("tool");
  SRCADX(Fstr(name), 4);
  EXPECT_EQ(Fstr(name).str(), "tool.wat");
  Fstr(name).set("longername");
  SRCADX(Fstr(name), 1);
  EXPECT_EQ(Fstr(name).str(), "longername");
  // The comma expression redirects the messages inside the child process, just before the call
  // that ends it.
  EXPECT_EXIT((qextest::to_stderr(), QEXREX(Fstr(name), 6)), testing::ExitedWithCode(1), "Invalid FILTYP \\(QEXREX\\)");
  EXPECT_EXIT((qextest::to_stderr(), SRCFND(Fstr(name), Fstr("x"), 6)), testing::ExitedWithCode(1),
              "Invalid type \\(SRCFND\\)");
  int32_t st = 0;
  // Type 5 can be looked up, as the icon row above shows, but it has no path of its own to set, so
  // SRCPTH stops at 4.
  EXPECT_EXIT((qextest::to_stderr(), SRCPTH(5, Fstr(""), st)), testing::ExitedWithCode(1), "Invalid TYPE \\(SRCPTH\\)");
}

}  // namespace
