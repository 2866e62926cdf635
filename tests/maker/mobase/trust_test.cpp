// Interrupts, temporaries that record their owner, the sweep of ended processes' temporaries,
// output locks and the causes shown after error messages. Each case that ends a process runs
// in a child of its own.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mobase/exit.h"
#include "mobase/hash.h"
#include "mobase/intr.h"
#include "mobase/mes.h"
#include "mobase/scr.h"
#include "mobase/space.h"
#include "mobase/temps.h"
#include "../forkchild.h"

namespace {

class MobaseTrust : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mobase-trust-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string at(const std::string& n) const { return dir_ + "/" + n; }
  bool exists(const std::string& n) const {
    struct stat st;
    return ::lstat(at(n).c_str(), &st) == 0;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != "out.txt") v.push_back(n);
      }
      ::closedir(d);
    }
    return v;
  }
  std::string slurp(const std::string& n) const {
    std::ifstream f(at(n));
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Runs `body` in a child whose standard output goes to out.txt; its wait status.
  template <typename F>
  int child(F body, std::function<void(pid_t)> meanwhile = [](pid_t) {}) {
    return forkchild::run(at("out.txt"), body, meanwhile);
  }
  std::string dir_;
};

// A temporary directory registered for an immediate end and removed by an end hook.
std::string g_temp;
void remove_temp() { std::system(("rm -rf '" + g_temp + "'").c_str()); }
void make_temp(const std::string& path) {
  g_temp = path;
  ::mkdir(path.c_str(), 0700);
  std::ofstream(path + "/cells") << "x";
  BASE_TempAdd(path);
  BASE_AtExit(remove_temp);
}

// Waits until the file exists (the child is ready), for as long as a loaded machine may need.
void wait_for(const std::string& path) {
  struct stat st;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (::stat(path.c_str(), &st) != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Names in a directory.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> v;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") v.push_back(n);
    }
    ::closedir(d);
  }
  return v;
}

TEST_F(MobaseTrust, AnInterruptEndsTheCommandFatalAtItsNextPointWithItsTemporariesGone) {
  const std::string ready = at("ready");
  int status = child(
      [&] {
        BASE_CatchInterrupts();
        make_temp(at(".out.tmpaaaaaa.1.000000"));
        std::ofstream(ready) << "1";
        while (!BASE_Interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("noted\n");
        BASE_CheckInterrupt();  // ends the process
        std::printf("not here\n");
      },
      [&](pid_t pid) {
        wait_for(ready);
        ::kill(pid, SIGINT);
      });
  // Without an exit routine in slot 65 the fatal end gives exit value 1.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(slurp("out.txt"), "noted\nInterrupted.\n");
  EXPECT_FALSE(exists(".out.tmpaaaaaa.1.000000"));
}

TEST_F(MobaseTrust, EachOfTheThreeSignalsIsCaughtAndAnIgnoredOneStaysIgnored) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const std::string ready = at("ready");
    ::unlink(ready.c_str());
    int status = child(
        [&] {
          BASE_CatchInterrupts();
          std::ofstream(ready) << "1";
          while (!BASE_Interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          BASE_CheckInterrupt();
        },
        [&](pid_t pid) {
          wait_for(ready);
          ::kill(pid, sig);
        });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(slurp("out.txt"), "Interrupted.\n");
  }
  // A process started with SIGHUP ignored (nohup) keeps ignoring it.
  const std::string ready = at("ready");
  ::unlink(ready.c_str());
  int status = child(
      [&] {
        ::signal(SIGHUP, SIG_IGN);
        BASE_CatchInterrupts();
        std::ofstream(ready) << "1";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::printf("%s\n", BASE_Interrupted() ? "noted" : "ignored");
      },
      [&](pid_t pid) {
        wait_for(ready);
        ::kill(pid, SIGHUP);
      });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(slurp("out.txt"), "ignored\n");
}

