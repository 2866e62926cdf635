// The form store: every field kind through the form record and back for both display classes,
// copies with strings of their own, strings given back once, the check of a received record,
// the end of a form's use, and a stored layout never reused in the other display class.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "../qex/stream_util.h"
#include "cell_menu.h"
#include "mobase/lun.h"
#include "mobase/mem.h"
#include "qex/core.h"
#include "qex/dirthread.h"
#include "qex/fmmenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/pdmenu.h"
#include "qex/sm2sys.h"
#include "qex/smgsys.h"
#include "qex/strpool.h"
#include "qex/thrsys.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::strings_in_use;

// One form with every field kind, text pieces, a second variable, help, query and error texts,
// a form menu bar, a message variable, a start field and FORMINIT.
std::string every_kind(const std::string& bar) {
  return "7\n"
         " Cell: %CELL  Level: %S\n"
         " Kind: %A %B\n"
         " Method: %M\n"
         " Clip: %C\n"
         " File: %F\n"
         " Symbol: %Y\n"
         " %OK %QUIT\n"
         "%CELL INPUT CELL 8 REQUIRED RANGE 1 100 QUERY 'Cell size' HELP 'The cell size' ERROR 'Bad size' REAL\n"
         "%S SLIDER LEVEL 30 STEP 5 TYPEIN YES INTEGER 0 100\n"
         "%A SETBUTTON Line KIND LINE\n"
         "%B SETBUTTON Polygon KIND POLY\n"
         "%M CHOICE METHOD INITIAL b PAIRS Linear a Bilinear b Cubic c\n"
         "%C CHECKBOX CLIP INITIAL .TRUE.\n"
         "%F INPUT FILE 20 TYPEIN YES SCROLL YES FILE -pattern *.dat -VAR PICKED\n"
         "%Y DISPLAY SYM 10 SYMBOL MARKER\n"
         "%OK BUTTON OK &RETURN\n"
         "%QUIT BUTTON CANCEL Leave &RETURN\n"
         "%FORMOPT MENU " + bar + " MESSAGEVARIABLE MSG STARTFIELD %F\n"
         "%FORMINIT &SV READY .TRUE.\n";
}

constexpr char kBarMenu[] =
    "8\n"
    "&BEGIN_MENU\n"
    "&BEGIN_BLOCK \"File\"\n"
    "&MENUITEM \"Go\" go\n"
    "&MENUITEM \"Stop\" &RETURN\n"
    "&END_BLOCK\n"
    "&END_MENU\n";

std::string text(int32_t h) { return h == 0 ? "-" : "'" + std::string(strview(h)) + "'"; }

// Everything the form common holds, string handles shown by their texts.
std::string describe() {
  FormCommon& f = form();
  std::ostringstream o;
  o << "nfield " << f.nfield << " nlines " << f.nlines << " ncols " << f.ncols << " nchoice " << f.nchoice
    << " start " << f.start << " next " << f.next << " immediate " << f.immediate << " init " << text(f.init)
    << " msgvar " << f.msgvar << " bar " << f.has_bar << " nontext " << f.non_text << " first " << f.first
    << " repos " << f.repos << " class " << f.dclass << " last " << f.last_line << "\n";
  for (int32_t i = 1; i <= kFormFields; ++i) {
    const FormField& r = f.field[static_cast<size_t>(i)];
    o << i << ": " << r.name << "|" << r.var << "|" << r.var2 << "|" << r.next << " kind " << r.kind << " type "
      << r.type << " flags " << r.flags << " at " << r.line << "," << r.column << " width " << r.width << " size "
      << r.size << " rows " << r.rows << " set " << r.set << " enabled " << r.enabled << " value " << text(r.value)
      << " initial " << text(r.initial) << " query " << text(r.query) << " help " << text(r.help) << " ret "
      << text(r.ret) << " error " << text(r.error) << " icon " << text(r.icon) << " source " << text(r.source)
      << " built " << text(r.built) << " stamp " << r.stamp << " choices " << r.first_choice << "+" << r.choices
      << " range " << r.low << ".." << r.high << " step " << r.step << "\n";
  }
  for (int32_t c = 1; c <= kFormChoices; ++c) {
    const FormChoice& ch = f.choice[static_cast<size_t>(c)];
    o << "choice " << c << ": " << text(ch.label) << " " << ch.length << " " << text(ch.value) << "\n";
  }
  MenuBar bar = form_bar();
  for (int32_t h = 1; h <= kBarHeaders; ++h)
    o << "header " << h << ": " << text(bar.header_label(h)) << " " << text(bar.header_response(h)) << " "
      << bar.header_width(h) << " " << bar.header_enabled(h) << " " << bar.header_choices(h) << " "
      << bar.header_first(h) << "\n";
  for (int32_t c = 1; c <= bar.choices(); ++c)
    o << "bar choice " << c << ": " << text(bar.choice_label(c)) << " " << text(bar.choice_response(c)) << " "
      << bar.choice_width(c) << " " << bar.choice_enabled(c) << "\n";
  return o.str();
}

