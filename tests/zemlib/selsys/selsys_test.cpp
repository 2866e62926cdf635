// Selection-set queries: the block as the commands leave it, a filled current selection, and
// a hand-made selection file searched round from the entry found last.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "mobase/lun.h"
#include "mobase/mem.h"
#include "mobase/stream.h"
#include "mobase/vfile.h"
#include "selsys/selsys.h"

namespace {

void reset() { selcmn = SelectionBlock{}; }

TEST(Selsys, OptionsOfAnEmptyBlock) {
  reset();
  SELSTS(17);
  for (int32_t option : {1, 2, 3, 5, 6, 7, 8, 9, 13}) EXPECT_EQ(VALSEL(option), 0) << option;
  EXPECT_EQ(VALSEL(4), 17);
  int32_t bitmap = -1;
  SELGBF("roads.aat", "/data/work", "ROADS", bitmap);
  EXPECT_EQ(bitmap, 0);
  SELGIB("roads.pat", "/data/work", "ZEM", bitmap);
  EXPECT_EQ(bitmap, 0);
}

TEST(Selsys, IllegalOptionsAreFatal) {
  for (int32_t option : {0, 10, 11, 12, 14, -1}) {
    SCOPED_TRACE(option);
    EXPECT_EXIT(VALSEL(option), ::testing::ExitedWithCode(1), "");
  }
  int32_t v = 0;
  Ftext<128> t;
  for (int32_t option : {0, 14}) EXPECT_EXIT(VALSEL2(option, v, t), ::testing::ExitedWithCode(1), "");
}

TEST(Selsys, StoredOptionsAndTexts) {
  reset();
  selcmn.word1 = 11;
  selcmn.word2 = 12;
  selcmn.fclass = 2;
  selcmn.word5 = 42;
  selcmn.count = 6;
  selcmn.word7 = 7;
  selcmn.word8 = 8;
  selcmn.position = 3;
  selcmn.word13 = 13;
  SELSTS(4);
  const int32_t expected[] = {0, 11, 12, 2, 4, 1, 6, 7, 8, 3};
  for (int32_t o = 1; o <= 9; ++o) EXPECT_EQ(VALSEL(o), expected[o]) << o;
  EXPECT_EQ(VALSEL(13), 13);
  Fstr(selcmn.subclass).set("streets");
  Fstr(selcmn.table).set("/data/work/qiro!ZEM!roads.aat");
  Fstr(selcmn.text12).set("twelve");
  int32_t v = -1;
  Ftext<128> t("x");
  VALSEL2(10, v, t);
  EXPECT_EQ(t.str(), "streets");
  EXPECT_EQ(v, 0);
  VALSEL2(11, v, t);
  EXPECT_EQ(t.str(), "/data/work/qiro!ZEM!roads.aat");
  VALSEL2(12, v, t);
  EXPECT_EQ(t.str(), "twelve");
  VALSEL2(5, v, t);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(t.str(), "");
  VALSEL2(13, v, t);
  EXPECT_EQ(v, 13);
}

std::vector<int32_t> bits_of(int32_t set) {
  std::vector<int32_t> out;
  for (int32_t n = 0;;) {
    int32_t next = 0;
    BITNXT(set, n + 1, next);
    if (next == 0) break;
    out.push_back(next);
    n = next;
  }
  return out;
}

TEST(Selsys, CurrentSelection) {
  reset();
  int32_t cur = 0, st = 0;
  BITCRE(cur, st);
  BITSET(cur, 3, 1);
  BITSET(cur, 40, 1);
  selcmn.bitmap = cur;
  // Of the table itself.
  Fstr(selcmn.table).set("/data/work/qiro!ZEM!roads.aat");
  int32_t bm = 0;
  SELGIB("roads.aat", "/data/work/qiro", "ZEM", bm);
  ASSERT_GT(bm, 0);
  EXPECT_NE(bm, cur);
  EXPECT_EQ(bits_of(bm), (std::vector<int32_t>{3, 40}));
  SELGIB("roads.pat", "/data/work/qiro", "ZEM", bm);
  EXPECT_EQ(bm, 0);
  // Of a coverage's feature class: its class table.
  selcmn.fclass = 2;
  Fstr(selcmn.table).set("/data/work/roads");
  SELGIB("roads.aat", "/data/work/qiro", "ZEM", bm);
  EXPECT_EQ(bits_of(bm), (std::vector<int32_t>{3, 40}));
  SELGIB("roads.pat", "/data/work/qiro", "ZEM", bm);
  EXPECT_EQ(bm, 0);
}

// A selection file of entries (key, class, values, sub-class, state) and their bitmaps.
struct Entry {
  std::string key;
  int32_t fclass, v1, v2;
  std::string sub;
  int32_t state;
  std::vector<int32_t> bits;
};

class SelsysFile : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    char tmpl[] = "/tmp/selsys_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (selcmn.unit) VCLOSE(selcmn.unit);
    std::filesystem::remove_all(dir_);
  }
  void write(const std::vector<Entry>& entries, bool long_header = false) {
    int32_t unit = 0, st = 0;
    std::string name = dir_ + "/sel";
    VCREAT(unit, Fstr(name), 0, 0, 0, 0, 0, st);
    ASSERT_EQ(st, 0);
    int32_t n = 0;
    for (auto& e : entries) {
      ++n;
      std::vector<int32_t> h(long_header ? 60 : kSelHeader, 0);
      int32_t nb = 0;
      Ftext<128> key(e.key);
      CHRSTR(key, 128, h.data(), nb);
      h[32] = e.fclass;
      h[33] = e.v1;
      h[34] = e.v2;
      Ftext<16> sub(e.sub);
      CHRSTR(sub, 16, h.data() + 35, nb);
      h[39] = e.state;
      VWRITE(unit, 3 * n - 2, h.data(), static_cast<int32_t>(h.size()));
      std::vector<int32_t> words(4, 0);
      for (int32_t b : e.bits) words[static_cast<size_t>((b - 1) / 32)] |= static_cast<int32_t>(1u << ((b - 1) % 32));
      VWRITE(unit, 3 * n - 1, words.data(), 4);
      VWRITE(unit, 3 * n, words.data(), 1);
    }
    VCLOSE(unit);
    VOPEN(unit, Fstr(name), 1, st);
    ASSERT_EQ(st, 0);
    selcmn.unit = unit;
    selcmn.count = n;
  }
  std::string dir_;
};

