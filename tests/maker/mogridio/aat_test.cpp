// The arc attribute table written through the grid library and defined as a QIRO table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fstr.h"
#include "mobase/stream.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/feat.h"
#include "mofeat/qiro.h"
#include "mogridio/gaat.h"

namespace {

struct Item {
  std::string name;
  int32_t type, width;
};

class MogridioAat : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mogridio_aat.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    cover_ = dir_ + "/Lines";
    MIXINT();
  }
  void TearDown() override {
    MIXINT();
    std::filesystem::remove_all(dir_);
  }
  // New coverages in double precision from now on (the session's precision block).
  void double_precision() {
    std::string file = dir_ + "/s.arg";
    int32_t words[4] = {0, 2, 2, 0};
    std::memcpy(&words[0], "CPR1", 4);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<char*>(words), sizeof words);
    int32_t st = 1;
    SSETFIL(Fstr(file));
    SOPEN(st);
    ASSERT_EQ(st, 0);
    CRCV();
    SCLOSE();
  }
  // A coverage being built, with an empty ARC file, as the vectoriser's command makes it.
  void make_cover() {
    int32_t unit, st;
    ARCCRE(unit, Fstr(cover_), 1, 1, st);
    ASSERT_EQ(st, 0);
    ARCCLS(unit);
  }
  // Writes the records as an AAT of the kind and defines it; the GAATDEF status.
  int32_t write_aat(int32_t kind, const char* item, const std::vector<GaatRecord>& recs) {
    int32_t h, st;
    GAATCRE(h, Fstr(cover_), kind, Fstr(item), st);
    EXPECT_EQ(st, 0);
    for (std::size_t i = 0; i < recs.size(); ++i) GAATWRT(h, recs[i], static_cast<int32_t>(i + 1));
    GAATCLS(h, st);
    EXPECT_EQ(st, 0);
    GAATDEF(Fstr(cover_), kind, st);
    return st;
  }
  // Completes the coverage and opens its AAT: the handle, with the items and record length.
  int32_t open_aat(std::vector<Item>& items, int32_t& nrec, int32_t& reclen) {
    int32_t st;
    EXTCOV(Fstr(cover_), mofeat::kExtBndTic, st);
    EXPECT_EQ(st, 0);
    Ftext<128> d, prefix;
    Ftext<8> w;
    Ftext<32> table;
    INFARC(Fstr(cover_), d, w, prefix);
    INFNAM(prefix, mofeat::kTabAat, table, st);
    int32_t h = 0;
    VIVIRU(table, d, w, 1, h, nrec, reclen, st);
    EXPECT_EQ(st, 0);
    for (int32_t n = 1;; ++n) {
      Ftext<16> name;
      int32_t def[mofeat::kItemDef];
      INFITM(h, n, name, def, st);
      if (st != 0) break;
      items.push_back({name.str(), def[0], def[1]});
    }
    return h;
  }
  std::string dir_, cover_;
};

bool operator==(const Item& a, const Item& b) {
  return a.name == b.name && a.type == b.type && a.width == b.width;
}
void PrintTo(const Item& i, std::ostream* os) { *os << i.name << "(" << i.type << "," << i.width << ")"; }

const std::vector<GaatRecord> kRecs = {
    {3, 4, 0, 0, 12.5, 1, 7, 7},
    {4, 5, 0, 0, 1.0 / 3.0, 2, -9999, -9999},
};

TEST_F(MogridioAat, KindOneHasTheStandardItemsInSinglePrecision) {
  make_cover();
  ASSERT_EQ(write_aat(1, "", kRecs), 0);
  std::vector<Item> items;
  int32_t nrec, reclen;
  int32_t h = open_aat(items, nrec, reclen);
  std::vector<Item> want = {{"FNODE#", 5, 4}, {"TNODE#", 5, 4}, {"LPOLY#", 5, 4}, {"RPOLY#", 5, 4},
                            {"LENGTH", 6, 4}, {"LINES#", 5, 4}, {"LINES-ID", 5, 4}};
  EXPECT_EQ(items, want);
  EXPECT_EQ(nrec, 2);
  EXPECT_EQ(reclen, 28);
  int32_t rec[16], st;
  INFGET(h, 2, rec, st);
  ASSERT_EQ(st, 0);
  float len;
  std::memcpy(&len, &rec[4], 4);
  EXPECT_EQ(rec[0], 4);
  EXPECT_EQ(rec[1], 5);
  EXPECT_EQ(len, 1.0f / 3.0f);
  EXPECT_EQ(rec[5], 2);
  EXPECT_EQ(rec[6], -9999);
  // LENGTH is the item after the four node and polygon items, where its rewrite looks.
  int32_t desc[mofeat::kItemDesc], found;
  INFEXI(h, Fstr("LENGTH"), 6, desc, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(desc[0], 17);
  INFCLS(h);
}

TEST_F(MogridioAat, ValueItemsOfKindsTwoAndThreeAndDoubleLength) {
  double_precision();
  make_cover();
  ASSERT_EQ(write_aat(2, "grid-code", kRecs), 0);
  std::vector<Item> items;
  int32_t nrec, reclen;
  int32_t h = open_aat(items, nrec, reclen);
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[4], (Item{"LENGTH", 6, 8}));
  EXPECT_EQ(items[7], (Item{"GRID-CODE", 5, 4}));
  EXPECT_EQ(reclen, 36);
  int32_t rec[16], st;
  INFGET(h, 1, rec, st);
  double len;
  std::memcpy(&len, &rec[4], 8);
  EXPECT_EQ(len, 12.5);
  EXPECT_EQ(rec[8], 7);
  INFCLS(h);

  cover_ = dir_ + "/floats";
  make_cover();
  ASSERT_EQ(write_aat(3, "VALUE", kRecs), 0);
  items.clear();
  h = open_aat(items, nrec, reclen);
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[7], (Item{"VALUE", 6, 4}));
  INFGET(h, 2, rec, st);
  float v;
  std::memcpy(&v, &rec[8], 4);
  EXPECT_EQ(v, -9999.0f);
  INFCLS(h);
}

TEST_F(MogridioAat, Refusals) {
  int32_t h, st;
  GAATCRE(h, Fstr(cover_), 1, Fstr(""), st);
  EXPECT_EQ(st, -2);  // no such coverage
  make_cover();
  GAATCRE(h, Fstr(cover_), 4, Fstr(""), st);
  EXPECT_EQ(st, -1);
  GAATCRE(h, Fstr(cover_), 2, Fstr("   "), st);
  EXPECT_EQ(st, -1);  // a value item needs a name
  GAATDEF(Fstr(cover_), 1, st);
  EXPECT_LT(st, 0);  // nothing written
  GAATCLS(h, st);
  EXPECT_EQ(st, -1);

  GAATCRE(h, Fstr(cover_), 1, Fstr(""), st);
  ASSERT_EQ(st, 0);
  GAATWRT(h, kRecs[0], 0);  // no record 0
  GAATCLS(h, st);
  EXPECT_EQ(st, -2);
  GAATDEF(Fstr(cover_), 1, st);
  EXPECT_LT(st, 0);

  GAATCRE(h, Fstr(cover_), 1, Fstr(""), st);
  GAATWRT(h, kRecs[0], 1);
  GAATCLS(h, st);
  ASSERT_EQ(st, 0);
  GAATDEF(Fstr(cover_), 2, st);
  EXPECT_LT(st, 0);  // not the kind written
  GAATDEF(Fstr(cover_), 1, st);
  EXPECT_EQ(st, 0);
}

}  // namespace
