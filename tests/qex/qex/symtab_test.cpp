// Symbol tables: name classes, scopes, scratch names, deletion, lookups.
#include <gtest/gtest.h>

#include <string>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/core.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

using namespace qex;

// Passes the value's own size as the length, so the stored text does not depend on a terminator.
void set(const std::string& name, const std::string& value) {
  SYMSET(Fstr(name), Fstr(value), static_cast<int32_t>(value.size()));
}

// Value and found flag of a variable.
std::pair<std::string, int32_t> val(const std::string& name) {
  // The string is built from the returned length, not from a terminator, so values read through
  // this helper must fit in 64 bytes.
  char buf[64];
  int32_t length = 0, found = 0;
  SYMVAL(Fstr(name), Fstr(buf), length, found);
  return {std::string(buf, static_cast<size_t>(length)), found};
}

// Returns 0 when no variable has the name. The name goes to SYMFND as given, so a variable made
// through set is found only in upper case.
int32_t handle(const std::string& name) {
  int32_t h = 0;
  SYMFND(Fstr(name), h);
  return h;
}

// Counts from index 1 because handle 0 stands for no string. Tests compare counts taken before and
// after a step to see which strings it released.
int32_t strings_in_use() {
  const StringPool& p = core().pool;
  int32_t n = 0;
  for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) n += p.in_use(i) ? 1 : 0;
  return n;
}

class QexSymbolTest : public ::testing::Test {
 protected:
  // The string pool comes up before the symbol tables, whose values live in it, and SYMSCP(0) then
  // opens scope 1. The name given to MESIAM is what :PROGRAM answers later.
  void SetUp() override {
    strini();
    SYMINI();
    SYMSCP(0);
    MESIAM(Fstr("TOVRAN"));
  }
  // Runs in the reverse order of SetUp: the symbols go while the pool that holds their strings
  // still exists.
  void TearDown() override {
    SYMFRE();
    strfre();
  }
};

TEST_F(QexSymbolTest, NameClassesAndCase) {
  set("abc", "one");
  set("ABC", "two");
  set(".x", "global");
  set("x", "local");
  EXPECT_EQ(val("Abc"), std::make_pair(std::string("two"), 1)) << "abc and ABC are one local variable";
  EXPECT_EQ(val(".X"), std::make_pair(std::string("global"), 1));
  EXPECT_EQ(val("X"), std::make_pair(std::string("local"), 1));
  EXPECT_EQ(val("nothing").second, 0);
  // Four sets leave two locals, ABC and X, because the second set of ABC replaced the first. The
  // third name, .X, is counted by SYMCNG instead.
  int32_t n = 0;
  SYMCNL(n);
  EXPECT_EQ(n, 2);
  SYMCNG(n);
  EXPECT_EQ(n, 1);
  // SYMFND does no case folding.
  EXPECT_NE(handle("ABC"), 0);
  EXPECT_EQ(handle("abc"), 0);
  EXPECT_NE(handle(".X"), 0);
}

TEST_F(QexSymbolTest, SettingAgainKeepsTheHandle) {
  set("v", "first");
  int32_t h = handle("V");
  set("v", "second value");
  EXPECT_EQ(handle("V"), h);
  EXPECT_EQ(strview(h), "second value");
  // The bare table does not replace an entry: the second add returns -1 and the first handle, 5,
  // stays.
  SymbolTable t;
  EXPECT_EQ(t.add("A", 5), 0);
  EXPECT_EQ(t.add("A", 6), -1) << "an existing name is refused";
  EXPECT_EQ(t.find("A")->handle, 5);
}

TEST_F(QexSymbolTest, ProgramVariables) {
  testing::internal::CaptureStdout();
  set(":program", "x");
  set(":other", "x");
  int32_t status = 0;
  SYMDEL(Fstr(":PROGRAM"), status);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Program variable :PROGRAM is read-only\n"
            "Program variable :OTHER does not exist\n"
            "Cannot delete program symbols\n");
  EXPECT_EQ(status, -1);
  // The value is still the name from SetUp, so the refused set of "x" left no trace.
  EXPECT_EQ(val(":Program"), std::make_pair(std::string("TOVRAN"), 1));
  EXPECT_EQ(val(":OTHER").second, 0);
}

TEST_F(QexSymbolTest, ReservedVariablesAnswerWhenNoVariableExists) {
  core().sym.hooks.reserved = [](Fstr name, Fstr value, int32_t& length, int32_t& found) {
    value.set(std::string(name.trim()) + "!");
    // The name arrives folded to upper case. DSC$QNAME has 9 characters, and the added "!" makes
    // the length 10.
    length = name.lenchr() + 1;
    found = 3;  // only the lowest bit counts
  };
  EXPECT_EQ(val("dsc$qname"), std::make_pair(std::string("DSC$QNAME!"), 1));
  // Takes the hook out again so that later lookups of missing names do not reach it.
  core().sym.hooks.reserved = nullptr;
}

