// The expression engine on its own: a table of expressions with their type and value or their
// translation or evaluation failure; item names of a QIRO table; the store of handles.
#include "mofeat/expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "mofeat/qiro.h"
#include "workspace.h"

namespace {

using namespace mofeat;

// Translates expression texts to handles, evaluates them and checks the type, value, status and
// printed message. Most cases go through run(), which does the whole cycle of translation,
// evaluation and release and returns an Outcome. The handle test calls the engine directly because
// it has to keep handles in use. The last test opens a QIRO table, so that item names resolve
// against its definitions and take their values from a record in memory.
struct Outcome {
  // Evaluation overwrites the translation's status, so 0 means that each step that ran succeeded.
  int32_t status = 0;  // of the translation, then of the evaluation
  int32_t type = 0;
  double value = 0;
  std::string shown;
};

// A table of -1 means that no item names are known, and the null record suits expressions that
// name none. Stdout is captured around the whole cycle, so shown holds the messages of both steps.
Outcome run(const std::string& text, int32_t table = -1, const int32_t* record = nullptr) {
  Outcome o;
  testing::internal::CaptureStdout();
  int32_t handle = 0;
  INFTRN(table, Fstr(text), handle, o.type, o.status);
  // Character expressions are left out because INFEVL refuses them with -2, which would hide a
  // good translation.
  if (o.status == 0 && o.type != kExprCharacter) INFEVL(handle, record, o.value, o.status);
  // The store has only kExprHandles places, so a handle kept here would in time make later
  // translations fail.
  if (handle != 0) INFCLE(handle);
  o.shown = testing::internal::GetCapturedStdout();
  return o;
}

constexpr int32_t kFails = -1;  // the translation or the evaluation fails

TEST(MofeatExpression, TableOfExpressions) {
  struct Row {
    const char* text;
    int32_t type;     // kFails when it fails
    double value;     // numbers and truth values (1, 0); not used for character ones
    const char* message;  // of a failure
  };
  // Where grouping matters, the values tell the readings apart: 10 - 4 - 3 is 3 from the left but
  // 9 from the right, and .TRUE. OR .FALSE. AND .FALSE. is 1 only if AND is taken first.
  // Comparisons do not chain, so 1 < 2 < 3 fails at the second sign. Numbers are read as far as
  // they go: 1.2.3 gives 1.2 and then stops at .3.
  const Row rows[] = {
      {"1 + 2", kExprNumeric, 3, ""},
      {"2 > 1", kExprLogical, 1, ""},
      {"1 > 2", kExprLogical, 0, ""},
      {".true.", kExprLogical, 1, ""},
      {".False.", kExprLogical, 0, ""},
      {"'a' = 'a'", kExprLogical, 1, ""},
      {"'a' = 'a   '", kExprLogical, 1, ""},  // texts compare blank-padded
      {"'ab' < 'b'", kExprLogical, 1, ""},
      {"'it''s' = 'it''s'", kExprLogical, 1, ""},
      {"NOT (1 > 2)", kExprLogical, 1, ""},
      {"not not .true.", kExprLogical, 1, ""},
      {"1 < 2 AND 2 < 3 OR .FALSE.", kExprLogical, 1, ""},
      {".TRUE. OR .FALSE. AND .FALSE.", kExprLogical, 1, ""},  // AND binds tighter
      {"(.TRUE. OR .FALSE.) AND .FALSE.", kExprLogical, 0, ""},
      {"1 EQ 1", kExprLogical, 1, ""},
      {"1 ne 1", kExprLogical, 0, ""},
      {"2 GE 2 AND 2 LE 2 AND 1 LT 2 AND 2 GT 1", kExprLogical, 1, ""},
      {"1 <> 2", kExprLogical, 1, ""},
      {"1 >= 2", kExprLogical, 0, ""},
      {"1 <= 2", kExprLogical, 1, ""},
      {".TRUE. = .TRUE.", kExprLogical, 1, ""},
      {".TRUE. <> .FALSE.", kExprLogical, 1, ""},
      {"'a'", kExprCharacter, 0, ""},
      {"-3 * -2", kExprNumeric, 6, ""},
      {"- - 3", kExprNumeric, 3, ""},
      {"+4", kExprNumeric, 4, ""},
      {"2 * 3 + 4", kExprNumeric, 10, ""},
      {"2 * (3 + 4)", kExprNumeric, 14, ""},
      {"10 - 4 - 3", kExprNumeric, 3, ""},  // left to right
      {"12 / 4 / 3", kExprNumeric, 1, ""},
      {"1.5E2", kExprNumeric, 150, ""},
      {"1.5d2", kExprNumeric, 150, ""},
      {"2.5e-1", kExprNumeric, 0.25, ""},
      {".5", kExprNumeric, 0.5, ""},
      {"7.", kExprNumeric, 7, ""},
      {"1e999 > 1", kFails, 0, "Numeric overflow in expression"},
      {"1e308 * 10", kFails, 0, "Numeric overflow in expression"},
      {"1 / 0", kFails, 0, "Division by zero in expression"},
      {"1 / (2 - 2)", kFails, 0, "Division by zero in expression"},
      {"hello world", kFails, 0, "Unknown name hello in expression"},
      {"hello", kFails, 0, "Unknown name hello in expression"},
      {"1 + ", kFails, 0, "Syntax error in expression at <end of expression>"},
      {"", kFails, 0, "Syntax error in expression at <end of expression>"},
      {"(1 + 2", kFails, 0, "Syntax error in expression at <end of expression>"},
      {"1 + 2)", kFails, 0, "Syntax error in expression at )"},
      {"1 2", kFails, 0, "Syntax error in expression at 2"},
      {"1 < 2 < 3", kFails, 0, "Syntax error in expression at <"},
      {"'abc", kFails, 0, "Unclosed quoted string in expression"},
      {"\"a\"", kFails, 0, "Syntax error in expression at \""},
      {"1 + 'a'", kFails, 0, "Operand types do not match in expression at +"},
      {"'a' = 1", kFails, 0, "Operand types do not match in expression at ="},
      {".TRUE. > .FALSE.", kFails, 0, "Operand types do not match in expression at >"},
      {"NOT 1", kFails, 0, "Operand types do not match in expression at NOT"},
      {"1 AND 2", kFails, 0, "Operand types do not match in expression at AND"},
      {"-'a'", kFails, 0, "Operand types do not match in expression at -"},
      {"1E", kFails, 0, "Syntax error in expression at E"},
      {"1.2.3", kFails, 0, "Syntax error in expression at .3"},
  };
  for (const Row& r : rows) {
    const Outcome o = run(r.text);
    if (r.type == kFails) {
      EXPECT_EQ(o.status, -1) << r.text;
      // The comparison is exact, so a failure must print one message and nothing more, even when
      // the text has several faults.
      EXPECT_EQ(o.shown, std::string(r.message) + "\n") << r.text;
      continue;
    }
    EXPECT_EQ(o.status, 0) << r.text << ": " << o.shown;
    EXPECT_EQ(o.type, r.type) << r.text;
    if (r.type != kExprCharacter) {
      EXPECT_DOUBLE_EQ(o.value, r.value) << r.text;
    }
    EXPECT_EQ(o.shown, "") << r.text;
  }
}

TEST(MofeatExpression, SilencedEngine) {
  // Silencing stops the messages of both translation and evaluation, but the status still reports
  // the failure.
  INFGAG(1);
  Outcome o = run("hello world");
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.shown, "");
  o = run("1 / 0");
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.shown, "");
  // The setting lasts from call to call, so it must be put back or later tests that compare
  // messages would find them empty.
  INFGAG(0);
  EXPECT_NE(run("hello").shown, "");
}

