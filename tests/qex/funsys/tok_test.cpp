// The tokeniser's token sequences, the unquoting scan and the word reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "qex/tok.h"

namespace {

using Tokens = std::vector<std::pair<int32_t, std::string>>;

// Tokenises the whole text with one record, one token a call, so the position and the quote mode
// carry over from token to token. The list includes the end token, or the token on which an error
// stopped the scan.
Tokens scan(const std::string& text, int32_t quote_handling = qex::kKeepQuotes) {
  qex::TokenState t;
  Tokens out;
  // The bound keeps a tokeniser that stops advancing from hanging the test.
  for (int i = 0; i < 100; ++i) {
    qex::evl_NextToken(text.c_str(), t, quote_handling, qex::kOneToken);
    out.emplace_back(t.kind, std::string(t.text, static_cast<size_t>(t.length)));
    if (t.kind == qex::kTokEnd || t.error) break;
  }
  return out;
}

std::string unquote(const std::string& text) {
  char out[qex::kTokenMax + 1];
  qex::evl_Unquote(text.c_str(), out, sizeof out);
  return out;
}

TEST(QexTokeniser, TokenSequences) {
  struct Case {
    std::string text;
    Tokens want;
  };
  // The kinds are written as numbers: 1 is a run of blanks and tabs, 2 a word or quoted string, 4
  // a run of commas, 8 and 16 the two marker bytes, 32 the end. A closing quote ends its token
  // even without a blank after it, so 'a b'c gives two tokens.
  const Case cases[] = {
      {"a  b", {{2, "a"}, {1, "  "}, {2, "b"}, {32, ""}}},
      {"x,,y", {{2, "x"}, {4, ",,"}, {2, "y"}, {32, ""}}},
      {"'a b'c", {{2, "'a b'"}, {2, "c"}, {32, ""}}},
      {"'it''s'", {{2, "'it''s'"}, {32, ""}}},
      {"ab 'cd", {{2, "ab"}, {1, " "}, {2, "'cd"}, {32, ""}}},
      {"\t a", {{1, "\t "}, {2, "a"}, {32, ""}}},
      {"f\x01g\x02", {{2, "f"}, {8, "\x01"}, {2, "g"}, {16, "\x02"}, {32, ""}}},
      {"", {{32, ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.text), c.want) << c.text;
}

TEST(QexTokeniser, UnclosedQuoteMakesLaterQuotesOrdinary) {
  // After the unclosed quote is read again as a word, the record's quote mode stays 2, so a
  // later scan with the same record opens no quoted string.
  qex::TokenState t;
  qex::evl_NextToken("'ab", t, qex::kKeepQuotes, qex::kOneToken);
  EXPECT_EQ(std::string(t.text), "'ab");
  EXPECT_EQ(t.quote_mode, 2);
  // Only the position is rewound; the quote mode left by the first scan stays in the record, which
  // is what the next call depends on.
  t.position = 0;
  qex::evl_NextToken("'x y'", t, qex::kKeepQuotes, qex::kOneToken);
  // With the quote an ordinary character, the word ends at the blank instead of running on to the
  // closing quote.
  EXPECT_EQ(std::string(t.text), "'x");
}

TEST(QexTokeniser, OpenMarkerAtTheEndIsAnError) {
  qex::TokenState t;
  qex::evl_NextToken("\x01", t, qex::kKeepQuotes, qex::kOneToken);
  EXPECT_EQ(t.error, -102);
  t.position = 0;
  // The same record is used again, so this also shows that a call clears the error left by the one
  // before.
  qex::evl_NextToken("", t, qex::kKeepQuotes, qex::kOneToken);
  EXPECT_EQ(t.error, 0);
  EXPECT_EQ(t.kind, qex::kTokEnd);
}

TEST(QexTokeniser, DroppedQuotes) {
  // Dropping the quotes does not join the pieces: "a b" and "c" stay two tokens, where the
  // unquoting scan below gives "a bc".
  EXPECT_EQ(scan("'a b'c", qex::kDropQuotes), (Tokens{{2, "a b"}, {2, "c"}, {32, ""}}));
}

TEST(QexTokeniser, UnquotingScan) {
  // A string that never closes is left as written. In 'a'' the last two quotes are a doubled quote
  // inside the string, so nothing closes it; the third quote in 'a''' does.
  const std::pair<std::string, std::string> cases[] = {
      {"'a b'c", "a bc"}, {"'it''s'", "it's"}, {"''", ""},     {"ab 'cd", "ab 'cd"},
      {"x, 'y'", "x, y"}, {"plain", "plain"},   {"'a'''", "a'"}, {"'a''", "'a''"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(unquote(in), want) << in;
}

TEST(QexWordReader, SkipsSeparatorsAndReportsPositions) {
  std::string line = "  ,abc, def";
  char word[16];
  // Positions count from 1. After "abc" in columns 4 to 6 the position is 7, the comma that ended
  // the word, and the next call passes over it. Status 2 reports a word, status 1 that none is
  // left.
  int32_t pos = 1, len = 0, status = 0;
  qex::evl_GetToken(Fstr(line), static_cast<int32_t>(line.size()), pos, Fstr(word), len, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(std::string(word, 3), "abc");
  // The rest of the field is filled with blanks, not ended by a NUL.
  EXPECT_EQ(word[3], ' ');
  EXPECT_EQ(len, 3);
  EXPECT_EQ(pos, 7);
  qex::evl_GetToken(Fstr(line), static_cast<int32_t>(line.size()), pos, Fstr(word), len, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(std::string(word, static_cast<size_t>(len)), "def");
  qex::evl_GetToken(Fstr(line), static_cast<int32_t>(line.size()), pos, Fstr(word), len, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(len, 0);
}

TEST(QexWordReader, LongWordIsCutWithStatus5) {
  std::string line = "abcdefghijklmnopqrst rest";
  char word[16];
  int32_t pos = 1, len = 0, status = 0;
  qex::evl_GetToken(Fstr(line), static_cast<int32_t>(line.size()), pos, Fstr(word), len, status);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(len, 16);
  EXPECT_EQ(std::string(word, 16), "abcdefghijklmnop");
  // The position is past all 20 letters, so the four that did not fit are skipped and the next
  // call would not return them as a word.
  EXPECT_EQ(pos, 21);
}

TEST(QexWordReader, LengthEndsTheLineAndQuotesAreKept) {
  // Only the first `length` characters count; a quoted string is one word with its quotes.
  std::string line = "'a,b' tail";
  char word[32];
  int32_t pos = 1, len = 0, status = 0;
  // Five characters cover exactly the quoted string, so the second call finds nothing although "
  // tail" follows in memory.
  qex::evl_GetToken(Fstr(line), 5, pos, Fstr(word), len, status);
  EXPECT_EQ(std::string(word, static_cast<size_t>(len)), "'a,b'");
  qex::evl_GetToken(Fstr(line), 5, pos, Fstr(word), len, status);
  EXPECT_EQ(status, 1);
}

TEST(QexWordReader, NulTerminatedBinding) {
  const char* line = "one two";
  char token[4];
  int32_t pos = 1, len = 0, status = 0;
  qex::gettokC(line, 7, pos, token, len, status, 8, sizeof token);
  EXPECT_EQ(status, 2);
  EXPECT_STREQ(token, "one");
  // The last argument is the token's size with its NUL: 4 leaves room for "one", while 3 leaves
  // room for two letters of "two" and gives the cut status.
  qex::gettokC(line, 7, pos, token, len, status, 8, 3);
  EXPECT_EQ(status, 5);
  EXPECT_STREQ(token, "tw");
}

}  // namespace

// The word reader answers as a scan with the tokeniser does, word by word, on lines of plain
// words, blanks, tabs, commas, quotes, marker bytes and NULs, into fields of several widths.
TEST(QexTokeniser, WordReaderAnswersAsTheScan) {
  // The scan: blank and comma runs passed over, quotes kept, one token.
  auto scanned = [](const std::string& line, int32_t position, int32_t cap, std::string& word, int32_t& status) {
    std::string buf = line + '\0';
    qex::TokenState t;
    // The reader counts from 1 and the record from 0; the clamp keeps a start outside the line
    // within it.
    t.position = std::clamp(position - 1, 0, static_cast<int32_t>(line.size()));
    // Each word starts with a fresh record in quote mode 1, so an unclosed quote in one word does
    // not make quotes ordinary in the next.
    t.quote_mode = 1;
    do {
      qex::evl_NextToken(buf.c_str(), t, qex::kKeepQuotes, qex::kOneToken);
    } while (t.kind == qex::kTokBlank || t.kind == qex::kTokComma);
    const int32_t copied = std::min({t.length, qex::kTokenMax, cap});
    word.assign(t.text, static_cast<size_t>(copied));
    // The length is tested before the kind, and against the full token rather than the copied
    // part, so a cut word reports 5.
    status = t.length > cap ? 5 : t.kind == qex::kTokEnd ? 1 : 2;
    return t.position + 1;
  };
  const char alphabet[] = {'a', 'b', ' ', '\t', ',', '\'', '\x01', '\x02', 'c', '\0', 'x', 'y'};
  // A fixed seed gives the same lines on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    const size_t n = next() % 24;
    std::string line;
    // The shift discards the lowest bits, which repeat with a very short period in this kind of
    // generator.
    for (size_t i = 0; i < n; ++i) line += alphabet[(next() >> 8) % sizeof alphabet];
    for (int32_t cap : {1, 3, 16}) {
      SCOPED_TRACE(testing::PrintToString(line) + " cap " + std::to_string(cap));
      int32_t position = 1;
      // A line has at most 23 characters, so 30 steps reach its end as long as each word uses up
      // at least one.
      for (int step = 0; step < 30; ++step) {
        std::string want;
        int32_t want_status = 0;
        const int32_t want_position = scanned(line, position, cap, want, want_status);
        // The filler makes any position the reader fails to write visible in the blank check
        // below.
        std::string field(static_cast<size_t>(cap), '#');
        int32_t length = 0, status = 0;
        qex::evl_GetToken(Fstr(line.data(), static_cast<int32_t>(line.size())), static_cast<int32_t>(line.size()),
                          position, Fstr(field.data(), cap), length, status);
        ASSERT_EQ(status, want_status);
        ASSERT_EQ(position, want_position);
        ASSERT_EQ(field.substr(0, static_cast<size_t>(length)), want);
        ASSERT_EQ(field.substr(static_cast<size_t>(length)), std::string(static_cast<size_t>(cap - length), ' '));
        if (status == 1) break;
      }
    }
  }
}
