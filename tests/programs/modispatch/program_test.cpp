// The dispatcher program: its start block, 127.0.0.1 only, the peer user checked, requests
// answered or refused, its end with the last served command, on SIGTERM and with its starter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <rpc/rpc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <cstring>
#include <sstream>
#include <future>
#include <string>

#include "iacfix.h"
#include "os/process.h"

namespace {

using iactest::call;

// The buffer starts zeroed and gethostname gets one byte less than its size, so the name is
// terminated even when it is cut.
std::string computer() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// A dispatcher started as [IACOPEN] starts it: the authorisation path written to its first
// descriptor, its answer read from the second; its standard error into a file.
struct Started {
  // -1 means there is no process to kill or reap.
  pid_t pid = -1;
  // Either the program number the dispatcher serves under or, after a refused start, 1.
  uint32_t answer = 0;
  std::string errors;
  // A failed ASSERT leaves the test early, so the destructor kills and reaps whatever still runs.
  ~Started() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Polls without blocking and hands out the raw wait status, to be read with WIFEXITED and
  // WEXITSTATUS. Success reaps the process and sets pid to -1, which waitpid would take as "any
  // child", so call it no more after it returned true.
  bool ended(int ms, int* status = nullptr) {
    return iactest::wait_until(
        [&] {
          int ws = 0;
          if (::waitpid(pid, &ws, WNOHANG) != pid) return false;
          if (status) *status = ws;
          pid = -1;
          return true;
        },
        ms);
  }
  std::string shown() const { return iactest::slurp(errors); }
};

// True means that all four bytes of the answer arrived, not that the dispatcher serves: a refused
// start also returns true, with the answer 1.
bool start(Started& d, const std::string& auth, const std::string& errors) {
  int in[2], out[2];
  // Close-on-exec keeps this side's pipe ends out of the dispatcher, which would otherwise hold a
  // writer of its own input open and never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
  d.errors = errors;
  // The child inherits descriptor 2, so this process points its own at the file just for the spawn
  // and puts it back afterwards.
  const int saved = ::dup(2);
  const int e = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(e, 2);
  const std::string exe = std::string(MORVANE_BIN_DIR) + "/modispatch";
  const int rc = os::spawn(exe, {exe, "3", "4"}, {in[0], out[1]}, d.pid);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(e);
  ::close(in[0]);
  ::close(out[1]);
  // The child's pipe ends are closed here by now. With out[1] still open, a dispatcher that died
  // silently would give no end of file, and the loop below would sit out its 10 seconds.
  if (rc != 0) return false;
  // The path has no terminator of its own: closing in[1] ends it. Without an authorisation file
  // the dispatcher reads an immediate end of file.
  if (!auth.empty()) {
    EXPECT_EQ(::write(in[1], auth.data(), auth.size()), static_cast<ssize_t>(auth.size()));
  }
  ::close(in[1]);
  unsigned char w[4];
  size_t got = 0;
  pollfd p{out[0], POLLIN, 0};
  // A pipe may deliver the answer in pieces, so reading goes on behind the bytes already there;
  // the 10 seconds apply to each wait, not to the whole answer.
  while (got < 4 && ::poll(&p, 1, 10000) > 0) {
    const ssize_t r = ::read(out[0], w + got, 4 - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(out[0]);
  if (got != 4) return false;
  std::memcpy(&d.answer, w, 4);
  return true;
}

class DispatcherProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(iactest::ensure_rpcbind(), ""); }
  std::string host = computer();
  iactest::TempDir dir{"modispatch"};
};

// The listening socket of a port, from the kernel's table: its local address.
std::string listening_address(uint16_t port) {
  const std::string table = iactest::slurp("/proc/net/tcp");
  char suffix[16];
  // The table shows ports as four upper-case hex digits: 40000 becomes ":9C40 ".
  std::snprintf(suffix, sizeof suffix, ":%04X ", port);
  std::istringstream rows(table);
  std::string row;
  while (std::getline(rows, row)) {
    std::istringstream f(row);
    std::string slot, local, remote, state;
    f >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() == 13 && local.substr(8) + " " == std::string(suffix)) return local.substr(0, 8);
  }
  return "";
}

