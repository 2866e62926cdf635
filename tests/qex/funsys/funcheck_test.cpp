// The check of a typed choice against the value list.
#include "qex/funcheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qex/strlist.h"

namespace {

int32_t fill(const std::vector<std::string>& entries) {
  qex::LSTCLR();
  int32_t i = 0;
  for (const std::string& e : entries) {
    ++i;
    qex::lstsetC(e.c_str(), i, static_cast<int32_t>(e.size()));
  }
  return i;
}

TEST(ChoiceCheck, TypedTextAgainstTheList) {
  struct Case {
    std::vector<std::string> entries;
    const char* typed;
    int32_t flags;
    int32_t status;
    const char* becomes;
  };
  const Case cases[] = {
      {{"ABC", "abcd"}, "abc", 4, 0, "abcd"},      // the one exact-case prefix
      {{"abc", "abd"}, "ab", 4, -1, "ab"},          // ambiguous
      {{"abc", "abcd"}, "abc", 4, 0, "abc"},        // equal: taken at once
      {{"Red", "Green"}, "gr", 4, 0, "Green"},      // folded prefix
      {{"RED", "red"}, "Red", 4, 0, "RED"},         // folded: equal after folding, taken at once
      {{"  Blue", "Black"}, "Bl", 0, -1, "Bl"},     // leading blanks skipped in the first pass
      {{"  Blue", "Green"}, "Blu", 0, 0, "  Blue"},
      {{"red", "green"}, "purple", 4, -1, "purple"},
      {{"red", "green"}, "purple", 2, 0, "purple"},  // -OTHER without sorting takes anything
      {{"red", "green"}, "purple", 3, 0, "purple"},
      {{"red", "green"}, "purple", 6, -1, "purple"},
      {{}, "x", 0, -1, "x"},
  };
  for (const Case& c : cases) {
    const int32_t count = fill(c.entries);
    std::string text = c.typed;
    int32_t status = 77;
    qex::FUNVCH(text, count, 80, c.flags, status);
    EXPECT_EQ(status, c.status) << c.typed;
    EXPECT_EQ(text, c.becomes) << c.typed;
  }
  qex::LSTCLR();
}

TEST(ChoiceCheck, CompareLengthIsTheWidthPlusOne) {
  const int32_t count = fill({"abcdef", "abcxyz"});
  // With a width of 2 only the first three characters are compared.
  EXPECT_EQ(qex::FUNVCS("abcdef", count, 2), 1);  // equal to the whole text: taken at once
  EXPECT_EQ(qex::FUNVCS("abcq", count, 2), -1);
  EXPECT_EQ(qex::FUNVCS("abcq", count, 80), 0);
  qex::LSTCLR();
}

}  // namespace

namespace {

TEST(SymbolCheck, TypedNumberAgainstTheRangeList) {
  struct Case {
    const char* typed;
    const char* ranges;
    int32_t status;
    const char* becomes;
  };
  const Case cases[] = {
      {"7", "1-1035", 0, "7   "},   // left-justified in the widest bound's width
      {"40", "1-20,40", 0, "40"},
      {"30", "1-20,40", -1, "30"},  // outside every entry
      {"0", "0-5", 0, "0"},
      {"0", "1-5", -1, "0"},
      {"4", "3->9", 0, "4"},
      {"4", "1-2000", -1, "4"},      // a bound above 1035
      {"abc", "1-1035", 1, "abc"},   // the number does not decode
  };
  for (const Case& c : cases) {
    std::string text = c.typed;
    int32_t status = 77;
    qex::FUNVSY(text, c.ranges, status);
    EXPECT_EQ(status == 0, c.status == 0) << c.typed << " " << c.ranges << " " << status;
    if (c.status <= 0) EXPECT_EQ(status, c.status) << c.typed << " " << c.ranges;
    EXPECT_EQ(text, c.becomes) << c.typed << " " << c.ranges;
  }
}

}  // namespace
