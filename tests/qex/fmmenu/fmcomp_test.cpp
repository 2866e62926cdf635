// Form layout for the display classes: the guide form's choice turned into set-buttons, sliders
// split on the terminal and in windows, typed and scrolled inputs given a list field, column
// shifts across lines, the field limits, and row insertion and copying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "cell_menu.h"
#include "mobase/lun.h"
#include "qex/fmmenu.h"
#include "qex/mnfile.h"
#include "qex/strpool.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::has;

using formtest::kCellMenu;

// Checks how FMCOMP turns a form that has been read into the rows a display class shows, with
// class 1 for the terminal and class 2 for windows. A test writes a form file, read loads it into
// the shared form common, compile lays that common out in place, and fld, find and flag look at
// the resulting rows. Because the layout changes the rows it works on, a second layout needs a
// fresh read first. The quoted-label test and the row insertion test work on the form as read,
// without a layout.
class FormLayout : public ::testing::Test {
 protected:
  void read(const std::string& text) {
    const auto [status, out] = formtest::read_form_file(dir.write("f.menu", text));
    // ASSERT_EQ returns only from the function it stands in, which therefore has to be void. After
    // a failed read the calling test still goes on, with whatever the common then holds.
    ASSERT_EQ(status, 0) << out;
  }
  // FMCOMP's status and messages.
  static std::pair<int32_t, std::string> compile(int32_t dclass) {
    // 99 is neither success nor a code expected here, so a run that left the status untouched
    // could not pass for a result.
    int32_t status = 99;
    const std::string out = captured([&] { FMCOMP(dclass, status); });
    return {status, out};
  }
  // Rows are counted from 1 and index the array directly. The 0 that find gives for no match is
  // therefore not a row, and a test should check for it before it looks at the fields.
  static const FormField& fld(int32_t i) { return form().field[static_cast<size_t>(i)]; }
  static std::string text(int32_t h) { return std::string(strview(h)); }
  static bool flag(int32_t i, int32_t b) { return FLDQFL(b, fld(i).flags) != 0; }
  // The row of a kind and name, counting from 1; 0 when none.
  static int32_t find(int32_t kind, const std::string& name, int32_t nth = 1) {
    // nth is counted down only on a row whose kind and name both match, because && stops at the
    // first failed test. With nth 2 the first match leaves 1 and the search goes on; the second
    // leaves 0 and its row is returned.
    for (int32_t i = 1; i <= form().nfield; ++i)
      if (fld(i).kind == kind && fld(i).name == name && --nth == 0) return i;
    return 0;
  }
  menutest::TempDir dir{"fmcomp"};
  menutest::Interpreter interpreter;
};

TEST_F(FormLayout, TerminalTurnsTheGuideChoiceIntoSetButtons) {
  read(kCellMenu);
  ASSERT_EQ(form().nfield, 8);
  EXPECT_EQ(compile(1).first, 0);
  EXPECT_EQ(form().nfield, 9);
  // The output line is the widest: NAME starts at column 10 and is 20 wide, so it ends at 10 + 20
  // - 1 = 29.
  EXPECT_EQ(form().ncols, 29);
  EXPECT_EQ(form().dclass, 1);
  const int32_t a = find(kFieldSetButton, "BG"), b = find(kFieldSetButton, "BG", 2);
  ASSERT_GT(a, 0);
  ASSERT_EQ(b, a + 1);
  EXPECT_EQ(text(fld(a).value), "NODATA");
  EXPECT_EQ(text(fld(b).value), "ZERO");
  EXPECT_EQ(text(fld(b).initial), "ZERO");
  // The first button takes over the choice's column 14. NODATA is 6 wide and one blank follows, so
  // ZERO starts at 14 + 6 + 1 = 21.
  EXPECT_EQ(fld(a).column, 14);
  EXPECT_EQ(fld(a).width, 6);
  EXPECT_EQ(fld(b).column, 21);
  EXPECT_EQ(fld(b).width, 4);
  EXPECT_TRUE(flag(b, kFlagContinues));
  EXPECT_FALSE(flag(a, kFlagContinues));
  EXPECT_TRUE(flag(b, kFlagInitial)) << "the INITIAL choice";
  EXPECT_FALSE(flag(a, kFlagInitial));
  EXPECT_EQ(fld(a).var, "BG");
  EXPECT_TRUE(flag(find(kFieldInput, "CELL"), kFlagTypein));
}