TEST_F(DispatcherProgram, ServesOnLoopbackOnlyAndEndsWithItsLastServedCommand) {
  Started d;
  ASSERT_TRUE(start(d, "", (dir.path / "err").string()));
  const uint32_t program = d.answer;
  // RPC sets 0x40000000 to 0x5FFFFFFF aside for transient program numbers; the answer 1 of a
  // refused start fails here and shows the dispatcher's messages.
  ASSERT_GE(program, 0x40000000u) << d.shown();
  ASSERT_LT(program, 0x60000000u);
  // Registered with rpcbind, bound to 127.0.0.1.
  netconfig* tcp = getnetconfigent("tcp");
  sockaddr_in where{};
  // The netbuf only points at the address structure, which rpcb_getaddr fills in place.
  netbuf nb{sizeof where, sizeof where, &where};
  ASSERT_TRUE(rpcb_getaddr(program, 1, tcp, &nb, "127.0.0.1"));
  freenetconfigent(tcp);
  EXPECT_EQ(ntohl(where.sin_addr.s_addr), INADDR_LOOPBACK);
  // rpcbind repeats what it was told at registration; the kernel's table shows what the socket is
  // really bound to.
  EXPECT_EQ(listening_address(ntohs(where.sin_port)), "0100007F");

  ASSERT_EQ(call(host, program, 102, host, nullptr), RPC_SUCCESS);
  std::string r;
  ASSERT_EQ(call(host, program, 100, "", &r), RPC_SUCCESS);
  EXPECT_EQ(r, " ");
  // Procedure 5 returns only once the request is answered, so it runs in a thread of its own while
  // this one plays the serving command.
  auto client = std::async(std::launch::async, [&] {
    std::string reply;
    const clnt_stat st = call(host, program, 5, "&IACRETURN [CALC 2 + 3]", &reply);
    return st == RPC_SUCCESS ? reply : "<" + std::string(clnt_sperrno(st)) + ">";
  });
  // Procedure 100 replies " " while nothing waits. The request arrives at an unknown moment, so it
  // is asked again until r holds one.
  ASSERT_TRUE(iactest::wait_until([&] { return call(host, program, 100, "", &r) == RPC_SUCCESS && r != " "; }, 10000));
  EXPECT_EQ(r, "r1 &IACRETURN [CALC 2 + 3]");
  // The answer repeats the request's identifier, and the client receives just the text behind it:
  // "r1 5" arrives as "5".
  ASSERT_EQ(call(host, program, 101, "r1 5", nullptr), RPC_SUCCESS);
  ASSERT_EQ(client.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(client.get(), "5");
  // 5,000 characters are refused, the null procedure answers, another version is refused.
  EXPECT_EQ(call(host, program, 5, std::string(5000, 'a'), &r), RPC_CANTDECODEARGS);
  EXPECT_EQ(call(host, program, 0, "", nullptr), RPC_SUCCESS);
  ASSERT_EQ(call(host, program, 100, "", &r), RPC_SUCCESS);
  EXPECT_EQ(r, " ") << "nothing was queued";

  // The last served command disconnects: the dispatcher unregisters and ends.
  ASSERT_EQ(call(host, program, 103, "", nullptr), RPC_SUCCESS);
  int status = -1;
  ASSERT_TRUE(d.ended(10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // A registration left behind in rpcbind would give another status than this one.
  EXPECT_EQ(call(host, program, 0, "", nullptr), RPC_PROGNOTREGISTERED);
}

TEST_F(DispatcherProgram, AnotherUsersConnectionIsClosedBeforeAnyCall) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "nobody listed in the authorisation file" : "no authorisation file");
    iactest::spit(dir.path / "auth", "# users served besides the starter\nnobody\n");
    Started d;
    // The file exists in both rounds; only the path handed over at the start makes the difference.
    ASSERT_TRUE(start(d, listed ? (dir.path / "auth").string() : "", (dir.path / "err").string()));
    const uint32_t program = d.answer;
    ASSERT_EQ(call(host, program, 102, host, nullptr), RPC_SUCCESS);
    // A client process running as nobody.
    const pid_t child = ::fork();
    if (child == 0) {
      // The user is changed last, because without root's rights the two group calls would fail.
      // Exit value 3 keeps a failed switch apart from a refused call.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      std::string reply;
      const clnt_stat st = call(host, program, 5, "&SV .hacked 1", &reply, 3);
      ::_exit(st == RPC_SUCCESS ? 0 : st == RPC_TIMEDOUT ? 1 : 2);
    }
    std::string r;
    // The listed client's call must be answered before the waitpid below, since the child ends
    // only when its call returns.
    if (listed) {
      ASSERT_TRUE(iactest::wait_until([&] { return call(host, program, 100, "", &r) == RPC_SUCCESS && r != " "; }, 10000));
      EXPECT_EQ(r, "r1 &SV .hacked 1");
      ASSERT_EQ(call(host, program, 101, "r1 .", nullptr), RPC_SUCCESS);
    }
    int ws = 0;
    ASSERT_EQ(::waitpid(child, &ws, 0), child);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), listed ? 0 : 2) << "0 answered, 1 timed out, 2 refused";
    ASSERT_EQ(call(host, program, 100, "", &r), RPC_SUCCESS);
    EXPECT_EQ(r, " ") << "the refused request was never queued";
    if (!listed) {
      EXPECT_NE(d.shown().find("a connection of user 65534 is refused"), std::string::npos) << d.shown();
    }
    ASSERT_EQ(call(host, program, 103, "", nullptr), RPC_SUCCESS);
    ASSERT_TRUE(d.ended(10000));
  }
}

