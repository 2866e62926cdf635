// The menu stores: records handed out and reused, the high-water mark, the in-use flags, the
// lookup for reuse by file name and date, copies, the display title kept apart from the names
// the lookup compares, and the fatal stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "mobase/mem.h"
#include "qex/kymenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/qexmsg.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::has;

void to_stderr() { ::dup2(2, 1); }

MenuStore store;
std::vector<int32_t> released;

// The release routine of the test store: the record's occupied bit is cleared.
void release(const int32_t& n) {
  released.push_back(n);
  const int32_t off = 0;
  BITSET(store.occupied, n, off);
}

class MenuStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MNINI(40 + kTitleWords, store);
    released.clear();
  }
  void TearDown() override { MNQIT(store); }
  int32_t put(const std::string& file, const std::string& name = "thread") {
    int32_t n = 0;
    MNSTOR(Fstr(file), Fstr(name), n, store);
    return n;
  }
  int32_t find(const std::string& file) {
    int32_t n = -1;
    MNQLOA(Fstr(file), n, store, release);
    return n;
  }
  bool in_use(int32_t n) {
    int32_t r = 0;
    MNUSED(0, n, r, store);
    return r == 1;
  }
  void use(int32_t n, int32_t code) {
    int32_t r = 9;
    MNUSED(code, n, r, store);
    EXPECT_EQ(r, 0);
  }
  menutest::TempDir dir{"mnstore"};
  menutest::Interpreter interpreter;
};

TEST_F(MenuStoreTest, LowestFreeRecordAndHighWaterMark) {
  const std::string a = dir.write("a.menu", "4\n"), b = dir.write("b.menu", "4\n"), c = dir.write("c.menu", "4\n");
  EXPECT_EQ(put(a), 1);
  EXPECT_EQ(put(b), 2);
  EXPECT_EQ(store.high, 2);
  EXPECT_EQ(store.current, 2);
  release(1);
  EXPECT_EQ(put(c), 1);  // the lowest free record
  EXPECT_EQ(store.high, 2);
  EXPECT_EQ(put(a), 3);
  EXPECT_EQ(store.high, 3);
  release(3);
  release(2);
  EXPECT_EQ(put(b), 2);
  EXPECT_EQ(store.high, 3);  // never lowered
}

TEST_F(MenuStoreTest, InUseFlags) {
  const std::string a = dir.write("a.menu", "4\n");
  const int32_t n = put(a);
  EXPECT_FALSE(in_use(n));  // never set: -1, not 0
  int32_t r = 0;
  MNUSED(0, n, r, store);
  EXPECT_EQ(r, -1);
  use(n, 1);
  EXPECT_TRUE(in_use(n));
  use(n, -1);
  EXPECT_FALSE(in_use(n));
  EXPECT_EXIT((to_stderr(), MNUSED(2, n, r, store)), testing::ExitedWithCode(1), "Invalid CODE \\(MNUSED\\)");
}

TEST_F(MenuStoreTest, LookupForReuse) {
  const std::string a = dir.write("a.menu", "4\n"), b = dir.write("b.menu", "4\n");
  const int32_t ra = put(a), rb = put(b);
  // Found by name and unchanged date; the working area holds the record found.
  EXPECT_EQ(find(a), ra);
  EXPECT_EQ(store.current, ra);
  EXPECT_EQ(find(b), rb);
  // A miss leaves no current record.
  EXPECT_EQ(find(dir.path.string() + "/c.menu"), 0);
  EXPECT_EQ(store.current, 0);
  EXPECT_TRUE(released.empty());
  // The file changed: its record goes when no display holds it, and the file is read again.
  menutest::TempDir::date(a, 10);
  EXPECT_EQ(find(a), 0);
  EXPECT_EQ(released, std::vector<int32_t>{ra});
  EXPECT_EQ(put(a), ra);
  // Held by a display, the old record stays and the new one comes beside it.
  use(rb, 1);
  menutest::TempDir::date(b, 20);
  EXPECT_EQ(find(b), 0);
  EXPECT_EQ(released, std::vector<int32_t>{ra});
  EXPECT_EQ(put(b), 3);
  EXPECT_EQ(find(b), 3);
}

TEST_F(MenuStoreTest, NamesCompareInAnyCaseAndDatesExactly) {
  // Files that cannot be examined are dated 0, as a blank name is.
  const std::string gone = dir.path.string() + "/gone/Keys.Menu";
  const int32_t n = put(gone);
  EXPECT_EQ(store.area[kRecordDate - 1], 0);
  std::string upper = gone;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(find(upper), n);
  const int32_t blank = put("");
  EXPECT_EQ(find(""), blank);
  EXPECT_EQ(find(" "), blank);
  // A real file's date word is not 0, so a missing file of the same name does not match it.
  const std::string real = dir.write("Keys.menu", "4\n");
  const int32_t r = put(real);
  EXPECT_NE(store.area[kRecordDate - 1], 0);
  EXPECT_EQ(find(real), r);
}

