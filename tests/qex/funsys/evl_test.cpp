// The function evaluator: the case table, the delimiters, the levels, the result rules and
// the failures of the line entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "evl_fixture.h"
#include "qex/evltext.h"
#include "qex/tok.h"

namespace {

using namespace evltest;
using qex::ArgVector;

using QexEvaluator = EvlTest;

TEST_F(QexEvaluator, CaseTable) {
  const std::vector<Case> table = cases();
  ASSERT_GT(table.size(), 80u);
  const std::regex prefix("^QEX (ERROR|WARNING) - ");
  for (const Case& c : table) {
    Expanded e = expand(c.line);
    EXPECT_EQ(e.status, c.status) << c.line << "\n" << e.shown;
    if (c.status == 0) {
      EXPECT_EQ(e.line, c.expanded) << c.line;
      EXPECT_EQ(e.shown, "") << c.line;
      continue;
    }
    EXPECT_EQ(e.line, "") << c.line;
    std::string first = e.shown.substr(0, e.shown.find('\n'));
    EXPECT_EQ(std::regex_replace(first, prefix, ""), c.message) << c.line << "\n" << e.shown;
    EXPECT_TRUE(std::regex_search(first, prefix)) << c.line << "\n" << e.shown;
    if (!c.usage.empty()) {
      EXPECT_NE(e.shown.find("\n" + c.usage + "\n"), std::string::npos) << c.line << "\n" << e.shown;
    } else {
      EXPECT_EQ(e.shown.find("Usage:"), std::string::npos) << c.line << "\n" << e.shown;
    }
  }
}

// The two-character preset, handed over by the core's special characters (QEXENV code 3).
TEST_F(QexEvaluator, TwoCharacterDelimitersThroughTheCore) {
  int32_t three = 3, two = 2;
  qex::QEXENV(three, Fstr("(+"), two, Fstr("+)"), two);
  EXPECT_EQ(qex::evl_Delimiters().first(), "(+");
  EXPECT_EQ(qex::evl_Delimiters().second(), "+)");
  struct Row {
    const char* line;
    const char* expanded;
  };
  const Row rows[] = {
      {"x(+LENGTH abc+)y", "x3y"},
      {"(+LENGTH (+SUBSTR abcdef 2 3+)+) [x]", "3 [x]"},
      {"a((+LENGTH ab+)+", "a(2+"},
      {"'(+x+)' (+QUOTE a+b+)", "'(+x+)' 'a+b'"},
  };
  for (const Row& r : rows) {
    Expanded e = expand(r.line);
    EXPECT_EQ(e.status, 0) << r.line << e.shown;
    EXPECT_EQ(e.line, r.expanded) << r.line;
  }
  Expanded e = expand("(+LENGTH abc");
  EXPECT_EQ(e.shown, "QEX ERROR - Unexpected token  >> <end-of-line> << at or after position 11\n");
  e = expand("x+)");
  EXPECT_EQ(e.shown, "QEX ERROR - Unexpected token  >> +) << at or after position 2\n");
  e = expand("abc (+");
  EXPECT_EQ(e.shown, "QEX ERROR - Unrecognized token -- (+\n");
  // Back to the standard preset.
  int32_t one = 1, zero = 0;
  qex::QEXENV(one, Fstr(""), zero, Fstr(""), zero);
  EXPECT_EQ(expand("x(+LENGTH abc+)y [LENGTH ab]").line, "x(+LENGTH abc+)y 2");
}

// Marking alone: markers, shrinking, counts, partial matches, double-byte characters.
TEST_F(QexEvaluator, MarkingDelimiters) {
  struct Row {
    const char* open;
    const char* close;
    int32_t cls;
    std::string line, marked;
    int32_t result;
  };
  const Row rows[] = {
      {"[", "]", 0, "a [b] c", "a \x01" "b\x02 c", 1},
      {"[", "]", 0, "no calls", "no calls", 0},
      {"[", "]", 0, "[[x]", "\x01\x01x\x02", -1},
      {"<<", ">>", 0, "a<<b>>c", "a\x01" "b\x02" "c", 1},
      {"<<", ">>", 0, "<<<x>>>", "\x01<x\x02>", 1},
      {"aab", "]", 0, "aaab]", "aaab\x02", -1},  // a broken match starts again where it broke
      {"ab", "b", 0, "xabby", "x\x01\x02y", 1},
      {"", "]", 0, "[x]", "[x\x02", -1},
      {"[", "]", 12, "\x81[ [x]", "\x81[ \x01x\x02", 1},  // "[" as a second byte stays
      {"<<", ">>", 13, "\x90<<<<x>>", "\x90<\x01<x\x02", 1},
      {"[", "]", 0, "\x81[x]", "\x81\x01x\x02", 1},
  };
  for (const Row& r : rows) {
    qex::evl_SetDelimiters(Fstr(r.open), Fstr(r.close), static_cast<int32_t>(std::strlen(r.open)),
                           static_cast<int32_t>(std::strlen(r.close)));
    ceucset(r.cls);
    std::string buf = r.line;
    int32_t length = static_cast<int32_t>(buf.size());
    EXPECT_EQ(qex::evl_MarkDelimiters(buf.data(), length), r.result) << r.line;
    EXPECT_EQ(buf.substr(0, static_cast<size_t>(length)), r.marked) << r.line;
    EXPECT_EQ(buf.substr(static_cast<size_t>(length)), std::string(r.line.size() - static_cast<size_t>(length), ' '));
  }
  // A setting longer than 15 characters is cut.
  qex::evl_SetDelimiters(Fstr("0123456789abcdefgh"), Fstr("]"), 18, 1);
  EXPECT_EQ(qex::evl_Delimiters().first(), "0123456789abcde");
}

// A line without a delimiter is left after the marking pass: its hidden quoted strings stay
// hidden, their strings stay in the pool, nothing is copied.
TEST_F(QexEvaluator, LineWithoutDelimitersIsLeftAsItIs) {
  Ftext<1024> buf("copy 'a b' to c");
  int32_t length = 15, st = 0;
  qex::QEXCRV(buf, length, 1, st);
  const std::string hidden(buf.c, static_cast<size_t>(length));
  ASSERT_NE(hidden.find("$$$"), std::string::npos);
  const qex::EvlCounters before = qex::evl_Counters();
  int32_t status = -5;
  qex::EVLLIN(status, buf, length);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(buf.c, static_cast<size_t>(length)), hidden);
  EXPECT_EQ(qex::evl_Counters().lines, before.lines + 1);
  EXPECT_EQ(qex::evl_Counters().marked, before.marked);
  EXPECT_EQ(qex::evl_Counters().chunks, before.chunks);
  int32_t number = 0;
  qex::SYMQSC(Fstr(hidden.substr(hidden.find("$$$"), 8)), 8, number);
  EXPECT_TRUE(qex::core().pool.in_use(number));
  // With a call the strings come back and are released after their last use.
  Ftext<1024> call("[LENGTH 'a b'] 'c'");
  length = 18;
  qex::QEXCRV(call, length, 1, st);
  qex::EVLLIN(status, call, length);
  EXPECT_EQ(std::string(call.c, static_cast<size_t>(length)), "3 'c'");
  EXPECT_EQ(qex::evl_Counters().marked, before.marked + 1);
  EXPECT_EQ(qex::evl_Level(), -1);
}

