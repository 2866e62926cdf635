// The shell's word splitting, command table, argument checks and argument streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mobase/stream.h"
#include "mofeat/feat.h"
#include "mogridio/grdset.h"
#include "zemexec/runner.h"
#include "zemexec/table.h"
#include "zemexec/words.h"

namespace {

using zemexec::Word;

// words and defaults run in parallel, one flag per expected word. A flag is true where the word
// stands for an argument left at its default.
struct SplitCase {
  const char* line;
  std::vector<std::string> words;
  std::vector<bool> defaults;
};

TEST(ZemexecWords, Table) {
  // Only a bare # counts as a default; in either kind of quotes it is ordinary text. Quotes may
  // open in the middle of a word and join what surrounds them, so x'a b'y becomes the single word
  // "xa by", and one kind of quote may contain the other.
  const SplitCase cases[] = {
      {"", {}, {}},
      {"   \t ", {}, {}},
      {"TOVRAN roads  CODE", {"TOVRAN", "roads", "CODE"}, {false, false, false}},
      {"\tA\tb ", {"A", "b"}, {false, false}},
      {"a # '#' \"#\"", {"a", "#", "#", "#"}, {false, true, false, false}},
      {"'two words' \"it's\"", {"two words", "it's"}, {false, false}},
      {"x'a b'y", {"xa by"}, {false}},
      {"a \"\" b", {"a", "", "b"}, {false, false, false}},
      {"'' ", {""}, {false}},
  };
  for (const auto& c : cases) {
    std::vector<Word> w;
    std::string err;
    ASSERT_TRUE(zemexec::split_words(c.line, w, err)) << c.line;
    // An ASSERT, since the loop below indexes the expected lists by the number of words actually
    // found.
    ASSERT_EQ(w.size(), c.words.size()) << c.line;
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(w[i].text, c.words[i]) << c.line;
      EXPECT_EQ(w[i].is_default(), c.defaults[i]) << c.line;
    }
  }
  // The quote is left open after a blank, as the whole line, and in the middle of a word; the same
  // message is wanted for the three.
  for (const char* bad : {"a 'b", "\"", "x\"y z"}) {
    std::vector<Word> w;
    std::string err;
    EXPECT_FALSE(zemexec::split_words(bad, w, err)) << bad;
    EXPECT_NE(err.find("Unclosed quote"), std::string::npos) << bad;
  }
}

TEST(ZemexecCommands, NamesAreFoundInAnyCase) {
  for (const char* n : {"TOVRAN", "meskil", "Pundra", "korvel", "SALVIN", "brenik"})
    EXPECT_NE(zemexec::find_command(n), nullptr) << n;
  // Names must match in full. A shortened name is not accepted, and SETCELL is absent because the
  // settings commands are not part of this table.
  EXPECT_EQ(zemexec::find_command("TOVRA"), nullptr);
  EXPECT_EQ(zemexec::find_command("SETCELL"), nullptr);
  // Angle brackets mark arguments that must be given and square brackets those that may be left
  // out; a bar separates the keywords to choose from.
  EXPECT_EQ(zemexec::usage_line(*zemexec::find_command("salvin")), "SALVIN <in_grid> <out_cover> [value_item]");
  EXPECT_EQ(zemexec::usage_line(*zemexec::find_command("tovran")),
            "TOVRAN <in_cover> <item> <lookup_table> <lookup_item> <weight_table> <out_grid> [cell_size] "
            "[NODATA|ZERO]");
}

TEST(ZemexecCommands, HelpListsEveryCommandAndSetting) {
  const std::string h = zemexec::help_text();
  // Goes through the table itself, so a command added there is checked without a change to this
  // test.
  for (const auto& c : zemexec::command_table()) EXPECT_NE(h.find(zemexec::usage_line(c)), std::string::npos);
  for (const char* s : {"SETWINDOW", "SETCELL", "SETMASK", "ZEMBIN", "ZEMEXEC_KEEP"})
    EXPECT_NE(h.find(s), std::string::npos) << s;
}

