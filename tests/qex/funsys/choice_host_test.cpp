// The choice functions in the development host with a scripted popup: &TERMINAL 9999 sets the
// terminal type, each list shown is printed with its entries for nothing and for typing a
// value, the script picks, typed values come from standard input. One table of cases in one
// macro; each case's output lines (the popups, messages and the lines the command receives)
// between marker lines (the message's place in the macro and the usage text left out).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_util.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = evltest::fs;
using evltest::slurp;

const char* const kFixture = R"(
coverage pts single
  label 1 id 1 at 2 18
  label 2 id 2 at 4 18
  table pat
    item VALUE 4 5 B 0
    rows
      7
      12
  end
end

coverage roads single
  arc 1 from 1 to 2
    0 0
    10 0
  table aat
    item LENGTH 4 12 F 3
    rows
      10
  end
end

table colours
  item NAME 12 12 C
  item CODE 4 5 B 0
  rows
    Red 1
    Green 2
    "Light blue" 3
end

table nums
  item N 4 8 B 0
  item W 8 12 F 2
  rows
    7 1.5
    105 2
    7 3
    12 4
end

table signed
  item N 4 5 B 0
  rows
    -5
    7
    -12
    7
end

table broken
  item NAME 12 12 C
  item W 6 6 N 0
  rows
    a 424242
end
)";

struct Case {
  std::string lines;              // the macro lines of the case
  std::vector<int> picks;         // the popup's answers
  std::string typed;              // lines typed at the prompts of the case
  std::vector<std::string> want;  // the case's output, location lines left out
};

const std::string kLong(81, 'v');
const std::string kLongToken(81, 'x');

