// The value-list builders, the typed-value checks of their lists and the form fields'
// option splitters and data-source dates, called directly on a workspace of fixtures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mobase/mem.h"
#include "mobase/slots.h"
#include "mofeat/feat.h"
#include "mofeat/qiro.h"
#include "qex/funbuild.h"
#include "qex/funcheck.h"
#include "qex/fmmenu.h"
#include "qex/funform.h"
#include "qex/fundset.h"
#include "qex/funitem.h"
#include "qex/qexmsg.h"
#include "qex/strlist.h"
#include "run_util.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = evltest::fs;

// Source text of the workspace that SetUp builds for each test. The rows of vals are unsorted and
// repeat values (10 and 10.00 in N, 10 twice in K), and their positions matter, because
// select_records picks them by record number. cov has a polygon and no label, pts a label and no
// polygon, so the two tell the feature-class checks apart. A new row in vals changes the expected
// lists of several tests.
const char* const kFixture = R"(
coverage cov double
  polygon 2
    ring 0 0, 0 10, 10 10, 10 0
  table pat
    item AREA       4  12  F  3
    item LANDUSE   16  16  C
    rows
      -100  Universe
       100  Farm
  end
end

coverage pts single
  label 1 id 1 at 2 18
  table pat
    item VALUE 4 5 B 0
    rows
      7
  end
end

table vals
  item N  8  8  N  2
  item K  4  5  B  0
  item C  8  8  C
  item D  8  8  D
  rows
    3     3   b  20200101
    10    10  a  19991231
    10.00 10  a  20200101
    2     2   c  -
    5.00  5   b  20200101
end
)";

// Reads back the list that the last builder call left in the shared list store, entries 1 to
// count. Trailing blanks go and leading ones stay, so a right-justified number such as "    2.00"
// can be compared with its padding. A count of 0 or less gives an empty vector.
std::vector<std::string> entries(int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= count; ++i) {
    // One byte more than the list width, for the terminator that the std::string constructor below
    // looks for.
    char e[qex::kListWidth + 1];
    qex::lstgetC(e, i, qex::kListWidth);
    std::string s(e);
    // For an entry of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased and the entry comes back empty.
    s.erase(s.find_last_not_of(' ') + 1);
    out.push_back(s);
  }
  return out;
}

using Names = std::vector<std::string>;

// Each test gets its own object and so its own temporary directory with a freshly built workspace.
// The builders put their result in a list store that outlives the test object, which is why
// TearDown clears it.
class Builders : public ::testing::Test {
 protected:
  void SetUp() override {
    qex::evl_register_datasets();  // the workspace test of the file listing
    fs::create_directories(ws());
    zemfix::build(zemfix::parse(kFixture, "builders fixture"), ws());
    // sub lies inside the workspace and plain beside it. plain stays empty, so it serves as the
    // directory that exists but is no workspace and has no table directory.
    fs::create_directories(dir_.path / "ws" / "sub");
    fs::create_directories(dir_.path / "plain");
    std::ofstream(dir_.path / "ws" / "a.txt") << "x\n";
    std::ofstream(dir_.path / "ws" / "b.txt") << "y\n";
    // The mixed case is needed by the tests that expect a file name back exactly as it is on disk.
    std::ofstream(dir_.path / "ws" / "Mixed.Dat") << "z\n";
  }
  void TearDown() override { qex::LSTCLR(); }
  std::string ws() const { return (dir_.path / "ws").string(); }
  std::string in_ws(const std::string& name) const { return ws() + "/" + name; }
  evltest::TempDir dir_{"builders"};
};

// Column N of vals holds 3, 10, 10.00, 2 and 5.00, five records that give four entries, ordered 2,
// 3, 5, 10 where a text sort would put 10 first. Each is printed with the item's two decimals in 8
// places. In D the date 20200101 occurs three times and is listed once; the expected width stays
// 8, the item's own, though a printed date has ten characters.
TEST_F(Builders, DistinctValuesCollateByTypeCollapseAndRightJustify) {
  struct Case {
    const char* item;
    Names values;
    int32_t width;
  };
  const Case cases[] = {
      // 10 and 10.00 are one value; numbers collate as numbers, not as texts.
      {"N", {"    2.00", "    3.00", "    5.00", "   10.00"}, 8},
      {"K", {"    2", "    3", "    5", "   10"}, 5},
      {"C", {"a", "b", "c"}, 8},
      // A blank date is no date; the others in the session's date format.
      {"D", {"1999-12-31", "2020-01-01"}, 8},
  };
  for (const Case& c : cases) {
    // The outputs start at -1, a value that no row expects, so an output the call fails to set
    // makes the row fail.
    int32_t count = -1, width = -1, status = -1;
    qex::FUNLUI(Fstr(in_ws("vals")), Fstr(""), 50, 1, Fstr(c.item), count, width, status);
    EXPECT_EQ(status, 0) << c.item;
    EXPECT_EQ(width, c.width) << c.item;
    EXPECT_EQ(entries(count), c.values) << c.item;
  }
  // The universe polygon's record is not read.
  int32_t count = 0, width = 0, status = -1;
  qex::FUNLUI(Fstr(in_ws("cov")), Fstr(""), 2, 3, Fstr("LANDUSE"), count, width, status);
  EXPECT_EQ(entries(count), Names{"Farm"});
}

// A table that feature slot 4 restricts to a selection gives the distinct values of the
// selected records only; the slot is asked about the table the builder opens.
std::vector<std::string> g_asked;
// Bit mask read by select_records at the time of the call: bit r-1 stands for record r, and 0
// means that no bitmap is made.
int32_t g_selected = 0;
// Stands in slot 4 and answers the builder's question about a table with a bitmap of records. It
// first logs the question as directory!word!table, so the test can see what was asked and how
// often. A bitmap handle of 0 means no selection, which is different from a bitmap with no bit
// set.
void select_records(Fstr table, Fstr directory, Fstr word, int32_t& bitmap) {
  g_asked.push_back(directory.str() + "!" + word.str() + "!" + table.str());
  bitmap = 0;
  if (g_selected == 0) return;
  int32_t st = 0;
  // The new bitmap's handle goes out through the reference parameter; this routine keeps no copy
  // of it and does not free it.
  BITCRE(bitmap, st);
  // The bound 5 is the number of rows in vals. A mask of 0b10110 sets records 2, 3 and 5.
  for (int32_t r = 1; r <= 5; ++r)
    if (g_selected & (1 << (r - 1))) BITSET(bitmap, r, 1);
}

