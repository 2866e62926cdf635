// Choice sets by direct calls: the build's entries and values, the selection and its
// accessors, the refill of a set by a later build, the form entry's word split, the quiet
// switch and the evaluator's step after a call.
#include "qex/fungch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qex/evl.h"
#include "qex/strlist.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

struct Built {
  int32_t status = 0, count = 0, width = 0, flags = 0, prompt_length = 0;
  std::string prompt;
  std::vector<std::string> entries;
};

std::vector<std::string> list(int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= count; ++i) {
    char e[qex::kListWidth + 1];
    qex::lstgetC(e, i, qex::kListWidth);
    std::string t(e);
    t.erase(t.find_last_not_of(' ') + 1);
    out.push_back(t);
  }
  return out;
}

// GETCHOICE on the words as a macro gives them, under the keys.
Built build(const std::vector<std::string>& words, int32_t key1, int32_t key2) {
  int32_t width = 1;
  for (const std::string& w : words) width = std::max(width, static_cast<int32_t>(w.size()));
  std::string block(words.size() * static_cast<size_t>(width), ' ');
  std::vector<int32_t> lengths;
  for (size_t i = 0; i < words.size(); ++i) {
    block.replace(i * static_cast<size_t>(width), words[i].size(), words[i]);
    lengths.push_back(static_cast<int32_t>(words[i].size()));
  }
  Built b;
  b.count = static_cast<int32_t>(words.size());
  int32_t placement[4] = {9, 9, 9, 9};
  char prompt[16];
  qex::GETCHOICE(block.data(), width, lengths.data(), b.count, b.width, placement, b.flags, Fstr(prompt, 16),
                 b.prompt_length, key1, key2, b.status);
  qex::evl_FreeAllocs(qex::gch_ListHead());
  b.prompt.assign(prompt, static_cast<size_t>(b.prompt_length));
  b.entries = list(b.count);
  for (int32_t p : placement) EXPECT_EQ(p, 0);
  return b;
}

std::string value(int32_t key1, int32_t key2, int32_t room = 64) {
  std::string f(static_cast<size_t>(room), '#');
  qex::GETCHOVAL(key1, key2, Fstr(f.data(), room));
  f.erase(f.find_last_not_of(' ') + 1);
  return f;
}

std::string variable(int32_t key1, int32_t key2) {
  char f[80];
  qex::GETVALVAR(key1, key2, Fstr(f, 80));
  return Fstr(f, 80).str();
}

int32_t selection(int32_t key1, int32_t key2) {
  int32_t i = -7;
  qex::GETCHOSEL(i, key1, key2);
  return i;
}

TEST(ChoiceSets, EntriesValuesAndTheSelection) {
  Built b = build({"-PAIRS", "'Light blue'", "'x y'", "Red", "1", "-VAR", "c", "-SORT", "-PROMPT", "'Pick one'"}, 7, 1);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(b.entries, (std::vector<std::string>{"Light blue", "Red"}));
  EXPECT_EQ(b.width, 10);
  EXPECT_EQ(b.flags, 0);  // the sort is done
  EXPECT_EQ(b.prompt, "'Pick one'");  // as given: the presenter takes the quotes off
  EXPECT_TRUE(qex::gch_HasChoices(7, 1));
  EXPECT_EQ(selection(7, 1), 1);  // the first entry until a pick
  EXPECT_EQ(value(7, 1), "x y");
  EXPECT_EQ(variable(7, 1), "c");
  qex::SETCHOSEL(1, 7, 1);
  EXPECT_EQ(value(7, 1), "1");
  EXPECT_EQ(value(7, 1, 0), "");
  qex::SETCHOSEL(-1, 7, 1);
  EXPECT_EQ(selection(7, 1), 0);
  EXPECT_EQ(value(7, 1), "");  // no selection: blank
  // A set of other keys stays apart; missing sets answer nothing.
  Built other = build({"a", "b", "-NONE", "-OTHER"}, 7, 2);
  EXPECT_EQ(other.flags, 3);
  EXPECT_FALSE(qex::gch_HasChoices(7, 2));  // plain words carry no values
  EXPECT_EQ(variable(7, 2), "");
  EXPECT_TRUE(qex::gch_HasChoices(7, 1));
  EXPECT_EQ(selection(99, 99), 0);
  EXPECT_EQ(value(99, 99), "");
  qex::SETCHOSEL(3, 99, 99);
  EXPECT_EQ(selection(99, 99), 0);
  qex::FREECHOICE(7, 1);
  EXPECT_FALSE(qex::gch_HasChoices(7, 1));
  EXPECT_EQ(variable(7, 1), "");
}

TEST(ChoiceSets, ARefillKeepsASelectionThatStillFits) {
  build({"a", "b", "c"}, 8, 1);
  qex::SETCHOSEL(2, 8, 1);
  build({"x", "y", "z", "w"}, 8, 1);
  EXPECT_EQ(selection(8, 1), 3);  // words carry no values: the selection is kept
  build({"x"}, 8, 1);
  EXPECT_EQ(selection(8, 1), 0);  // beyond the new entries: none
  Built failed = build({"-PAIRS", "a"}, 8, 1);
  EXPECT_EQ(failed.status, 99);
  EXPECT_EQ(failed.count, 0);
}

TEST(ChoiceSets, TheQuietSwitchAndTheFormEntry) {
  qex::SETCHOCTX(0);
  EXPECT_EQ(build({"-NONE"}, 9, 1).status, 99);
  qex::SETCHOCTX(1);
  const std::string choices = "-PAIRS one 1, two 2 'three x' 3 -VAR v";
  int32_t count = 0, width = 0, flags = 0, plen = 0, status = 0, placement[4];
  char prompt[32];
  qex::gch_FormChoices(Fstr(choices), static_cast<int32_t>(choices.size()), count, width, placement, flags,
                       Fstr(prompt, 32), plen, 12, 3, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(list(count), (std::vector<std::string>{"one", "two", "three x"}));
  EXPECT_EQ(width, 7);
  qex::SETCHOSEL(2, 12, 3);
  EXPECT_EQ(value(12, 3), "3");
  EXPECT_EQ(variable(12, 3), "v");
}

TEST(ChoiceSets, TheEvaluatorStepSetsTheVariableAndFreesTheSet) {
  qex::strini();
  qex::SYMINI();
  build({"-PAIRS", "Red", "1", "Green", "2", "-VAR", ".pick"}, -1, -1);
  qex::SETCHOSEL(1, -1, -1);
  qex::gch_AfterCall(0);
  char v[16];
  int32_t length = 0, found = 0;
  qex::SYMVAL(Fstr(".pick"), Fstr(v, 16), length, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(std::string(v, static_cast<size_t>(length)), "2");
  EXPECT_FALSE(qex::gch_HasChoices(-1, -1));
  // A failed call sets nothing.
  build({"-PAIRS", "Red", "1", "-VAR", ".other"}, -1, -1);
  qex::gch_AfterCall(98);
  qex::SYMVAL(Fstr(".other"), Fstr(v, 16), length, found);
  EXPECT_EQ(found, 0);
}

}  // namespace
