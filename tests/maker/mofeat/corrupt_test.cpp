// Damaged files of every kind: a clear status and a message, never a crash or an overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "mofeat/arc.h"
#include "mofeat/box.h"
#include "mofeat/cover.h"
#include "mofeat/label.h"
#include "mofeat/pal.h"
#include "mofeat/qiro.h"
#include "mofeat/qraw.h"
#include "mofeat/tic.h"
#include "mofeat/tol.h"
#include "workspace.h"

namespace {

using namespace mofeat;

// Ways to damage a file.
enum class Harm { Magic, Version, CountPastEnd, Truncated, NegativeLength, Trailing };

// Damages the bytes of a good file in memory; the caller writes them back. Offsets count from the
// start of the file, and set and get use memcpy because such an offset in a string need not be
// aligned for an int32_t.
void harm(std::string& b, Harm h, size_t count_at, size_t length_at) {
  auto set = [&](size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  auto get = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  switch (h) {
    case Harm::Magic:
      b[0] = 'X';
      break;
    case Harm::Version:
      set(4, 99);
      break;
    // The amount is added to the count found there, so the result is wrong whatever the file held.
    case Harm::CountPastEnd:
      set(count_at, get(count_at) + 1000000);
      break;
    case Harm::Truncated:
      // Three bytes are less than one four-byte word: the last value is cut, and no whole record
      // goes missing neatly.
      b.resize(b.size() - 3);
      break;
    // Where a kind of file has no separate length, length_at is the offset of the count, and this
    // makes the count negative.
    case Harm::NegativeLength:
      set(length_at, -5);
      break;
    // Extra bytes must be refused too, so a reader has to compare the size exactly and not just
    // check that it is large enough.
    case Harm::Trailing:
      b += "junk";
      break;
  }
}

// Ties a kind of file to the places harm writes to and to a call that reads it. open closes
// whatever it managed to open, so the file can be rewritten between two calls.
struct FileCase {
  const char* name;
  const char* file;  // in the workspace
  size_t count_at;   // offset of the record count
  size_t length_at;  // offset of a length that must not be negative
  // Opens or reads the damaged file; gives the status.
  std::function<int32_t(const std::string& ws)> open;
  bool consumes = false;  // a good file is used up by the reading (INFXTN attaches it)
};

// Serves the feature files whose open and close calls share these signatures. st starts at 1,
// which is neither success nor the expected -4, so an opener that leaves it unset does not pass.
int32_t open_unit(void (*opener)(int32_t&, Fstr, const int32_t&, const int32_t&, int32_t&),
                  void (*closer)(const int32_t&), const std::string& cover) {
  int32_t unit = 0, st = 1;
  opener(unit, Fstr(cover), 1, 1, st);
  if (st == 0) closer(unit);
  return st;
}

// Opening a table reads the directory file and then the table's own file, which is why the
// QiroDirectory and QiroTable rows both use it.
int32_t open_table(const std::string& ws, const char* table) {
  int32_t h = 0, n = 0, len = 0, st = 1;
  VIVIRU(Fstr(table), Fstr(ws + "/qiro"), Fstr("ZEM"), 1, h, n, len, st);
  if (st == 0) INFCLS(h);
  return st;
}

const FileCase kFiles[] = {
    {"Arc", "c/arc.adf", 12, 32 + 28,
     [](const std::string& ws) { return open_unit(ARCOPN, ARCCLS, ws + "/c"); }},
    {"Lab", "c/lab.adf", 12, 12, [](const std::string& ws) { return open_unit(LABOPN, LABCLS, ws + "/c"); }},
    {"Pal", "c/pal.adf", 12, 32 + 4,
     [](const std::string& ws) { return open_unit(PALOPN, PALCLS, ws + "/c"); }},
    {"Tic", "c/tic.adf", 12, 12,
     [](const std::string& ws) {
       int32_t unit = 0, st = 1;
       TICOPN(unit, Fstr(ws + "/c"), 1, 1, st);
       if (st == 0) TICCLS(unit);
       return st;
     }},
    {"Bnd", "c/bnd.adf", 12, 12,
     [](const std::string& ws) {
       double box[4];
       int32_t st = 1;
       BNDGET(Fstr(ws + "/c"), box, st);
       return st;
     }},
    {"Tol", "c/tol.adf", 12, 12,
     [](const std::string& ws) {
       double tol = 0;
       int32_t st = 1;
       TOLGET(Fstr(ws + "/c"), 1, tol, st);
       return st;
     }},
    {"QiroDirectory", "qiro/zem.dir", 12, 12, [](const std::string& ws) { return open_table(ws, "t.tab"); }},
    {"QiroTable", "qiro/zem0001.dat", 12, 16, [](const std::string& ws) { return open_table(ws, "t.tab"); }},
    {"RawData", "raw.dat", 12, 8,
     [](const std::string& ws) {
       // Raw data has no description of its own, so u.tab borrows the items of t.tab and INFXTN
       // attaches raw.dat to it. INFXTN is the last call to set st, so its status is the one
       // returned.
       int32_t t = 0, h = 0, n = 0, len = 0, st = 1;
       VIVIRU(Fstr("t.tab"), Fstr(ws + "/qiro"), Fstr("ZEM"), 1, t, n, len, st);
       INFDEF(Fstr("u.tab"), Fstr(ws + "/qiro"), Fstr("ZEM"), t, h, st);  // the items of t.tab
       INFXTN(h, Fstr(ws + "/raw.dat"), st);
       INFCLS(h);
       INFCLS(t);
       return st;
     },
     true},
};

// One test parameter. The pointer stays valid because kFiles has static storage.
struct Damage {
  const FileCase* file;
  Harm harm;
  const char* how;
};
// googletest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.file->name << d.how; }

// Workspace is already a fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second ::testing::Test base.
class Corrupt : public Workspace, public ::testing::WithParamInterface<Damage> {
 protected:
  // A coverage with one of every file, a table "t.tab" (the first one of the directory) and a
  // raw data file.
  void SetUp() override {
    Workspace::SetUp();
    const std::string c = at("c");
    int32_t unit = 0, st = 1;
    // The arc, label, polygon and tolerance files all join one coverage under construction. They
    // stand under c once EXTCOV below has completed it, which also adds the BND and TIC.
    ARCCRE(unit, Fstr(c), 1, 1, st);
    ArcBuf<2> a;
    a.head[kArcCount] = 2;
    a.xy[2] = a.xy[3] = 1;
    ARCWTR(unit, 1, a.rec(), st);
    ARCCLS(unit);
    LABCRE(unit, Fstr(c), 1, 1, st);
    int32_t li[kLabInt] = {1, 1};
    double lr[kLabReal] = {0, 0, 0, 1};
    LABWT(unit, li, lr, st);
    LABCLS(unit);
    PALCRE(unit, Fstr(c), 1, 1, st);
    std::vector<int32_t> ip(kPalInt, 0);
    // One entry, whose words stay zero.
    ip[1] = 1;
    double box[4] = {0, 0, 1, 1};
    PALWT(unit, ip.data(), box, st);
    PALCLS(unit);
    TOLSET(Fstr(c), 1, 0.5, st);
    int32_t h = 0;
    // This has to come before EXTCOV, which defines tables for the BND and TIC. As the first table
    // t.tab gets zem0001.dat, the file that the QiroTable row damages.
    INFDEF(Fstr("t.tab"), Fstr(at("qiro")), Fstr("ZEM"), 0, h, st);
    const int32_t def[kItemDef] = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
    INFADI(h, Fstr("N"), Fstr(""), Fstr(""), def, kAddLast, st);
    int32_t one = 1;
    INFPUT(h, 1, &one, st);
    INFCLS(h);
    EXTCOV(Fstr(c), kExtBndTic, st);
    ASSERT_EQ(st, 0);
    // Records of 4 bytes, the size of the single value put into t.tab above.
    ICREAT(unit, Fstr(at("raw.dat")), 4, st);
    IWRITE(unit, 1, &one, 4, st);
    ICLOSE(unit, st);
  }
};

TEST_P(Corrupt, GivesAClearStatus) {
  const Damage& d = GetParam();
  // Reading the intact file first shows that the -4 below is due to the damage and not to the
  // setup. A file that is consumed skips this, or nothing would be left to damage.
  if (!d.file->consumes) {
    EXPECT_EQ(d.file->open(ws_), 0) << "intact";
  }
  std::string b = bytes(d.file->file);
  // harm writes four bytes at length_at without checking, so the file has to reach beyond them.
  ASSERT_GT(b.size(), d.file->length_at + 4);
  harm(b, d.harm, d.file->count_at, d.file->length_at);
  put_bytes(d.file->file, b);
  EXPECT_EQ(d.file->open(ws_), -4);
}

// Crosses the files with the harms: 9 times 6 gives 54 cases.
std::vector<Damage> all_damage() {
  std::vector<Damage> v;
  const std::pair<Harm, const char*> harms[] = {{Harm::Magic, "BadMagic"},
                                                {Harm::Version, "BadVersion"},
                                                {Harm::CountPastEnd, "CountPastEnd"},
                                                {Harm::Truncated, "Truncated"},
                                                {Harm::NegativeLength, "NegativeLength"},
                                                {Harm::Trailing, "Trailing"}};
  // f has to be a reference, since its address is stored; the address of a loop copy would dangle.
  for (auto& f : kFiles)
    for (auto& [h, how] : harms) v.push_back({&f, h, how});
  return v;
}

// Gives names such as ArcBadMagic. googletest wants them unique and made of letters, digits and
// underscores, which restricts what name and how may contain.
INSTANTIATE_TEST_SUITE_P(Files, Corrupt, ::testing::ValuesIn(all_damage()),
                         [](const ::testing::TestParamInfo<Damage>& i) {
                           return std::string(i.param.file->name) + i.param.how;
                         });

using Damaged = Workspace;

TEST_F(Damaged, MissingTableFileAndShortFiles) {
  int32_t h = 0, st = 1;
  INFDEF(Fstr("t.tab"), Fstr(at("qiro")), Fstr("ZEM"), 0, h, st);
  INFCLS(h);
  // The directory still lists t.tab, so the table is found and then its file is not. That counts
  // as damage, -4, and not as an unknown table, which gives -1.
  std::filesystem::remove(at("qiro/zem0001.dat"));
  EXPECT_EQ(open_table(ws_, "t.tab"), -4);
  // Files shorter than their header, and empty ones.
  std::filesystem::create_directory(at("c"));
  // Two bytes end inside the first word of the header.
  for (const char* f : {"c/tic.adf", "c/arc.adf"}) put_bytes(f, "MF");
  int32_t unit = 0;
  TICOPN(unit, Fstr(at("c")), 1, 1, st);
  EXPECT_EQ(st, -4);
  put_bytes("c/arc.adf", "");
  ARCOPN(unit, Fstr(at("c")), 1, 1, st);
  EXPECT_EQ(st, -4);
  put_bytes("qiro/zem.dir", "");
  EXPECT_EQ(open_table(ws_, "t.tab"), -4);
}

}  // namespace
