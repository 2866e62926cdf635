// The menu stores in the screen-menu part of the environment file: the words of the part as the
// shell writes it, a send, receive and send again that are word for word the same, a receiver
// whose stores exist already, and the receiver's refusal of a part that is cut short, counts a
// record or a bit beyond what it may, or holds a record its kind cannot use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../qex/stream_util.h"
#include "menu_fixture.h"
#include "mobase/mem.h"
#include "qex/core.h"
#include "qex/envfile.h"
#include "qex/kfile.h"
#include "qex/kymenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/mxmenu.h"
#include "qex/pdmenu.h"
#include "qex/smgsys.h"
#include "qex/strpool.h"

namespace {

using namespace qex;
using qextest::received;
using qextest::sent;
using Words = std::vector<int32_t>;

constexpr int32_t kBlankWord = 0x20202020;  // four blanks
constexpr char kMatrixMenu[] = "3\n0 1\nMain menu\n'Draw lines' draw\nSecond\n";
constexpr char kPulldownMenu[] = "8\n&BEGIN_MENU\n&BEGIN_BLOCK \"File\" &REF %F\n  &MENUITEM \"Open\" open\n"
                                 "&END_BLOCK\n&END_MENU\n";

void to_stderr() { ::dup2(2, 1); }

class MenuStoresPart : public ::testing::Test {
 protected:
  // A menu loaded as &MENU loads it, then ended as the end of its source level ends it.
  int32_t shown_and_ended(const std::string& name, const std::string& text, int32_t kind) {
    const std::string file = dir.write(name, text);
    int32_t id = 0, st = 0;
    const int32_t none = 0;
    menutest::captured([&] { SMGMNI(id, Fstr(file), Fstr("shell"), kind, none, none, none, st); });
    EXPECT_EQ(st, 0) << name;
    SMGMNE(id, 1);
    return id;
  }
  // The string pool and the screen-menu part, as the state writer sends them.
  static Words state() {
    return sent("state", [] {
      strsnd();
      SMGSND();
    });
  }
  static Words part() { return sent("smg", [] { SMGSND(); }); }
  static Words record(int32_t store, int32_t n) {
    const MenuStore& s = menu_stores().kind[static_cast<size_t>(store)].store;
    Words w(static_cast<size_t>(record_length(store)));
    int32_t st = 0;
    MEMGET(s.channel, n, w.data(), st);
    EXPECT_EQ(st, 0);
    return w;
  }
  static Words empty_store(int32_t length) { return {0, length, -1, -1}; }
  menutest::TempDir dir{"mnsend"};
  menutest::Interpreter interpreter;
};

TEST_F(MenuStoresPart, TheShellsWords) {
  Words want(33, kBlankWord);
  want[0] = 1;  // the terminal class; no terminal named
  Words nothing = want;
  for (int32_t length : kStoreLengths) {
    const Words e = empty_store(length);
    nothing.insert(nothing.end(), e.begin(), e.end());
  }
  EXPECT_EQ(part(), nothing) << "four stores in which nothing was ever stored";

  // The shell's macro loaded keys.menu and left it.
  const int32_t id = shown_and_ended("keys.menu", menutest::kKeyMenu, kMenuKey);
  EXPECT_EQ(id, 4000001);
  const Words key = record(kStoreKey, 1);
  for (int32_t s : {kStorePulldown, kStoreMatrix}) {
    const Words e = empty_store(kStoreLengths[s]);
    want.insert(want.end(), e.begin(), e.end());
  }
  want.push_back(1);
  want.push_back(709);
  want.insert(want.end(), key.begin(), key.end());
  for (int32_t w : {1, -1, -1}) want.push_back(w);  // record 1 occupied, none in use
  const Words form = empty_store(8683);
  want.insert(want.end(), form.begin(), form.end());
  EXPECT_EQ(part(), want);

  // The record is the key working area's image: date, menu name, file name, help, responses.
  const std::string file = (dir.path / "keys.menu").string();
  int32_t date = 0, st = 0;
  KFLSDR(Fstr(file), date, st);
  EXPECT_EQ(key[0], date);
  Ftext<16> name;
  unpack_text(key.data() + kRecordName - 1, 16, name);
  EXPECT_EQ(name.str(), "shell");
  Ftext<128> stored;
  unpack_text(key.data() + kRecordFile - 1, 128, stored);
  EXPECT_EQ(stored.str(), file);
  EXPECT_EQ(key[kKeyHelpLengthWord - 1], 45);
  EXPECT_EQ(strview(key[kKeyHandleWord - 1 + 'a' - 1]), "&TYPE alpha");
  EXPECT_EQ(key[kKeyHandleWord - 1 + 'A' - 1], key[kKeyHandleWord - 1 + 'a' - 1]);
  EXPECT_EQ(Words(key.end() - kTitleWords, key.end()), Words(kTitleWords, kBlankWord)) << "a blank title";
}

TEST_F(MenuStoresPart, SendReceiveSendIsWordForWord) {
  shown_and_ended("keys.menu", menutest::kKeyMenu, kMenuKey);
  const int32_t matrix = shown_and_ended("main.menu", kMatrixMenu, kMenuMatrix);
  shown_and_ended("pd.menu", kPulldownMenu, kMenuPulldownBlock);
  shown_and_ended("pd2.menu", kPulldownMenu, kMenuPulldownBlock);
  // A hole: the pulldown store's high-water mark is 2 while only record 2 holds a menu; a
  // matrix record stays in use.
  PDFREE(1);
  int32_t st = 0;
  MXUSED(1, matrix, st);
  const Words first = state();
  const Words smg = part();
  size_t at = 33;
  EXPECT_EQ(smg[at], 2) << "records 1 to the high-water mark";
  at += 2 + 2 * 2260;
  EXPECT_EQ(Words(smg.begin() + static_cast<long>(at), smg.begin() + static_cast<long>(at) + 3), (Words{2, -1, -1}));

  // Another interpreter receives it and sends it again.
  menutest::Interpreter other;
  received("state", first, [] {
    strrcv();
    SMGRCV();
  });
  const Words second = state();
  EXPECT_EQ(first, second);
  // The received menus are found for unchanged files and work.
  int32_t kind = 0, id = 0;
  MNQ(Fstr((dir.path / "main.menu").string()), kind, id);
  EXPECT_EQ(kind, kMenuMatrix);
  EXPECT_EQ(id, matrix);
  MXLOAD(id);
  EXPECT_EQ(mx_item(1).str(), "Draw lines");
  EXPECT_EQ(strview(mx_word(kMxHandleWord)), "draw");
  int32_t used = 0;
  MXUSED(0, id, used);
  EXPECT_EQ(used, 1);
  kind = 0;
  MNQ(Fstr((dir.path / "pd2.menu").string()), kind, id);
  EXPECT_EQ(id, 1000002);
  EXPECT_EQ(kind, kMenuPulldownBlock);
  EXPECT_EQ(strview(pulldown_bar().choice_response(1)), "open");
  EXPECT_EQ(menu_stores().kind[kStorePulldown].store.current, 2);
}

TEST_F(MenuStoresPart, AReceiverReusesItsStores) {
  shown_and_ended("keys.menu", menutest::kKeyMenu, kMenuKey);
  const Words one = state();
  shown_and_ended("k2.menu", "4\n0\nz zed\n", kMenuKey);
  const int32_t channel = menu_stores().kind[kStoreKey].store.channel;
  received("state", one, [] {
    strrcv();
    SMGRCV();
  });
  const MenuStore& s = menu_stores().kind[kStoreKey].store;
  EXPECT_EQ(s.channel, channel);
  EXPECT_EQ(s.high, 1);
  EXPECT_EQ(s.current, 0);
  EXPECT_EQ(MEMCNT(s.channel), 2) << "records beyond the count stay";
  EXPECT_EQ(BITTST(s.occupied, 2), 0);
}

TEST_F(MenuStoresPart, ACorruptPartIsRefused) {
  shown_and_ended("keys.menu", menutest::kKeyMenu, kMenuKey);
  shown_and_ended("main.menu", kMatrixMenu, kMenuMatrix);
  const Words pool = sent("pool", [] { strsnd(); });
  const Words good = part();
  // The stores' places: the pulldown store is empty, the matrix and key stores hold one record.
  const size_t matrix = 33 + 4, matrix_bits = matrix + 2 + 1035, key = matrix_bits + 3, key_bits = key + 2 + 709,
               form = key_bits + 3;
  ASSERT_EQ(good.size(), form + 4);
  auto refused = [&](const Words& smg, const char* message, const std::string& what) {
    Words w = pool;
    w.insert(w.end(), smg.begin(), smg.end());
    EXPECT_EXIT((to_stderr(), received("bad", w,
                                       [] {
                                         strrcv();
                                         SMGRCV();
                                       })),
                testing::ExitedWithCode(1), message)
        << what;
  };
  const char* const smgsys = "End-of-file while re-establishing SMGSYS environment";
  const char* const mem = "End of SFILE \\(MEMRCV\\)";
  const char* const bits = "End of SFILE \\(BITRCV\\)";
  // Cut inside each store: its count, its records, its sets.
  const std::pair<size_t, const char*> cuts[] = {
      {20, smgsys},         {matrix - 2, bits},   {matrix + 1, mem},     {matrix + 500, mem}, {matrix_bits + 1, bits},
      {matrix_bits + 2, bits}, {key + 1, mem},    {key + 300, mem},      {key_bits + 1, bits}, {form + 1, mem},
      {form + 3, bits}};
  for (const auto& [cut, message] : cuts)
    refused(Words(good.begin(), good.begin() + static_cast<long>(cut)), message, "cut at " + std::to_string(cut));
  const struct {
    size_t at;
    int32_t value;
    const char* message;
    const char* what;
  } changes[] = {
      {key, kStoreRecordMax + 1, mem, "a count beyond the store's limit"},
      {key, -1, mem, "a negative count"},
      {key + 1, 677, "Inconsistent record length \\(MEMRCV\\)", "the record length of another build"},
      {key_bits, 2, bits, "an occupied record beyond the count"},
      {key_bits + 2, 0, bits, "an in-use record 0"},
      {key + 2 + kKeyHandleWord - 1 + 'a' - 1, 1 << 20, mem, "a response the pool does not hold"},
      {key + 2 + kKeyHelpLengthWord - 1, 5000, mem, "a help longer than its text"},
      {matrix + 2 + kMxCountWord - 1, 101, mem, "101 matrix items"},
      {matrix + 2 + kMxHandleWord - 1, -7, mem, "a matrix response handle below 0"},
  };
  for (const auto& c : changes) {
    Words w = good;
    w[c.at] = c.value;
    refused(w, c.message, c.what);
  }
}

}  // namespace
