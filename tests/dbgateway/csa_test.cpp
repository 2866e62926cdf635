// The Csa layer with the SQLite server program, this process playing the session: connections,
// transactions as the sqlite3 tool sees them, the verbs, the server's end found, the area's
// objects, the call-back poll, the server fault setting and every system call failing once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dbgateway/client.h"
#include "dbgateway/csa.h"
#include "dbgateway/cursor.h"
#include "dbgateway/tbx.h"
#include "gateway.h"
#include "inprocess.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "os/calls.h"
#include "os/process.h"
#include "../platform/os/other_user.h"

namespace {

using Clock = std::chrono::steady_clock;

using gwtest::Ended;
using gwtest::exit_routine;
using gwtest::last_message;

// Gives each test an open session of its own and a temporary directory for its database files.
// SetUp and TearDown bracket the test, so a test that closes the session or takes on another
// program name has to leave a state in which TearDown can still call CsaClose and find nothing
// under key_.
class CsaSession : public ::testing::Test {
 protected:
  // Runs once, before the first SetUp. The exit routine set here stays in place for the whole
  // suite, so a call that ends the program can be caught in a test as the exception Ended.
  static void SetUpTestSuite() {
    int32_t status = 0;
    BASEINIT(status);
    CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>(&exit_routine)));
  }
  // Clears the fault setting and the armed system call failures first, because a test left early
  // by an ASSERT may not have undone its own. The name ZEM is set before CsaBD and CsaOpen so that
  // this process opens as the session; tests that play a command change the name and call CsaBD
  // again.
  void SetUp() override {
    ::unsetenv("ZEM_DBMS_FAULT");
    MESIAM(Fstr("ZEM"));
    os::reset_calls();
    CsaBD();
    CsaOpen();
    key_ = CsaSessionKey();
  }
  // An armed failure must be gone before CsaClose, or it would strike the clean-up itself. A test
  // may have closed the session already, since a second CsaClose does nothing.
  void TearDown() override {
    os::reset_calls();
    ::unsetenv("ZEM_DBMS_FAULT");
    CsaClose();
    EXPECT_TRUE(gwtest::objects_of(key_).empty());
    CsaBD();
  }

  // A database file with the table t (a integer).
  std::string make_db(const std::string& name) {
    // An existing table and its rows are kept, so the function can be called again for the same
    // name, as the tests with several rounds on one file do.
    const std::string f = dir_ / (name + ".db");
    gwtest::sqlite(f, "create table if not exists t (a integer)");
    return f;
  }
  // Lays the fields out as tbx_connect takes them: blank-padded slots of 320 characters, one after
  // the other. With three fields the buffer has 960 characters and the third field starts at 640.
  // A field may have at most 320 characters, since the copy does not cut it. The status starts at
  // 1 so that a call that leaves it unset cannot pass for success.
  int32_t connect(const std::vector<std::string>& fields) {
    std::vector<char> buf(320 * fields.size(), ' ');
    for (size_t k = 0; k < fields.size(); ++k) std::memcpy(&buf[320 * k], fields[k].data(), fields[k].size());
    int32_t n = static_cast<int32_t>(fields.size()), status = 1;
    tbx_connect(Fstr(buf.data(), static_cast<int32_t>(buf.size())), n, status);
    return status;
  }
  // Makes the file first, because the server refuses to open a database file that does not exist.
  int32_t connect(const std::string& name) { return connect({name, gwtest::kServer, make_db(name)}); }
  // Runs one statement through the layer: find the server's channel, take a free table channel,
  // execute, give the channel back. A negative status from either of the first two steps is
  // returned as it is, with no table channel to release. The statement is not committed here.
  CsaReply exec(const std::string& name, const std::string& sql) {
    // A copy, because CsaFindServer writes the name back in the form it is stored in.
    std::string n = name;
    const int32_t c = CsaFindServer(n.data());
    if (c < 0) return csa_reply(c, "no server %s", name.c_str());
    CsaReply t = tbx_free_channel();
    if (t.status < 0) return t;
    CsaReply r = tbx_srv_execute(c, t.status, sql.c_str());
    tbx_release_channel(t.status);
    return r;
  }
  // Counts with the separate sqlite3 tool, which sees committed rows and nothing of the server's
  // open transaction. That is what lets the tests tell a commit from a mere insert.
  std::string rows(const std::string& name) { return gwtest::sqlite(dir_ / (name + ".db"), "select count(*) from t"); }
  // Reads the process number from the server's channel record in the shared area, so it has to be
  // called while the session is open and before the server is disconnected. An unknown name gives
  // -1.
  pid_t server_pid(const std::string& name) {
    std::string n = name;
    const int32_t c = CsaFindServer(n.data());
    return c < 0 ? -1 : CsaView().i32(csa::channel_record(c) + csa::kChannelPid);
  }

  gwtest::TempDir dir_;
  // Kept in the fixture because TearDown looks for left objects after the session is closed. A
  // test that opens another session for its own purpose reads the key again.
  int32_t key_ = 0;
};

