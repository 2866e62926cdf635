// Tablet and digitizer menus: the cell file's errors with the record each names (cells outside
// the grid among them), the rectangle, one point by the menu's mode, and the line built from
// picks on a scripted digitizer: texts, typed lines, kill, erase, the bell, the line's bound and
// the bad picks that give control back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "dgsys/dgsys.h"
#include "mobase/lun.h"
#include "qex/tablet.h"

namespace {

using namespace qex;
using menutest::captured;

// The digitizer of the tests: its points in order; a script that runs out answers with points
// far outside every menu (bad picks, so a line ends in at most five of them) and is noted.
struct Script {
  std::vector<std::array<double, 2>> points;
  size_t next = 0;
  int flushes = 0;
  bool ran_out = false;
};
Script script;

void scripted(const int32_t& request, double& x, double& y, int32_t& key, int32_t& status) {
  status = 0;
  if (request == 6) {
    ++script.flushes;
  } else if (request == 2) {
    if (script.next < script.points.size()) {
      x = script.points[script.next][0];
      y = script.points[script.next][1];
      ++script.next;
    } else {
      script.ran_out = true;
      x = y = -1.0e6;
    }
    key = 1;
  }
}

// The cells of the sample digitizer menu, 5 columns by 4 rows, placed on (0, 0)-(10, 20):
// every cell is 2 wide and 5 high.
constexpr char kDigMenu[] =
    "6\n"
    "5 4\n"
    "1 1 1 A\n"
    "2 1 2 B\n"
    "3 1 C\n"
    "1 4 5 4 5 CANCEL\n"
    "5 1 6 DEL\n"
    "4 1 4 TYPE\n"
    "1 2 7 X\n"
    "2 2 8 Y\n";
std::array<double, 2> cell(int column, int row) { return {2.0 * column - 1.0, 5.0 * row - 2.5}; }
const std::array<double, 2> kOutside = {10.0, 0.0};  // column 6: outside the grid

class Tablet : public ::testing::Test {
 protected:
  void SetUp() override {
    script = Script{};
    dgcom.device_type = 1;
    dgdrv.generic = scripted;
  }
  void TearDown() override {
    dgcom.device_type = 0;
    dgdrv.generic = DGSUBS;
  }
  // Reads a menu file in a mode; status and messages.
  std::pair<int32_t, std::string> read(const std::string& text, int32_t mode = kModeDigitizer,
                                       const std::string& name = "t.menu") {
    const std::string file = dir.write(name, text);
    int32_t status = 99;
    const int32_t none = 0;
    std::string out = captured([&] { MENURD(Fstr(file), mode, none, status); });
    EXPECT_EQ(OPENFILES(), 0) << "the reader closes the file";
    return {status, out};
  }
  void placed_sample() {
    ASSERT_EQ(read(kDigMenu).first, 0);
    MENUIN(0, 20, 10, 0);
  }
  struct Picked {
    std::string line, shown;
  };
  // One line from the picks (and the typed lines as the terminal's input), in a field of the
  // capacity.
  Picked pick(std::vector<std::array<double, 2>> points, const std::string& typed = "", int32_t capacity = 256) {
    script.points.insert(script.points.end(), points.begin(), points.end());
    const std::string input = dir.write("typed.txt", typed);
    const int saved = ::dup(0);
    const int in = ::open(input.c_str(), O_RDONLY);
    ::dup2(in, 0);
    ::close(in);
    std::string field(static_cast<size_t>(capacity), '?');
    Picked p;
    p.shown = captured([&] { MENUGT(Fstr(field.data(), capacity)); });
    ::dup2(saved, 0);
    ::close(saved);
    p.line = Fstr(field.data(), capacity).str();
    return p;
  }
  menutest::TempDir dir{"tablet"};
  menutest::Interpreter interpreter;
};

TEST_F(Tablet, ReaderErrorsNameTheirRecord) {
  const struct {
    std::string text, message;
    int32_t status;
  } cases[] = {
      {"6\n", "Cannot read menu header", -3},
      {"6\n5\n", "Cannot read menu header", -3},
      {"6\na b\n", "Cannot read menu header", -3},
      {"6\n0 5\n", "Cannot read menu header", -3},
      {"6\n-40 -40\n", "Cannot read menu header", -3},
      {"6\n5 4 3\n", "Not enough fields, record 2", -6},
      {"6\n41 40\n", "Menu size too large (over 1600 cells)", -2},
      {"6\n5 4\n1 1 9 A\n", "Invalid code, record 3", -9},
      {"6\n5 4\n1 1 x A\n", "Invalid code, record 3", -9},
      {"6\n5 4\n1 1 1 1 -1 A\n", "Invalid code, record 3", -9},
      {"6\n5 4\n1 1 1 1 1 1 A\n", "Not enough fields, record 3", -6},
      {"6\n5 4\nx 1 A\n", "Invalid column, record 3", -7},
      {"6\n5 4\n1 y A\n", "Invalid row, record 3", -8},
      {"6\n5 4\n1 1 x 1 A\n", "Invalid end column, record 3", -10},
      {"6\n5 4\n1 1 1 y A\n", "Invalid end row, record 3", -11},
      // Records outside the grid, or ending before they start.
      {"6\n5 4\n6 1 A\n", "Invalid column, record 3", -7},
      {"6\n5 4\n0 1 A\n", "Invalid column, record 3", -7},
      {"6\n5 4\n1 5 A\n", "Invalid row, record 3", -8},
      {"6\n5 4\n1 -1 A\n", "Invalid row, record 3", -8},
      {"6\n5 4\n1 1 6 1 A\n", "Invalid end column, record 3", -10},
      {"6\n5 4\n3 1 2 1 A\n", "Invalid end column, record 3", -10},
      {"6\n5 4\n1 1 1 5 A\n", "Invalid end row, record 3", -11},
      {"6\n5 4\n1 2 1 1 A\n", "Invalid end row, record 3", -11},
      // Comment lines and continued lines are records of the count.
      {"6\n5 4\n/* the cells\n1 1 A\n1 1 ~\n1 1 A\n9 9 A\n", "Invalid column, record 7", -7},
      // Another kind of menu file.
      {"3\n0 0\nT\n", "Menu file " + dir.path.string() + "/t.menu contains a matrix menu.\nIt does not contain a digitizer menu.",
       -3},
  };
  for (const auto& c : cases) {
    const auto [status, out] = read(c.text);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(out, c.message + "\n") << c.text;
  }
}

TEST_F(Tablet, CellsAndGrids) {
  // 1600 cells are accepted.
  EXPECT_EQ(read("6\n40 40\n40 40 1 far\n").first, 0);
  EXPECT_EQ(mencmn().code[1599], 1);
  // A block record sets each of its cells (code 3 without a code); later records overwrite;
  // a record of fewer than three fields sets nothing; numbers are read from their first ten
  // characters; the text loses its quotes and keeps 80 characters.
  const std::string long_text(90, 't');
  ASSERT_EQ(read("5\n5 4\n1 1 3 2 'six cells'\n2 2 1 'one'\n3 4\n00000000017 4 \"q\"\n5 4 " + long_text + "\n",
                 kModeDigitizer)
                .first,
            0);
  const TabletCommon& m = mencmn();
  EXPECT_EQ(m.columns, 5);
  EXPECT_EQ(m.rows, 4);
  EXPECT_EQ(m.mode, kModeDigitizer);
  auto at = [&](int c, int r) { return static_cast<size_t>((r - 1) * 5 + c - 1); };
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c)
      if (!(c == 2 && r == 2)) {
        EXPECT_EQ(m.text[at(c, r)].str(), "six cells") << c << " " << r;
      }
  EXPECT_EQ(m.code[at(3, 2)], 3);
  EXPECT_EQ(m.text[at(2, 2)].str(), "one");
  EXPECT_EQ(m.code[at(2, 2)], 1);
  EXPECT_EQ(m.text[at(1, 4)].str(), "q");
  EXPECT_EQ(m.text[at(5, 4)].str(), std::string(80, 't'));
  EXPECT_EQ(m.code[at(3, 4)], 0);
  EXPECT_EQ(m.xmin + m.xmax + m.ymin + m.ymax, 0.0f) << "the rectangle is 0 until it is placed";

