// Inter-application communication end to end with two zemexec shells: A serves through the
// dispatcher it starts, B sends requests; a command run by A's request takes the link along;
// a user other than A's is refused. Every wait is bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <rpc/rpc.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "iacfix.h"
#include "../../platform/os/other_user.h"

namespace {

namespace fs = std::filesystem;
using iactest::slurp;

constexpr int kWait = 30000;

// A zemexec shell reading typed lines from a pipe, its output in files.
class Shell {
 public:
  Shell(const fs::path& dir, const std::string& name, std::vector<std::string> prefix = {},
        std::vector<std::string> env = {})
      : dir_(dir), out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
    int p[2];
    EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> argv = prefix;
    argv.push_back(std::string(MORVANE_BIN_DIR) + "/zemexec");
    std::vector<char*> a;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(p[0], 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
      ::execv(a[0], a.data());
      ::_exit(127);
    }
    ::close(p[0]);
    ::close(out);
    ::close(err);
    in_ = p[1];
  }
  ~Shell() { end(); }

  pid_t pid() const { return pid_; }
  // The wait status of the ended shell (after end()).
  int status() const { return status_; }
  void type(const std::string& line) {
    const std::string l = line + "\n";
    ASSERT_EQ(::write(in_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  std::string out() const { return slurp(out_); }
  std::string err() const { return slurp(err_); }
  // Waits for the text in the shell's standard output or error.
  bool shows(const std::string& text, int ms = kWait) const {
    return iactest::wait_until([&] { return (out() + err()).find(text) != std::string::npos; }, ms);
  }
  // A line "tag=[...]" typed: the shell tries it as a command named by its expansion.
  std::string value(const std::string& tag, const std::string& expression) {
    type(tag + "=" + expression);
    const std::string head = "Unknown command: " + tag + "=";
    std::string v = "<no answer>";
    iactest::wait_until(
        [&] {
          const std::string e = err();
          const size_t at = e.find(head);
          if (at == std::string::npos) return false;
          const size_t end = e.find(" (zemexec --help", at);
          if (end == std::string::npos) return false;
          v = e.substr(at + head.size(), end - at - head.size());
          return true;
        },
        kWait);
    return v;
  }
  // Its input ends: the shell ends (a served link is closed, its dispatcher stopped).
  void end() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    if (pid_ <= 0) return;
    if (!iactest::wait_until([&] { return ::waitpid(pid_, &status_, WNOHANG) == pid_; }, kWait)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
    pid_ = -1;
  }

 private:
  fs::path dir_, out_, err_;
  pid_t pid_ = -1;
  int in_ = -1;
  int status_ = 0;
};

// The running child of a process running a program (an ended one not yet reaped is not), or 0.
pid_t child_running(pid_t parent, const std::string& program) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = slurp(e.path() / "stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent || state == 'Z') continue;
    if (stat.substr(open + 1, close - open - 1) == program) return std::stoi(name);
  }
  return 0;
}

std::string computer() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

class IacShells : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(iactest::ensure_rpcbind(), "");
    tovtest::build(dir.path, tovtest::kCrossingRoads);
    fs::create_directories(dir.path / "home");
    fs::create_directories(dir.path / "dumps");
  }
  // The program number of A's dispatcher, from the connect file.
  uint32_t program() const {
    return static_cast<uint32_t>(std::strtoul(slurp(dir.path / "conn.txt").substr(computer().size() + 1).c_str(), nullptr, 16));
  }
  std::string home() const { return "ZEMHOME=" + (dir.path / "home").string(); }
  iactest::TempDir dir{"iacshells"};
};