// Traced on column K (3, 10, 10, 2, 5): mask 0b01001 selects records 1 and 4, the values 3 and 2,
// which list as 2, 3. Mask 0b10110 selects records 2, 3 and 5, the values 10, 10 and 5, which list
// as 5, 10. Collapsing and sorting therefore apply to the selected records just as to a whole
// table.
TEST_F(Builders, DistinctValuesOfASelection) {
  CALL_SetCall(FEAT_Call(4, slot_routine(&select_records)));
  struct Case {
    int32_t records;  // bit r-1: record r selected
    Names values;
  };
  const Case cases[] = {
      {0b00000, {"    2", "    3", "    5", "   10"}},  // no selection: every record
      {0b01001, {"    2", "    3"}},
      {0b10110, {"    5", "   10"}},
  };
  for (const Case& c : cases) {
    // Emptied before each call, so that the size of 1 expected below counts the questions of this
    // call alone.
    g_asked.clear();
    g_selected = c.records;
    int32_t count = -1, width = -1, status = -1;
    qex::FUNLUI(Fstr(in_ws("vals")), Fstr(""), 50, 1, Fstr("K"), count, width, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(entries(count), c.values) << c.records;
    ASSERT_EQ(g_asked.size(), 1u) << "asked once per open table";
    // The search is for the end of the logged text because the front is the temporary directory's
    // path. It shows that the slot is given the workspace's qiro directory and the table's name,
    // not the dataset path passed to FUNLUI.
    EXPECT_NE(g_asked[0].find("/qiro!ZEM!vals"), std::string::npos) << g_asked[0];
  }
  // Selected records beyond the table's end are none of its records.
  CALL_SetCall(FEAT_Call(4, slot_routine(+[](Fstr, Fstr, Fstr, int32_t& bitmap) {
    // Record 9 lies past the five rows of vals. The unary plus on this lambda turns it into a
    // plain function pointer, the same kind of argument as &select_records above. The call still
    // succeeds, with an empty list and not the full one, since a bitmap was given.
    int32_t st = 0;
    BITCRE(bitmap, st);
    BITSET(bitmap, 9, 1);
  })));
  int32_t count = -1, width = -1, status = -1;
  qex::FUNLUI(Fstr(in_ws("vals")), Fstr(""), 50, 1, Fstr("K"), count, width, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 0);
  // The slot table outlives the test, so the routine is taken out again; otherwise later tests
  // would get this selection for their own tables.
  CALL_SetCall(FEAT_Call(4, nullptr));
}

// A numeric value stored as text that does not read as a number is not offered as 0.
TEST_F(Builders, DistinctValuesSkipValuesThatDoNotDecode) {
  // The table is made through the INF calls and not through the fixture text, so that raw bytes
  // which are no number can be put into a numeric item.
  int32_t handle = 0, st = 0;
  const std::string qdir = in_ws("qiro");
  INFDEF(Fstr("odd"), Fstr(qdir), Fstr("ZEM"), 0, handle, st);
  ASSERT_EQ(st, 0);
  const int32_t def[mofeat::kItemDef] = {mofeat::kItemNum, 8, 8, 2, 4, 0, -1, -1, -1, -1, 0};
  INFADI(handle, Fstr("N"), Fstr(""), Fstr(""), def, mofeat::kAddLast, st);
  ASSERT_EQ(st, 0);
  for (const char* v : {"    3.00", "abc     ", "    1.00"}) {
    // Two 32-bit words make the 8 bytes of the single item, and each text above is exactly eight
    // characters long, so the copy fills the record without a terminator.
    int32_t rec[2];
    std::memcpy(rec, v, 8);
    // The record number is worked out from the text: "    3.00" gives 1, "abc     " gives 1 + 1 =
    // 2, and "    1.00", with its 1 at index 4, gives 1 + 2 = 3. The unreadable value thus sits
    // between the two good ones.
    INFPUT(handle, 1 + (v[0] == 'a') + 2 * (v[4] == '1'), rec, st);
    ASSERT_EQ(st, 0);
  }
  // Closed before FUNLUI opens the same table by its name.
  INFCLS(handle);
  int32_t count = 0, width = 0, status = -1;
  qex::FUNLUI(Fstr(in_ws("odd")), Fstr(""), 50, 1, Fstr("N"), count, width, status);
  EXPECT_EQ(status, 0);
  // Had the bad text been read as zero, a third entry "    0.00" would stand in front of these
  // two.
  EXPECT_EQ(entries(count), (Names{"    1.00", "    3.00"}));
}

// Names come in the order in which the table defines its items, not sorted: N, K, C, D. The filter
// number narrows them by item type; 7 gives N and K, 5 gives K, 2 the character item and 1 the
// date. A dataset that cannot be opened gives -12 and a blank name -11, both with an empty list.
TEST_F(Builders, ItemListsByModeAndTypeFilter) {
  struct Case {
    const char* dataset;
    int32_t kind, subkind, mode, filter;
    int32_t status;
    Names names;
  };
  const Case cases[] = {
      {"vals", 50, 1, 1, 0, 0, {"N", "K", "C", "D"}},
      {"vals", 50, 1, 3, 0, 0, {"N", "K", "C", "D"}},
      {"vals", 50, 1, 2, 0, 0, {}},            // no redefined items are kept
      {"vals", 50, 1, 1, 7, 0, {"N", "K"}},    // non-character: types above 2
      {"vals", 50, 1, 1, 1, 0, {"D"}},
      {"vals", 50, 1, 1, 5, 0, {"K"}},
      {"cov", 2, 3, 1, 2, 0, {"LANDUSE"}},
      {"pts", 2, 1, 1, 0, 0, {"VALUE"}},
      {"nosuch", 50, 1, 1, 0, -12, {}},
      {"cov", 2, 8, 1, 0, -12, {}},             // a route class needs its subclass
      {"", 50, 1, 1, 0, -11, {}},
  };
  for (const Case& c : cases) {
    int32_t count = -1, ordinary = -1, width = -1, status = 99;
    // An empty name must stay empty: in_ws("") would give the workspace path with a slash, and the
    // -11 case would not be reached.
    const std::string name = *c.dataset ? in_ws(c.dataset) : "";
    qex::FUNLIT(Fstr(name), Fstr(""), c.kind, c.subkind, c.mode, c.filter, count, ordinary, width, status);
    EXPECT_EQ(status, c.status) << c.dataset << " " << c.mode << " " << c.filter;
    EXPECT_EQ(entries(count), c.names) << c.dataset << " " << c.mode << " " << c.filter;
    // ordinary counts the items that are not redefined. The fixtures have no redefined items, so
    // it equals the full count in every row, the failing ones included.
    EXPECT_EQ(ordinary, count);
    // The reported width is the length of the longest name, 7 for LANDUSE, and 0 for an empty
    // list.
    size_t widest = 0;
    for (const std::string& n : c.names) widest = std::max(widest, n.size());
    EXPECT_EQ(width, static_cast<int32_t>(widest));
  }
}

// The kind and subkind choose what a pattern matches: 60,1 files, 60,2 directories, 60,3
// workspaces and 50 tables. A table is found whatever the case of the pattern, so VALS lists vals,
// while the entry shows the name as it is stored.
TEST_F(Builders, FileAndTableLists) {
  struct Case {
    std::string pattern;
    int32_t kind, subkind, no_extension;
    Names names;
  };
  const Case cases[] = {
      {in_ws("*.txt"), 60, 1, 0, {"a.txt", "b.txt"}},
      {in_ws("*.txt"), 60, 1, 1, {"a", "b"}},
      {in_ws("M*"), 60, 1, 0, {"Mixed.Dat"}},  // names keep their case
      {in_ws("s*"), 60, 2, 0, {"sub"}},
      {(dir_.path / "*").string(), 60, 3, 0, {"ws"}},  // only the workspace of the two directories
      {in_ws("v*"), 50, 1, 0, {"vals"}},
      {in_ws("VALS"), 50, 1, 0, {"vals"}},
  };
  for (const Case& c : cases) {
    int32_t count = -1, width = -1, status = -1;
    qex::FUNLFL(Fstr(c.pattern), c.kind, c.subkind, c.no_extension, count, width, status);
    EXPECT_EQ(status, 0) << c.pattern;
    Names got = entries(count);
    // Sorted here so that the test does not depend on the order in which the directory is read.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.names) << c.pattern;
  }
  int32_t count = 0, width = 0, status = 0;
  qex::FUNLFL(Fstr(in_ws("nosuch/*")), 60, 1, 0, count, width, status);
  EXPECT_EQ(status, -14);
  EXPECT_EQ(count, 0);
  // A QIRO directory that is not there: the listing reports it.
  qex::FUNLFL(Fstr((dir_.path / "plain" / "*").string()), 50, 1, 0, count, width, status);
  EXPECT_EQ(status, -12);
}

// The list follows the order of the text: "7,1->2" gives 7, 1, 2, with "->" taken like "-". A
// range that runs backwards, "5-4", is no error and adds nothing. A range reaching past 1035 fails
// as a whole, so "1-2000" yields no entry at all, whereas entries from earlier parts of the text
// are kept.
TEST_F(Builders, SymbolListsFromRangeLists) {
  struct Case {
    const char* ranges;
    int32_t status;
    Names names;
  };
  const Case cases[] = {
      {"0-3", 0, {"0", "1", "2", "3"}},
      {"7,1->2", 0, {"7", "1", "2"}},
      {"5-4", 0, {}},
      {"1-2,1036,3", -1, {"1", "2"}},  // the list ends at the number above 1035
      {"1-2000", -1, {}},
      {"x", -1, {}},
  };
  for (const Case& c : cases) {
    int32_t count = -1, width = -1, status = 99;
    qex::FUNLSY(2, Fstr(c.ranges), count, width, status);
    EXPECT_EQ(status, c.status) << c.ranges;
    EXPECT_EQ(entries(count), c.names) << c.ranges;
  }
  int32_t count = 0, width = 0, status = 0;
  qex::FUNLSY(1, Fstr("8-12"), count, width, status);
  // The width is that of the longest number, two digits for 8 to 12.
  EXPECT_EQ(width, 2);
}

TEST_F(Builders, UndefinedLibrariesCataloguesAndDisplayListsAreEmpty) {
  int32_t count = -1, width = -1, status = 99;
  qex::FUNVLC(Fstr("-ALL"), count, width);
  EXPECT_EQ(count, 0);
  qex::FUNVLY(Fstr("-ALL"), Fstr("#"), count, width);
  EXPECT_EQ(count, 0);
  qex::FUNVDL(Fstr("-ALL"), count, width);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(qex::FUNFLY(Fstr(""), Fstr(""), Fstr("roads")), -1);

  struct Case {
    const char* what;
    int32_t kind;
    int32_t status;
  };
  const Case libraries[] = {{"*", 10, -12}, {"lib", 11, -14}};  // no catalogue LIBRARIES
  for (const Case& c : libraries) {
    qex::FUNLLB(Fstr(c.what), c.kind, count, width, status);
    EXPECT_EQ(status, c.status) << c.kind;
    EXPECT_EQ(count, 0);
  }
  qex::FUNLLY(Fstr("lib"), Fstr(""), 21, 1, count, width, status);
  EXPECT_EQ(status, -12);
  qex::FUNLAL(Fstr("db.lib.*"), Fstr(""), 25, 1, count, width, status);
  EXPECT_EQ(status, -13);
  // The kind 13, 14 and 15 rows that name a database get status 1. For kind 15 the name needs text
  // on both sides of the @: "db@conn" gives 1, while "dbconn" and "@conn" give 0. Each row leaves
  // the list empty.
  const Case catalogue[] = {
      {"*", 12, 0}, {"db", 13, 1}, {"db", 14, 1}, {"db@conn", 15, 1}, {"dbconn", 15, 0}, {"@conn", 15, 0},
      {"*", 17, 0}, {"", 18, 0},
  };
  for (const Case& c : catalogue) {
    qex::FUNLDB(Fstr(c.what), Fstr("*"), c.kind, 1, count, width, status);
    EXPECT_EQ(status, c.status) << c.what << " " << c.kind;
    EXPECT_EQ(count, 0);
  }

  Ftext<128> path;
  // Status -1 speaks of the library and -2 of the name. The row with library "lib" and a blank
  // name gives -2 although no such library is there, so the blank name is what gets reported.
  const struct {
    const char *library, *name;
    int32_t code, status;
  } resolved[] = {{"", "layer", 1, -1}, {"lib", "", 1, -2}, {"lib", "layer", 1, -1}, {"lib", "t1", 2, -1}};
  for (const auto& r : resolved) {
    qex::FUNLNM(Fstr(r.library), Fstr(r.name), r.code, path.f(), status);
    EXPECT_EQ(status, r.status) << r.library << "." << r.name;
  }
  // FUNLNX takes library and name as one dotted text; "lib." has nothing after the dot and gives
  // the same -2 as a blank name above.
  qex::FUNLNX(Fstr("lib."), 0, path.f(), status);
  EXPECT_EQ(status, -2);
  qex::FUNLNX(Fstr("lib.roads"), 0, path.f(), status);
  EXPECT_EQ(status, -1);
}

// A map library of the catalogue and a Kelvarn library, as an installation keeps them.
const char* const kLibrary = R"(
table layers
  item NAME      16  16  C
  item COVERAGE  16  16  C
  rows
    ROADS    roads
    WELLS    wells
    MISSING  nothing
end
coverage roads
  arc 1
    0 0
    10 0
  table aat
    item KIND 4 5 B
    rows
      1
  end
end
coverage wells
  label 1 at 2 2
  table pat
    item DEPTH 4 5 B
    rows
      30
  end
end
coverage index
  label 1 at 0 0
  label 2 at 5 5
  label 3 at 15 5
  table pat
    item TILE-NAME  32  32  C
    item LOCATION  128 128  C
    rows
      "" ""
      T1 t1
      T2 ""
  end
end
)";

