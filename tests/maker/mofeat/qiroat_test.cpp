// QIRO tables reached by full name and by dataset class, item ordinals and index names, and
// the walk through a QIRO directory's records.
#include "mofeat/qiroat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mofeat/qiro.h"
#include "workspace.h"

namespace {

// Type 5, 4 bytes wide, output width 5, no decimals: each item of these tables takes exactly one
// word of the record.
const int32_t kInt[11] = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};

// The tables are defined with the plain QIRO calls and then reached through the calls that take a
// full name or a dataset class.
class QiroAt : public Workspace {
 protected:
  // Defines a table of the workspace with the items and n empty records.
  void table(const std::string& name, const std::vector<std::string>& items, int32_t n) {
    int32_t h = 0, st = 1;
    INFDEF(Fstr(name), Fstr(at("qiro")), Fstr("ZEM"), 0, h, st);
    ASSERT_EQ(st, 0);
    for (auto& item : items) {
      INFADI(h, Fstr(item), Fstr(""), Fstr(""), kInt, mofeat::kAddLast, st);
      ASSERT_EQ(st, 0);
    }
    // One word for each item and a spare one, so the buffer is never empty.
    std::vector<int32_t> rec(items.size() + 1, 0);
    for (int32_t i = 1; i <= n; ++i) INFPUT(h, i, rec.data(), st);
    INFCLS(h);
  }
};

TEST_F(QiroAt, OpensByFullNameForReadingOnly) {
  table("roads", {"A", "B"}, 3);
  int32_t h = 0, nrec = 0, reclen = 0, st = 1;
  // The name is given as if the table lay in the workspace itself; the call looks in the qiro
  // directory there and ignores case.
  QIROPN(Fstr(at("ROADS")), 1, h, nrec, reclen, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(nrec, 3);
  EXPECT_EQ(reclen, 8);
  INFCLS(h);
  // Access 2, for updating, is refused with -2 even though the table exists.
  QIROPN(Fstr(at("roads")), 2, h, nrec, reclen, st);
  EXPECT_EQ(st, -2);
  QIROPN(Fstr(at("nosuch")), 1, h, nrec, reclen, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(h, 0);
}

TEST_F(QiroAt, OpensTheTableOfEachClassCode) {
  struct Case {
    int32_t code;
    const char* sub;
    // Codes 1 and 3 share one table. A subclass is appended to the extension in lower case, so
    // code 7 with "S2" leads to cov.secs2.
    const char* table;
  } cases[] = {{1, "", "cov.pat"},         {3, "", "cov.pat"},       {2, "", "cov.aat"},
               {4, "", "cov.nat"},         {5, "", "cov.tic"},       {6, "streets", "cov.tatstreets"},
               {7, "S2", "cov.secs2"},     {8, "r1", "cov.ratr1"},   {11, "dist", "cov.patdist"},
               {mofeat::kTabVat, "", "cov.vat"}, {mofeat::kTabStack, "", "cov.index"}};
  for (const Case& c : cases) {
    // Only the table is made, no coverage named cov; QIROAT works from the names alone.
    table(c.table, {"X"}, 1);
    int32_t h = 0, st = 1;
    QIROAT(h, Fstr(at("cov")), c.code, Fstr(c.sub), 1, st);
    EXPECT_EQ(st, 0) << c.table;
    EXPECT_GT(h, 0) << c.table;
    INFCLS(h);
  }
  int32_t h = 0, st = 0;
  // A code without a table gives -2, a missing table -1.
  QIROAT(h, Fstr(at("cov")), 9, Fstr(""), 1, st);
  EXPECT_EQ(st, -2);
  QIROAT(h, Fstr(at("cov")), 8, Fstr("nosuch"), 1, st);
  EXPECT_EQ(st, -1);
  QIROAT(h, Fstr(at("cov")), 1, Fstr(""), 2, st);
  EXPECT_EQ(st, -2);
}

TEST_F(QiroAt, GivesOrdinalsAndIndexNames) {
  table("t", {"FIRST", "SECOND"}, 0);
  int32_t h = 0, nrec = 0, reclen = 0, st = 1, ord = -1;
  QIROPN(Fstr(at("t")), 1, h, nrec, reclen, st);
  ASSERT_EQ(st, 0);
  INFORD(h, Fstr("second"), ord);
  EXPECT_EQ(ord, 2);
  // Ordinals start at 1, which leaves 0 to mean that the item does not exist.
  INFORD(h, Fstr("third"), ord);
  EXPECT_EQ(ord, 0);
  char name[257];
  INFCNM(h, 2, Fstr(name, 256), st);
  ASSERT_EQ(st, 0);
  std::string n = Fstr(name, 256).str();
  EXPECT_EQ(n.rfind(at("qiro") + "/", 0), 0u) << n;
  // The index name ends in the ordinal of its item, here 2 for SECOND.
  EXPECT_EQ(n.substr(n.size() - 3), ".i2");
  INFCNM(h, 3, Fstr(name, 256), st);
  EXPECT_EQ(st, -1);
  char tiny[5];
  // Four characters cannot hold the path; the call reports -2.
  INFCNM(h, 1, Fstr(tiny, 4), st);
  EXPECT_EQ(st, -2);
  INFCLS(h);
  INFCNM(h, 1, Fstr(name, 256), st);
  EXPECT_EQ(st, -1);
}

TEST_F(QiroAt, RemembersTheExtendedLookupSwitch) {
  INFXTD(0);
  EXPECT_EQ(QIROXT(), 0);
  INFXTD(1);
  EXPECT_EQ(QIROXT(), 1);
}

TEST_F(QiroAt, WalksTheDirectoryRecordsWithTheDeletedFlag) {
  table("one", {"A"}, 0);
  table("two", {"A"}, 0);
  int32_t st = 1;
  INFERS(Fstr("one"), Fstr(at("qiro")), Fstr("ZEM"), st);
  ASSERT_EQ(st, 0);
  char dir[129];
  INFBD0(Fstr(ws_ + "/"), Fstr("ZEM"), Fstr(dir, 128));
  EXPECT_EQ(Fstr(dir, 128).str(), at("qiro"));
  int32_t h = 0;
  QIROD0(Fstr(dir, 128), 1, h, st);
  ASSERT_EQ(st, 0);
  std::vector<std::string> live;
  char rec[380];
  // The loop has no count to go by: the status of the first record past the end stops it, and that
  // must be -2.
  for (int32_t n = 1;; ++n) {
    IRDDIR(h, n, rec, st);
    if (st != 0) break;
    // An erased table keeps its record in the directory, so a reader has to skip the flagged ones
    // itself.
    if (IRDDEL(rec) == 1) continue;
    live.push_back(Fstr(rec, 32).str());
  }
  EXPECT_EQ(st, -2);
  EXPECT_EQ(live, std::vector<std::string>{"two"});
  ICLOSE(h);
  IRDDIR(h, 1, rec, st);
  EXPECT_EQ(st, -1);
  QIROD0(Fstr(at("nowhere")), 1, h, st);
  EXPECT_EQ(st, -1);
}

}  // namespace