TEST_F(IacShells, ServerAndClientEndToEnd) {
  Shell a(dir.path, "a", {}, {home(), "ZEM_STATE_DUMP=" + (dir.path / "dumps").string()});
  Shell b(dir.path, "b", {}, {home()});
  ASSERT_EQ(a.value("v1", "[IACOPEN conn.txt]"), "0") << a.err();
  const std::string host = computer();
  char number[16];
  std::snprintf(number, sizeof number, "%lx", static_cast<unsigned long>(program()));
  EXPECT_NE(a.out().find("Host: " + host + " Program no: " + number + " Version no: 1\n"), std::string::npos) << a.out();
  EXPECT_EQ(slurp(dir.path / "conn.txt"), host + " " + number + " 1\n");
  EXPECT_EQ(a.value("v2", "[IACOPEN conn.txt]"), "101");

  ASSERT_EQ(b.value("c1", "[IACCONNECT conn.txt s]"), "0") << b.err();
  // &IACRETURN sets the reply; the next request's reply is "." again.
  EXPECT_EQ(b.value("q1", "[IACREQUEST 0 1 '&IACRETURN seven' s 10]"), "seven") << a.err();
  EXPECT_EQ(b.value("q2", "[IACREQUEST 0 1 '&IACRETURN 2+3' s 10]"), "2+3") << a.err();
  EXPECT_EQ(b.value("q3", "[IACREQUEST 0 1 '&IACRETURN [CALC 2 + 3]' s 10]"), "5") << a.err();
  EXPECT_EQ(b.value("s0", "%s%"), "0");
  EXPECT_EQ(b.value("q4", "[IACREQUEST 0 1 '&IACRETURN 2 + 3' s 10]"), "5") << a.err();
  // A request's directives run in A's macro session: a global set by one is read by the next.
  EXPECT_EQ(b.value("q5", "[IACREQUEST 0 1 '&SV .x 7' s 10]"), ".") << a.err();
  EXPECT_EQ(b.value("q6", "[IACREQUEST 0 1 '&IACRETURN %.x%' s 10]"), "7") << a.err();
  EXPECT_EQ(b.value("r1", "[IACREQUEST 0 1 'A1 plain line' s 10]"), ".") << b.err();
  EXPECT_TRUE(a.shows("Unknown command: A1 ("));
  EXPECT_EQ(b.value("s1", "%s%"), "0");

  // A runs TOVRAN for B (no questions: the link stays in A), then serves again.
  EXPECT_EQ(b.value("r2", "[IACREQUEST 0 1 'TOVRAN ws/roads V # # # ws/g 10 ZERO' s 60]"), ".") << a.out() << a.err();
  EXPECT_TRUE(a.shows("AOK"));
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"),
            (std::vector<std::string>{"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"}));
  EXPECT_EQ(b.value("r3", "[IACREQUEST 0 1 'A2 after the command' s 10]"), ".");
  EXPECT_TRUE(a.shows("Unknown command: A2 ("));

  // TOVRAN asks its questions: the link travels to it, open but not polled there. The split
  // line answers the cell size and the extent; the background waits at A's terminal.
  b.type("r4=[IACREQUEST 0 1 'TOVRAN ws/roads V # # # ws/g2;10 10;y' s 60]");
  pid_t tovran = 0;
  ASSERT_TRUE(iactest::wait_until([&] { return (tovran = child_running(a.pid(), "tovran")) != 0; }, kWait));
  std::string r;
  EXPECT_EQ(iactest::call(host, program(), 1, "A3 while TOVRAN runs", &r, 2), RPC_TIMEDOUT) << r;
  a.type("ZERO");
  ASSERT_TRUE(b.shows("Unknown command: r4=. ("));
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g2"),
            (std::vector<std::string>{"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"}));
  // The state TOVRAN sent back opens with the link: open, A's host and program number.
  bool found = false;
  for (const auto& e : fs::directory_iterator(dir.path / "dumps")) {
    const std::string s = slurp(e.path());
    ASSERT_GE(s.size(), 8u);
    int32_t w[2];
    std::memcpy(w, s.data(), 8);
    EXPECT_EQ(w[0], 1) << e.path();
    EXPECT_EQ(w[1], static_cast<int32_t>(host.size()));
    EXPECT_EQ(s.substr(8, host.size()), host);
    found = true;
  }
  EXPECT_TRUE(found) << "TOVRAN wrote its state";
  EXPECT_EQ(b.value("r5", "[IACREQUEST 0 1 'A4 served again' s 10]"), ".");
  EXPECT_TRUE(a.shows("Unknown command: A4 ("));
  EXPECT_EQ(a.err().find("A3 while"), std::string::npos) << "the request given up was never run";

  // A closes: B's next request fails, its connection is closed.
  EXPECT_EQ(a.value("v3", "[IACCLOSE]"), "0");
  EXPECT_EQ(a.value("v4", "[IACCLOSE]"), "100");
  EXPECT_TRUE(iactest::wait_until([&] { return iactest::call(host, program(), 0, "", nullptr) == RPC_PROGNOTREGISTERED; }, kWait))
      << "A's dispatcher has ended";
  EXPECT_EQ(b.value("r6", "[IACREQUEST 0 1 'A5 too late' s 10]"), "");
  EXPECT_EQ(b.value("s6", "%s%"), "199");
  EXPECT_EQ(b.value("d1", "[IACDISCONNECT 0]"), "0");
  EXPECT_EQ(b.value("d2", "[IACDISCONNECT 0]"), "100");
  EXPECT_EQ(a.err().find("A5 too late"), std::string::npos);
}

