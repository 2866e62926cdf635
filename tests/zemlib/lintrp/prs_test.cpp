// The parsers, the vocabulary lookup, the command file, the rest-of-line reader, the text
// tokeniser and the NUL-side forms, with replies from a scripted line source in base slot 16.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unistd.h>

#include "lintrp/lin.h"
#include "lintrp/lnt.h"
#include "lintrp/prs.h"
#include "lintrp/voc.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"

namespace {

// Replies for base slots 16 and 77; at their end the source reports end of input.
std::deque<std::string> replies, replies2;

// An empty queue stays empty, so every further read reports the end again. A successful read must
// set end back to 0, since the caller's variable may still hold an earlier value.
void serve(std::deque<std::string>& q, Fstr line, int32_t& end) {
  if (q.empty()) {
    line.set("QUIT");
    end = 1;
    return;
  }
  line.set(q.front());
  q.pop_front();
  end = 0;
}
// The slot routines take no context argument, so the queues they serve from are file-level
// variables that each test has to start with empty.
void rdline(Fstr line, int32_t& end) { serve(replies, line, end); }
void rdline2(Fstr line, int32_t& end) { serve(replies2, line, end); }

// An environment's SetUp runs once before the first test, so both line sources are in place for
// the whole run and the tests only fill the queues.
struct Source : ::testing::Environment {
  void SetUp() override {
    CALL_SetCall(BASE_Call(16, slot_routine(&rdline)));
    CALL_SetCall(BASE_Call(77, slot_routine(&rdline2)));
  }
};
// The variable exists so that registration happens during static initialisation, before the tests
// are run. The test framework takes ownership of the object, so nothing here deletes it.
const auto* const source = ::testing::AddGlobalTestEnvironment(new Source);

// The parsers keep their line, look-ahead and vocabulary selection in globals. SetUp puts them all
// back to their initial values, and tests that loop over cases call it again for each case so that
// no pending token or unread reply leaks into the next.
class Lintrp : public ::testing::Test {
 protected:
  void SetUp() override {
    lntcmn = LineState();
    prscmn = TokenState();
    // While a command file is open the replies are not consulted, so one left open by an earlier
    // test has to be closed here.
    LINCLF();
    voccmn = VocabularySelection();
    vocmn1 = Vocabulary();
    vocmn2 = Vocabulary();
    replies.clear();
    replies2.clear();
  }
  void say(std::initializer_list<const char*> lines) {
    for (const char* l : lines) replies.emplace_back(l);
  }
  static void capture() { ::testing::internal::CaptureStdout(); }
  static std::string captured() {
    std::string s = ::testing::internal::GetCapturedStdout();
    // Only one newline is removed: a single message compares without its line end, while two
    // messages keep the newline between them, as in "a\nb".
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
};

// The name and its code share one index, so the count may be advanced only after both are placed;
// here the second statement does it.
void add_name(Vocabulary& v, const char* name, int32_t code) {
  Fstr(v.name[v.names], 16).set(name);
  v.code[v.names++] = code;
}
void add_abbreviation(Vocabulary& v, const char* name, int32_t code) {
  Fstr(v.abbreviation[v.abbreviations], 16).set(name);
  v.abbreviation_code[v.abbreviations++] = code;
}

// ---- One parser call on a fresh reply: the status, the value and the message. ----

enum class P { str, intg, dbl, rl, tok, pek, lok, eol, rst };

struct ParserCase {
  P parser;
  // Passed on as the parser's first argument. In the table a lone comma reads as zero or a blank
  // at positions 2 and 3, and is refused at 0 and 1.
  int32_t position;
  const char* reply;  // nullptr: no reply at all (end of input)
  int32_t status;
  const char* value;  // the value read, as text; "-" when untouched
  const char* message;
};

// Nine significant digits are enough to tell neighbouring floats apart, so 0.1 read in single
// precision shows as 0.100000001, while 1.5 stays "1.5".
std::string number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// The outputs start at values no table row reads, so a variable the parser left alone comes back
// as "-". A row that expects -77 would be mistaken for an untouched value.
std::string call(const ParserCase& c, int32_t& status) {
  char text[64];
  // The filler shows up in the result if a parser counts more characters than it wrote.
  std::memset(text, '#', sizeof text);
  int32_t i = -77, length = -1, cls = -77;
  double d = -77;
  float f = -77;
  const int32_t max = 64;
  switch (c.parser) {
    case P::str:
      PRSSTR(c.position, Fstr(text, 64), max, length, status);
      // A refused text can still set the length to 0, which gives "[]"; "-" means that even the
      // length was left alone, as at the end of input.
      return length < 0 ? "-" : "[" + std::string(text, static_cast<size_t>(length)) + "]";
    case P::intg:
      PRSINT(c.position, i, status);
      return i == -77 ? "-" : std::to_string(i);
    case P::dbl:
      PRSDBL(c.position, d, status);
      return d == -77 ? "-" : number(d);
    case P::rl:
      PRSRL(c.position, f, status);
      return f == -77 ? "-" : number(f);
    case P::tok:
      // The class is returned without a check for an untouched value, so a refused token must
      // still set it: the reply "12" gives status -1 and class 0.
      PRSTOK(c.position, cls, status);
      return std::to_string(cls);
    case P::pek:
      PRSPEK(c.position, cls, status);
      return std::to_string(cls);
    case P::lok:
      PRSLOK(c.position, cls, status);
      return std::to_string(cls);
    case P::eol:
      PRSEOL(status);
      return "-";
    case P::rst:
      PRSRST(c.position, Fstr(text, 64), max, length, status);
      // A negative length would turn into a huge size in the cast, so it is taken as 0 first.
      return "[" + std::string(text, static_cast<size_t>(length < 0 ? 0 : length)) + "]";
  }
  return "?";
}

// The test framework finds this function by the argument's type and uses it to describe a failing
// case. The null reply needs its own text because streaming a null character pointer is undefined.
void PrintTo(const ParserCase& c, std::ostream* os) {
  *os << "parser " << static_cast<int>(c.parser) << " position " << c.position << " reply [" << (c.reply ? c.reply : "<end>") << "]";
}

class LintrpParsers : public Lintrp, public ::testing::WithParamInterface<ParserCase> {};

TEST_P(LintrpParsers, StatusValueAndMessage) {
  const ParserCase& c = GetParam();
  // A null reply leaves the queue empty, so the parser meets the end of input; an empty string is
  // queued as a real line with nothing on it.
  if (c.reply) say({c.reply});
  // The odd starting value proves that the parser sets the status itself, on success as well.
  int32_t status = 12345;
  capture();
  std::string value = call(c, status);
  std::string message = captured();
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(message, c.message);
}

// Status 0 can come with a message: 2.9 becomes 2 and -2.9 becomes -2, both cut toward zero with a
// notice. A value outside the 32-bit range is refused and the output left alone. At the end of
// input the status is -10001, except for PRSLOK, which reports it only through class 10001 and
// keeps status 0.
INSTANTIATE_TEST_SUITE_P(
    Table, LintrpParsers,
    ::testing::Values(
        // Integers.
        ParserCase{P::intg, 0, "12", 0, "12", ""},
        ParserCase{P::intg, 3, ",", 0, "0", ""},
        ParserCase{P::intg, 2, ",", 0, "0", ""},
        ParserCase{P::intg, 1, ",", -1, "-", "Integer value expected."},
        ParserCase{P::intg, 0, ",", -1, "-", "Integer value expected."},
        ParserCase{P::intg, 0, "2.9", 0, "2", "Integer value expected -- truncating"},
        ParserCase{P::intg, 0, "-2.9", 0, "-2", "Integer value expected -- truncating"},
        ParserCase{P::intg, 0, "5.0e9", -1, "-", "Integer overflow."},
        ParserCase{P::intg, 0, "-3e9", -1, "-", "Integer overflow."},
        ParserCase{P::intg, 0, "3000000000", -1, "-", "Integer overflow."},
        ParserCase{P::intg, 0, "2147483647", 0, "2147483647", ""},
        ParserCase{P::intg, 0, "-2147483648", 0, "-2147483648", ""},
        ParserCase{P::intg, 0, "abc", -1, "-", "Integer value expected."},
        ParserCase{P::intg, 0, "", -1, "-", "Integer value expected."},
        ParserCase{P::intg, 0, nullptr, -10001, "-", ""},
        // Reals.
        ParserCase{P::dbl, 0, "1.5", 0, "1.5", ""},
        ParserCase{P::dbl, 0, "7", 0, "7", ""},
        ParserCase{P::dbl, 0, "-1.25e2", 0, "-125", ""},
        ParserCase{P::dbl, 2, ",", 0, "0", ""},
        ParserCase{P::dbl, 0, ",", -1, "-", "Real value expected."},
        ParserCase{P::dbl, 0, "x", -1, "-", "Real value expected."},
        ParserCase{P::dbl, 0, nullptr, -10001, "-", ""},
        ParserCase{P::rl, 0, "0.1", 0, "0.100000001", ""},
        ParserCase{P::rl, 3, ",", 0, "0", ""},
        ParserCase{P::rl, 0, "1e300", 0, "inf", ""},
        ParserCase{P::rl, 0, "#", -1, "-", "Real value expected."},
        // Texts.
        ParserCase{P::str, 0, "Hello there", 0, "[Hello]", ""},
        ParserCase{P::str, 2, ",", 0, "[ ]", ""},
        ParserCase{P::str, 0, ",", -1, "[]", "Character string expected."},
        ParserCase{P::str, 0, "", -1, "[]", "Character string expected."},
        ParserCase{P::str, 0, "12", 0, "[12]", ""},
        ParserCase{P::str, 0, "#", 0, "[#]", ""},
        ParserCase{P::str, 0, "'a b',c", 0, "[a b]", ""},
        ParserCase{P::str, 0, nullptr, -10001, "-", ""},
        // Tokens and look-ahead.
        ParserCase{P::tok, 0, "12", -1, "0", "Literal token expected."},
        ParserCase{P::tok, 0, "1.5", -1, "0", "Literal token expected."},
        ParserCase{P::tok, 0, "word", 0, "0", ""},
        ParserCase{P::tok, 0, "'s'", 0, "1000", ""},
        ParserCase{P::tok, 0, "#", 0, "1003", ""},
        ParserCase{P::tok, 0, "", 0, "9999", ""},
        ParserCase{P::tok, 0, ",", 0, "-1", ""},
        ParserCase{P::tok, 0, nullptr, -10001, "10001", ""},
        ParserCase{P::pek, 0, "x", 0, "0", ""},
        ParserCase{P::pek, 0, "", 0, "9999", ""},
        ParserCase{P::pek, 0, nullptr, -10001, "10001", ""},
        ParserCase{P::lok, 0, "X:", 0, "1006", ""},
        ParserCase{P::lok, 0, "p:", 0, "1006", ""},
        ParserCase{P::lok, 0, "L: 5", 0, "1006", ""},
        ParserCase{P::lok, 0, "X:1", 0, "0", ""},
        ParserCase{P::lok, 0, "10km", 0, "1004", ""},
        ParserCase{P::lok, 0, "12d30m", 0, "1005", ""},
        ParserCase{P::lok, 0, "word", 0, "0", ""},
        ParserCase{P::lok, 0, "12", 0, "1001", ""},
        ParserCase{P::lok, 0, nullptr, 0, "10001", ""},
        // End of line and the rest of the line.
        ParserCase{P::eol, 0, "", 0, "-", ""},
        ParserCase{P::eol, 0, "x", -1, "-", "End of line expected."},
        ParserCase{P::eol, 0, nullptr, -10001, "-", ""},
        ParserCase{P::rst, 0, "the rest, of it", 0, "[the rest, of it]", ""},
        ParserCase{P::rst, 0, "", -1, "[]", "End of line encountered."}));

// ---- The look-ahead across calls. ----

TEST_F(Lintrp, PeekedTokenIsReadOnceByTheNextParser) {
  say({"7 8"});
  int32_t cls = 0, v = 0, st = 0;
  // The peek reads the line but leaves the 7 pending, so the first PRSINT gets 7 and the second
  // moves on to 8.
  PRSPEK(0, cls, st);
  EXPECT_EQ(cls, tokclass::integer);
  PRSINT(1, v, st);
  EXPECT_EQ(v, 7);
  PRSINT(1, v, st);
  EXPECT_EQ(v, 8);
  PRSEOL(st);
  EXPECT_EQ(st, 0);
}

TEST_F(Lintrp, AfterTheEndOfALinePeekDoesNotReadButAParserDoes) {
  say({"5", "6"});
  int32_t cls = 0, v = 0, st = 0;
  PRSINT(0, v, st);
  PRSEOL(st);
  ASSERT_EQ(st, 0);
  PRSPEK(1, cls, st);
  EXPECT_EQ(cls, tokclass::end_of_line);
  EXPECT_EQ(replies.size(), 1u);  // nothing was read
  // Once the look-ahead is dropped, the parser goes on to the next reply although it is called
  // with position 1.
  PRSCLK();
  PRSINT(1, v, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(v, 6);
  EXPECT_TRUE(replies.empty());
}

TEST_F(Lintrp, RestOfLineAfterPeekIncludesThePeekedToken) {
  say({"alpha beta gamma"});
  char text[64];
  int32_t len = 0, st = 0, cls = 0;
  const int32_t max = 64;
  PRSSTR(0, Fstr(text, 64), max, len, st);
  PRSPEK(1, cls, st);
  // alpha was consumed and beta only peeked at, so the rest has to start at beta and not after it.
  PRSRST(1, Fstr(text, 64), max, len, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "beta gamma");
  PRSEOL(st);
  EXPECT_EQ(st, 0);  // the line is used up
}

TEST_F(Lintrp, RestOfLineFromTheScanPosition) {
  struct Case {
    const char* reply;
    // One separator goes with the token before it. After "a," both blanks belong to the rest; in
    // "a   ,b" the blanks and the comma count as one separator, which leaves "b".
    const char* rest;
  } cases[] = {{"a,  b c", "  b c"}, {"a b c", "b c"}, {"a   ,b", "b"}};
  for (const Case& c : cases) {
    SetUp();
    say({c.reply});
    char text[64];
    int32_t len = 0, st = 0;
    const int32_t max = 64;
    PRSSTR(0, Fstr(text, 64), max, len, st);
    LINRST(1, Fstr(text, 64), len, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(len)), c.rest) << c.reply;
    // Taking the rest uses the line up, and status 1 says so without reading another reply.
    LINRST(1, Fstr(text, 64), len, st);
    EXPECT_EQ(st, 1) << "a second take of the rest";
  }
}

// No rest of a line can come once the input has ended: the command ends fatally, from the rest
// reader and from the parser that uses it.
TEST_F(Lintrp, RestOfLineAtTheEndOfInputIsFatal) {
  // The exit assertion runs its statement in a child process and matches only the child's standard
  // error, so standard output is joined to it there. The parent's state is untouched, and the
  // second check starts from the same empty queue.
  auto to_stderr = [] { ::dup2(2, 1); };
  char text[64];
  int32_t len = 0, st = 0;
  const int32_t max = 64;
  EXPECT_EXIT((to_stderr(), LINRST(0, Fstr(text, 64), len, st)), testing::ExitedWithCode(1),
              "END OF COMMAND FILE \\(LINRST\\)");
  EXPECT_EXIT((to_stderr(), PRSRST(0, Fstr(text, 64), max, len, st)), testing::ExitedWithCode(1),
              "END OF COMMAND FILE \\(LINRST\\)");
}

TEST_F(Lintrp, RestOfLineJoinsContinuationLines) {
  // A closing backslash joins the next line. The blank before the second backslash does not reach
  // the result, and the empty third line has no backslash, so the joining stops and "never" stays
  // queued.
  say({"abc\\", "def \\", "", "never"});
  char text[64];
  int32_t len = 0, st = 0;
  LINRST(0, Fstr(text, 64), len, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "abcdef");
  EXPECT_EQ(replies.size(), 1u);  // the empty line ended the joining
  // The rest was taken: the tokeniser answers end of line on this line.
  int32_t cls = 0;
  PRSPEK(1, cls, st);
  EXPECT_EQ(cls, tokclass::end_of_line);
}

TEST_F(Lintrp, RestOfLineModeTwoStartsAtTheLastToken) {
  say({"one two three"});
  char text[64];
  int32_t len = 0, st = 0;
  const int32_t max = 64;
  PRSSTR(0, Fstr(text, 64), max, len, st);
  PRSSTR(1, Fstr(text, 64), max, len, st);
  // Mode 2 goes back to the start of the token last read, so "two" is given a second time; mode 1
  // would go on after it.
  LINRST(2, Fstr(text, 64), len, st);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "two three");
}

TEST_F(Lintrp, CarriageReturnAndContinuationOfTokeniserLines) {
  say({"abc\r", "first \\", "second", "x\\", ""});
  std::string got;
  int32_t position = 0;
  // The replies need eight turns: four tokens, three line ends and the end of input. The bound of
  // ten keeps a tokeniser that never reports the end from looping for ever.
  for (int k = 0; k < 10; ++k) {
    int32_t cls = 0, st = 0;
    char text[64];
    int32_t len = 0;
    const int32_t max = 64;
    PRSPEK(position, cls, st);
    if (cls == tokclass::end_of_input) break;
    if (cls == tokclass::end_of_line) {
      got += "|";
      // Dropping the look-ahead and going back to position 0 makes the next peek read a new line
      // instead of reporting the same line end again.
      PRSCLK();
      position = 0;
      continue;
    }
    // The token is already pending from the peek, so position 1 is right even for the first token
    // of a line.
    PRSSTR(1, Fstr(text, 64), max, len, st);
    got += "[" + std::string(text, static_cast<size_t>(len)) + "]";
    position = 1;
  }
  EXPECT_EQ(got, "[abc]|[first][second]|[x]|");
}

TEST_F(Lintrp, SecondVocabularyReadsThroughItsOwnLineExport) {
  replies2.emplace_back("from77");
  say({"from16"});
  add_name(vocmn2, "X", 5);
  // Selecting vocabulary 2 also switches the line source to base slot 77, so the reply queued for
  // slot 16 must not be the one that arrives.
  LNTVOC(2);
  int32_t cls = 0, st = 0;
  PRSPEK(0, cls, st);
  EXPECT_EQ(std::string(prscmn.text, 6), "from77");
}

// ---- Vocabulary lookup. ----

TEST_F(Lintrp, VocabularyLookup) {
  // The names overlap on purpose. "LIN" begins both LINE and LINK and is ambiguous (-2), while
  // "LI" begins both too but is an abbreviation in its own right and gives 30. "LINKS" is longer
  // than any name and is not found (-1). With option 0 POINT is passed over, so "POI" fails, and
  // "POL" still finds POLY.
  add_name(vocmn1, "LINE", 10);
  add_name(vocmn1, "LINK", 20);
  add_name(vocmn1, "POINT", 1500);
  add_name(vocmn1, "POLY", 8500);
  add_name(vocmn1, "POS", 5);
  add_abbreviation(vocmn1, "LI", 30);

  struct Case {
    const char* word;
    int32_t option;
    int32_t status, code;
  } cases[] = {
      {"LIN", 1, -2, 0},    {"LINE", 1, 0, 10},  {"LINK", 1, 0, 20},  {"LI", 1, 0, 30},
      {"L", 1, -2, 0},      {"LINKS", 1, -1, 0}, {"POI", 1, 0, 1500}, {"POI", 0, -1, 0},
      {"POL", 0, 0, 8500},  {"PO", 0, -2, 0},    {"PO", 1, -2, 0},    {"ZZZ", 1, -1, 0},
      {"A", 1, -1, 0},
  };
  LNTVOC(1);
  // The count covers the five names; the abbreviation is not included.
  EXPECT_EQ(LNTTAB(), 5);
  for (const Case& c : cases) {
    // Both outputs start at -9, so the expected code 0 on a failed lookup shows that the code is
    // written then too.
    int32_t code = -9, st = -9;
    const int32_t len = static_cast<int32_t>(std::strlen(c.word));
    FNDVOC(Fstr(c.word), len, c.option, code, st);
    EXPECT_EQ(st, c.status) << c.word << " option " << c.option;
    EXPECT_EQ(code, c.code) << c.word << " option " << c.option;
  }
  // Not selected, or an empty vocabulary.
  int32_t code = 0, st = 0;
  LNTVOC(0);
  FNDVOC(Fstr("LINE"), 4, 1, code, st);
  EXPECT_EQ(st, -1);
  LNTVOC(2);
  FNDVOC(Fstr("LINE"), 4, 1, code, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(LNTTAB(), 0);
}

TEST_F(Lintrp, KeywordsThroughTheTokeniser) {
  add_name(vocmn1, "LINE", 10);
  add_name(vocmn1, "LINK", 20);
  add_name(vocmn1, "POINT", 1500);
  LNTVOC(1);
  // The lower-case words match the upper-case names. "lin" fits two names, which gives a message
  // and code 0 but still status 0: it stays a plain word, not a parse error.
  say({"line lin -li +li point", "point"});
  int32_t code = 0, st = 0;
  capture();
  PRSTOK(0, code, st);
  EXPECT_EQ(code, 10);
  PRSTOK(1, code, st);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(st, 0);
  PRSTOK(1, code, st);
  EXPECT_EQ(code, 0);  // begins with "-": never looked up
  PRSTOK(1, code, st);
  EXPECT_EQ(code, 0);  // "+LI" is looked up: not found
  PRSTOK(1, code, st);
  EXPECT_EQ(code, 1500);
  // The first line is used up, so this call reads the second reply. Its word is the same "point"
  // that gave 1500 just before; only the first argument differs.
  PRSTOK(10, code, st);
  EXPECT_EQ(code, 0);  // a restricted lookup passes POINT over
  EXPECT_EQ(captured(), "lin is ambiguous");
}

TEST_F(Lintrp, VocabularySelectionIsSavedAndRestored) {
  LNTVOC(1);
  // A negative number saves the current selection before it switches, so 1 is kept while 2 is in
  // force, and LNTVOC(-1) brings it back.
  LNTVOC(-2);
  EXPECT_EQ(LNTCUR(), 2);
  LNTVOC(-1);
  EXPECT_EQ(LNTCUR(), 1);
  LNTVOC(-1);  // nothing saved any more
  EXPECT_EQ(LNTCUR(), 1);
  // Selecting 0 saves as well: the following LNTVOC(-1) returns to 1.
  LNTVOC(0);
  LNTVOC(-1);
  EXPECT_EQ(LNTCUR(), 1);
}

// ---- One number per prompt. ----

TEST_F(Lintrp, ValuesPerPrompt) {
  struct Case {
    std::vector<const char*> lines;
    int32_t status;
    double a, b;
    const char* messages;
  } cases[] = {
      {{"3 4.5"}, 0, 3, 4.5, ""},
      {{"3", "4.5"}, 0, 3, 4.5, ""},
      {{"7", "", "8"}, 0, 7, 8, ""},
      {{""}, -1, 0, 0, ""},
      {{"x", "9 1"}, 0, 9, 1, ""},
      {{"2.5 1 extra"}, 0, 2, 1, "Integer value expected -- truncating\nEnd of line expected."},
      {{"\x01"}, -1, 0, 0, ""},
      {{"4", "\x01"}, 0, 4, 0, ""},
      {{"4"}, -10001, 4, 0, ""},
      {{}, -10001, 0, 0, ""},
  };
  // An empty first reply ends the call with -1, but an empty reply to the second prompt is passed
  // over: "7", "", "8" gives 7 and 8. A reply refused with nothing read, such as "x", is replaced
  // by the next line. When the input ends after "4", the status is -10001 and the 4 already read
  // is kept.
  for (const Case& c : cases) {
    SetUp();
    for (const char* l : c.lines) replies.emplace_back(l);
    // The prompts are two fields of eight characters laid end to end, and the width given to Fstr
    // is that of one field.
    char prompts[] = "First   Second  ";
    const int32_t kinds[2] = {1, 2};
    // Starting at -1 shows that values which were not read come back as 0.
    double values[2] = {-1, -1};
    int32_t st = 0;
    const int32_t count = 2;
    capture();
    PRSSET(count, Fstr(prompts, 8), kinds, values, st);
    EXPECT_EQ(captured(), c.messages);
    EXPECT_EQ(st, c.status) << (c.lines.empty() ? "(none)" : c.lines[0]);
    EXPECT_EQ(values[0], c.a);
    EXPECT_EQ(values[1], c.b);
  }
}

TEST_F(Lintrp, ValuesPerPromptWithTexts) {
  say({"name 12 2.5"});
  char prompts[] = "ABC";
  // Kind 3 stores into the text field of the same index, so the "12" under the second prompt stays
  // text, and only the third prompt puts its number in values.
  const int32_t kinds[3] = {3, 3, 2};
  double values[3] = {};
  char texts[3 * 8];
  int32_t st = 0;
  const int32_t count = 3;
  PRSSET(count, Fstr(prompts, 1), kinds, values, Fstr(texts, 8), st);
  EXPECT_EQ(st, 0);
  // Each text fills its whole eight-character field with blanks and has no terminator, hence the
  // explicit lengths.
  EXPECT_EQ(std::string(texts, 8), "name    ");
  EXPECT_EQ(std::string(texts + 8, 8), "12      ");
  EXPECT_EQ(values[2], 2.5);
}

// ---- The command file. ----

TEST_F(Lintrp, CommandFileFeedsItsLinesThenEndsTheInput) {
  char path[] = "/tmp/morvane-cmdfile-XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  // The lines end in different ways, a newline and then a carriage return with newline; neither
  // may show in the tokens. The write below leaves out the literal's closing NUL.
  const char body[] = "first 1\nsecond\r\n";
  ASSERT_EQ(::write(fd, body, sizeof body - 1), static_cast<ssize_t>(sizeof body - 1));
  ::close(fd);
  say({"from the terminal"});

  int32_t st = 0;
  LINTRP(Fstr(path), st);
  ASSERT_EQ(st, 0);
  int32_t open = 0;
  char name[128];
  LINQRY(open, Fstr(name, 128));
  EXPECT_EQ(open, 1);
  EXPECT_EQ(Fstr(name, 128).str(), path);

  char text[32];
  int32_t len = 0, v = 0;
  const int32_t max = 32;
  PRSSTR(0, Fstr(text, 32), max, len, st);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "first");
  PRSINT(1, v, st);
  EXPECT_EQ(v, 1);
  PRSSTR(0, Fstr(text, 32), max, len, st);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "second");
  capture();
  // The end of the file is not passed once and forgotten: a second call gives the same status and
  // issues the message again.
  PRSSTR(0, Fstr(text, 32), max, len, st);
  EXPECT_EQ(st, -10001);
  PRSSTR(0, Fstr(text, 32), max, len, st);
  EXPECT_EQ(st, -10001);
  EXPECT_EQ(captured(),
            "Unexpected End-Of-File Encountered while reading INPUT file.\n"
            "Unexpected End-Of-File Encountered while reading INPUT file.");
  EXPECT_EQ(replies.size(), 1u) << "the terminal is not read while a command file is open";