// A body that expands a line of its own, one level deeper each time: the 21st evaluation
// fails cleanly and every outer line finishes with its own scanner.
void deep_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  const int32_t depth = std::atoi(a.argv[0]);
  if (depth <= 0) {
    std::memcpy(result, "0", 1);
    length = 1;
    status = 0;
    return;
  }
  std::string text = std::to_string(depth) + "(";
  Ftext<1024> inner("[VARIABLE " + std::to_string(depth - 1) + "] [LENGTH abc]");
  int32_t inner_length = inner.f().lenchr(), st = 0;
  qex::EVLLIN(st, inner, inner_length);
  text += st == 0 ? std::string(inner.c, static_cast<size_t>(inner_length)) : "failed " + std::to_string(st);
  text += ")";
  std::memcpy(result, text.data(), text.size());
  length = static_cast<int32_t>(text.size());
  status = 0;
}

TEST_F(QexEvaluator, Levels21DeepFailTheLastCleanly) {
  qex::set_function_body(31, deep_body);
  // Evaluations 1 to 20 run on levels 0 to 19; the 21st finds no level.
  Expanded e = expand("<[VARIABLE 20] [LENGTH abcd]>");
  EXPECT_EQ(e.status, 0) << e.shown;
  std::string want = "failed 2";
  for (int32_t d = 1; d <= 20; ++d) want = std::to_string(d) + "(" + want + (d == 1 ? ")" : " 3)");
  EXPECT_EQ(e.line, "<" + want + " 4>");
  EXPECT_EQ(e.shown, "QEX ERROR - Functions nested too deeply: all 20 evaluation levels are in use\n");
  EXPECT_EQ(qex::evl_Level(), -1);
  // Nineteen deep is fine.
  e = expand("[VARIABLE 19]");
  EXPECT_EQ(e.shown, "");
  EXPECT_EQ(e.line.find("failed"), std::string::npos) << e.line;
}