TEST_F(CsaSession, ServersInChannelOrderNoRepeatNoSixth) {
  ASSERT_EQ(connect("alpha"), 0);
  ASSERT_EQ(connect("beta"), 0);
  CsaReply l = CsaListServers();
  EXPECT_EQ(l.status, 2);
  EXPECT_STREQ(l.message, "alpha,beta");
  // The name is compared without regard to case, so ALPHA clashes with alpha although the request
  // is otherwise good.
  EXPECT_EQ(connect({"ALPHA", gwtest::kServer, dir_ / "alpha.db"}), -5);
  EXPECT_EQ(last_message(), "Server identifier already in use.");
  for (const char* n : {"gamma", "delta", "epsilon"}) ASSERT_EQ(connect(n), 0);
  // Five servers fill the channels 0 to 4, so the sixth is refused.
  EXPECT_EQ(connect("zeta"), -9);
  EXPECT_EQ(last_message(), "No free server channels.");
  tbx_disconnect(Fstr("beta"));
  EXPECT_STREQ(CsaListServers().message, "alpha,gamma,delta,epsilon");
  // A new server takes the first free channel, not the end of the list. beta had channel 1, so
  // zeta is listed second and found as number 1 below.
  ASSERT_EQ(connect("zeta"), 0);
  l = CsaListServers();
  EXPECT_EQ(l.status, 5);
  EXPECT_STREQ(l.message, "alpha,zeta,gamma,delta,epsilon");
  // The lookup takes any case and puts the stored spelling into the caller's buffer.
  std::string mixed = "ZeTa";
  EXPECT_EQ(CsaFindServer(mixed.data()), 1);
  EXPECT_EQ(mixed, "zeta");
  std::string none = "omega";
  EXPECT_EQ(CsaFindServer(none.data()), -10);
  tbx_disconnect(Fstr("omega"));
  EXPECT_EQ(last_message(), "Disconnect FAILED - No such database name");
}