  // Closing the command file is what hands reading back to slot 16, where the queued terminal line
  // is still waiting.
  LINCLF();
  PRSSTR(0, Fstr(text, 32), max, len, st);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "from");
  ::unlink(path);
}

TEST_F(Lintrp, MissingCommandFile) {
  // open starts at 1 so that the 0 expected below must come from LINQRY.
  int32_t st = 0, open = 1;
  capture();
  LINTRP(Fstr("/nonexistent/commands.txt"), st);
  EXPECT_EQ(captured(), "Unable to open command file.");
  EXPECT_NE(st, 0);
  char name[128];
  LINQRY(open, Fstr(name, 128));
  EXPECT_EQ(open, 0);
}

TEST_F(Lintrp, CommandFileNameIsReadOnlyWithinItsField) {
  // A name field shorter than 128 characters, at the very end of its allocation.
  std::unique_ptr<char[]> name(new char[9]);
  // The nine characters fill the array with no terminator, so the length given to Fstr is the only
  // bound on the name.
  std::memcpy(name.get(), "/nonexist", 9);
  int32_t st = 0;
  capture();
  LINTRP(Fstr(name.get(), 9), st);
  // The text is not looked at, but the capture has to be ended: the test framework allows one
  // standard output capture at a time.
  captured();
  EXPECT_NE(st, 0);
}