TEST_F(MobaseTrust, ASecondSignalEndsItAtOnceAndRemovesTheRegisteredTemporaries) {
  const std::string ready = at("ready");
  int status = child(
      [&] {
        BASE_CatchInterrupts();
        make_temp(at(".out.tmpbbbbbb.1.000000"));
        std::string scratch = at("morvane-x.1.000000");
        std::ofstream(scratch) << "scratch";
        BASE_TempAdd(scratch);
        std::ofstream(ready) << "1";
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // never an interruption point
      },
      [&](pid_t pid) {
        wait_for(ready);
        ::kill(pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(pid, SIGINT);
      });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(slurp("out.txt"), "Interrupted.\n");
  EXPECT_FALSE(exists(".out.tmpbbbbbb.1.000000"));
  EXPECT_FALSE(exists("morvane-x.1.000000"));
}

// A child with its scratch directory in the test's directory: it runs `body`, says it is
// ready and waits where no interruption point comes; two signals end it at once.
class MobaseTrustScratch : public MobaseTrust {
 protected:
  int ended_at_once(const std::function<void()>& body) {
    const std::string ready = at("ready");
    ::mkdir(scratch_.c_str(), 0700);
    return child(
        [&] {
          ::setenv("TMPDIR", scratch_.c_str(), 1);
          BASE_CatchInterrupts();
          body();
          std::ofstream(ready) << "1";
          for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](pid_t pid) {
          wait_for(ready);
          ::kill(pid, SIGINT);
          ::kill(pid, SIGTERM);
        });
  }
  // Set up once the test's directory is made.
  std::string scratch_;
  void SetUp() override {
    MobaseTrust::SetUp();
    scratch_ = at("scratch");
  }
};

// Scratch files of every kind (a scratch unit, names from SCRNAM and scrnamC, a hash table's
// file) are registered from the moment they exist: an immediate end removes them all.
TEST_F(MobaseTrustScratch, AnImmediateEndRemovesTheScratchFilesOfEveryKind) {
  int status = ended_at_once([&] {
    int32_t unit = 0, st = 0;
    SCRGET(unit, st);
    const int32_t words[2] = {1, 2};
    BWRITE(unit, 2, words, st);
    Ftext<256> name;
    SCRNAM(name, st);
    char cname[4096], hname[4096];
    scrnamC(cname, sizeof cname);
    scrnamC(hname, sizeof hname);
    htopen(hname, 1, 4, 4, 11);
    std::printf("%zu\n", names_in(scratch_).size());
    std::fflush(stdout);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(slurp("out.txt"), "4\nInterrupted.\n");
  EXPECT_TRUE(names_in(scratch_).empty()) << ::testing::PrintToString(names_in(scratch_));
}

// Scratch names given back as their files go (a hash table closed, a file removed by its
// user) leave the registry room: after many, a temporary is still removed by an immediate end.
TEST_F(MobaseTrustScratch, ScratchNamesGivenBackLeaveRoomForLaterTemporaries) {
  int status = ended_at_once([&] {
    for (int i = 0; i < 300; ++i) {
      char name[4096];
      if (scrnamC(name, sizeof name) != 0) std::_Exit(3);
      if (i % 2 == 0) {
        htclose(htopen(name, 1, 4, 4, 11));
      } else {
        ::unlink(name);
        BASE_TempDrop(name);
      }
    }
    make_temp(at(".out.tmpdddddd.1.000000"));
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_FALSE(exists(".out.tmpdddddd.1.000000"));
  EXPECT_TRUE(names_in(scratch_).empty()) << ::testing::PrintToString(names_in(scratch_));
}

TEST_F(MobaseTrust, ACommandThatReachesNoInterruptionPointEndsWithinItsGrace) {
  const std::string ready = at("ready");
  auto t0 = std::chrono::steady_clock::now();
  int status = child(
      [&] {
        BASE_CatchInterrupts();
        make_temp(at(".out.tmpcccccc.1.000000"));
        std::ofstream(ready) << "1";
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      [&](pid_t pid) {
        wait_for(ready);
        ::kill(pid, SIGTERM);
      });
  const auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(slurp("out.txt"), "Interrupted.\n");
  EXPECT_FALSE(exists(".out.tmpcccccc.1.000000"));
  RecordProperty("ended_after_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(MobaseTrust, InterruptionPointsWaitWhileASectionDefersThem) {
  const std::string ready = at("ready");
  int status = child(
      [&] {
        BASE_CatchInterrupts();
        BASE_DeferInterrupts(1);
        std::ofstream(ready) << "1";
        while (!BASE_Interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        BASE_CheckInterrupt();
        std::printf("section done\n");
        BASE_DeferInterrupts(-1);
        BASE_CheckInterrupt();
      },
      [&](pid_t pid) {
        wait_for(ready);
        ::kill(pid, SIGINT);
      });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(slurp("out.txt"), "section done\nInterrupted.\n");
}

// ---- Temporaries and the sweep ----------------------------------------------------------

// A process number that no process has: a child that has ended and been waited for.
pid_t ended_process() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// The host tag of this host, from a name made here.
std::string host_tag(const std::string& dir) {
  std::string n = BASE_TempName(dir, "x", "tmp");
  return n.substr(n.rfind('.') + 1);
}

TEST_F(MobaseTrust, TemporaryNamesRecordTheirOwner) {
  const std::string n = BASE_TempName(dir_, "roads.pat", "tmp");
  const std::string base = n.substr(dir_.size() + 1);
  ASSERT_EQ(base.rfind(".roads.pat.tmp", 0), 0u) << base;
  const std::string pid = "." + std::to_string(::getpid()) + ".";
  EXPECT_NE(base.find(pid), std::string::npos) << base;
  EXPECT_EQ(host_tag(dir_).size(), 6u);
  EXPECT_NE(BASE_TempName(dir_, "roads.pat", "tmp"), n);  // random
  const std::string s = BASE_ScratchName(dir_);
  EXPECT_EQ(s.rfind(dir_ + "/morvane-", 0), 0u) << s;
  EXPECT_NE(s.find(pid), std::string::npos) << s;
}

TEST_F(MobaseTrust, TheSweepRemovesTheTemporariesOfEndedProcessesOnly) {
  const std::string host = host_tag(dir_);
  const pid_t dead = ended_process();
  const std::string d = std::to_string(dead), live = std::to_string(::getppid());
  struct Entry {
    std::string name;
    bool directory;
    bool removed;
  } entries[] = {
      {".out.tmpabc123." + d + "." + host, true, true},         // a grid or coverage being built
      {".zem.dir.tmpabc123." + d + "." + host, false, true},    // a file being rewritten
      {".out2.tmpabc123." + live + "." + host, true, false},    // its owner runs
      {".out3.tmpabc123." + d + ".ffffff", true, false},        // made on another host
      {".out4.tmpabc12." + d + "." + host, true, false},        // not a temporary's name
      {".out5.XXXXXX", true, false},
      {"out6.tmpabc123." + d + "." + host, true, false},        // not hidden
  };
  for (const Entry& e : entries) {
    if (e.directory) {
      ::mkdir(at(e.name).c_str(), 0700);
      std::ofstream(at(e.name + "/hdr.adf")) << "x";
    } else {
      std::ofstream(at(e.name)) << "x";
    }
  }
  // An old grid moved aside whose place is empty goes back; one whose place is taken goes.
  ::mkdir(at(".back.old123abc." + d + "." + host).c_str(), 0700);
  ::mkdir(at(".taken.old123abc." + d + "." + host).c_str(), 0700);
  ::mkdir(at("taken").c_str(), 0700);

  int status = child([&] { BASE_SweepStale(dir_); });
  ASSERT_TRUE(WIFEXITED(status));
  for (const Entry& e : entries) EXPECT_EQ(exists(e.name), !e.removed) << e.name;
  EXPECT_TRUE(exists("back"));
  EXPECT_FALSE(exists(".back.old123abc." + d + "." + host));
  EXPECT_FALSE(exists(".taken.old123abc." + d + "." + host));
  const std::string out = slurp("out.txt");
  EXPECT_NE(out.find("Removed " + at(entries[0].name) + ", left by process " + d + " that has ended.\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("Removed " + at(entries[1].name) + ", left by process " + d + " that has ended.\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("Restored " + at("back") + " from " + at(".back.old123abc." + d + "." + host)), std::string::npos)
      << out;
  // Once per directory and process.
  std::string again = ".again.tmpabc123." + d + "." + host;
  ::mkdir(at(again).c_str(), 0700);
  status = child([&] {
    BASE_SweepStale(dir_);
    BASE_SweepStale(dir_ + "/");
  });
  EXPECT_FALSE(exists(again));
  EXPECT_EQ(slurp("out.txt").size(), std::string("Removed " + at(again) + ", left by process " + d + " that has ended.\n").size());
}

// ---- Output locks ------------------------------------------------------------------------

TEST_F(MobaseTrust, ASecondWriterOfAnOutputEndsWithAnErrorNamingTheFirst) {
  const std::string out = at("out");
  MESIAM(Fstr("FIRST"));
  ASSERT_EQ(BASE_ClaimOutput(out, "ws/out"), 0);
  EXPECT_TRUE(exists(".out.lock"));
  EXPECT_TRUE(BASE_OutputClaimed(out));
  // The same process may claim it again (each claim is given back).
  ASSERT_EQ(BASE_ClaimOutput(dir_ + "/./out", "ws/out"), 0);
  BASE_ReleaseOutput(out);
  EXPECT_TRUE(exists(".out.lock"));

  int status = child([&] {
    MESIAM(Fstr("SECOND"));
    BASE_ClaimOutput(out, "ws/out");
    std::printf("not here\n");
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(slurp("out.txt"), "Output ws/out is being written by process " + std::to_string(::getpid()) + " (FIRST).\n");
  BASE_ReleaseOutput(out);
  EXPECT_FALSE(exists(".out.lock"));
  EXPECT_FALSE(BASE_OutputClaimed(out));
}

TEST_F(MobaseTrust, TheKernelReleasesTheLockOfAProcessThatDied) {
  const std::string out = at("out");
  int status = child([&] {
    BASE_ClaimOutput(out, "out");
    ::raise(SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(exists(".out.lock"));  // left behind, but nobody holds it
  ASSERT_EQ(BASE_ClaimOutput(out, "out"), 0);
  BASE_ReleaseOutput(out);
  // The sweep removes a lock file nobody holds.
  status = child([&] { BASE_ClaimOutput(out, "out"); ::raise(SIGKILL); });
  status = child([&] { BASE_SweepStale(dir_); });
  EXPECT_FALSE(exists(".out.lock"));
  EXPECT_EQ(slurp("out.txt"), "");
}

TEST_F(MobaseTrust, ALockThatCannotBeMadeGivesItsCause) {
  EXPECT_EQ(BASE_ClaimOutput(at("missing/out"), "missing/out"), -1);
  EXPECT_NE(mescauseGet().find("No such file or directory"), std::string::npos) << mescauseGet();
  mescauseC("");
}

// ---- Causes and sizes ----------------------------------------------------------------------

TEST_F(MobaseTrust, TheCauseFollowsTheNextErrorLevelMessageOnly) {
  int status = child([&] {
    mescauseC("ws/dem/cells.tif has 2 bands; a grid has one");
    NONFTL(Fstr("clyropen: fail to open input GRID ws/dem"), -1);
    NONFTL(Fstr("second"), -1);
    mescauseC("stale");
    INFORM(Fstr("an inform takes it away"), -1);
    NONFTL(Fstr("third"), -1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(slurp("out.txt"),
            "clyropen: fail to open input GRID ws/dem\nws/dem/cells.tif has 2 bands; a grid has one\nsecond\n"
            "an inform takes it away\nthird\n");
}

TEST(MobaseSizes, SizesAndCountsForMessages) {
  EXPECT_EQ(BASE_SizeText(512), "512 bytes");
  EXPECT_EQ(BASE_SizeText(3.5 * 1024 * 1024), "3.5 MB");
  EXPECT_EQ(BASE_SizeText(866026.0 * 866026.0 * 4), "2.7 TB");
  EXPECT_EQ(BASE_CountText(866026), "866,026");
  EXPECT_EQ(BASE_CountText(7), "7");
  EXPECT_EQ(BASE_CountText(4294967295u), "4,294,967,295");
  EXPECT_GT(BASE_FreeBytes("/tmp"), 0);
  EXPECT_EQ(BASE_FreeBytes("/no/such/directory"), -1);
}

}  // namespace
