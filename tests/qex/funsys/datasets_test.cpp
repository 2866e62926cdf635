// [EXISTS] through zemexec on a workspace of fixtures made by zemfix: feature classes and their
// subclasses, the plain annotation table, workspaces against plain directories, refused
// options and empty names.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "run_util.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = evltest::fs;

// The tests lean on details here. In cov the first pat row belongs to the universe polygon and
// AREA 100 occurs twice. The table c.ratr1 gives coverage c its route subclass r1, and c.tat its
// plain annotation. Coverage c has an arc but no aat table, and pts is the one coverage with a
// label and a pat of its own.
const char* const kFixture = R"(
coverage cov double
  polygon 2
    ring 0 0, 0 10, 10 10, 10 0
  polygon 3
    ring 10 0, 10 10, 20 10, 20 0
  table pat
    item AREA       4  12  F  3
    item PERIMETER  4  12  F  3
    item LANDUSE   16  16  C
    rows
      -200  60  Universe
       100  40  "New York"
       100  40  Farm
  end
end

coverage pts single
  label 1 id 1 at 2 18
  table pat
    item VALUE 4 5 B 0
    rows
      7
  end
end

coverage c double
  arc 1 from 1 to 2
    0 0
    10 0
end

table c.ratr1
  item LENGTH 4 12 F 3
  rows
    1
end

table c.tat
  item TEXT 8 8 C
  rows
    a
end

table roads
  item V 4 5 B 0
  rows
    1
end
)";

// Expectations look in out alone; err is only added to the text printed when a check fails.
struct Output {
  std::string out, err;
};

// Builds the fixtures into ws/ of a private directory and runs the macro there.
class Datasets : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so files that one test writes or replaces in ws
  // are not seen by the next.
  void SetUp() override {
    fs::create_directories(dir_.path / "ws");
    zemfix::build(zemfix::parse(kFixture, "datasets fixture"), (dir_.path / "ws").string());
    // An empty directory serves twice: as a directory that is no workspace, and as an output name
    // that cannot be opened for writing, for which the list functions answer -1.
    fs::create_directories(dir_.path / "ws" / "d");
    // A plain file for [EXISTS]; the LISTITEM test later overwrites it to show that old content
    // goes.
    std::ofstream(dir_.path / "ws" / "note.txt") << "x\n";
  }
  Output zemexec(const std::string& macro) {
    const fs::path& dir = dir_.path;
    std::ofstream(dir / "m.qex") << macro;
    // The run starts inside ws, so the macros can use bare names. The macro and both output files
    // stay one level up, where the listings of ws cannot pick them up.
    const std::string cmd = "cd '" + (dir / "ws").string() + "' && ZEMHOME='" + (dir / "home").string() + "' '" +
                            std::string(MORVANE_BIN_DIR) + "/zemexec' ../m.qex < /dev/null > ../out.txt 2> ../err.txt";
    (void)std::system(cmd.c_str());
    return Output{evltest::slurp(dir / "out.txt"), evltest::slurp(dir / "err.txt")};
  }
  // Holds ws and the run files of one test; declared as a member so that it outlives every run the
  // test makes.
  evltest::TempDir dir_{"datasets"};
};

