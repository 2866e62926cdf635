// The gateway end to end: zemexec is the session, the probe command (standing in as BRENIK)
// attaches, connects databases through the session's call-back, runs statements, commits and
// rolls back; servers and the session are killed on the way.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gateway.h"
#include "zemexec_run.h"
#include "os/process.h"
#include "../platform/os/other_user.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const std::string kBin = MORVANE_BIN_DIR;

using gwtest::slurp;
using gwtest::touch;

// The servers of a session key still running: processes of dbsqlite whose last argument is it.
std::vector<pid_t> servers_of(pid_t key) {
  std::vector<pid_t> found;
  DIR* d = ::opendir("/proc");
  if (!d) return found;
  while (struct dirent* e = ::readdir(d)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    const std::string cmd = slurp("/proc/" + std::string(e->d_name) + "/cmdline");
    const std::string state = slurp("/proc/" + std::string(e->d_name) + "/stat");
    if (cmd.rfind(gwtest::kServer + '\0', 0) != 0) continue;
    if (state.find(") Z") != std::string::npos) continue;  // ended, not yet reaped
    std::vector<std::string> args;
    std::stringstream ss(cmd);
    for (std::string a; std::getline(ss, a, '\0');) args.push_back(a);
    if (args.size() == 3 && args[2] == std::to_string(key)) found.push_back(pid);
  }
  ::closedir(d);
  return found;
}

using gwtest::reap_all;

class GatewaySession : public ::testing::Test, protected gwtest::ZemexecRun {
 protected:
  static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  void SetUp() override {
    ASSERT_TRUE(prepare());
  }
  void TearDown() override {
    // A session killed by a test cannot remove its objects; they go with the test, before the
    // session is reaped: until then no other process (a session of a test running beside this
    // one) can have its number, the objects' key.
    for (pid_t key : killed_) remove_objects(key);
    reap_all();
  }
  static void remove_objects(pid_t key) {
    for (const std::string& o : gwtest::objects_of(key)) ::unlink(("/dev/shm/" + o).c_str());
  }

  std::string db(const std::string& name) {
    const std::string f = root_ / ("work/" + name + ".db");
    gwtest::sqlite(f, "create table if not exists t (a integer)");
    return f;
  }
  std::string connect_line(const std::string& name) { return "connect " + name + " " + gwtest::kServer + " " + db(name); }

  std::vector<pid_t> killed_;  // sessions this test killed
};

TEST_F(GatewaySession, CommandConnectsTwoDatabasesThroughTheSession) {
  std::string script = "whoami\n" + connect_line("alpha") + "\n" + connect_line("beta") +
                       "\nlist\npid alpha\npid beta\n" + "connect Alpha " + gwtest::kServer + " " + db("alpha") + "\n";
  for (const char* n : {"gamma", "delta", "epsilon", "zeta"}) script += connect_line(n) + "\n";
  script += "list\n";
  start(script);
  ASSERT_EQ(wait(), 0) << slurp(out_) << slurp(root_ / "stderr");
  const std::vector<std::string> expected = {
      "whoami",
      "connect alpha 0",
      "connect beta 0",
      "list 2 alpha,beta",
      "pid alpha",
      "pid beta",
      "Server identifier already in use.",
      "connect Alpha -5",
      "connect gamma 0",
      "connect delta 0",
      "connect epsilon 0",
      "No free server channels.",
      "connect zeta -9",
      "list 5 alpha,beta,gamma,delta,epsilon",
      "AOK",
  };
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), expected.size()) << slurp(out_);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].rfind(expected[i], 0), 0u) << got[i];
  // The command knows its session: ZEM_SESSION and the gateway's key are zemexec's process id.
  EXPECT_EQ(got[0].substr(got[0].find(' ', 7) + 1), std::to_string(pid_) + " " + std::to_string(pid_));
  // The servers were the session's children, and the session's end stopped them all and left
  // no object of its key.
  const pid_t alpha = std::atoi(got[4].substr(11).c_str());
  EXPECT_GT(alpha, 0);
  EXPECT_NE(got[4].find(" parent " + std::to_string(pid_)), std::string::npos) << got[4];
  EXPECT_NE(got[5].find(" parent " + std::to_string(pid_)), std::string::npos) << got[5];
  EXPECT_TRUE(servers_of(pid_).empty());
  EXPECT_FALSE(gwtest::server_running(alpha, pid_));
  EXPECT_TRUE(gwtest::objects_of(pid_).empty());
}