// ---- The tokeniser of a caller's text. ----

TEST_F(Lintrp, TextTokeniser) {
  // Inside quotes a doubled quote stands for one, giving it's with class 1000. A quote that is not
  // closed runs to the end of the text and gives class 0. Once the text is used up, each further
  // call answers 9999.
  DNTSET(Fstr("a 'it''s' ,12  'open end"));
  struct Expect {
    int32_t cls;
    const char* text;
    int32_t length, integer;
  } expect[] = {{0, "a", 1, 0}, {1000, "it's", 4, 0}, {1001, "12", 2, 12}, {0, "open end", 8, 0},
                {9999, "", 0, 0}, {9999, "", 0, 0}};
  for (const Expect& e : expect) {
    char text[32];
    int32_t cls = 0, len = 0, iv = 0;
    double rv = 0;
    DINTRP(cls, Fstr(text, 32), len, iv, rv);
    EXPECT_EQ(cls, e.cls) << e.text;
    EXPECT_EQ(std::string(text, static_cast<size_t>(len)), e.text);
    EXPECT_EQ(iv, e.integer);
  }
  DNTSET(Fstr("first rest of it  "));
  char text[32];
  int32_t cls = 0, len = 0, iv = 0, end = 0;
  double rv = 0;
  DINTRP(cls, Fstr(text, 32), len, iv, rv);
  // The rest starts after the blank that ended "first" and loses its trailing blanks. Taking it
  // empties the text, so the next call sets end to 1.
  DNTGET(Fstr(text, 32), len, end);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "rest of it");
  DNTGET(Fstr(text, 32), len, end);
  EXPECT_EQ(end, 1);
  // The full count of a long token, and the integer range of this tokeniser.
  DNTSET(Fstr("abcdefghij 2147483647 -2147483648"));
  // The length reports the whole token, 10, while the field receives only its first 4 characters,
  // so a caller must not use the length to read the field.
  char small[4];
  DINTRP(cls, Fstr(small, 4), len, iv, rv);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(std::string(small, 4), "abcd");
  DINTRP(cls, Fstr(small, 4), len, iv, rv);
  // The integer value is 0 here although PRSINT accepts 2147483647; the lowest value, -2147483648,
  // does come through.
  EXPECT_EQ(iv, 0);
  DINTRP(cls, Fstr(small, 4), len, iv, rv);
  EXPECT_EQ(iv, -2147483648);
}

