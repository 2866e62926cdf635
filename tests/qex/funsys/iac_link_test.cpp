// The inter-application server link: [IACOPEN] and [IACCLOSE] with the real dispatcher and
// against a dispatcher that misbehaves (the test RPC server), the request check and reply,
// polling in the terminal read, the port routines, and the two parts of the hand-over.
#include <gtest/gtest.h>
#include <rpc/rpc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "evl_fixture.h"
#include "iacfix.h"
#include "mobase/base.h"
#include "mobase/iac.h"
#include "mobase/mes.h"
#include "mobase/stream.h"
#include "os/process.h"
#include "qex/iac.h"
#include "qex/iacclnt.h"

namespace {

using Words = std::vector<int32_t>;

std::string computer() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// argv of NUL-terminated, writable copies.
struct Args {
  std::vector<std::string> text;
  std::vector<char*> argv;
  explicit Args(std::vector<std::string> t) : text(std::move(t)) {
    for (std::string& s : text) argv.push_back(s.data());
    argv.push_back(nullptr);
  }
  int32_t count() const { return static_cast<int32_t>(text.size()); }
};

int32_t open_link(std::vector<std::string> a) {
  Args args(std::move(a));
  return qex::IacOpen(args.argv.data(), args.count());
}

// The words a writer puts on a stream file, and a reader run on given words.
Words written(const std::string& path, void (*writer)()) {
  SSETFIL(Fstr(path));
  SCREAT();
  writer();
  SCLOSE();
  std::string bytes = iactest::slurp(path);
  Words w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

void read_back(const std::string& path, const Words& w, void (*reader)()) {
  std::string bytes(reinterpret_cast<const char*>(w.data()), w.size() * 4);
  iactest::spit(path, bytes);
  SSETFIL(Fstr(path));
  int32_t st = 0;
  SOPEN(st);
  ASSERT_EQ(st, 0);
  reader();
  SCLOSE();
}

// The lines handed to the interpreter core.
std::vector<std::string> handed;
void note_line(const char* line) { handed.push_back(line); }

class IacLink : public evltest::EvlTest {
 protected:
  void SetUp() override {
    EvlTest::SetUp();
    ASSERT_EQ(iactest::ensure_rpcbind(), "");
    qex::iac_host().hand_line = note_line;
    handed.clear();
    host = computer();
    ::setenv("ZEMBIN", MORVANE_BIN_DIR, 1);
  }
  void TearDown() override {
    qex::iac_reset();
    fake.child.stop();
    ::unsetenv("ZEMBIN");
    EvlTest::TearDown();
  }
  // Joins the test server as a dispatcher.
  void join_fake() {
    ASSERT_TRUE(fake.start());
    ASSERT_EQ(open_link({"-dispatch", host, fake.hex()}), 0);
  }
  std::string fake_notes() {
    std::string n;
    EXPECT_EQ(iactest::call(host, fake.program, 201, "", &n), RPC_SUCCESS);
    return n;
  }
  void queue(const std::string& answer) { ASSERT_EQ(iactest::call(host, fake.program, 200, answer, nullptr), RPC_SUCCESS); }

  iactest::TestServer fake;
  std::string host;
  iactest::TempDir dir{"iaclink"};
};

TEST_F(IacLink, JoiningADispatcherThatRuns) {
  join_fake();
  EXPECT_EQ(qex::QIACOPEN(), 1);
  EXPECT_EQ(qex::IacPollState(), 1);
  EXPECT_EQ(cciacState(), 1);
  EXPECT_EQ(qex::IacPortPollState(), 1);
  EXPECT_EQ(fake_notes(), "102 " + host + "\n");
  EXPECT_EQ(open_link({"-dispatch", host, fake.hex()}), 101);
  EXPECT_EQ(open_link({}), 101);
  EXPECT_EQ(qex::IacClose(nullptr, 0), 0);
  EXPECT_EQ(fake_notes(), "103\n");
  EXPECT_EQ(qex::QIACOPEN(), 0);
  EXPECT_EQ(qex::IacPollState(), 0);
  EXPECT_EQ(cciacState(), 0);
  EXPECT_EQ(qex::IacClose(nullptr, 0), 100);
  // Joined again by its connect file, the option in any case.
  iactest::spit(dir.path / "conn.txt", host + " " + fake.hex() + " 1\n");
  EXPECT_EQ(open_link({"-DISPATCH", (dir.path / "conn.txt").string()}), 0);
  EXPECT_EQ(qex::iac_link().program, fake.program);
}

TEST_F(IacLink, ArgumentShapes) {
  const std::string missing = (dir.path / "none.txt").string();
  iactest::spit(dir.path / "short.txt", host + " 1234\n");
  const std::string long_auth = (dir.path / std::string(250, 'a')).string();
  struct Row {
    std::vector<std::string> args;
    int32_t code;
  };
  const Row rows[] = {
      {{"-dispatch"}, 5},
      {{"-dispatch", "a", "b", "c", "d"}, 5},
      {{"-dispatch", missing}, 100},
      {{"-dispatch", (dir.path / "short.txt").string()}, 100},
      {{"-dispatch", host, "zz"}, 102},
      {{"-dispatch", std::string(256, 'h'), "1234"}, 5},
      {{"a", "b"}, 5},
      {{"a", "b", "c"}, 5},
      {{"a", "-auth", "b", "c"}, 5},
      {{"-auth", long_auth}, 5},
  };
  for (const Row& r : rows) {
    std::string shown;
    int32_t code = 0;
    shown = evltest::captured([&] { code = open_link(r.args); });
    EXPECT_EQ(code, r.code) << r.args[0] << " (" << r.args.size() << ")\n" << shown;
    EXPECT_EQ(qex::QIACOPEN(), 0);
  }
  EXPECT_NE(evltest::captured([&] { open_link({"-auth", long_auth}); }).find("longer than 255 characters"),
            std::string::npos);
}

TEST_F(IacLink, RequestsFromADispatcherThatMisbehaves) {
  join_fake();
  fake_notes();
  char buffer[qex::kIacTextMax + 1];
  auto check = [&](std::string& shown, std::string& printed) {
    testing::internal::CaptureStderr();
    int32_t r = 0;
    shown = evltest::captured([&] { r = qex::CheckIacInput(buffer); });
    printed = testing::internal::GetCapturedStderr();
    return r;
  };
  struct Row {
    std::string answer;
    int32_t result;
    std::string line;   // handed to the core
    std::string shown;  // part of the message, or ""
  };
  const Row rows[] = {
      {" ", 0, "", ""},
      {"r7 &IACRETURN x", 1, "&IACRETURN x", ""},
      {"r8 first line\nsecond line", 1, "first line", ""},
      {"!long-id", 0, "", "a request identifier of 40 characters is longer than 19 characters"},
      {"!long-line", 0, "", "mosrvr CheckIacInput: RPC: Can't decode result"},
      {"abc", 0, "", "a request without its identifier and command line is dropped"},
      {" abc", 0, "", "a request without its identifier and command line is dropped"},
      {std::string(19, 'i') + " ok", 1, "ok", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.answer.substr(0, 40));
    queue(r.answer);
    handed.clear();
    std::string shown, printed;
    EXPECT_EQ(check(shown, printed), r.result);
    EXPECT_EQ(handed, r.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.line});
    if (r.result == 1) {
      EXPECT_EQ(std::string(buffer), r.line);
    }
    if (!r.shown.empty()) {
      EXPECT_NE((shown + printed).find(r.shown), std::string::npos) << shown << printed;
    }
  }
  EXPECT_EQ(qex::iac_link().request_id, std::string(19, 'i'));
}

TEST_F(IacLink, RepliesOfTheRequestsServed) {
  join_fake();
  fake_notes();
  char buffer[qex::kIacTextMax + 1];
  // Nothing served yet: nothing to reply.
  EXPECT_EQ(qex::ReplyIac(), 0);
  queue("r1 &IACRETURN [CALC 2 + 3]");
  ASSERT_EQ(qex::CheckIacInput(buffer), 1);
  EXPECT_EQ(qex::iac_link().reply, ".");
  EXPECT_EQ(qex::IacSetReturn("5   "), 0);
  EXPECT_EQ(qex::ReplyIac(), 1);
  EXPECT_EQ(qex::iac_link().reply, ".");
  // A reply that was not sent is not the reply of the next request.
  queue("r2 a");
  ASSERT_EQ(qex::CheckIacInput(buffer), 1);
  qex::IacSetReturn("for r2");
  queue("r3 b");
  ASSERT_EQ(qex::CheckIacInput(buffer), 1);
  EXPECT_EQ(qex::ReplyIac(), 1);
  // 1023 characters are kept; with the identifier they no longer fit, and the identifier
  // alone refuses the request. 1024 are refused at once.
  queue("r4 c");
  ASSERT_EQ(qex::CheckIacInput(buffer), 1);
  EXPECT_EQ(qex::IacSetReturn(std::string(1023, 'y').c_str()), 0);
  std::string shown = evltest::captured([] { EXPECT_EQ(qex::ReplyIac(), 1); });
  EXPECT_NE(shown.find("does not fit 1023 characters"), std::string::npos) << shown;
  qex::IacSetReturn("kept");
  shown = evltest::captured([] { EXPECT_EQ(qex::IacSetReturn(std::string(1024, 'z').c_str()), -1); });
  EXPECT_NE(shown.find("longer than 1023 characters"), std::string::npos) << shown;
  EXPECT_EQ(qex::iac_link().reply, "kept");
  EXPECT_EQ(fake_notes(), "101 r1 5\n101 r3 .\n101 r4\n");
}

TEST_F(IacLink, PortRoutinesOfTheWindowWaits) {
  join_fake();
  fake_notes();
  EXPECT_EQ(qex::IacPortCheck(), 0);
  EXPECT_EQ(qex::IacPortReplyState(), 0);
  queue("r1 pick");
  EXPECT_EQ(qex::IacPortCheck(), 1);
  EXPECT_EQ(handed, std::vector<std::string>{"pick"});
  EXPECT_EQ(qex::IacPortReplyState(), 1);
  qex::IacPortReplyFlush();
  EXPECT_EQ(qex::IacPortReplyState(), 0);
  qex::IacPortReplyFlush();
  // While a modal thread runs the due reply is not sent; the flag is cleared all the same.
  queue("r2 modal");
  EXPECT_EQ(qex::IacPortCheck(), 1);
  cciacModalQuery([] { return int32_t{1}; });
  qex::IacPortReplyFlush();
  cciacModalQuery(nullptr);
  EXPECT_EQ(qex::IacPortReplyState(), 0);
  EXPECT_EQ(fake_notes(), "101 r1 .\n");
  qex::IacPollOff();
  EXPECT_EQ(qex::IacPortPollState(), 0);
  qex::IacPortPollOn();
  EXPECT_EQ(qex::IacPortPollState(), 1);
}

TEST_F(IacLink, TheRealDispatcherStartsServesAndEnds) {
  const std::string conn = (dir.path / "conn.txt").string();
  int32_t code = -1;
  const std::string shown = evltest::captured([&] { code = open_link({conn}); });
  ASSERT_EQ(code, 0) << shown;
  const qex::IacServerLink& l = qex::iac_link();
  char number[16];
  std::snprintf(number, sizeof number, "%lx", static_cast<unsigned long>(l.program));
  EXPECT_EQ(shown, "Host: " + host + " Program no: " + number + " Version no: 1\n");
  EXPECT_EQ(iactest::slurp(conn), host + " " + number + " 1\n");
  EXPECT_GE(l.program, 0x40000000u);
  EXPECT_LT(l.program, 0x60000000u);
  const pid_t dispatcher = l.dispatcher;
  ASSERT_GT(dispatcher, 0);
  EXPECT_EQ(open_link({conn}), 101);

  // A client's request reaches the check, its reply the client.
  auto answer = std::async(std::launch::async, [&] {
    std::string r;
    const clnt_stat st = iactest::call(host, l.program, 5, "&IACRETURN [CALC 2 + 3]", &r);
    return st == RPC_SUCCESS ? r : "<" + std::string(clnt_sperrno(st)) + ">";
  });
  char buffer[qex::kIacTextMax + 1];
  ASSERT_TRUE(iactest::wait_until([&] { return qex::CheckIacInput(buffer) == 1; }, 10000));
  EXPECT_EQ(std::string(buffer), "&IACRETURN [CALC 2 + 3]");
  EXPECT_EQ(handed.back(), "&IACRETURN [CALC 2 + 3]");
  qex::IacSetReturn("5");
  EXPECT_EQ(qex::ReplyIac(), 1);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), "5");

  // The close disconnects; the dispatcher ends with its last served command and is reaped.
  EXPECT_EQ(qex::IacClose(nullptr, 0), 0);
  EXPECT_EQ(l.dispatcher, 0);
  EXPECT_EQ(os::process_ended(dispatcher), os::kEnded);
  std::string r;
  EXPECT_NE(iactest::call(host, l.program, 5, "x", &r), RPC_SUCCESS) << "unregistered";
  EXPECT_EQ(qex::IacClose(nullptr, 0), 100);
}

