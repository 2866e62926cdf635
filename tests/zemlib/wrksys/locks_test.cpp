// Locks on library layers and Kelvarn tables between processes, and the message switch.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "klhome.h"
#include "mobase/mesonf.h"
#include "mobase/slots.h"
#include "mobase/watch.h"
#include "mofeat/feat.h"
#include "wrksys/locks.h"
#include "wrksys/wrkparse.h"

namespace {

using Lock = std::function<void(int32_t& channel, int32_t& status)>;

// A second process that takes a lock and holds it until told: 'u' unlocks it (and answers),
// 'q' ends the process.
struct Holder {
  pid_t pid = -1;
  int to = -1, from = -1;
  int32_t channel = -99, status = -99;

  explicit Holder(const Lock& take, void (*unlock)(const int32_t&)) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return;
    // A holder that has gone makes a write to it fail, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    std::fflush(stdout);
    pid = ::fork();
    if (pid == 0) {
      ::close(down[1]);
      ::close(up[0]);
      int32_t got[2] = {0, 0};
      take(got[0], got[1]);
      if (::write(up[1], got, sizeof got) != sizeof got) ::_exit(1);
      char c = 0;
      while (::read(down[0], &c, 1) == 1) {
        if (c == 'q') break;
        if (c == 'u') unlock(got[0]);
        if (::write(up[1], &c, 1) != 1) break;
      }
      ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    to = down[1];
    from = up[0];
    int32_t got[2];
    if (::read(from, got, sizeof got) == sizeof got) channel = got[0], status = got[1];
  }
  void unlock() {
    char c = 'u';
    if (::write(to, &c, 1) == 1) (void)::read(from, &c, 1);
  }
  // Kills the holder and reaps it; nothing is written to its pipe, whose reader is gone.
  void kill_it() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(to);
    ::close(from);
    pid = -1;
  }
  void end() {
    if (pid <= 0) return;
    char c = 'q';
    (void)::write(to, &c, 1);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(to);
    ::close(from);
    pid = -1;
  }
  ~Holder() { end(); }
};

struct LockTest : ::testing::Test {
  klhome::Home home;
  void SetUp() override { CALL_SetCall(FEAT_Call(1, slot_routine(&WRKPARSE_F))); }
  static Lock layer(const char* name, int32_t access) {
    return [=](int32_t& channel, int32_t& status) { LOCK_LAYER(Fstr(name), access, 0, channel, status); };
  }
  static Lock table(const char* name, int32_t access) {
    return [=](int32_t& channel, int32_t& status) { LOCK_QIRO(Fstr(name), access, 0, channel, status); };
  }
  static std::pair<int32_t, int32_t> take(const Lock& lock) {
    int32_t channel = -99, status = -99;
    lock(channel, status);
    return {channel, status};
  }
};

TEST_F(LockTest, LocksBetweenProcesses) {
  struct Kind {
    const char* what;
    Lock (*lock)(const char*, int32_t);
    const char* name;
    void (*unlock)(const int32_t&);
  } kinds[] = {
      {"layer", &LockTest::layer, "atlas.north.roads", &UNLOCK_LAYER},
      {"table", &LockTest::table, "atlas@north@streets", &UNLOCK_QIRO},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    {
      // A write lock held elsewhere: neither a write nor a read lock is taken, at once.
      Holder other(k.lock(k.name, 2), k.unlock);
      ASSERT_EQ(other.status, 0);
      EXPECT_GE(other.channel, 2);
      EXPECT_EQ(take(k.lock(k.name, 2)), std::make_pair(0, -2));
      EXPECT_EQ(take(k.lock(k.name, 1)), std::make_pair(0, -2));
      // UNLOCK frees it for the other process.
      other.unlock();
      auto [channel, status] = take(k.lock(k.name, 2));
      EXPECT_EQ(status, 0);
      EXPECT_GE(channel, 2);
      k.unlock(channel);
    }
    {
      // Read locks coexist; a write lock waits for none of them but is refused.
      Holder other(k.lock(k.name, 1), k.unlock);
      ASSERT_EQ(other.status, 0);
      auto [channel, status] = take(k.lock(k.name, 1));
      EXPECT_EQ(status, 0);
      EXPECT_EQ(take(k.lock(k.name, 2)).second, -2);
      k.unlock(channel);
    }
    {
      // A holder that is killed frees the lock.
      Holder other(k.lock(k.name, 2), k.unlock);
      ASSERT_EQ(other.status, 0);
      EXPECT_EQ(take(k.lock(k.name, 2)).second, -2);
      other.kill_it();
      auto [channel, status] = take(k.lock(k.name, 2));
      EXPECT_EQ(status, 0);
      k.unlock(channel);
    }
  }
}