struct ScratchCase {
  std::string name;
  int32_t length;
  int32_t number;
};

TEST_F(QexSymbolTest, ScratchNames) {
  // Only "$$$" with five digits and a length of exactly 8 gives a number; everything else gives 0.
  // "$$$00042 " passes because the blank lies beyond the 8 characters, while the same name with
  // length 9 or 7 digits' worth of text fails. "$$$00000" also gives 0, so 0 never identifies a
  // scratch name.
  const ScratchCase cases[] = {
      {"$$$00042", 8, 42},   {"$$$99999", 8, 99999}, {"$$$00000", 8, 0}, {"$$$0042", 7, 0},
      {"$$$0004x", 8, 0},    {"$$x00042", 8, 0},     {"$$$00042", 9, 0}, {"$$$00042 ", 8, 42},
      {"$$$ 0042", 8, 0},    {"", 8, 0},
  };
  for (const ScratchCase& c : cases) {
    // Starts at -1 so that a call that leaves the number unset cannot pass for a result of 0.
    int32_t number = -1;
    SYMQSC(Fstr(c.name), c.length, number);
    EXPECT_EQ(number, c.number) << "[" << c.name << "] length " << c.length;
    EXPECT_EQ(symqscC(c.name.c_str(), c.length), c.number) << "[" << c.name << "]";
  }
  // Exactly 8 characters with no room for a terminator, hence the explicit length in the
  // comparison below.
  char name[8];
  int32_t length = 0, h = 0;
  SYMSCR(Fstr(name), length, h);
  EXPECT_EQ(std::string(name, 8), "$$$00001");
  EXPECT_EQ(length, 8);
  EXPECT_EQ(h, 1);
  char buf[34];
  symscrC(buf, sizeof buf, &length, &h);
  EXPECT_STREQ(buf, "$$$00002");
}

TEST_F(QexSymbolTest, NoScratchNameBeyondFiveDigits) {
  int32_t h = 0;
  // Takes handles 1 to 99998, so the next one is 99999, the last that fits five digits.
  for (int32_t i = 1; i < kScratchMax; ++i) strnew(h);
  char name[8];
  int32_t length = 0;
  SYMSCR(Fstr(name), length, h);
  EXPECT_EQ(h, 99999);
  EXPECT_EQ(std::string(name, 8), "$$$99999");
  SYMSCR(Fstr(name), length, h);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(std::string(name, 8), "        ");
  // The handle that could not be named went back to the pool.
  strnew(h);
  EXPECT_EQ(h, 100000);
}