TEST_F(FormLayout, WithoutInitialTheFirstButtonIsSet) {
  read("7\n %C\n%C CHOICE C SINGLE A B C\n");
  EXPECT_EQ(compile(1).first, 0);
  EXPECT_TRUE(flag(1, kFlagInitial));
  EXPECT_FALSE(flag(2, kFlagInitial));
  EXPECT_FALSE(flag(3, kFlagInitial));
  // INITIAL names a value, not a label: under PAIRS the words alternate label and value, so c3
  // picks the third button, labelled C.
  read("7\n %C\n%C CHOICE C INITIAL c3 PAIRS A a1 B a2 C c3\n");
  EXPECT_EQ(compile(1).first, 0);
  EXPECT_FALSE(flag(1, kFlagInitial));
  EXPECT_TRUE(flag(3, kFlagInitial));
}

TEST_F(FormLayout, TerminalSliderSplitsIntoValueAndBoundLabels) {
  read("7\n %S\n%S SLIDER S 30 INTEGER 0 100\n");
  EXPECT_EQ(compile(1).first, 0);
  ASSERT_EQ(form().nfield, 4);
  // The four widths add up to the 30 of the definition, 3 + 4 + 17 + 6, and a blank between
  // neighbours adds three columns. From column 2 the split slider thus ends at 2 + 33 - 1 = 34,
  // the form's width.
  const struct {
    int32_t kind, column, width;
    const char* value;
  } rows[] = {
      {kFieldInput, 2, 3, ""}, {kFieldText, 6, 4, "(0)"}, {kFieldSlider, 11, 17, nullptr}, {kFieldText, 29, 6, "(100)"},
  };
  for (int32_t r = 0; r < 4; ++r) {
    const FormField& f = fld(r + 1);
    EXPECT_EQ(f.kind, rows[r].kind) << r;
    EXPECT_EQ(f.column, rows[r].column) << r;
    EXPECT_EQ(f.width, rows[r].width) << r;
    EXPECT_EQ(f.line, 1) << r;
    if (rows[r].value != nullptr) {
      EXPECT_EQ(text(f.value), rows[r].value) << r;
    }
  }
  EXPECT_EQ(fld(1).var, "S");
  EXPECT_TRUE(flag(1, kFlagRange) && flag(1, kFlagSliderValue)) << "a typed slider's value field";
  EXPECT_EQ(fld(1).high, 100);
  EXPECT_TRUE(flag(3, kFlagContinues));
  EXPECT_EQ(form().ncols, 34);
  // Without TYPEIN the value is only shown.
  read("7\n %S\n%S SLIDER S 30 TYPEIN NO INTEGER 0 100\n");
  EXPECT_EQ(compile(1).first, 0);
  EXPECT_EQ(fld(1).kind, kFieldDisplay);
  EXPECT_EQ(fld(1).flags, 0);
}

TEST_F(FormLayout, SliderOfWidth13PassesTheReaderAndFailsTheTerminal) {
  // 13 is the least width the reader takes for these bounds: 1 digit + 3 digits + 9. On the
  // terminal the value field and the two labels need 3 + 4 + 6 = 13, which leaves nothing for the
  // slider itself.
  const std::string file = "7\n %S\n%S SLIDER S 13 INTEGER 0 100\n";
  read(file);
  const auto [st, out] = compile(1);
  EXPECT_EQ(st, 9035);
  EXPECT_TRUE(has(out, "Width of slider field S is too small (line 3)")) << out;
  // The failed layout worked on the common itself, so the form is read again before the other
  // class is tried.
  read(file);
  EXPECT_EQ(compile(2).first, 0);
  ASSERT_EQ(form().nfield, 2);
  EXPECT_EQ(fld(1).kind, kFieldInput);
  EXPECT_TRUE(flag(1, kFlagSliderValue));
  // In a window the blank comes out of the defined width and there are no bound labels: 5 for the
  // value, 1 blank and 7 for the slider make 13.
  EXPECT_EQ(fld(1).width, 5);
  EXPECT_EQ(fld(1).column, 2);
  EXPECT_EQ(fld(2).name, "S*");
  EXPECT_EQ(fld(2).width, 7);
  EXPECT_EQ(fld(2).column, 8);
  EXPECT_EQ(form().dclass, 2);
}

TEST_F(FormLayout, WindowedListFieldGoesBeforeTheFirstFieldBelowIt) {
  read("7\n         %L    %X\n %A      %B\n%L INPUT L 10 TYPEIN YES SCROLL YES FILE\n"
       "%X INPUT X 3 INTEGER\n%A INPUT A 3 INTEGER\n%B INPUT B 3 INTEGER\n");
  EXPECT_EQ(compile(2).first, 0);
  ASSERT_EQ(form().nfield, 5);
  // The list stands under its input, on the next line. A lies to the left of that column and keeps
  // its place before the list, while B, whose marker is in the same column as L's, comes after it.
  const std::vector<std::string> names = {"L", "X", "A", "L*", "B"};
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(fld(i).name, names[static_cast<size_t>(i - 1)]) << i;
  EXPECT_EQ(fld(4).line, 2);
  // The two abilities are divided between the rows: the input keeps typing and loses scrolling,
  // and the list has it the other way round.
  EXPECT_FALSE(flag(4, kFlagTypein));
  EXPECT_TRUE(flag(4, kFlagScroll));
  EXPECT_TRUE(flag(1, kFlagTypein));
  EXPECT_FALSE(flag(1, kFlagScroll));
  EXPECT_EQ(form().nlines, 6) << "the list's rows count for the height";
}