// Row 1 is rolled back and row 2 committed, so the final select must give just 2. The commit under
// the name SALES shows that the verbs, too, ignore case.
TEST_F(CsaSession, RollbackAndCommitAsTheSqliteToolSeesThem) {
  ASSERT_EQ(connect("sales"), 0);
  EXPECT_EQ(exec("sales", "insert into t values (1)").status, 0);
  EXPECT_EQ(rows("sales"), "0") << "not committed yet";
  EXPECT_EQ(tbx_rollbackC("sales"), 0);
  EXPECT_EQ(rows("sales"), "0");
  EXPECT_EQ(exec("sales", "insert into t values (2)").status, 0);
  EXPECT_EQ(tbx_commitC("SALES"), 0);
  EXPECT_EQ(gwtest::sqlite(dir_ / "sales.db", "select a from t"), "2");
  int32_t status = 1;
  // The name comes with trailing blanks, as a fixed-length character variable would hold it, and
  // must still match.
  tbx_commit(Fstr("sales   "), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(tbx_commitC("unknown"), -1);
  EXPECT_EQ(tbx_rollbackC("unknown"), -1);
  // A name of 40 characters gets the same status as an unknown one.
  EXPECT_EQ(tbx_commitC(std::string(40, 's').c_str()), -1);
}

// Follows one file through several connections, with the committed count as the witness: 1 after
// the autocommitted row, still 1 after a default disconnect, 2 after a disconnect with commit,
// still 2 after one with rollback, and 3 when the session ends.
TEST_F(CsaSession, AutocommitAndDisconnectActionVerbs) {
  ASSERT_EQ(connect("verbs"), 0);
  EXPECT_EQ(exec("verbs", "[#autocommit on]").status, 0);
  EXPECT_EQ(exec("verbs", "insert into t values (1)").status, 0);
  EXPECT_EQ(rows("verbs"), "1") << "autocommit on: committed at once";
  EXPECT_EQ(exec("verbs", "[ #AUTOCOMMIT   off ]").status, 0);
  EXPECT_EQ(exec("verbs", "insert into t values (2)").status, 0);
  EXPECT_EQ(rows("verbs"), "1");
  tbx_disconnect(Fstr("verbs"));
  EXPECT_EQ(rows("verbs"), "1") << "rolled back at disconnect by default";

  ASSERT_EQ(connect({"verbs", gwtest::kServer, dir_ / "verbs.db"}), 0);
  // Verb 1 sets what a disconnect does with the open transaction: option 0 commits it, option 1
  // rolls it back.
  EXPECT_EQ(tbx_idbsctC("verbs", 1, 0), 0);
  EXPECT_EQ(exec("verbs", "insert into t values (3)").status, 0);
  tbx_disconnect(Fstr("verbs"));
  EXPECT_EQ(rows("verbs"), "2") << "committed at disconnect";

  ASSERT_EQ(connect({"verbs", gwtest::kServer, dir_ / "verbs.db"}), 0);
  EXPECT_EQ(tbx_idbsctC("verbs", 1, 0), 0);
  // The later setting replaces the earlier one, so row 4 is lost although commit was chosen first.
  EXPECT_EQ(tbx_idbsctC("verbs", 1, 1), 0);
  EXPECT_EQ(exec("verbs", "insert into t values (4)").status, 0);
  tbx_disconnect(Fstr("verbs"));
  EXPECT_EQ(rows("verbs"), "2") << "rolled back at disconnect";

  ASSERT_EQ(connect({"verbs", gwtest::kServer, dir_ / "verbs.db"}), 0);
  ASSERT_EQ(connect("other"), 0);
  // A null message means that only the status is checked, since a successful call need not leave a
  // message of its own.
  struct Case {
    const char* db;
    int32_t verb, option, status;
    const char* message;
  } cases[] = {
      {"verbs", 2, 7, 0, nullptr},
      {"verbs", 3, 0, 0, nullptr},
      {"verbs", 9, 0, -1, "Invalid control verb (tbx_idbsctC)."},
      {"verbs", 1, 5, -1, "Invalid control verb option (tbx_idbsctC)."},
      {"nowhere", 1, 0, -3, "No such database name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tbx_idbsctC(c.db, c.verb, c.option), c.status) << c.verb << " " << c.option;
    if (c.message) {
      EXPECT_EQ(last_message(), c.message);
    }
  }
  // Verbs 2 and 3 have no action of their own: the server is not asked (its requests counted
  // before and after), whatever the name and the option.
  const std::string before = exec("verbs", "[#requests]").message;
  // If the count before was 5, the one after must be 6, that request itself being the sixth. A
  // call here that reached the server would make it 7.
  EXPECT_EQ(tbx_idbsctC("verbs", 2, 1), 0);
  EXPECT_EQ(tbx_idbsctC("nowhere", 3, 99), 0);
  const std::string after = exec("verbs", "[#requests]").message;
  // The number is read from position 9, right after the word and its blank, so the text must be
  // known to start that way before the numbers are worth comparing.
  ASSERT_EQ(before.rfind("requests ", 0), 0u) << before;
  EXPECT_EQ(std::atoi(after.c_str() + 9), std::atoi(before.c_str() + 9) + 1) << "only the count's own request came";
  int32_t status = 1;
  // Sets the action for all connected servers at once. The refused option 4 that follows leaves
  // commit in force, which the rows written at CsaClose show for both servers.
  tbx_idbsca(1, 0, status);
  EXPECT_EQ(status, 0);
  tbx_idbsca(1, 4, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(exec("verbs", "insert into t values (5)").status, 0);
  EXPECT_EQ(exec("other", "insert into t values (5)").status, 0);
  CsaClose();  // the session's end disconnects with the disconnect action: commit
  EXPECT_EQ(rows("verbs"), "3");
  EXPECT_EQ(rows("other"), "1");
}

// The two names first differ at their 13th character. A lookup that compared a shorter beginning
// would commit or roll back the other server's work.
TEST_F(CsaSession, NamesSharingTheirFirstElevenCharactersCommitApart) {
  ASSERT_EQ(connect("transaction_east"), 0);
  ASSERT_EQ(connect("transaction_west"), 0);
  EXPECT_EQ(exec("transaction_east", "insert into t values (1)").status, 0);
  EXPECT_EQ(exec("transaction_west", "insert into t values (1)").status, 0);
  int32_t status = 1;
  tbx_commit(Fstr("transaction_west"), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rows("transaction_west"), "1");
  EXPECT_EQ(rows("transaction_east"), "0");
  // The rollback empties east's transaction, so the commit after it has nothing to write and the
  // count stays 0.
  tbx_rollback(Fstr("transaction_east"), status);
  EXPECT_EQ(status, 0);
  tbx_commit(Fstr("transaction_east"), status);
  EXPECT_EQ(rows("transaction_east"), "0");
  tbx_idbsct(Fstr("transaction_east"), 1, 0, status);
  EXPECT_EQ(status, 0);
  int32_t dropped = 1;
  EXPECT_EQ(exec("transaction_west", "create table gone (x integer)").status, 0);
  // Drops a table created in a transaction that has not been committed yet. After tbx_commit_all
  // the west file has no such table, while the one created in east is there.
  tbx_drop_table(Fstr("transaction_west"), Fstr("gone"), dropped);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(exec("transaction_east", "create table gone (x integer)").status, 0);
  tbx_commit_all();
  EXPECT_EQ(gwtest::sqlite(dir_ / "transaction_east.db", "select count(*) from sqlite_master where name = 'gone'"), "1");
  EXPECT_EQ(gwtest::sqlite(dir_ / "transaction_west.db", "select count(*) from sqlite_master where name = 'gone'"), "0");
  // The table name is refused when it carries more SQL than a name, so the statement built from it
  // cannot be extended by its caller.
  tbx_drop_table(Fstr("transaction_west"), Fstr("t; drop table x"), dropped);
  EXPECT_EQ(dropped, -1);
  tbx_drop_table(Fstr("nowhere"), Fstr("t"), dropped);
  EXPECT_EQ(dropped, -1);
}

// The cases run in order on one connection and build on each other: t2 is created, survives the
// refused double drop and is then dropped. The refused first case must leave neither 1 nor 2 in t.
TEST_F(CsaSession, ServerVerbsAndOneStatementAtATime) {
  ASSERT_EQ(connect("stmts"), 0);
  struct Case {
    const char* sql;
    int32_t status;
    const char* message;
  } cases[] = {
      {"insert into t values (1); insert into t values (2)", -1, "Only one statement at a time"},
      {"insert into t values (3);", 0, ""},
      {"insert into t values (4) -- a note", 0, ""},
      {"insert into t values (5); /* c */ ;  ", 0, ""},
      {"[insert into t values (6)]", 0, ""},
      {"[#autocommit maybe]", -1, "Unknown server verb: [#autocommit maybe]"},
      {"select * from t", 0, ""},
      {"   ", -1, "empty"},
      {"insert into nowhere values (1)", -1, "no such table: nowhere"},
      {"create table t2 (b text)", 0, ""},
      {"[drop table t2; drop table t]", -1, "not a table name"},
      {"[drop table t2]", 0, ""},
      {"[drop table]", -1, "no table"},
      {"COMMIT  WORK", 0, ""},
  };
  // A failed statement does not undo the ones before it, so rows 3 to 6 are still in the
  // transaction when the last case commits it. Without that commit the sqlite3 tool would see no
  // rows.
  for (const Case& c : cases) {
    CsaReply r = exec("stmts", c.sql);
    EXPECT_EQ(r.status, c.status) << c.sql;
    EXPECT_NE(std::string(r.message).find(c.message), std::string::npos) << c.sql << ": " << r.message;
  }
  EXPECT_EQ(gwtest::sqlite(dir_ / "stmts.db", "select group_concat(a) from t"), "3,4,5,6");
  EXPECT_EQ(gwtest::sqlite(dir_ / "stmts.db", "select count(*) from sqlite_master where name = 't2'"), "0");
}

// Tests both sides of the limit: a statement of kStatementRoom - 1 characters is run, one more
// character is refused.
TEST_F(CsaSession, StatementLongerThanItsChannelIsRefused) {
  ASSERT_EQ(connect("long"), 0);
  CsaArea a = CsaView();
  const size_t next = csa::table_channel(1);
  // A mark in the text of the next table channel. A statement written past the end of channel 0
  // would destroy it.
  a.put_text(next + csa::kTcText, 16, "untouched");
  std::string fits = "insert into t values (7) --";
  // The filler follows a comment sign, so it makes the statement longer without changing what it
  // does.
  fits.resize(csa::kStatementRoom - 1, 'x');
  // Makes sure that channel 0 is the free one, since the two calls below name server channel 0 and
  // table channel 0 directly.
  CsaReply t = tbx_free_channel();
  ASSERT_EQ(t.status, 0);
  CsaReply r = tbx_srv_execute(0, 0, fits.c_str());
  EXPECT_EQ(r.status, 0) << r.message;
  std::string over = fits + "x";
  r = tbx_srv_execute(0, 0, over.c_str());
  EXPECT_EQ(r.status, -1);
  EXPECT_NE(std::string(r.message).find("refused"), std::string::npos) << r.message;
  EXPECT_EQ(a.text(next + csa::kTcText, 16), "untouched");
  tbx_release_channel(0);
}

// Commit and the disconnect action need a table channel for their own request to the server, so
// with none left they fail although the server is well.
TEST_F(CsaSession, TableChannelsRunOutAndCommitAllSaysSo) {
  ASSERT_EQ(connect("chan"), 0);
  CsaArea a = CsaView();
  for (int t = 0; t < csa::kTableChannels; ++t) {
    CsaReply f = tbx_free_channel();
    ASSERT_EQ(f.status, t);
    // Marked in use by hand, because the search gives the first free channel. With 0 to t in use,
    // the next call gives t + 1.
    a.put_i32(csa::table_channel(t) + csa::kTcState, csa::kInUse);
  }
  CsaReply none = tbx_free_channel();
  EXPECT_EQ(none.status, -1);
  EXPECT_STREQ(none.message, "There are no table channels available");
  EXPECT_EQ(tbx_commitC("chan"), -1);
  // This call returns no status, so the message is the one place where a failure shows, and it has
  // to name the database.
  tbx_commit_all();
  EXPECT_EQ(last_message(), "Commit FAILED for database chan: There are no table channels available");
  EXPECT_EQ(tbx_idbsctC("chan", 1, 0), -3);
  for (int t = 0; t < csa::kTableChannels; ++t) tbx_release_channel(t);
  EXPECT_EQ(tbx_free_channel().status, 0);
  // A second server connecting leaves the first one's table channels as they are.
  a.put_i32(csa::table_channel(3) + csa::kTcState, csa::kInUse);
  // Connecting must not reset the table channels of the area, because another server may be
  // working with them.
  ASSERT_EQ(connect("chan2"), 0);
  EXPECT_EQ(a.i32(csa::table_channel(3) + csa::kTcState), csa::kInUse);
}

TEST_F(CsaSession, DescriptionsMaskPasswords) {
  const std::string db = make_db("desc");
  // The second password is quoted and holds a blank. The whole quoted value has to be masked, not
  // just the part up to the blank, while user and port around it stay readable.
  ASSERT_EQ(connect({"desc", gwtest::kServer, db, "password=secret", "user=me PASSWORD='a b' port=1"}), 0);
  CsaReply d = CsaDescribeServer(0);
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(std::string(d.message),
            "desc," + gwtest::kServer + "," + db + "\npassword=********\nuser=me PASSWORD=******** port=1\n");
  // A free channel gives -1, a number outside 0 to 4 gives -2.
  EXPECT_EQ(CsaDescribeServer(1).status, -1);
  EXPECT_EQ(CsaDescribeServer(5).status, -2);
  EXPECT_EQ(CsaDescribeServer(-1).status, -2);
}

TEST_F(CsaSession, StartChecksTheProgramAndAFailedStartFreesItsChannel) {
  CsaReply r = tbx_srv_connect({"x", dir_ / "missing", ""});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(std::string(r.message), "Server path name <" + (dir_ / "missing") + "> does not exist");
  // A directory exists but is no program, so it is turned away by the same check as a missing
  // path.
  EXPECT_EQ(tbx_srv_connect({"x", dir_.path(), ""}).status, -1);
  // A file that cannot be run: the start fails, and every failure gives its channel back.
  const std::string text = dir_ / "notaprogram";
  // The tool makes an empty file without execute permission. It passes the check that the path
  // exists and fails only when the process is started.
  gwtest::run_tool({"touch", text});
  // Six tries are one more than there are channels. If a failed start kept its channel, the sixth
  // would report that none is free instead of -8.
  for (int i = 0; i < 6; ++i) {
    r = tbx_srv_connect({"x", text, ""});
    EXPECT_EQ(r.status, -8);
    EXPECT_EQ(std::string(r.message).rfind("Failed to create server process.", 0), 0u) << r.message;
  }
  EXPECT_EQ(CsaListServers().status, 0);
  EXPECT_EQ(connect("works"), 0);
  // A database file that does not exist: request 0 fails and the server is stopped again.
  EXPECT_EQ(connect({"absent", gwtest::kServer, dir_ / "absent.db"}), -1);
  EXPECT_NE(last_message().find("Cannot open database " + (dir_ / "absent.db")), std::string::npos);
  EXPECT_EQ(connect({"noargs", gwtest::kServer}), -1);
  EXPECT_NE(last_message().find("No database file given"), std::string::npos);
  EXPECT_STREQ(CsaListServers().message, "works");
}

// What killed sessions left is removed by the next session's clean-up: the objects of a process
// that has ended, those of a process number another process took since (the start recorded
// differs), semaphores without their area; a running session's objects stay.
TEST_F(CsaSession, StaleObjectsOfEndedSessionsAreRemoved) {
  ASSERT_EQ(connect("live"), 0);
  const size_t live = gwtest::objects_of(key_).size();
  // Makes sure there is something for the clean-up to spare, as equal counts would mean little if
  // the session had no objects.
  ASSERT_EQ(live, 8u);
  const pid_t gone = gwtest::ended_process(), gone_too = gwtest::ended_process();
  ASSERT_TRUE(gwtest::leave_session_objects(gone, 4711, 0x51));
  ASSERT_TRUE(gwtest::leave_session_objects(gone_too, 0, 0x52, false));
  // The parent is running, but the start recorded is one later than its real one. The objects
  // therefore count as left by another process that had the same number, and are removed although
  // the number is alive.
  ASSERT_TRUE(gwtest::leave_session_objects(::getppid(), os::process_start(::getppid()) + 1, 0x53));
  // Each object was made (leave_session_objects made all of them, exclusively). Neither their
  // number now nor the count removed below is checked: a session that another test process
  // starts meanwhile sweeps the same stale objects. What matters is that they are gone.
  EXPECT_GE(CsaRemoveStale(), 0);
  EXPECT_TRUE(gwtest::objects_of(gone).empty());
  EXPECT_TRUE(gwtest::objects_of(gone_too).empty());
  EXPECT_TRUE(gwtest::objects_of(::getppid()).empty());
  EXPECT_EQ(gwtest::objects_of(key_).size(), live) << "the running session keeps its objects";
  // Beyond the count of names, the running server must still answer through its objects.
  EXPECT_EQ(exec("live", "insert into t values (1)").status, 0);
  CsaRemoveStale();
  EXPECT_EQ(gwtest::objects_of(key_).size(), live);
}

// Another local user cannot block the gateway: names of the old form squatted for every
// process number, and the first semaphore names the session draws taken by that user, are
// passed over; the other user's objects are neither used, changed nor removed.
TEST_F(CsaSession, ObjectsOfAnotherUserNeitherBlockNorAreUsed) {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string why;
  if (!othertest::other_user(uid, gid, why)) GTEST_SKIP() << why;
  CsaClose();
  CsaBD();
  // The tags the session will draw: the area's, then a first semaphore tag that the other user
  // takes, then a second.
  static uint64_t next = 0;
  // Set on every run, because the static variable keeps its value when the test is repeated in one
  // process. It is static so that the function given to CsaTagSource captures nothing.
  next = 0xa1;
  CsaTagSource([] { return next++; });
  CsaOpen();
  // Read again because the session from SetUp was closed. The names below and the check in
  // TearDown depend on the key of this one.
  key_ = CsaSessionKey();
  // The clash is on semaphore 3 alone. One taken name must be enough to make the session give up
  // the tag for its whole set.
  const std::string taken = csa::semaphore_name(key_, ::geteuid(), 0xa2, 3);
  // The old form carries the key in hexadecimal: key 4660 gives /SEM_1234, its semaphores
  // /SEM_1234_0 and so on. Cutting the first 5 characters leaves 1234 for the area's name
  // /SHM_1234.
  const std::string old_sem = "/SEM_" + [&] {
    char b[16];
    std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(key_));
    return std::string(b);
  }();
  // Runs as the other user and returns how many objects could not be made. O_EXCL makes an
  // existing name count as a failure, so 0 proves that this user created and owns each of them.
  const int made = othertest::as_user(uid, gid, [&] {
    int failed = 0;
    sem_t* s = ::sem_open(taken.c_str(), O_CREAT | O_EXCL, 0666, 0);
    failed += s == SEM_FAILED;
    if (s != SEM_FAILED) ::sem_close(s);
    for (int i = 0; i < csa::kSemaphores; ++i) {
      s = ::sem_open((old_sem + "_" + std::to_string(i)).c_str(), O_CREAT | O_EXCL, 0666, 0);
      failed += s == SEM_FAILED;
      if (s != SEM_FAILED) ::sem_close(s);
    }
    const int fd = ::shm_open(("/SHM_" + old_sem.substr(5)).c_str(), O_CREAT | O_EXCL | O_RDWR, 0666);
    failed += fd < 0;
    // The comma ends the addition: a failed ftruncate is counted, the result of close is not.
    if (fd >= 0) failed += ::ftruncate(fd, csa::kAreaSize) != 0, ::close(fd);
    return failed;
  });
  ASSERT_EQ(made, 0) << "the other user made its objects";
  // Its destructor runs when the test body ends, also after a failed ASSERT below, and so before
  // TearDown looks for objects under the key. It also withdraws the tag source, which would
  // otherwise go on serving later tests.
  struct Cleanup {
    std::string taken, old_sem;
    ~Cleanup() {
      ::sem_unlink(taken.c_str());
      for (int i = 0; i < csa::kSemaphores; ++i) ::sem_unlink((old_sem + "_" + std::to_string(i)).c_str());
      ::shm_unlink(("/SHM_" + old_sem.substr(5)).c_str());
      CsaTagSource(nullptr);
    }
  } cleanup{taken, old_sem};
  ASSERT_EQ(connect("first"), 0) << last_message();
  EXPECT_EQ(CsaView().u64(csa::kSemaphoreTag), 0xa3u) << "the taken tag was passed over";
  EXPECT_EQ(exec("first", "insert into t values (1)").status, 0);
  EXPECT_EQ(exec("first", "commit work").status, 0);
  EXPECT_EQ(rows("first"), "1");
  struct stat st {};
  // On Linux a named semaphore is a file in /dev/shm with sem. before its name, so the leading
  // slash is cut off and the owner can be read with stat.
  ASSERT_EQ(::stat(("/dev/shm/sem." + taken.substr(1)).c_str(), &st), 0) << "the other user's object is left";
  // The clean-up passes it over too: it is another user's.
  EXPECT_EQ(st.st_uid, uid);
  CsaRemoveStale();
  EXPECT_EQ(::stat(("/dev/shm/sem." + taken.substr(1)).c_str(), &st), 0);
  CsaClose();
  EXPECT_EQ(::stat(("/dev/shm/sem." + taken.substr(1)).c_str(), &st), 0) << "nor at the session's end";
}

TEST_F(CsaSession, CloseStopsEveryServerAndLeavesNoObject) {
  ASSERT_EQ(connect("one"), 0);
  ASSERT_EQ(connect("two"), 0);
  // Read before the close, because afterwards there is no channel record to read them from.
  const pid_t a = server_pid("one"), b = server_pid("two");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(os::process_parent(a), ::getpid());
  EXPECT_TRUE(gwtest::server_running(a, key_));
  CsaClose();
  EXPECT_TRUE(gwtest::objects_of(key_).empty());
  EXPECT_FALSE(gwtest::server_running(a, key_));
  EXPECT_FALSE(gwtest::server_running(b, key_));
  int ws = 0;
  // The servers are children of this process. A server that had ended without being waited for
  // would still be found here and give its number; -1 means that no such child is left.
  EXPECT_EQ(::waitpid(a, &ws, WNOHANG), -1) << "reaped by the session";
  CsaClose();  // a second end does nothing
}

// The session's poll: nothing without an area or a request; a request of a command is answered
// with its serial; an event without a handler is refused, not fatal.
TEST_F(CsaSession, CallbackPollAnswersARequest) {
  // No server has been connected yet, so there is no area. The poll must return without creating
  // one.
  CsaCheckForCallback();
  EXPECT_TRUE(gwtest::objects_of(key_).empty());
  ASSERT_EQ(connect("first"), 0);
  const int waits = os::call_count(os::Call::kSemWait);
  CsaCheckForCallback();
  EXPECT_EQ(os::call_count(os::Call::kSemWait), waits + 1) << "one test of semaphore 6";

  CsaArea a = CsaView();
  // Opens the semaphore as a requester outside the session would, from the key, the user and the
  // tag recorded in the area.
  sem_t* six = ::sem_open(csa::semaphore_name(key_, ::geteuid(), a.u64(csa::kSemaphoreTag), 6).c_str(), 0);
  ASSERT_NE(six, SEM_FAILED);
  const std::string db = make_db("second");
  // The whole request is written before the post, because the poll reads the area as soon as it
  // gets the semaphore.
  csa::write_connect_request(a, csa::kCallbackRequest, {"second", gwtest::kServer, db + "\n"});
  a.put_i32(csa::kRequestCode, 0);
  a.put_i32(csa::kRequestSerial, 4711);
  ::sem_post(six);
  CsaCheckForCallback();
  // The reply is the channel of the new server: first has channel 0, so second gets 1. The serial
  // is handed back so that a requester can tell its own answer from an older one.
  EXPECT_EQ(a.i32(csa::kReply), 1) << a.text(csa::kReplyMessage, 200);
  EXPECT_EQ(a.u32(csa::kReplySerial), 4711u);
  EXPECT_EQ(CsaServerStatus(1).status, 0);

  a.put_i32(csa::kRequestCode, 7);
  a.put_i32(csa::kRequestSerial, 4712);
  ::sem_post(six);
  CsaCheckForCallback();
  EXPECT_EQ(a.i32(csa::kReply), -1);
  EXPECT_EQ(a.text(csa::kReplyMessage, 100), "No such callback event");
  a.put_i32(csa::kRequestCode, 40);
  ::sem_post(six);
  CsaCheckForCallback();
  EXPECT_EQ(a.i32(csa::kReply), -1);
  ::sem_close(six);

  // In a command the poll does nothing.
  MESIAM(Fstr("TOVRAN"));
  // Taken while this process still has the session's view; the count of 2 includes the server
  // connected by the poll.
  CsaReply keep = CsaListServers();
  CsaBD();
  CsaCheckForCallback();
  MESIAM(Fstr("ZEM"));
  CsaBD();
  // Back under the name ZEM, the process opens the session again, so that TearDown can close it as
  // its owner.
  CsaOpen();
  EXPECT_EQ(keep.status, 2);
  // Called directly, an unknown event ends the program, while the same kind of error coming
  // through the poll above was only answered with -1.
  EXPECT_THROW(CsaEventHandle(21, nullptr), Ended);
  EXPECT_EQ(last_message(), "Invalid event in CsaEventHandle");
}

// A killed server is found within 6 seconds: -3, its channel free, and the next call gets its
// own reply.
TEST_F(CsaSession, KilledServerIsFoundAndItsChannelFreed) {
  ASSERT_EQ(connect("slow"), 0);
  ASSERT_EQ(connect("calm"), 0);
  const pid_t server = server_pid("slow");
  // The kill has to come from another process, because this one is waiting inside exec at that
  // time. The child leaves with _exit so that it does not run the test program's own exit
  // handling.
  const pid_t killer = ::fork();
  if (killer == 0) {
    ::usleep(500000);
    ::kill(server, SIGKILL);
    ::_exit(0);
  }
  const auto start = Clock::now();
  // Counting to a thousand million keeps the server busy far beyond the half second after which it
  // is killed.
  CsaReply r = exec("slow",
                    "create table big as with recursive c(x) as (select 1 union all select x + 1 from c "
                    "where x < 1000000000) select count(*) from c");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  int ws = 0;
  ::waitpid(killer, &ws, 0);
  EXPECT_EQ(r.status, -3);
  EXPECT_EQ(std::string(r.message), "Server slow, pid: " + std::to_string(server) + " terminated abnormally");
  // Half a second until the kill plus the 6 seconds allowed for finding it out.
  EXPECT_LT(seconds, 6.5);
  EXPECT_STREQ(CsaListServers().message, "calm");
  // The error names the table of this very statement, so it cannot be a reply left over from the
  // failed call.
  CsaReply own = exec("calm", "insert into nowhere values (1)");
  EXPECT_EQ(own.status, -1);
  EXPECT_STREQ(own.message, "no such table: nowhere");
  EXPECT_EQ(connect("slow"), 0) << "the freed channel serves again";
}

// The server fault setting: each fault's outcome, and the call after it answered by its own
// reply.
TEST_F(CsaSession, ServerFaults) {
  // server_left tells whether the server is expected to survive the fault. If not, its channel
  // must be free at once, and the list is empty without a disconnect.
  struct Case {
    const char* setting;
    int32_t status;
    const char* message;
    bool server_left;
  } cases[] = {
      {"exit:2", -1, "terminated normally", false},
      {"sleep:2", 0, "", true},
      {"post2:2", 0, "", true},
      {"badaddr:2", -1, "the column block lies outside table channel", true},
      {"exit:2@someoneelse", 0, "", true},
  };
  for (const Case& c : cases) {
    ::setenv("ZEM_DBMS_FAULT", c.setting, 1);
    // The setting is in place before this call because the server process is started here.
    ASSERT_EQ(connect("faulty"), 0) << c.setting;
    CsaReply r = exec("faulty", "insert into t values (1)");
    EXPECT_EQ(r.status, c.status) << c.setting;
    EXPECT_NE(std::string(r.message).find(c.message), std::string::npos) << c.setting << ": " << r.message;
    EXPECT_EQ(CsaListServers().status, c.server_left ? 1 : 0) << c.setting;
    if (c.server_left) {
      // A late or doubled answer to the insert would show up here as a wrong message, since this
      // statement can only fail with its own.
      CsaReply own = exec("faulty", "insert into nowhere values (1)");
      EXPECT_STREQ(own.message, "no such table: nowhere") << c.setting;
      EXPECT_EQ(exec("faulty", "rollback work").status, 0) << c.setting;
      tbx_disconnect(Fstr("faulty"));
    }
    EXPECT_EQ(CsaListServers().status, 0);
    ::unsetenv("ZEM_DBMS_FAULT");
  }
}

// Each system call of the layer failing once gives its status and message; interrupted once,
// it is repeated and the work succeeds.
TEST_F(CsaSession, EachSystemCallFailingOnce) {
  // nth counts the calls of one kind from the reset, and so picks the step of the connect that
  // fails: the first failing sem_post is the release in CsaCall, for example, the third sem_open
  // is in creating the semaphores.
  struct Case {
    os::Call call;
    int nth;
    int32_t status;
    const char* message;
  } cases[] = {
      {os::Call::kSemOpen, 3, -2, "Semaphore create failed in CsaConnect: sem_open /SEM_"},
      {os::Call::kShmOpen, 2, -3, "Shared memory create failed in CsaConnect: shm_open /SHM_"},
      {os::Call::kFtruncate, 1, -3, "Shared memory create failed in CsaConnect: shm_open /SHM_"},
      {os::Call::kMmap, 1, -4, "Shared memory attach failed in CsaConnect: mmap /SHM_"},
      {os::Call::kSpawn, 1, -8, "Failed to create server process.: posix_spawn "},
      {os::Call::kSemGetValue, 1, -1, "Server semaphore RELEASE failed in CsaCall: sem_post /SEM_"},
      {os::Call::kSemPost, 1, -1, "Server semaphore RELEASE failed in CsaCall: sem_post /SEM_"},
      {os::Call::kSemWait, 2, -2, "Semaphore ACQUIRE failed in CsaCall: sem_clockwait /SEM_"},
      {os::Call::kWaitpid, 1, -3, "Could not get status of server first, error code: 5"},
  };
  for (const Case& c : cases) {
    os::reset_calls();
    // EIO is 5 on Linux, the error code in the message expected for waitpid.
    os::fail_call(c.call, c.nth, EIO);
    const std::string db = make_db("first");
    CsaReply r = tbx_srv_connect({"first", gwtest::kServer, db + "\n"});
    EXPECT_EQ(r.status, c.status) << os::call_name(c.call);
    // Only the beginning is compared, as the rest holds names and texts that change from run to
    // run.
    EXPECT_EQ(std::string(r.message).rfind(c.message, 0), 0u) << os::call_name(c.call) << ": " << r.message;
    EXPECT_EQ(CsaListServers().status, 0) << os::call_name(c.call);
    // The semaphores and the area are made by the first connect of a session. Each case needs a
    // new session, or the calls that create them would not be reached again.
    CsaClose();
    EXPECT_TRUE(gwtest::objects_of(key_).empty()) << os::call_name(c.call);
    CsaBD();
    CsaOpen();
  }
}

// This process as a command of its own session: attaching when the semaphores or the area
// cannot be examined leaves it without a view until its next use; it stops a server only when
// the process recorded is a server of the session.
TEST_F(CsaSession, CommandAttachesAndStopsOnlyServersOfTheSession) {
  ASSERT_EQ(connect("first"), 0);
  ASSERT_EQ(connect("second"), 0);
  const pid_t first = server_pid("first"), second = server_pid("second");
  MESIAM(Fstr("PROBE"));
  // With the new name the process starts over as a command, while the session's objects and
  // servers stay as they are.
  CsaBD();
  const std::string session = std::to_string(key_);
  // Each failure strikes once, at the first call of its kind, so the attach after the loop
  // succeeds without another reset.
  for (os::Call call : {os::Call::kStat, os::Call::kFstat, os::Call::kShmOpen}) {
    os::reset_calls();
    os::fail_call(call, 1, EIO);
    CsaAttach(Fstr(session));
    EXPECT_FALSE(CsaView().valid()) << os::call_name(call);
  }
  CsaAttach(Fstr(session));
  ASSERT_TRUE(CsaView().valid());
  EXPECT_STREQ(CsaListServers().message, "first,second");
  EXPECT_EQ(CsaServerStatus(0).status, 0);

  tbx_disconnect(Fstr("second"));
  int ws = 0;
  // A command does not wait for the servers it stops, as they are normally not its children. Here
  // they are, so the test collects them itself.
  EXPECT_EQ(::waitpid(second, &ws, 0), second);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  EXPECT_STREQ(CsaListServers().message, "first");

  CsaArea a = CsaView();
  // Puts this test's own process number into the record. If the stop trusted that number, it would
  // hit the test program; it has to see that the process is no server of the session and say so.
  a.put_i32(csa::channel_record(0) + csa::kChannelPid, ::getpid());
  tbx_disconnect(Fstr("first"));
  EXPECT_NE(last_message().find("Failed to terminate server.: process " + std::to_string(::getpid()) +
                                " is not a server of this session"),
            std::string::npos)
      << last_message();
  EXPECT_EQ(::waitpid(first, &ws, 0), first) << "the server ended by itself after its disconnect";
  // The channel was not given back: it still holds the name first, and its state is reported as an
  // abnormal end.
  CsaReply gone = CsaServerStatus(0);
  EXPECT_EQ(gone.status, -3);
  EXPECT_STREQ(gone.message, "Server first terminated abnormally");
  MESIAM(Fstr("ZEM"));
  CsaBD();
  CsaOpen();
}

// Each round uses the same file and commits one row, so round k must end with k + 1 rows. A
// statement lost after an interruption would leave one too few, one run twice one too many.
TEST_F(CsaSession, InterruptedSystemCallsAreRepeated) {
  for (int k = 0; k < os::kCallKinds; ++k) {
    const os::Call call = static_cast<os::Call>(k);
    os::reset_calls();
    os::fail_call(call, 1, EINTR);
    const std::string db = make_db("intr");
    ASSERT_EQ(connect({"intr", gwtest::kServer, db}), 0) << os::call_name(call);
    EXPECT_EQ(exec("intr", "insert into t values (1)").status, 0) << os::call_name(call);
    EXPECT_EQ(tbx_commitC("intr"), 0) << os::call_name(call);
    tbx_disconnect(Fstr("intr"));
    EXPECT_EQ(CsaListServers().status, 0) << os::call_name(call);
    EXPECT_EQ(rows("intr"), std::to_string(k + 1)) << os::call_name(call);
  }
}

// A cursor whose server ended: the fetch that finds it out gives the server's end, every later
// use "Scan cursor is no longer valid." (never an end of the set that would make a partial
// result look whole).
TEST_F(CsaSession, CursorOfAnEndedServerIsNoLongerValid) {
  ::setenv("ZEM_DBMS_BATCH", "1", 1);
  const std::string db = make_db("gone");
  gwtest::sqlite(db, "insert into t values (1)");
  gwtest::sqlite(db, "insert into t values (2)");
  gwtest::sqlite(db, "insert into t values (3)");
  ASSERT_EQ(connect({"gone", gwtest::kServer, db}), 0);
  ::unsetenv("ZEM_DBMS_BATCH");
  const CsaReply o = tbx_openC("gone", "select a from t");
  ASSERT_GE(o.status, 0) << o.message;
  // A successful open gives the cursor's number as its status, which the fetch and the close take.
  const int32_t t = o.status;
  // One of three rows is fetched, so the set is not at its end when the server is killed and the
  // next fetch still has to ask for a row.
  ASSERT_EQ(tbx_fetchC(t).status, 0);
  const pid_t server = server_pid("gone");
  ASSERT_EQ(::kill(server, SIGKILL), 0);  // the session reaps it
  CsaReply r = tbx_fetchC(t);
  EXPECT_EQ(r.status, -3) << r.message;
  EXPECT_NE(std::string(r.message).find("terminated abnormally"), std::string::npos) << r.message;
  // Asked twice to show that the state lasts and the error does not turn into an end of the set on
  // a later call.
  for (int i = 0; i < 2; ++i) {
    r = tbx_fetchC(t);
    EXPECT_EQ(r.status, -1);
    EXPECT_STREQ(r.message, "Scan cursor is no longer valid.");
  }
  tbx_closeC(t);
}

// A second connect request on a connected server is refused, and the server goes on serving
// its connection and its open transaction.
TEST_F(CsaSession, SecondConnectRefusedAndTheServerServesOn) {
  ASSERT_EQ(connect("twice"), 0);
  EXPECT_EQ(exec("twice", "insert into t values (1)").status, 0);
  std::string name = "twice";
  const int32_t c = CsaFindServer(name.data());
  ASSERT_GE(c, 0);
  // Sent directly to the channel, because a connect by name would be refused for the name before
  // it reached the server.
  CsaReply again = CsaCall(c, kRequestConnect);
  EXPECT_LT(again.status, 0);
  EXPECT_STREQ(again.message, "The server is connected already");
  // Longer than a server refusing its connect waits before it ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));
  EXPECT_EQ(CsaServerStatus(c).status, 0);
  EXPECT_EQ(exec("twice", "insert into t values (2)").status, 0);
  EXPECT_EQ(exec("twice", "commit work").status, 0);
  // Row 1 was written before the refused request and row 2 after it. Both appear after a single
  // commit, so the refusal neither rolled back nor ended the transaction.
  EXPECT_EQ(gwtest::sqlite(dir_ / "twice.db", "select group_concat(a) from t"), "1,2") << "the transaction was kept";
}

}  // namespace
