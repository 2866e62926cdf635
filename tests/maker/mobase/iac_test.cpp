// The inter-application hooks of the base library: the terminal read that polls for requests
// and sends the due reply, the port-reply flag, the modal-thread query, and ANAME's programs'
// directory.
#include "mobase/iac.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mobase/base.h"
#include "mobase/lun.h"

namespace {

// The scripted check: each call takes the next answer ("" nothing), and notes itself.
std::vector<std::string> answers;
std::vector<std::string> calls;
int32_t check(char* buffer) {
  calls.push_back("check");
  if (answers.empty()) return 0;
  std::string a = answers.front();
  answers.erase(answers.begin());
  if (a.empty()) return 0;
  a.copy(buffer, a.size());
  buffer[a.size()] = '\0';
  return 1;
}
int32_t reply() {
  calls.push_back("reply");
  return 1;
}

// Standard input from a pipe holding `text` (kept open for writing when `open`).
struct Input {
  int saved = ::dup(0);
  int write_end = -1;
  Input(const std::string& text, bool open) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    EXPECT_EQ(::write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::dup2(p[0], 0);
    ::close(p[0]);
    if (open) {
      write_end = p[1];
    } else {
      ::close(p[1]);
    }
  }
  ~Input() {
    if (write_end >= 0) ::close(write_end);
    ::dup2(saved, 0);
    ::close(saved);
  }
};

std::string read_line(int32_t& status) {
  Ftext<1024> line;
  int32_t n = 0;
  TTREAD(line, n, status);
  return std::string(line.c, static_cast<size_t>(n));
}

class MobaseIac : public ::testing::Test {
 protected:
  void SetUp() override {
    answers.clear();
    calls.clear();
    cciacRegister(check, reply);
    Set_IacPortReply(0);
  }
  void TearDown() override {
    cciacOff();
    cciacRegister(nullptr, nullptr);
    Set_IacPortReply(0);
    cciacModalQuery(nullptr);
    SETMODALTHREAD(0);
  }
};

TEST_F(MobaseIac, PollingReadTakesRequestsAndSendsTheirReplies) {
  Input in("", true);
  cciacOn();
  EXPECT_EQ(cciacState(), 1);
  // Two empty checks, then a request: returned as the line read, its reply due.
  answers = {"", "", "&IACRETURN 5"};
  int32_t st = -9;
  EXPECT_EQ(read_line(st), "&IACRETURN 5");
  EXPECT_EQ(st, 0);
  EXPECT_EQ(Get_IacPortReply(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"check", "check", "check"}));
  // The next read sends the reply first; then a typed line wins over the check.
  calls.clear();
  answers = {"", "next request"};
  EXPECT_EQ(read_line(st), "next request");
  EXPECT_EQ(calls, (std::vector<std::string>{"reply", "check", "check"}));
}

TEST_F(MobaseIac, TypedLinesAndTheEndOfInputWhilePolling) {
  Input in("typed\n", false);
  cciacOn();
  Set_IacPortReply(1);
  int32_t st = -9;
  EXPECT_EQ(read_line(st), "typed");
  EXPECT_EQ(st, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"reply"})) << "a line waiting is read before any check";
  EXPECT_EQ(Get_IacPortReply(), 0);
  EXPECT_EQ(read_line(st), "");
  EXPECT_EQ(st, -1);
}

TEST_F(MobaseIac, PollingOffReadsAsBefore) {
  Input in("plain\n", false);
  answers = {"never"};
  Set_IacPortReply(1);
  int32_t st = -9;
  EXPECT_EQ(read_line(st), "plain");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Get_IacPortReply(), 1) << "no check point while polling is off";
  cciacRegister(nullptr, nullptr);
  cciacOn();
  EXPECT_EQ(cciacCheck(nullptr), 0);
  EXPECT_EQ(cciacReply(), 0);
}

TEST_F(MobaseIac, ModalThreadQuery) {
  EXPECT_EQ(QMODALTHREAD(), 0);
  SETMODALTHREAD(1);
  EXPECT_EQ(QMODALTHREAD(), 1);
  // A registered query answers instead.
  cciacModalQuery([] { return int32_t{0}; });
  EXPECT_EQ(QMODALTHREAD(), 0);
  cciacModalQuery([] { return int32_t{7}; });
  EXPECT_EQ(QMODALTHREAD(), 1);
}

TEST(MobaseNames, ProgramsDirectory) {
  ::setenv("ZEMBIN", "/opt/zem/bin/", 1);
  Ftext<128> full;
  ANAME(Fstr("modispatch"), full, -26);
  EXPECT_EQ(full.str(), "/opt/zem/bin/modispatch");
  ANAME(Fstr(""), full, -26);
  EXPECT_EQ(full.str(), "/opt/zem/bin");
  ::unsetenv("ZEMBIN");
  ANAME(Fstr("modispatch"), full, -26);
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string self(exe, static_cast<size_t>(n));
  EXPECT_EQ(full.str(), self.substr(0, self.rfind('/')) + "/modispatch");
}

}  // namespace
