// The inter-application client functions against the test RPC server, through the evaluator:
// [IACCONNECT], [IACREQUEST] and [IACDISCONNECT], their values and status variables.
#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <string>

#include "evl_fixture.h"
#include "iacfix.h"
#include "qex/iac.h"
#include "qex/iacclnt.h"

namespace {

using evltest::expand;

std::string value_of(const char* name) {
  char buf[1100];
  int32_t n = 0, found = 0;
  qex::SYMVAL(Fstr(name), Fstr(buf, sizeof buf), n, found);
  return found ? std::string(buf, static_cast<size_t>(std::max(n, 0))) : std::string("<none>");
}

// Asks the RPC client handle itself, so the tests see the time-out in force and not the one
// requested. The slot must be connected, because clnt_control goes through the handle. The -1
// values remain if the call fails.
timeval timeout_of(int32_t slot) {
  timeval tv{-1, -1};
  clnt_control(qex::iac_clients().slot[static_cast<size_t>(slot)].client, CLGET_TIMEOUT, reinterpret_cast<char*>(&tv));
  return tv;
}

// Changes the handle directly, without the request function taking part, so a later request shows
// whether it sets the time-out again.
void set_timeout_of(int32_t slot, timeval tv) {
  clnt_control(qex::iac_clients().slot[static_cast<size_t>(slot)].client, CLSET_TIMEOUT, reinterpret_cast<char*>(&tv));
}

// Each test gets its own server and starts with no connections. The connections are reset while
// the server still runs, then the server stops, and the evaluator's fixture is taken down last.
class IacClient : public evltest::EvlTest {
 protected:
  void SetUp() override {
    EvlTest::SetUp();
    const std::string rpcbind = iactest::ensure_rpcbind();
    ASSERT_EQ(rpcbind, "");
    ASSERT_TRUE(server.start()) << "the test RPC server iactestd did not start";
    host = "vm";
    // The zeroed array and the one byte held back keep the name terminated even if gethostname
    // cuts it.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    host = name;
  }
  void TearDown() override {
    qex::iac_reset();
    server.child.stop();
    EvlTest::TearDown();
  }
  // The line expanded; its status variable s afterwards.
  struct Outcome {
    std::string value, s, shown;
  };
  // The variable is set to "unset" first, so a function that does not write its status can be told
  // from one that stores 0; the [IACDISCONNECT] rows rely on this. A line that fails to expand
  // gives "<failed n>" in place of a value.
  Outcome run(const std::string& line) {
    qex::SYMSET(Fstr(".s"), Fstr("unset"), 5);
    evltest::Expanded e = expand(line);
    return Outcome{e.status == 0 ? e.line : "<failed " + std::to_string(e.status) + ">", value_of(".s"), e.shown};
  }
  // Gives the slot number as text, or a single blank if the connection fails.
  std::string connect() { return run("[IACCONNECT " + host + " " + server.hex() + " 1 .s]").value; }

  iactest::TestServer server;
  std::string host;
};

// The rows run in order and build on each other: slots 0 and 1 are opened by earlier rows and used
// by later ones, so a row cannot be moved or dropped alone. On the server, procedure 1 echoes its
// text, 2 sleeps for the given seconds and 3 replies with that many characters. A refused call
// still expands, to one blank, and its code goes to the status variable.
TEST_F(IacClient, RequestsAgainstTheTestServer) {
  iactest::TempDir dir("iacclient");
  // A connect file holds host, program number in hexadecimal and version on one line. The other
  // two files lack the version or have a bad program number; both give 100, while the same bad
  // number typed in the line gives 102.
  iactest::spit(dir.path / "conn.txt", host + " " + server.hex() + " 1\n");
  iactest::spit(dir.path / "short.txt", host + " " + server.hex() + "\n");
  iactest::spit(dir.path / "bad.txt", host + " zz 1\n");
  const std::string conn = (dir.path / "conn.txt").string(), shorter = (dir.path / "short.txt").string(),
                    bad = (dir.path / "bad.txt").string();
  struct Row {
    std::string line, value, s;
  };
  const Row rows[] = {
      {"[IACCONNECT " + host + " " + server.hex() + " 1 .s]", "0", "0"},
      {"[IACREQUEST 0 1 'hello world' .s]", "hello world", "0"},
      {"[IACREQUEST 0 1 '' .s]", "", "0"},
      {"[IACCONNECT " + conn + " .s]", "1", "0"},
      {"[IACREQUEST 1 1 'by file' .s 10]", "by file", "0"},
      // A sleep of 3 seconds against a time-out of 1.
      {"[IACREQUEST 0 2 3 .s 1]", " ", "110"},
      {"[IACREQUEST 0 1 'after the time-out' .s 10]", "after the time-out", "0"},
      // Replies up to 1024 characters; a longer one fails the call instead of being cut.
      {"[IACREQUEST 0 3 1024 .s]", std::string(1024, 'x'), "0"},
      {"[IACREQUEST 0 3 1025 .s]", " ", "199"},
      {"[IACREQUEST 0 99 'no such procedure' .s]", " ", "199"},
      {"[IACREQUEST x 1 'a' .s]", " ", "100"},
      {"[IACREQUEST 42 1 'a' .s]", " ", "100"},
      {"[IACREQUEST 100 1 'a' .s]", " ", "100"},
      {"[IACREQUEST 0 x 'a' .s]", " ", "101"},
      {"[IACREQUEST 0 -1 'a' .s]", " ", "101"},
      {"[IACREQUEST 0 1 'a' .s abc]", " ", "104"},
      {"[IACREQUEST 0 1 'a' .s -2]", " ", "104"},
      {"[IACCONNECT " + host + " zz 1 .s]", " ", "102"},
      {"[IACCONNECT " + host + " " + server.hex() + " zz .s]", " ", "103"},
      {"[IACCONNECT " + shorter + " .s]", " ", "100"},
      {"[IACCONNECT " + bad + " .s]", " ", "100"},
      {"[IACCONNECT " + (dir.path / "none.txt").string() + " .s]", " ", "100"},
      // A program that is not registered.
      {"[IACCONNECT " + host + " 3fffffff 1 .s]", " ", "109"},
      {"[IACDISCONNECT 100]", "100", "unset"},
      {"[IACDISCONNECT -1]", "100", "unset"},
      {"[IACDISCONNECT x]", "100", "unset"},
      {"[IACDISCONNECT 5]", "100", "unset"},
      {"[IACDISCONNECT 1]", "0", "unset"},
      {"[IACDISCONNECT 1]", "100", "unset"},
      {"[IACREQUEST 1 1 'gone' .s]", " ", "100"},
      // The lowest free slot is taken again.
      {"[IACCONNECT " + conn + " .s]", "1", "0"},
  };
  for (const Row& r : rows) {
    Outcome o = run(r.line);
    EXPECT_EQ(o.value, r.value) << r.line << "\n" << o.shown;
    EXPECT_EQ(o.s, r.s) << r.line << "\n" << o.shown;
  }
  // Messages of the failures: the library's texts after their prefixes, and ours.
  EXPECT_NE(run("[IACCONNECT " + shorter + " .s]").shown.find("lacks a value"), std::string::npos);
  // A reserved quoted-string symbol is no status variable.
  evltest::Expanded e = expand("[IACREQUEST 0 1 a $$$12345]");
  // Here the line itself fails to expand, unlike the refused arguments above, which give a blank
  // and a code.
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.shown, "QEX ERROR - Invalid variable name: $$$12345\n");
}