TEST_F(SelsysFile, SearchWrapsAndBitmapsAreRead) {
  write({{"/W/QIRO!ZEM!ROADS.AAT", 0, 1, 2, "", 0, {2, 5}},
         {"/W/QIRO!ZEM!ROADS.AAT", 0, 3, 4, "", 7, {9}},
         {"/W/QIRO!ZEM!LAKES.PAT", 0, 5, 6, "", 7, {1, 100}},
         {"/W/QIRO!ZEM!ROADS.SECR1", 7, 7, 8, "R1", 7, {}}});
  int32_t v1 = 0, v2 = 0, found = 0;
  // A start beyond the count starts at entry 1; the entry's state word must match.
  selcmn.position = 9;
  SELSEK("/W/QIRO!ZEM!LAKES.PAT", 0, " ", 7, v1, v2, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(v1, 5);
  EXPECT_EQ(v2, 6);
  EXPECT_EQ(selcmn.position, 3);
  // From entry 3 round to entry 2.
  SELSEK("/w/qiro!ZEM!roads.aat", 0, " ", 7, v1, v2, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(v1, 3);
  EXPECT_EQ(selcmn.position, 2);
  SELSEK("/W/QIRO!ZEM!ROADS.AAT", 0, " ", 3, v1, v2, found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(v1, 0);
  // Classes with their own sub-class compare it.
  SELSEK("/W/QIRO!ZEM!ROADS.SECR1", 7, "r1", 7, v1, v2, found);
  EXPECT_EQ(found, 1);
  SELSEK("/W/QIRO!ZEM!ROADS.SECR1", 7, "R2", 7, v1, v2, found);
  EXPECT_EQ(found, 0);

  // SELGIB reads the bitmap of the entry found and leaves the position as it was.
  selcmn.position = 4;
  SELSTS(7);
  int32_t bm = 0;
  SELGIB("lakes.pat", "/W/QIRO", "ZEM", bm);
  EXPECT_EQ(bits_of(bm), (std::vector<int32_t>{1, 100}));
  EXPECT_EQ(selcmn.position, 4);
  SELSTS(0);
  SELGIB("roads.aat", "/W/QIRO", "ZEM", bm);
  EXPECT_EQ(bits_of(bm), (std::vector<int32_t>{2, 5}));
  SELGIB("rivers.aat", "/W/QIRO", "ZEM", bm);
  EXPECT_EQ(bm, 0);
}

TEST_F(SelsysFile, CoverageEntriesMatchTheirClassTable) {
  write({{"/W/ROADS", 2, 21, 22, "", 0, {4}}, {"/W/QIRO!ZEM!LAKES.PAT", 0, 1, 1, "", 0, {}}});
  int32_t v1 = 0, v2 = 0, found = 0;
  SELSEK("/W/QIRO!ZEM!ROADS.AAT", -1, " ", 0, v1, v2, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(v1, 21);
  EXPECT_EQ(selcmn.position, 1);
  int32_t bm = 0;
  SELGIB("roads.aat", "/W/QIRO", "ZEM", bm);
  EXPECT_EQ(bits_of(bm), (std::vector<int32_t>{4}));
}

TEST_F(SelsysFile, EmptyFileAndReadFaults) {
  int32_t v1 = 0, v2 = 0, found = 1;
  SELSEK("/W/QIRO!ZEM!ROADS.AAT", -1, " ", 0, v1, v2, found);
  EXPECT_EQ(found, 0);
  write({{"/W/QIRO!ZEM!ROADS.AAT", 0, 1, 2, "", 0, {}}}, true);
  EXPECT_EXIT(SELSEK("/W/QIRO!ZEM!ROADS.AAT", 0, " ", 0, v1, v2, found), ::testing::ExitedWithCode(1), "");
}

}  // namespace