std::vector<Case> cases() {
  const std::string e = "QEX ERROR   - ";
  return {
      {"[GETCHOICE -PAIRS Red 1 Green 2 -VAR c]\nc=%c%.", {2}, "",
       {"popup []", "  1 [Red]", "  2 [Green]", "  pick 2", "> Green", "> c=2."}},
      {"[GETCHOICE red green blue -SORT]", {3}, "",
       {"popup []", "  1 [blue]", "  2 [green]", "  3 [red]", "  pick 3", "> red"}},
      {"[GETCHOICE red green blue]", {1}, "",
       {"popup []", "  1 [red]", "  2 [green]", "  3 [blue]", "  pick 1", "> red"}},
      {"[GETCHOICE 'light blue' -PAIRS]", {}, "", {e + "Argument >> -PAIRS << invalid, function GETCHOICE"}},
      {"[GETCHOICE -PAIRS Red 1 Green]", {}, "", {e + "Argument >> Green << invalid, function GETCHOICE"}},
      {"[GETCHOICE -PAIRS Red 1]", {}, "", {e + "Argument >> <end of arg list> << invalid, function GETCHOICE"}},
      {"[GETCHOICE a b -VAR c]", {}, "", {e + "Argument >> c << invalid, function GETCHOICE"}},
      {"[GETCHOICE -PROMPT Pick red green]", {}, "", {e + "Argument >> Pick << invalid, function GETCHOICE"}},
      {"[GETCHOICE red -PROMPT one -PROMPT two]", {}, "", {e + "Argument >> two << invalid, function GETCHOICE"}},
      {"[GETCHOICE red -SORT -NOSORT]", {}, "", {e + "Argument >> -NOSORT << invalid, function GETCHOICE"}},
      {"[GETCHOICE red -VAR]", {}, "", {e + "Argument >> -VAR << invalid, function GETCHOICE"}},
      // Options of class 6 may not stand between the pairs and -VAR.
      {"[GETCHOICE -PAIRS Red 1 -OTHER -VAR c]", {}, "", {e + "Argument >> -OTHER << invalid, function GETCHOICE"}},
      // A -VAR name longer than the evaluator's field is refused, not fatal: the next line runs.
      {"[GETCHOICE -PAIRS a 1 -VAR " + kLong + "]\nafter", {}, "",
       {e + "Argument >> " + kLong + " << invalid, function GETCHOICE", "> after"}},
      // A typed value leaves the selection unset: the variable receives an empty value.
      {"[GETCHOICE -PAIRS Red 1 Green 2 -VAR c -OTHER -PROMPT 'Your colour']\nc=%c%.", {-1}, "mauve\n",
       {"popup [Your colour]", "  1 [Red]", "  2 [Green]", "  other", "  pick -1", "> mauve", "> c=."}},
      {"[GETCHOICE red green -NONE]", {0}, "", {"popup []", "  1 [red]", "  2 [green]", "  none", "  pick 0", "> ' '"}},
      {"[GETCHOICE red green -NONE]", {-99}, "",
       {"popup []", "  1 [red]", "  2 [green]", "  none", "  pick -99", "> ' '"}},
      {"[GETCHOICE -FILE empty.txt]", {0}, "", {"popup []", "  Nothing to select", "  pick 0", "> ' '"}},
      // The typed text names one entry: exact case first (ABC is no prefix match), then folded.
      {"[GETCHOICE ABC abcd]", {-1}, "abc\n", {"popup []", "  1 [ABC]", "  2 [abcd]", "  pick -1", "> abcd"}},
      {"[GETCHOICE abc abd]", {-1, 1}, "ab\n\n",
       {"popup []", "  1 [abc]", "  2 [abd]", "  pick -1", "Invalid choice", "popup []", "  1 [abc]", "  2 [abd]",
        "  pick 1", "> abc"}},
      {"[GETCHOICE Red Green]", {-1}, "GREEN\n", {"popup []", "  1 [Red]", "  2 [Green]", "  pick -1", "> Green"}},
      // A text file by columns, its last line without a newline offered too; quotes dropped.
      {"[GETCHOICE -FILE f.txt -DISPLAY 2 -VALUE 3 -VAR v]\nv=%v%.", {3}, "",
       {"popup []", "  1 [Red]", "  2 [Green]", "  3 [Light blue]", "  pick 3", "> 'Light blue'", "> v=3."}},
      {"[GETCHOICE -FILE f.txt -DISPLAY 2 -SORT]", {1}, "",
       {"popup []", "  1 [Green]", "  2 [Light blue]", "  3 [Red]", "  pick 1", "> Green"}},
      {"[GETCHOICE -FILE f.txt -PROMPT 'A line']", {2}, "",
       {"popup [A line]", "  1 [r Red 1]", "  2 [g Green 2]", "  3 [b Light blue 3]", "  pick 2", "> 'g Green 2'"}},
      {"[GETCHOICE -FILE missing.txt]", {}, "", {e + "Error opening text file in function GETCHOICE"}},
      {"[GETCHOICE -FILE f.txt -DISPLAY 4]", {}, "", {e + "Bad DISPLAY item/column in function GETCHOICE"}},
      {"[GETCHOICE -FILE f.txt -DISPLAY x]", {}, "", {e + "Bad DISPLAY item/column in function GETCHOICE"}},
      {"[GETCHOICE -FILE f.txt -DISPLAY 2 -VALUE 4 -VAR v]", {}, "",
       {e + "Bad VALUE item/column in function GETCHOICE"}},
      {"[GETCHOICE -FILE long.txt -DISPLAY 1]", {}, "",
       {e + "Display item or column is too long in function GETCHOICE"}},
      {"[GETCHOICE -FILE f.txt -DISPLAY 2 -VALUE 3]", {}, "",
       {e + "Argument >> <end of arg list> << invalid, function GETCHOICE"}},
      // Two items of a QIRO table.
      {"[GETCHOICE -QIRO ws/colours -DISPLAY name -VALUE code -VAR q -SORT]\nq=%q%.", {2}, "",
       {"popup []", "  1 [Green]", "  2 [Light blue]", "  3 [Red]", "  pick 2", "> 'Light blue'", "> q=3."}},
      {"[GETCHOICE -QIRO ws/nums -DISPLAY n -NONE]", {4}, "",
       {"popup []", "  1 [7]", "  2 [105]", "  3 [7]", "  4 [12]", "  none", "  pick 4", "> 12"}},
      {"[GETCHOICE -QIRO ws/nothing -DISPLAY name]", {}, "", {e + "Error opening QIRO file in function GETCHOICE"}},
      {"[GETCHOICE -QIRO ws/colours -DISPLAY nope]", {}, "", {e + "Bad DISPLAY item/column in function GETCHOICE"}},
      {"[GETCHOICE -QIRO ws/colours -DISPLAY name -VALUE nope -VAR q]", {}, "",
       {e + "Bad VALUE item/column in function GETCHOICE"}},
      {"[GETCHOICE -QIRO ws/colours]", {}, "", {e + "Argument >> <end of arg list> << invalid, function GETCHOICE"}},
      // A value the item printer cannot write fails the build; the command goes on.
      {"[GETCHOICE -QIRO ws/broken -DISPLAY name -VALUE w -VAR q]\nafter", {}, "",
       {e + "bad item conversion in function GETCHOICE", "> after"}},
      // The end of input while a value is to be typed closes the popup: nothing picked.
      {"[GETCHOICE abc abd -OTHER]\nafter", {-1}, "",
       {"popup []", "  1 [abc]", "  2 [abd]", "  other", "  pick -1", "> ' '", "> after"}},
  };
}