TEST_F(GatewaySession, TransactionsAsTheSqliteToolSeesThem) {
  const std::string sales = db("sales");
  const std::string before = slurp(sales);
  start(connect_line("sales") +
        "\nexec sales insert into t values (1)\nrollback sales\nsay rolled back\nwait " + (root_ / "go1") +
        "\nexec sales insert into t values (2)\ncommit sales\nsay committed\nwait " + (root_ / "go2") +
        "\nexec sales [#autocommit on]\nexec sales insert into t values (3)\nsay autocommit\nwait " +
        (root_ / "go3") +
        "\nexec sales [#autocommit off]\nverb sales 1 0\nexec sales insert into t values (4)\ndisconnect sales\n" +
        connect_line("sales") + "\nverb sales 1 1\nexec sales insert into t values (5)\ndisconnect sales\n" +
        connect_line("region_north_a") + "\n" + connect_line("region_north_b") +
        "\nexec region_north_a insert into t values (1)\nexec region_north_b insert into t values (1)\n"
        "commit region_north_b\nrollback region_north_a\nverb region_north_a 2 0\nverb region_north_a 7 0\n");
  ASSERT_FALSE(line("rolled back").empty()) << slurp(out_);
  EXPECT_EQ(gwtest::sqlite(sales, "select count(*) from t"), "0");
  EXPECT_TRUE(slurp(sales) == before) << "a rolled-back insert leaves the file as it was";
  touch(root_ / "go1");
  ASSERT_FALSE(line("committed").empty()) << slurp(out_);
  EXPECT_EQ(gwtest::sqlite(sales, "select group_concat(a) from t"), "2");
  touch(root_ / "go2");
  ASSERT_FALSE(line("autocommit").empty()) << slurp(out_);
  EXPECT_EQ(gwtest::sqlite(sales, "select group_concat(a) from t"), "2,3");
  touch(root_ / "go3");
  ASSERT_EQ(wait(), 0) << slurp(out_) << slurp(root_ / "stderr");
  EXPECT_EQ(gwtest::sqlite(sales, "select group_concat(a) from t"), "2,3,4")
      << "4 committed by the disconnect action, 5 rolled back";
  EXPECT_EQ(gwtest::sqlite(db("region_north_b"), "select count(*) from t"), "1");
  EXPECT_EQ(gwtest::sqlite(db("region_north_a"), "select count(*) from t"), "0");
  const std::string out = slurp(out_);
  EXPECT_NE(out.find("verb 0\nInvalid control verb (tbx_idbsctC).\nverb -1\n"), std::string::npos) << out;
  EXPECT_TRUE(gwtest::objects_of(pid_).empty());
}

