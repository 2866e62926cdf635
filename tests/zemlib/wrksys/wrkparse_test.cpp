// Qualified table names: placing them (WRKPARSE_F, the feature library's slot 1), splitting and
// building them, the registered library list, and tables opened through the feature library by
// such names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "klhome.h"
#include "mobase/slots.h"
#include "mofeat/feat.h"
#include "mofeat/qiro.h"
#include "mofeat/wrk.h"
#include "wrksys/wrkparse.h"

namespace {

// Checks how table names of the form database@library@table are placed in a directory, split,
// rebuilt and opened. Placing works on the directory tree of the fixture's home; parts left out of
// a name come from a list of registered libraries that outlives a single test, so the fixture
// empties it afterwards. The last test installs the placing routine in the feature library's slot
// 1 and clears the slot at its end. Outputs often start with a value no row expects, so a routine
// that fails to set them is caught.
struct Parsed {
  int32_t status;
  std::string dir, owner, table, database, library, subdir;
};

// Places one name and gathers the seven results for comparison. The status starts at 99, which no
// row expects, so a call that leaves it unset cannot pass.
Parsed parse(const std::string& name) {
  Ftext<256> dir, table, subdir;
  Ftext<32> owner, database, library;
  int32_t status = 99;
  WRKPARSE_F(Fstr(name), dir, owner, table, database, library, subdir, status);
  return {status, dir.str(), owner.str(), table.str(), database.str(), library.str(), subdir.str()};
}

struct QualifiedNameTest : ::testing::Test {
  klhome::Home home;
  // The tables directory of a library; its numbered sub-directories hold the directories with the
  // tables.
  std::string tables(const std::string& lib) const { return home.location + "/" + lib + "/qirotabs"; }
  // Two empty names remove all entries. Without this, an entry from one test would complete names
  // that a later test expects to be refused.
  void TearDown() override { wrk_remove_library("", ""); }
};

// The list is empty here, so a name must give its own database. Table, database and library come
// back in upper case, while the owner keeps its case: QIRO!Zem!signals gives owner Zem and table
// SIGNALS. An empty directory or owner part falls back to qiro and zem.
TEST_F(QualifiedNameTest, PlacedInTheSubDirectoryHoldingTheTable) {
  // With an empty library part, as in atlas@@owners, tables are sought in the directory beside the
  // libraries, here called level.
  const std::string north = tables("north"), level = home.location + "/kelvarn/qirotabs";
  struct Case {
    const char* name;
    Parsed want;
  } cases[] = {
      {"ATLAS@NORTH@STREETS", {0, north + "/1/qiro", "zem", "STREETS", "ATLAS", "NORTH", "1"}},
      {"atlas@north@streets", {0, north + "/1/qiro", "zem", "STREETS", "ATLAS", "NORTH", "1"}},
      // Not there yet: the place of new tables, sub-directory 1.
      {"atlas@north@ROADS", {0, north + "/1/qiro", "zem", "ROADS", "ATLAS", "NORTH", "1"}},
      // Held by two sub-directories: the first in byte order of their names.
      {"atlas@north@bridges", {0, north + "/2/qiro", "zem", "BRIDGES", "ATLAS", "NORTH", "2"}},
      {"atlas@north@signals", {0, north + "/3/qiro", "zem", "SIGNALS", "ATLAS", "NORTH", "3"}},
      {"atlas@north@qiro!zem!bridges", {0, north + "/2/qiro", "zem", "BRIDGES", "ATLAS", "NORTH", "2"}},
      {"atlas@north@QIRO!Zem!signals", {0, north + "/3/qiro", "Zem", "SIGNALS", "ATLAS", "NORTH", "3"}},
      {"atlas@north@qiro:zem:signals", {0, north + "/3/qiro", "zem", "SIGNALS", "ATLAS", "NORTH", "3"}},
      {"atlas@north@!!signals", {0, north + "/3/qiro", "zem", "SIGNALS", "ATLAS", "NORTH", "3"}},
      {"atlas@north@other!zem!streets", {0, north + "/1/other", "zem", "STREETS", "ATLAS", "NORTH", "1"}},
      {"atlas@@owners", {0, level + "/1/qiro", "zem", "OWNERS", "ATLAS", "", "1"}},
      {"atlas@north@x!y", {-1}},
      {"a@b@c@d", {-1}},
      {"@@t", {-1}},
      {"north@streets", {-1}},
      {"@streets", {-1}},
      {"streets", {-1}},
      {"atlas@north@dir!owner!", {-1}},
      {"atlas@north@", {-1}},
      {"nowhere@north@streets", {-1}},
      {"atlas@east@streets", {-1}},  // no tables directory
      {"atlas@north@../../x!o!t", {-1}},
      {"atlas@north@qiro!../o!t", {-1}},
      {"atlas@north@qiro!o!a/b", {-1}},
      {"atlas@../north@streets", {-1}},
      {"../atlas@north@streets", {-1}},
      {"atlas@north@qiro!o!t\x01", {-1}},
      {"atlas@nor\\th@streets", {-1}},
  };
  // Rows written as {-1} leave their strings empty, so this loop also requires blank fields for a
  // refused name.
  for (const Case& c : cases) {
    const Parsed p = parse(c.name);
    EXPECT_EQ(p.status, c.want.status) << c.name;
    EXPECT_EQ(p.dir, c.want.dir) << c.name;
    EXPECT_EQ(p.owner, c.want.owner) << c.name;
    EXPECT_EQ(p.table, c.want.table) << c.name;
    EXPECT_EQ(p.database, c.want.database) << c.name;
    EXPECT_EQ(p.library, c.want.library) << c.name;
    EXPECT_EQ(p.subdir, c.want.subdir) << c.name;
  }
  // The prefix takes 12 characters, so 244 more make the 256 that are refused.
  EXPECT_EQ(parse("atlas@north@" + std::string(244, 't')).status, -1);  // 256 characters
  // A result that does not fit its field: -1, every field blank.
  Ftext<256> table, subdir;
  Ftext<32> owner, database, library;
  // The path ends in /north/qirotabs/1/qiro, which alone is longer than 8 characters. The x shows
  // that the field is cleared rather than left as it was.
  Ftext<8> dir("x");
  int32_t status = 0;
  WRKPARSE_F(Fstr("atlas@north@streets"), dir, owner, table, database, library, subdir, status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(dir.f().blank() && table.f().blank() && database.f().blank());
}

// Runs the same kinds of name against a list of one entry and then of two, because the number of
// entries decides whether a missing part can be filled in.
TEST_F(QualifiedNameTest, LeftOutPartsComeFromTheRegisteredList) {
  const std::string north = tables("north"), south = tables("south");
  const std::string level = home.location + "/kelvarn/qirotabs/1/qiro";
  struct Case {
    const char* name;
    int32_t status;
    std::string dir, database, library;
  };
  // One entry: it completes every form.
  ASSERT_EQ(wrk_add_library("atlas", "north"), 0);
  // The number of @ signs matters: @@streets takes both database and library from the entry, while
  // @owners takes the database and keeps an empty library, which leads to the level directory.
  const Case one[] = {
      {"@@streets", 0, north + "/1/qiro", "ATLAS", "NORTH"},
      {"@north@streets", 0, north + "/1/qiro", "ATLAS", "NORTH"},
      {"north@streets", 0, north + "/1/qiro", "ATLAS", "NORTH"},
      {"@south@bridges", 0, south + "/2/qiro", "ATLAS", "SOUTH"},  // not listed: the only entry
      {"@owners", 0, level, "ATLAS", ""},
  };
  for (const Case& c : one) {
    const Parsed p = parse(c.name);
    EXPECT_EQ(p.status, c.status) << c.name;
    EXPECT_EQ(p.dir, c.dir) << c.name;
    EXPECT_EQ(p.database, c.database) << c.name;
    EXPECT_EQ(p.library, c.library) << c.name;
  }
  // Two entries: only a library names one.
  ASSERT_EQ(wrk_add_library("ATLAS", "SOUTH"), 0);
  // Both entries have database ATLAS, yet @owners is refused: the sole-entry rule no longer
  // applies, even where the entries agree. The library east is in neither entry, so it gives no
  // database.
  const Case two[] = {
      {"@@streets", -1, "", "", ""},
      {"@owners", -1, "", "", ""},
      {"@south@bridges", 0, south + "/2/qiro", "ATLAS", "SOUTH"},
      {"north@streets", 0, north + "/1/qiro", "ATLAS", "NORTH"},
      {"east@streets", -1, "", "", ""},
  };
  for (const Case& c : two) {
    const Parsed p = parse(c.name);
    EXPECT_EQ(p.status, c.status) << c.name;
    EXPECT_EQ(p.dir, c.dir) << c.name;
    EXPECT_EQ(p.database, c.database) << c.name;
    EXPECT_EQ(p.library, c.library) << c.name;
  }
}

// Splitting checks the form alone, so the database nowhere is accepted here although placing
// refuses it. The directory part comes back in upper case, unlike the lower-case qiro in a placed
// path.
TEST_F(QualifiedNameTest, SplitWithoutLookingAnythingUp) {
  struct Case {
    const char* name;
    int32_t status;
    const char *database, *library, *dir, *owner, *table;
  } cases[] = {
      {"db@lib@ROADS", 0, "DB", "LIB", "QIRO", "zem", "ROADS"},
      {"db@lib@Dir!Own!tab", 0, "DB", "LIB", "DIR", "Own", "TAB"},
      {"db@@t", 0, "DB", "", "QIRO", "zem", "T"},
      {"nowhere@lib@dir:own:t", 0, "NOWHERE", "LIB", "DIR", "own", "T"},
      {"db@lib@x!y", -1, "", "", "", "", ""},
      {"db@lib@", -1, "", "", "", "", ""},
      {"db@lib@d!o!", -1, "", "", "", "", ""},
      {"a@b@c@d", -1, "", "", "", "", ""},
      {"@@t", -1, "", "", "", "", ""},
      {"db@lib@../x!o!t", -1, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that the rows with empty strings prove the fields are blanked on
    // failure.
    Ftext<32> database("x"), library("x"), dir("x"), owner("x"), table("x");
    int32_t status = 99;
    WRKSPLIT_F(Fstr(c.name), database, library, dir, owner, table, status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(database.str(), c.database) << c.name;
    EXPECT_EQ(library.str(), c.library) << c.name;
    EXPECT_EQ(dir.str(), c.dir) << c.name;
    EXPECT_EQ(owner.str(), c.owner) << c.name;
    EXPECT_EQ(table.str(), c.table) << c.name;
  }
}

TEST_F(QualifiedNameTest, BuiltFromItsParts) {
  struct Case {
    const char *database, *library, *dir, *owner, *table;
    int32_t status;
    const char* name;
  };
  // Builds one name and compares it. The x in the field shows that a refused build blanks it.
  auto run = [](const Case& c) {
    Ftext<128> name("x");
    int32_t status = 99;
    WRKQTN_F(Fstr(c.database), Fstr(c.library), Fstr(c.dir), Fstr(c.owner), Fstr(c.table), name, status);
    EXPECT_EQ(status, c.status) << c.table << " " << c.database;
    EXPECT_EQ(name.str(), c.name) << c.table << " " << c.database;
  };
  // Of a directory path just the last component goes into the name, with its case kept: /x/y/qiro
  // gives qiro, while an empty directory gives QIRO. An empty table name is refused.
  const Case empty_list[] = {
      {"atlas", "north", "/x/y/qiro", "own", "streets", 0, "ATLAS@NORTH@qiro!own!STREETS"},
      {"atlas", "north", "", "", "streets", 0, "ATLAS@NORTH@QIRO!zem!STREETS"},
      {"atlas", "", "/x/tabs", "zem", "t", 0, "ATLAS@@tabs!zem!T"},
      {"", "north", "", "", "t", -1, ""},
      {"atlas", "north", "", "", "", -1, ""},
  };
  // Must run before the library is registered, since the row without a database expects -1 and an
  // entry would supply one.
  for (const Case& c : empty_list) run(c);
  wrk_add_library("atlas", "north");
  // Kept in a named string because the row below stores a pointer into it.
  const std::string long_table(120, 't');
  // A lone database keeps its library empty, so terra gives TERRA@@ and not the registered NORTH.
  // In the last row ATLAS@NORTH@QIRO!zem! takes 21 characters and the table 120, in all 141 for a
  // field of 128.
  const Case one_entry[] = {
      {"", "", "", "", "t", 0, "ATLAS@NORTH@QIRO!zem!T"},
      {"", "south", "", "", "t", 0, "ATLAS@SOUTH@QIRO!zem!T"},
      {"terra", "", "", "", "t", 0, "TERRA@@QIRO!zem!T"},
      {"atlas", "north", "", "", long_table.c_str(), -1, ""},  // longer than the field
  };
  for (const Case& c : one_entry) run(c);
  std::string name;
  // A null database is an error, unlike an empty one, which the registered entry would complete.
  EXPECT_EQ(wrk_qualify_table(nullptr, "", "", "", "t", name), -1);
}

// The first argument of wrk_find_library picks the search: 0 wants the sole entry, 1 searches by
// library, 2 by database, and 3 is refused. The steps build on one another, so moving one changes
// what later lookups find.
TEST_F(QualifiedNameTest, RegisteredListRules) {
  std::string db, lib;
  EXPECT_EQ(wrk_find_library(0, nullptr, db, lib), -1);  // empty list
  EXPECT_EQ(wrk_add_library("atlas", "north"), 0);
  EXPECT_EQ(wrk_add_library("ATLAS", "North"), 0);  // equal ignoring case: not added again
  EXPECT_EQ(wrk_find_library(0, nullptr, db, lib), 0);
  // Names are stored in upper case, and the repeated add has not replaced or doubled the entry.
  EXPECT_EQ(db + "." + lib, "ATLAS.NORTH");
  EXPECT_EQ(wrk_add_library("terra", "north"), 0);
  EXPECT_EQ(wrk_add_library("atlas", "south"), 0);
  EXPECT_EQ(wrk_add_library(nullptr, "x"), -1);
  EXPECT_EQ(wrk_find_library(0, nullptr, db, lib), -1);  // more than one entry
  EXPECT_EQ(wrk_find_library(1, "north", db, lib), 0);   // the newest of the library
  // ATLAS.NORTH and TERRA.NORTH both match, and TERRA was added later.
  EXPECT_EQ(db, "TERRA");
  EXPECT_EQ(wrk_find_library(2, "terra", db, lib), 0);
  EXPECT_EQ(lib, "NORTH");
  // A search by database does not pick the newest: ATLAS.NORTH and ATLAS.SOUTH make it ambiguous,
  // so it fails.
  EXPECT_EQ(wrk_find_library(2, "atlas", db, lib), -1);  // two entries of the database
  // The library still held NORTH from the lookup before, so this shows that a failed search clears
  // its outputs.
  EXPECT_TRUE(db.empty() && lib.empty());
  EXPECT_EQ(wrk_find_library(1, "east", db, lib), -1);
  EXPECT_EQ(wrk_find_library(3, "north", db, lib), -1);
  EXPECT_EQ(wrk_find_library(1, nullptr, db, lib), -1);
  EXPECT_EQ(wrk_find_library(1, "", db, lib), -1);
  // Remove by library, by database, both, and all.
  EXPECT_EQ(wrk_remove_library("", "NORTH"), 0);
  // Both NORTH entries are gone, which leaves one, so the sole-entry search works again.
  EXPECT_EQ(wrk_find_library(0, nullptr, db, lib), 0);
  EXPECT_EQ(db + "." + lib, "ATLAS.SOUTH");
  wrk_add_library("terra", "x");
  EXPECT_EQ(wrk_remove_library("TERRA", ""), 0);
  EXPECT_EQ(wrk_find_library(0, nullptr, db, lib), 0);
  // Given both names, an entry must match both; ATLAS.SOUTH shares just the database and stays.
  // Removing nothing still returns 0.
  EXPECT_EQ(wrk_remove_library("atlas", "north"), 0);  // no such pair: nothing removed
  EXPECT_EQ(wrk_find_library(0, nullptr, db, lib), 0);
  EXPECT_EQ(wrk_remove_library("Atlas", "South"), 0);
  EXPECT_EQ(wrk_find_library(1, "south", db, lib), -1);
  wrk_add_library("a", "b");
  wrk_add_library("c", "d");
  EXPECT_EQ(wrk_remove_library("", ""), 0);
  EXPECT_EQ(wrk_find_library(1, "b", db, lib), -1);
  EXPECT_EQ(wrk_remove_library(nullptr, ""), -1);
  // Through the fixed fields names are taken to 31 characters.
  int32_t status = 99;
  // The 40 characters are cut to 31 before they are stored.
  WRKADDLIB_F(Fstr(std::string(40, 'd')), Fstr("lib"), status);
  EXPECT_EQ(status, 0);
  Ftext<32> fdb, flib;
  WRKFINDLIB_F(1, Fstr("LIB"), fdb, flib, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fdb.str(), std::string(31, 'D'));
  // These 35 characters are cut to the same 31 and so match the stored entry. The search for a
  // sole entry then fails because the list is empty.
  WRKREMLIB_F(Fstr(std::string(35, 'd')), Fstr(""), status);
  WRKFINDLIB_F(0, Fstr(""), fdb, flib, status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(fdb.f().blank());
}

// The feature library places a name holding "@" through its slot 1.
TEST_F(QualifiedNameTest, TheFeatureLibraryOpensKelvarnTables) {
  // From here on the feature library hands names holding @ to WRKPARSE_F. The blank directory and
  // owner arguments below rely on it.
  CALL_SetCall(FEAT_Call(1, slot_routine(&WRKPARSE_F)));
  int32_t handle = 0, nrec = 0, reclen = 0, status = 0;
  VIVIRU(Fstr("ATLAS@NORTH@STREETS"), Fstr(" "), Fstr(" "), 1, handle, nrec, reclen, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(nrec, 1);
  INFCLS(handle);
  int32_t exists = 0;
  INFEXF(Fstr("atlas@north@qiro!zem!bridges"), Fstr(" "), Fstr(" "), exists);
  EXPECT_EQ(exists, 1);
  INFEXF(Fstr("atlas@north@nothing"), Fstr(" "), Fstr(" "), exists);
  EXPECT_EQ(exists, 0);
  // A usable directory and owner do not rescue a malformed qualified name; the open fails.
  VIVIRU(Fstr("atlas@north@../x!o!t"), Fstr("qiro"), Fstr("ZEM"), 1, handle, nrec, reclen, status);
  EXPECT_EQ(status, -1);
  // A new table goes to the place of new tables, and is found there by its name.
  INFDEF(Fstr("atlas@north@hydrants"), Fstr(" "), Fstr(" "), 0, handle, status);
  ASSERT_EQ(status, 0);
  // Describes one binary integer item, so a record of this table is the single int32 written
  // below.
  const int32_t def[mofeat::kItemDef] = {mofeat::kItemBinInt, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
  INFADI(handle, Fstr("ID"), Fstr(""), Fstr(""), def, mofeat::kAddLast, status);
  const int32_t rec = 9;
  INFPUT(handle, 1, &rec, status);
  INFCLS(handle);
  // Looks the table up by plain name and directory, without the slot, to prove where it was really
  // created.
  INFEXF(Fstr("hydrants"), Fstr(tables("north") + "/1/qiro"), Fstr("ZEM"), exists);
  EXPECT_EQ(exists, 1);
  // The slot's answer through KL_INFPTH_F; a name without "@" is none.
  Ftext<256> path, table, subdir;
  Ftext<32> owner, database, library;
  KL_INFPTH_F(Fstr("atlas@north@signals"), path, owner, table, database, library, subdir, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(path.str(), tables("north") + "/3/qiro");
  EXPECT_EQ(subdir.str(), "3");
  // The fields still hold the answer for signals in sub-directory 3, so a blank path shows that
  // the failed call cleared it.
  KL_INFPTH_F(Fstr("signals"), path, owner, table, database, library, subdir, status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(path.f().blank());
  // The slot belongs to the library and not to the fixture, so it is reset here. The name that
  // opened at the start now fails, which shows that the slot did the placing.
  CALL_SetCall(FEAT_Call(1, nullptr));
  VIVIRU(Fstr("ATLAS@NORTH@STREETS"), Fstr(" "), Fstr(" "), 1, handle, nrec, reclen, status);
  EXPECT_EQ(status, -1);
}

}  // namespace
