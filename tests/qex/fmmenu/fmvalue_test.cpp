// Field values: validation of every plain type with good and bad texts, slider snapping, value
// initialisation before a form starts, and %variable% substitution in source texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "mobase/dte.h"
#include "qex/fmmenu.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::has;

// Each test builds its own small form in the shared store behind form(), then calls the FLD
// routines on it by field index. Because that store outlives a test, it is cleared both before and
// after, so no field leaks into the next one.
class FieldValues : public ::testing::Test {
 protected:
  void SetUp() override {
    FLDCLR(1, 1, kFormFields + 1);
    // Date texts are read and rewritten in this format, so the 1999-01-31 cases depend on it.
    // TearDown does not restore it; a test that switches format relies on the next SetUp to set it
    // back.
    MESSDF(Fstr("YMD-- "));
  }
  void TearDown() override { FLDCLR(1, 1, kFormFields + 1); }
  // Adds a field and returns its index.
  static int32_t add(int32_t kind, int32_t type, const std::string& var = "V", std::vector<int32_t> on = {}) {
    FormCommon& fc = form();
    // Fields count from 1. Index 0 must stay unused because FLDVLD and FLDSUB return a field index
    // as a positive status, where 0 means success.
    const int32_t i = ++fc.nfield;
    FormField& f = fc.field[static_cast<size_t>(i)];
    f.kind = kind;
    f.type = type;
    f.var = var;
    // Cleared first, since FLDFLG below adds one flag at a time to what is already there.
    f.flags = 0;
    for (int32_t b : on) FLDFLG(b, f.flags);
    return i;
  }
  static FormField& fld(int32_t i) { return form().field[static_cast<size_t>(i)]; }
  static int32_t make(const std::string& s) { return strmak(Fstr(s), static_cast<int32_t>(s.size())); }
  // Copied into a string of its own, so the result does not depend on the pooled text staying
  // unchanged.
  static std::string value(int32_t i) { return std::string(strview(fld(i).value)); }
  // FLDVLD on a text: status and the rewritten text.
  static std::pair<int32_t, std::string> check(int32_t field, const std::string& text, int32_t* entry = nullptr) {
    char buffer[256];
    Fstr t(buffer);
    t.set(text);
    // n goes in as the length of the text and comes back as the length of the rewritten one. 99
    // and -1 are starting marks that show when FLDVLD leaves an output untouched.
    int32_t n = static_cast<int32_t>(text.size()), st = 99, e = -1;
    FLDVLD(field, t, n, st, e);
    if (entry != nullptr) *entry = e;
    // After a failure the caller gets its own text back, so nothing is asserted about what a
    // refused text leaves in the buffer.
    return {st, st == 0 ? std::string(buffer, static_cast<size_t>(n)) : text};
  }
  // width is the room FLDSUB has for its result; a small one provokes the overflow status.
  static std::pair<int32_t, std::string> sub(int32_t field, const std::string& source, int32_t width = 256) {
    std::string out(static_cast<size_t>(width), ' ');
    int32_t n = 0, st = 99;
    FLDSUB(field, Fstr(source), Fstr(out.data(), width), n, st);
    return {st, out.substr(0, static_cast<size_t>(n))};
  }
  menutest::Interpreter interpreter;
};

struct Case {
  int32_t type;
  const char* text;
  int32_t status;
  const char* result;  // the normalised text when valid
};