// Watches when a request really sets the time-out on its handle. Each connection has to be
// compared with its own last value, not with the last one used by any connection.
TEST_F(IacClient, TimeOutsAreSetOncePerConnection) {
  ASSERT_EQ(connect(), "0");
  ASSERT_EQ(connect(), "1");
  // Without a time-out a request waits a day.
  EXPECT_EQ(run("[IACREQUEST 0 1 a .s]").value, "a");
  // A day is 24 * 60 * 60 = 86400 seconds.
  EXPECT_EQ(timeout_of(0).tv_sec, 86400);
  // 2.5 seconds: 2 seconds and 500000 microseconds, set once.
  EXPECT_EQ(run("[IACREQUEST 0 1 a .s 2.5]").value, "a");
  EXPECT_EQ(timeout_of(0).tv_sec, 2);
  EXPECT_EQ(timeout_of(0).tv_usec, 500000);
  // Seven seconds is asked for by no request, so finding it afterwards proves that the second 2.5
  // left the handle alone.
  set_timeout_of(0, timeval{7, 0});
  EXPECT_EQ(run("[IACREQUEST 0 1 a .s 2.5]").value, "a");
  EXPECT_EQ(timeout_of(0).tv_sec, 7) << "an equal time-out is not set again";
  // Another connection's time-out does not count for this one.
  EXPECT_EQ(run("[IACREQUEST 1 1 a .s 5]").value, "a");
  EXPECT_EQ(run("[IACREQUEST 0 1 a .s 5]").value, "a");
  // Connection 1 had just asked for 5 as well; comparing with that value would have left the 7 in
  // place here.
  EXPECT_EQ(timeout_of(0).tv_sec, 5);
  EXPECT_EQ(run("[IACREQUEST 1 1 a .s 2.5]").value, "a");
  EXPECT_EQ(timeout_of(1).tv_sec, 2);
  // A connection made anew sets its time-out again.
  EXPECT_EQ(run("[IACDISCONNECT 0]").value, "0");
  ASSERT_EQ(connect(), "0");
  EXPECT_EQ(run("[IACREQUEST 0 1 a .s 2.5]").value, "a");
  // The last time-out asked for was also 2.5, but on connection 1, so the new handle in slot 0
  // must still be given its own.
  EXPECT_EQ(timeout_of(0).tv_sec, 2);
}

// Fills slots 0 to 99 in order, then checks that the next connection is refused with 101 while the
// last one still works. Freeing slot 37 leaves a single gap, and the next connection must land in
// it.
TEST_F(IacClient, OneHundredConnectionsThenNoMore) {
  for (int i = 0; i < qex::kIacSlots; ++i) ASSERT_EQ(connect(), std::to_string(i));
  Outcome o = run("[IACCONNECT " + host + " " + server.hex() + " 1 .s]");
  EXPECT_EQ(o.value, " ");
  EXPECT_EQ(o.s, "101");
  EXPECT_EQ(run("[IACREQUEST 99 1 'the last' .s]").value, "the last");
  EXPECT_EQ(run("[IACDISCONNECT 37]").value, "0");
  EXPECT_EQ(connect(), "37");
}

}  // namespace