// A body that gives up with an error of the evaluator unwinds to its own level only.
void abort_body(const int32_t&, ArgVector&, char*, int32_t&, int32_t&) { qex::evl_Abort(qex::kEvlNoMemory); }

// Expands a line whose call gives up, and goes on.
void nested_body(const int32_t&, ArgVector&, char* result, int32_t& length, int32_t& status) {
  Ftext<1024> inner("[VALUE x]y");
  int32_t inner_length = 10, st = 0;
  qex::EVLLIN(st, inner, inner_length);
  length = std::snprintf(result, 32, "survived%d", st);
  status = 0;
}

TEST_F(QexEvaluator, BodyAbortEndsItsOwnLevel) {
  qex::set_function_body(30, abort_body);
  Expanded e = expand("a [VALUE x]y [LENGTH y]");
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.line, "");
  EXPECT_EQ(e.shown, "QEX ERROR - Out of memory at token y\n");
  EXPECT_EQ(qex::evl_Level(), -1);
  // A nested line that fails leaves the outer evaluation running.
  qex::set_function_body(31, nested_body);
  e = expand("[VARIABLE q] [LENGTH ab]");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.line, "survived2 2");
  EXPECT_EQ(e.shown, "QEX ERROR - Out of memory at token y\n");
  EXPECT_EQ(qex::evl_Level(), -1);
}

// A nested result longer than the token record (1024 bytes) is taken whole from the scanned
// text; the next result fills the line exactly.
TEST_F(QexEvaluator, LongResultsAreNotCut) {
  const std::string a1023(1023, 'a');
  Expanded e = expand("[LENGTH [QUOTE " + a1023 + "]]", 2048);
  EXPECT_EQ(e.status, 0) << e.shown;
  EXPECT_EQ(e.line, "1023");
  e = expand("[UNQUOTE [QUOTE " + a1023 + "]]", 2048);
  EXPECT_EQ(e.line, a1023);
  e = expand("[QUOTE " + a1023 + "]", 2048);
  EXPECT_EQ(e.line, "'" + a1023 + "'");
  e = expand("[QUOTE " + std::string(1024, 'b') + "]", 2048);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.shown, "QEX ERROR - Result too long, function QUOTE\n");
}

TEST_F(QexEvaluator, ExpansionPastCapacityFails) {
  Expanded e = expand("[SUBST aaa a bbbbbbbb]", 24);
  EXPECT_EQ(e.line, std::string(24, 'b'));
  e = expand("[SUBST aaa a bbbbbbbb]x", 24);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.line, "");
  EXPECT_EQ(e.shown, "QEX WARNING - Evaluated line has been truncated.\n");
}

// The report of each failure status of a body (its argument names the status).
void status_body(const int32_t&, ArgVector& a, char*, int32_t&, int32_t& status) { status = std::atoi(a.argv[0]); }