// A server killed during a slow statement: the command's call ends with -3 within 6 seconds,
// the channel is free, and the next call gets its own reply.
TEST_F(GatewaySession, ServerKilledDuringASlowStatement) {
  start(connect_line("slow") + "\n" + connect_line("calm") + "\npid slow\nsay ready\n" +
        "exec slow create table big as with recursive c(x) as (select 1 union all select x + 1 from c "
        "where x < 1000000000) select count(*) from c\n"
        "exec calm insert into nowhere values (1)\nlist\nexec calm insert into t values (9)\ncommit calm\n");
  const std::string pid_line = line("pid slow");
  ASSERT_FALSE(line("ready").empty()) << slurp(out_);
  const pid_t server = std::atoi(pid_line.substr(9).c_str());
  ASSERT_GT(server, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(::kill(server, SIGKILL), 0);
  const auto killed = Clock::now();
  const std::string r = line("exec -3", 30);
  const double seconds = std::chrono::duration<double>(Clock::now() - killed).count();
  EXPECT_FALSE(r.empty()) << slurp(out_);
  EXPECT_NE(r.find("terminated abnormally"), std::string::npos) << r;
  EXPECT_LT(seconds, 6.0);
  ASSERT_EQ(wait(), 0) << slurp(out_);
  const std::string out = slurp(out_);
  EXPECT_NE(out.find("exec -1 no such table: nowhere\nlist 1 calm\nexec 0\ncommit 0\nAOK\n"), std::string::npos) << out;
  EXPECT_EQ(gwtest::sqlite(db("calm"), "select a from t"), "9");
  EXPECT_TRUE(gwtest::objects_of(pid_).empty());
}

// The session killed while a command connects: before the session started the server, and
// while the server answers the connect. The command ends "ERROR" in bounded time and no server
// is left.
TEST_F(GatewaySession, SessionKilledWhileACommandConnects) {
  for (bool server_started : {false, true}) {
    SCOPED_TRACE(server_started ? "server started" : "no server yet");
    ::unlink((root_ / "go").c_str());
    std::map<std::string, std::string> env;
    if (server_started) env["ZEM_DBMS_FAULT"] = "sleep:1";  // the connect is answered after 6 s
    start("whoami\nsay ready\nwait " + (root_ / "go") + "\nstrict\n" + connect_line("late") + "\nsay connected\n",
          env);
    const std::string who = line("whoami");
    ASSERT_FALSE(line("ready").empty()) << slurp(out_);
    const pid_t probe = std::atoi(who.substr(7).c_str());
    ASSERT_GT(probe, 0);
    if (!server_started) {
      ASSERT_EQ(::kill(pid_, SIGSTOP), 0);  // the session no longer answers
    }
    touch(root_ / "go");
    pid_t server = -1;
    // However long a loaded machine takes to start it.
    for (int i = 0; i < 6000 && server_started && server < 0; ++i) {
      const std::vector<pid_t> s = servers_of(pid_);
      if (!s.empty()) server = s[0];
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (server_started) {
      ASSERT_GT(server, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    killed_.push_back(pid_);
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    // Ended, but not reaped until its objects are gone (its number stays its own).
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT), 0);
    int ws = 0;
    const auto killed = Clock::now();
    // The probe, orphaned, is this process's child now.
    bool ended = false;
    while (!ended && Clock::now() - killed < std::chrono::seconds(20)) {
      ended = ::waitpid(probe, &ws, WNOHANG) == probe;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ended) << "the command waits for ever: " << slurp(out_);
    EXPECT_EQ(line("connected", 0), "");
    // Its status file says ERROR.
    std::string word;
    if (DIR* d = ::opendir((root_ / "tmp").c_str())) {
      while (struct dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, "zemexec-", 8) == 0) word = slurp(root_ / ("tmp/" + std::string(e->d_name) + "/zem1.sts"));
      ::closedir(d);
    }
    EXPECT_EQ(word.substr(0, 5), "ERROR") << slurp(out_);
    EXPECT_TRUE(servers_of(pid_).empty());
    remove_objects(pid_);
    killed_.pop_back();
    reap_all();
    std::system(("rm -rf '" + (root_ / "tmp") + "'/zemexec-*").c_str());
  }
}

// SIGTERM, SIGHUP or SIGINT sent to the session alone while a command holds two connections:
// the session hands it to the command and waits for it, stops the servers, removes its area,
// semaphores and private directory, and exits 130; nothing of it is left running or on disk.
TEST_F(GatewaySession, SessionSignalledWhileACommandHoldsConnections) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    ::unlink((root_ / "go").c_str());
    start("whoami\n" + connect_line("left") + "\n" + connect_line("right") + "\nsay ready\nwait " + (root_ / "go") +
          "\nsay not interrupted\n");
    const std::string who = line("whoami");
    ASSERT_FALSE(line("ready").empty()) << slurp(out_) << slurp(root_ / "stderr");
    const pid_t probe = std::atoi(who.substr(7).c_str());
    ASSERT_GT(probe, 0);
    ASSERT_EQ(servers_of(pid_).size(), 2u);
    ASSERT_FALSE(gwtest::objects_of(pid_).empty());
    ASSERT_EQ(::kill(pid_, sig), 0);
    EXPECT_EQ(wait(60), 130) << slurp(out_) << slurp(root_ / "stderr");
    EXPECT_EQ(line("not interrupted", 0), "");
    EXPECT_NE(slurp(root_ / "stderr").find("BRENIK was interrupted"), std::string::npos) << slurp(root_ / "stderr");
    // The command ended before the session did; the servers and the objects went with it.
    EXPECT_EQ(::kill(probe, 0), -1);
    EXPECT_TRUE(servers_of(pid_).empty());
    EXPECT_TRUE(gwtest::objects_of(pid_).empty()) << ::testing::PrintToString(gwtest::objects_of(pid_));
    std::vector<std::string> left;
    if (DIR* d = ::opendir((root_ / "tmp").c_str())) {
      while (struct dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') left.push_back(e->d_name);
      ::closedir(d);
    }
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    reap_all();
  }
}