TEST_F(DispatcherProgram, StartRefusals) {
  struct Row {
    std::string auth, shown;
  };
  iactest::spit(dir.path / "unknown", "no-such-user-here\n");
  // The first path is one character over the limit of 255.
  const Row rows[] = {
      {std::string(256, 'a'), "the authorisation file's path is longer than 255 characters"},
      {(dir.path / "unknown").string(), "line 1: no user no-such-user-here"},
      {(dir.path / "missing").string(), "cannot open the authorisation file"},
  };
  for (const Row& row : rows) {
    Started d;
    // Each start truncates the error file, so a message of the row before cannot satisfy the
    // check.
    ASSERT_TRUE(start(d, row.auth, (dir.path / "err").string()));
    EXPECT_EQ(d.answer, 1u);
    int status = -1;
    ASSERT_TRUE(d.ended(10000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(d.shown().find(row.shown), std::string::npos) << d.shown();
  }
  // Started by hand without its start block.
  const std::string cmd = "'" + std::string(MORVANE_BIN_DIR) + "/modispatch' 2>/dev/null";
  const int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2);
}

TEST_F(DispatcherProgram, SigtermRefusesTheWaitingRequestsAndUnregisters) {
  Started d;
  ASSERT_TRUE(start(d, "", (dir.path / "err").string()));
  const uint32_t program = d.answer;
  ASSERT_EQ(call(host, program, 102, host, nullptr), RPC_SUCCESS);
  auto client = std::async(std::launch::async, [&] {
    std::string reply;
    return call(host, program, 5, "waits", &reply);
  });
  std::string r;
  // Wait until the request waits (it is handed out here but never answered).
  ASSERT_TRUE(iactest::wait_until([&] { return call(host, program, 100, "", &r) == RPC_SUCCESS && r != " "; }, 10000));
  ASSERT_EQ(::kill(d.pid, SIGTERM), 0);
  ASSERT_EQ(client.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The waiting client gets an error reply instead of the answer it would have had through
  // procedure 101.
  EXPECT_EQ(client.get(), RPC_SYSTEMERROR);
  int status = -1;
  ASSERT_TRUE(d.ended(10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(call(host, program, 0, "", nullptr), RPC_PROGNOTREGISTERED);
  EXPECT_NE(d.shown().find("stopped by signal 15"), std::string::npos) << d.shown();
}

TEST_F(DispatcherProgram, EndsWithTheCommandThatStartedIt) {
  // A starter process that starts the dispatcher and ends at once.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // The dispatcher becomes a grandchild of the test, which cannot wait for it with waitpid; its
  // end is looked up by process number below.
  const pid_t starter = ::fork();
  if (starter == 0) {
    ::close(p[0]);
    Started d;
    const bool ok = start(d, "", (dir.path / "err").string());
    // A failed start is passed on as -1, which the ASSERT_GT in the parent catches.
    const pid_t pid = ok ? d.pid : -1;
    (void)!::write(p[1], &pid, sizeof pid);
    (void)!::write(p[1], &d.answer, sizeof d.answer);
    d.pid = -1;
    ::_exit(0);
  }
  ::close(p[1]);
  pid_t pid = -1;
  uint32_t program = 0;
  // The reads follow the order of the starter's writes. The parent's own write end is closed, so a
  // starter that dies early gives an end of file here, not a hang.
  ASSERT_EQ(::read(p[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
  ASSERT_EQ(::read(p[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
  ::close(p[0]);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::waitpid(starter, nullptr, 0), starter);
  EXPECT_TRUE(iactest::wait_until([&] { return os::process_ended(pid) == os::kEnded; }, 10000));
  EXPECT_TRUE(iactest::wait_until([&] { return call(host, program, 0, "", nullptr) == RPC_PROGNOTREGISTERED; }, 5000));
}

}  // namespace
