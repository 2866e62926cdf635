// The rules of a line in the engine that every directive handler relies on: only the symbols a
// line's quoting made are put back (text that looks like one stays text), the quoted strings
// of a line are released when it is done whatever its handler did, a storing failure is told
// once, a cut continued line drops the rest of its continuation, and an error inside the
// &SEVERITY routine stops the file instead of entering the routine again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qex/names.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

using namespace qex;
using Lines = std::vector<std::string>;

int32_t strings_in_use() {
  int32_t used = 0;
  for (int32_t h = 1; h < static_cast<int32_t>(core().pool.entries.size()); ++h) used += core().pool.in_use(h) ? 1 : 0;
  return used;
}

std::string symbol(int32_t handle) {
  char name[16];
  std::snprintf(name, sizeof name, "$$$%05d", handle);
  return name;
}

// The handle the pool gives out next.
int32_t next_handle() {
  int32_t h = 0;
  strnew(h);
  strrel(h);
  return h;
}

// The handle that holds a variable's value.
int32_t value_handle(const std::string& value) {
  for (int32_t h = 1; h < static_cast<int32_t>(core().pool.entries.size()); ++h)
    if (core().pool.in_use(h) && strview(h) == value) return h;
  return 0;
}

int32_t directive_code(const char* name) {
  int32_t entry = 0, code = 0;
  DIRLKP(Fstr(name), entry, code);
  return code;
}

// What the handler of the directive under test does with its line's quoted strings.
enum class Handler { copy_restored, released_in_place, nothing, fails };
Handler handler_kind = Handler::nothing;
std::vector<std::string> shown;

// A stand-in for &TYPE: shows the rest of its line, quoted strings put back, in one of the
// ways a handler may treat them.
void type_directive(const int32_t&, int32_t& status) {
  LineBlock& l = core().line;
  status = 0;
  const int32_t from = std::min(l.position, l.length + 1) - 1;
  if (handler_kind == Handler::released_in_place) {
    int32_t st = 0;
    QEXRRV(l.line, l.length, 1, st);
    shown.emplace_back(l.line.c + from, static_cast<size_t>(std::max(l.length - from, 0)));
    return;
  }
  if (handler_kind == Handler::fails) {
    status = -1;
    return;
  }
  if (handler_kind == Handler::copy_restored) {
    Ftext<kLineMax> rest(std::string_view(l.line.c + from, static_cast<size_t>(l.length - from)));
    int32_t n = l.length - from, st = 0;
    QEXRRV(rest, n, 0, st);
    shown.emplace_back(rest.c, static_cast<size_t>(n));
  }
}

class LineRules : public qextest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // &ROUTINE lines met on the way run as nothing; &TYPE is the stand-in above.
    set_directive_handler(20, [](const int32_t&, int32_t& s) { s = 0; });
    set_directive_handler(directive_code("&TYPE"), type_directive);
    shown.clear();
    handler_kind = Handler::nothing;
  }
  static void set_var(const std::string& name, const std::string& value) {
    SYMSET(Fstr(name), Fstr(value), static_cast<int32_t>(value.size()));
  }
};

// Text of the symbols' form reaches the program as it stands, whatever it names: another
// variable's string, a quoted string of the same line, a string already released. Nothing it
// names is read or released.
TEST_F(LineRules, TextThatLooksLikeASymbolStaysText) {
  set_var(".A", "first value");
  set_var(".B", "second value");
  const int32_t a = value_handle("first value"), b = value_handle("second value");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  const int32_t mine = next_handle();  // the handle the line's own quoted string gets
  const std::string lines[] = {
      "say " + symbol(a) + " and " + symbol(b),
      "say 'quoted' " + symbol(mine),
      "x" + symbol(a) + "y '" + symbol(b) + "'",
      "take %.A% " + symbol(99999),
  };
  const std::string expected[] = {lines[0], lines[1], lines[2], "take first value " + symbol(99999)};
  std::string macro;
  for (const std::string& l : lines) macro += l + "\n";
  // The same through a variable's value and the rest of a split line.
  set_var(".LOOK", symbol(b));
  macro += "v %.LOOK%;" + symbol(a) + " 'q'\n";
  const int32_t before = strings_in_use();
  ASSERT_EQ(run("look", macro), 0);
  Lines got = received();
  ASSERT_EQ(got.size(), 6u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], expected[i]);
  EXPECT_EQ(got[4], "v " + symbol(b));
  EXPECT_EQ(got[5], symbol(a) + " 'q'");
  EXPECT_EQ(strview(a), "first value");
  EXPECT_EQ(strview(b), "second value");
  EXPECT_EQ(strings_in_use(), before);
}