// Runs a line through splitting, lookup and argument checking, the steps that come before a stream
// is written. An unknown command returns false with err left as it was, so a misspelt name in a
// refusal table shows up as a missing message. The line must hold at least one word, otherwise
// at(0) throws.
bool check(const std::string& line, zemexec::Invocation& inv, std::string& err) {
  std::vector<Word> w;
  if (!zemexec::split_words(line, w, err)) return false;
  const zemexec::CommandSpec* c = zemexec::find_command(w.at(0).text);
  if (!c) return false;
  return zemexec::check_arguments(*c, w, inv, err);
}

// message is only a part of the expected text; it is searched for inside the error.
struct RefusedCase {
  const char* line;
  const char* message;
};

TEST(ZemexecArguments, RefusedLines) {
  // Each of these is one character over its limit: 128 for a grid name and 42 for an item name.
  const std::string long_name(129, 'n');
  const std::string long_item(43, 'i');
  // The counts in the messages leave out the command name, so "KORVEL g c" has 2 given. 1e999, nan
  // and 0x10 are forms the C library's strtod would take, which is why they are listed as refused.
  // 99999999999 does not fit in 32 bits. The row of null pointers ends the table.
  const std::vector<RefusedCase> cases = {
      {"TOVRAN roads", "wrong number of arguments (1 given, 6 to 8 expected)"},
      {"TOVRAN a b c d e f 1 NODATA extra", "wrong number of arguments (9 given, 6 to 8 expected)"},
      {"MESKIL a b c d e f 1 NODATA", "wrong number of arguments (8 given, 6 to 7 expected)"},
      {"KORVEL g c", "wrong number of arguments (2 given, 3 to 11 expected)"},
      {"SALVIN g", "wrong number of arguments (1 given, 2 to 3 expected)"},
      {"BRENIK", "wrong number of arguments (0 given, 2 to 3 expected)"},
      {"TOVRAN # CODE # # # g", "in_cover must be given"},
      {"TOVRAN r CODE # # # #", "out_grid must be given"},
      {"SALVIN '  ' c", "in_grid must not be blank"},
      {"TOVRAN r # # # # g ten", "cell_size must be a number: ten"},
      {"TOVRAN r # # # # g 1e999", "cell_size must be a number"},
      {"TOVRAN r # # # # g nan", "cell_size must be a number"},
      {"TOVRAN r # # # # g 0x10", "cell_size must be a number"},
      {"TOVRAN r # # # # g 10 NODAT", "background must be NODATA or ZERO: NODAT"},
      {"KORVEL g c p SOME", "cells must be POSITIVE or ALL"},
      {"KORVEL g c p ALL THICK", "thinning must be THIN or NOTHIN"},
      {"KORVEL g c p # # # 1.5", "thin_variant must be an integer: 1.5"},
      {"KORVEL g c p # # # 99999999999", "thin_variant must be an integer"},
      {"KORVEL g c p # # # # # x", "thickness must be a number"},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    if (!c.line) break;
    zemexec::Invocation inv;
    std::string err;
    EXPECT_FALSE(check(c.line, inv, err)) << c.line;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.line << " -> " << err;
  }
  zemexec::Invocation inv;
  std::string err;
  EXPECT_FALSE(check("SALVIN " + long_name + " c", inv, err));
  EXPECT_NE(err.find("in_grid is longer than 128 characters"), std::string::npos) << err;
  EXPECT_FALSE(check("SALVIN g c " + long_item, inv, err));
  EXPECT_NE(err.find("value_item is longer than 42 characters"), std::string::npos) << err;
  // The exact limits, 128 and 42 characters, must still be accepted, so together with the refusals
  // above both sides of each limit are tested.
  EXPECT_TRUE(check("SALVIN " + std::string(128, 'n') + " c " + std::string(42, 'i'), inv, err)) << err;
}