  // A digitizer file read in tablet mode; a file that fails leaves the menu read before.
  EXPECT_EQ(read("6\n2 2\n1 1 A\n", kModeTablet).first, 0);
  EXPECT_EQ(mencmn().mode, kModeTablet);
  EXPECT_EQ(read("6\n3 3\n9 9 A\n").first, -7);
  EXPECT_EQ(mencmn().columns, 2);
  EXPECT_EQ(mencmn().mode, kModeTablet);
}

TEST_F(Tablet, ADigitizerMenuNeedsADigitizer) {
  dgcom.device_type = 0;
  const auto [status, out] = read(kDigMenu);
  EXPECT_EQ(status, -99);
  EXPECT_EQ(out, "Digitizer type has not been specified\n");
  // The tablet mode needs no digitizer.
  EXPECT_EQ(read(kDigMenu, kModeTablet).first, 0);
}

TEST_F(Tablet, TheRectangleAndOnePoint) {
  ASSERT_EQ(read(kDigMenu).first, 0);
  float x = -1, y = -1;
  int32_t st = 9;
  script.points = {{3, 4}};
  MENUXY(x, y, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 4.0f);
  EXPECT_EQ(script.flushes, 1) << "the digitizer's input is flushed after each point";

  script.points.push_back({1, 9});
  script.points.push_back({5, 2});
  MENUPO(st);
  EXPECT_EQ(st, 0);
  float r[4];
  MENUOT(r[0], r[1], r[2], r[3]);
  EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{1, 2, 5, 9}));
  script.points.push_back({1, 1});
  script.points.push_back({1, 7});
  std::string out = captured([&] { MENUPO(st); });
  EXPECT_EQ(st, -1);
  EXPECT_EQ(out, "Invalid point locations!\n");
  MENUOT(r[0], r[1], r[2], r[3]);
  EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{1, 2, 5, 9})) << "kept";

  // The terminal class has no tablet; a mode of neither kind has no point.
  ASSERT_EQ(read(kDigMenu, kModeTablet).first, 0);
  out = captured([&] { MENUXY(x, y, st); });
  EXPECT_EQ(st, -1);
  EXPECT_EQ(out, "Tablet not configured\n");
  mencmn().mode = 3;
  out = captured([&] { MENUXY(x, y, st); });
  EXPECT_EQ(st, -1);
  EXPECT_EQ(out, " Unknown location of menu (MENUXY)\n");
  EXPECT_EQ(x + y, 0.0f);
  EXPECT_FALSE(script.ran_out);
}

