// The option parsers of the choice functions: flag words, keyword tables, argument places.
#include "qex/funopt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using qex::ChoiceArgs;
using qex::ChoiceOptions;

// Arguments as the evaluator hands them: fields of one width with their lengths.
struct Args {
  // The view points into the two vectors, so an Args must outlive the parser call and must not be
  // copied: the copy's view would still point at the fields of the first one.
  std::vector<char> fields;
  std::vector<int32_t> lengths;
  ChoiceArgs view;
  explicit Args(const std::vector<std::string>& words) {
    const int32_t width = 128;
    // The spare character keeps the block from being empty when there are no words, and the blanks
    // pad each field, since copy writes no terminator. A word must fit 128 characters, or it runs
    // into the next field.
    fields.assign(words.size() * width + 1, ' ');
    for (size_t i = 0; i < words.size(); ++i) {
      words[i].copy(fields.data() + i * width, words[i].size());
      lengths.push_back(static_cast<int32_t>(words[i].size()));
    }
    view = {fields.data(), width, lengths.data(), static_cast<int32_t>(words.size())};
  }
};

using Parser = void (*)(const ChoiceArgs&, ChoiceOptions&, int32_t&);

// One call and its expected outcome. A status of 0 is success, a positive one the place of the
// argument refused, and -2 a wrong number of arguments, too few as well as too many. The kind and
// subkind count only in rows with status 0.
struct Case {
  const char* name;
  Parser parse;
  std::vector<std::string> words;
  int32_t status, kind, subkind;
};