TEST(MofeatExpression, HandlesAndTheirLimits) {
  // Every handle in use: the next translation has none; a released one is given out again.
  std::vector<int32_t> held;
  for (int32_t i = 0; i < kExprHandles; ++i) {
    int32_t h = 0, type = 0, st = 1;
    INFTRN(-1, Fstr("1"), h, type, st);
    ASSERT_EQ(st, 0);
    held.push_back(h);
  }
  int32_t h = 0, type = 0, st = 0;
  // A full store answers -2, which sets it apart from the -1 of a faulty expression.
  INFTRN(-1, Fstr("1"), h, type, st);
  EXPECT_EQ(st, -2);
  INFCLE(held[5]);
  INFTRN(-1, Fstr("2 + 2"), h, type, st);
  EXPECT_EQ(st, 0);
  // Only one place is free at this moment, so the new handle must be the one just released.
  EXPECT_EQ(h, held[5]);
  double v = 0;
  // A null record is accepted here because 2 + 2 names no items.
  INFEVL(h, nullptr, v, st);
  EXPECT_EQ(v, 4);
  // h equals held[5], so this loop releases it too, and the next evaluation meets a released
  // handle.
  for (int32_t k : held) INFCLE(k);
  // Released, out of range and character handles do not evaluate.
  INFEVL(h, nullptr, v, st);
  EXPECT_EQ(st, -2);
  INFEVL(0, nullptr, v, st);
  EXPECT_EQ(st, -2);
  INFEVL(kExprHandles + 1, nullptr, v, st);
  EXPECT_EQ(st, -2);
  INFCLE(-3);  // passed over
  INFTRN(-1, Fstr("'x'"), h, type, st);
  INFEVL(h, nullptr, v, st);
  EXPECT_EQ(st, -2);
  INFCLE(h);
  // A table handle that is not open.
  INFTRN(57, Fstr("1"), h, type, st);
  EXPECT_EQ(st, -2);
}

