// String services: number decoding and formatting, list lookup, case and justification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mobase/chr.h"

namespace {

// Checks the number, list and text routines by running tables of inputs through them and comparing
// status, value and text with expected results. Number decoding is tried with good and bad forms,
// list lookup against blank-padded tables built by a helper, and formatting with fields that are
// wide enough or too narrow. Most routines report through reference arguments, so the tests give
// these starting values that differ from the expected answer. The tests share no data, and their
// order does not matter.
struct DecCase {
  const char* text;
  bool ok;
  double value;
};

TEST(MobaseDecstrTest, AcceptedAndRefusedForms) {
  const DecCase cases[] = {
      {"12", true, 12},          {"  -3.5  ", true, -3.5},  {"+.25", true, 0.25},
      {"7.", true, 7},           {"1E3", true, 1000},       {"2.5d-1", true, 0.25},
      {"-1e+2", true, -100},     {"0", true, 0},            {"1.5D2", true, 150},
      {"1e-400", true, 0},       {"", false, 0},            {"   ", false, 0},
      {".", false, 0},           {"-", false, 0},           {"+.", false, 0},
      {"1 2", false, 0},         {"- 5", false, 0},         {"1E", false, 0},
      {"1E+", false, 0},         {"E5", false, 0},          {"1.2.3", false, 0},
      {"12a", false, 0},         {"0x10", false, 0},        {"1e999", false, 0},
      {"1 E5", false, 0},        {"--1", false, 0},
  };
  for (const auto& c : cases) {
    // Neither -999 nor 99 is an expected result, so a refused text that still stored a value shows
    // up below. Only zero or nonzero status is compared; the exact failure code is left open.
    double v = -999;
    int32_t status = 99;
    std::string t = c.text;
    int32_t len = static_cast<int32_t>(t.size());
    DECSTR(Fstr(t), len, v, status);
    EXPECT_EQ(status == 0, c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << "'" << c.text << "'";
    } else {
      EXPECT_EQ(v, -999) << "value changed for '" << c.text << "'";
    }
  }
}

TEST(MobaseDecstrTest, LengthLimitsTheText) {
  // The field is ten characters wide and holds "12 xyz" padded with blanks. Length 2 shows the
  // decoder just "12", while length 6 brings in "xyz" and the same field is refused.
  Ftext<10> f("12 xyz");
  double v = 0;
  int32_t status = -1;
  DECSTR(f, 2, v, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(v, 12);
  DECSTR(f, 6, v, status);
  EXPECT_NE(status, 0);
  DECSTR(f, 500, v, status);  // beyond the field: the field only
  EXPECT_NE(status, 0);
}

// Unlike the DECSTR table, this one checks the value just for accepted texts, so what DECINT
// leaves in v after a refusal is not fixed here. The limits are tried from both sides: 2147483647
// passes and 2147483648 fails. The lowest value is spelled -2147483647 - 1 because 2147483648 does
// not fit a 32-bit int literal.
TEST(MobaseDecintTest, AcceptedAndRefusedForms) {
  struct C {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"42", true, 42},
      {"  -17 ", true, -17},
      {"+5", true, 5},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1 2", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = -999, status = 99;
    std::string t = c.text;
    DECINT(Fstr(t), static_cast<int32_t>(t.size()), v, status);
    EXPECT_EQ(status == 0, c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(v, c.value) << "'" << c.text << "'";
    }
  }
}

// A list of fixed-width entries, as the callers keep their tables.
std::string table(const std::vector<std::string>& names, int width) {
  std::string t;
  for (auto n : names) {
    // Pads a short name with blanks and would cut a longer one, so entries lie back to back
    // without terminators. Entry i, counted from 1, starts at offset (i - 1) * width; with width
    // 18, "&S" as entry 3 starts at 36.
    n.resize(static_cast<size_t>(width), ' ');
    t += n;
  }
  return t;
}

// A positive index is the entry's place counted from 1, 0 means no entry matches, and -1 means the
// abbreviation fits several entries while none matches exactly. "AT" begins both ATAN2 and ATAN
// and gives -1, but "ATAN" is itself entry 4 and is found.
TEST(MobaseFndlstTest, ExactAbbreviatedAmbiguousAndLong) {
  std::string directives = table({"&SET", "&SV", "&S", "&SETVAR", "&RUN", "&RETURN", "&R", "&MENU", "&M"}, 18);
  std::string functions = table({"LOG10", "LOG", "ATAN2", "ATAN", "IACDISCONNEC", "IACOPEN"}, 12);
  struct C {
    const std::string* list;
    int width;
    const char* word;
    int32_t index;
  } cases[] = {
      {&directives, 18, "&S", 3},        // exact wins over &SET, &SV, &SETVAR
      {&directives, 18, "&set", 1},      // exact, any case
      {&directives, 18, "&SE", -1},      // &SET and &SETVAR
      {&directives, 18, "&SETV", 4},     // unique abbreviation
      {&directives, 18, "&sv", 2},
      {&directives, 18, "&R", 7},
      {&directives, 18, "&RE", 6},
      {&directives, 18, "&M", 9},
      {&directives, 18, "&ME", 8},
      {&directives, 18, "&X", 0},
      {&directives, 18, "&SETVARX", 0},  // longer than every entry it begins
      {&directives, 18, "", 0},
      {&functions, 12, "LOG", 2},
      {&functions, 12, "log1", 1},
      {&functions, 12, "ATAN", 4},
      {&functions, 12, "AT", -1},
      {&functions, 12, "IACDISCONNECT", 5},  // longer than the width: its first 12 characters
      {&functions, 12, "iacdisconnectxyz", 5},
      {&functions, 12, "IACD", 5},
      {&functions, 12, "IAC", -1},
  };
  for (const auto& c : cases) {
    int32_t index = 99;
    int32_t width = c.width;
    // The list carries no count of its own, so it is derived from the size: nine directives of 18
    // characters make 162, and 162 / 18 gives 9.
    int32_t count = static_cast<int32_t>(c.list->size()) / width;
    Ftext<32> w(c.word);
    FNDLST(w, c.list->data(), width, count, index);
    EXPECT_EQ(index, c.index) << "'" << c.word << "'";
  }
}

TEST(MobaseChrnumTest, Layouts) {
  struct C {
    double v;
    int32_t decimals;
    const char* text;
  } cases[] = {
      {3.14159, 3, "3.142"},     {-2.5, 0, "-3"},          {2.5, 0, "3"},
      {0.125, 2, "0.13"},        {12345, 0, "12345"},      {-0.0001, 3, "0.000"},
      {9.9996, 3, "10.000"},     {1e6, 2, "1000000.00"},   {0, 0, "0"},
      {-1234.5678, 1, "-1234.6"}, {0.5, 0, "1"},            {1.005, 2, "1.00"},
  };
  for (const auto& c : cases) {
    Ftext<16> out;
    int32_t len = -1;
    CHRNUM(c.v, c.decimals, out, len);
    EXPECT_EQ(out.str(), c.text) << c.v << " with " << c.decimals;
    // The length counts the characters of the number, not the 16 of the field.
    EXPECT_EQ(len, static_cast<int32_t>(std::string(c.text).size()));
  }
  // Too narrow: the field is filled with "*".
  Ftext<5> narrow;
  int32_t len = 0;
  CHRNUM(123456.0, 0, narrow, len);
  EXPECT_EQ(narrow.str(), "*****");
  EXPECT_EQ(len, 5);
  // Five digits fill the field exactly, which is still a fit; the sixth digit of 123456 is what
  // turned it into stars.
  CHRNUM(12345.0, 0, narrow, len);
  EXPECT_EQ(narrow.str(), "12345");
}

TEST(MobaseChrnumTest, IntegersAndDoubles) {
  Ftext<12> out;
  int32_t len = 0;
  // The lowest 32-bit integer is the longest text CHRINT can need: ten digits and a sign, 11
  // characters.
  CHRINT(-2147483647 - 1, out, len);
  EXPECT_EQ(out.str(), "-2147483648");
  EXPECT_EQ(len, 11);
  CHRDBL(0.1, out, len);
  EXPECT_EQ(out.str(), "0.1");
  // Whole numbers are written whole; other values in their shortest form that reads back.
  const std::pair<double, const char*> forms[] = {
      {10, "10"},          {100000, "100000"}, {-1000000, "-1000000"}, {2.5, "2.5"},   {1234.5, "1234.5"},
      {1e-5, "1e-05"},    {1e20, "1e+20"},        {0, "0"},       {-0.5, "-0.5"},
      {123456789012, "123456789012"}};
  for (const auto& [v, text] : forms) {
    CHRDBL(v, out, len);
    EXPECT_EQ(out.str(), text) << v;
    EXPECT_EQ(len, static_cast<int32_t>(std::strlen(text))) << v;
  }
  CHRDBL(1.0 / 3.0, out, len);
  EXPECT_EQ(out.str(), "************");  // 17 digits do not fit 12 characters
  Ftext<24> wide;
  CHRDBL(1.0 / 3.0, wide, len);
  // The comparison is exact on purpose: the text must carry enough digits to give back the same
  // double, not just a close one.
  EXPECT_EQ(std::stod(wide.str()), 1.0 / 3.0);
}

TEST(MobaseChrTest, CaseJustifyAndLength) {
  Ftext<10> f("  aBc d");
  // The length runs to the last nonblank character, so the two leading blanks and the inner one
  // count: 2 + 5 = 7.
  EXPECT_EQ(LENCHR(f), 7);
  CHRCAS(f);
  EXPECT_EQ(std::string(f.c, 10), "  ABC D   ");
  CHRLOW(f);
  EXPECT_EQ(std::string(f.c, 10), "  abc d   ");
  // A positive direction moves the text to the right end and a negative one to the left. The
  // blanks of both sides, 2 + 3 here, gather on the other side, while the blank inside "abc d"
  // stays.
  CHRJST(f, 1);
  EXPECT_EQ(std::string(f.c, 10), "     abc d");
  CHRJST(f, -1);
  EXPECT_EQ(std::string(f.c, 10), "abc d     ");
  CHRFCS(f);
  EXPECT_EQ(std::string(f.c, 10), "ABC D     ");
  // With no text at all the length is 0, and justifying must leave the field blank.
  Ftext<4> blank;
  EXPECT_EQ(LENCHR(blank), 0);
  CHRJST(blank, 1);
  EXPECT_EQ(std::string(blank.c, 4), "    ");
}

}  // namespace
