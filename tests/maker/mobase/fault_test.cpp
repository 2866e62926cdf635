// The fault-injection switch ZEM_FAULT: which operation of a kind fails, the program filter,
// the kill, and a failure seen through the writers (the session stream, a text file).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "mobase/fault.h"
#include "mobase/lun.h"
#include "mobase/stream.h"

namespace {

// Runs the body in a child process with ZEM_FAULT set (the setting is read once per process);
// the child's exit value, or 128 + the signal that ended it.
int in_child(const std::string& setting, const std::function<int()>& body) {
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("ZEM_FAULT", setting.c_str(), 1);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The positions (1-based, as bits) among `count` operations of a kind that fail.
int failing(FaultKind kind, int count) {
  int bits = 0;
  for (int i = 1; i <= count; ++i)
    if (FaultInject(kind)) bits |= 1 << i;
  return bits;
}

std::string self() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return p.substr(p.rfind('/') + 1);
}

TEST(MobaseFault, OnlyTheNthOperationOfItsKindFails) {
  struct Case {
    const char* setting;
    FaultKind kind;
    int bits;  // failing positions among 6 operations
  };
  const std::string me = self();
  const Case cases[] = {
      {"write:3", FaultKind::kWrite, 1 << 3},
      {"write:3", FaultKind::kRename, 0},
      {"rename:1,alloc:6", FaultKind::kRename, 1 << 1},
      {"rename:1,alloc:6", FaultKind::kAlloc, 1 << 6},
      {"write:7", FaultKind::kWrite, 0},
      {"write:0", FaultKind::kWrite, 0},
      {"write:x", FaultKind::kWrite, 0},
      {"copy:2", FaultKind::kWrite, 0},
      {"", FaultKind::kWrite, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(in_child(c.setting, [&] { return failing(c.kind, 6) == c.bits ? 0 : 1; }), 0);
  }
  // Only the named program is affected.
  EXPECT_EQ(in_child("write:2@" + me, [] { return failing(FaultKind::kWrite, 4) == 1 << 2 ? 0 : 1; }), 0);
  EXPECT_EQ(in_child("write:2@tovran", [] { return failing(FaultKind::kWrite, 4) == 0 ? 0 : 1; }), 0);
}

TEST(MobaseFault, GuardedCallsFailWithTheirErrors) {
  EXPECT_EQ(in_child("write:1,rename:1", [] {
              errno = 0;
              bool write_failed = fault_write(1, "", 0) == -1 && errno == ENOSPC;
              errno = 0;
              bool rename_failed = fault_rename("/nonexistent-a", "/nonexistent-b") == -1 && errno == EIO;
              return write_failed && rename_failed ? 0 : 1;
            }),
            0);
  EXPECT_EQ(in_child("alloc:1", [] {
              try {
                fault_alloc();
              } catch (const std::bad_alloc&) {
                return 0;
              }
              return 1;
            }),
            0);
}

TEST(MobaseFault, KillStopsTheProcessAtTheNthWriteOrRename) {
  // Writes and renames count together; allocations do not count.
  EXPECT_EQ(in_child("kill:3", [] {
              fault_alloc();
              FaultInject(FaultKind::kWrite);
              FaultInject(FaultKind::kRename);
              return 0;
            }),
            0);
  EXPECT_EQ(in_child("kill:3", [] {
              FaultInject(FaultKind::kWrite);
              FaultInject(FaultKind::kRename);
              FaultInject(FaultKind::kWrite);
              return 0;
            }),
            128 + SIGKILL);
}

// A stream whose write fails is never renamed into place; one whose rename fails leaves
// nothing; a text line whose write fails reports it.
TEST(MobaseFault, WritersReportInjectedFailures) {
  char dir[] = "/tmp/mobase_fault.XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string stream = std::string(dir) + "/s.arg", text = std::string(dir) + "/t.txt";
  for (const char* setting : {"write:1", "write:2", "rename:1"}) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(in_child(setting, [&] {
                SSETFIL(Fstr(stream));
                SCREAT();
                int32_t w[3] = {1, 2, 3};
                SWRITE(3, w);
                SCLOSE();
                return SCLSTS() != 0 && ::access(stream.c_str(), F_OK) != 0 ? 0 : 1;
              }),
              0);
  }
  EXPECT_EQ(in_child("write:1", [&] {
              int32_t unit = 0, st = 0;
              LUNGET(unit);
              MOPEN(unit, Fstr(text), 3, st);
              if (st != 0) return 2;
              MWRITA(unit, Fstr("line"), 4, st);
              MCLOSE(unit);
              LUNGIV(unit);
              return st != 0 ? 0 : 1;
            }),
            0);
  std::string cmd = std::string("rm -rf '") + dir + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
