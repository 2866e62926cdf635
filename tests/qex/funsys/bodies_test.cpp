// The library's bodies called directly: FUNCLC into its caller's field (the directives'
// conditions), the unquoting routine, the result step of the choice functions, the helper's
// binding, and [SCRATCHNAME] when every name is taken.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "evl_fixture.h"
#include "qex/evlhlp.h"
#include "qex/funadapt.h"
#include "qex/funfile.h"
#include "qex/funnum.h"
#include "qex/funterm.h"
#include "qex/tok.h"
#include "run_util.h"

namespace {

using QexBodies = evltest::EvlTest;
using evltest::expand;

TEST_F(QexBodies, ConditionsWriteIntoTheCallersField) {
  // FUNCLC is the interpreter's expression hook: the value is never cut at a field size of its
  // own; a field too small for it fails the condition.
  EXPECT_EQ(qex::core().hooks.expression, &qex::FUNCLC);
  struct Row {
    const char* expression;
    int32_t field;
    int32_t status;
    const char* value;
  };
  const Row rows[] = {
      {"0.1 + 0.2", 128, 0, "0.30000000000000004"}, {"0.1 + 0.2", 40, 0, "0.30000000000000004"},
      {"0.1 + 0.2", 19, 0, "0.30000000000000004"},  {"0.1 + 0.2", 18, -1, ""},
      {"2 > 1", 7, 0, ".TRUE."},                     {"2 < 1", 7, 0, ".FALSE."},
      {"2 < 1", 6, -1, ""},                          {"1 / 0", 32, 1, ""},
  };
  for (const Row& r : rows) {
    std::string field(static_cast<size_t>(r.field), '?');
    int32_t length = 0, status = 9;
    evltest::captured([&] {
      const std::string e = r.expression;
      qex::core().hooks.expression(Fstr(e), static_cast<int32_t>(e.size()), Fstr(field.data(), r.field), length,
                                   status);
    });
    EXPECT_EQ(status, r.status) << r.expression << " in " << r.field;
    if (status == 0) {
      EXPECT_EQ(field.substr(0, static_cast<size_t>(length)), r.value) << r.expression;
    }
  }
  // The length given limits the expression.
  std::string field(32, ' ');
  int32_t length = 0, status = 9;
  qex::FUNCLC(Fstr("1 + 2 + 40"), 5, Fstr(field.data(), 32), length, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(field.substr(0, static_cast<size_t>(length)), "3");
}

TEST_F(QexBodies, UnquotingRoutine) {
  struct Row {
    const char* text;
    const char* out;
  };
  const Row rows[] = {
      {"'it''s'", "it's"}, {"a'b c'd", "ab cd"}, {"'abc", "'abc"}, {"plain", "plain"},
      {"''", ""},          {"x 'y' 'z", "x y 'z"}, {"'a''", "'a''"}, {"'\x01'", "\x01"},
  };
  for (const Row& r : rows) {
    char out[64];
    EXPECT_EQ(qex::fununqC(r.text, out, sizeof out), 0) << r.text;
    EXPECT_STREQ(out, r.out) << r.text;
  }
  // Capacity: the unquoted text must fit.
  char small[4];
  EXPECT_EQ(qex::fununqC("'abcd'", small, sizeof small), -1);
  EXPECT_EQ(qex::fununqC("'abc'", small, sizeof small), 0);
  EXPECT_STREQ(small, "abc");
  // The routine builds in 1024 characters.
  const std::string big = "'" + std::string(1500, 'x') + "'";
  std::string out(2000, ' ');
  int32_t n = 2000, st = 0;
  qex::FUNUNQ(Fstr(big), static_cast<int32_t>(big.size()), Fstr(out.data(), 2000), n, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, 1024);
}

// A choice function of this test: its parser takes one argument, its presenter answers the
// argument's text with one level of quotes removed ("nothing": an empty pick).
int32_t parsed = 0;
void test_parse(const int32_t&, const char*, const int32_t&, const int32_t*, const int32_t& count, int32_t& status) {
  ++parsed;
  status = count == 1 ? 0 : -2;
}
void test_present(const int32_t&, const char* arguments, const int32_t&, const int32_t* lengths, const int32_t&,
                  Fstr result, int32_t& length, int32_t& status) {
  char text[256];
  const size_t n = qex::evl_UnquoteScan(std::string_view(arguments, static_cast<size_t>(lengths[0])), text, sizeof text);
  std::string_view pick(text, std::min(n, sizeof text));
  if (pick == "nothing") pick = "";
  result.set(pick);
  length = static_cast<int32_t>(pick.size());
  status = 0;
}

TEST_F(QexBodies, ChoiceFunctionsBecomeFunctionsWhenInstalled) {
  EXPECT_EQ(expand("[GETFILE x]").status, 2);
  qex::set_choice_function(59, qex::ChoiceFunction{test_parse, test_present});
  parsed = 0;
  // No terminal type: the parser runs, then the terminal check ends the call.
  evltest::Expanded e = expand("[GETFILE x]");
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(parsed, 1);
  EXPECT_NE(e.shown.find("Terminal type has not been set with the &TERMINAL directive"), std::string::npos) << e.shown;
  qex::core().ent.terminal_set = 1;
  // The result step: a pick with a blank comes back as one quoted word, a quoted one as it is.
  struct Row {
    const char* line;
    const char* expanded;
  };
  const Row rows[] = {
      {"a [GETFILE 'my file'] b", "a 'my file' b"},
      {"a [GETFILE [QUOTE 'it''s here']] b", "a 'it''s here' b"},
      {"a [GETFILE x'q''y'z] b", "a xq'yz b"},
      {"a [GETFILE 'x''q']", "a x'q"},
      {"a [GETFILE 'x''q r']", "a 'x''q r'"},
      {"a [GETFILE plain] b", "a plain b"},
      {"a [GETFILE nothing] b", "a ' ' b"},
  };
  for (const Row& r : rows) {
    e = expand(r.line);
    EXPECT_EQ(e.status, 0) << r.line << e.shown;
    EXPECT_EQ(e.line, r.expanded) << r.line;
  }
  EXPECT_EQ(expand("[GETFILE a b]").status, 2);
  qex::core().ent.terminal_set = 0;
  qex::set_choice_function(59, qex::ChoiceFunction{});
  EXPECT_NE(expand("[GETFILE x]").shown.find("Invalid function name -- GETFILE -- not found"), std::string::npos);
}

TEST_F(QexBodies, HelperBindingBuildsTheArgumentArray) {
  char a0[] = "***abc***", a1[] = "-BOTH", a2[] = "*";
  char* argv[] = {a0, a1, a2, nullptr};
  qex::ArgVector args{argv, 3};
  char result[qex::kResultMax + 1];
  int32_t length = qex::kResultMax;
  EXPECT_EQ(qex::evlhlpC(11, args, 3, result, &length), 0);
  EXPECT_STREQ(result, "abc");
  EXPECT_EQ(length, 3);
  length = qex::kResultMax;
  EXPECT_EQ(qex::evlhlpC(52, args, 1, result, &length), 1);  // [RADANG ***abc***]
  length = 2;
  char d0[] = "-YEAR";
  char* dv[] = {d0, nullptr};
  qex::ArgVector date{dv, 1};
  EXPECT_EQ(qex::evlhlpC(17, date, 1, result, &length), -1);  // four digits in two
}

TEST_F(QexBodies, MenuOptionsBeforeTheMenuIsLoaded) {
  EXPECT_NE(expand("[MENU m.menu]").shown.find("QEX ERROR - Terminal type has not been set with the &TERMINAL directive"),
            std::string::npos);
  qex::core().ent.terminal_set = 1;
  struct Row {
    const char* line;
    const char* message;
  };
  const Row rows[] = {
      {"[MENU -CLEAR]", "Argument  >> -CLEAR <<  invalid, function MENU"},  // no function menu is up
      {"[MENU m.menu -FORCE -NOCLEAR]", "Argument  >> -NOCLEAR <<  invalid, function MENU"},
      {"[MENU m.menu -PULLDOWN -FORCE -NOCLEAR]", "Argument  >> m.menu <<  invalid, function MENU"},  // not found
      {"[MENU m.menu -POSITION 1]", "Invalid number of arguments, function MENU"},
      {"[MENU m.menu -POSITION x 2]", "Argument  >> x <<  invalid, function MENU"},
      {"[MENU m.menu -POSITION 1 y]", "Argument  >> y <<  invalid, function MENU"},
      {"[MENU m.menu -BOGUS]", "Argument  >> -BOGUS <<  invalid, function MENU"},
      {"[MENU a b c d e]", "Invalid number of arguments, function MENU"},
  };
  for (const Row& r : rows) {
    const evltest::Expanded e = expand(r.line);
    EXPECT_EQ(e.status, 2) << r.line;
    EXPECT_NE(e.shown.find(r.message), std::string::npos) << r.line << "\n" << e.shown;
  }
  qex::core().ent.terminal_set = 0;
}

TEST_F(QexBodies, HeaderDateOfEncodedFiles) {
  ::setenv("ZEM_CLOCK", "20240305000500", 1);
  Ftext<128> text;
  int32_t length = 0, status = 1;
  qex::core().hooks.date_text(5, text, length, status);
  ::unsetenv("ZEM_CLOCK");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(text.c, static_cast<size_t>(length)), "05 Mar 24 00:05:00 Tuesday");
}

TEST_F(QexBodies, ScratchNamesStopWhenEveryNumberIsTaken) {
  evltest::TempDir dir("evlscr");
  const std::string prefix = (dir.path / "s").string();
  for (int i = 0; i <= 99999; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "s%05d", i);
    const int fd = ::open((dir.path / name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  char o0[] = "-PREFIX";
  std::string p = prefix;
  char* argv[] = {o0, p.data(), nullptr};
  char result[qex::kResultMax + 1];
  EXPECT_EQ(qex::funscrC(argv, 2, result, sizeof result), 98);
  // One name free again: it is found.
  ::unlink((dir.path / "s54321").c_str());
  char o2[] = "-FULL";
  char* full[] = {o0, p.data(), o2, nullptr};
  EXPECT_EQ(qex::funscrC(full, 3, result, sizeof result), 0);
  EXPECT_EQ(std::string(result), (dir.path / "s54321").string());
}

}  // namespace