// The lists of data sets, items, values, files and symbols; "<dir>" stands for the run
// directory, whose case the results keep.
std::vector<Case> data_cases() {
  const std::string e = "QEX ERROR   - ";
  return {
      {"[GETCOVER ws -POINT]", {1}, "", {"popup []", "  1 [pts]", "  pick 1", "> <dir>/ws/pts"}},
      {"[GETCOVER ws -LINE -NONE]", {1}, "", {"popup []", "  1 [roads]", "  none", "  pick 1", "> <dir>/ws/roads"}},
      {"[GETCOVER ws/r* -ALL 'Pick a cover']", {1}, "",
       {"popup [Pick a cover]", "  1 [roads]", "  pick 1", "> <dir>/ws/roads"}},
      {"[GETCOVER ws -POLYGON]", {0}, "", {"popup []", "  Nothing to select", "  pick 0", "> ' '"}},
      {"[GETCOVER nowhere -ALL]", {}, "",
       {"Directory does not exist", e + "Argument  >> nowhere <<  invalid, function GETCOVER"}},
      {"[GETCOVER mydir -LINE.streets]", {}, "", {e + "Argument  >> -LINE.streets <<  invalid, function GETCOVER"}},
      {"[GETGRID ws]", {0}, "", {"popup []", "  Nothing to select", "  pick 0", "> ' '"}},
      // The distinct values of a number item: shown right-justified, returned left-justified.
      {"[GETUNIQUE ws/nums -QIRO n]", {3}, "",
       {"popup []", "  1 [       7]", "  2 [      12]", "  3 [     105]", "  pick 3", "> 105"}},
      // Sorted by value, as the builder gives them: no second sort by text.
      {"[GETUNIQUE ws/signed -QIRO n]", {1}, "",
       {"popup []", "  1 [  -12]", "  2 [   -5]", "  3 [    7]", "  pick 1", "> -12"}},
      {"[GETUNIQUE ws/colours -QIRO name -NONE]", {2}, "",
       {"popup []", "  1 [Green]", "  2 [Light blue]", "  3 [Red]", "  none", "  pick 2", "> 'Light blue'"}},
      {"[GETUNIQUE ws/colours -QIRO]", {}, "", {e + "Invalid number of arguments, function GETUNIQUE"}},
      {"[GETITEM ws/colours -QIRO]", {2}, "", {"popup []", "  1 [NAME]", "  2 [CODE]", "  pick 2", "> CODE"}},
      {"[GETITEM ws/colours -QIRO -ALL -CHARACTER]", {1}, "", {"popup []", "  1 [NAME]", "  pick 1", "> NAME"}},
      // File picks keep their case.
      {"[GETFILE 'files/*.txt']", {1}, "",
       {"popup []", "  1 [Mixed.txt]", "  2 [a.txt]", "  3 [b.txt]", "  pick 1", "> <dir>/files/Mixed.txt"}},
      {"[GETFILE 'files/*.txt' -NONE]", {3}, "",
       {"popup []", "  1 [Mixed.txt]", "  2 [a.txt]", "  3 [b.txt]", "  none", "  pick 3", "> <dir>/files/b.txt"}},
      {"[GETFILE w* -DIRECTORY]", {1}, "", {"popup []", "  1 [ws]", "  pick 1", "> <dir>/ws"}},
      {"[GETFILE *.dat -NOEXTENSION]", {}, "", {e + "Argument  >> -NOEXTENSION <<  invalid, function GETFILE"}},
      {"[GETSYMBOL -MARKER -RANGE 1-3]", {2}, "", {"popup []", "  1 [1]", "  2 [2]", "  3 [3]", "  pick 2", "> 2"}},
      {"[GETSYMBOL -MARKER -RANGE 1-2000]", {}, "", {e + "Argument  >> 1-2000 <<  invalid, function GETSYMBOL"}},
      // Typed values: refused ones are told and asked again; a blank one goes back to the list.
      {"[GETCOVER ws -ALL -OTHER]", {-1}, "nosuch\npts\n",
       {"popup []", "  1 [pts]", "  2 [roads]", "  other", "  pick -1", "Invalid cover.", "> <dir>/ws/pts"}},
      {"[GETCOVER ws -POINT -OTHER]", {-1, 0}, "roads\n\n",
       {"popup []", "  1 [pts]", "  other", "  pick -1", "Invalid point cover.", "popup []", "  1 [pts]", "  other",
        "  pick 0", "> ' '"}},
      {"[GETUNIQUE ws/nums -QIRO n -OTHER]", {-1}, "13\n12\n",
       {"popup []", "  1 [       7]", "  2 [      12]", "  3 [     105]", "  other", "  pick -1",
        "Invalid item value", "> 12"}},
      {"[GETITEM ws/colours -QIRO -OTHER]", {-1}, "code\n",
       {"popup []", "  1 [NAME]", "  2 [CODE]", "  other", "  pick -1", "> CODE"}},
      {"[GETFILE 'files/*.txt' -OTHER]", {-1}, "nosuch.txt\na.txt\n",
       {"popup []", "  1 [Mixed.txt]", "  2 [a.txt]", "  3 [b.txt]", "  other", "  pick -1", "Invalid file",
        "> <dir>/files/a.txt"}},
      {"[GETSYMBOL -MARKER -RANGE 1-3 -OTHER]", {-1}, "5\n2\n",
       {"popup []", "  1 [1]", "  2 [2]", "  3 [3]", "  other", "  pick -1", "Invalid symbol number", "> 2"}},
      {"[GETDEFLAYERS -POINT -SHAPE]", {0}, "", {"popup []", "  Nothing to select", "  pick 0", "> ' '"}},
      {"[GETLAYERCOLS x]", {0}, "", {"popup []", "  Nothing to select", "  pick 0", "> ' '"}},
      {"[GETDATALAYER x]", {0}, "", {"popup []", "  Nothing to select", "  pick 0", "> ' '"}},
  };
}