TEST(MofeatExpression, ComplexTextsFailCleanly) {
  // Deep nesting and long texts are refused with a message, never overrun anything.
  const std::string deep = std::string(500, '(') + "1" + std::string(500, ')');
  Outcome o = run(deep);
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.shown, "Expression too complex\n");
  // Signs nest just as parentheses do: each minus waits for its operand, so 300 of them are
  // refused too.
  o = run(std::string(300, '-') + "1");
  EXPECT_EQ(o.status, -1);
  std::string sum = "1";
  // The text grows to 2001 characters but is evaluated from left to right without nesting, so it
  // must still give 1 + 1000 = 1001.
  for (int i = 0; i < 1000; ++i) sum += "+1";
  o = run(sum);
  EXPECT_EQ(o.status, 0) << o.shown;
  EXPECT_EQ(o.value, 1001);
  // Joining the two texts makes an 11 in the middle, which is still valid syntax. At 4002
  // characters only the length can be the reason for the refusal.
  o = run(sum + sum);
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.shown, "Expression too long\n");
  // Right-nested sums keep values waiting at every level.
  std::string right;
  // The text has 901 characters, far fewer than the sum accepted above, so length plays no part.
  // Its operand types would clash as well once the inner groups close, but the depth limit is met
  // on the way in and reported first.
  for (int i = 0; i < 90; ++i) right += "1 = 1 + (";
  right += "1" + std::string(90, ')');
  o = run(right);
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.shown, "Expression too complex\n");
}

// Gives the table test a workspace directory. It is a suite of its own because googletest wants
// one fixture class for all tests of a suite, and the others use none.
class ExprTable : public Workspace {};

