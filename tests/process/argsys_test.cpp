// Typed records of the argument stream, written and read back within one process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "argsys/argsys.h"
#include "child.h"
#include "mobase/stream.h"

namespace {

using testchild::TempDir;

std::vector<int32_t> words_of(const std::string& path) {
  std::string bytes = testchild::read_file(path).value_or("");
  std::vector<int32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

// Writes with `write`, then returns the stream's words and opens it again for reading.
template <typename F>
std::vector<int32_t> round(const TempDir& dir, F write) {
  std::string path = dir / "s.arg";
  SSETFIL(Fstr(path));
  SCREAT();
  write();
  SCLOSE();
  int32_t status = -1;
  SOPEN(status);
  EXPECT_EQ(status, 0);
  return words_of(path);
}

int32_t word(const char* four) {
  int32_t w = 0;
  std::memcpy(&w, four, std::strlen(four) < 4 ? std::strlen(four) : 4);
  return w;
}

// String records: a byte count, then count/4 + 1 words with the padding zeroed; at most 128
// bytes travel.
TEST(ArgsysRecords, StringRecordLayout) {
  struct {
    std::string text;
    std::vector<int32_t> words;
  } cases[] = {
      {"", {0, 0}},
      {"ABCD", {4, word("ABCD"), 0}},
      {"HELLO", {5, word("HELL"), word("O")}},
      {"AB  ", {4, word("AB  "), 0}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(round(dir, [&] { ARGSCH(Fstr(c.text)); }), c.words);
    SCLOSE();
  }
}

TEST(ArgsysRecords, LongFieldSendsOnly128Bytes) {
  TempDir dir;
  std::string text(200, 'q');
  auto w = round(dir, [&] { ARGSCH(Fstr(text)); });
  ASSERT_EQ(w.size(), 34u);
  EXPECT_EQ(w[0], 128);
  EXPECT_EQ(w[32], word("qqqq"));
  EXPECT_EQ(w[33], 0);
  Ftext<200> back;
  ARGRCH(back);
  EXPECT_EQ(back.str(), std::string(128, 'q'));
  SCLOSE();
}

// A string read into a field is padded with blanks or cut at the field's length.
TEST(ArgsysRecords, StringIntoShorterAndLongerFields) {
  TempDir dir;
  round(dir, [] {
    ARGSCH("coverage");
    ARGSCH("coverage");
    ARGSCH("");
  });
  Ftext<4> shorter;
  char longer[12];
  Ftext<6> blank("xxxxxx");
  ARGRCH(shorter);
  ARGRCH(longer);
  ARGRCH(blank);
  EXPECT_EQ(std::string(shorter.c, 4), "cove");
  EXPECT_EQ(std::string(longer, 12), "coverage    ");
  EXPECT_EQ(std::string(blank.c, 6), "      ");
  SCLOSE();
}

TEST(ArgsysRecords, NumbersRoundTrip) {
  TempDir dir;
  auto w = round(dir, [] {
    ARGSIN(-7);
    ARGSRL(2.5f);
    argsinC(123456789);
    argsrlC(-0.125f);
  });
  EXPECT_EQ(w.size(), 4u);
  int32_t i = 0;
  float r = 0;
  ARGRIN(i);
  EXPECT_EQ(i, -7);
  ARGRRL(r);
  EXPECT_EQ(r, 2.5f);
  argrinC(&i);
  EXPECT_EQ(i, 123456789);
  argrrlC(&r);
  EXPECT_EQ(r, -0.125f);
  SCLOSE();
}

TEST(ArgsysRecords, DoubleIsTwoWords) {
  TempDir dir;
  double v = 1234.0625;
  int32_t two[2];
  std::memcpy(two, &v, sizeof v);
  round(dir, [&] { SWRITE(2, two); });
  double back = 0;
  ARGRDB(back);
  EXPECT_EQ(back, v);
  SCLOSE();
}

// The NUL-terminated side: trailing blanks become the terminator, and the text never
// reaches past the buffer (the last byte is left for the NUL).
TEST(ArgsysRecords, NulSideStringsStayInsideTheirBuffer) {
  TempDir dir;
  round(dir, [] {
    argschC("host.example");
    argschC("abcdefgh");
    argschC("xy");
    argschC("zz");
  });
  char guard[32];
  std::memset(guard, '#', sizeof guard);
  argrchC(guard, 20);
  EXPECT_STREQ(guard, "host.example");
  EXPECT_EQ(guard[20], '#');
  std::memset(guard, '#', sizeof guard);
  argrchC(guard, 5);
  EXPECT_STREQ(guard, "abcd");
  EXPECT_EQ(guard[5], '#');
  std::memset(guard, '#', sizeof guard);
  argrchC(guard, 1);
  EXPECT_EQ(guard[0], '\0');
  EXPECT_EQ(guard[1], '#');
  // A buffer without room still consumes its record: the next one reads in order.
  argrchC(guard, 0);
  int32_t status = 0, extra = 0;
  SREAD(1, &extra, status);
  EXPECT_NE(status, 0);
  SCLOSE();
}

}  // namespace