struct HostRun {
  int code = -1;
  std::string out;
};

// The cases in one macro run by the host in a private directory with the fixtures.
HostRun run_cases(const std::vector<Case>& table) {
  evltest::TempDir temp("choicehost");
  const fs::path& d = temp.path;
  fs::create_directories(d / "ws");
  zemfix::build(zemfix::parse(kFixture, "choice fixture"), (d / "ws").string());
  // A number item whose stored text is no number: the item printer cannot write it.
  for (const auto& f : fs::directory_iterator(d / "ws" / "qiro")) {
    std::string data = slurp(f.path());
    const size_t at = data.find("424242");
    if (at == std::string::npos) continue;
    data.replace(at, 6, "42x242");
    std::ofstream(f.path(), std::ios::binary | std::ios::trunc) << data;
  }
  std::ofstream(d / "empty.txt");
  fs::create_directories(d / "files");
  for (const char* name : {"b.txt", "Mixed.txt", "a.txt", "c.dat"}) std::ofstream(d / "files" / name);
  std::ofstream(d / "f.txt") << "r Red 1\ng Green 2\nb 'Light blue' 3";
  std::ofstream(d / "long.txt") << "ok\n" << kLongToken << "\n";
  std::string picks, typed;
  {
    std::ofstream macro(d / "m.qex");
    macro << "&terminal 9999\n";
    for (size_t i = 0; i < table.size(); ++i) {
      macro << "-- " << i << "\n" << table[i].lines << "\n";
      for (int p : table[i].picks) picks += " " + std::to_string(p);
      typed += table[i].typed;
    }
    macro << "-- " << table.size() << "\n";
  }
  std::ofstream(d / "s.qxh") << "qexini\nfunctions\ndirectives\npopup" << picks
                             << "\nrun m\nseverity error ignore\nread\n";
  std::ofstream(d / "in.txt") << typed;
  const std::string cmd = "cd '" + d.string() + "' && '" + std::string(MORVANE_BIN_DIR) +
                          "/qexhost' s.qxh < in.txt > out.txt 2>&1";
  const int status = std::system(cmd.c_str());
  HostRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(d / "out.txt");
  for (size_t at; (at = r.out.find(d.string())) != std::string::npos;) r.out.replace(at, d.string().size(), "<dir>");
  return r;
}

void expect_cases(const std::vector<Case>& table) {
  const HostRun r = run_cases(table);
  EXPECT_EQ(r.code, 0) << r.out;
  std::vector<std::vector<std::string>> b = evltest::blocks(r.out, table.size() + 1);
  for (size_t i = 0; i < table.size(); ++i) {
    std::vector<std::string> got;
    for (const std::string& l : b[i])
      if (l.rfind("              line ", 0) != 0 && l.rfind("Usage: ", 0) != 0 && l.rfind("          ", 0) != 0)
        got.push_back(l);
    EXPECT_EQ(got, table[i].want) << "case " << i << ": " << table[i].lines;
  }
  EXPECT_NE(r.out.find("> -- " + std::to_string(table.size())), std::string::npos) << r.out;
}

TEST(ChoiceFunctionsWithScriptedPicks, GetChoiceTable) { expect_cases(cases()); }

TEST(ChoiceFunctionsWithScriptedPicks, DataSetItemValueFileAndSymbolLists) { expect_cases(data_cases()); }

}  // namespace
