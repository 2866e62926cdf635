// Presenters by direct calls with a popup that picks the first entry: a result longer than the
// caller's room fails with -1, except a symbol number, which is cut; a pick records the
// selection of the evaluator's choice set; the terminal class shows nothing.
#include "qex/funpres.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/funbuild.h"
#include "qex/fungch.h"
#include "qex/screen.h"
#include "qex/strlist.h"

namespace {

int32_t next_pick = 1;

void first_entry(const int32_t&, const int32_t&, const int32_t&, Fstr, int32_t& pick) { pick = next_pick; }

class Presenters : public ::testing::Test {
 protected:
  void SetUp() override {
    qex::core().scr.dclass = qex::kClassWindowed;
    qex::core().hooks.menus.popup = first_entry;
    next_pick = 1;
  }
  void TearDown() override { qex::core().scr.dclass = qex::kClassTerminal; }

  // [GETCHOICE] words under the evaluator's keys, then its presenter into `room` characters.
  static std::string choose(const std::string& words, int32_t room, int32_t& status) {
    int32_t count = 0, width = 0, flags = 0, plen = 0, placement[4];
    char prompt[16];
    qex::gch_FormChoices(Fstr(words), static_cast<int32_t>(words.size()), count, width, placement, flags,
                         Fstr(prompt, 16), plen, -1, -1, status);
    EXPECT_EQ(status, 0);
    std::string result(64, ' ');
    int32_t length = room;
    qex::FUNCHC(count, width, placement, flags, Fstr(prompt, 16), plen, Fstr(result.data(), 64), length, status);
    return status == 0 ? result.substr(0, static_cast<size_t>(length)) : std::string();
  }
};

TEST_F(Presenters, ResultRoomAndTheSelection) {
  int32_t status = 0;
  EXPECT_EQ(choose("-PAIRS Green 2 Red 1 -VAR c", 5, status), "Green");
  EXPECT_EQ(status, 0);
  int32_t selected = 0;
  qex::GETCHOSEL(selected, -1, -1);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(choose("-PAIRS Green 2 Red 1 -VAR c", 4, status), "");
  EXPECT_EQ(status, -1);  // too long for the room
  next_pick = 0;
  EXPECT_EQ(choose("-PAIRS Green 2 Red 1 -VAR c", 4, status), "");
  EXPECT_EQ(status, 0);  // nothing picked: empty, and no selection
  qex::GETCHOSEL(selected, -1, -1);
  EXPECT_EQ(selected, 0);
  // A symbol number is cut to the room instead.
  next_pick = 3;
  std::string result(8, ' ');
  int32_t length = 1;
  const int32_t placement[4] = {0, 0, 0, 0};
  qex::FUNSYM(2, Fstr("8-12"), 2, placement, 0, Fstr(""), 0, Fstr(result.data(), 8), length, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(result.substr(0, static_cast<size_t>(length)), "1");
  // The terminal class has no popup: nothing is picked.
  qex::core().scr.dclass = qex::kClassTerminal;
  next_pick = 1;
  EXPECT_EQ(choose("red green", 10, status), "");
  EXPECT_EQ(status, 0);
}

// The array shown by FUNPSY: its texts from the third on, each an entry of the list the
// popup shows; the popup's pick comes back.
TEST_F(Presenters, TheTextsOfAnArrayFromTheThird) {
  static int32_t shown_count = -1, shown_width = -1, shown_options = -1;
  static std::vector<std::string> shown;
  qex::core().hooks.menus.popup = [](const int32_t& count, const int32_t& options, const int32_t&, Fstr title,
                                     int32_t& pick) {
    shown_count = count;
    shown_options = options;
    shown_width = qex::funget().width;
    shown.clear();
    for (int32_t i = 1; i <= count; ++i) {
      char e[qex::kListWidth];
      qex::LSTGET(Fstr(e, qex::kListWidth), i);
      shown.push_back(Fstr(e, qex::kListWidth).str());
    }
    EXPECT_TRUE(title.blank());
    pick = 2;
  };
  const std::string texts = "head1   head2   alpha   be      gamma3  ";
  int32_t pick = 0;
  qex::FUNPSY(texts.data(), 8, 5, pick);
  EXPECT_EQ(pick, 2);
  EXPECT_EQ(shown_count, 3);
  EXPECT_EQ(shown, (std::vector<std::string>{"alpha", "be", "gamma3"}));
  EXPECT_EQ(shown_width, 6);
  EXPECT_EQ(shown_options, 0) << "no entry for nothing, none to type a value";
  // An array of two texts shows an empty list.
  qex::FUNPSY(texts.data(), 8, 2, pick);
  EXPECT_EQ(shown_count, 0);
}

}  // namespace