TEST_F(IacLink, PollingInTheTerminalRead) {
  ASSERT_EQ(open_link({}), 0);
  const qex::IacServerLink& l = qex::iac_link();
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const int saved = ::dup(0);
  ::dup2(p[0], 0);
  ::close(p[0]);
  auto answer = std::async(std::launch::async, [&] {
    std::string r;
    iactest::call(host, l.program, 1, "&IACRETURN typed", &r);
    return r;
  });
  Ftext<1024> line;
  int32_t n = 0, st = -9;
  TTREAD(line, n, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(line.c, static_cast<size_t>(n)), "&IACRETURN typed");
  qex::IacSetReturn("typed back");
  // The next read sends the reply first, then takes the typed line.
  ASSERT_EQ(::write(p[1], "next\n", 5), 5);
  TTREAD(line, n, st);
  EXPECT_EQ(std::string(line.c, static_cast<size_t>(n)), "next");
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), "typed back");
  ::close(p[1]);
  ::dup2(saved, 0);
  ::close(saved);
}

TEST_F(IacLink, DispatchersThatCannotServeAreStoppedAndReaped) {
  // No program in the programs' directory.
  ::setenv("ZEMBIN", dir.path.c_str(), 1);
  std::string shown = evltest::captured([&] { EXPECT_EQ(open_link({}), 106); });
  EXPECT_NE(shown.find("Cannot start the dispatcher " + (dir.path / "modispatch").string()), std::string::npos) << shown;
  ::setenv("ZEMBIN", MORVANE_BIN_DIR, 1);
  // An authorisation file naming no user: the dispatcher refuses to start.
  iactest::spit(dir.path / "auth", "no-such-user-here\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_link({"-auth", (dir.path / "auth").string()}), 106);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no user no-such-user-here"), std::string::npos);
  EXPECT_EQ(qex::iac_link().dispatcher, 0);
  // A connect file that cannot be written: the started dispatcher is stopped.
  EXPECT_EQ(open_link({(dir.path / "no/such/dir/conn.txt").string()}), 105);
  EXPECT_EQ(qex::iac_link().dispatcher, 0);
  EXPECT_EQ(qex::QIACOPEN(), 0);
  // None is left running: the next open starts one afresh and closes it.
  EXPECT_EQ(open_link({}), 0);
  EXPECT_EQ(qex::IacClose(nullptr, 0), 0);
}