// The answer is the whole text expected after the equals sign, written as QUOTE gives it: an empty
// result is ' ', not nothing.
struct Case {
  const char* call;
  const char* answer;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts overlapping matches too, as the search resumes one character after the last hit: "aa" is
// found twice in "aaa".
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The macro lines that show each call's answer, quoted so that the line keeps its quotes.
std::string case_lines(const std::vector<Case>& cases) {
  // The label carries the index in the table, which is how expect_cases finds the answer again, so
  // both must be given the same cases in the same order.
  std::string macro;
  for (size_t i = 0; i < cases.size(); ++i)
    macro += "&TYPE case " + std::to_string(i) + " = [QUOTE " + cases[i].call + "]\n";
  return macro;
}

// The blank after the number keeps case 1 apart from case 11, and the closing newline makes the
// answer match to the end of its line, so "4,12,F,3" does not pass for a longer result.
void expect_cases(const std::vector<Case>& cases, const Output& r) {
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_TRUE(has(r.out, "case " + std::to_string(i) + " = " + cases[i].answer + "\n"))
        << cases[i].call << "\n" << r.out << r.err;
}

TEST_F(Datasets, ExistsAnswersEachKindOnTheFixtures) {
  // The answers follow from the tables in the fixture: r* and r1 match c.ratr1 while x* matches
  // nothing, cov has no route table at all, and c -LINE is false because c has an arc but no aat.
  const std::vector<Case> cases = {
      {"[EXISTS c -ROUTE.r*]", ".TRUE."},     {"[EXISTS c -ROUTE.r1]", ".TRUE."},
      {"[EXISTS c -ROUTE.x*]", ".FALSE."},    {"[EXISTS c -ROUTE]", ".TRUE."},
      {"[EXISTS cov -ROUTE]", ".FALSE."},     {"[EXISTS c -TAT.-]", ".TRUE."},
      {"[EXISTS cov -TAT.-]", ".FALSE."},     {"[EXISTS cov -POLYGON]", ".TRUE."},
      {"[EXISTS pts -POINT]", ".TRUE."},      {"[EXISTS pts -POLYGON]", ".FALSE."},
      {"[EXISTS c -LINE]", ".FALSE."},        {"[EXISTS cov -COVERAGE]", ".TRUE."},
      {"[EXISTS d -COVERAGE]", ".FALSE."},    {"[EXISTS d -DIRECTORY]", ".TRUE."},
      {"[EXISTS d -WORKSPACE]", ".FALSE."},   {"[EXISTS . -WORKSPACE]", ".TRUE."},
      {"[EXISTS note.txt]", ".TRUE."},        {"[EXISTS d]", ".FALSE."},
      {"[EXISTS roads -QIRO]", ".TRUE."},     {"[EXISTS roads -QIROTABLE]", ".TRUE."},
      {"[EXISTS nosuch -QIRO]", ".FALSE."},   {"[EXISTS cov -GRID]", ".FALSE."},
      {"[EXISTS cov -STACK]", ".FALSE."},     {"[EXISTS x -DEFLAYER]", ".FALSE."},
      {"[EXISTS x -KLHVIEW]", ".FALSE."},     {"[EXISTS lib.layer -POINT]", ".FALSE."},
  };
  // With errors ignored the macro goes on after a failing line, so one run can serve all the
  // calls.
  std::string macro = "&SEVERITY &ERROR &IGNORE\n" + case_lines(cases);
  // An empty name is false for every kind.
  for (const char* option : {"", " -COVERAGE", " -POLYGON", " -ROUTE", " -DIRECTORY", " -WORKSPACE", " -QIRO",
                             " -GRID", " -STACK", " -TIN", " -IMAGE", " -TAT.-"})
    macro += std::string("&TYPE empty") + option + " = [EXISTS ''" + option + "]\n";
  Output r = zemexec(macro);
  const std::string all = r.out + r.err;
  expect_cases(cases, r);
  // This list must stay the same as the one that built the macro lines. The option is part of the
  // label: " -TIN" looks for "empty -TIN = .FALSE.", and the first, blank entry for "empty =
  // .FALSE.".
  for (const char* option : {"", " -COVERAGE", " -POLYGON", " -ROUTE", " -DIRECTORY", " -WORKSPACE", " -QIRO",
                             " -GRID", " -STACK", " -TIN", " -IMAGE", " -TAT.-"})
    EXPECT_TRUE(has(r.out, std::string("empty") + option + " = .FALSE.\n")) << option << "\n" << all;
}

TEST_F(Datasets, ExistsRefusesBadOptionsAndCounts) {
  // Each line starts with its own letter, so a refused call shows as a message and a missing
  // letter. The last call has surplus words after -LINE that are accepted, while the one surplus
  // word after -COVERAGE is not.
  Output r = zemexec(
      "&SEVERITY &ERROR &IGNORE\n"
      "&TYPE a [EXISTS c -POINT.x]\n"
      "&TYPE b [EXISTS t -DBMSTABLE]\n"
      "&TYPE c [EXISTS t -BOGUS]\n"
      "&TYPE d [EXISTS t -KLDBMSTABLE db]\n"
      "&TYPE e [EXISTS t -COVERAGE x]\n"
      "&TYPE f [EXISTS c -LINE extra words ignored]\n");
  const std::string all = r.out + r.err;
  EXPECT_TRUE(has(r.out, ">> -POINT.x <<  invalid, function EXISTS")) << all;
  EXPECT_TRUE(has(r.out, ">> -DBMSTABLE <<  invalid, function EXISTS")) << all;
  EXPECT_TRUE(has(r.out, ">> -BOGUS <<  invalid, function EXISTS")) << all;
  EXPECT_TRUE(has(r.out, "Invalid number of arguments, function EXISTS")) << all;
  // The newline in front ties the letter to the start of a line, as the letter and a blank could
  // also turn up inside a message.
  EXPECT_FALSE(has(r.out, "\na ")) << all;
  EXPECT_FALSE(has(r.out, "\ne ")) << all;
  // An answer, not an error: false because c has no aat table.
  EXPECT_TRUE(has(r.out, "f .FALSE.\n")) << all;
}

TEST_F(Datasets, IteminfoDescribesOneItem) {
  // The plain answer repeats the fixture's definition, with 0 where it gives no decimals. -FULL
  // puts the start position in front, counted from 1: AREA and PERIMETER take 4 each, so LANDUSE
  // starts at 1 + 4 + 4 = 9. A missing item gives an empty answer, or .FALSE. with -EXISTS, rather
  // than an error.
  const std::vector<Case> cases = {
      {"[ITEMINFO cov -POLYGON AREA]", "4,12,F,3"},
      {"[ITEMINFO cov -POLYGON area -FULLDEF]", "1,4,12,F,3"},
      {"[ITEMINFO cov -POLYGON LANDUSE -FULL]", "9,16,16,C,0"},
      {"[ITEMINFO cov -POLYGON NOSUCH]", "' '"},
      {"[ITEMINFO cov -POLYGON NOSUCH -EXISTS]", ".FALSE."},
      {"[ITEMINFO cov -POLYGON AREA -EXISTS]", ".TRUE."},
      {"[ITEMINFO cov -POLYGON AREA -REDEFINED]", ".FALSE."},
      {"[ITEMINFO roads -QIRO V]", "4,5,B,0"},
      {"[ITEMINFO c -ROUTE.r1 LENGTH]", "4,12,F,3"},
  };
  std::string macro = "&SEVERITY &ERROR &IGNORE\n" + case_lines(cases);
  // All four must fail, so they share one label and a single check for its absence covers them.
  macro +=
      "&TYPE bad [ITEMINFO cov -POINT.x AREA]\n"
      "&TYPE bad [ITEMINFO cov -POLYGON AREA -BOGUS]\n"
      "&TYPE bad [ITEMINFO nosuch -POLYGON AREA]\n"
      "&TYPE bad [ITEMINFO cov -ROUTE AREA]\n";
  Output r = zemexec(macro);
  const std::string all = r.out + r.err;
  expect_cases(cases, r);
  EXPECT_TRUE(has(r.out, ">> -POINT.x <<  invalid, function ITEMINFO")) << all;
  EXPECT_TRUE(has(r.out, ">> -BOGUS <<  invalid, function ITEMINFO")) << all;
  EXPECT_TRUE(has(r.out, ">> nosuch <<  invalid, function ITEMINFO")) << all;
  // A route class without a subclass is refused under the name of the dataset, not of the option.
  EXPECT_TRUE(has(r.out, ">> cov <<  invalid, function ITEMINFO")) << all;
  EXPECT_FALSE(has(r.out, "bad ")) << all;
}

TEST_F(Datasets, ListuniqueGivesTheDistinctValues) {
  // Without a file name the function returns the values; with one it writes them there and returns
  // their count, or -1 when the file cannot be opened, as for the directory d.
  Output r = zemexec(
      "&SEVERITY &ERROR &IGNORE\n"
      "&TYPE a [QUOTE [LISTUNIQUE cov -POLYGON LANDUSE]]\n"
      "&TYPE b [LISTUNIQUE cov -POLYGON AREA]\n"
      "&TYPE c [LISTUNIQUE cov -POLYGON LANDUSE values.txt]\n"
      "&TYPE d [LISTUNIQUE cov -POLYGON LANDUSE d]\n"
      "&TYPE e [LISTUNIQUE pts -POINT VALUE]\n"
      "&TYPE f [LISTUNIQUE cov -ROUTE LENGTH]\n"
      "&TYPE g [LISTUNIQUE cov -POLYGON NOSUCH]\n");
  const std::string all = r.out + r.err;
  // Record 1 of a polygon table (the universe polygon's) is not read.
  EXPECT_TRUE(has(r.out, "a Farm 'New York'\n")) << all;
  // Rows 2 and 3 both hold 100, which gives one value, printed with the item's three decimals; the
  // -200 of row 1 is left out.
  EXPECT_TRUE(has(r.out, "b 100.000\n")) << all;
  EXPECT_TRUE(has(r.out, "c 2\n")) << all;
  // Sorted, not in row order, one value to a line and without the quotes that New York has in the
  // returned list.
  EXPECT_EQ(evltest::slurp(dir_.path / "ws" / "values.txt"), "Farm\nNew York\n");
  EXPECT_TRUE(has(r.out, "d -1\n")) << all;
  // The only row of a point table is read; skipping record 1 is for polygons.
  EXPECT_TRUE(has(r.out, "e 7\n")) << all;
  EXPECT_TRUE(has(r.out, "Qiro file cov does not exist\nQEX ERROR   - Error evaluating function LISTUNIQUE")) << all;
  EXPECT_TRUE(has(r.out, "Item NOSUCH does not exist")) << all;
  EXPECT_FALSE(has(r.out, "\nf ")) << all;
  EXPECT_FALSE(has(r.out, "\ng ")) << all;
}

TEST_F(Datasets, ListitemListsTheItemsByKindAndType) {
  // Names come in the order of the table's definition. The type option narrows them, in either
  // letter case, and a trailing name that is no option is the output file, which turns the answer
  // into a count: 3 for all items, 0 for no dates, -1 for the directory d.
  const std::vector<Case> cases = {
      {"[LISTITEM cov -POLYGON]", "AREA PERIMETER LANDUSE"},
      {"[LISTITEM cov -POLYGON -ALL]", "AREA PERIMETER LANDUSE"},
      {"[LISTITEM cov -POLYGON -CHARACTER]", "LANDUSE"},
      {"[LISTITEM cov -POLYGON -ORDINARY -NONCHARACTER]", "AREA PERIMETER"},
      {"[LISTITEM cov -POLYGON -all -float]", "AREA PERIMETER"},
      {"[LISTITEM pts -POINT -BINARY]", "VALUE"},
      {"[LISTITEM roads -QIRO]", "V"},
      {"[LISTITEM c -ROUTE.r1]", "LENGTH"},
      {"[LISTITEM cov -POLYGON items.txt]", "3"},
      {"[LISTITEM cov -POLYGON -ALL -DATE none.txt]", "0"},
      {"[LISTITEM cov -POLYGON d]", "-1"},
      {"[LISTITEM -SORT cov -POLYGON -CHARACTER note.txt]", "1"},
  };
  Output r = zemexec("&SEVERITY &ERROR &IGNORE\n" + case_lines(cases) +
                     // Empty lists; the feature library keeps no redefined items.
                     "&TYPE redefined [LISTITEM cov -POLYGON -REDEFINED]\n"
                     "&TYPE character [LISTITEM pts -POINT -CHARACTER]\n"
                     "&TYPE bad [LISTITEM cov -POINT.x]\n"
                     "&TYPE bad [LISTITEM cov -POLYGON -BOGUS -ALL]\n"
                     "&TYPE bad [LISTITEM cov -POLYGON -ALL -BOGUS x.txt]\n"
                     "&TYPE bad [LISTITEM cov]\n"
                     "&TYPE bad [LISTITEM nosuch -POLYGON]\n"
                     "&TYPE bad [LISTITEM c -ROUTE]\n");
  const std::string all = r.out + r.err;
  expect_cases(cases, r);
  // Without QUOTE an empty list leaves the label alone on its line, with no blank after it.
  EXPECT_TRUE(has(r.out, "\nredefined\ncharacter\n")) << all;
  EXPECT_EQ(evltest::slurp(dir_.path / "ws" / "items.txt"), "AREA\nPERIMETER\nLANDUSE\n");
  // An existing file is replaced.
  EXPECT_EQ(evltest::slurp(dir_.path / "ws" / "note.txt"), "LANDUSE\n");
  EXPECT_EQ(evltest::slurp(dir_.path / "ws" / "none.txt"), "");
  EXPECT_TRUE(has(r.out, ">> -POINT.x <<  invalid, function LISTITEM")) << all;
  // Four positionals: a third that is neither kind nor type; five: a fourth that is no type.
  EXPECT_EQ(count_of(r.out, ">> -BOGUS <<  invalid, function LISTITEM"), 2) << all;
  EXPECT_TRUE(has(r.out, "Invalid number of arguments, function LISTITEM")) << all;
  // A missing table and a route class without its subclass: the dataset is refused.
  EXPECT_TRUE(has(r.out, "Error opening qiro file\nQEX ERROR   - Argument  >> nosuch <<  invalid")) << all;
  EXPECT_TRUE(has(r.out, "Error opening qiro file\nQEX ERROR   - Argument  >> c <<  invalid")) << all;
  // Holds for all six refused calls at once, since they share the label.
  EXPECT_FALSE(has(r.out, "bad ")) << all;
}

TEST_F(Datasets, ListfileAndFilelistListDatasetsOfAKind) {
  // Calls a to f and i to k return or write lists by LISTFILE; g and h use FILELIST, where the
  // file name comes before the kind.
  Output r = zemexec(
      "&SEVERITY &ERROR &IGNORE\n"
      "&TYPE a [LISTFILE * -COVERAGE]\n"
      "&TYPE b [LISTFILE * -COVERAGE -POINT]\n"
      "&TYPE c [LISTFILE * -COVERAGE out.txt]\n"
      "&TYPE d [LISTFILE r* -QIRO]\n"
      "&TYPE e [QUOTE [LISTFILE * -COVERAGE -ROUTE]]\n"
      "&TYPE f [LISTFILE * -LAYER -ADDRESS]\n"
      "&TYPE g [FILELIST * names.txt -COVERAGE]\n"
      "&TYPE h [FILELIST p* names.txt -COVERAGE]\n"
      "&TYPE i [QUOTE [LISTFILE d -COVERAGE -LINE -FULL]]\n"
      "&TYPE j [LISTFILE nowhere -COVERAGE]\n"
      "&TYPE k [LISTFILE c.* -QIRO -FULL]\n");
  const std::string all = r.out + r.err;
  EXPECT_TRUE(has(r.out, "a c cov pts\n")) << all;
  EXPECT_TRUE(has(r.out, "b pts\n")) << all;
  EXPECT_TRUE(has(r.out, "c 3\n")) << all;
  EXPECT_EQ(evltest::slurp(dir_.path / "ws" / "out.txt"), "c\ncov\npts\n");
  // The table is defined as roads, but a plain table listing gives names in capitals; the -FULL
  // listing below keeps lower case.
  EXPECT_TRUE(has(r.out, "d ROADS\n")) << all;
  // Only c has a route table, c.ratr1, so it is the one coverage left.
  EXPECT_TRUE(has(r.out, "e c\n")) << all;
  // The refused class option is argument 4 of the parse.
  EXPECT_TRUE(has(r.out, "QEX ERROR   - Argument  >>  <<  invalid, function LISTFILE")) << all;
  EXPECT_FALSE(has(r.out, "\nf ")) << all;
  EXPECT_TRUE(has(r.out, "g 3\n")) << all;
  // The second call replaces the file.
  EXPECT_TRUE(has(r.out, "h 1\n")) << all;
  // Equality with the single name shows that the three names from the call before are gone, not
  // added to.
  EXPECT_EQ(evltest::slurp(dir_.path / "ws" / "names.txt"), "pts\n");
  // Not a workspace: an empty list; a missing directory: argument 1 invalid.
  EXPECT_TRUE(has(r.out, "i ' '\n")) << all;
  EXPECT_TRUE(has(r.out, "Directory does not exist\nQEX ERROR   - Argument  >> nowhere <<  invalid, function LISTFILE")) << all;
  // A full table name is the qiro directory, then ZEM padded with blanks to eight characters, then
  // the table, parted by exclamation marks. The pattern c.* also finds c.bnd and c.tic, which the
  // fixture text does not list: they come with building coverage c.
  const std::string qiro = (dir_.path / "ws" / "qiro").string();
  EXPECT_TRUE(has(r.out, "k " + qiro + "!ZEM     !c.bnd " + qiro + "!ZEM     !c.ratr1 " + qiro + "!ZEM     !c.tat " +
                             qiro + "!ZEM     !c.tic\n"))
      << all;
}

}  // namespace