// An evaluator that puts the line's quoted strings back (releasing them) and whose result
// holds the very name a released symbol of the line had: that text reaches the program.
int32_t released_name = 0;
void evaluate_with_lookalike(int32_t& status, Fstr line, int32_t& length) {
  status = 0;
  std::string_view text(line.data(), static_cast<size_t>(length));
  if (text.find('[') == std::string_view::npos) return;
  int32_t st = 0;
  QEXRRV(line, length, 1, st);
  std::string result = std::string(line.data(), static_cast<size_t>(length)) + " " + symbol(released_name);
  line.set(result);
  length = static_cast<int32_t>(result.size());
}

TEST_F(LineRules, AFunctionResultThatLooksLikeAReleasedSymbolStaysText) {
  core().hooks.evaluate = evaluate_with_lookalike;
  ASSERT_EQ(run("fun", "say 'q' [f]\n"), 0);
  released_name = next_handle();  // the handle the line's quoted string gets
  Lines got = received();
  EXPECT_EQ(got, (Lines{"say 'q' [f] " + symbol(released_name)}));
}

// A handler restores a copy of its text, releases the symbols in place itself, does nothing
// with them, or fails: after 10 or after 3000 quoted directive lines the pool holds what it
// held before, and what the handler showed is the text with its quotes.
TEST_F(LineRules, QuotedStringsOfADirectiveLineAreReleasedWhenItIsDone) {
  const int32_t baseline = strings_in_use();
  for (Handler kind : {Handler::copy_restored, Handler::released_in_place, Handler::nothing, Handler::fails}) {
    handler_kind = kind;
    for (int lines : {10, 3000}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " x " + std::to_string(lines));
      shown.clear();
      std::string macro = "&SEVERITY &ERROR &IGNORE\n";
      for (int i = 0; i < lines; ++i) macro += "&TYPE 'line " + std::to_string(i) + "' and 'it''s'\n";
      // A quoted string in text set aside for a statement that runs again, and in pieces.
      macro += "&IF .TRUE. &THEN after 'the if'\n&TYPE 'a';&TYPE 'b'\n";
      ASSERT_EQ(run("many", macro), 0);
      Lines got;
      qextest::captured([&] { got = received(); });
      EXPECT_EQ(got, (Lines{" after 'the if'"}));
      EXPECT_EQ(strings_in_use(), baseline);
      if (kind == Handler::copy_restored || kind == Handler::released_in_place) {
        ASSERT_EQ(shown.size(), static_cast<size_t>(lines + 2));
        EXPECT_EQ(shown[0], " 'line 0' and 'it''s'");
        EXPECT_EQ(shown[static_cast<size_t>(lines)], " 'a'");
        EXPECT_EQ(shown.back(), " 'b'");
      }
    }
  }
}