TEST_F(ExprTable, ItemNamesOfAnOpenTable) {
  // The second number of each definition is the item's size in bytes, 4, 10 and 4; the records
  // packed below must match these sizes and the order in which the items are added.
  const std::vector<int32_t> area = {6, 4, 12, 3, 4, 0, -1, -1, -1, -1, 0};
  const std::vector<int32_t> name = {2, 10, 10, -1, 4, 0, -1, -1, -1, -1, 0};
  const std::vector<int32_t> id = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
  const std::string dir = at("qiro");
  int32_t h = 0, st = 1;
  INFDEF(Fstr("t"), Fstr(dir), Fstr("ZEM"), 0, h, st);
  ASSERT_EQ(st, 0);
  INFADI(h, Fstr("AREA"), Fstr(""), Fstr(""), area.data(), kAddLast, st);
  INFADI(h, Fstr("NAME"), Fstr(""), Fstr(""), name.data(), kAddLast, st);
  INFADI(h, Fstr("COVER-ID"), Fstr(""), Fstr(""), id.data(), kAddLast, st);
  ASSERT_EQ(st, 0);
  // A record: AREA (4 bytes), NAME (10), COVER-ID (4).
  auto words = [](float a, const char* n, int32_t i) {
    // Five words give 20 bytes for a record of 18. The number at offset 14 is not on a word
    // boundary, so it is copied by bytes.
    std::vector<int32_t> w(5, 0);
    char* p = reinterpret_cast<char*>(w.data());
    std::memcpy(p, &a, 4);
    // Names are padded with blanks to the full 10 bytes. A longer name would run into the number
    // that follows.
    std::memset(p + 4, ' ', 10);
    std::memcpy(p + 4, n, std::strlen(n));
    std::memcpy(p + 14, &i, 4);
    return w;
  };
  const auto oak = words(2.5f, "Oak", 7), elm = words(0.5f, "Elm tree", 8);
  INFPUT(h, 1, oak.data(), st);
  INFPUT(h, 2, elm.data(), st);
  // The table is closed after writing and opened again by name, so the names are looked up in the
  // stored definitions.
  INFCLS(h);
  int32_t n = 0, len = 0;
  VIVIRU(Fstr("t"), Fstr(dir), Fstr("ZEM"), 1, h, n, len, st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(n, 2);
  struct Row {
    const char* text;
    double oak, elm;
  };
  // With AREA 2.5 and 0.5, area * 2 gives 5 and 1, which also shows that case is ignored in item
  // names. COVER-ID-1 must take the longest matching name first: 7 - 1 = 6 and 8 - 1 = 7.
  const Row rows[] = {
      {"AREA > 1 AND NAME = 'Oak'", 1, 0},
      {"area * 2", 5, 1},
      {"NAME = 'Elm tree'", 0, 1},
      {"NAME < 'F'", 0, 1},
      {"COVER-ID + 1", 8, 9},  // the longest name the table holds
      {"COVER-ID-1", 6, 7},    // a name, then the minus of a number
      {"cover-id = 7 OR area < 1", 1, 1},
  };
  for (const Row& r : rows) {
    // The open table supplies only the definitions; the values come from the record passed in, so
    // one table serves both rows.
    Outcome o = run(r.text, h, oak.data());
    EXPECT_EQ(o.status, 0) << r.text << ": " << o.shown;
    EXPECT_DOUBLE_EQ(o.value, r.oak) << r.text;
    o = run(r.text, h, elm.data());
    EXPECT_DOUBLE_EQ(o.value, r.elm) << r.text;
  }
  Outcome o = run("NAME", h, oak.data());
  EXPECT_EQ(o.type, kExprCharacter);
  o = run("NAME + 1", h, oak.data());
  EXPECT_EQ(o.status, -1);
  // COVER is only the beginning of an item name, and a partial match must not be taken for
  // COVER-ID.
  o = run("COVER - 1", h, oak.data());
  EXPECT_EQ(o.shown, "Unknown name COVER in expression\n");
  // An expression that names items needs a record.
  int32_t e = 0, type = 0;
  INFTRN(h, Fstr("AREA"), e, type, st);
  double v = 0;
  INFEVL(e, nullptr, v, st);
  EXPECT_EQ(st, -2);
  INFCLE(e);
  // Without the table the names are bare words.
  EXPECT_EQ(run("AREA > 1").shown, "Unknown name AREA in expression\n");
  INFCLS(h);
}

}  // namespace