// ---- The NUL-side forms never write past their buffers. ----

TEST_F(Lintrp, NulSideFormsStayInsideTheirBuffers) {
  const std::string long_token(200, 'w');
  say({"abcdefgh", long_token.c_str(), "rest of a long line", "3.5 x"});
  int32_t len = -1;
  // The buffers are allocated at exactly the size passed on, so a write past the end would leave
  // the allocation. That size includes the terminator: 4 leaves room for "abc", and the length
  // reports the 3 characters stored.
  std::unique_ptr<char[]> four(new char[4]);
  EXPECT_EQ(prsstrC(0, four.get(), 4, &len), 0);
  EXPECT_EQ(len, 3);
  EXPECT_STREQ(four.get(), "abc");

  std::unique_ptr<char[]> look(new char[kLookBufferSize]);
  int32_t cls = 0;
  EXPECT_EQ(prslksC(0, &cls, look.get(), &len), 0);
  EXPECT_EQ(len, kLookBufferSize - 1);
  EXPECT_EQ(std::strlen(look.get()), static_cast<size_t>(kLookBufferSize - 1));
  // prslksC only looks, so the long token is still pending and must be dropped before the next
  // reply can be read.
  PRSCLK();

  std::unique_ptr<char[]> five(new char[5]);
  EXPECT_EQ(prsrstC(0, five.get(), 5, &len), 0);
  EXPECT_STREQ(five.get(), "rest");
  EXPECT_EQ(len, 4);

  double d = 0;
  int32_t code = 0;
  EXPECT_EQ(prsdblC(0, &d), 0);
  EXPECT_EQ(d, 3.5);
  EXPECT_EQ(prstokC(1, &code), 0);
  EXPECT_EQ(prseolC(), 0);
  // All four replies are used up, so this call meets the end of input; the buffer is emptied and
  // no longer holds the earlier "abc".
  EXPECT_EQ(prsstrC(0, four.get(), 4, &len), -10001);
  EXPECT_STREQ(four.get(), "");
  EXPECT_EQ(prsdm3C(1, 2, 3), 9997);
}

TEST_F(Lintrp, NulSideValuesPerPrompt) {
  say({"5 6"});
  const int32_t kinds[2] = {1, 1};
  double values[2] = {};
  // One reply answers both prompts, so no second line is needed.
  EXPECT_EQ(prssetC(2, "AB", kinds, values), 0);
  EXPECT_EQ(values[0], 5);
  EXPECT_EQ(values[1], 6);
}

}  // namespace