TEST_F(Tablet, PickedLines) {
  placed_sample();
  const std::array<double, 2> A = cell(1, 1), B = cell(2, 1), C = cell(3, 1), DEL = cell(5, 1), TYPE = cell(4, 1),
                              X = cell(1, 2), Y = cell(2, 2), CANCEL = cell(3, 4);
  const struct {
    std::vector<std::array<double, 2>> points;
    std::string typed, line, shown;
  } cases[] = {
      {{A, B, C}, "", "AB C", "AB C\n"},
      {{{9.9, 0.1}, A, C}, "", "AC", "\aAC\n"},  // column 5, row 1: erase on an empty line
      {{A, TYPE}, "typed words\n", "Atyped words", "A:"},
      {{TYPE}, "alone\n", "alone", ":"},
      {{X}, "more\n", "Xmore", "X:"},
      {{Y}, "more\n", "Y more", "Y :"},
      {{A, B, CANCEL, C}, "", "C", "AB \n**KILLED**\nC\n"},
      {{A, B, DEL, DEL, C}, "", "AC", "AB \b\bC\n"},
      {{kOutside, A, C}, "", "AC", "\aAC\n"},
  };
  for (const auto& c : cases) {
    const Picked p = pick(c.points, c.typed);
    EXPECT_EQ(p.line, c.line) << c.line;
    EXPECT_EQ(p.shown, c.shown) << c.line;
  }
  EXPECT_FALSE(script.ran_out);
}