TEST_F(FieldValues, EachPlainTypeAgainstGoodAndBadTexts) {
  // Numbers come back exactly as typed, even with a leading blank as in " -7", while every
  // accepted logical spelling is turned into .TRUE. or .FALSE. An empty integer passes because
  // these fields carry no flags.
  const Case cases[] = {
      {kTypeInteger, "42", 0, "42"},
      {kTypeInteger, " -7", 0, " -7"},
      {kTypeInteger, "4.5", -1, ""},
      {kTypeInteger, "abc", -1, ""},
      {kTypeInteger, "", 0, ""},
      {kTypeReal, "2.5E3", 0, "2.5E3"},
      {kTypeReal, ".5", 0, ".5"},
      {kTypeReal, "1..2", -1, ""},
      {kTypeReal, "1 2", -1, ""},
      {kTypeDate, "1999-01-31", 0, "1999-01-31"},
      {kTypeDate, "1999-02-30", -1, ""},
      {kTypeDate, "yesterday", -1, ""},
      {kTypeCharacter, "any text at all", 0, "any text at all"},
      {kTypeLogical, "y", 0, ".TRUE."},
      {kTypeLogical, "ok", 0, ".TRUE."},
      {kTypeLogical, "OK", 0, ".TRUE."},
      {kTypeLogical, ".t", 0, ".TRUE."},
      {kTypeLogical, ".", 0, ".TRUE."},
      {kTypeLogical, "n", 0, ".FALSE."},
      {kTypeLogical, ".F", 0, ".FALSE."},
      {kTypeLogical, "quit", 0, ".FALSE."},
      {kTypeLogical, "YESX", -1, ""},
      {kTypeLogical, "maybe", -1, ""},
      {kTypeLogical, "yyyyyyyyyyyyyyyyyyyyy", -1, ""},
      {kTypeXY, "1.5 2", 0, "1.5 2"},
      {kTypeXY, "1.5,2", 0, "1.5,2"},
      {kTypeXY, "1.5", -1, ""},
      {kTypeXY, "1 2 3", -1, ""},
      {kTypeXY, "a 2", -1, ""},
  };
  for (const Case& c : cases) {
    // Starts every row on an empty form, so a row cannot be affected by the fields of earlier
    // ones.
    FLDCLR(1, 1, kFormFields + 1);
    const int32_t f = add(kFieldInput, c.type);
    const auto [st, out] = check(f, c.text);
    EXPECT_EQ(st, c.status) << value_type_name(c.type) << " '" << c.text << "'";
    // Refused rows hold "" as a placeholder, whereas check returns the original text for them, so
    // only accepted rows are compared.
    if (c.status == 0) {
      EXPECT_EQ(out, c.result) << value_type_name(c.type) << " '" << c.text << "'";
    }
  }
}

TEST_F(FieldValues, DatesAreRewrittenInTheCurrentFormat) {
  MESSDF(Fstr("DMY-2A"));
  const int32_t f = add(kFieldInput, kTypeDate);
  EXPECT_EQ(check(f, "31-jan-99"), std::make_pair(0, std::string("31-JAN-99")));
  // The rewritten 31-JAN-99 takes 9 characters, so a size of 5 cannot hold it.
  fld(f).size = 5;
  EXPECT_EQ(check(f, "31-jan-99").first, -1) << "the rewritten date must fit the field's size";
}

TEST_F(FieldValues, RangeBoundsStarHashAndBlank) {
  const int32_t i = add(kFieldInput, kTypeInteger, "N", {kFlagRange});
  fld(i).low = 1;
  fld(i).high = 10;
  const int32_t r = add(kFieldInput, kTypeReal, "R", {kFlagRange, kFlagStar});
  fld(r).low = -0.5;
  fld(r).high = 0.5;
  const int32_t s = add(kFieldSlider, kTypeInteger, "S", {kFlagRange});
  fld(s).high = 100;
  // Status -1 means the text is malformed for the type, -3 that it is a good number outside the
  // bounds. Both bounds are inclusive: 1 and 10 pass, 0 and 11 give -3. A blank passes in the
  // input field but not in the slider, and "*" passes only where kFlagStar is set.
  const struct {
    int32_t field;
    const char* text;
    int32_t status;
  } cases[] = {
      {i, "1", 0},  {i, "10", 0},    {i, "11", -3},  {i, "0", -3},  {i, "ten", -1}, {i, "", 0},
      {i, "*", -1}, {r, "-0.5", 0},  {r, "0.51", -3}, {r, "x.5", -1}, {r, "*", 0},  {s, "", -1},
      {s, "50", 0}, {s, "101", -3},
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.field, c.text).first, c.status) << c.field << " '" << c.text << "'";
  // "#" needs its own flag.
  FLDFLG(kFlagHash, fld(i).flags);
  // "#" is accepted although the field still has its range of 1 to 10, so the bounds are not
  // applied to it.
  EXPECT_EQ(check(i, "#").first, 0);
}

