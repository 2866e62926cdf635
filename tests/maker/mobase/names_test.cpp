// Name parts, installation directories under ZEMHOME, and file date words.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mobase/lun.h"
#include "mobase/maplib.h"
#include "mobase/names.h"
#include "mobase/textfn.h"

namespace {

namespace fs = std::filesystem;

TEST(MobaseNames, Parts) {
  struct Case {
    const char* name;
    const char* dir;
    const char* entry;
    const char* ext;
  };
  // The extension starts at the last dot of the entry. A dot in the directory does not count, as
  // in "dir.x/file", nor does one that begins the entry, as in ".profile". For "/tool" the
  // directory stays "/" and is not blank.
  const Case cases[] = {
      {"a/b/tool.qex", "a/b", "tool.qex", ".qex"},
      {"/tool", "/", "tool", ""},
      {"tool", "", "tool", ""},
      {"dir.x/file", "dir.x", "file", ""},
      {"sub/.profile", "sub", ".profile", ""},
      {"a.b.eqf", "", "a.b.eqf", ".eqf"},
  };
  for (const Case& c : cases) {
    Ftext<128> dir, entry;
    Ftext<32> ext;
    EDIR(Fstr(c.name), dir);
    EFILE(Fstr(c.name), entry);
    EEXTSN(Fstr(c.name), ext);
    EXPECT_EQ(dir.str(), c.dir) << c.name;
    EXPECT_EQ(entry.str(), c.entry) << c.name;
    EXPECT_EQ(ext.str(), c.ext) << c.name;
  }
}

TEST(MobaseNames, JoinAndSubstitute) {
  // Exactly one slash goes between the parts, an empty directory adds none, and an absolute second
  // name replaces the first.
  const char* joins[][3] = {{"/x", "y", "/x/y"}, {"/x/", "y", "/x/y"}, {"", "y", "y"}, {"/x", "/abs", "/abs"}};
  for (auto& j : joins) {
    Ftext<128> out;
    int32_t st = -9;
    EJOIN(Fstr(j[0]), Fstr(j[1]), out, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(out.str(), j[2]);
  }
  Ftext<8> small;
  int32_t st = 0;
  // "/long/dir/name" has 14 characters for a field of 8: the result is blank and the status -1,
  // never a shortened path.
  EJOIN(Fstr("/long/dir"), Fstr("name"), small, st);
  EXPECT_EQ(st, -1);
  EXPECT_TRUE(Fstr(small).blank());

  Ftext<128> out;
  // Each @PROG@ is replaced, also inside a longer part, and the program's name goes in as small
  // letters.
  ESUB(Fstr("/h/qex/atool/@PROG@/x@PROG@"), Fstr("TOVRAN"), out, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(out.str(), "/h/qex/atool/tovran/xtovran");
}

TEST(MobaseNames, InstallationKindsLieUnderZemhome) {
  const char* old = std::getenv("ZEMHOME");
  // Copied, because the text getenv points to may change once the variable is set; afterwards old
  // only tells whether there was a value.
  std::string saved = old ? old : "";
  ::setenv("ZEMHOME", "/opt/zem/./home/", 1);
  // The "." and the final slash of ZEMHOME must be gone from the results, while @PROG@ stays in
  // place for ESUB to fill in.
  const std::pair<int32_t, const char*> kinds[] = {
      {kNameStation, "/opt/zem/home/qex/station"},         {kNameTools, "/opt/zem/home/qex/atool"},
      {kNameProgramTools, "/opt/zem/home/qex/atool/@PROG@"}, {kNameStartup, "/opt/zem/home/qex/startup"},
      {kNameSiteStartup, "/opt/zem/home/qex/startup/site"},
  };
  for (const auto& [kind, want] : kinds) {
    Ftext<128> full;
    ANAME(Fstr(""), full, kind);
    EXPECT_EQ(full.str(), want) << kind;
  }
  Ftext<128> full;
  ANAME(Fstr("s.qex"), full, kNameStation);
  EXPECT_EQ(full.str(), "/opt/zem/home/qex/station/s.qex");
  // Without ZEMHOME: the tree "zemhome" beside the programs' directory (ZEMBIN), when there is one.
  ::unsetenv("ZEMHOME");
  const char* old_bin = std::getenv("ZEMBIN");
  const std::string saved_bin = old_bin ? old_bin : "";
  // The process number keeps test runs at the same time from sharing a tree.
  fs::path tree = fs::temp_directory_path() / ("mobase_tree_" + std::to_string(::getpid()));
  fs::create_directories(tree / "bin");
  ::setenv("ZEMBIN", (tree / "bin").c_str(), 1);
  // Only "bin" exists so far, so the name has to be blank; once "zemhome" stands beside it, the
  // same call finds it.
  ANAME(Fstr(""), full, kNameStartup);
  EXPECT_TRUE(Fstr(full).blank());
  fs::create_directories(tree / "zemhome");
  ANAME(Fstr(""), full, kNameStartup);
  EXPECT_EQ(full.str(), (tree / "zemhome/qex/startup").string());
  fs::remove_all(tree);
  if (old_bin) ::setenv("ZEMBIN", saved_bin.c_str(), 1);
  else ::unsetenv("ZEMBIN");
  // If ZEMHOME had no value before, nothing is left to do, as it has already been unset above.
  if (old) ::setenv("ZEMHOME", saved.c_str(), 1);
}

TEST(MobaseNames, DateWordChangesOnEveryRewrite) {
  fs::path file = fs::temp_directory_path() / ("mobase_statf_" + std::to_string(::getpid()));
  std::ofstream(file) << "one\n";
  int32_t d1 = 0, d2 = 0, d3 = 0, st = -1;
  STATF(Fstr(file.string()), d1, st);
  EXPECT_EQ(st, 0);
  STATF(Fstr(file.string()), d2, st);
  EXPECT_EQ(d1, d2);
  // The same size, rewritten at once: within one tick of the file-system clock.
  std::ofstream(file) << "two\n";
  // Both texts have 4 bytes, so the size cannot tell them apart and the date word itself has to
  // differ.
  STATF(Fstr(file.string()), d3, st);
  EXPECT_NE(d1, d3);
  fs::remove(file);
  STATF(Fstr(file.string()), d3, st);
  EXPECT_EQ(st, -1);
}

TEST(MobaseNames, NulTerminatedJoinAndEnvironment) {
  char out[24];
  EXPECT_EQ(ejoinC("/db/loc", "PERMANENT", out, sizeof out), 0);
  EXPECT_STREQ(out, "/db/loc/PERMANENT");
  EXPECT_EQ(ejoinC("", "name", out, sizeof out), 0);
  EXPECT_STREQ(out, "name");
  EXPECT_EQ(ejoinC("/dir", "/abs", out, sizeof out), 0);
  EXPECT_STREQ(out, "/abs");
  // The joined name would have 29 characters. On failure the buffer holds an empty string, not
  // part of the name.
  EXPECT_EQ(ejoinC("/a/much/longer/directory", "name", out, sizeof out), -1) << "24 bytes hold 23 characters";
  EXPECT_STREQ(out, "");
  // "/a/b" needs 4 characters and the closing NUL, so a size of 5 just suffices and 4 does not.
  EXPECT_EQ(ejoinC("/a", "b", out, 5), 0);
  EXPECT_STREQ(out, "/a/b");
  EXPECT_EQ(ejoinC("/a", "b", out, 4), -1);
  ::setenv("MOBASE_TEST_VELK", "", 1);
  ASSERT_NE(VELK_getenv("MOBASE_TEST_VELK"), nullptr) << "set to nothing is set";
  EXPECT_STREQ(VELK_getenv("MOBASE_TEST_VELK"), "");
  ::unsetenv("MOBASE_TEST_VELK");
  EXPECT_EQ(VELK_getenv("MOBASE_TEST_VELK"), nullptr);
  EXPECT_EQ(VELK_getenv(nullptr), nullptr);
}

TEST(MobaseNames, MapLibraryPathsAndHistoryNames) {
  const char* old = std::getenv("ZEMHOME");
  const std::string saved = old ? old : "";
  ::setenv("ZEMHOME", "/opt/Zem", 1);
  struct Case {
    const char *library, *name;
    int32_t kind;
    const char* path;
  } cases[] = {
      {" ", " ", 101, "/opt/Zem/maplib/qiro"},
      {"/maps/North", " ", 1, "/maps/North/qiro"},
      {"/maps/North", " ", 2, "/maps/North/index"},
      {"/maps/North", "Roads", 0, "/maps/North/roads"},
      {"/maps/North/", "roads", 0, "/maps/North/roads"},
      {" ", "roads", 0, ""},
      {"/maps/North", " ", 0, ""},
      {" ", " ", 1, ""},
      {"/maps/North", "roads", 3, ""},
  };
  // Kind 101 builds on ZEMHOME and needs no library, while kinds 0, 1 and 2 do. Kind 0 also needs
  // a name, which is put in small letters while the library's own case is kept. A missing part or
  // an unknown kind gives a blank path.
  for (const Case& c : cases) {
    Ftext<64> path("x");
    MLNAME(Fstr(c.library), Fstr(c.name), c.kind, path);
    EXPECT_EQ(path.str(), c.path) << c.library << " " << c.name << " " << c.kind;
    // The form for C strings must give the same path, and -1 where the path is blank.
    char out[64];
    EXPECT_EQ(mlnameC(Fstr(c.library).str().c_str(), Fstr(c.name).str().c_str(), c.kind, out, sizeof out),
              *c.path ? 0 : -1);
    EXPECT_STREQ(out, c.path);
  }
  // "/maps/North/qiro" has 16 characters and does not fit into 8.
  Ftext<8> small("x");
  MLNAME(Fstr("/maps/North"), Fstr(" "), 1, small);
  EXPECT_TRUE(small.f().blank());
  if (old) ::setenv("ZEMHOME", saved.c_str(), 1);
  else ::unsetenv("ZEMHOME");
  // History names keep the name's case; one that does not fit is blank.
  const std::pair<const char*, const char*> names[] = {{"ROADS", "ROADS_H"}, {"roads", "roads_h"}, {"Rd2", "Rd2_h"},
                                                       {"ABCDEFGHIJKLMNOP", ""}, {" ", ""}};
  // "_H" follows a name in capitals, "_h" one with small letters. A name of 16 characters would
  // need 18 with its ending, more than the field holds.
  for (const auto& [name, history] : names) {
    Ftext<16> field(name);
    // The same field is input and output, so the name must still be right when its own storage is
    // written over.
    HSTNAM_F(field, field);
    EXPECT_EQ(field.str(), history) << name;
  }
  Ftext<16> out;
  // Expects the path back unchanged, its blank included; the in-place form below must likewise
  // leave the array as it was.
  UNIX2WIN(Fstr("/a/b c"), out);
  EXPECT_EQ(out.str(), "/a/b c");
  char path[] = "/a/b";
  ConvertUNIX2WINPath(path, sizeof path);
  EXPECT_STREQ(path, "/a/b");
}

}  // namespace