// The expected argument stream, built record by record; state blocks come from the
// libraries' own senders.
class Expected {
 public:
  // scratch names a file that blocks() creates and deletes again, so it must not be the file under
  // test.
  explicit Expected(std::string scratch) : scratch_(std::move(scratch)) {}
  Expected& i(int32_t v) {
    w.push_back(v);
    return *this;
  }
  // A double takes two consecutive words, copied as raw bytes with no conversion.
  Expected& d(double v) {
    int32_t two[2];
    std::memcpy(two, &v, 8);
    w.insert(w.end(), two, two + 2);
    return *this;
  }
  // The count is in characters, not words. The text is followed by zeros up to size / 4 + 1 words,
  // so at least one zero byte always ends it: "roads" gives 5 and two words, and a text of four
  // characters also takes two.
  Expected& s(const std::string& t) {
    w.push_back(static_cast<int32_t>(t.size()));
    std::vector<int32_t> words(t.size() / 4 + 1, 0);
    std::memcpy(words.data(), t.data(), t.size());
    w.insert(w.end(), words.begin(), words.end());
    return *this;
  }
  Expected& rel() { return blocks([] { RELSND(); }); }
  Expected& grid() { return blocks([] { GRDSND(); }); }
  // The order of these calls is part of what is tested, since the stream is compared word for
  // word.
  Expected& closing() {
    return blocks([] {
      MESSND();
      WRKSND();
      CSND();
      PRJSND();
      ISPSND();
      int32_t one = 1;
      LOGSND(one);
      CPGSND();
    });
  }
  // Public so that a chain of calls can end in .w, which copies the words out before the temporary
  // object goes away.
  std::vector<int32_t> w;

 private:
  // The library senders write to the currently open stream file, not to memory. So the scratch
  // file is named and created, the senders run, and the file is closed before it is read back and
  // its words appended. Removing it lets the next call in the chain start afresh and leaves the
  // directory free to be deleted.
  template <typename F>
  Expected& blocks(F send) {
    SSETFIL(Fstr(scratch_));
    SCREAT();
    send();
    SCLOSE();
    std::ifstream in(scratch_, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int32_t> words(b.size() / 4);
    std::memcpy(words.data(), b.data(), words.size() * 4);
    w.insert(w.end(), words.begin(), words.end());
    std::remove(scratch_.c_str());
    return *this;
  }
  std::string scratch_;
};

std::vector<int32_t> file_words(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A tail shorter than a word is reported here, because the division below would drop it
  // silently.
  EXPECT_EQ(b.size() % 4, 0u);
  std::vector<int32_t> w(b.size() / 4);
  std::memcpy(w.data(), b.data(), w.size() * 4);
  return w;
}

// Compares the stream written for a line with one built by Expected. Both sides take their state
// blocks from the same libraries in the same process, so the library state must not change between
// building the one and writing the other.
class ZemexecStreamOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zemexec_table.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The grid settings live in the library and outlast a test; without this, a window set by one
    // test would turn up in the streams of the next.
    GRDSETCLR();
    MIXINT();
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the stream file has to go first. The scratch file
    // has already been deleted by Expected.
    std::remove((dir_ + "/a.arg").c_str());
    rmdir(dir_.c_str());
  }
  // Checks the line, writes its stream and returns the words. If the check leaves no command in
  // the invocation, the empty result avoids writing from it and the comparison fails as well.
  std::vector<int32_t> written(const std::string& line) {
    zemexec::Invocation inv;
    std::string err;
    EXPECT_TRUE(check(line, inv, err)) << line << ": " << err;
    if (!inv.command) return {};
    EXPECT_TRUE(zemexec::write_argument_stream(inv, dir_ + "/a.arg"));
    return file_words(dir_ + "/a.arg");
  }
  Expected expect() { return Expected(dir_ + "/scratch.arg"); }
  std::string dir_;
};