TEST_F(FieldValues, ChoiceCheckboxAndListTypes) {
  FormCommon& fc = form();
  const int32_t c = add(kFieldChoice, 0, "BG");
  // A choice field owns a run of the form's shared choice table: first_choice is where it starts
  // and choices how many entries it has.
  fld(c).first_choice = 1;
  fld(c).choices = 2;
  fc.nchoice = 2;
  fc.choice[1].value = make("NODATA");
  fc.choice[2].value = make("ZERO");
  int32_t entry = 0;
  EXPECT_EQ(check(c, "ZERO", &entry).first, 0);
  // The matching entry is reported as well as the status; ZERO is the second of the two.
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(check(c, "zero").first, -1) << "choice values match exactly";
  EXPECT_EQ(check(c, "").first, 0) << "a blank choice is refused only by a list of value type CHOICE";
  const int32_t typed = add(kFieldInput, -1, "T");
  EXPECT_EQ(check(typed, "").first, -1);

  const int32_t b = add(kFieldCheckbox, 0, "CB");
  EXPECT_EQ(check(b, ".true."), std::make_pair(0, std::string(".TRUE.")));
  EXPECT_EQ(check(b, "YES").first, -1);

  const int32_t d = add(kFieldInput, -12, "DB");
  fld(d).source = make("-TABLES");
  EXPECT_EQ(check(d, "any text, even 'quoted'").first, 0) << "database texts are not matched";

  // A list source naming an empty field: that field is to be filled first.
  const int32_t dir = add(kFieldInput, kTypeCharacter, "DIR");
  const int32_t file = add(kFieldInput, -6, "FILE");
  fld(file).source = make("%DIR%/*");
  // A positive status is the index of the field that must be filled before this list can be built,
  // here DIR.
  EXPECT_EQ(check(file, "a.dat").first, dir);
  fld(file).source = make("%DIR /*");
  // The reference lacks its closing %, so the source cannot be substituted. FLDVLD answers -2 and
  // a message is shown.
  EXPECT_EQ(captured([&] { EXPECT_EQ(check(file, "a.dat").first, -2); }).empty(), false);

  // The one call point of the list types: installed, it sees the substituted source.
  fld(file).source = make("%DIR%/*");
  fld(dir).value = make("/data/in");
  std::string seen;
  // Static, so that the lambda can reach it without a capture. It is assigned separately below
  // because the string it points to is new on every run.
  static std::string* seen_p;
  seen_p = &seen;
  form_list_check() = [](int32_t, int32_t, std::string_view source, std::string& text, int32_t& e) {
    *seen_p = std::string(source);
    e = 3;
    return text == "a.dat" ? 0 : -1;
  };
  EXPECT_EQ(check(file, "a.dat", &entry).first, 0);
  EXPECT_EQ(entry, 3);
  EXPECT_EQ(seen, "'/data/in'/*");
  EXPECT_EQ(check(file, "b.dat").first, -1);
  // The hook is shared by the whole program and its lambda writes through a pointer to a local
  // string, so it must be removed before this test returns.
  form_list_check() = nullptr;
}

TEST_F(FieldValues, SnapToStepAndRange) {
  const int32_t s = add(kFieldSlider, kTypeReal, "S", {kFlagRange, kFlagStep});
  fld(s).low = 0;
  fld(s).high = 10;
  fld(s).step = 2;
  // With a step of 2, 7.3 is 3.65 steps, rounded to 4, giving 8; 5 is 2.5 steps, rounded up to 3,
  // giving 6. Values beyond a bound, such as 12 and -3, end on that bound.
  const struct {
    double in;
    int32_t decimals;
    const char* out;
  } cases[] = {
      {7.3, 0, "8"}, {10, 0, "10"}, {12, 0, "10"}, {-3, 0, "0"}, {5, 0, "6"},  // halves away from zero
      {3, 1, "4.0"}, {0, 2, "0.00"},
  };
  for (const auto& c : cases) {
    // For a slider, choices holds the number of decimals to write, not a count of choice entries.
    fld(s).choices = c.decimals;
    char buffer[32];
    int32_t n = 0;
    FLDSNP(s, c.in, Fstr(buffer), n);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.out) << c.in;
  }
  // A high bound off the step grid is kept as it stands.
  fld(s).high = 9;
  // The loop ended with two decimals, which would turn the expected "9" into "9.00".
  fld(s).choices = 0;
  char buffer[32];
  int32_t n = 0;
  // 9 is 4.5 steps, which would round to 10; the high bound brings it back to 9.
  FLDSNP(s, 9, Fstr(buffer), n);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "9");
}