// When no symbol can be made any more (every handle up to 99999 is taken), the quoted line is
// refused with one message, a continued one too; the next line runs, and once handles are
// free again quoted lines work.
TEST_F(LineRules, AStoringFailureIsToldOnceAndTheLineIsDropped) {
  std::vector<int32_t> filled;
  for (int32_t h = next_handle(); h <= 99999; h = next_handle()) {
    int32_t taken = 0;
    strnew(taken);
    filled.push_back(taken);
  }
  core().eng.echo = kEchoOn;
  ASSERT_EQ(run("full", "&SEVERITY &ERROR &IGNORE\nsay 'no room'\njoined 'a' ~\n'b' ~\nc\nnext\n"), 0);
  Lines got;
  std::string out = qextest::captured([&] { got = received(); });
  EXPECT_EQ(got, (Lines{"next"}));
  size_t count = 0;
  for (size_t at = out.find("Error storing quoted string"); at != std::string::npos;
       at = out.find("Error storing quoted string", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << out;
  EXPECT_NE(out.find("Line causing error : say 'no room'"), std::string::npos) << out;
  for (int32_t h : filled) strrel(h);
  ASSERT_EQ(run("free", "say 'room again'\n"), 0);
  qextest::captured([&] { got = received(); });
  EXPECT_EQ(got, (Lines{"say 'room again'"}));
}

// A continued line cut at 1024 characters: the warning once, the cut line runs, and the rest
// of the continuation up to its last line is dropped, wherever the cut falls.
TEST_F(LineRules, ACutContinuedLineDropsTheRestOfItsContinuation) {
  const std::string long_part(1000, 'a');
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      // Cut inside the second line; its third and fourth lines are the rest.
      {"first " + long_part + " ~\n" + std::string(100, 'b') + " ~\nmore ~\ntail\nnext\n",
       {"first " + long_part + " " + std::string(1024 - 1007, 'b'), "next"}},
      // Cut inside the last line of the continuation: nothing more is dropped.
      {"first " + long_part + " ~\n" + std::string(100, 'b') + "\nnext\n",
       {"first " + long_part + " " + std::string(1024 - 1007, 'b'), "next"}},
      // An empty line ends the continuation, cut or not.
      {"first " + long_part + " ~\n" + std::string(100, 'b') + " ~\n\nnext\n",
       {"first " + long_part + " " + std::string(1024 - 1007, 'b'), "next"}},
      // Not cut: the lines are joined.
      {"a ~\nb ~\nc\nnext\n", {"a b c", "next"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run("cut", c.text), 0);
    Lines got;
    std::string out = qextest::captured([&] { got = received(); });
    EXPECT_EQ(got, c.lines) << c.text.substr(0, 20);
    const bool cut = c.text.size() > 1024;
    EXPECT_EQ(out, cut ? "QEX WARNING - Line truncated, too many characters\n" : "") << out;
  }
}

// An error inside the routine that &SEVERITY names acts as &FAIL: one message for it, the
// file stops, and the routine is not entered again (before, it was, for ever). Run in a child
// process with a time limit, so that a routine entered for ever fails the test.
TEST_F(LineRules, AnErrorInsideTheSeverityRoutineStopsTheFile) {
  ASSERT_EQ(run("sev", "&SEVERITY &ERROR &ROUTINE oops\na\n&FOO\nnever\n&ROUTINE OOPS\nin routine\n&BAR\nnot run\n"),
            0);
  auto body = [&] {
    ::alarm(10);
    Lines got;
    std::string out = qextest::captured([&] { got = received(20); });
    auto count = [&](const std::string& what) {
      size_t n = 0;
      for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
      return n;
    };
    const bool ok = got == Lines{"a", "in routine"} && count("Unrecognized directive :  &FOO") == 1 &&
                    count("Unrecognized directive :  &BAR") == 1 &&
                    count("Stopping execution of QEX file due to ERROR condition") == 1 &&
                    core().src.filtyp == kSrcTerminal;
    std::fputs(ok ? "routine stopped\n" : out.c_str(), stderr);
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "routine stopped");
}

// A warning inside a warning routine is ignored, as warnings are by default: the routine runs
// on, entered once.
TEST_F(LineRules, AWarningInsideTheSeverityRoutineIsIgnored) {
  // A continued line cut at 1024 characters raises a warning.
  const std::string cut = "cut " + std::string(1000, 'x') + " ~\n" + std::string(100, 'y') + "\n";
  ASSERT_EQ(run("warn", "&SEVERITY &WARNING &ROUTINE w\n" + cut + "never\n&ROUTINE W\nin routine\n" + cut +
                            "routine goes on\n"),
            0);
  auto warned = [&] {
    ::alarm(10);
    Lines got;
    std::string out = qextest::captured([&] { got = received(20); });
    Lines short_lines;
    for (const std::string& l : got) short_lines.push_back(l.substr(0, 20));
    const bool ok = short_lines == Lines{"cut xxxxxxxxxxxxxxxx", "in routine", "cut xxxxxxxxxxxxxxxx", "routine goes on"};
    std::string seen;
    for (const std::string& l : short_lines) seen += "[" + l + "]";
    std::fputs(ok ? "warning ignored\n" : (out + "\n" + seen).c_str(), stderr);
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(warned(), testing::ExitedWithCode(0), "warning ignored");
}

}  // namespace