TEST_F(ZemexecStreamOrder, EachCommandWritesItsRecordsInOrder) {
  struct Case {
    const char* line;
    std::vector<int32_t> words;
  };
  // The rows show which records differ. The gridding commands begin with 3 and REL1, and BRENIK
  // has no grid block. KORVEL's params.txt is third on the line but is written after the other
  // arguments. Keywords become numbers: NODATA 1 and ZERO 0, ALL 1 and POSITIVE 0, THIN 1 and
  // NOTHIN 0. What is left out gets its default, such as a cell size of 0 for TOVRAN or the -1 in
  // the short KORVEL row.
  const std::vector<Case> cases = {
      {"TOVRAN roads CODE # # # roadgrid 10",
       expect().i(3).rel().s("roads").s("CODE").s("").s("").s("").s("roadgrid").d(10).i(1).grid().closing().w},
      {"tovran roads # lut VALUE wt out # zero",
       expect().i(3).rel().s("roads").s("").s("lut").s("VALUE").s("wt").s("out").d(0).i(0).grid().closing().w},
      {"MESKIL parcels LANDUSE # # # lugrid 25",
       expect().i(3).rel().s("parcels").s("LANDUSE").s("").s("").s("").s("lugrid").d(25).grid().closing().w},
      {"PUNDRA wells DEPTH # # # wellgrid 2.5 NODATA",
       expect().i(3).rel().s("wells").s("DEPTH").s("").s("").s("").s("wellgrid").d(2.5).i(1).grid().closing().w},
      {"KORVEL roadgrid roadlines params.txt ALL nothin FILTER 1 GRIDCODE 30 0 0.5",
       expect()
           .s("roadgrid").s("roadlines").i(1).i(0).i(1).i(1).s("GRIDCODE").d(30).d(0).d(0.5).s("params.txt")
           .grid().closing().w},
      {"KORVEL g c p",
       expect().s("g").s("c").i(0).i(1).i(0).i(0).s("").d(-1).d(0).d(0).s("p").grid().closing().w},
      {"SALVIN elev elevpts VALUE", expect().s("elev").s("elevpts").s("VALUE").grid().closing().w},
      {"SALVIN elev elevpts", expect().s("elev").s("elevpts").s("").grid().closing().w},
      {"BRENIK 'etak file.dat' streets #", expect().s("etak file.dat").s("streets").s("").closing().w},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.line), c.words) << c.line;
}

TEST_F(ZemexecStreamOrder, StringRecordsHoldTheTextAndZeroPadding) {
  // "HELLO": count 5, "HELL", then "O" and three zero bytes; "ABCD": a whole zero word.
  std::vector<int32_t> w = written("BRENIK HELLO ABCD");
  ASSERT_GE(w.size(), 6u);
  // The bytes are spelled out instead of being built with Expected, so that a mistake made alike
  // in the writer and in the helper would still be noticed. They cover 24 bytes, the six words
  // required above, with the low byte of each count first.
  const unsigned char expect[] = {5, 0, 0, 0, 'H', 'E', 'L', 'L', 'O', 0, 0, 0, 4, 0, 0, 0, 'A', 'B', 'C', 'D', 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(w.data(), expect, sizeof expect), 0);
}

TEST_F(ZemexecStreamOrder, GridSettingsTravelAsSet) {
  const double box[4] = {0, 0, 95, 50};
  int32_t st = -1;
  GRDSETWND(box, st);
  GRDSETCSZ(10.0, st);
  std::vector<int32_t> w = written("SALVIN g c");
  // Built while the window and the cell size are still set, so the grid block in it carries them.
  std::vector<int32_t> expected = expect().s("g").s("c").s("").grid().closing().w;
  EXPECT_EQ(w, expected);
  GRDSETCLR();
  // The same line must now give a different stream. Without this, the equality above would also
  // hold if the settings never reached either side.
  EXPECT_NE(written("SALVIN g c"), expected);
}

