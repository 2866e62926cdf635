// Coverages and tables as users rely on them: rewritten files keep their mode and group, files
// that are no regular files are refused without waiting, a second writer of a coverage ends
// with an error, the first failed write of the PUT writer ends the command once, and what
// appears under a coverage's name meanwhile is never replaced.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/exit.h"
#include "mobase/mes.h"
#include "mofeat/cover.h"
#include "mofeat/label.h"
#include "mofeat/qiro.h"
#include "../forkchild.h"
#include "workspace.h"

namespace {

using namespace mofeat;

const int32_t kIntDef[11] = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};

class MofeatTrust : public Workspace {
 protected:
  // Runs `body` in a child with its standard output in out.txt (outside the workspace); its
  // exit value (-1 when it did not exit).
  template <typename F>
  int child(F body) {
    out_ = ws_ + ".out";
    return forkchild::exit_value(forkchild::run(out_, body));
  }
  std::string output() const {
    std::ifstream in(out_);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void TearDown() override {
    if (!out_.empty()) std::remove(out_.c_str());
    Workspace::TearDown();
  }
  std::string out_;
};

// A table of one item with one row in the workspace's QIRO directory.
void make_table(const std::string& ws, const std::string& name) {
  int32_t h = 0, st = 1;
  INFDEF(Fstr(name), Fstr(ws + "/qiro"), Fstr("ZEM"), 0, h, st);
  ASSERT_EQ(st, 0);
  INFADI(h, Fstr("K"), Fstr(""), Fstr(""), kIntDef, kAddLast, st);
  ASSERT_EQ(st, 0);
  const int32_t row = 7;
  INFPUT(h, 1, &row, st);
  ASSERT_EQ(st, 0);
  INFCLS(h);
}

// A group of this user other than the process's own when there is one, else its own.
gid_t other_group() {
  if (::geteuid() == 0) return 4242;
  std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
  ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (gid_t g : groups)
    if (g != ::getegid()) return g;
  return ::getegid();
}

TEST_F(MofeatTrust, ARewrittenDirectoryFileKeepsItsModeAndGroupAndNewFilesFollowTheUmask) {
  std::filesystem::create_directory(at("qiro"));
  make_table(ws_, "first.tab");
  const gid_t group = other_group();
  ASSERT_EQ(::chown(at("qiro/zem.dir").c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod(at("qiro/zem.dir").c_str(), 0660), 0);
  const mode_t old = ::umask(002);
  make_table(ws_, "second.tab");
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(at("qiro/zem.dir").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_gid, group);
  bool seen = false;
  for (const auto& n : entries("qiro")) {
    if (n == "zem.dir" || n.find("zem0001") == 0) continue;
    ASSERT_EQ(::stat(at("qiro/" + n).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u) << n;  // the new table's file
    seen = true;
  }
  EXPECT_TRUE(seen);
}

TEST_F(MofeatTrust, AFifoOrADeviceUnderAFilesNameIsRefusedWithoutWaiting) {
  int32_t st = 1;
  COVCRE(Fstr(at("pts")), kCovNew, st);
  ASSERT_EQ(st, 0);
  PUTLAB(1, 1, 1.0, 2.0, 0.0, 1.0);
  COVCLS();
  EXTCOV(Fstr(at("pts")), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  std::filesystem::create_directory(at("qiro"));
  struct Case {
    const char* what;
    const char* file;
    bool fifo;
  };
  for (const Case& c : {Case{"a FIFO label file", "pts/lab.adf", true}, Case{"a device label file", "pts/lab.adf", false},
                        Case{"a FIFO directory file", "qiro/zem.dir", true}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(at(c.file));
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(at(c.file).c_str(), 0600), 0);
    } else {
      ASSERT_EQ(::symlink("/dev/zero", at(c.file).c_str()), 0);
    }
    const auto t0 = std::chrono::steady_clock::now();
    int value = child([&] {
      int32_t unit = 0, status = 1, h = 0, nrec = 0, reclen = 0;
      if (std::string(c.file) == "pts/lab.adf") {
        LABOPN(unit, Fstr(at("pts")), 1, 1, status);
      } else {
        VIVIRU(Fstr("t.tab"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, nrec, reclen, status);
      }
      std::printf("status %d\n", status);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));  // it did not wait for a writer
    EXPECT_EQ(value, 0);
    const std::string out = output();
    EXPECT_NE(out.find("Not a regular file: " + at(c.file)), std::string::npos) << out;
    EXPECT_EQ(out.find("status 0"), std::string::npos) << out;
    std::filesystem::remove(at(c.file));
  }
}

TEST_F(MofeatTrust, ASecondWriterOfACoverageEndsWithAnErrorNamingTheFirst) {
  MESIAM(Fstr("FIRST"));
  int32_t st = 1;
  COVCRE(Fstr(at("pts")), kCovNew, st);
  ASSERT_EQ(st, 0);
  int value = child([&] {
    int32_t s = 1;
    COVCRE(Fstr(ws_ + "/./PTS"), kCovNew, s);
    std::printf("not here\n");
  });
  EXPECT_EQ(value, 1);
  EXPECT_EQ(output(), "Output " + ws_ + "/./PTS is being written by process " + std::to_string(::getpid()) + " (FIRST).\n");
  PUTLAB(1, 1, 1.0, 2.0, 0.0, 1.0);
  COVCLS();
  EXTCOV(Fstr(at("pts")), kExtBndTic, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"pts", "qiro"}));  // the lock went with the coverage in place
}

TEST_F(MofeatTrust, TheFirstFailedWriteOfThePutWriterEndsTheCommandWithOneMessage) {
  int value = child([&] {
    // Writes beyond 64 KB fail, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {64 << 10, 64 << 10};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    int32_t st = 1;
    COVCRE(Fstr(at("pts")), kCovNew, st);
    for (int32_t i = 1; i <= 200000; ++i) PUTLAB(i, i, i * 1.0, i * 2.0, 0.0, 1.0);
    std::printf("not here\n");
  });
  EXPECT_EQ(value, 1);
  EXPECT_EQ(output(), "Cannot write a label point (PUTLAB)\nCannot write " + at("pts/lab.adf") + ": File too large\n");
  EXPECT_TRUE(entries().empty()) << ::testing::PrintToString(entries());
}

TEST_F(MofeatTrust, WhatAppearsUnderACoveragesNameMeanwhileIsNeverReplaced) {
  int value = child([&] {
    int32_t st = 1;
    COVCRE(Fstr(at("pts")), kCovNew, st);
    PUTLAB(1, 1, 1.0, 2.0, 0.0, 1.0);
    COVCLS();
    // Another program makes a directory of that name.
    std::filesystem::create_directory(at("pts"));
    std::ofstream(at("pts/theirs")) << "theirs";
    EXTCOV(Fstr(at("pts")), kExtBndTic, st);
    std::printf("status %d\n%s\n", st, mescauseGet().c_str());
  });
  EXPECT_EQ(value, 0);
  EXPECT_EQ(output(), "status -2\n" + at("pts") + " appeared while the coverage was being written; it is left as it is\n");
  EXPECT_EQ(entries("pts"), (std::vector<std::string>{"theirs"}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"pts", "qiro"}));
  // The coverage's tables entered the QIRO directory first and were taken back.
  int32_t h = 0, nrec = 0, reclen = 0, st = 1;
  VIVIRU(Fstr("pts.bnd"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, nrec, reclen, st);
  EXPECT_NE(st, 0);
  EXPECT_TRUE(entries("qiro").empty()) << ::testing::PrintToString(entries("qiro"));
}

}  // namespace