// Checks how the words choose the kind and subkind, and which place a failure names. The cover
// parser counts flag words in that place: -NONE, mydir, -BOGUS gives 3. The symbol parser leaves
// them out: in -OTHER, -TEXT, -RANGE, x the refused x is the fourth word but gives 3. The number
// of words also decides what a place means: after -MARKER -RANGE 1-5 a lone p is a prompt, but
// with x before p the x has to be a number option and fails with 4.
TEST(ChoiceOptions, StatusKindAndSubkindByCase) {
  const Case cases[] = {
      {"cover defaults", qex::FUNACV, {}, 0, 1, 1},
      {"cover point", qex::FUNACV, {"ws", "-POINT"}, 0, 2, 1},
      {"cover route class", qex::FUNACV, {"mydir", "-ROUTE.streets"}, 0, 2, 8},
      {"cover line class refused", qex::FUNACV, {"mydir", "-LINE.streets"}, 2, 2, 2},
      {"cover bad class word", qex::FUNACV, {"mydir", "-BOGUS"}, 2, 1, 1},
      {"cover place counts flags", qex::FUNACV, {"-NONE", "mydir", "-BOGUS"}, 3, 1, 1},
      {"cover annotation class", qex::FUNACV, {"ws", "-ANNOTATIONS.names"}, 0, 3, 6},
      {"cover too many", qex::FUNACV, {"a", "-POINT", "p", "x"}, -2, 2, 1},
      {"image tiff", qex::FUNAIM, {"ws", "-TIFF"}, 0, 80, 8},
      {"image class refused", qex::FUNAIM, {"ws", "-TIFF.x"}, 2, 80, 8},
      {"grid prompt", qex::FUNAGR, {"ws", "'Pick one'"}, 0, 40, 1},
      {"grid too many", qex::FUNAGR, {"ws", "p", "q"}, -2, 40, 1},
      {"stack", qex::FUNASK, {}, 0, 70, 1},
      {"tin", qex::FUNATN, {"ws"}, 0, 30, 1},
      {"file noextension alone", qex::FUNAFL, {"*.dat", "-NOEXTENSION"}, 2, 60, 1},
      {"file kind then noextension", qex::FUNAFL, {"*.dat", "-FILE", "-NOEXTENSION"}, 0, 60, 1},
      {"file kind word as pattern", qex::FUNAFL, {"-FILE"}, 1, 60, 1},
      {"file directory", qex::FUNAFL, {"*", "-DIRECTORY"}, 0, 60, 2},
      {"file qiro", qex::FUNAFL, {"*", "-QIRO", "p"}, 0, 50, 1},
      {"file three without kind", qex::FUNAFL, {"*", "p", "q"}, 2, 60, 1},
      {"file four without noext", qex::FUNAFL, {"*", "-FILE", "p", "q"}, 3, 60, 1},
      {"library default", qex::FUNALB, {}, 0, 10, 1},
      {"library tile without name", qex::FUNALB, {"-TILE"}, -2, 10, 1},
      {"library tile", qex::FUNALB, {"-TILE", "lib"}, 0, 11, 1},
      {"library layer point", qex::FUNALB, {"-LAYER", "lib", "-POINT", "p"}, 0, 22, 1},
      {"library layer four no class", qex::FUNALB, {"-LAYER", "lib", "p", "q"}, 3, 21, 1},
      {"library bad word", qex::FUNALB, {"lib"}, 1, 10, 1},
      {"library fourth", qex::FUNALB, {"-LIBRARY", "*", "p", "q"}, 4, 10, 1},
      {"database default", qex::FUNADB, {}, 0, 12, 1},
      {"database library needs db", qex::FUNADB, {"-KLLIBRARY"}, -2, 12, 1},
      {"database qiro tables", qex::FUNADB, {"-KLQIROTABLE", "db"}, 0, 14, 1},
      {"database layer class", qex::FUNADB, {"-KLLAYER", "db.lib", "-POLYGON"}, 0, 26, 3},
      {"database layer five no class", qex::FUNADB, {"-LAYER", "db.lib", "x", "*", "p"}, 3, 25, 1},
      {"database dbms short", qex::FUNADB, {"-KLDBMSTABLE", "db"}, -2, 12, 1},
      {"database dbms", qex::FUNADB, {"-KLDBMSTABLE", "db", "conn", "*"}, 0, 15, 1},
      {"database hview qiro", qex::FUNADB, {"-KLHVIEW", "-QIROTABLE"}, 0, 17, 14},
      {"database hview four no kind", qex::FUNADB, {"-KLHVIEW", "x", "n", "p"}, 4, 17, 1},
      {"database connect third", qex::FUNADB, {"-KLCONNECT", "p", "q"}, 3, 18, 1},
      {"database bad word", qex::FUNADB, {"db"}, 1, 12, 1},
      {"deflayers", qex::FUNALAYERS, {"-POINT", "-SHAPE"}, 0, 0, 0},
      {"deflayers bad class", qex::FUNALAYERS, {"-FOO"}, 1, 0, 0},
      {"deflayers bad source", qex::FUNALAYERS, {"-ALL", "-FOO"}, 2, 0, 0},
      {"symbol marker list", qex::FUNASY, {"-MARKER", "-RANGE", "1-20,40"}, 0, 2, 0},
      {"symbol range too high", qex::FUNASY, {"-MARKER", "-RANGE", "1-2000"}, 3, 2, 0},
      {"symbol arrow range", qex::FUNASY, {"-LINE", "-NUMBER", "-RANGE", "3->9", "p"}, 0, 1, 0},
      {"symbol five bad number", qex::FUNASY, {"-MARKER", "-RANGE", "1-5", "x", "p"}, 4, 2, 0},
      {"symbol four range then prompt", qex::FUNASY, {"-MARKER", "-RANGE", "1-5", "p"}, 0, 2, 0},
      {"symbol four no range", qex::FUNASY, {"-MARKER", "-NUMBER", "x", "1-5"}, 3, 2, 0},
      {"symbol bad class", qex::FUNASY, {"-WIDGET"}, 1, 0, 0},
      {"symbol no arguments", qex::FUNASY, {}, -2, 0, 0},
      {"symbol three without number", qex::FUNASY, {"-SHADE", "x", "p"}, 2, 3, 0},
      {"symbol places ignore flags", qex::FUNASY, {"-OTHER", "-TEXT", "-RANGE", "x"}, 3, 4, 0},
  };
  for (const Case& c : cases) {
    Args a(c.words);
    ChoiceOptions o;
    // No row expects 77, so a parser that returns without setting its status is caught.
    int32_t status = 77;
    c.parse(a.view, o, status);
    EXPECT_EQ(status, c.status) << c.name;
    // After a failure the kind and subkind are left unchecked, so the values in those rows are no
    // promise of what the options hold.
    if (status == 0) {
      EXPECT_EQ(o.kind, c.kind) << c.name;
      EXPECT_EQ(o.subkind, c.subkind) << c.name;
    }
    // This holds for failed rows too: no row asks for a placement, so the four numbers must still
    // be zero.
    EXPECT_EQ(o.placement, (std::array<int32_t, 4>{})) << c.name;
  }
}