TEST_F(IacLink, LinkPartSurvivesTheHandOverWordForWord) {
  join_fake();
  const std::string file = (dir.path / "state").string();
  const Words sent = written(file, qex::IacSendLink);
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], 1);
  EXPECT_EQ(sent[1], static_cast<int32_t>(host.size()));
  EXPECT_EQ(qex::iac_link().client, nullptr) << "the sender's client is destroyed";
  // The sender goes on: its client is made again when it is used.
  char buffer[qex::kIacTextMax + 1];
  queue("r1 still served");
  EXPECT_EQ(qex::CheckIacInput(buffer), 1);
  // Received by a command named TOVRAN: open, not polled; by the shell: polled.
  for (const char* who : {"TOVRAN", "ZEM", "GRID"}) {
    SCOPED_TRACE(who);
    qex::iac_reset();
    MESIAM(Fstr(who));
    read_back(file, sent, qex::IacReceiveLink);
    EXPECT_EQ(qex::QIACOPEN(), 1);
    EXPECT_EQ(qex::IacPollState(), std::string(who) == "TOVRAN" ? 0 : 1);
    EXPECT_EQ(cciacState(), std::string(who) == "TOVRAN" ? 0 : 1);
    EXPECT_EQ(written(file + ".again", qex::IacSendLink), sent);
  }
  MESIAM(Fstr("EVLTEST"));
  // A closed link travels as one word; a link that cannot be opened again counts as closed.
  qex::iac_reset();
  EXPECT_EQ(written(file + ".closed", qex::IacSendLink), Words{0});
  Words gone = sent;
  fake.child.stop();
  testing::internal::CaptureStderr();
  read_back(file, gone, qex::IacReceiveLink);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("mosrvr_open"), std::string::npos);
  EXPECT_EQ(qex::QIACOPEN(), 0);
}