// One fixture text is built twice, as the library NORTH named by a catalogue table and as the
// library south below a Kelvarn database directory, so both kinds can be expected to give the same
// layers. ZEMHOME is pointed at a home directory holding both registrations, and the test then
// goes through listing, resolving, existence and typed names on this one setup.
TEST_F(Builders, MapLibrariesTheirTilesAndLayers) {
  const fs::path home = dir_.path / "home", north = dir_.path / "Maps" / "North", db = dir_.path / "AtlasDB";
  fs::create_directories(north);
  fs::create_directories(db / "south");
  fs::create_directories(home / "maplib");
  zemfix::build(zemfix::parse(kLibrary, "library"), north.string());
  zemfix::build(zemfix::parse(kLibrary, "kelvarn library"), (db / "south").string());
  // The catalogue has two rows: North with a real directory, and Gone with a directory that does
  // not exist. Gone is what separates a library that is merely registered from one that can be
  // used.
  zemfix::build(zemfix::parse("table libraries\n  item NAME 32 32 C\n  item LOCATION 128 128 C\n  rows\n    North " +
                                  north.string() + "\n    Gone /no/such/dir\nend\n",
                              "catalogue"),
                (home / "maplib").string());
  fs::create_directories(home / "kelvarn");
  // The name of this file is the database name used in "atlas.south", and its LOCATION line gives
  // the directory below which south is looked for.
  std::ofstream(home / "kelvarn" / "atlas") << "LOCATION " << db.string() << "\nNODE n1\nDATABASE# 4\n";
  const char* saved = std::getenv("ZEMHOME");
  // The text is copied before setenv runs, because setenv may invalidate the pointer that getenv
  // returned. Afterwards saved is used just as a null test, to tell an unset variable from an
  // empty one.
  const std::string before_home = saved ? saved : "";
  ::setenv("ZEMHOME", home.c_str(), 1);

  int32_t count = -1, width = -1, status = 99;
  // Kind 21 lists each row of the layers table, so MISSING appears although its coverage is not
  // there. Kind 22 keeps the layers whose coverage has the asked feature class, which drops
  // MISSING and splits WELLS (points) from ROADS (lines). An unknown library gives -14 for tiles
  // and -12 for layers.
  struct List {
    const char* name;
    int32_t kind, subkind, status;
    Names entries;
  } lists[] = {
      {"*", 10, 1, 0, {"NORTH"}},  // GONE has no directory
      {"", 10, 1, 0, {"NORTH"}},
      {"N?RTH", 10, 1, 0, {"NORTH"}},
      {"s*", 10, 1, 0, {}},
      {"north", 11, 1, 0, {"T1"}},  // the first record and tiles without location are no tiles
      {"nosuch", 11, 1, -14, {}},
      {"North", 21, 1, 0, {"ROADS", "WELLS", "MISSING"}},
      {"north", 22, 1, 0, {"WELLS"}},  // points
      {"north", 22, 2, 0, {"ROADS"}},  // lines
      {"nosuch", 21, 1, -12, {}},
  };
  for (const List& l : lists) {
    // Kinds 10 and 11, libraries and tiles, belong to FUNLLB; the layer kinds go to FUNLLY, which
    // also takes the subkind.
    if (l.kind <= 11)
      qex::FUNLLB(Fstr(l.name), l.kind, count, width, status);
    else
      qex::FUNLLY(Fstr(l.name), Fstr(""), l.kind, l.subkind, count, width, status);
    EXPECT_EQ(status, l.status) << l.name << " " << l.kind;
    EXPECT_EQ(entries(count), l.entries) << l.name << " " << l.kind;
  }
  // Here the name carries database, library and an optional layer pattern, separated by dots. An
  // unknown database and an unknown library both give -13.
  const List kelvarn[] = {
      {"atlas.south", 25, 1, 0, {"ROADS", "WELLS", "MISSING"}},
      {"atlas.south.w*", 25, 1, 0, {"WELLS"}},
      {"atlas.south", 26, 1, 0, {"WELLS"}},
      {"atlas.east", 25, 1, -13, {}},
      {"nodb.south", 25, 1, -13, {}},
  };
  for (const List& l : kelvarn) {
    qex::FUNLAL(Fstr(l.name), Fstr(""), l.kind, l.subkind, count, width, status);
    EXPECT_EQ(status, l.status) << l.name << " " << l.kind;
    EXPECT_EQ(entries(count), l.entries) << l.name << " " << l.kind;
  }

  // Names resolved: a layer to its coverage, a tile to the index.
  Ftext<128> path;
  // Resolving a layer reads the layers table and does not look for the coverage: MISSING succeeds
  // and gives the path of "nothing", which does not exist. For the layer rows -1 means the library
  // was not found and -2 the name within it.
  const struct {
    const char *library, *name;
    int32_t code, status;
    std::string path;
  } resolved[] = {
      {"north", "roads", 1, 0, (north / "roads").string()},
      {"NORTH", "MISSING", 1, 0, (north / "nothing").string()},
      {"north", "rivers", 1, -2, ""},
      {"nosuch", "roads", 1, -1, ""},
      {"north", "t1", 2, 0, ""},
      {"north", "t2", 2, -2, ""},  // no location
      {"gone", "t1", 2, -1, ""},   // its directory holds no tile index
  };
  for (const auto& r : resolved) {
    // Blanked before each call, so a path left by the row before cannot pass for this row's
    // result.
    path.f().set("");
    qex::FUNLNM(Fstr(r.library), Fstr(r.name), r.code, path.f(), status);
    EXPECT_EQ(status, r.status) << r.library << "." << r.name;
    EXPECT_EQ(path.str(), r.path) << r.library << "." << r.name;
  }

  // [EXISTS] of libraries, tiles and layers of both kinds.
  const struct {
    const char *name, *text;
    int32_t kind, subkind;
    bool yes;
  } exists[] = {
      {"NORTH", "", 10, 1, true},          {"nosuch", "", 10, 1, false},
      {"north", "T1", 11, 1, true},        {"north", "T9", 11, 1, false},
      {"north", "roads", 21, 1, true},     {"north", "missing", 21, 1, false},
      {"north.wells", "", 22, 1, true},    {"north.wells", "", 22, 2, false},
      {"north.roads", "", 22, 2, true},    {"nosuch.roads", "", 22, 2, false},
      {"atlas", "", 12, 1, true},          {"ATLAS", "", 12, 1, true},
      {"nodb", "", 12, 1, false},          {"atlas", "south", 13, 1, true},
      {"atlas", "east", 13, 1, false},     {"atlas.south.roads", "", 25, 1, true},
      {"atlas.south.missing", "", 25, 1, false}, {"atlas.south.wells", "", 26, 1, true},
      {"atlas.south.wells", "", 26, 3, false},   {"atlas.south.x/../roads", "", 25, 1, false},
  };
  // Unlike the resolving above, an existence question looks at the data itself: the layer missing
  // is answered no in both library kinds. Database names are found in either case, and a layer
  // name with path steps in it is answered no.
  for (const auto& e : exists) {
    int32_t yes = -1;
    qex::FUNEXI(Fstr(e.name), Fstr(e.text), e.kind, e.subkind, yes);
    EXPECT_EQ(yes, e.yes ? 1 : 0) << e.name << " " << e.text << " " << e.kind << "," << e.subkind;
  }

  // Typed names are checked against the same.
  const struct {
    const char *typed, *library;
    int32_t kind, subkind, status;
    const char* becomes;
  } typed[] = {
      {"north", "", 10, 1, 0, "NORTH"}, {"gone", "", 10, 1, 0, "GONE"},  // in the catalogue
      {"nosuch", "", 10, 1, -1, "nosuch"}, {"t1", "north", 11, 1, 0, "T1"},
      {"t2", "north", 11, 1, -1, "t2"},   {"wells", "north", 21, 1, 0, "WELLS"},
      {"wells", "north", 22, 1, 0, "WELLS"}, {"wells", "north", 22, 2, -1, "wells"},
  };
  // On success the typed text is replaced by the catalogue's upper-case form, t1 becoming T1; on
  // failure it stays as typed. GONE passes here though the list of libraries leaves it out,
  // because a typed library is checked against the catalogue and not against its directory.
  for (const auto& t : typed) {
    std::string text = t.typed;
    qex::FUNVLB(text, t.library, t.kind, t.subkind, status);
    EXPECT_EQ(status, t.status) << t.typed << " " << t.kind;
    EXPECT_EQ(text, t.becomes) << t.typed << " " << t.kind;
  }
  // The variable belongs to the whole process, so it is put back, or removed if it was not set,
  // for the tests that run later.
  if (saved) ::setenv("ZEMHOME", before_home.c_str(), 1);
  else ::unsetenv("ZEMHOME");
}