TEST_F(FormLayout, TerminalShiftsKeepColumnsAlignedAcrossLines) {
  // The slider widens line 1; the field right of it and the field below at the same column move
  // by the same amount.
  read("7\n %S           %X\n              %Y\n%S SLIDER S 14 INTEGER 0 9\n%X INPUT X 3 INTEGER\n"
       "%Y INPUT Y 3 INTEGER\n");
  const int32_t before = fld(2).column;
  EXPECT_EQ(compile(1).first, 0);
  const int32_t x = find(kFieldInput, "X"), y = find(kFieldInput, "Y");
  // Rows run from left to right, so the one just before X is the slider's upper bound label. Its
  // column plus width is the blank after it, and X may start one further on: a label at 29 with
  // width 6 would allow 36.
  const FormField& high = fld(x - 1);
  EXPECT_GE(fld(x).column, high.column + high.width + 1);
  EXPECT_GT(fld(x).column, before);
  EXPECT_EQ(fld(y).column, fld(x).column);
}

TEST_F(FormLayout, ShiftsPastColumn128) {
  std::string layout(140, ' ');
  // replace counts from 0, so the markers stand at columns 130 and 136. Six columns cannot hold a
  // slider of 13, so X has to move even though both fields start past 128.
  layout.replace(129, 2, "%S");
  layout.replace(135, 2, "%X");
  read("7\n" + layout + "\n%S SLIDER S 13 INTEGER 0 9\n%X INPUT X 3 INTEGER\n");
  EXPECT_EQ(compile(1).first, 0);
  const int32_t x = find(kFieldInput, "X");
  EXPECT_GE(fld(x).column, fld(x - 1).column + fld(x - 1).width + 1) << "no overlap beyond column 128";
}

TEST_F(FormLayout, FieldLimits) {
  // 99 inputs and the field S make exactly 100 rows, which the reader still accepts. Each case
  // then defines S so that its layout needs at least one row more.
  std::string many = "7\n";
  for (int32_t i = 0; i < 99; ++i) many += " %F" + std::to_string(i) + "\n";
  many += " %S\n";
  for (int32_t i = 0; i < 99; ++i) many += "%F" + std::to_string(i) + " INPUT V" + std::to_string(i) + " 3 INTEGER\n";
  const struct {
    const char* last;
    int32_t dclass, code;
    const char* message;
  } cases[] = {
      {"%S INPUT S 5 TYPEIN YES SCROLL YES FILE\n", 2, 9016, "Limit of 100 fields exceeded. Too many"},
      {"%S CHOICE S SINGLE A B\n", 1, 9015, "Limit of 100 fields exceeded (line"},
      {"%S SLIDER S 20 INTEGER 0 100\n", 2, 9017, "Limit of 100 fields exceeded because SLIDERS take up 2 fields"},
      {"%S SLIDER S 20 INTEGER 0 100\n", 1, 9015, "Limit of 100 fields exceeded (line"},
  };
  for (const auto& c : cases) {
    read(many + c.last);
    ASSERT_EQ(form().nfield, 100);
    const auto [st, out] = compile(c.dclass);
    EXPECT_EQ(st, c.code);
    EXPECT_TRUE(has(out, c.message)) << out;
  }
}

// A windowed slider narrower than its value field gives 9038 naming the slider; the reader
// never lets one through (a slider is at least its bounds' widths plus 9), so the width is
// narrowed in the common before the layout.
TEST_F(FormLayout, AWindowedSliderNarrowerThanItsValueField) {
  read("7\n Level: %S\n%S SLIDER LEVEL 11 INTEGER 0 1\n");
  // The row number found here stays good for the later reads of the same text. In a window the
  // slider's value field takes over row s, and the slider becomes row s + 1.
  const int32_t s = find(kFieldSlider, "S");
  ASSERT_GT(s, 0);
  // The value field and the blank after it take 5 + 1 = 6 columns. A width of 6 leaves a slider of
  // 0, which is still accepted; 5 would leave -1.
  for (const auto& [width, code] : {std::pair{6, 0}, std::pair{5, 9038}}) {
    read("7\n Level: %S\n%S SLIDER LEVEL 11 INTEGER 0 1\n");
    form().field[static_cast<size_t>(s)].width = width;
    const auto [st, out] = compile(2);
    EXPECT_EQ(st, code) << width;
    if (code != 0) {
      EXPECT_TRUE(has(out, "Slider field S width is too small")) << out;
    } else {
      EXPECT_EQ(fld(s + 1).width, 0);
      EXPECT_EQ(fld(s + 1).name, "S*");
    }
  }
}