// The string handles the common holds.
std::vector<int32_t> handles() {
  FormCommon& f = form();
  std::vector<int32_t> h{f.init};
  for (int32_t i = 1; i <= f.nfield; ++i) {
    const FormField& r = f.field[static_cast<size_t>(i)];
    for (int32_t v : {r.value, r.initial, r.query, r.help, r.ret, r.error, r.icon, r.source, r.built}) h.push_back(v);
  }
  for (int32_t c = 1; c <= f.nchoice; ++c) {
    h.push_back(f.choice[static_cast<size_t>(c)].label);
    h.push_back(f.choice[static_cast<size_t>(c)].value);
  }
  std::erase(h, 0);
  return h;
}

KindStore& store() { return menu_stores().kind[kStoreForm]; }

class FormStore : public ::testing::Test {
 protected:
  void SetUp() override { bar = dir.write("bar.menu", kBarMenu); }
  // Reads a form file and lays it out for the display class.
  void read(const std::string& text, int32_t dclass, const char* name = "f.menu") {
    file = dir.write(name, text);
    auto [status, out] = formtest::read_form_file(file);
    ASSERT_EQ(status, 0) << out;
    out = captured([&] { FMCOMP(dclass, status); });
    ASSERT_EQ(status, 0) << out;
  }
  int32_t stored() {
    int32_t id = 0;
    FMSTOR(Fstr(file), Fstr("T"), id);
    return id;
  }
  menutest::TempDir dir{"fmstore"};
  menutest::Interpreter interpreter;
  std::string bar, file;
};

TEST_F(FormStore, EveryFieldKindComesBackFromItsRecordInBothClasses) {
  for (int32_t dclass : {1, 2}) {
    SCOPED_TRACE(dclass);
    read(every_kind(bar), dclass);
    // Something of every kind, the bar and the texts are there to travel.
    std::vector<int32_t> kinds;
    for (int32_t i = 1; i <= form().nfield; ++i) kinds.push_back(form().field[static_cast<size_t>(i)].kind);
    for (int32_t k : {kFieldInput, kFieldDisplay, kFieldText, kFieldButton, kFieldSetButton, kFieldCheckbox})
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), dclass == 1 ? kFieldSetButton : kFieldChoice), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), kFieldSlider), kinds.end());
    ASSERT_EQ(form().has_bar, 1);
    ASSERT_GE(form_bar().choices(), 2);
    ASSERT_EQ(form().msgvar, "MSG");
    ASSERT_NE(form().init, 0);
    // A value the program gave and a built list travel too.
    form().field[2].set = 1;
    form().field[2].stamp = 12345;
    form().field[2].low = -0.125;
    const std::string before = describe();
    const int32_t id = stored();
    EXPECT_EQ(id / 1000000, 7);
    // Another form in the working area and the common cleared: the load brings it all back.
    read(formtest::kCellMenu, dclass, "g.menu");
    stored();
    FLDCLR(1, 1, kFormFields + 1);
    FMLOAD(id);
    EXPECT_EQ(describe(), before);
    EXPECT_EQ(form().loaded, id % 1000000);
    // The record holds the fixed parts where they belong: the file name in the header, the
    // first field's name at the start of the text block, MSGVAR after the four text columns.
    const int32_t* w = store().store.area.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w + kFmTextWord - 1), 4), std::string(form().field[1].name + "    ").substr(0, 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w + kFmTextWord - 1 + 3200), 3), "MSG");
    EXPECT_EQ(w[kFmClassWord - 1], dclass);
  }
}