TEST_F(MenuStoreTest, CopiesAndLoads) {
  const std::string a = dir.write("a.menu", "4\n");
  const int32_t n = put(a, "first");
  store.area[kRecordHeader] = 77;  // a word of the kind's menu data
  MNSAVE(n, store);
  std::fill(store.area.begin(), store.area.end(), 0);
  int32_t copy = n;
  MNCOPY(Fstr(a), Fstr("second"), copy, store);
  EXPECT_EQ(copy, 2);
  EXPECT_EQ(store.current, 2);
  MNLOAD(copy, store);
  EXPECT_EQ(store.area[kRecordHeader], 77);
  Ftext<kMenuNameWidth> name;
  unpack_text(store.area.data() + kRecordName - 1, kMenuNameWidth, name);
  EXPECT_EQ(name.trim(), "second");
  EXPECT_EXIT((to_stderr(), MNLOAD(5, store)), testing::ExitedWithCode(1), "bad record \\(MNLOAD\\)");
}

TEST_F(MenuStoreTest, TraceLinesOfTheThreadSwitch) {
  const std::string a = dir.write("a.menu", "4\n");
  set_trace(Trace::thr, true);
  std::string out = captured([&] {
    put(a);
    find(a);
    find(dir.path.string() + "/x.menu");
    use(1, 1);
    use(1, -1);
  });
  set_trace(Trace::thr, false);
  EXPECT_TRUE(has(out, "mnstor - stored file " + a + ", menuid 1")) << out;
  EXPECT_TRUE(has(out, "mnqloa - found in memsys, record 1")) << out;
  EXPECT_TRUE(has(out, "mnqloa - not in common")) << out;
  EXPECT_TRUE(has(out, "mnused - setting record 1 - in use")) << out;
  EXPECT_TRUE(has(out, "mnused - setting record 1 - not in use")) << out;
  // Without the switch the store is silent.
  EXPECT_EQ(captured([&] { find(a); }), "");
}

class MenuKinds : public ::testing::Test {
 protected:
  menutest::TempDir dir{"mnkinds"};
  menutest::Interpreter interpreter;
};

TEST_F(MenuKinds, TheTitleKeepsToItsOwnWords) {
  const std::string file = dir.write("keys.menu", "4\n0\na &TYPE alpha\n");
  KindStore& k = menu_stores().kind[kStoreKey];
  kind_clear(kStoreKey);
  int32_t id = 0;
  kind_store(kStoreKey, Fstr(file), Fstr("thread"), id);
  EXPECT_EQ(id, 4000001);
  // A long title saved with the menu leaves the names the lookup compares as they were.
  k.title.f().set(std::string(kTitleWidth, 'T'));
  kind_save(kStoreKey, id);
  k.title.f().clear();
  int32_t found = 0;
  kind_find(kStoreKey, Fstr(file), found);
  EXPECT_EQ(found, id);
  kind_load(kStoreKey, id);
  Ftext<kTitleWidth> title;
  kind_name(kStoreKey, title);
  EXPECT_EQ(title.trim(), std::string(kTitleWidth, 'T'));
  EXPECT_EQ(static_cast<int32_t>(k.store.area.size()), 677 + kTitleWords);
}

TEST_F(MenuKinds, LookupByKindAndIdentifierRanges) {
  const std::string file = dir.write("keys.menu", "4\n0\n");
  kind_clear(kStoreKey);
  int32_t id = 0;
  kind_store(kStoreKey, Fstr(file), Fstr("thread"), id);
  const struct {
    int32_t kind, want_id, want_kind;
  } cases[] = {{4, id, 4}, {0, id, 4}, {5, 0, 5}, {6, 0, 6}, {1, 0, 1}, {8, 0, 8}, {3, 0, 3}, {7, 0, 7}};
  for (const auto& c : cases) {
    int32_t kind = c.kind, got = -1;
    MNQ(Fstr(file), kind, got);
    EXPECT_EQ(got, c.want_id) << c.kind;
    EXPECT_EQ(kind, c.want_kind) << c.kind;
  }
  // Asked in upper case, the menu stored under the lower-case name is found, and stays stored
  // (the date compared is that of the file it was read from).
  std::string upper = file;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const std::string& name : {upper, file}) {
    int32_t kind = 4, got = -1;
    MNQ(Fstr(name), kind, got);
    EXPECT_EQ(got, id) << name;
  }
  EXPECT_EQ(store_of_id(1000001), kStorePulldown);
  EXPECT_EQ(store_of_id(3999999), kStoreMatrix);
  EXPECT_EQ(store_of_id(4000001), kStoreKey);
  EXPECT_EQ(store_of_id(7000002), kStoreForm);
  EXPECT_EQ(store_of_id(4000000), -1);
  EXPECT_EQ(store_of_id(-99), -1);
  EXPECT_EQ(store_of_kind(9), kStorePulldown);
  EXPECT_EQ(store_of_kind(5), -1);
}

}  // namespace