TEST_F(LockTest, ClosingAnotherDescriptorOfTheLockFileKeepsTheLock) {
  auto [channel, status] = take(table("atlas@north@streets", 2));
  ASSERT_EQ(status, 0);
  const std::string file = home.location + "/north/qirotabs/1/qiro/.locks/ZEM!streets";
  const int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  Holder other(table("atlas@north@streets", 1), &UNLOCK_QIRO);
  EXPECT_EQ(other.status, -2);
  EXPECT_EQ(other.channel, 0);
  UNLOCK_QIRO(channel);
}

TEST_F(LockTest, WhereLocksLieAndNamesThatNeedNone) {
  const std::string lib = home.location + "/north";
  const std::string roads_before = klhome::tree(lib + "/roads");
  auto [channel, status] = take(layer(".ATLAS.North.Roads", 1));
  ASSERT_EQ(status, 0);
  EXPECT_EQ(klhome::tree(lib + "/.locks"), "roads\n");
  EXPECT_EQ(klhome::tree(lib + "/roads"), roads_before);  // nothing inside the dataset
  UNLOCK_LAYER(channel);
  UNLOCK_LAYER(channel);  // given back already: nothing
  // No Kelvarn layer: no lock is needed, channel 1, which unlocking ignores.
  EXPECT_EQ(take(layer("north.roads", 2)), std::make_pair(1, 0));
  EXPECT_EQ(take(layer("nowhere.north.roads", 2)), std::make_pair(1, 0));
  UNLOCK_LAYER(1);
  // A library that is not there.
  std::pair<int32_t, int32_t> r;
  const std::string held = klhome::messages_of([&] { r = take(layer("atlas.east.roads", 2)); });
  EXPECT_EQ(r, std::make_pair(0, -1));
  EXPECT_NE(held.find("Library atlas.east not found."), std::string::npos) << held;
  // A table that cannot be placed.
  for (const char* name : {"streets", "nowhere@north@streets", "atlas@north@../x!o!t", "atlas@east@streets"})
    EXPECT_EQ(take(table(name, 1)), std::make_pair(0, -1)) << name;
}

TEST_F(LockTest, BadAccessCodesAndChannelsEndTheCommandFirst) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"LOCK_LAYER access 3", [] { take(layer("atlas.north.roads", 3)); }, "Invalid access code."},
      {"LOCK_LAYER access 0", [] { take(layer("atlas.north.roads", 0)); }, "Invalid access code."},
      {"LOCK_QIRO access 3", [] { take(table("atlas@north@streets", 3)); }, "Invalid access code."},
      {"UNLOCK_LAYER 0", [] { UNLOCK_LAYER(0); }, "Invalid channel number."},
      {"UNLOCK_QIRO -1", [] { UNLOCK_QIRO(-1); }, "Invalid channel number."},
  };
  for (const Case& c : cases) {
    int32_t kind = 0;
    klhome::messages_of([&] {
      try {
        c.call();
      } catch (const klhome::Ended& e) {
        kind = e.kind;
      }
    });
    EXPECT_EQ(kind, 3) << c.what;
    EXPECT_NE(klhome::last_message().find(c.message), std::string::npos) << c.what << ": " << klhome::last_message();
  }
  // Nothing was looked up: no lock directory was made.
  EXPECT_EQ(klhome::tree(home.location).find(".locks"), std::string::npos);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MessageSwitchTest, OffTwiceThenOnRestoresEverything) {
  klhome::libraries();
  char dir[] = "/tmp/messag.XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string watch = std::string(dir) + "/session.watch";
  int32_t st = 0;
  MESWAT(2, Fstr(watch), st);
  ASSERT_EQ(st, 0);
  ECHLIN(Fstr("before"), 6);
  MESONF(1, 0, 7);
  int32_t inform = 0, again = 0, word = 0;
  MESSAG(0);
  MESSAG(0);
  MESONG(inform, again, word);
  EXPECT_EQ(inform * 100 + again * 10 + word, 0);
  EXPECT_FALSE(MESWON());
  ECHLIN(Fstr("while off"), 9);  // the watch is suspended
  ::testing::internal::CaptureStdout();
  INFORM(Fstr("quiet please"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("quiet please"), std::string::npos);
  MESSAG(1);
  MESONG(inform, again, word);
  EXPECT_EQ(inform, 1);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(word, 7);
  ASSERT_TRUE(MESWON());
  Ftext<256> name;
  VALMESCHR(1, name);
  EXPECT_EQ(name.str(), watch);
  ECHLIN(Fstr("after"), 5);
  MESSAG(1);  // on again: nothing
  MESWAT(1, Fstr(""), st);
  EXPECT_EQ(slurp(watch), "before\nafter\n");
  // Without a watch file none is opened.
  MESSAG(0);
  MESSAG(1);
  EXPECT_FALSE(MESWON());
  MESONF(1, 1, 0);
  std::remove(watch.c_str());
  ::rmdir(dir);
}

}  // namespace
