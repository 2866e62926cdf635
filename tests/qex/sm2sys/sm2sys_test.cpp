// The windowed menu manager's key menus (a key read, the bell, "?", the key list, the end of
// input), its bookkeeping of menus on display, and the display-class dispatch around it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "qex/kymenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/sm2scr.h"
#include "qex/sm2sys.h"
#include "qex/smgsys.h"
#include "qex/strpool.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::has;

void to_stderr() { ::dup2(2, 1); }

class KeyMenus : public ::testing::Test {
 protected:
  // Reads a key menu file into the key store; its identifier.
  int32_t key_menu(const std::string& text) {
    const std::string file = dir.write("k" + std::to_string(++files) + ".menu", text);
    int32_t id = 0, st = 0;
    captured([&] { SMGMNI(id, Fstr(file), Fstr("thread"), kMenuKey, 0, 0, 0, st); });
    EXPECT_EQ(st, 0);
    return id;
  }
  // The keys that standard input holds from now on.
  void keys(const std::string& text) {
    const std::string file = dir.write("keys.txt", text);
    ASSERT_NE(std::freopen(file.c_str(), "r", stdin), nullptr);
  }
  struct Got {
    int32_t picked = 0, status = 99;
    std::string text, out;
  };
  Got wait(int32_t id) {
    Got g;
    char buf[256];
    Fstr text(buf);
    int32_t length = -1;
    g.out = captured([&] { SMGMNG(1, &id, g.picked, text, length, g.status); });
    g.text = std::string(text.data(), static_cast<size_t>(std::max(length, 0)));
    return g;
  }
  menutest::TempDir dir{"sm2sys"};
  menutest::Interpreter interpreter;
  int32_t files = 0;
};

const char kKeys[] =
    "4\n"
    "2\n"
    "Pick a key:\n"
    "  a = alpha, q = leave\n"
    "a &TYPE alpha\n"
    "q &RETURN\n";
const char kHelp[] = "Pick a key:\n  a = alpha, q = leave\n";

TEST_F(KeyMenus, KeysTheBellAndTheHelp) {
  const int32_t id = key_menu(kKeys);
  EXPECT_EQ(id, 4000001);
  keys("?xa");
  Got g = wait(id);
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.picked, id);
  EXPECT_EQ(g.text, "&TYPE alpha");
  // The keys listed before the read, again after "?", the bell for "x", a blank line after the
  // key that answered.
  EXPECT_EQ(g.out, std::string(kHelp) + "\n" + kHelp + "\a\n");
  Ftext<1> key;
  SMGMKY(0, key);
  EXPECT_EQ(key.c[0], 'a');
  // Keys one a line from a pipe or a file: the line ends are no keys. An upper-case key
  // answers as its lower-case twin.
  keys("\nQ\n");
  g = wait(id);
  EXPECT_EQ(g.text, "&RETURN");
  SMGMKY(0, key);
  EXPECT_EQ(key.c[0], 'Q');
}

// The end of input cancels the wait, as closing a menu's window does (status -99).
TEST_F(KeyMenus, TheEndOfInputEndsTheWait) {
  const int32_t id = key_menu(kKeys);
  keys("xy");
  Got g = wait(id);
  EXPECT_EQ(g.status, -99);
  EXPECT_EQ(g.text, "");
  EXPECT_EQ(g.out, std::string(kHelp) + "\a\a");
}

TEST_F(KeyMenus, TheKeyListWithoutHelp) {
  const int32_t id = key_menu("4\n0\na same\nA same\nb one\nB two\n? my help\nc %1% 50%\n");
  sm2cmn().key_list = 0;
  keys("?");
  Got g = wait(id);
  // "?" bound to a response answers with it.
  EXPECT_EQ(g.text, "my help");
  EXPECT_EQ(g.out, "\n");
  std::string out = captured([] { KY2HLP(); });
  EXPECT_EQ(out, "? - my help\nA - same\nB - two\nC - %1% 50%\nb - one\n");
}