TEST_F(QexEvaluator, FailureStatusesAndTheirMessages) {
  qex::set_function_body(30, status_body);
  qex::set_function_body(39, status_body);
  qex::set_function_body(63, status_body);
  // Codes without a body (taken away here, whatever the library installs).
  qex::set_function_body(31, nullptr);
  qex::set_function_body(82, nullptr);
  struct Row {
    const char* line;
    const char* message;  // "" none
    bool usage;
  };
  const Row rows[] = {
      {"[VALUE 1]", "Argument  >> 1 <<  invalid, function VALUE", true},
      {"[VALUE 5]", "Invalid number of arguments, function VALUE", true},
      {"[VALUE -2]", "Invalid number of arguments, function VALUE", true},
      {"[VALUE 98]", "Error evaluating function VALUE", true},
      {"[VALUE -1]", "Result too long, function VALUE", false},
      {"[VALUE -4]", "Invalid variable name: -4", false},
      {"[VALUE -5]", "Unknown [READ] error", false},
      {"[VALUE -6]", "Numeric overflow occurred during evaluation of function VALUE", false},
      {"[VALUE -7]", "Invalid numeric argument, function VALUE", true},
      {"[VALUE -8]", "Problem in executing TASK function", false},
      {"[VALUE -10]", "Error finding program file -10 in function TASK", false},
      {"[VALUE 99]", "", false},
      {"[VALUE -3]", "", false},
      {"[VALUE 12345]", "Unknown error in function VALUE", true},
      {"[VALUE 2]", "Argument  >>  <<  invalid, function VALUE", true},
      {"[TASK -10 prog]", "Error finding program file -10 in function TASK", false},
      {"[SHOW 1 two, three]", "Argument 1 >> 1 two, three << invalid, function SHOW", false},
      {"[SHOW -9]", "Argument -9 >> -9 << invalid, function SHOW", false},
      // A count outside Table 1 is refused before the body runs; a code without a body is
      // no function at all.
      {"[VALUE 1 2]", "Invalid number of arguments, function VALUE", true},
      {"[VARIABLE x]", "Invalid function name -- VARIABLE -- not found", false},
      {"[IACDISCONNECT x]", "Invalid function name -- IACDISCONNECT -- not found", false},
  };
  // The inter-application bodies are installed with the evaluator; [IACDISCONNECT] stands
  // here for a code without a body.
  qex::set_function_body(82, nullptr);
  for (const Row& r : rows) {
    Expanded e = expand(r.line);
    EXPECT_EQ(e.status, 2) << r.line;
    std::string first = e.shown.substr(0, e.shown.find('\n'));
    EXPECT_EQ(first, *r.message ? std::string("QEX ERROR - ") + r.message : "") << r.line;
    EXPECT_EQ(e.shown.find("Usage:") != std::string::npos, r.usage) << r.line << "\n" << e.shown;
  }
  // The usage lines of the failing function, and nothing of another.
  Expanded e = expand("[VALUE 1]");
  EXPECT_EQ(e.shown, "QEX ERROR - Argument  >> 1 <<  invalid, function VALUE\nUsage: [VALUE <variable>]\n");
}

// Names longer than the table's 12 characters, and the full-name rule.
TEST_F(QexEvaluator, NameLookup) {
  qex::set_function_body(82, name_body);
  qex::set_function_body(45, name_body);
  qex::set_function_body(46, name_body);
  EXPECT_EQ(expand("[IACDISCONNECT x]").line, "IACDISCONNEC");
  EXPECT_EQ(expand("[iacdis x]").line, "IACDISCONNEC");
  EXPECT_EQ(expand("[ATAN 1]").line, "ATAN");
  EXPECT_EQ(expand("[ATAN2 1 2]").line, "ATAN2");
  EXPECT_EQ(expand("[SUBST abc b x]").line, "axc");
  EXPECT_EQ(expand("[SUBS abc]").shown, "QEX ERROR - Invalid function name -- SUBS -- ambiguous\n");
  EXPECT_EQ(expand("['LENGTH' x]").shown, "QEX ERROR - Invalid function name -- 'LENGTH' -- not found\n");
  EXPECT_EQ(expand("[, x]").shown, "QEX ERROR - Invalid function name -- , -- not found\n");
}

// Argument forms: pieces, separators, empty results.
void args_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  std::string out = std::to_string(a.count);
  for (int32_t i = 0; i < a.count; ++i) out += "<" + std::string(a.argv[i]) + ">";
  std::memcpy(result, out.data(), out.size());
  length = static_cast<int32_t>(out.size());
  status = 0;
}