TEST_F(FormStore, ACopyHasStringsOfItsOwnAndCountsAsNotStarted) {
  read(every_kind(bar), 1);
  const int32_t base = strings_in_use();
  const int32_t id = stored();
  form().first = 0;
  FMSAVE(id);
  const std::string original = describe();
  const std::vector<int32_t> mine = handles();
  int32_t copy = id;
  FMCOPY(Fstr(file), Fstr("T2"), copy);
  EXPECT_NE(copy, id);
  EXPECT_EQ(form().loaded, copy % 1000000);
  EXPECT_EQ(form().first, 1);
  form().first = 0;
  EXPECT_EQ(describe(), original);
  for (int32_t h : handles()) EXPECT_EQ(std::find(mine.begin(), mine.end(), h), mine.end()) << h;
  // Releasing the copy gives back exactly its strings, each once; the original keeps its own.
  FMFREE(copy % 1000000);
  EXPECT_EQ(strings_in_use(), base);
  FMLOAD(id);
  EXPECT_EQ(describe(), original);
  FMFREE(id % 1000000);
  EXPECT_LT(strings_in_use(), base);
}

// The row after the last of 100 fields, the form's message line, goes into the record with the
// fields and comes back from it; a copy takes its text anew, and releasing the record gives the
// text back.
TEST_F(FormStore, TheMessageLineOfAFullFormIsStored) {
  std::string hundred = "7\n";
  for (int i = 1; i <= 100; ++i) hundred += " t" + std::to_string(i) + "\n";
  read(hundred, 1);
  ASSERT_EQ(form().nfield, 100);
  FormField& line = form().field[101];
  line.line = 101;
  line.column = 1;
  line.width = 128;
  line.value = strmak(Fstr("Saved"), 5);
  const int32_t id = stored();
  const std::string full = file;
  read(every_kind(bar), 1, "other.menu");
  EXPECT_EQ(form().field[101].value, 0);
  FMLOAD(id);
  const FormField& back = form().field[101];
  EXPECT_EQ(back.line, 101);
  EXPECT_EQ(back.column, 1);
  EXPECT_EQ(back.width, 128);
  ASSERT_NE(back.value, 0);
  EXPECT_EQ(strview(back.value), "Saved");
  const int32_t original = back.value;
  const int32_t before_copy = strings_in_use();
  int32_t copy = id;
  FMCOPY(Fstr(full), Fstr("T2"), copy);
  const int32_t copied = form().field[101].value;
  EXPECT_NE(copied, original);
  EXPECT_EQ(strview(copied), "Saved");
  FMFREE(copy % 1000000);
  EXPECT_EQ(strings_in_use(), before_copy);
  EXPECT_EQ(strview(original), "Saved");
}

TEST_F(FormStore, ReleasingALaidOutFormGivesBackEveryString) {
  for (int32_t dclass : {1, 2}) {
    SCOPED_TRACE(dclass);
    const int32_t before = strings_in_use();
    read(every_kind(bar), dclass);
    const int32_t id = stored();
    FLDCLR(1, 1, kFormFields + 1);
    FMFREE(id % 1000000);
    EXPECT_EQ(strings_in_use(), before);
  }
}

TEST_F(FormStore, AReceivedRecordIsTakenOnlyWhenSound) {
  read(every_kind(bar), 2);
  const int32_t id = stored();
  FMLOAD(id);
  const std::vector<int32_t> good = store().store.area;
  auto valid = store().hooks.valid;
  ASSERT_NE(valid, nullptr);
  EXPECT_TRUE(valid(good.data()));
  int32_t choice_row = 0;
  for (int32_t i = 1; i <= form().nfield; ++i)
    if (form().field[static_cast<size_t>(i)].kind == kFieldChoice) choice_row = i;
  ASSERT_GT(choice_row, 0);
  int32_t unused = 0;
  strnew(unused);
  strrel(unused);
  // The word of a field column: column c of row i, as the record lays them out.
  auto column = [](int32_t c, int32_t i) { return (c < 7 ? 2528 + c * 101 : 6491 + (c - 7) * 101) + i - 2; };
  struct Case {
    const char* what;
    int32_t index, value;
  };
  const Case cases[] = {
      {"101 fields", kFmLevelWord - 1, 101},
      {"negative field count", kFmLevelWord - 1, -1},
      {"101 choices", kFmLevelWord - 1 + 3, 101},
      {"start beyond the fields", kFmLevelWord - 1 + 4, 60},
      {"display class 3", kFmClassWord - 1, 3},
      {"FORMINIT not in the pool", kFmLevelWord - 1 + 7, unused},
      {"unknown field kind", column(0, 1), 7},
      {"value handle not in the pool", column(10, 1), unused},
      {"choice entries past the table", column(20, choice_row), 99},
      {"choice label not in the pool", kFmChoiceWord - 1, unused},
      {"message line's text not in the pool", column(10, form().nfield + 1), unused},
      {"bar header count 21", kFmBarWord - 1 + kBarWords - 2, 21},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> bad = good;
    bad[static_cast<size_t>(c.index)] = c.value;
    EXPECT_FALSE(valid(bad.data())) << c.what;
  }
}

