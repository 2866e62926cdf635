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
#include "qex/iac.h"
#include "qex/names.h"

namespace {

struct Startup : ::testing::Environment {
  void SetUp() override { AENTER(); }
};
const auto* const startup = ::testing::AddGlobalTestEnvironment(new Startup);

std::string field(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }
std::string trimmed(const char* p, int n) {
  std::string s = field(p, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The interpreter's routines that exist are registered, every other interpreter slot stays
// empty (so that the line exports read standard input), and every command slot is filled.
TEST(QexAenter, BaseSlots) {
  for (int32_t s = 1; s < kBaseSlots; ++s) {
    SCOPED_TRACE(s);
    SlotRoutine expected = nullptr;
    switch (s) {
      case 65: expected = slot_routine(&AEXIT); break;
      case 66: expected = slot_routine(&PUMPTIMER_F); break;
      case 73: expected = slot_routine(&qex::QIACOPEN); break;
      case 74: expected = slot_routine(&qex::MOSRVR_DISCONNECT); break;
      case 75: expected = slot_routine(&GetXKeyStroke); break;
      case 78: expected = slot_routine(&CsaCheckForCallback); break;
      case 79: expected = slot_routine(&CLILST); break;
    }
    EXPECT_EQ(BASE_Slot(s), expected);
  }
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
  struct {
    const char* word;
    int32_t entry, code;
  } cases[] = {{"&SETVAR", 67, 25}, {"&SET", 65, 25}, {"&SV", 72, 25}, {"&S", 62, 25},
               {"&setvar", 67, 25}, {"&M", 46, 38},   {"&MENU", 47, 38}, {"&R", 56, 21},
               {"&RUN", 59, 21},    {"&OTHERWISE", 50, 36}, {"&OS", 51, 65},
               {"&DATE_FORMAT", 12, 57}, {"&NOSUCH", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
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
  int carried[kFunCodes + 1] = {};
  for (int i = 0; i < kFunEntries; ++i) ++carried[funcmn.code[i]];
  for (int c = 1; c <= kFunCodes; ++c) EXPECT_EQ(carried[c], c == 73 ? 0 : 1) << c;

  struct {
    int32_t code;
    const char* name;
  } names[] = {{99, "GETLAYERCOLS"}, {82, "IACDISCONNEC"}, {73, ""}, {1, "MOD"},
               {100, "QUOTEEXISTS"}, {0, ""}, {101, ""}, {-5, ""}};
  for (const auto& n : names) {
    Ftext<16> out("junk");
    FUNNAM(n.code, out);
    EXPECT_EQ(out.str(), n.name) << n.code;
  }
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

TEST(QexAenter, InterpreterBlocksStartClosed) {
  EXPECT_EQ(trimmed(qexcmn.eof_line, 128), "QUIT");
  EXPECT_EQ(qexcmn.eof_length, 4);
  EXPECT_EQ(trimmed(qexcmn.prompt, 128), "");
  for (float p : srccmn.menu_position) EXPECT_EQ(p, -1.0f);
  EXPECT_EQ(trimmed(srccmn.type_name[1], 14), "Terminal");
  EXPECT_EQ(trimmed(srccmn.type_name[11], 14), "Digitizer Menu");
  EXPECT_EQ(trimmed(srccmn.type_name[30], 14), "Command Cache");
  EXPECT_EQ(trimmed(srccmn.type_name[4], 14), "");
  EXPECT_EQ(trimmed(srccmn.type_name[0], 14), "");
  for (const auto& u : uflcmn.unit) EXPECT_EQ(u.access, 0);
  for (int32_t n : kficmn.next_line) EXPECT_EQ(n, 0);
  EXPECT_EQ(kficmn.caching_off, 0);
  EXPECT_EQ(pgtcmn.saved_depth, 1);
  // The device-interface initialiser resets the digitizer transformation last.
  EXPECT_EQ(dgtcmn.trntyp, 1);
  EXPECT_EQ(dgtcmn.m11, 1.0);
  EXPECT_EQ(dgtcmn.m22, 1.0);
}

}  // namespace