TEST_F(QexEvaluator, ArgumentForms) {
  qex::set_function_body(83, args_body);   // IACOPEN: form S, any count
  qex::set_function_body(20, args_body);   // CALC: form J
  qex::set_function_body(81, args_body);   // IACREQUEST: form T, 4 or 5
  struct Row {
    const char* line;
    const char* expanded;
  };
  const Row rows[] = {
      {"[IACOPEN]", "0"},
      {"[IACOPEN a,,b  c]", "3<a><b><c>"},
      {"[IACOPEN ,a, ]", "1<a>"},
      {"[IACOPEN x[UNQUOTE '']y 'p q']", "2<xy><'p q'>"},
      {"[IACOPEN [UNQUOTE ''] [UNQUOTE '']]", "2<><>"},
      {"[IACOPEN [UNQUOTE 'a  b'],c]", "3<a><b><c>"},
      {"[IACOPEN [QUOTE '  ']]", "1<'''  '''>"},
      {"[CALC   1 + 2 ]", "1<1 + 2 >"},
      {"[CALC]", "1<>"},
      {"[IACREQUEST a,b c d e]", "4<a,b><c><d><e>"},
  };
  for (const Row& r : rows) {
    Expanded e = expand(r.line);
    EXPECT_EQ(e.line, r.expanded) << r.line << "\n" << e.shown;
  }
}

// Multi-byte code pages: positions and counts in characters, delimiters never inside one.
TEST_F(QexEvaluator, MultiByteCodePages) {
  ceucset(12);
  const std::string kanji = "\x88\xa0\x88\xa1";  // two characters of two bytes
  struct Row {
    std::string line, expanded;
  };
  const Row rows[] = {
      {"[LENGTH a" + kanji + "]", "3"},
      {"[SUBSTR a" + kanji + "b 2 2]", kanji},
      {"[SUBSTR a" + kanji + "b 4]", "b"},
      {"[SUBSTR " + kanji + " 3]", "' '"},
      {"[INDEX a" + kanji + "b b]", "4"},
      {"[INDEX a" + kanji + " \xa0\x88]", "0"},
      {"[SEARCH a" + kanji + " \x88\xa1]", "3"},
      {"[LENGTH \xc2\xcb\xc1\xc1x]", "2"},  // a four-byte character of class 12
      {"[LENGTH \x81[]", "1"},              // "[" is the second byte of a character
      {"[TRANSLATE a" + kanji + "b]", "A" + kanji + "B"},
      {"[TRANSLATE x\x88" "a]", "X\x88" "a"},  // a second byte that reads as a letter
  };
  for (const Row& r : rows) {
    Expanded e = expand(r.line);
    EXPECT_EQ(e.line, r.expanded) << r.line << "\n" << e.shown;
  }
  ceucset(0);
  EXPECT_EQ(expand("[LENGTH a" + kanji + "]").line, "5");
}

// [FORMAT] queues its values by kind and puts the message setting back, whatever it was.
TEST_F(QexEvaluator, FormatKeepsTheMessageSetting) {
  EXPECT_EQ(VALMES(4), 0);
  EXPECT_EQ(expand("[FORMAT '<%1,5%|%2,-4%>' 12 ab]").line, "'<   12|ab  >'");
  EXPECT_EQ(VALMES(4), 0);
  MESOFF(1);
  EXPECT_EQ(expand("[FORMAT %1% -2147483649]").line, "-2147483649");
  EXPECT_EQ(VALMES(4), 1);
  MESON();
  EXPECT_EQ(expand("[FORMAT %1%+%1% 1.25]").line, "1.25+1.25");
  EXPECT_EQ(expand("[FORMAT %1%%3% -7e0 x y]").line, "-7y");
  EXPECT_EQ(expand("[FORMAT %1%%3% -7.9e0 x y]").line, "-7.9y");
  EXPECT_EQ(expand("[FORMAT]").shown, "QEX ERROR - Invalid number of arguments, function FORMAT\n"
                                      "Usage: [FORMAT <format_string> {argument1...argument10}]\n");
}