TEST(ZemexecReturnStream, CheckedBlockByBlock) {
  char tmpl[] = "/tmp/zemexec_ret.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, file = dir + "/r.arg";
  // cut_bytes shortens the file from its end, which allows a length that is not a whole number of
  // words.
  auto put = [&](const std::vector<int32_t>& w, size_t cut_bytes = 0) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4 - cut_bytes));
  };
  auto tag = [](const char* t) {
    int32_t v;
    std::memcpy(&v, t, 4);
    return v;
  };
  const std::vector<std::string> tags = {"REL1", "MES1", "ISP1"};
  // Nine words: REL1 with one word of body, MES1 with two and ISP1 with none. The damaged variants
  // below change this stream by position.
  const std::vector<int32_t> good = {tag("REL1"), 1, 0, tag("MES1"), 2, -1, 0, tag("ISP1"), 0};
  std::string err;
  put(good);
  EXPECT_TRUE(zemexec::check_return_stream(file, tags, err)) << err;

  struct Bad {
    std::vector<int32_t> w;
    size_t cut;
    const char* message;
  };
  std::vector<int32_t> extra = good;
  extra.push_back(0);
  std::vector<int32_t> long_count = good;
  // Position 4 is the count of MES1. It now claims 100 words where only 4 follow.
  long_count[4] = 100;
  std::vector<int32_t> negative = good;
  // Position 1 is the count of REL1; a negative count must be refused like one that is too large.
  negative[1] = -2;
  std::vector<int32_t> reordered = {tag("MES1"), 2, -1, 0, tag("REL1"), 1, 0, tag("ISP1"), 0};
  // Dropping the last two words removes the tag and the count of ISP1, so the block is missing and
  // not merely cut. Cutting 2 bytes leaves 34, which ends inside a word. In the reordered row
  // every block is intact, and the error names the first one not found in its place.
  const std::vector<Bad> bad = {
      {{}, 0, "lacks the block REL1"},
      {std::vector<int32_t>(good.begin(), good.end() - 2), 0, "lacks the block ISP1"},
      {good, 2, "ends inside a word"},
      {extra, 0, "holds more than its blocks"},
      {long_count, 0, "MES1 of the state sent back is cut short"},
      {negative, 0, "REL1 of the state sent back is cut short"},
      {reordered, 0, "lacks the block REL1"},
      {{3, 5, 0}, 0, "lacks the block REL1"},
  };
  for (const auto& b : bad) {
    if (b.w.empty()) {
      put({});
    } else {
      put(b.w, b.cut);
    }
    EXPECT_FALSE(zemexec::check_return_stream(file, tags, err)) << b.message;
    EXPECT_NE(err.find(b.message), std::string::npos) << err;
  }
  // With the file gone the message is a different one, so a program that sent nothing can be told
  // from one that left an empty file.
  std::remove(file.c_str());
  EXPECT_FALSE(zemexec::check_return_stream(file, tags, err));
  EXPECT_NE(err.find("no state was sent back"), std::string::npos) << err;
  rmdir(dir.c_str());
}

// The two lists agree except for REL1, which leads the list for TOVRAN and is not expected back
// from BRENIK. The order counts, because the return stream is checked tag by tag.
TEST(ZemexecReturnStream, TagsPerCommand) {
  EXPECT_EQ(zemexec::return_tags(*zemexec::find_command("TOVRAN")),
            (std::vector<std::string>{"REL1", "MES1", "MSD1", "WRK1", "CPR1", "PRJ1", "ISP1", "LOG1", "CPG1"}));
  EXPECT_EQ(zemexec::return_tags(*zemexec::find_command("BRENIK")),
            (std::vector<std::string>{"MES1", "MSD1", "WRK1", "CPR1", "PRJ1", "ISP1", "LOG1", "CPG1"}));
}

}  // namespace