TEST_F(FormStore, EndingAFormClearsItsSetFlagsInItsOwnRecord) {
  read(every_kind(bar), 2);
  const int32_t id = stored();
  int32_t result = 0;
  FMUSED(1, id, result);
  for (int32_t i = 1; i <= form().nfield; ++i) form().field[static_cast<size_t>(i)].set = 1;
  form().first = 0;
  FMSAVE(id);
  // Another form is in the working area when the first one ends.
  read(formtest::kCellMenu, 2, "g.menu");
  const int32_t other = stored();
  const std::string other_form = describe();
  FMUSED(-1, id, result);
  FMUSED(0, id, result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(describe(), other_form) << "the working area keeps the other form";
  FMLOAD(other);
  EXPECT_EQ(describe(), other_form);
  FMLOAD(id);
  EXPECT_EQ(form().first, 1);
  for (int32_t i = 1; i <= form().nfield; ++i) EXPECT_EQ(form().field[static_cast<size_t>(i)].set, 0) << i;
  // The form in the working area ends the same way.
  form().field[1].set = 1;
  form().first = 0;
  FMUSED(-1, id, result);
  FMLOAD(other);
  FMLOAD(id);
  EXPECT_EQ(form().first, 1);
  EXPECT_EQ(form().field[1].set, 0);
  // A window's end gives the record back before the form's use ends: nothing is left to keep.
  FMFREE(id % 1000000);
  FMUSED(-1, id, result);
  EXPECT_EQ(BITTST(store().store.occupied, id % 1000000), 0);
}

// A form stored for one display class is read again from its file in the other, so the
// terminal's set-buttons never show in a window and the window's list fields never on the
// terminal.
TEST_F(FormStore, AStoredLayoutServesOnlyTheClassItWasMadeFor) {
  MenuSystem& m = core().hooks.menus;
  auto lookup = [&] {
    int32_t id = 0;
    m.known(Fstr(file), kMenuForm, id);
    return id;
  };
  auto has_kind = [](int32_t kind, const std::string& name) {
    for (int32_t i = 1; i <= form().nfield; ++i)
      if (form().field[static_cast<size_t>(i)].kind == kind && form().field[static_cast<size_t>(i)].name == name)
        return true;
    return false;
  };
  core().scr.dclass = 1;
  read(formtest::kCellMenu, 1);
  const int32_t terminal = stored();
  EXPECT_EQ(lookup(), terminal);
  EXPECT_TRUE(has_kind(kFieldSetButton, "BG"));

  core().scr.dclass = 2;
  EXPECT_EQ(lookup(), 0);
  // The terminal's record was not in use: it is gone.
  EXPECT_EQ(BITTST(store().store.occupied, terminal % 1000000), 0);
  read(formtest::kCellMenu, 2);
  const int32_t windowed = stored();
  EXPECT_EQ(lookup(), windowed);
  EXPECT_TRUE(has_kind(kFieldChoice, "BG"));
  EXPECT_FALSE(has_kind(kFieldSetButton, "BG"));

  // A record in use stays where it is, but is not handed out in the other class either.
  int32_t result = 0;
  FMUSED(1, windowed, result);
  core().scr.dclass = 1;
  EXPECT_EQ(lookup(), 0);
  EXPECT_NE(BITTST(store().store.occupied, windowed % 1000000), 0);
  core().scr.dclass = 2;
  EXPECT_EQ(lookup(), windowed);
}

// The menu stores tell the interpreter which form the working area holds, and &ENABLE on a
// thread's form leaves the form that was loaded before it in the working area again.
TEST_F(FormStore, EnableLeavesTheFormLoadedBefore) {
  core().scr.dclass = 1;
  read(formtest::kCellMenu, 1, "cell.menu");
  const int32_t cell = stored();
  EXPECT_EQ(core().scr.loaded_form, cell);
  read("7\n Name: %N\n%N INPUT NAME 8 CHARACTER\n", 1, "name.menu");
  EXPECT_EQ(core().scr.loaded_form, 0) << "a form read holds no stored record";
  const int32_t name = stored();
  EXPECT_EQ(core().scr.loaded_form, name);
  const int32_t name_fields = form().nfield;
  ASSERT_NE(name_fields, 0);
  int32_t st = 0;
  THRCRE(Fstr("cellform"), st);
  ASSERT_EQ(st, 0);
  core().thr.smgid[static_cast<size_t>(THRCUR() - 1)] = cell;
  LineBlock& l = core().line;
  const std::string text = "&ENABLE &OFF cellform OK";
  l.line.f().set(text);
  l.length = static_cast<int32_t>(text.size());
  l.position = 8;
  // No control can be switched until the window layer can: the control is refused.
  const std::string out = captured([&] { ADENABLE(0, st); });
  EXPECT_NE(out.find("OK is not a valid control"), std::string::npos) << out;
  EXPECT_EQ(core().scr.loaded_form, name);
  EXPECT_EQ(form().nfield, name_fields);
  EXPECT_EQ(form().field[2].name, "N");
  FMLOAD(cell);
  EXPECT_EQ(core().scr.loaded_form, cell);
}

// A form shown and ended travels with the session stream: the next program finds it for the
// unchanged file, with every field, choice and bar entry and their strings, and sends it on
// word for word.
TEST_F(FormStore, AStoredFormTravelsWithTheSessionStream) {
  file = dir.write("f.menu", every_kind(bar));
  int32_t id = 0, st = 0;
  const int32_t none = 0;
  const std::string out = captured([&] { SMGMNI(id, Fstr(file), Fstr("shell"), kMenuForm, none, none, none, st); });
  ASSERT_EQ(st, 0) << out;
  SMGMNE(id, 1);
  FMLOAD(id);
  const std::string shown = describe();
  auto state = [] {
    return qextest::sent("state", [] {
      strsnd();
      SMGSND();
    });
  };
  const std::vector<int32_t> first = state();

  menutest::Interpreter other;
  qextest::received("state", first, [] {
    strrcv();
    SMGRCV();
  });
  int32_t kind = 0, found = 0;
  MNQ(Fstr(file), kind, found);
  EXPECT_EQ(kind, kMenuForm);
  ASSERT_EQ(found, id);
  EXPECT_EQ(describe(), shown);
  EXPECT_EQ(state(), first);
}

// The menu driver across a class switch: the terminal's form is not reused for a window, the
// window shows the windowed layout, and its end (the window's release first, then the end of
// the form's use) leaves the store sound.
TEST_F(FormStore, TheDriverReadsAFormAgainForAWindow) {
  Sm2Windows& w = sm2_windows();
  const Sm2Windows saved = w;
  w.form = [](int32_t& st) { st = 0; };
  w.close = [](const int32_t&) {};
  file = dir.write("cell.menu", formtest::kCellMenu);
  auto show = [&] {
    int32_t id = 0, st = 0;
    const int32_t none = 0;
    const std::string out = captured([&] { SMGMNI(id, Fstr(file), Fstr("shell"), kMenuForm, none, none, none, st); });
    EXPECT_EQ(st, 0) << out;
    return id;
  };
  auto bg_kind = [] {
    for (int32_t i = 1; i <= form().nfield; ++i)
      if (form().field[static_cast<size_t>(i)].name == "BG") return form().field[static_cast<size_t>(i)].kind;
    return 0;
  };
  core().scr.dclass = 1;
  const int32_t terminal = show();
  EXPECT_EQ(bg_kind(), kFieldSetButton);
  SMGMNE(terminal, 1);

  core().scr.dclass = 2;
  const int32_t windowed = show();
  EXPECT_EQ(bg_kind(), kFieldChoice);
  EXPECT_EQ(SM2QON(windowed), 1);
  SMGMNE(windowed, 1);
  EXPECT_EQ(SM2QON(windowed), 0);
  EXPECT_EQ(BITTST(store().store.occupied, windowed % 1000000), 0);
  // Shown again in the window: read again, laid out for windows.
  const int32_t again = show();
  EXPECT_EQ(bg_kind(), kFieldChoice);
  SMGMNE(again, 1);
  w = saved;
}

}  // namespace