// The sort flag is worth 4 and is on at the start, while -NONE and -OTHER together add 3. Flag
// words are read in order and in either case: -none, -other, -nosort, -sort ends with sorting on
// again, 3 + 4 = 7.
TEST(ChoiceOptions, FlagWordsWithTheLaterSortWinning) {
  struct F {
    std::vector<std::string> words;
    int32_t flags;
  };
  const F cases[] = {
      {{}, 4},
      {{"-NOSORT"}, 0},
      {{"-SORT", "-NOSORT", "-SORT"}, 4},
      {{"-NONE", "-NOSORT", "-OTHER"}, 3},
      {{"-none", "-other", "-nosort", "-sort"}, 7},
  };
  for (const F& c : cases) {
    Args a(c.words);
    ChoiceOptions o;
    // Starting from 1 shows that the parser itself stores the 0 of success.
    int32_t status = 1;
    qex::FUNACV(a.view, o, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(o.flags, c.flags) << c.words.size();
  }
  // [GETSYMBOL] starts with sorting off.
  Args a({"-MARKER"});
  ChoiceOptions o;
  int32_t status = 1;
  qex::FUNASY(a.view, o, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(o.flags, 0);
  // Without -RANGE the list runs up to 1035, the highest number that FUNASC accepts.
  EXPECT_EQ(o.wild, "1-1035");
  // The number option is 2 when -NUMBER is not given and 1 when it is, as the last block of
  // NamesPromptsAndSwitches shows.
  EXPECT_EQ(o.number, 2);
}

// A path is split only if its last part holds a wild card: /data/ws stays whole and gets "*",
// while /data/ws/st* gives /data/ws and st*. No argument and "#" both stand for the current
// directory. Quotes around a path are taken off and its capitals are kept.
TEST(ChoiceOptions, PathsSplitIntoDirectoryAndWildCard) {
  char cwd[4096];
  // The expected directory of the first two rows is built from this buffer, so the test stops here
  // if it was not filled.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string here(cwd);
  struct P {
    std::vector<std::string> words;
    std::string directory, wild;
  };
  const P cases[] = {
      {{}, here, "*"},
      {{"#"}, here, "*"},
      {{"/data/ws"}, "/data/ws", "*"},
      {{"/data/ws/st*"}, "/data/ws", "st*"},
      {{"'/data/Ws/a?'"}, "/data/Ws", "a?"},
  };
  for (const P& c : cases) {
    Args a(c.words);
    ChoiceOptions o;
    int32_t status = 1;
    qex::FUNACV(a.view, o, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(o.directory, c.directory);
    EXPECT_EQ(o.wild, c.wild);
  }
}

TEST(ChoiceOptions, NamesPromptsAndSwitches) {
  {
    // The class name is what follows the dot in the specifier, without the dot.
    Args a({"ws", "-ROUTE.streets", "'Pick a route'"});
    ChoiceOptions o;
    int32_t status = 1;
    qex::FUNACV(a.view, o, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(o.cls, "streets");
    EXPECT_EQ(o.prompt, "'Pick a route'");  // the presenter takes the quotes off
  }
  {
    // The file parser does not split its pattern as the cover parser does: all of it goes into
    // directory, without its quotes.
    Args a({"'*.dat'", "-FILE", "-NOEXTENSION", "Pick"});
    ChoiceOptions o;
    int32_t status = 1;
    qex::FUNAFL(a.view, o, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(o.directory, "*.dat");
    EXPECT_TRUE(o.no_extension);
    EXPECT_EQ(o.prompt, "Pick");
  }
  {
    // The database and the connection are joined with "@" into one directory text, and the table
    // pattern becomes the wild card. This parser takes the quotes off the prompt itself, unlike
    // the cover parser above.
    Args a({"-KLDBMSTABLE", "db", "conn", "t*", "'Pick'"});
    ChoiceOptions o;
    int32_t status = 1;
    qex::FUNADB(a.view, o, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(o.directory, "db@conn");
    EXPECT_EQ(o.wild, "t*");
    EXPECT_EQ(o.prompt, "Pick");
  }
  {
    // The word after -RANGE is taken as its list, so the prompt is found only behind both options.
    Args a({"-TEXT", "-RANGE", "1-5", "-NUMBER", "'Pick one'"});
    ChoiceOptions o;
    int32_t status = 1;
    qex::FUNASY(a.view, o, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(o.wild, "1-5");
    EXPECT_EQ(o.number, 1);
    EXPECT_EQ(o.prompt, "Pick one");
  }
}

// FUNSPL drops one leading dot and then cuts at the first dot left, so a.b.c gives a and b.c. A
// dot with nothing behind it is no cut and stays in the first part, as in "name.".
TEST(ChoiceOptions, SpecifierSplitAndClassTest) {
  struct S {
    const char* spec;
    const char* first;
    const char* second;
  };
  const S cases[] = {{"-ROUTE.streets", "-ROUTE", "streets"}, {".-ROUTE.s", "-ROUTE", "s"},
                     {"name.", "name.", ""},                 {".x", "x", ""},
                     {"a.b.c", "a", "b.c"},                  {"", "", ""}};
  for (const S& c : cases) {
    std::string first, second;
    qex::FUNSPL(c.spec, first, second);
    EXPECT_EQ(first, c.first) << c.spec;
    EXPECT_EQ(second, c.second) << c.spec;
  }
  // FUNKND takes the subkind, the kind and the class name, and returns 0 when they go together.
  // Subkind 2 of kind 2 passes without a class and is refused with one, which is why -LINE.streets
  // fails in the table above while -ROUTE.streets, subkind 8, passes.
  EXPECT_EQ(qex::FUNKND(2, 2, ""), 0);
  EXPECT_EQ(qex::FUNKND(8, 2, "s"), 0);
  EXPECT_EQ(qex::FUNKND(8, 22, "s"), 0);
  EXPECT_EQ(qex::FUNKND(6, 27, "s"), 0);
  EXPECT_EQ(qex::FUNKND(2, 2, "s"), -1);
  EXPECT_EQ(qex::FUNKND(6, 1, "s"), -1);
}

TEST(ChoiceOptions, SymbolRangeLists) {
  // Numbers run from 0 to 1035, a range is written with "-" or "->", and its two ends may be
  // equal.
  for (const char* ok : {"1-1035", "0", "1-20,40", "3->9,1035", "7-7"}) EXPECT_TRUE(qex::FUNASC(ok)) << ok;
  // The limit holds for a range's end as well as for a single number. An empty list, a comma with
  // nothing after it and a range lacking either end are refused.
  for (const char* bad : {"", "1-2000", "1036", "a", "1,", "-5", "1-", "1--2"}) EXPECT_FALSE(qex::FUNASC(bad)) << bad;
}

}  // namespace
