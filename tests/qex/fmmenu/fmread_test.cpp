// The form menu reader: the guide form read field by field, the numbered message of every
// error a file can cause, text pieces split at "^", markers glued to text, the field kinds'
// definitions and the form options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "cell_menu.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "qex/fmmenu.h"
#include "qex/mnfile.h"
#include "qex/pdmenu.h"
#include "qex/strpool.h"

namespace {

using namespace qex;
using menutest::captured;

using formtest::kCellMenu;

// Checks what FMREAD makes of a form file: the rows, choices and options it leaves in the shared
// form common, or the message it gives when it refuses the file. A test passes the file's text to
// read, which writes it to a temporary directory, runs the reader and returns status and messages;
// fld, text and flags then look into the common. Two tests go round this path: one calls FMRERR
// directly with its arguments queued, and one runs menudump as a separate process to make single
// line reads fail.
class FormRead : public ::testing::Test {
 protected:
  // Reads a form file; the reader's status and messages.
  std::pair<int32_t, std::string> read(const std::string& text, const char* name = "f.menu") {
    auto result = formtest::read_form_file(dir.write(name, text));
    // This holds after a refused file as well: the many error cases all come through here, so a
    // way out of the reader that left the file open would show at once.
    EXPECT_EQ(OPENFILES(), 0) << "the reader closes the file";
    return result;
  }
  static const FormField& fld(int32_t i) { return form().field[static_cast<size_t>(i)]; }
  static std::string text(int32_t h) { return std::string(strview(h)); }
  // Lists the numbers of the bits that are on, counted from 1 as FLDQFL takes them. Comparing the
  // whole list also catches a flag that should not be set; bits above 19 are not looked at.
  static std::vector<int32_t> flags(int32_t word) {
    std::vector<int32_t> on;
    for (int32_t b = 1; b <= 19; ++b)
      if (FLDQFL(b, word)) on.push_back(b);
    return on;
  }
  // A new fixture is built for every test. Members are destroyed in reverse order, so the
  // interpreter goes before the directory object whose files it read.
  menutest::TempDir dir{"fmmenu"};
  menutest::Interpreter interpreter;
};

TEST_F(FormRead, TheCellFormFieldByField) {
  auto [status, out] = read(kCellMenu);
  ASSERT_EQ(status, 0) << out;
  const FormCommon& f = form();
  EXPECT_EQ(f.nfield, 8);
  EXPECT_EQ(f.nlines, 4);
  // Without a STARTFIELD option the form starts at the first row that is not text, here CELL in
  // row 2.
  EXPECT_EQ(f.start, 2);
  // NEXTFIELD ADVANCE is kept as -1. A field named there would be kept as its row number, which is
  // positive.
  EXPECT_EQ(f.next, -1);
  EXPECT_EQ(f.first, 1);
  EXPECT_EQ(f.non_text, 1);
  struct Row {
    int32_t kind;
    std::string name;
    int32_t line, column, width;
  };
  // A field's column is that of its % in the file: in " %OK %QUIT" the markers stand at 2 and 6,
  // though the OK button is only 2 wide. Widths not given in the file come from the labels: BG has
  // 6 + 1 + 4 = 11 for its two values and the blank between them, and QUIT has 5 for "Leave".
  const std::vector<Row> rows = {{kFieldText, "", 1, 2, 10},   {kFieldInput, "CELL", 1, 13, 8},
                                 {kFieldText, "", 2, 2, 11},   {kFieldChoice, "BG", 2, 14, 11},
                                 {kFieldText, "", 3, 2, 7},    {kFieldInput, "NAME", 3, 10, 20},
                                 {kFieldButton, "OK", 4, 2, 2}, {kFieldButton, "QUIT", 4, 6, 5}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const FormField& x = fld(static_cast<int32_t>(i + 1));
    EXPECT_EQ(x.kind, rows[i].kind) << i + 1;
    EXPECT_EQ(x.name, rows[i].name) << i + 1;
    EXPECT_EQ(x.line, rows[i].line) << i + 1;
    EXPECT_EQ(x.column, rows[i].column) << i + 1;
    EXPECT_EQ(x.width, rows[i].width) << i + 1;
  }
  EXPECT_EQ(text(fld(1).value), "Cell size:");
  EXPECT_EQ(fld(2).type, kTypeReal);
  EXPECT_EQ(fld(2).low, 1);
  EXPECT_EQ(fld(2).high, 100);
  EXPECT_EQ(flags(fld(2).flags), (std::vector<int32_t>{1, 11, 12}));
  EXPECT_EQ(fld(4).choices, 2);
  // The choices of all fields share one table. A field holds the index of its first entry and the
  // number of entries, and they follow one another from there. Under SINGLE one word serves as
  // both label and value.
  EXPECT_EQ(text(f.choice[static_cast<size_t>(fld(4).first_choice)].value), "NODATA");
  EXPECT_EQ(text(f.choice[static_cast<size_t>(fld(4).first_choice + 1)].value), "ZERO");
  EXPECT_EQ(text(fld(4).initial), "ZERO");
  EXPECT_EQ(fld(6).var, ".OUTNAME");
  // For a button, initial holds the command it gives, while the label is in value.
  EXPECT_EQ(text(fld(7).initial), "&RETURN");
  // CANCEL is the only option on this button, so the single bit found here is the cancel flag.
  EXPECT_EQ(flags(fld(8).flags), (std::vector<int32_t>{7}));
  EXPECT_EQ(text(fld(8).value), "Leave");
}

// One line (or a few) per message; the file body follows the header line "7".
TEST_F(FormRead, EveryMessageAFileCanCause) {
  // This bar file is correct and serves the successful read at the end. The five after it are each
  // refused: the first has another menu type in its header, and the others lack one thing the bar
  // reader asks for, so each reaches a message of its own.
  const std::string menu8 = dir.write("bar.menu", "8\n&BEGIN_MENU\n&BEGIN_BLOCK \"File\"\n&MENUITEM \"Go\" go\n&END_BLOCK\n&END_MENU\n");
  const std::string menu1 = dir.write("old.menu", "1\nFile\n  Open open\n");
  const std::string nobegin = dir.write("nobegin.menu", "8\n&BEGIN_BLOCK 'x'\n");
  const std::string noblock = dir.write("noblock.menu", "8\n&BEGIN_MENU\nfoo\n&END_MENU\n");
  const std::string noquote = dir.write("noquote.menu", "8\n&BEGIN_MENU\n&BEGIN_BLOCK File\n&END_BLOCK\n&END_MENU\n");
  const std::string noref = dir.write("noref.menu", "8\n&BEGIN_MENU\n&BEGIN_BLOCK \"File\" &REF X\n&END_BLOCK\n&END_MENU\n");
  const std::string a = " %A\n";
  std::string hundred;
  for (int i = 0; i < 101; ++i) hundred += " t" + std::to_string(i) + "\n";
  // The marker and 100 words make 101 tokens, one over the limit. The words form a single text
  // piece, so the limit on fields is not what stops the line.
  std::string words101 = " %A";
  for (int i = 0; i < 100; ++i) words101 += " w";
  // 60 choices, then 41 more on a second field.
  std::string choices101 = " %A %B\n%A CHOICE A SINGLE";
  for (int i = 0; i < 60; ++i) choices101 += " c" + std::to_string(i);
  choices101 += "\n%B CHOICE B SINGLE";
  for (int i = 0; i < 41; ++i) choices101 += " c" + std::to_string(i);
  struct Case {
    int32_t code;
    std::string body, message;
  };
  // The code only labels a failure; the message text is what is compared. Codes 9016, 9017 and
  // 9038 are not in the list because they come from the layout, and 9049 and 9057 have tests of
  // their own below. Messages that depend on the complete file, such as 9013, 9021 and 9027, name
  // no line.
  const std::vector<Case> cases = {
      {9001, "%X INPUT X 8 REAL\n %X\n", "Field X has been defined before being referenced (line 2)"},
      {9002, a + "%A\n", "Missing field type (line 3)"},
      {9003, a + "%A DISPLAY A 8 VALUE x\n", "Extra characters on DISPLAY field (line 3)"},
      {9004, a + "%A INPUT A 8 REAL extra\n", "Extra characters on INPUT field (line 3)"},
      {9005, a + "%A INPUT A x REAL\n", "Invalid field width (line 3)"},
      {9006, a + "%A DISPLAY A\n", "End of line encountered (line 3)"},
      {9007, a + "%A INPUT A 8 FOO\n", "Invalid input field type (line 3)"},
      {9008, a + "%A INPUT A 8 SCROLL YES REAL\n", "SCROLL is not valid for this input field type (line 3)"},
      {9009, a + "%A INPUT A 8 REAL\n%A INPUT A 8 REAL\n", "Attempt to redefine a field (line 4)"},
      {9010, a + "%A INPUT A 8 SIZE x REAL\n", "Invalid size (line 3)"},
      {9011, a + "%A FOO A 8 REAL\n", "Invalid field type FOO (line 3)"},
      {9012, "", "Empty menu file"},
      {9013, a, "Field A has not been defined"},
      {9014, " a % b\n", "Invalid field reference (line 2)"},
      {9015, hundred, "Limit of 100 fields exceeded (line 102)"},
      {9018, a + "%A INPUT A 8 REAL\n%FORMOPT FOO 1\n", "Invalid FORMOPT option FOO (line 4)"},
      {9019, a + "%A INPUT A 8 REAL\n%FORMOPT NEXTFIELD X\n", "Invalid NEXTFIELD option X (line 4)"},
      {9020, a + "%A INPUT A 8 REAL\n%FORMOPT STARTFIELD A\n", "Invalid STARTFIELD field label A (line 4)"},
      {9021, a + "%A INPUT A 8 REAL\n%FORMOPT NEXTFIELD %B\n", "NEXTFIELD %B has not been defined"},
      {9022, a + "%A INPUT A 8 REAL\n%FORMOPT STARTFIELD %B\n", "STARTFIELD %B has not been defined"},
      {9023, " %A %A\n", "Field A referenced a second time (line 2)"},
      {9024, a + "%A INPUT A 8 TYPEIN X REAL\n", "TYPEIN value must be YES or NO (line 3)"},
      {9025, a + "%A INPUT A 8 SCROLL X REAL\n", "SCROLL value must be YES or NO (line 3)"},
      {9026, a + "%A INPUT A 8 ROWS 0 REAL\n", "Invalid number of ROWS: 0 (line 3)"},
      {9027, a + "%A INPUT A 8 NEXT %B REAL\n", "NEXT field B referenced by field A does not exist"},
      {9028, a + "%A INPUT A 8 NEXT B REAL\n", "Invalid NEXT field name (line 3)"},
      {9029, a + "%A INPUT A 8 RANGE 1 2 CHARACTER\n", "CHARACTER fields cannot have range values (line 3)"},
      {9029, a + "%A INPUT A 8 RANGE 1 2 FILE\n", "FILE fields cannot have range values (line 3)"},
      {9030, a + "%A INPUT A 8 RANGE x 2 INTEGER\n", "Invalid range value x (line 3)"},
      {9031, a + "%A INPUT A 8 RANGE 1 2.5 INTEGER\n", "Invalid range value 2.5 (line 3)"},
      {9032, a + "%A SLIDER A 20 STEP z INTEGER 0 100\n", "Invalid step value z (line 3)"},
      {9033, a + "%A SLIDER A 20 INTEGER 0 100 5\n", "Extra characters on SLIDER field (line 3)"},
      {9034, " %A %B\n%A INPUT V 8 RANGE 1 2 REAL\n%B INPUT V 8 RANGE 1 3 REAL\n",
       "Conflicting range checks exist for variable V"},
      {9035, a + "%A SLIDER A 12 INTEGER 0 100\n", "Width of slider field A is too small (line 3)"},
      {9036, a + "%A CHOICE A X 1 Y\n", "CHOICE field does not have final value (line 3)"},
      {9037, choices101 + "\n", "Limit of 100 choices exceeded (line 4)"},
      {9039, a + "%A BUTTON ICON nosuchicon Go go\n", "ICON nosuchicon cannot be found (line 3)"},
      {9040, " %A %B\n%A CHOICE V SINGLE X\n%B CHOICE V SINGLE Y\n",
       "There is more than one CHOICE field that sets variable V"},
      {9041, a + "%A CHOICE A SINGLE X X\n", "Two or more choices in field A set the same value"},
      {9042, words101 + "\n", "More than 100 tokens on line (line 2)"},
      {9043, a + "%A DISPLAY A 8 FOO\n", "Optional display field argument should be VALUE, ICON, or SYMBOL (line 3)"},
      {9044, a + "%A INPUT A 8 SCROLL YES FILE -pattern '%a%'\n", "Field A is based upon the variable (A) which it sets"},
      {9045, a + "%A INPUT A 8 REAL\n%FORMOPT SETVARIABLES X\n", "SETVARIABLES not followed by RETURN or IMMEDIATE (line 4)"},
      {9046, a + "%A DISPLAY A 8 SYMBOL\n", "Missing SYMBOL type (line 3)"},
      {9047, a + "%A CHECKBOX A CANCEL\n", "Invalid CHECKBOX option CANCEL (line 3)"},
      {9048, a + "%A CHECKBOX A INITIAL yes\n", "Invalid CHECKBOX initial value yes (line 3)"},
      {9050, a + "%A DISPLAY A 8 SYMBOL MARKER FOO 3\n", "Invalid keyword after symbol type (line 3)"},
      {9051, a + "%A INPUT A 8 REAL\n%FORMOPT MENU " + dir.path.string() + "/none.menu\n",
       "FORMOPT MENU: menu does not exist (line 4)"},
      {9052, a + "%A INPUT A 8 REAL\n%FORMOPT MENU " + menu1 + "\n", "FORMOPT MENU: Invalid pulldown menu (line 4)"},
      {9053, a + "%FORMOPT MENU " + nobegin + "\n", "No &BEGIN_MENU statement"},
      {9054, a + "%FORMOPT MENU " + noblock + "\n", "At least one &BEGIN_BLOCK statement required"},
      {9055, a + "%FORMOPT MENU " + noquote + "\n", "No quoted string (line 3)"},
      {9056, a + "%FORMOPT MENU " + noref + "\n", "No reference found (line 3)"},
  };
  for (const Case& c : cases) {
    auto [status, out] = read("7\n" + c.body);
    // The reader returns -1 for every error and shows which one only in its message, whereas
    // FMCOMP returns the code itself.
    EXPECT_EQ(status, -1) << c.code;
    EXPECT_TRUE(menutest::has(out, c.message)) << c.code << ": " << out;
  }
  // The kind-8 bar file itself reads.
  auto [status, out] = read("7\n" + a + "%A INPUT A 8 REAL\n%FORMOPT MENU " + menu8 + "\n");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(form().has_bar, 1);
  EXPECT_EQ(form_bar().headers(), 2) << "its block and the end marker";
}

// The messages no file leads to by its text: 9049, a record no reader uses, shows with its
// line like the others; a code outside the table shows record 0 with the line queued for it.
TEST_F(FormRead, MessagesByCode) {
  const struct {
    int32_t code, line;
    const char* message;
  } cases[] = {
      {9049, 7, "Invalid keyword after ICON (line 7)"},
      {9057, 4, "Error reading menu file (line 4)"},
      {9038, 0, "Slider field S width is too small"},
      {9100, 3, "Error reading menu file (line 3)"},
  };
  for (const auto& c : cases) {
    const std::string out = captured([&] {
      // The argument has to be queued before FMRERR and be of the kind the message shows: 9038
      // names a field, so it takes a text, and the others take the line as an integer.
      if (c.code == 9038) {
        MESCHR(Fstr("S"), 1, 0);
      } else {
        MESINT(c.line);
      }
      FMRERR(c.code);
    });
    EXPECT_TRUE(menutest::has(out, c.message)) << c.code << ": " << out;
  }
}

// A line of the form file that cannot be read, and one of its FORMOPT MENU file, end the read
// with 9057 naming the form file's line (the read errors are injected into menudump, which
// reads the form as the &MENU driver does).
TEST_F(FormRead, ReadErrorsOfTheFileAndOfItsMenuBar) {
  dir.write("bar.menu", "8\n&BEGIN_MENU\n&BEGIN_BLOCK \"File\"\n&MENUITEM \"Go\" go\n&END_BLOCK\n&END_MENU\n");
  dir.write("f.menu", "7\n %A\n%A INPUT A 8 REAL\n%FORMOPT MENU bar.menu\n");
  const struct {
    int32_t read;  // the line read that fails, counted over the process: the form's header first
    const char* message;
  } cases[] = {
      {3, "Error reading menu file (line 3)"},
      {6, "Error reading menu file (line 4)"},  // the bar file's &BEGIN_MENU line
  };
  for (const auto& c : cases) {
    const std::string d = dir.path.string();
    // The command changes to the directory first because the form and the bar file are named
    // without a path. The variable is set for this one command only and does not reach the test's
    // own process.
    const std::string cmd = "cd '" + d + "' && ZEM_FAULT=read:" + std::to_string(c.read) + "@menudump '" +
                            std::string(MORVANE_BIN_DIR) + "/menudump' f.menu > dump.txt 2>&1";
    // -1 means that no shell could be started. The exit status of menudump itself is not checked;
    // its output decides.
    ASSERT_NE(std::system(cmd.c_str()), -1);
    std::ifstream in(d + "/dump.txt");
    // The extra parentheses around the first argument keep the line from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The status is matched together with the message, so the message must be the last thing shown
    // before it.
    EXPECT_TRUE(menutest::has(text, std::string(c.message) + "\nstatus -1\n")) << c.read << ": " << text;
  }
}

TEST_F(FormRead, TextPiecesMarkersAndBlankLines) {
  auto [status, out] = read("7\n\n  ab ^  cd^ef  x:%A, more\n\n%A, CHECKBOX A\n\n");
  ASSERT_EQ(status, 0) << out;
  const FormCommon& f = form();
  EXPECT_EQ(f.nlines, 4) << "blank lines count, definition lines do not";
  struct Row {
    int32_t kind;
    std::string text;
    int32_t column, width;
  };
  // "ab " keeps its blank before the "^"; "cd" stands at column 9 and starts at 8; "ef" at 12
  // starts at 11; "x:" ends before the marker, whose name takes the comma.
  const std::vector<Row> rows = {
      {kFieldText, "ab ", 3, 3}, {kFieldText, "cd", 8, 2}, {kFieldText, "ef  x:", 11, 6}, {kFieldCheckbox, "", 18, 3}, {kFieldText, "more", 22, 4}};
  ASSERT_EQ(f.nfield, 5);
  for (size_t i = 0; i < rows.size(); ++i) {
    const FormField& x = fld(static_cast<int32_t>(i + 1));
    EXPECT_EQ(x.kind, rows[i].kind) << i + 1;
    // Only text rows are compared by their text; the empty string in the checkbox's row is a
    // filler and not an expectation.
    if (x.kind == kFieldText) {
      EXPECT_EQ(text(x.value), rows[i].text) << i + 1;
    }
    EXPECT_EQ(x.column, rows[i].column) << i + 1;
    EXPECT_EQ(x.width, rows[i].width) << i + 1;
    EXPECT_EQ(x.line, 2) << i + 1;
  }
  EXPECT_EQ(fld(4).name, "A,") << "punctuation glued after a marker belongs to its name";
}

// A label in quotes is taken without them and as it stands: its blanks at either end count
// for the width, a doubled quote is one quote. Unquoted labels are the word.
TEST_F(FormRead, QuotedLabelsKeepTheirBlanks) {
  const struct {
    const char* definition;
    std::string label;  // the display text, or the first choice's label for a CHOICE
    int32_t width;
  } cases[] = {
      {"%A BUTTON ' OK ' &RETURN", " OK ", 4},
      {"%A BUTTON OK &RETURN", "OK", 2},
      {"%A BUTTON 'Go on  ' &RETURN", "Go on  ", 7},
      {"%A BUTTON 'it''s' &RETURN", "it's", 4},
      {"%A SETBUTTON ' x ' KIND X", " x ", 3},
      {"%A CHOICE V SINGLE ' a ' b", " a ", 5},  // the width: both labels, a blank between them
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    auto [status, out] = read(std::string("7\n %A\n") + c.definition + "\n");
    ASSERT_EQ(status, 0) << out;
    const FormField& x = fld(1);
    const FormCommon& f = form();
    // A choice field keeps its labels in the choice table, so the first is fetched from there; for
    // buttons and set-buttons the label is the row's own value.
    const std::string label = x.kind == kFieldChoice ? text(f.choice[static_cast<size_t>(x.first_choice)].label)
                                                     : text(x.value);
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(x.width, c.width);
  }
}

}  // namespace
