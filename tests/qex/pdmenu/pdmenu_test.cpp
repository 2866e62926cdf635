// Pulldown menus and form menu bars: the walkers over a bar read from a file, the form side of
// the &BEGIN_MENU scanner, the header and choice routines' rules, and the pulldown store:
// strings given back by a failed read and by a released record, copies that own their strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "mobase/lun.h"
#include "qex/core.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/pdmenu.h"
#include "qex/strpool.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::strings_in_use;

constexpr char kBlockMenu[] =
    "8\n"
    "&BEGIN_MENU\n"
    "&BEGIN_BLOCK \"File\" &REF %FILEMENU\n"
    "  &MENUITEM \"Open\" open\n"
    "  &SEPARATOR\n"
    "  &BEGIN_BLOCK \"Recent\"\n"
    "    &MENUITEM \"One\" one\n"
    "  &END_BLOCK\n"
    "  &MENUITEM \"Quit\" &REF %QUITITEM &RETURN\n"
    "&END_BLOCK\n"
    "&END_MENU\n";

class Pulldown : public ::testing::Test {
 protected:
  // Reads a pulldown file as its header's kind; the reader's status and messages.
  std::pair<int32_t, std::string> read(const std::string& text) {
    file = dir.write("p.menu", text);
    int32_t handle = 0, st = 0;
    MNOPEN(Fstr(file), handle, st);
    EXPECT_EQ(st, 0);
    const int32_t any = 0;
    MNVLID(handle, Fstr(file), any, st);
    const int32_t kind = st;
    int32_t status = 99;
    std::string out = captured([&] { PDREAD(handle, kind, status); });
    EXPECT_EQ(OPENFILES(), 0) << "the reader closes the file";
    return {status, out};
  }
  struct Entry {
    int32_t code;
    std::string text;
    int32_t enabled;
    bool operator==(const Entry&) const = default;
  };
  using Walker = void (*)(int32_t&, int32_t&, Fstr, int32_t&, int32_t&);
  // Walks n entries from index 1.
  static std::vector<Entry> walk(Walker next, int32_t n) {
    std::vector<Entry> out;
    int32_t index = 1;
    for (int32_t i = 0; i < n; ++i) {
      Ftext<512> text;
      int32_t code = 99, length = -1, enabled = -1;
      next(index, code, text, length, enabled);
      out.push_back({code, std::string(text.c, static_cast<size_t>(length)), enabled});
    }
    EXPECT_EQ(index, n + 1);
    return out;
  }
  std::string file;
  menutest::TempDir dir{"pdmenu"};
  menutest::Interpreter interpreter;
};

TEST_F(Pulldown, WalkersGiveTheHeadersAndTheChoiceStream) {
  ASSERT_EQ(read(kBlockMenu).first, 0);
  // Beyond the last header -5, beyond the last choice -4.
  EXPECT_EQ(walk(PDNXTH, 3), (std::vector<Entry>{{0, "File", 1}, {-5, "", 1}, {-5, "", 0}}));
  EXPECT_EQ(walk(PDNXTC, 8), (std::vector<Entry>{{0, "Open", 1},
                                                 {-3, "", 1},
                                                 {-2, "Recent", 1},
                                                 {0, "One", 1},
                                                 {-4, "", 1},
                                                 {0, "Quit", 1},
                                                 {-4, "", 1},
                                                 {-4, "", 0}}));
  EXPECT_EQ(menu_stores().kind[kStorePulldown].store.area[kPulldownTypeWord - 1], 8);
}

TEST_F(Pulldown, TheFormSideFillsTheFormsBarOnly) {
  file = dir.write("f.menu", std::string(kBlockMenu).substr(2));
  int32_t handle = 0, st = 0;
  MNOPEN(Fstr(file), handle, st);
  ASSERT_EQ(st, 0);
  MenuBar form = form_bar();
  bar_reset(form);
  int32_t counter = 0, error = 0, end = 0, length = 0, result = 99;
  const int32_t to_form = 0;
  Ftext<512> buffer;
  mwMenuDefScan(handle, counter, to_form, error, end, buffer, length, result);
  MNCLOS(handle);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(counter, 10);
  EXPECT_EQ(buffer.str(), "&END_MENU");
  EXPECT_EQ(length, 9);
  EXPECT_EQ(form.headers(), 2);
  EXPECT_EQ(form.choices(), 7);
  EXPECT_EQ(strview(form.header_ref(1)), "FILEMENU");
  EXPECT_EQ(strview(form.choice_ref(6)), "QUITITEM");
  EXPECT_EQ(strview(form.choice_response(6)), "&RETURN");
  EXPECT_EQ(walk(FMNXTH, 2), (std::vector<Entry>{{0, "File", 1}, {-5, "", 1}}));
  EXPECT_EQ(walk(FMNXTC, 3), (std::vector<Entry>{{0, "Open", 1}, {-3, "", 1}, {-2, "Recent", 1}}));
  EXPECT_EQ(pulldown_bar().headers(), 0) << "the pulldown's bar is left alone";
  bar_release(form);
}