TEST_F(FormLayout, TextOnlyFormsOnlyGetTheirWidth) {
  read("7\n Just words\n and more words here\n");
  const int32_t n = form().nfield;
  EXPECT_EQ(compile(1).first, 0);
  EXPECT_EQ(form().nfield, n);
  // The second line has 19 characters and starts at column 2, so it ends at column 20.
  EXPECT_EQ(form().ncols, 20);
}

TEST_F(FormLayout, AQuotedLabelIsNeverAnOption) {
  // Unquoted, Cancel is read as the option whatever its case, and the next word becomes the label.
  // In quotes it is the label itself and sets no flag.
  read("7\n %Q %L\n%Q BUTTON 'Cancel' &RETURN\n%L BUTTON Cancel Leave &RETURN\n");
  const int32_t q = find(kFieldButton, "Q"), l = find(kFieldButton, "L");
  EXPECT_EQ(text(fld(q).value), "Cancel");
  EXPECT_FALSE(flag(q, kFlagCancel));
  EXPECT_EQ(text(fld(l).value), "Leave");
  EXPECT_TRUE(flag(l, kFlagCancel));
}

TEST_F(FormLayout, InsertAndCopyRows) {
  read(kCellMenu);
  // This has to be a copy: fld gives a reference to the place in the table, and after the
  // insertion that place holds a free row.
  const FormField second = fld(2);
  FLDINS(1, 2);
  EXPECT_EQ(fld(2).kind, kFieldFree);
  EXPECT_EQ(fld(3).kind, kFieldFree);
  EXPECT_EQ(fld(4).name, second.name);
  FLDCPY(4, 2);
  EXPECT_EQ(fld(2).name, "CELL");
  EXPECT_EQ(text(fld(2).value), text(fld(4).value));
  // Handle 0 means there is no string, so there is nothing to duplicate. Otherwise the copied row
  // must hold a handle of its own with the same text.
  if (fld(4).value != 0) {
    EXPECT_NE(fld(2).value, fld(4).value);
  }
}

// The start and next fields are row numbers: rows the layout inserts before them move them
// along, so they still name the field the file named.
TEST_F(FormLayout, StartAndNextFieldsFollowTheirRows) {
  const struct {
    const char* what;
    int32_t dclass;
    const char* file;
  } cases[] = {
      {"set-buttons before them", 1,
       "7\n Side: %S\n Name: %N  %K\n%S CHOICE SIDE SINGLE LEFT RIGHT MIDDLE\n%N INPUT NAME 12 CHARACTER\n"
       "%K INPUT KEY 4 INTEGER\n%FORMOPT STARTFIELD %N NEXTFIELD %K\n"},
      {"a slider split before them", 1,
       "7\n Level: %L\n Name: %N  %K\n%L SLIDER LEVEL 30 INTEGER 0 100\n%N INPUT NAME 12 CHARACTER\n"
       "%K INPUT KEY 4 INTEGER\n%FORMOPT STARTFIELD %N NEXTFIELD %K\n"},
      {"a windowed slider before them", 2,
       "7\n Level: %L\n Name: %N  %K\n%L SLIDER LEVEL 30 INTEGER 0 100\n%N INPUT NAME 12 CHARACTER\n"
       "%K INPUT KEY 4 INTEGER\n%FORMOPT STARTFIELD %N NEXTFIELD %K\n"},
      {"a list field before them", 2,
       "7\n File: %F\n\n Name: %N  %K\n%F INPUT FILE 20 TYPEIN YES SCROLL YES FILE\n%N INPUT NAME 12 CHARACTER\n"
       "%K INPUT KEY 4 INTEGER\n%FORMOPT STARTFIELD %N NEXTFIELD %K\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    read(c.file);
    ASSERT_EQ(fld(form().start).name, "N");
    ASSERT_EQ(fld(form().next).name, "K");
    ASSERT_EQ(compile(c.dclass).first, 0);
    // In the first case N and K are rows 4 and 5 as read. Three buttons in place of one choice add
    // two rows, so start and next must become 6 and 7.
    EXPECT_EQ(fld(form().start).name, "N");
    EXPECT_EQ(fld(form().next).name, "K");
  }
}

}  // namespace
