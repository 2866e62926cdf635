// Start-up of a command with a macro interpreter: the slots it fills, the directive and
// function names, and the interpreter blocks' initial states.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "aexit/aexit.h"
#include "clisys/clisys.h"
#include "dbgateway/client.h"
#include "dgsys/dgsys.h"
#include "driver/driver.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mofeat/feat.h"
#include "qex/aenter.h"
#include "qex/blocks.h"
#include "qex/core.h"
#include "qex/entry.h"
#include "qex/envfile.h"
#include "qex/prjrpt.h"
#include "qex/reserved.h"
#include "qex/services.h"
#include "qex/smgsys.h"
#include "qex/iac.h"
#include "qex/names.h"

namespace {

// GoogleTest runs SetUp once, before the first test, so AENTER fills the slots and blocks a single
// time. The tests below share that one global state and don't reset it between them; a test that
// changed a slot or a block would alter what later ones see.
struct Startup : ::testing::Environment {
  void SetUp() override { AENTER(); }
};
// The initializer registers the environment while globals are being set up, ahead of the test run.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const startup = ::testing::AddGlobalTestEnvironment(new Startup);

// The tables hold fixed-width names, so the length is passed in and no terminating null is looked
// for; padding blanks stay in the result.
std::string field(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }
// Drops trailing blanks only; a field of nothing but blanks gives "", which is how the tests
// recognise an empty entry.
std::string trimmed(const char* p, int n) {
  std::string s = field(p, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The interpreter's routines that exist are registered, the interpreter slots still to come
// (the hand-over and the display-class dispatch) stay empty, and every command slot is filled.
TEST(QexAenter, BaseSlots) {
  struct Filled {
    int32_t slot;
    SlotRoutine routine;
  };
  // Rows are found by slot number, so their order is free. QEXINT and QEXLOG are cast to their
  // slot's function type, which fixes the signature being compared.
  const Filled filled[] = {
      {16, slot_routine(&qex::RDLINE)},  {17, slot_routine(&qex::QEXPRM)},   {18, slot_routine(&qex::QEXSTU)},
      {19, slot_routine(&qex::QEXLIN)},  {20, slot_routine(&qex::QEXATL)},   {21, slot_routine(&qex::QEXCHK)},
      {22, slot_routine(&qex::QEXTTD)},  {23, slot_routine(&qex::QEXTTX)},   {24, slot_routine(&qex::QEXNTT)},
      {25, slot_routine(&qex::QEXQIT)},  {26, slot_routine(&qex::QEXINI)},   {27, slot_routine(&qex::QEXPRG)},
      {28, slot_routine(&qex::QEXGPR)},  {29, slot_routine(&qex::QEXLAT)},   {30, slot_routine(&qex::QEXSPR)},
      {31, slot_routine(&qex::QEXRPR)},  {32, slot_routine(&qex::QEXEOF)},   {33, slot_routine(&qex::SRCFNS)},
      {34, slot_routine(&qex::THRID)},   {35, slot_routine(&qex::QEXCHS)},
      {36, slot_routine(&qex::QEXSND)},  {37, slot_routine(&qex::QEXRCV)},   {38, slot_routine(&qex::RPTPRS)},
      {39, slot_routine(&qex::QEXRST)},  {40, slot_routine(&qex::QEXMON)},   {41, slot_routine(&qex::QEXMOF)},
      {43, slot_routine(&qex::SMGFIL)},  {44, slot_routine(&qex::SMGTXT)},   {45, slot_routine(&qex::SMGTXE)},
      {46, slot_routine(&qex::SMGWEE)},  {47, slot_routine(&qex::SMGBIG)},   {48, slot_routine(&qex::SMGTXI)},
      {49, slot_routine(&qex::VALSMG)},  {50, slot_routine(&qex::SMGCHK)},
      {57, slot_routine(&qex::SMGHIH)},  {58, slot_routine(&qex::SMGLOW)},
      {51, slot_routine(&qex::QEXEND)},  {52, slot_routine(&qex::QEXTTY)},
      {53, slot_routine(static_cast<QEXINT_fn*>(&qex::QEXINT))},
      {54, slot_routine(static_cast<QEXLOG_fn*>(&qex::QEXLOG))},
      {55, slot_routine(&qex::FUNQRY)},  {56, slot_routine(&qex::QEXDPR)},   {59, slot_routine(&qex::QEXFIL)},
      {60, slot_routine(&qex::lstgetC)}, {61, slot_routine(&qex::LSTCLR)},   {62, slot_routine(&qex::qexwaitC)},
      {64, slot_routine(&qex::QEXWEC)},  {65, slot_routine(&AEXIT)},         {66, slot_routine(&PUMPTIMER_F)},
      {73, slot_routine(&qex::QIACOPEN)}, {74, slot_routine(&qex::MOSRVR_DISCONNECT)},
      {75, slot_routine(&GetXKeyStroke)}, {77, slot_routine(&qex::RDLINE2)},
      {78, slot_routine(&CsaCheckForCallback)}, {79, slot_routine(&CLILST)},
  };
  // A slot without a row is expected to be null: 1 to 15, 63, 67 to 72 and 76 among them.
  // Registering a routine in one of these needs a new row above, or the test fails.
  for (int32_t s = 1; s < kBaseSlots; ++s) {
    SCOPED_TRACE(s);
    // Slot 42 holds an adapter that drops the answer of qex::SMGRST.
    if (s == 42) {
      // The adapter has no name to compare with, so only its presence is checked.
      EXPECT_NE(BASE_Slot(s), nullptr);
      continue;
    }
    SlotRoutine expected = nullptr;
    for (const Filled& f : filled)
      if (f.slot == s) expected = f.routine;
    EXPECT_EQ(BASE_Slot(s), expected);
  }
  // Presence alone is checked here, so two routines swapped between slots would go unnoticed.
  for (int32_t s = 1; s <= 64; ++s) EXPECT_NE(FEAT_Slot(s), nullptr) << s;
  EXPECT_EQ(QIACOPEN(), 0);
  EXPECT_EQ(MOSRVR_DISCONNECT(), 0);
}

TEST(QexAenter, DirectiveTable) {
  EXPECT_EQ(dircmn.count, 85);
  for (int i = 0; i < kDirEntries; ++i) {
    std::string n = field(dircmn.name[i], kDirWidth);
    for (char c : n) EXPECT_EQ(c, std::toupper(static_cast<unsigned char>(c))) << n;
  }
  // Index 49 is entry 50, as lookups count from 1. &OTHERWISE stands before &OS although S sorts
  // before T, so the table is not in strict alphabetical order and a plain binary search over it
  // could miss names.
  EXPECT_EQ(trimmed(dircmn.name[49], kDirWidth), "&OTHERWISE");
  EXPECT_EQ(trimmed(dircmn.name[50], kDirWidth), "&OS");
  // Display list: the full names as shown, nothing at the aliases' positions.
  struct {
    int entry;
    const char* display;
  } shown[] = {{67, "&SetVar"}, {65, ""}, {72, ""}, {62, ""}, {12, "&Date_ForMaT"},
               {15, ""}, {8, "&Conv_Watch_To_Qex"}, {1, "&ABBREVIATIONS"}, {85, "&WORKSPACE"}};
  for (const auto& s : shown) EXPECT_EQ(trimmed(dircmn.display[s.entry - 1], kDirWidth), s.display) << s.entry;
}

TEST(QexAenter, DirectiveLookup) {
  // Entry is the 1-based position of the matched name, while code is shared by aliases: &S, &SET,
  // &SV and &SETVAR sit at 62, 65, 72 and 67 but all give 25. A word that matches nothing gives 0
  // for both.
  struct {
    const char* word;
    int32_t entry, code;
  } cases[] = {{"&SETVAR", 67, 25}, {"&SET", 65, 25}, {"&SV", 72, 25}, {"&S", 62, 25},
               {"&setvar", 67, 25}, {"&M", 46, 38},   {"&MENU", 47, 38}, {"&R", 56, 21},
               {"&RUN", 59, 21},    {"&OTHERWISE", 50, 36}, {"&OS", 51, 65},
               {"&DATE_FORMAT", 12, 57}, {"&NOSUCH", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // No case expects -9, so a lookup that leaves an output unset fails, even for &NOSUCH, where a
    // start value of 0 would hide it.
    int32_t entry = -9, code = -9;
    DIRLKP(c.word, entry, code);
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(code, c.code);
  }
}

TEST(QexAenter, FunctionTable) {
  // Strictly ascending names; every code 1-100 but 73 carried exactly once.
  for (int i = 1; i < kFunEntries; ++i)
    EXPECT_LT(field(funcmn.name[i - 1], kFunWidth), field(funcmn.name[i], kFunWidth)) << i;
  // One element more than the highest code lets a code index its own counter directly.
  int carried[kFunCodes + 1] = {};
  for (int i = 0; i < kFunEntries; ++i) ++carried[funcmn.code[i]];
  // A duplicated code counts 2 and a lost one 0, so either fails.
  for (int c = 1; c <= kFunCodes; ++c) EXPECT_EQ(carried[c], c == 73 ? 0 : 1) << c;

  // Code 73 has no entry, and 0, 101 and -5 lie outside the range; all four must give a blank
  // name. IACDISCONNEC is stored cut to 12 characters.
  struct {
    int32_t code;
    const char* name;
  } names[] = {{99, "GETLAYERCOLS"}, {82, "IACDISCONNEC"}, {73, ""}, {1, "MOD"},
               {100, "QUOTEEXISTS"}, {0, ""}, {101, ""}, {-5, ""}};
  for (const auto& n : names) {
    // The old text makes sure that a blank answer is really written by FUNNAM.
    Ftext<16> out("junk");
    FUNNAM(n.code, out);
    EXPECT_EQ(out.str(), n.name) << n.code;
  }
  // LOG begins LOG10 and ATAN begins ATAN2, so these pairs show that a complete name wins over a
  // longer one it starts.
  struct {
    const char* word;
    int32_t code;
  } lookups[] = {{"LOG", 94}, {"LOG10", 95}, {"ATAN", 45}, {"ATAN2", 46}, {"getlayercols", 99},
                 {"NOSUCH", 0}};
  for (const auto& l : lookups) {
    int32_t entry = 0, code = -9;
    FUNLKP(l.word, entry, code);
    EXPECT_EQ(code, l.code) << l.word;
  }
}

// Reads the live blocks as AENTER left them, so it holds only while no earlier test in the same
// run has changed them.
TEST(QexAenter, InterpreterBlocksStartClosed) {
  const qex::Core& c = qex::core();
  EXPECT_EQ(c.line.eof_line.str(), "QUIT");
  EXPECT_EQ(c.line.eof_length, 4);
  EXPECT_EQ(c.ent.prompt.str(), "");
  EXPECT_EQ(c.ent.prompt_length, 0);
  EXPECT_EQ(c.line.program.str(), "");
  EXPECT_EQ(c.line.no_terminal, 0);
  for (float p : c.src.dmenxy) EXPECT_EQ(p, -1.0f);
  EXPECT_EQ(c.src.menu_file.str(), "");
  EXPECT_EQ(std::string(qex::source_type_name(1)), "Terminal");
  EXPECT_EQ(std::string(qex::source_type_name(11)), "Digitizer Menu");
  EXPECT_EQ(std::string(qex::source_type_name(30)), "Command Cache");
  // Numbers without a source type, such as 4 and 0, give an empty string and not a null pointer,
  // which could not be turned into a std::string.
  EXPECT_EQ(std::string(qex::source_type_name(4)), "");
  EXPECT_EQ(std::string(qex::source_type_name(0)), "");
  for (const auto& u : uflcmn.unit) EXPECT_EQ(u.access, 0);
  for (const qex::KUnit& u : c.kf.unit) EXPECT_EQ(u.next, 0);
  for (const qex::KSlot& s : c.kf.slot) EXPECT_EQ(s.name.str(), "");
  EXPECT_EQ(c.kf.used.next(0), 0);
  EXPECT_EQ(c.kf.caching_off, 0);
  // The starting depth is 1, not 0, so zero-filled storage would not pass.
  EXPECT_EQ(pgtcmn.saved_depth, 1);
  // The device-interface initialiser resets the digitizer transformation last.
  EXPECT_EQ(dgtcmn.trntyp, 1);
  EXPECT_EQ(dgtcmn.m11, 1.0);
  EXPECT_EQ(dgtcmn.m22, 1.0);
}

}  // namespace