TEST_F(Pulldown, HeaderAndChoiceRoutines) {
  MenuBar bar = pulldown_bar();
  bar_reset(bar);
  int32_t first = 7, st = 9;
  PDRCHO(Fstr("x"), Fstr(""), Fstr(""), kEntryItem, first, st);
  EXPECT_EQ(st, -3) << "no choice before a header";
  PDRHDR(Fstr("'Head'"), Fstr("ref1"), 0, first, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(strview(bar.header_label(1)), "Head");
  EXPECT_EQ(bar.header_response(1), bar.header_label(1));
  EXPECT_EQ(strview(bar.header_ref(1)), "REF1");
  EXPECT_EQ(bar.header_width(1), 4);
  // A label of four blanks has no string and counts 4; a blank quoted label counts nothing; a
  // blank response answers with the label; a label beyond 32 characters counts 32.
  PDRCHO(Fstr("    "), Fstr("    "), Fstr("    "), kEntrySeparator, first, st);
  PDRCHO(Fstr("'  '"), Fstr(""), Fstr("     "), kEntryItem, first, st);
  PDRCHO(Fstr(std::string(40, 'w')), Fstr(""), Fstr("  resp  "), kEntryItem, first, st);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(bar.header_first(1), 1);
  EXPECT_EQ(bar.header_choices(1), 3);
  EXPECT_EQ(bar.header_widest(1), 32);
  EXPECT_EQ(bar.choice_label(1), 0);
  EXPECT_EQ(bar.choice_width(1), 4);
  EXPECT_EQ(bar.choice_response(1), kEntrySeparator);
  EXPECT_EQ(bar.choice_ref(1), 0);
  EXPECT_EQ(bar.choice_width(2), 0);
  EXPECT_EQ(bar.choice_response(2), bar.choice_label(2));
  EXPECT_EQ(strview(bar.choice_response(3)), "  resp");
  bar_release(bar);
}

TEST_F(Pulldown, AFailedReadGivesItsStringsBack) {
  const int32_t before = strings_in_use();
  std::string many = "1\n";  // fails at its 21st header
  for (int i = 1; i <= 21; ++i) many += "H" + std::to_string(i) + " r\n  c c\n";
  const std::string cases[] = {
      many,
      "8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\" &REF %R\n  &MENUITEM \"a\" b\n  &MENUITEM c\n",
      "8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\"\n  &MENUITEM \"a\" b\n",
  };
  for (const std::string& text : cases) {
    EXPECT_NE(read(text).first, 0) << text;
    EXPECT_EQ(strings_in_use(), before) << text;
    EXPECT_EQ(pulldown_bar().headers(), 0);
  }
}

TEST_F(Pulldown, TheStoreReleasesAndCopiesItsStrings) {
  const int32_t before = strings_in_use();
  ASSERT_EQ(read(kBlockMenu).first, 0);
  const int32_t read_strings = strings_in_use() - before;
  int32_t id = 0;
  PDSTOR(Fstr(file), Fstr("thread"), id);
  EXPECT_EQ(id, 1000001);
  int32_t type = 0;
  PDQTYP(id, type);
  EXPECT_EQ(type, 8);
  // A copy owns strings of its own: releasing the original leaves the copy whole.
  int32_t copy = id;
  PDCOPY(Fstr(file), Fstr("thread"), copy);
  EXPECT_EQ(copy, 1000002);
  EXPECT_EQ(strings_in_use() - before, 2 * read_strings);
  PDFREE(1);
  EXPECT_EQ(strings_in_use() - before, read_strings);
  PDLOAD(copy);
  EXPECT_EQ(walk(PDNXTH, 1), (std::vector<Entry>{{0, "File", 1}}));
  EXPECT_EQ(strview(pulldown_bar().choice_response(6)), "&RETURN");
  PDFREE(2);
  EXPECT_EQ(strings_in_use(), before);
  int32_t again = 0;
  PDQLOA(Fstr(file), again);
  EXPECT_EQ(again, 0) << "released records are found no more";
}

TEST_F(Pulldown, AReceivedBarIsChecked) {
  ASSERT_EQ(read(kBlockMenu).first, 0);
  const std::vector<int32_t> good(pulldown_bar().words(), pulldown_bar().words() + kBarWords);
  EXPECT_TRUE(bar_valid(good.data()));
  const struct {
    size_t word;  // from the bar's first word
    int32_t value;
  } bad[] = {
      {kBarWords - 2, 21},  {kBarWords - 1, 401}, {kBarWords - 1, -1},  // counts
      {0, 99999},                                                       // a label not in the pool
      {3 * kBarHeaders, 33},                                            // a header's width
      {5 * kBarHeaders, 8},                                             // more choices than the bar
      {6 * kBarHeaders, 3},                                             // its first choice: 3 to 9
      {8 * kBarHeaders + 2 * kBarChoices + 1, -6},                      // a choice's entry kind
      {8 * kBarHeaders + 4 * kBarChoices, 2},                           // an enabled flag
  };
  for (const auto& b : bad) {
    std::vector<int32_t> w = good;
    w[b.word] = b.value;
    EXPECT_FALSE(bar_valid(w.data())) << b.word << " = " << b.value;
  }
  bar_release(pulldown_bar());
}

}  // namespace