TEST_F(IacLink, ClientPartSurvivesTheHandOverWordForWord) {
  ASSERT_TRUE(fake.start());
  auto connect = [&] {
    Args a({host, fake.hex(), "1", ".s"});
    char r[32];
    int32_t n = sizeof r;
    return qex::IacConnect(a.argv.data(), 4, r, n);
  };
  auto echo = [&](int32_t slot) {
    std::string reply;
    const int32_t code = qex::morequest(slot, 1, "echo " + std::to_string(slot), reply, 10.0);
    return code == 0 ? reply : "code " + std::to_string(code);
  };
  const std::string file = (dir.path / "clients").string();
  EXPECT_EQ(written(file, qex::IacSendClients), Words{0}) << "never used: the flag alone";
  for (int i = 0; i < 3; ++i) ASSERT_EQ(connect(), 0);
  EXPECT_EQ(qex::modisconnect(1), 1);
  const Words sent = written(file, qex::IacSendClients);
  EXPECT_EQ(sent.front(), 1);
  EXPECT_EQ(sent.back(), -9999);
  EXPECT_EQ(sent[1], 0);
  // The sender keeps its slots; their clients are made again when used.
  EXPECT_EQ(qex::iac_clients().slot[0].client, nullptr);
  EXPECT_EQ(echo(2), "echo 2");
  qex::iac_clients_reset();
  read_back(file, sent, qex::IacReceiveClients);
  EXPECT_EQ(echo(0), "echo 0");
  EXPECT_EQ(echo(1), "code 100");
  EXPECT_EQ(echo(2), "echo 2");
  EXPECT_EQ(written(file + ".again", qex::IacSendClients), sent);
  // A slot named twice is a broken stream.
  const size_t record = (sent.size() - 2) / 2;
  Words twice = {1};
  for (int k = 0; k < 2; ++k) twice.insert(twice.end(), sent.begin() + 1, sent.begin() + 1 + static_cast<long>(record));
  twice.push_back(-9999);
  EXPECT_EXIT(
      {
        read_back(file + ".broken", twice, qex::IacReceiveClients);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
