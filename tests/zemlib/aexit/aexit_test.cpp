// The exit protocol and the slots of a command without a macro interpreter, in one process
// started with aenter2. Ends that stop the process run as death tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "argsys/argsys.h"
#include "base/path.h"
#include "clisys/clisys.h"
#include "dbgateway/client.h"
#include "dvisys/dvisys.h"
#include "evssys/evssys.h"
#include "mobase/exit.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mobase/stream.h"
#include "mofeat/feat.h"
#include "selsys/selsys.h"
#include "wrksys/wrksys.h"

namespace {

struct Startup : ::testing::Environment {
  void SetUp() override { aenter2(); }
};
const auto* const startup = ::testing::AddGlobalTestEnvironment(new Startup);

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "<missing>";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

using base::exists;

// A fresh directory and an argument block whose base name lies in it.
class AexitExit : public ::testing::Test {
 protected:
  std::string dir, base;
  void SetUp() override {
    char tmpl[] = "/tmp/morvane-aexit-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    base = dir + "/run";
    AEXBLK();
    EVSBD();
    DVIBD();
    Fstr(argcmn.base).set(base);
    Fstr(argcmn.status_file).set(base + ".sts");
  }
  void TearDown() override {
    CALL_SetCall(BASE_Call(36, nullptr));
    CALL_SetCall(BASE_Call(73, nullptr));
    CALL_SetCall(BASE_Call(74, nullptr));
    Fstr(argcmn.base).clear();
    Fstr(argcmn.status_file).clear();
    MESIAM("");
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string status() { return slurp(base + ".sts"); }
  std::string stream() { return slurp(base + ".arg"); }
  // The bytes the senders write, in the order given.
  std::string expected(const std::function<void()>& send) {
    std::string path = dir + "/expected";
    SSETFIL(Fstr(path));
    SCREAT();
    send();
    SCLOSE();
    return slurp(path);
  }
  static void closing() {
    MESSND();
    WRKSND();
    CSND();
    PRJSND();
    ISPSND();
    LOGSND(1);
    CPGSND();
  }
};

// The interpreter's writer, as a test stand-in behind slot 36.
void fake_qexsnd(const int32_t&) {
  int32_t w[3] = {7, 8, 9};
  STGSND("QEXT", w, 3);
}

TEST_F(AexitExit, NormalEndThroughTheExport) {
  AEXEND(kExitNormal);
  EXPECT_EQ(status(), "AOK             \n");
  EXPECT_EQ(stream(), expected(closing));
}

// Each block goes back only when its word says so, in the fixed order.
TEST_F(AexitExit, ReturnStreamOrder) {
  CALL_SetCall(BASE_Call(36, slot_routine(&fake_qexsnd)));
  Fstr(evscmn.entry[4].key, 8).set("K5");
  Fstr(evscmn.entry[4].text, 128).set("source five");
  Fstr(dvicmn.names[2], 128).set("/dev/ttyS0");
  struct {
    const char* label;
    int32_t qex, device, rel, event;
  } cases[] = {{"none", 0, 0, 0, 0}, {"all", 1, 1, 1, 1}, {"qex and rel", 1, 0, 1, 0},
               {"device and event", 0, 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    AEXBLK();
    aexcmn.qex_received = c.qex;
    aexcmn.device_send = c.device;
    aexcmn.rel_received = c.rel;
    aexcmn.event_send = c.event;
    AEXIT(kExitNormal);
    EXPECT_EQ(status(), "AOK             \n");
    EXPECT_EQ(stream(), expected([&] {
                if (c.qex) {
                  fake_qexsnd(0);
                  P23SND();
                }
                if (c.device) DVISND();
                if (c.rel) RELSND();
                if (c.event) EVSSND();
                closing();
              }));
  }
}

// Only kind 1 is a normal end; every other kind ends the process with exit value 0.
TEST_F(AexitExit, KindsGiveTheirWords) {
  struct {
    int32_t kind;
    const char* word;
  } cases[] = {{0, "FATAL"}, {2, "ERROR"}, {3, "FATAL"}, {4, "FATAL"}, {-1, "FATAL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EXIT(AEXIT(c.kind), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(status(), std::string(c.word) + std::string(16 - std::strlen(c.word), ' ') + "\n");
    EXPECT_EQ(stream(), expected(closing));
  }
}

TEST_F(AexitExit, MessagesEndThroughSlot65) {
  EXPECT_EXIT(ERROR("Bad thing (TEST)", -1), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(status(), "ERROR           \n");
  EXPECT_EXIT(FATAL("Worse thing (TEST)", -1), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(status(), "FATAL           \n");
}

void failing_qexsnd(const int32_t&) { FATAL("Broken state (TEST)", -1); }

// A fatal message while the state is being written re-enters the exit routine: it ends at
// once with "FATAL", even though the command was ending normally.
TEST_F(AexitExit, FatalInsideTheExitRoutine) {
  CALL_SetCall(BASE_Call(36, slot_routine(&failing_qexsnd)));
  aexcmn.qex_received = 1;
  EXPECT_EXIT(AEXIT(kExitNormal), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(status(), "FATAL           \n");
}

// Without a base name nothing is written, and the reason goes to standard error.
TEST_F(AexitExit, BlankBaseNameWritesNothing) {
  Fstr(argcmn.base).clear();
  Fstr(argcmn.status_file).clear();
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  EXPECT_EXIT(AEXIT(kExitFatal), ::testing::ExitedWithCode(2), "No IPC base name");
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_FALSE(exists(dir + "/.arg"));
  EXPECT_FALSE(exists(dir + "/.sts"));
  EXPECT_FALSE(exists(base + ".sts"));
}

// A return stream that cannot be put in place turns the completion word into "FATAL".
TEST_F(AexitExit, UnwritableReturnStreamIsFatal) {
  ASSERT_EQ(::mkdir((base + ".arg").c_str(), 0755), 0);
  std::ofstream(base + ".arg/keep") << "x";
  AEXIT(kExitNormal);
  EXPECT_EQ(status(), "FATAL           \n");
  EXPECT_EQ(slurp(base + ".arg/keep"), "x");
}

// A status file that cannot be created: no completion word, the state is still sent back.
TEST_F(AexitExit, UncreatableStatusFileStillSendsState) {
  ASSERT_EQ(::mkdir((base + ".sts").c_str(), 0755), 0);
  AEXIT(kExitNormal);
  EXPECT_EQ(stream(), expected(closing));
}

int32_t link_open() { return 1; }
int disconnects = 0;
int32_t count_disconnect() {
  ++disconnects;
  return 0;
}

// An open link is closed at exit only by the shell itself (message name "ZEM").
TEST_F(AexitExit, DisconnectOnlyForTheShell) {
  CALL_SetCall(BASE_Call(73, slot_routine(&link_open)));
  CALL_SetCall(BASE_Call(74, slot_routine(&count_disconnect)));
  struct {
    const char* who;
    int calls;
  } cases[] = {{"ZEM", 1}, {"TOVRAN", 0}, {"", 0}, {"ZEMX", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    AEXBLK();
    disconnects = 0;
    MESIAM(c.who);
    AEXIT(kExitNormal);
    EXPECT_EQ(disconnects, c.calls);
  }
}

// ---------------------------------------------------------------------------------------

TEST(AexitStartup, OwnVersionText) {
  Ftext<10> ten;
  AEXVER(ten);
  EXPECT_EQ(std::string(ten.c, 10), "7.1.2     ");
  Ftext<3> three;
  AEXVER(three);
  EXPECT_EQ(std::string(three.c, 3), "7.1");
}

// After aenter2 exactly base slots 65, 78, 79 and feature slots 1-64 are filled.
TEST(AexitStartup, SlotsOfACommandWithoutInterpreter) {
  for (int32_t s = 1; s < kBaseSlots; ++s) {
    SCOPED_TRACE(s);
    SlotRoutine expected = s == 65   ? slot_routine(&AEXIT)
                           : s == 78 ? slot_routine(&CsaCheckForCallback)
                           : s == 79 ? slot_routine(&CLILST)
                                     : nullptr;
    EXPECT_EQ(BASE_Slot(s), expected);
  }
  const SlotRoutine feature[] = {
      nullptr,
      slot_routine(&WRKPARSE_F), slot_routine(&VALSEL), slot_routine(&SELSTS), slot_routine(&SELGBF),
      slot_routine(&CsaOpen), slot_routine(&CsaAttach), slot_routine(&CsaClose),
      slot_routine(&tbx_connect), slot_routine(&tbx_disconnect), slot_routine(&tbx_commit_all),
      slot_routine(&tbx_rollback_all), slot_routine(&tbx_rollback), slot_routine(&tbx_commit),
      slot_routine(&tbx_idbsca), slot_routine(&tbx_idbsct), slot_routine(&tbx_select),
      slot_routine(&tbx_describe), slot_routine(&tbx_blob_option), slot_routine(&tbx_fetch),
      slot_routine(&tbx_get), slot_routine(&tbx_close), slot_routine(&tbx_copy_begin),
      slot_routine(&tbx_copy_column), slot_routine(&tbx_copy_text), slot_routine(&tbx_copy_create),
      slot_routine(&tbx_copy_drop), slot_routine(&tbx_copy_prepare), slot_routine(&tbx_copy_value),
      slot_routine(&tbx_copy_insert), slot_routine(&tbx_copy_end), slot_routine(&tbx_where_check),
      slot_routine(&DBMSEXECUTE), slot_routine(&tbx_list_fetch), slot_routine(&tbx_list_row),
      slot_routine(&tbx_list_close), slot_routine(&tbx_describe_open),
      slot_routine(&tbx_describe_lines), slot_routine(&tbx_describe_close),
      slot_routine(&tbx_column_values), slot_routine(&tbx_columns_open),
      slot_routine(&tbx_column_name), slot_routine(&tbx_columns_close),
      slot_routine(&tbx_database_info), slot_routine(&tbx_list_tables),
      slot_routine(&tbx_drop_table), slot_routine(&tbx_keyed_open), slot_routine(&tbx_column_index),
      slot_routine(&tbx_option), slot_routine(&tbx_cache_plan), slot_routine(&tbx_cache_lookup),
      slot_routine(&tbx_range_open), slot_routine(&tbx_key_seek), slot_routine(&tbx_key_next),
      slot_routine(&tbx_relate_update), slot_routine(&tbx_relate_delete),
      slot_routine(&tbx_relate_insert), slot_routine(&tbx_relate_value),
      slot_routine(&tbx_relate_put_value), slot_routine(&tbx_range_close),
      slot_routine(&tbx_cursor_close), slot_routine(&tbx_fetch_record), slot_routine(&tbx_where_open),
      slot_routine(&FTSTB1), slot_routine(&FTSTB2)};
  static_assert(sizeof feature / sizeof feature[0] == 65);
  for (int32_t s = 1; s <= 64; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(FEAT_Slot(s), feature[s]);
  }
  EXPECT_EQ(FEAT_Slot(65), nullptr);
}

// The exports over the filled and the empty slots.
TEST(AexitStartup, ExportsReachTheirRoutines) {
  Fstr(clicmn.last, sizeof clicmn.last).set("GRIDLINE landuse lulines");
  Ftext<40> text("junk");
  BASE_LastUsage(text);
  EXPECT_EQ(text.str(), "GRIDLINE landuse lulines");
  Fstr(clicmn.last, sizeof clicmn.last).clear();
  BASE_PollCallbacks();
  EXPECT_EQ(QIACOPEN(), 0);
  EXPECT_EQ(MOSRVR_DISCONNECT(), 0);
  // The selection slots through the feature library's table.
  using SelSts = void(const int32_t&);
  using ValSel = int32_t(const int32_t&);
  slot_as<SelSts>(FEAT_Slot(3))(42);
  EXPECT_EQ(slot_as<ValSel>(FEAT_Slot(2))(4), 42);
  EXPECT_EQ(slot_as<ValSel>(FEAT_Slot(2))(13), 0);
}

}  // namespace