// What a killed session of this user left (its area and semaphores) is removed by the next
// zemexec at its start; at its end the session leaves none of its own.
TEST_F(GatewaySession, StaleObjectsRemovedAndNoneLeftAtTheEnd) {
  const pid_t gone = gwtest::ended_process();
  ASSERT_TRUE(gwtest::leave_session_objects(gone, 1, 0x77));
  ASSERT_TRUE(gwtest::leave_session_objects(::getpid(), os::process_start(::getpid()) + 1, 0x78));
  ASSERT_EQ(gwtest::objects_of(gone).size(), 8u);
  start(connect_line("one") + "\n" + connect_line("two") + "\nlist\n");
  ASSERT_EQ(wait(), 0) << slurp(out_) << slurp(root_ / "stderr");
  EXPECT_NE(slurp(out_).find("connect one 0\nconnect two 0\nlist 2 one,two\nAOK\n"), std::string::npos) << slurp(out_);
  EXPECT_TRUE(gwtest::objects_of(gone).empty());
  EXPECT_TRUE(gwtest::objects_of(::getpid()).empty()) << "this process's number came back with another start";
  EXPECT_TRUE(gwtest::objects_of(pid_).empty());
  EXPECT_TRUE(servers_of(pid_).empty());
}

// Another local user squats the names of the objects for the process numbers to come (the
// semaphores and areas of the old names): the session's gateway works all the same, and the
// other user's objects are left as they are.
TEST_F(GatewaySession, SquattedNamesOfAnotherUserDoNotBlock) {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string why;
  if (!othertest::other_user(uid, gid, why)) GTEST_SKIP() << why;
  long last = 0;
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> last;
  ASSERT_GT(last, 0);
  constexpr long kAhead = 3000;
  auto name = [](long pid, const char* form) {
    char b[64];
    std::snprintf(b, sizeof b, form, static_cast<unsigned>(pid));
    return std::string(b);
  };
  const int made = othertest::as_user(uid, gid, [&] {
    for (long p = last + 1; p <= last + kAhead; ++p) {
      sem_t* sem = ::sem_open(name(p, "/SEM_%x_0").c_str(), O_CREAT | O_EXCL, 0666, 0);
      if (sem == SEM_FAILED) return 1;
      ::sem_close(sem);
    }
    return 0;
  });
  struct Cleanup {
    long from, to;
    std::function<std::string(long)> sem;
    ~Cleanup() {
      for (long p = from; p <= to; ++p) ::sem_unlink(sem(p).c_str());
    }
  } cleanup{last + 1, last + kAhead, [&](long p) { return name(p, "/SEM_%x_0"); }};
  ASSERT_EQ(made, 0) << "the other user squatted the names";
  start(connect_line("squatted") + "\nexec squatted insert into t values (7)\ncommit squatted\n");
  ASSERT_EQ(wait(), 0) << slurp(out_) << slurp(root_ / "stderr");
  ASSERT_TRUE(pid_ > last && pid_ <= last + kAhead) << "the session's number " << pid_ << " lies outside the names squatted";
  EXPECT_NE(slurp(out_).find("connect squatted 0\nexec 0\ncommit 0\nAOK\n"), std::string::npos) << slurp(out_);
  EXPECT_EQ(gwtest::sqlite(db("squatted"), "select a from t"), "7");
  struct stat st {};
  ASSERT_EQ(::stat(("/dev/shm/sem." + name(pid_, "SEM_%x_0")).c_str(), &st), 0) << "the squatter's object stays";
  EXPECT_EQ(st.st_uid, uid);
}

}  // namespace