TEST_F(Builders, TypedDatasetsItemsAndValues) {
  struct Case {
    const char* typed;
    int32_t kind, subkind;
    int32_t status;
    std::string becomes;
  };
  const Case datasets[] = {
      {"pts", 2, 1, 0, in_ws("pts")},
      {"cov", 2, 1, -1, "cov"},  // no points
      {"cov", 2, 3, 0, in_ws("cov")},
      {"nosuch", 1, 1, -1, "nosuch"},
      {"sub", 60, 2, 0, in_ws("sub")},
  };
  // A dataset that passes is replaced by its full path, ready to open. One that is missing or
  // lacks the feature class keeps the user's text, so cov fails for points (subkind 1) and passes
  // for polygons (subkind 3).
  for (const Case& c : datasets) {
    std::string text = c.typed;
    int32_t status = 99;
    qex::FUNVCV(text, ws(), "", c.kind, c.subkind, status);
    EXPECT_EQ(status, c.status) << c.typed;
    EXPECT_EQ(text, c.becomes) << c.typed;
  }
  // A name with a directory part is not joined to the list's directory.
  std::string text = in_ws("pts");
  int32_t status = 99;
  qex::FUNVCV(text, "/nowhere", "", 2, 1, status);
  EXPECT_EQ(status, 0);

  struct Item {
    const char* typed;
    int32_t mode, filter, flags;
    int32_t status;
    const char* becomes;
  };
  const Item items[] = {
      {"n", 1, 0, 0, 0, "N"},   {"c", 1, 7, 0, -1, "c"},  {"k", 1, 7, 0, 0, "K"}, {"nosuch", 1, 0, 0, -1, "nosuch"},
      {"n", 2, 0, 0, -1, "n"},  {"n", 2, 0, 2, 0, "N"},   // -OTHER lets an ordinary item pass the redefined mode
  };
  // Mode and filter mean the same as for FUNLIT: filter 7 turns down the character item C and lets
  // K through. An accepted name takes the case stored in the table.
  for (const Item& c : items) {
    std::string t = c.typed;
    qex::FUNVIT(t, in_ws("vals"), "", 50, 1, c.mode, c.filter, c.flags, status);
    EXPECT_EQ(status, c.status) << c.typed;
    EXPECT_EQ(t, c.becomes) << c.typed;
  }
  text = "n";
  qex::FUNVIT(text, in_ws("nosuch"), "", 50, 1, 1, 0, 0, status);
  EXPECT_EQ(status, -1);

  struct Value {
    const char* item;
    const char* typed;
    int32_t status;
    const char* becomes;
  };
  const Value values[] = {
      {"N", "5", 0, "    5.00"},   // printed as the item prints it, right-justified
      {"N", "10.0", 0, "   10.00"}, {"N", "4", -1, "4"},        {"N", "abc", -1, "abc"},
      {"K", " 10", 0, "   10"},     {"K", "11", -1, "11"},      {"C", "a", 0, "a"},
      {"C", "A", -1, "A"},          {"D", "1999-12-31", 0, "1999-12-31"},
      {"D", "1999-12-30", -1, "1999-12-30"},
      {"NOSUCH", "1", 3, "1"},
  };
  // A typed value must occur in the item's column. Numbers are compared by value, so "10.0" finds
  // 10.00, but characters by case, so "A" does not find "a". An accepted value comes back in the
  // item's printed form. An item the table does not have gives 3, apart from the -1 for a value
  // not found.
  for (const Value& c : values) {
    std::string t = c.typed;
    qex::FUNVUN(t, in_ws("vals"), "", 50, 1, c.item, status);
    EXPECT_EQ(status, c.status) << c.item << " " << c.typed;
    EXPECT_EQ(t, c.becomes) << c.item << " " << c.typed;
  }
  text = "1";
  qex::FUNVUN(text, in_ws("nosuch"), "", 50, 1, "N", status);
  // A table that cannot be opened has a status of its own, 1, so a caller can tell it from a wrong
  // value (-1) and a wrong item (3).
  EXPECT_EQ(status, 1);
}