TEST_F(QexSymbolTest, ScopeControl) {
  int32_t n = 0;
  SYMCSC(n);
  EXPECT_EQ(n, 1);
  set("a", "in 1");
  SYMSCP(0);
  SYMCSC(n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(val("a").second, 0) << "a new scope starts empty";
  set("b", "in 2");
  // Back to scope 1 by number: scope 2 stays, not the head's current any more.
  SYMSCP(1);
  EXPECT_EQ(val("a").first, "in 1");
  // The baseline is taken while both a and b hold a string.
  int32_t before = strings_in_use();
  SYMSCP(-2);  // scope 1 is not the head: count 0, nothing freed
  EXPECT_EQ(core().sym.scopes.size(), 2u);
  EXPECT_EQ(core().sym.current->refs, 0);
  EXPECT_EQ(strings_in_use(), before);
  SYMSCP(7);  // no such scope: nothing changes
  SYMCSC(n);
  EXPECT_EQ(n, 1);
  // Scope 2 has one reference. The -1 call makes it two, the next -2 leaves one, and the last -2
  // brings it to 0, which frees the scope and makes scope 1 current.
  SYMSCP(2);
  SYMSCP(-1);
  SYMSCP(-2);
  EXPECT_EQ(core().sym.scopes.size(), 2u) << "one reference left";
  SYMSCP(-3);
  SYMSCP(-2);
  EXPECT_EQ(core().sym.scopes.size(), 1u) << "the head scope is freed at count 0";
  // Only the string of b goes with scope 2; a belongs to scope 1.
  EXPECT_EQ(strings_in_use(), before - 1);
  SYMCSC(n);
  EXPECT_EQ(n, 1);
  SYMSCP(0);
  SYMCSC(n);
  EXPECT_EQ(n, 3) << "scope numbers are never reused";
  set(".g1", "x");
  set(".g2", "y");
  SYMSCP(-4);
  SYMCNG(n);
  EXPECT_EQ(n, 0);
}

TEST_F(QexSymbolTest, Deletion) {
  set(".g1", "1");
  set(".g2", "2");
  set(".h", "3");
  set("l1", "4");
  set("l2", "5");
  // Starts at 1 so that the 0 expected below must come from SYMDEL.
  int32_t status = 1;
  SYMDEL(Fstr(".G*"), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(val(".g1").second, 0);
  EXPECT_EQ(val(".h").second, 1);
  SYMDEL(Fstr("l1"), status);
  EXPECT_EQ(val("l1").second, 0);
  EXPECT_EQ(val("l2").second, 1);
  testing::internal::CaptureStdout();
  SYMDEL(Fstr("absent"), status);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an absent plain name is passed over";
  EXPECT_EQ(status, 0);
  // Deleting ".*" removes every global variable and releases their strings.
  int32_t before = strings_in_use();
  // Only .H is left of the globals by now, so exactly one string is released and the local L2
  // stays.
  SYMDEL(Fstr(".*"), status);
  int32_t n = 0;
  SYMCNG(n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(strings_in_use(), before - 1);
  EXPECT_EQ(val("l2").second, 1);
}

TEST_F(QexSymbolTest, TableDeleteMessages) {
  SymbolTable t;
  testing::internal::CaptureStdout();
  // The bucket is empty here, which gives the first message. The later remove finds A in the
  // bucket but no equal name, which gives the second.
  EXPECT_EQ(t.remove("A"), -1);
  t.add("A", 1);
  // "A" and "A" + char(151) share a bucket.
  std::string same_bucket = std::string("A") + static_cast<char>(151);
  // The byte sum is 65 + 151 = 216, and 216 modulo 151 is 65 again.
  EXPECT_EQ(SymbolTable::bucket(same_bucket), SymbolTable::bucket("A"));
  EXPECT_EQ(t.remove(same_bucket), -1);
  EXPECT_EQ(t.remove("A"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Nothing found to delete at this entry\n\nNo match found to delete a symbol\n\n");
}

TEST_F(QexSymbolTest, HashIsTheByteSumModulo151) {
  EXPECT_EQ(SymbolTable::bucket(""), 0);
  EXPECT_EQ(SymbolTable::bucket("A"), 65);
  EXPECT_EQ(SymbolTable::bucket("AB"), (65 + 66) % 151);
  // 255 modulo 151 is 104; a byte taken as signed would be -1 and give a negative index.
  EXPECT_EQ(SymbolTable::bucket("\xff"), 255 % 151) << "bytes count as unsigned";
}

TEST_F(QexSymbolTest, NulTerminatedSide) {
  // The length 5 cuts the text, so only "value" is stored.
  symsetC("name", "value and more", 5);
  char buf[8];
  int32_t length = 0, found = 0;
  symlsvC("NAME", buf, sizeof buf, &length, &found);
  EXPECT_STREQ(buf, "value");
  EXPECT_EQ(found, 1);
  symsetC("long", "0123456789", 10);
  // The 8-byte buffer takes 7 characters and the terminator, and length reports those 7, not the
  // 10 stored.
  symlsvC("long", buf, sizeof buf, &length, &found);
  EXPECT_STREQ(buf, "0123456");
  EXPECT_EQ(length, 7);
  EXPECT_NE(symfndC("NAME"), 0);
  EXPECT_EQ(symdelC("NAME"), 0);
  EXPECT_EQ(symfndC("NAME"), 0);
}

// A result of 0 means the name matches and 1 means it does not.
struct WildCase {
  const char* pattern;
  const char* name;
  int32_t result;
};

// The base library's wild cards, as the deletions and listings use them.
TEST(QexWildCards, MatchAndPlainWords) {
  // A star may match nothing, but a question mark needs one character, so "?B" refuses "B". "*A*B"
  // must end on B, so "XAYABC" fails, and case is ignored on both sides.
  const WildCase cases[] = {
      {"*", "ANY", 0},       {"*", "", 0},          {"A*", "ABC", 0},      {"A*", "BAC", 1},
      {".*A*", ".GAMMA", 0}, {".*A*", ".GL44", 1},  {"?B", "AB", 0},       {"?B", "B", 1},
      {"*A*B", "XAYAB", 0},  {"*A*B", "XAYABC", 1}, {"a*", "ALPHA", 0},    {"ABC", "abc", 0},
      {"AB", "ABC", 1},      {"", "", 0},           {"*.QEX", "tool.qex", 0},
  };
  for (const WildCase& c : cases) EXPECT_EQ(chrmwdC(c.pattern, c.name), c.result) << c.pattern << " " << c.name;
  // chrvwdC gives nonzero for a plain word and 0 as soon as a wild card appears in it.
  EXPECT_NE(chrvwdC("NAME"), 0);
  EXPECT_EQ(chrvwdC("NA*E"), 0);
  EXPECT_EQ(chrvwdC("NAM?"), 0);
}

}  // namespace