TEST_F(KeyMenus, TheWaitReadsTheKeysOfTheMenuWaitedOn) {
  const int32_t first = key_menu("4\n0\na first\n");
  const int32_t second = key_menu("4\n0\na second\n");
  EXPECT_NE(first, second);
  sm2cmn().key_list = 0;
  keys("a");
  EXPECT_EQ(wait(first).text, "first");
}

TEST_F(KeyMenus, KeyMenusAreOnDisplayInEitherClass) {
  const int32_t id = key_menu(kKeys);
  EXPECT_EQ(SMGQON(id), 1);
  EXPECT_EQ(SM2QON(id), 1);
  EXPECT_EQ(SM2QON(1000001), 0);
  EXPECT_EQ(SM2QON(3000001), 0);
  EXPECT_EQ(SM2QON(7000001), 0);
  EXPECT_EQ(SM2QON(99), 0);
  // Ending a key menu leaves it stored and marks it not in use.
  int32_t in_use = 0;
  KYUSED(0, id, in_use);
  EXPECT_EQ(in_use, 1);
  SMGMNE(id, 0);
  KYUSED(0, id, in_use);
  EXPECT_EQ(in_use, -1);
  int32_t found = 0;
  KYQLOA(Fstr(dir.path.string() + "/k1.menu"), found);
  EXPECT_EQ(found, id);
}

TEST_F(KeyMenus, TheDriverCopiesAMenuInUse) {
  const std::string file = dir.write("k.menu", kKeys);
  int32_t a = 0, b = 0, st = 0;
  set_trace(Trace::thr, true);
  std::string out = captured([&] {
    SMGMNI(a, Fstr(file), Fstr("thread"), kMenuKey, 0, 0, 0, st);
    SMGMNI(b, Fstr(file), Fstr("thread"), kMenuKey, 0, 0, 0, st);
  });
  set_trace(Trace::thr, false);
  EXPECT_EQ(a, 4000001);
  EXPECT_EQ(b, 4000002);
  EXPECT_TRUE(has(out, "mnqloa - found in memsys, record 1")) << out;
  EXPECT_TRUE(has(out, "mncopy - copied to record 2")) << out;
  // Not in use any more: the record is taken as it is.
  SMGMNE(a, 0);
  int32_t c = 0;
  SMGMNI(c, Fstr(file), Fstr("thread"), kMenuKey, 0, 0, 0, st);
  EXPECT_EQ(c, a);
}

TEST_F(KeyMenus, AChangedFileIsReadAgain) {
  const std::string file = dir.write("k.menu", "4\n0\na old\n");
  int32_t a = 0, b = 0, st = 0;
  captured([&] { SMGMNI(a, Fstr(file), Fstr("thread"), kMenuKey, 0, 0, 0, st); });
  SMGMNE(a, 0);
  // Rewritten and dated later: the store lets the old record go and the file is read again.
  dir.write("k.menu", "4\n0\na new\n");
  menutest::TempDir::date(file, 60);
  set_trace(Trace::thr, true);
  std::string out = captured([&] { SMGMNI(b, Fstr(file), Fstr("thread"), kMenuKey, 0, 0, 0, st); });
  set_trace(Trace::thr, false);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(has(out, "mnqloa - not in common")) << out;
  EXPECT_EQ(b, a);  // the released record is the lowest free one
  EXPECT_EQ(std::string(strview(key_handle('a'))), "new");
}

// Window builders that record what they were asked for.
std::vector<std::string> calls;

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    Sm2Windows& w = sm2_windows();
    saved = w;
    w.pulldown = [](const int32_t& kind, int32_t& st) {
      calls.push_back("pulldown " + std::to_string(kind));
      st = 0;
    };
    w.matrix = [](int32_t& st) {
      calls.push_back("matrix");
      st = 0;
    };
    w.form = [](int32_t& st) {
      calls.push_back("form");
      st = 3;
    };
    w.close = [](const int32_t& id) { calls.push_back("close " + std::to_string(id)); };
  }
  void TearDown() override { sm2_windows() = saved; }
  int32_t stored(int32_t store) {
    kind_clear(store);
    int32_t id = 0;
    kind_store(store, Fstr(dir.path.string() + "/m.menu"), Fstr("thread"), id);
    return id;
  }
  Sm2Windows saved{};
  menutest::TempDir dir{"sm2win"};
  menutest::Interpreter interpreter;
};