// Texts and typed lines go into the line only as far as it holds them; the bell says so.
TEST_F(Tablet, TheLineHoldsWhatFits) {
  placed_sample();
  Picked p = pick({cell(1, 1), cell(2, 1), cell(3, 1)}, "", 3);
  EXPECT_EQ(p.line, "AB");
  EXPECT_EQ(p.shown, "AB \a\n");
  p = pick({cell(1, 1), cell(4, 1)}, "123456789\n", 5);
  EXPECT_EQ(p.line, "A1234");
  EXPECT_EQ(p.shown, "A:\a");
  p = pick({cell(2, 2)}, "x\n", 2);
  EXPECT_EQ(p.line, "Y");
  EXPECT_EQ(p.shown, "Y :\a");
  EXPECT_FALSE(script.ran_out);
}

TEST_F(Tablet, BadPicksGiveControlBack) {
  placed_sample();
  const std::string back = "Control of this program is now being returned...\n";
  const auto bad = kOutside;
  Picked p = pick({bad, bad, bad, bad, bad});
  EXPECT_EQ(p.line, "&RETURN");
  EXPECT_EQ(p.shown, "\a\a\a\a\a" + back);
  // Four bad picks, then a text: the count starts again. Four bad picks, then a pick that
  // finishes the line: the count goes on into the next line.
  p = pick({bad, bad, bad, bad, cell(1, 1), bad, bad, bad, bad, cell(3, 1)});
  EXPECT_EQ(p.line, "AC");
  EXPECT_EQ(p.shown, "\a\a\a\aA\a\a\a\aC\n");
  p = pick({bad});
  EXPECT_EQ(p.line, "&RETURN");
  EXPECT_EQ(p.shown, "\a" + back);
  // After control was given back the count starts again.
  p = pick({bad, bad, bad, bad, cell(3, 1)});
  EXPECT_EQ(p.line, "C");
  EXPECT_FALSE(script.ran_out);

  // A point that cannot be had gives control back at once.
  ASSERT_EQ(read(kDigMenu, kModeTablet).first, 0);
  MENUIN(0, 0, 10, 20);
  p = pick({});
  EXPECT_EQ(p.line, "&RETURN");
  EXPECT_EQ(p.shown, "Tablet not configured\n" + back);
}

TEST_F(Tablet, AMenuNotPlacedReadsNoPoint) {
  ASSERT_EQ(read(kDigMenu).first, 0);
  script.points = {cell(1, 1)};
  const Picked p = pick({});
  EXPECT_EQ(p.line, "&RETURN");
  EXPECT_EQ(p.shown, "\a\a\a\a\aControl of this program is now being returned...\n");
  EXPECT_EQ(script.next, 0u);
}

// A menu placed flat in one direction has no cells: its points are read, and every one is a bad
// pick, even one on the flat side's edge.
TEST_F(Tablet, AFlatMenuHasNoCells) {
  ASSERT_EQ(read(kDigMenu).first, 0);
  for (const auto& corners : {std::array<float, 4>{0, 0, 10, 0}, std::array<float, 4>{3, 0, 3, 20}}) {
    MENUIN(corners[0], corners[1], corners[2], corners[3]);
    const std::array<double, 2> edge = {corners[0], corners[1]};
    const Picked p = pick({edge, cell(1, 1), edge, cell(2, 1), edge});
    EXPECT_EQ(p.line, "&RETURN");
    EXPECT_EQ(p.shown, "\a\a\a\a\aControl of this program is now being returned...\n");
  }
  EXPECT_FALSE(script.ran_out);
}

}  // namespace