TEST_F(Builders, TypedFilesTablesLibrariesAndTins) {
  struct Case {
    std::string pattern;
    const char* typed;
    int32_t kind, subkind;
    bool no_extension;
    int32_t status;
    std::string becomes;
  };
  const Case cases[] = {
      {in_ws("*.txt"), "a.txt", 60, 1, false, 0, in_ws("a.txt")},
      {in_ws("*.txt"), "a", 60, 1, true, 0, in_ws("a.txt")},
      {in_ws("*"), "Mixed", 60, 1, true, 0, in_ws("Mixed.Dat")},  // the file's case is kept
      {in_ws("*.txt"), "c.txt", 60, 1, false, -1, "c.txt"},
      {in_ws("*"), "sub", 60, 2, false, 0, in_ws("sub")},
      {in_ws("*"), "a.txt", 60, 2, false, -1, "a.txt"},
      {(dir_.path / "*").string(), "ws", 60, 3, false, 0, ws()},
      {(dir_.path / "*").string(), "plain", 60, 3, false, -1, "plain"},
      {"*", "anything at all", 60, 4, false, 0, "anything at all"},
      {in_ws("*"), "VALS", 50, 1, false, 0, in_ws("qiro") + "!ZEM     !vals"},
      {in_ws("*"), "va", 50, 1, true, -1, "va"},
      {in_ws("*"), "VALS", 50, 1, true, 0, in_ws("qiro") + "!ZEM     !vals"},
      {in_ws("*"), "nosuch", 50, 1, false, -1, "nosuch"},
  };
  // The pattern supplies the directory and the typed text the name. With no_extension set, "a"
  // finds a.txt and the result carries the extension again. A table turns into directory, type and
  // name joined by "!", with the type padded to eight characters; its name must be complete, since
  // "va" does not find vals. Kind 60 with subkind 4 accepts a text without looking for a file.
  for (const Case& c : cases) {
    std::string text = c.typed;
    int32_t status = 99;
    qex::FUNVFL(text, c.pattern, c.kind, c.subkind, c.no_extension, status);
    EXPECT_EQ(status, c.status) << c.typed;
    EXPECT_EQ(text, c.becomes) << c.typed;
  }
  // No map library, catalogue or TIN is there to name.
  std::string text = "lib";
  int32_t status = 0;
  qex::FUNVLB(text, "", 10, 1, status);
  EXPECT_EQ(status, -1);
  text = "t1";
  qex::FUNVLB(text, "lib", 11, 1, status);
  EXPECT_EQ(status, -1);
  text = "db";
  qex::FUNVDB(text, "", 12, 1, status);
  EXPECT_EQ(status, -1);
  text = "cov";
  qex::FUNVTN(text, ws(), status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(text, "cov");
}

// The splitters turn a field's option string into the kind, subkind, directory and pattern that
// the builders take as arguments. Their failures differ: 2 for an unknown option, -1 for too many
// tokens, -2 for a text that is too long.
TEST_F(Builders, FormOptionStringsAreSplitAndParsed) {
  qex::ChoiceOptions o;
  int32_t status = 99;
  qex::FUNSCV(ws() + " -POINT", o, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(o.kind, 2);
  EXPECT_EQ(o.subkind, 1);
  EXPECT_EQ(o.directory, ws());
  EXPECT_EQ(o.wild, "*");
  // A comma separates as a blank does.
  qex::FUNSCV(ws() + ",-LINE", o, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(o.subkind, 2);
  qex::FUNSCV(ws() + " -BOGUS", o, status);
  EXPECT_EQ(status, 2);
  // Nine tokens, one over the limit.
  qex::FUNSCV("a b c d e f g h i", o, status);  // more than 8 tokens
  EXPECT_EQ(status, -1);
  qex::FUNSFL(std::string(129, 'x'), o, status);
  EXPECT_EQ(status, -2);
  // In [GETSYMBOL] options a comma belongs to the range list.
  qex::FUNSSY("-MARKER -RANGE 1-3,7", o, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(o.wild, "1-3,7");
  qex::FUNSFL(in_ws("*.txt") + " -FILE -NOEXTENSION", o, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(o.no_extension);

  qex::ItemListOptions io;
  qex::FUNSIT(in_ws("cov") + " -POLYGON -CHARACTER", io, status);
  EXPECT_EQ(status, 0);
  // This is the same number that FUNLIT takes as its filter for character items.
  EXPECT_EQ(io.item_type, 2);
  EXPECT_EQ(io.subkind, 3);
  Ftext<128> dataset;
  Ftext<32> cls, item;
  Ftext<256> text;
  int32_t kind = 0, subkind = 0, flags = 0, n = 0;
  // The item name has no option word of its own: LANDUSE is the token left after the dataset and
  // -POLYGON.
  qex::FUNSUN(in_ws("cov") + ",-POLYGON,LANDUSE", dataset, cls, kind, subkind, item, flags, text, n, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(item.str(), "LANDUSE");
  EXPECT_EQ(subkind, 3);
}

TEST_F(Builders, FormSourceDates) {
  // The date starts at a nonzero value, so the zero expected after a failure must have been
  // written by the call.
  int32_t date = 77, status = 99;
  // A COVERAGE field whose directory is not a workspace: no date, every time.
  for (int i = 0; i < 2; ++i) {
    qex::FUNDCV(Fstr((dir_.path / "plain").string()), Fstr("*"), Fstr(""), 2, 1, date, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(date, 0);
  }
  // With &TRACE MENU on the date checks say what they dated.
  qex::set_trace(qex::Trace::men, true);
  testing::internal::CaptureStdout();
  qex::FUNDCV(Fstr(ws()), Fstr("*"), Fstr(""), 2, 1, date, status);
  const std::string traced = testing::internal::GetCapturedStdout();
  // Tracing is a global setting; it goes off before the checks so that the calls further down do
  // not write trace lines.
  qex::set_trace(qex::Trace::men, false);
  EXPECT_EQ(status, 0);
  EXPECT_NE(date, 0);
  EXPECT_NE(traced.find("FUNDCV, status 0, date " + std::to_string(date) + ", workspace " + ws()), std::string::npos)
      << traced;
  // TINs and images need only a directory.
  qex::FUNDCV(Fstr((dir_.path / "plain").string()), Fstr("*"), Fstr(""), 30, 1, date, status);
  EXPECT_EQ(status, 0);

  // A route field without its subclass never gets a date; a blank item neither.
  struct Unique {
    const char* dataset;
    const char* subclass;
    int32_t kind, fclass;
    const char* item;
    int32_t status;
  };
  const Unique uniques[] = {
      {"cov", "", 2, 8, "LENGTH", -1}, {"cov", "", 2, 3, "", -1},    {"cov", "", 2, 3, "LANDUSE", 0},
      {"vals", "", 50, 1, "N", 0},     {"nosuch", "", 50, 1, "N", -1}, {"cov", "", 1, 3, "X", -1},
  };
  // A failed date check must also clear the date. The value of a good date is left unchecked, as
  // it depends on when the fixture was built.
  for (const Unique& u : uniques) {
    qex::FUNDUI(Fstr(in_ws(u.dataset)), Fstr(u.subclass), u.kind, u.fclass, Fstr(u.item), date, status);
    EXPECT_EQ(status, u.status) << u.dataset << " " << u.fclass;
    if (u.status != 0) EXPECT_EQ(date, 0);
  }
  qex::FUNDIT(Fstr(in_ws("cov")), Fstr(""), 2, 8, date, status);
  EXPECT_EQ(status, -1);
  qex::FUNDIT(Fstr(in_ws("cov")), Fstr(""), 2, 3, date, status);
  EXPECT_EQ(status, 0);
  qex::FUNDIT(Fstr(in_ws("vals")), Fstr(""), 50, 1, date, status);
  EXPECT_EQ(status, 0);

  // A file list is dated by its directory: setting the directory's time changes the stamp.
  const std::string sub = in_ws("sub");
  // The times are set by hand so that the test need not wait for the clock. The two values are
  // 100,000,000 seconds apart, over 1,150 days, so the stamps differ even if they are no finer
  // than a day. No file may be written into sub between the two calls, since that would change the
  // directory's time.
  struct utimbuf times {};
  times.actime = times.modtime = 1000000000;
  ASSERT_EQ(::utime(sub.c_str(), &times), 0);
  int32_t before = 0, after = 0;
  qex::FUNDFL(Fstr(sub + "/*"), 60, 1, 0, before, status);
  EXPECT_EQ(status, 0);
  times.actime = times.modtime = 1100000000;
  ASSERT_EQ(::utime(sub.c_str(), &times), 0);
  qex::FUNDFL(Fstr(sub + "/*"), 60, 1, 0, after, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(before, after);
  qex::FUNDFL(Fstr(in_ws("nosuch/*")), 60, 1, 0, date, status);
  EXPECT_EQ(status, -1);
  qex::FUNDFL(Fstr(in_ws("*")), 50, 1, 0, date, status);
  EXPECT_EQ(status, 0);

  // [GETCHOICE] sources.
  std::ofstream(dir_.path / "ws" / "f.txt") << "red\n";
  const struct {
    std::string options;
    int32_t status;
  } choices[] = {
      {"-FILE " + in_ws("f.txt"), 0}, {"-file " + in_ws("none.txt"), -1}, {"-qiro " + in_ws("vals"), 0},
      {"-qiro " + in_ws("none"), -1}, {"-pairs a 1", -1},                  {"", -1},
  };
  // A file or a table gives a choice list something to date. Choices written in the options
  // themselves, as with -pairs, have no source and so give -1, as an empty option string does.
  for (const auto& c : choices) {
    qex::FUNDCH(c.options, date, status);
    EXPECT_EQ(status, c.status) << c.options;
  }

  // No catalogue or map library is defined.
  qex::FUNDLB(Fstr(""), 10, date, status);
  EXPECT_EQ(status, -1);
  qex::FUNDLB(Fstr("lib"), 11, date, status);
  EXPECT_EQ(status, -3);
  // The catalogue directory of the installation, its case kept.
  const fs::path home = dir_.path / "Home";
  fs::create_directories(home / "kelvarn");
  const char* saved = std::getenv("ZEMHOME");
  const std::string before_home = saved ? saved : "";
  ::setenv("ZEMHOME", home.c_str(), 1);
  qex::FUNDDB(Fstr(""), 12, date, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(date, 0);
  ::setenv("ZEMHOME", (dir_.path / "plain").c_str(), 1);
  // plain exists but has no kelvarn directory below it. The earlier success does not carry over:
  // the variable is read again, and the date is cleared.
  qex::FUNDDB(Fstr(""), 12, date, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(date, 0);
  if (saved) ::setenv("ZEMHOME", before_home.c_str(), 1);
  else ::unsetenv("ZEMHOME");
  qex::FUNDDB(Fstr("db"), 13, date, status);
  EXPECT_EQ(status, -3);
  qex::FUNDDB(Fstr("db"), 17, date, status);
  EXPECT_EQ(status, -1);
  qex::FUNDDB(Fstr("db.lib"), 25, date, status);
  EXPECT_EQ(status, -8);
}

// This joins the two halves tested above, the splitting of the options and the check of the typed
// text. Options that cannot be read give -2 and a text that is not in the source gives -1, with
// the text unchanged in both cases. A CHOICE field, type -1, is refused even for a listed word,
// because it is answered through the installed check in the next test and not here.
TEST_F(Builders, FormFieldTextsCheckedAgainstTheirSource) {
  struct Case {
    int32_t type;
    std::string options;
    const char* typed;
    int32_t status;
    std::string becomes;
  };
  const Case cases[] = {
      {-4, ws() + " -POINT", "pts", 0, in_ws("pts")},
      {-4, ws() + " -POINT", "cov", -1, "cov"},
      {-4, ws() + " -BOGUS", "pts", -2, "pts"},
      {-2, in_ws("vals") + " -QIRO", "k", 0, "K"},
      {-2, in_ws("vals") + " -QIRO -CHARACTER", "k", -1, "k"},
      {-3, in_ws("vals") + " -QIRO N", "5", 0, "    5.00"},
      {-6, in_ws("*.txt") + " -FILE", "b.txt", 0, in_ws("b.txt")},
      {-8, "-MARKER -RANGE 1-3,7", "7", 0, "7"},
      {-8, "-MARKER -RANGE 1-3,7", "5", -1, "5"},
      {-5, ws(), "cov", -1, "cov"},
      {-7, "-LIBRARY *", "lib", -1, "lib"},
      {-7, "-TILE lib", "t1", -1, "t1"},
      {-12, "*", "anything", 0, "anything"},
      {-1, "red green", "red", -1, "red"},
  };
  for (const Case& c : cases) {
    std::string text = c.typed;
    EXPECT_EQ(qex::form_source_check(c.type, c.options, text), c.status) << c.type << " " << c.options;
    EXPECT_EQ(text, c.becomes) << c.type << " " << c.options;
  }
}

// Once the function library is registered, the forms' check point answers for every list
// type: a CHOICE field against the choice set of its option string (built and freed here),
// the others as form_source_check does.
TEST_F(Builders, FormFieldsCheckTypedTextsThroughTheInstalledCheck) {
  qex::form_register_checks();
  // The check point is a function pointer that is null until registration, so the test has to stop
  // here rather than call through it.
  ASSERT_NE(qex::form_list_check(), nullptr);
  struct Case {
    int32_t type;
    std::string options;
    const char* typed;
    int32_t status;
    std::string becomes;
    int32_t entry;
  };
  // The last column is the position in the choice set, counted from 1; it is 0 where no choice was
  // matched, as with a free text under -OTHER or a dataset field. An abbreviation is completed,
  // "gr" becoming green, and case is taken from the list. -PAIRS needs complete pairs and a -VAR;
  // without either the options fail with -2 before the text matters.
  const Case cases[] = {
      {-1, "red green blue", "green", 0, "green", 2},
      {-1, "red green blue", "gr", 0, "green", 2},
      {-1, "red, green, blue", "BLUE", 0, "blue", 3},
      {-1, "red green blue", "purple", -1, "purple", 0},
      {-1, "-PAIRS Red 1 Green 2 -VAR v", "Green", 0, "Green", 2},
      {-1, "-PAIRS Red 1 Green 2", "Green", -2, "Green", 0},
      {-1, "-PAIRS Red 1 Green", "Red", -2, "Red", 0},
      {-1, "red green -OTHER", "purple", 0, "purple", 0},
      {-4, ws() + " -POINT", "pts", 0, in_ws("pts"), 0},
      {-4, ws() + " -POINT", "cov", -1, "cov", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.typed;
    int32_t entry = -7;
    EXPECT_EQ(qex::form_list_check()(1, c.type, c.options, text, entry), c.status) << c.type << " " << c.options;
    EXPECT_EQ(text, c.becomes) << c.type << " " << c.options;
    // The position is compared for accepted texts alone; after a failure its value is left open.
    if (c.status == 0) EXPECT_EQ(entry, c.entry) << c.options << " " << c.typed;
  }
  // The check's choice sets are gone: another check of other choices sees only its own.
  std::string text = "red";
  int32_t entry = 0;
  // "red" was a choice in the rows above. Were one of those sets still in use, this call would
  // return 0.
  EXPECT_EQ(qex::form_list_check()(1, -1, "yellow orange", text, entry), -1);
  // form_list_check returns a reference to the stored pointer, so this assignment takes the check
  // out again for the tests that follow.
  qex::form_list_check() = nullptr;
}

}  // namespace

namespace {

// A kind or code that no list has is a broken caller: the command stops, naming the routine.
TEST(BuilderCodes, UnknownCodesStopTheCommand) {
  // In this style the test program is started afresh for each child process instead of going on
  // from a bare fork, which is more reliable when threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int32_t count = 0, width = 0, status = 0, date = 0;
  Ftext<128> path;
  // Each call uses a number that is valid for a neighbouring routine or falls in a gap: 12 is a
  // FUNLDB kind, 16 is missing between 15 and 17, and code 3 follows the two that FUNLNM knows.
  // The call runs in a child process, which must exit with code 1. The empty pattern matches
  // whatever was written to standard error, so the message itself is not checked.
  EXPECT_EXIT(qex::FUNLLB(Fstr("x"), 12, count, width, status), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(qex::FUNLDB(Fstr("x"), Fstr("*"), 16, 1, count, width, status), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(qex::FUNLNM(Fstr("lib"), Fstr("x"), 3, path.f(), status), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(qex::FUNDDB(Fstr("x"), 11, date, status), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(qex::FUNDLB(Fstr("x"), 12, date, status), testing::ExitedWithCode(1), "");
}

}  // namespace