TEST(QexQuoting, QuoteRoutine) {
  struct Row {
    std::string text;
    int32_t capacity;
    std::string out;
    int32_t status;
  };
  const Row rows[] = {
      {"it's", 20, "'it''s'", 0},
      {"", 20, "''", 0},
      {"abc", 2, "", -2},
      {"abcdef", 6, "'abcd'", -1},
      {"''''''", 5, "''", -1},  // more quotes than the capacity leaves room for
      {"a'b", 6, "'a''b'", 0},
      {"a'b", 5, "'a'''", -1},
      {"a'b", 4, "'a'", -1},
  };
  for (const Row& r : rows) {
    char field[32];
    std::memset(field, '#', sizeof field);
    int32_t n = r.capacity, status = 9;
    qex::evl_Quote(Fstr(r.text), static_cast<int32_t>(r.text.size()), Fstr(field, 32), n, status);
    EXPECT_EQ(status, r.status) << r.text;
    EXPECT_LE(n, r.capacity) << r.text;
    if (status != -2) {
      EXPECT_EQ(std::string(field, static_cast<size_t>(n)), r.out) << r.text;
    }
    char c[32];
    EXPECT_EQ(qex::quostrC(r.text.c_str(), c, r.capacity + 1), r.status) << r.text;
    if (status != -2) {
      EXPECT_EQ(std::string(c), r.out) << r.text;
    }
  }
  // The output field bounds the capacity.
  char small[4];
  int32_t n = 100, status = 0;
  qex::evl_Quote(Fstr("abcdef"), 6, Fstr(small, 4), n, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(std::string(small, 4), "'ab'");
}

TEST(QexQuoting, ResultRules) {
  char result[qex::kResultMax + 1];
  int32_t length = qex::kResultMax, status = 0;
  qex::evl_Result("", result, length, status);
  EXPECT_EQ(std::string(result, static_cast<size_t>(length)), "' '");
  length = qex::kResultMax;
  qex::evl_Result("a\tb", result, length, status);
  EXPECT_EQ(std::string(result, static_cast<size_t>(length)), "'a\tb'");
  length = qex::kResultMax;
  qex::evl_Result(std::string(1026, 'x'), result, length, status);
  EXPECT_EQ(status, -1);
  length = qex::kResultMax;
  qex::evl_Result(std::string(1023, 'x') + " ", result, length, status);
  EXPECT_EQ(status, -1);
  length = qex::kResultMax;
  qex::evl_Result(std::string(1022, 'x') + " ", result, length, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(length, 1025);
  int32_t v = 0;
  EXPECT_TRUE(qex::evl_ReadInt("  -12abc", v));
  EXPECT_EQ(v, -12);
  EXPECT_TRUE(qex::evl_ReadInt("99999999999", v));
  EXPECT_EQ(v, 2147483647);
  EXPECT_FALSE(qex::evl_ReadInt("x1", v));
  EXPECT_FALSE(qex::evl_ReadInt("-", v));
}

TEST(QexMultiByte, Routines) {
  const std::string k = "\x88\xa0\x88\xa1";
  EXPECT_EQ(qex::evl_MbLength("a" + k, 12), 3);
  EXPECT_EQ(qex::evl_MbLength("a" + k, 0), 5);
  EXPECT_EQ(qex::evl_MbLength("\x8e\xa2xy", 11), 1);  // four bytes in class 11
  EXPECT_EQ(qex::evl_MbLength("\x8e\xa2xy", 12), 3);
  EXPECT_EQ(qex::evl_MbLength("\x88", 12), 1);  // a lead byte at the end stands alone
  EXPECT_EQ(qex::evl_MbIndex("a" + k, "\xa0\x88", 12), 0);
  EXPECT_EQ(qex::evl_MbIndex("a" + k, "\xa0\x88", 0), 3);
  EXPECT_EQ(qex::evl_MbIndex("abc", "", 12), 0);
  EXPECT_EQ(qex::evl_MbSearch("a" + k, "\x88\xa1z", 12), 3);
  EXPECT_EQ(qex::evl_MbSubstr("a" + k + "b", 1, 1, 12), "\x88\xa0");
  EXPECT_EQ(qex::evl_MbSubstr("ab", 5, 1, 12), "");
  int32_t n = 0;
  qex::evl_MbLengthF(Fstr("a" + k + "   "), 8, 12, n);
  EXPECT_EQ(n, 3);
  qex::evl_StrlenF(Fstr("a" + k + "   "), 8, n);
  EXPECT_EQ(n, 5);
  qex::evl_MbIndexF(Fstr("a" + k + "b  "), 8, Fstr("b "), 2, 12, n);
  EXPECT_EQ(n, 4);
}

}  // namespace