TEST_F(IacShells, AnotherUserIsRefusedAndRunsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "running a shell as the user nobody needs root";
  // The user nobody reads the connect file and the programs.
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  Shell a(dir.path, "a", {}, {home()});
  ASSERT_EQ(a.value("v1", "[IACOPEN conn.txt]"), "0") << a.err();
  ::chmod((dir.path / "conn.txt").c_str(), 0644);
  Shell b(dir.path, "b", {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"}, {home()});
  EXPECT_EQ(b.value("c1", "[IACCONNECT conn.txt s]"), "0") << b.err();
  EXPECT_EQ(b.value("r1", "[IACREQUEST 0 1 'HACKED by nobody' s 10]"), "") << b.err();
  EXPECT_EQ(b.value("s1", "%s%"), "199");
  EXPECT_TRUE(a.shows("modispatch: a connection of user 65534 is refused"));
  // A still serves its own user, and ran nothing for nobody.
  Shell c(dir.path, "c", {}, {home()});
  EXPECT_EQ(c.value("c1", "[IACCONNECT conn.txt s]"), "0");
  EXPECT_EQ(c.value("r1", "[IACREQUEST 0 1 'A1 from the owner' s 10]"), ".");
  EXPECT_TRUE(a.shows("Unknown command: A1 ("));
  EXPECT_EQ(a.err().find("HACKED"), std::string::npos) << a.err();
}

// The dispatcher goes away (stopped, killed, or at its end after the served command's
// [IACCLOSE]): neither the served shell nor a client dies of it (no SIGPIPE), a client's requests
// give 199 and every shell reads and runs its next lines. The client is the same user, and
// another user of the authorisation file when the tests run as root.
TEST_F(IacShells, DispatcherGoneFailsTheCallsAndEndsNoShell) {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string why;
  const bool other = othertest::other_user(uid, gid, why);
  if (!other) std::printf("the client as another user is skipped: %s\n", why.c_str());
  if (other) {
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    iactest::spit(dir.path / "users", std::to_string(uid) + "\n");
  }
  const struct {
    const char* how;
    bool as_other;
  } cases[] = {{"SIGTERM", false}, {"SIGKILL", false}, {"IACCLOSE", false},
               {"SIGTERM", true},  {"SIGKILL", true},  {"IACCLOSE", true}};
  for (const auto& c : cases) {
    if (c.as_other && !other) continue;
    SCOPED_TRACE(std::string(c.how) + (c.as_other ? " (client of another user)" : ""));
    Shell a(dir.path, "a", {}, {home()});
    std::vector<std::string> as;
    if (c.as_other)
      as = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups"};
    Shell b(dir.path, "b", as, {home()});
    ASSERT_EQ(a.value("v1", c.as_other ? "[IACOPEN conn.txt -auth users]" : "[IACOPEN conn.txt]"), "0") << a.err();
    pid_t dispatcher = 0;
    ASSERT_TRUE(iactest::wait_until([&] { return (dispatcher = child_running(a.pid(), "modispatch")) != 0; }, kWait));
    char number[16];
    std::snprintf(number, sizeof number, "%lx", static_cast<unsigned long>(program()));
    ASSERT_EQ(b.value("c1", "[IACCONNECT " + computer() + " " + number + " 1 s]"), "0") << b.err();
    ASSERT_EQ(b.value("q1", "[IACREQUEST 0 1 '&IACRETURN before' s 10]"), "before") << a.err() << b.err();
    if (std::string(c.how) == "IACCLOSE") {
      EXPECT_EQ(a.value("v2", "[IACCLOSE]"), "0");
    } else {
      ASSERT_EQ(::kill(dispatcher, std::string(c.how) == "SIGTERM" ? SIGTERM : SIGKILL), 0);
    }
    ASSERT_TRUE(iactest::wait_until([&] { return child_running(a.pid(), "modispatch") == 0; }, kWait));
    for (const char* tag : {"q2", "q3"}) {
      EXPECT_EQ(b.value(tag, "[IACREQUEST 0 1 'A after' s 5]"), "") << b.err();
      EXPECT_EQ(b.value(std::string("s") + tag, "%s%"), "199");
    }
    // Both shells read and run their next lines.
    EXPECT_EQ(b.value("n1", "[CALC 20 + 1]"), "21") << b.err();
    EXPECT_EQ(a.value("n2", "[CALC 20 + 2]"), "22") << a.err();
    EXPECT_EQ(a.err().find("A after"), std::string::npos);
    a.end();
    b.end();
    EXPECT_NE(a.status(), 141 << 8) << a.err();
    EXPECT_TRUE(WIFEXITED(a.status()) && WIFEXITED(b.status())) << "no shell ended by a signal";
  }
}

// [IACOPEN <connect file>] writes the file as a new file of mode 0600, or in place of a regular
// file of the user's own; a symbolic link (whoever planted it, wherever it points) or another
// user's file is refused with 105 and left as it is, and so is the file it would reach.
TEST_F(IacShells, ConnectFileIsNeverWrittenThroughALinkOrOverAnotherUsersFile) {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string why;
  const bool other = othertest::other_user(uid, gid, why);
  if (!other) std::printf("the link and the file of another user are skipped: %s\n", why.c_str());
  // A directory both users may write in, without the sticky bit (so a link there is followed).
  const fs::path shared = dir.path / "shared";
  fs::create_directories(shared);
  ::chmod(dir.path.c_str(), 0755);
  ::chmod(shared.c_str(), 0777);
  iactest::spit(dir.path / "victim", "keep me\n");
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> plant;  // makes conn.txt; false: could not
    bool needs_other;
    std::string result;
  } cases[] = {
      {"no file", [](const fs::path&) { return true; }, false, "0"},
      {"the user's own file", [](const fs::path& f) { iactest::spit(f, "old\n"); return true; }, false, "0"},
      {"the user's own link", [&](const fs::path& f) { return ::symlink((dir.path / "victim").c_str(), f.c_str()) == 0; },
       false, "105"},
      {"a link of another user",
       [&](const fs::path& f) {
         return othertest::as_user(uid, gid, [&] { return ::symlink((dir.path / "victim").c_str(), f.c_str()); }) == 0;
       },
       true, "105"},
      {"a file of another user",
       [&](const fs::path& f) {
         return othertest::as_user(uid, gid, [&] {
                  const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                  return fd < 0 ? 1 : (::close(fd), 0);
                }) == 0;
       },
       true, "105"},
  };
  for (const Case& c : cases) {
    if (c.needs_other && !other) continue;
    SCOPED_TRACE(c.name);
    const fs::path conn = shared / "conn.txt";
    ::unlink(conn.c_str());
    ASSERT_TRUE(c.plant(conn));
    struct stat before {};
    const bool existed = ::lstat(conn.c_str(), &before) == 0;
    Shell a(dir.path, "a", {}, {home()});
    EXPECT_EQ(a.value("v1", "[IACOPEN shared/conn.txt]"), c.result) << a.err();
    EXPECT_EQ(slurp(dir.path / "victim"), "keep me\n");
    struct stat after {};
    ASSERT_EQ(::lstat(conn.c_str(), &after), 0);
    if (c.result == "0") {
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(after.st_mode & 07777, 0600u);
      EXPECT_EQ(after.st_uid, ::geteuid());
      EXPECT_EQ(slurp(conn).find(computer() + " "), 0u);
      EXPECT_EQ(a.value("v2", "[IACCLOSE]"), "0");
    } else {
      ASSERT_TRUE(existed);
      EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_TRUE(a.shows("is not written"));
      EXPECT_EQ(child_running(a.pid(), "modispatch"), 0) << "the dispatcher started is stopped";
    }
  }
}

// A permitted client calling the served command's procedures is refused: it cannot end the
// dispatcher (103) nor take a request (100); the served shell goes on serving.
TEST_F(IacShells, ClientsCannotCallTheServedCommandsProcedures) {
  Shell a(dir.path, "a", {}, {home()});
  Shell b(dir.path, "b", {}, {home()});
  ASSERT_EQ(a.value("v1", "[IACOPEN conn.txt]"), "0") << a.err();
  ASSERT_EQ(b.value("c1", "[IACCONNECT conn.txt s]"), "0") << b.err();
  std::string taken;
  EXPECT_EQ(iactest::call(computer(), program(), 103, "", nullptr), RPC_AUTHERROR);
  EXPECT_EQ(iactest::call(computer(), program(), 100, "", &taken), RPC_AUTHERROR);
  EXPECT_EQ(iactest::call(computer(), program(), 101, "r1 forged", nullptr), RPC_AUTHERROR);
  EXPECT_EQ(b.value("q1", "[IACREQUEST 0 1 '&IACRETURN still' s 10]"), "still") << a.err();
  EXPECT_NE(child_running(a.pid(), "modispatch"), 0);
}

}  // namespace