TEST_F(Windows, SetUpAndEndKeepTheDisplayBooks) {
  const int32_t pd = stored(kStorePulldown), mx = stored(kStoreMatrix), fm = stored(kStoreForm);
  int32_t st = 0;
  const int32_t place[7] = {0, 10, 20, 0, 0, 0, 0}, size[3] = {1, 0, 0};
  SM2MNA(place, size, Fstr("My title"));
  SM2MNI(pd, kMenuSidebar, Fstr("thread"), st);
  EXPECT_EQ(st, 0);
  SM2MNI(mx, kMenuMatrix, Fstr("thread"), st);
  SM2MNI(fm, kMenuForm, Fstr("thread"), st);
  EXPECT_EQ(st, 3);  // the build's status, the books kept all the same
  EXPECT_EQ(calls, (std::vector<std::string>{"pulldown 2", "matrix", "form"}));
  const Sm2Common& s = sm2cmn();
  EXPECT_EQ(s.count, (std::array<int32_t, 3>{1, 1, 1}));
  EXPECT_EQ(s.current, fm);
  for (int32_t id : {pd, mx, fm}) EXPECT_EQ(SM2QON(id), 1) << id;
  // The title went into the saved record.
  kind_load(kStorePulldown, pd);
  Ftext<128> title;
  kind_name(kStorePulldown, title);
  EXPECT_EQ(title.trim(), "My title");
  calls.clear();
  SM2MNE(mx, 0);
  SM2MNE(mx, 0);  // not on display any more: nothing happens
  SM2MNE(pd + 1, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"close " + std::to_string(mx)}));
  EXPECT_EQ(s.count, (std::array<int32_t, 3>{1, 0, 1}));
  EXPECT_EQ(SM2QON(mx), 0);
  // Its record was released.
  EXPECT_EQ(BITTST(menu_stores().kind[kStoreMatrix].store.occupied, mx - 3000000), 0);
  SM2MNE(fm, 0);
  EXPECT_EQ(s.current, fm);
  EXPECT_EQ(s.count[kWindowForm], 0);
}

// A wait that gives no input: status -1, an empty response, the picked menu untouched.
template <typename Wait>
void expect_no_input(Wait wait, int32_t count, const int32_t* ids) {
  int32_t picked = 5, length = 9, st = 0;
  char buf[16];
  Fstr text(buf);
  text.set("stale");
  wait(count, ids, picked, text, length, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(text.blank());
  EXPECT_EQ(picked, 5);
}

TEST_F(Windows, AWaitAmongWindowsWithoutABridgeGivesNoInput) {
  const int32_t ids[2] = {1000001, 3000001};
  expect_no_input(SM2MNG, 2, ids);
}

TEST(SmgDispatch, TheTerminalClassGivesNoInputForOtherMenus) {
  menutest::Interpreter interpreter;
  ASSERT_EQ(core().scr.dclass, kClassTerminal);
  const int32_t ids[1] = {1000001};
  expect_no_input(SMGMNG, 1, ids);
}

TEST(SmgDispatch, AnyOtherClassStopsTheKeyAndTheEnd) {
  menutest::Interpreter interpreter;
  core().scr.dclass = 0;
  Ftext<1> key;
  EXPECT_EXIT((to_stderr(), SMGMKY(0, key)), testing::ExitedWithCode(1), "Invalid DCLASS 0");
  EXPECT_EXIT((to_stderr(), SMGMNE(4000001, 0)), testing::ExitedWithCode(1), "Invalid DCLASS 0");
  core().scr.dclass = kClassTerminal;
  EXPECT_EXIT((to_stderr(), SM2MKY(2, key)), testing::ExitedWithCode(1), "Invalid CODE");
}

}  // namespace
