// Weight table: lookups through the sorted copy, the refused tables, and the copy erased at
// the end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "mobase/mes.h"
#include "mofeat/qiro.h"
#include "gridsys/weight.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

// The rows of weights are out of code order (9, 5, 7, 5, 100) and 5 appears twice with weights 1
// and 4, so a lookup has to go through sorting and a choice between duplicates. The later tables
// lack an item, give one a character type, or store both as text.
const char* const kFixture = R"(
table weights
  item NAME   6  6  C  0
  item WEIGHT 8 18  F  3
  item CODE   4  5  B  0
  rows
    nine    2      9
    five    1      5
    minus  -1      7
    twice   4      5
    big     0.5  100
end

table noweight
  item CODE   4  5  B  0
  rows
    1
end

table nocode
  item WEIGHT 4  5  B  0
  rows
    1
end

table charcode
  item CODE   4  4  C  0
  item WEIGHT 4  5  B  0
  rows
    "1"  1
end

table charweight
  item CODE   4  5  B  0
  item WEIGHT 4  4  C  0
  rows
    1  "1"
end

table textweights
  item CODE   4  5  I  0
  item WEIGHT 8  8  N  2
  rows
     3  1.50
     1  -
end
)";

// The open weight table lives in the global whtcmn, so the tests share it, along with one
// workspace built once for the suite.
class TovranWeight : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/weight_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    zemfix::build(zemfix::parse(kFixture, "weight fixture"), dir_ + "/ws");
    // The sorted copies are made beside the current directory's tables.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Leaves the temporary directory before deleting it, since the suite made it the current one; if
  // that fails, the directory stays.
  static void TearDownTestSuite() {
    if (chdir("/") != 0) return;
    fs::remove_all(dir_);
  }
  // Runs even after a failed assertion, so an open table does not reach the next test.
  void TearDown() override { WHTCLS(); }
  static std::string name(const char* t) { return dir_ + "/ws/" + t; }
  // Full paths from both places a table's files may lie, the current directory and the workspace,
  // for comparing before and after.
  static std::set<std::string> files() {
    std::set<std::string> out;
    for (const char* d : {"qiro", "ws/qiro"})
      if (fs::exists(dir_ + "/" + d))
        for (auto& e : fs::directory_iterator(dir_ + "/" + d)) out.insert(e.path().string());
    return out;
  }
  // Starts from -99, so an expected 0 shows that WHTGET stored it.
  static double weight(double code) {
    double w = -99;
    WHTGET(code, w);
    return w;
  }
  static std::string last() {
    Ftext<512> t;
    int32_t n = 0;
    MESLST(t, n);
    return t.str();
  }
  static std::string dir_;
};
std::string TovranWeight::dir_;

TEST_F(TovranWeight, LookupsAndTheCopyErasedAfterwards) {
  std::set<std::string> before = files();
  Ftext<128> n(name("weights"));
  int32_t st = -99;
  WHTOPN(n, st);
  ASSERT_EQ(st, 0);
  ASSERT_GT(whtcmn.handle, 0);
  EXPECT_EQ(whtcmn.nrec, 5);
  Ftext<128> copy;
  INFFTI(whtcmn.handle, copy, st);
  // The open handle belongs to the sorted copy, not to the table that was named.
  EXPECT_NE(copy.str().find("xyz"), std::string::npos) << copy.str();
  EXPECT_EQ(weight(9), 2);
  EXPECT_EQ(weight(7), -1);  // below every code the table does not hold
  EXPECT_EQ(weight(100), 0.5);
  // The codes that miss lie between two records (6), past the last (1000) and before the first
  // (-5).
  EXPECT_EQ(weight(6), 0);
  EXPECT_EQ(weight(1000), 0);
  EXPECT_EQ(weight(-5), 0);
  // A code twice: the first record of it in the sorted order, which keeps the table's order.
  EXPECT_EQ(weight(5), 1);
  WHTCLS();
  EXPECT_EQ(whtcmn.handle, 0);
  EXPECT_EQ(weight(9), 0);
  // The copy is gone: no table of its name, no file left beside the tables.
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(copy, dir, word, table);
  int32_t h = 0, nrec = 0, len = 0;
  VIVIRU(table, dir, word, 1, h, nrec, len, st);
  EXPECT_NE(st, 0);
  // Compared with the set taken before WHTOPN; a new file counts as left over only if its path
  // contains ".dat".
  std::set<std::string> after = files();
  for (auto& f : after)
    if (!before.count(f)) {
      EXPECT_EQ(f.find(".dat"), std::string::npos) << f;
    }
  WHTCLS();  // nothing open: nothing happens
}

TEST_F(TovranWeight, TextStoredItems) {
  Ftext<128> n(name("textweights"));
  int32_t st = -99;
  WHTOPN(n, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(weight(3), 1.5);
  // Code 1 has a record, but its weight text "-" reads as 0.
  EXPECT_EQ(weight(1), 0);
}

TEST_F(TovranWeight, RefusedTables) {
  struct Case {
    const char* table;
    int32_t status;
    const char* message;
  } cases[] = {
      {"missing", -1, "Cannot open weight table."},
      {"nocode", -2, "Item \"CODE\" not found in weight table."},
      {"noweight", -3, "Item \"WEIGHT\" not found in weight table."},
      {"charcode", -4, "Item \"CODE\" must be numeric."},
      {"charweight", -5, "Item \"WEIGHT\" must be numeric."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string path = name(c.table);
    int32_t st = 0;
    WHTOPN(Fstr(path), st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(last(), c.message);
    EXPECT_EQ(whtcmn.handle, 0);
    EXPECT_EQ(weight(1), 0);
  }
  // Every refused table was closed again: the handles are all free.
  int32_t handles = 0;
  // A handle counts as open unless INFINF gives a negative value. The scan covers the whole
  // process, so a table left open by an earlier test would be counted too.
  for (int32_t h = 1; h <= mofeat::kMaxHandles; ++h) {
    int32_t v = 0;
    INFINF(h, 1, v);
    if (v >= 0) ++handles;
  }
  EXPECT_EQ(handles, 0);
}

TEST_F(TovranWeight, BlankNameLeavesTheStatus) {
  // An arbitrary value that must survive the call, showing that WHTOPN does not even store a 0 for
  // a blank name.
  int32_t st = 12345;
  WHTOPN(Ftext<128>(), st);
  EXPECT_EQ(st, 12345);
  EXPECT_EQ(whtcmn.handle, 0);
  EXPECT_EQ(weight(9), 0);
}

}  // namespace