TEST_F(FieldValues, InitialValuesSetFlagsAndSharedVariables) {
  FormCommon& fc = form();
  const int32_t in = add(kFieldInput, kTypeLogical, "L", {kFlagInitial});
  fld(in).initial = make("y");
  // Has the same variable as the field above and no initial value of its own, so whatever it shows
  // must have been copied.
  const int32_t mirror = add(kFieldDisplay, 0, "L");
  const int32_t req = add(kFieldInput, kTypeInteger, "N", {kFlagRequired, kFlagInitial});
  fld(req).initial = make("twelve");
  const int32_t ch = add(kFieldChoice, 0, "BG");
  fld(ch).first_choice = 1;
  fld(ch).choices = 1;
  fc.nchoice = 1;
  fc.choice[1].value = make("NODATA");
  const int32_t sb = add(kFieldSetButton, 0, "K", {kFlagInitial});
  // Has no initial value, and a slider refuses a blank, so it has to fall back to its low bound.
  const int32_t sl = add(kFieldSlider, kTypeInteger, "S", {kFlagRange});
  fld(sl).low = 3;
  fld(sl).high = 9;

  FLDINI(1);
  EXPECT_EQ(value(in), ".TRUE.") << "stored in its normalised form";
  EXPECT_EQ(value(mirror), ".TRUE.") << "copied to the other fields of the variable";
  EXPECT_EQ(value(req), " ") << "an invalid initial value becomes one blank";
  EXPECT_EQ(value(ch), "NODATA") << "a choice field starts at its first choice";
  EXPECT_EQ(value(sl), "3") << "an invalid slider value becomes the low bound";
  // The set mark follows the outcome: the rejected "twelve" leaves its required field unset, while
  // the valid initial, the default choice and the initially chosen button count as set.
  const struct {
    int32_t field, set;
  } sets[] = {{in, 1}, {req, 0}, {ch, 1}, {sb, 1}};
  for (const auto& c : sets) EXPECT_EQ(fld(c.field).set, c.set) << c.field;

  // Without full, a field the user set keeps its value.
  strput(fld(in).value, Fstr("n"), 1);
  fld(in).set = 1;
  FLDINI(0);
  EXPECT_EQ(value(in), "n");
  // Once the mark is gone, the same call applies the initial "y" again and replaces the "n".
  fld(in).set = 0;
  FLDINI(0);
  EXPECT_EQ(value(in), ".TRUE.");
}

TEST_F(FieldValues, SubstitutionQuotesEachValueAsOneToken) {
  const int32_t dir = add(kFieldInput, kTypeCharacter, "DIR");
  fld(dir).value = make("/data/my maps -QIRO");
  const int32_t ext = add(kFieldSetButton, 0, "EXT");
  fld(ext).initial = make("dat");
  const int32_t ext2 = add(kFieldSetButton, 0, "EXT");
  fld(ext2).initial = make("txt");
  // Two buttons share the variable EXT; the one that is set supplies the value, hence 'txt' and
  // not 'dat'.
  fld(ext2).set = 1;
  const int32_t served = add(kFieldInput, -6, "F");
  // No field is named WS, so this reference has to be resolved from the interpreter's symbols.
  symsetC("WS", "o'brien", 7);
  // Every value is quoted as it is inserted, so its blanks and "-QIRO" cannot be read as separate
  // arguments. Inside quotes already present in the source no second pair is added, an apostrophe
  // in a value is doubled, and %ext% finds EXT in spite of its case.
  const struct {
    const char* source;
    int32_t status;
    const char* out;
  } cases[] = {
      {"-DIR %DIR% -SORT", 0, "-DIR '/data/my maps -QIRO' -SORT"},
      {"%ext%%ext%", 0, "'txt''txt'"},
      {"'%DIR%/x'", 0, "'/data/my maps -QIRO/x'"},
      {"%WS%", 0, "'o''brien'"},
      {"no references", 0, "no references"},
  };
  for (const auto& c : cases) EXPECT_EQ(sub(served, c.source), std::make_pair(c.status, std::string(c.out))) << c.source;
}

TEST_F(FieldValues, SubstitutionFailures) {
  const int32_t empty = add(kFieldInput, kTypeCharacter, "E");
  const int32_t served = add(kFieldInput, -6, "F");
  const int32_t choice_input = add(kFieldInput, -1, "C");
  fld(add(kFieldInput, kTypeCharacter, "LONG")).value = make(std::string(40, 'x'));
  // The same empty reference gives two results: the list field gets the index of the field to
  // fill, while the field of type -1 gets 0 and carries on.
  const struct {
    int32_t field;
    const char* source;
    int32_t status;
    const char* message;
  } cases[] = {
      {served, "a %E% b", empty, ""},
      {choice_input, "a %E% b", 0, ""},
      {served, "%NOSUCH%", -4, "Variable NOSUCH undefined"},
      {served, "%A B%", -2, "Blanks between variable delimiters"},
      {served, "50%", -3, "Unmatched variable delimiter"},
      {served, "%LONG%", -1, "Variable LONG value too large"},
  };
  for (const auto& c : cases) {
    int32_t st = 99;
    // The result has room for 20 characters, so the 40 characters of LONG cannot fit, while the
    // other sources stay well below that limit.
    const std::string out = captured([&] { st = sub(c.field, c.source, 20).first; });
    EXPECT_EQ(st, c.status) << c.source;
    EXPECT_TRUE(has(out, c.message)) << c.source << ": " << out;
  }
}

}  // namespace
