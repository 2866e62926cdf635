// Interpreter threads: names and uids, the table limit, the choice of the next thread, killing
// with and without the pieces of a line still to run, and the THREAD part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "qex/cache.h"
#include "qex/core.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/thrsys.h"
#include "raw_fixture.h"
#include "stream_util.h"

namespace {

using namespace qex;

class QexThreads : public qextest::RawTest {
 protected:
  ThreadTable& t() { return core().thr; }
  std::string name(int32_t slot) { return t().name[static_cast<size_t>(slot - 1)].str(); }
  // Creates a thread as &THREAD &CREATE does; status out.
  int32_t create(const std::string& n) {
    Ftext<kThreadName> f(n);
    int32_t st = 0;
    THRCRE(f, st);
    return st;
  }
};

TEST_F(QexThreads, GeneratedNamesAndTheLimit) {
  // SRCINI made the terminal thread, uid 1.
  EXPECT_EQ(name(1), "thread0001");
  EXPECT_EQ(t().next_uid, 2);
  EXPECT_EQ(create(""), 0);
  EXPECT_EQ(name(2), "thread0002");
  EXPECT_EQ(create("Work"), 0);
  EXPECT_EQ(name(3), "work");
  EXPECT_EQ(create("WORK"), -1);
  for (int i = 4; i <= kThreads; ++i) ASSERT_EQ(create(""), 0) << i;
  ThreadTable before = t();
  EXPECT_EQ(create(""), -2);
  EXPECT_EQ(t().count, kThreads);
  EXPECT_EQ(t().next_uid, before.next_uid);
  EXPECT_EQ(t().curthr, before.curthr);
}

TEST_F(QexThreads, UidsInUseArePassedOverAfterTheWrap) {
  // Thread 1 holds uid 1; a wrap after 9999 must not hand out uid 1 again.
  t().next_uid = 9999;
  EXPECT_EQ(create(""), 0);
  EXPECT_EQ(t().uid[1], 9999);
  EXPECT_EQ(name(2), "thread9999");
  EXPECT_EQ(create("x"), 0);
  EXPECT_EQ(t().uid[2], 2);
  EXPECT_EQ(t().next_uid, 3);
}

TEST_F(QexThreads, GeneratedNameTakenByAUserThreadIsPassedOver) {
  EXPECT_EQ(create("thread0003"), 0);  // uid 2, named as uid 3 would be
  EXPECT_EQ(create(""), 0);            // uid 3 would be thread0003 again: it takes uid 4
  EXPECT_EQ(name(3), "thread0004");
  EXPECT_EQ(t().uid[2], 4);
  EXPECT_EQ(t().next_uid, 5);
}

struct FindCase {
  const char* what;
  std::vector<int32_t> types;    // of threads 2.. (thread 1 is the terminal thread)
  std::vector<int32_t> unfocus;  // slots unfocused
  int32_t resume = 0;            // slot whose uid is on the resume stack, 0 none
  int32_t want;                  // chosen slot; 0 = a new terminal thread
};

TEST_F(QexThreads, ChoiceOfTheNextThreadFollowsTheRules) {
  const FindCase cases[] = {
      {"cache first", {kSrcFile, kSrcCache}, {}, 0, 3},
      {"file before terminal", {kSrcFile}, {}, 0, 2},
      {"terminal before key menu", {kSrcKey}, {}, 0, 1},
      {"key menu before digitizer", {kSrcDigitizer, kSrcKey}, {1}, 0, 3},
      {"digitizer before screen menus", {kSrcPulldown, kSrcDigitizer}, {1}, 0, 3},
      {"screen menu before tablet", {kSrcTablet, kSrcForm}, {1}, 0, 3},
      {"tablet found last", {kSrcTablet}, {1}, 0, 2},
      {"unfocused threads are passed over", {kSrcCache}, {2}, 0, 1},
      {"resume stack before every rule", {kSrcCache, kSrcFile}, {}, 3, 3},
      {"an idle menu thread on the resume stack gives way", {kSrcCache, kSrcPulldown}, {}, 3, 2},
      {"an unfocused thread on the resume stack gives way", {kSrcFile, kSrcCache}, {2}, 2, 3},
      {"no focused thread: a new terminal", {kSrcFile}, {1, 2}, 0, 0},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (size_t i = 0; i < c.types.size(); ++i) ASSERT_EQ(create(""), 0);
    // Give every thread its type through its own source state: a real file, the command
    // cache, or a menu that is on display.
    write("f.qex", "line\n");
    for (size_t i = 0; i < c.types.size(); ++i) {
      int32_t slot = static_cast<int32_t>(i) + 2, type = c.types[i], st = 0;
      THRCTX(slot);
      SourceBlock& s = core().src;
      if (type == kSrcFile) {
        SRCFIL(Fstr("f.qex"), Fstr(""), st);
        ASSERT_EQ(st, 0);
      } else if (type == kSrcCache) {
        SRCCSH();
      } else {
        s.filtyp = type;
        s.qalpha = screen_menu_type(type);
        s.qmenu = type == kSrcTablet || type == kSrcDigitizer;
        s.menuid = 1000000 + slot;
        s.menu_shown = s.depth;
        THRTYP(type, s.menuid);
      }
    }
    THRCTX(1);
    STKREL(t().resume);
    if (c.resume) STKPSH(t().resume, t().uid[static_cast<size_t>(c.resume - 1)]);
    for (int32_t u : c.unfocus) t().focus[static_cast<size_t>(u - 1)] = 0;
    THRSAV();
    t().curthr = 0;
    int32_t before = t().count;
    testing::internal::CaptureStdout();
    THRFND();
    std::string out = testing::internal::GetCapturedStdout();
    if (c.want == 0) {
      EXPECT_EQ(t().count, before + 1);
      EXPECT_EQ(t().ty[static_cast<size_t>(THRCUR() - 1)], kSrcTerminal);
      EXPECT_NE(out.find("Can't select a thread, creating new one"), std::string::npos) << out;
    } else {
      EXPECT_EQ(THRCUR(), c.want);
      EXPECT_EQ(core().src.filtyp, c.types.empty() || c.want == 1 ? kSrcTerminal : c.types[static_cast<size_t>(c.want - 2)]);
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(QexThreads, KillKeepsThePiecesNotYetRun) {
  int32_t st = 0;
  std::string line = "first; second 'q;r'; third";
  SRCWRC(Fstr(line), static_cast<int32_t>(line.size()), st);
  SRCCSH();
  ASSERT_EQ(core().src.depth, 2);
  std::vector<std::string> got = qextest::pieces(1);
  EXPECT_EQ(got, (std::vector<std::string>{"first"}));
  ASSERT_EQ(create("worker"), 0);  // a second thread exists while the first is killed
  THRCTX(1);
  std::string killed = name(1);
  THRKIL(0);
  // A command-cache thread of the same name is current and on the resume stack.
  ASSERT_NE(THRCUR(), 0);
  EXPECT_EQ(name(THRCUR()), killed);
  EXPECT_EQ(core().src.filtyp, kSrcCache);
  EXPECT_EQ(t().ty[static_cast<size_t>(THRCUR() - 1)], kSrcCache);
  int32_t cache_thread = THRCUR();
  THRCTX(2);
  THRSAV();
  t().curthr = 0;
  THRFND();
  EXPECT_EQ(THRCUR(), cache_thread);
  got = qextest::pieces(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(base::trim_left(got[0]), "second 'q;r'");
  EXPECT_EQ(base::trim_left(got[1]), "third");
  EXPECT_EQ(got[2], "<end>");
}

TEST_F(QexThreads, ForcedKillDropsThePieces) {
  int32_t st = 0;
  std::string line = "a;b;c";
  SRCWRC(Fstr(line), static_cast<int32_t>(line.size()), st);
  SRCCSH();
  EXPECT_EQ(qextest::pieces(1), (std::vector<std::string>{"a"}));
  THRKIL(-1);
  EXPECT_EQ(THRCUR(), 0);
  EXPECT_EQ(t().count, 0);
  EXPECT_EQ(core().cache.high, 0);
  THRFND();
  EXPECT_EQ(core().src.filtyp, kSrcTerminal);
  EXPECT_EQ(t().count, 1);
}

TEST_F(QexThreads, KillingAnotherThreadKeepsTheCurrentOne) {
  ASSERT_EQ(create("one"), 0);
  ASSERT_EQ(create("two"), 0);
  EXPECT_EQ(THRCUR(), 3);
  int32_t st = 0;
  THRDEL(Fstr("ONE"), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(THRCUR(), 3);
  EXPECT_EQ(t().in_use[1], 0);
  THRDEL(Fstr("one"), st);
  EXPECT_EQ(st, -1);
  // Deleting the current thread chooses the next one.
  THRDEL(Fstr("two"), st);
  EXPECT_EQ(THRCUR(), 1);
}

TEST_F(QexThreads, ThreadPartRoundTripAndBadWords) {
  ASSERT_EQ(create("alpha"), 0);
  std::vector<int32_t> words = qextest::sent("thr", [] { THRSND(); });
  ASSERT_EQ(words.size(), 345u);
  ThreadTable before = t();
  THRINI();
  qextest::received("thr", words, [] { THRRCV(); });
  EXPECT_EQ(t().curthr, before.curthr);
  EXPECT_EQ(t().uid, before.uid);
  EXPECT_EQ(name(2), "alpha");
  EXPECT_EQ(t().thrmod, before.thrmod);
  const std::pair<size_t, int32_t> bad[] = {{0, 21}, {1, -1}, {3, 0}, {5 + 20 * 6, 10000}, {5 + 20, 1 << 30}};
  for (const auto& [at, value] : bad) {
    std::vector<int32_t> w = words;
    w[at] = value;
    EXPECT_EXIT((qextest::to_stderr(), qextest::received("thr", w, [] { THRRCV(); })), testing::ExitedWithCode(1),
                "End of SFILE \\(THRRCV\\)")
        << at;
  }
  std::vector<int32_t> shortened(words.begin(), words.begin() + 300);
  EXPECT_EXIT((qextest::to_stderr(), qextest::received("thr", shortened, [] { THRRCV(); })),
              testing::ExitedWithCode(1),
              "End of SFILE \\(THRRCV\\)");
}

}  // namespace
