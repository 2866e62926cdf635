// Thread focus: when a focus change chooses the current thread again, modality and its end,
// the focus list, and the traceback of all threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/kfile.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/thrfocus.h"
#include "qex/thrsys.h"
#include "qex/traceback.h"
#include "raw_fixture.h"

namespace {

using namespace qex;

class QexFocus : public qextest::RawTest {
 protected:
  ThreadTable& t() { return core().thr; }
  int32_t focus(int32_t slot) { return t().focus[static_cast<size_t>(slot - 1)]; }
  void create(const std::string& n) {
    Ftext<kThreadName> f(n);
    int32_t st = 0;
    THRCRE(f, st);
    ASSERT_EQ(st, 0) << n;
  }
  // Gives the current thread a source of the type: a real file, or a menu on display.
  void become(int32_t type) {
    SourceBlock& s = core().src;
    if (type == kSrcFile) {
      write("f.qex", "line\n");
      int32_t st = 0;
      SRCFIL(Fstr("f.qex"), Fstr(""), st);
      ASSERT_EQ(st, 0);
      return;
    }
    s.filtyp = type;
    s.qalpha = screen_menu_type(type);
    s.qmenu = type == kSrcTablet || type == kSrcDigitizer;
    s.menuid = 1000000 + THRCUR();
    s.menu_shown = s.depth;
    THRTYP(type, s.menuid);
  }
};

struct FocusCase {
  const char* what;
  std::vector<int32_t> types;    // of threads "t2", "t3", ... in slots 2, 3, ...
  std::vector<int32_t> unfocus;  // slots unfocused before the call
  int32_t current;
  int32_t code;
  const char* name;
  int32_t on;
  int32_t want;  // current slot afterwards
};

// Slot 1 (the terminal thread) starts unfocused unless a case focuses everything. Each case
// is set up so that choosing again would pick another thread than keeping the current one.
TEST_F(QexFocus, FocusChangesChooseTheCurrentThreadAgainOnlyByTheRules) {
  const FocusCase cases[] = {
      {"off for the current thread", {kSrcTablet, kSrcPulldown}, {1}, 2, 1, "", 0, 3},
      {"off for another thread", {kSrcTablet, kSrcPulldown, kSrcFile}, {1}, 2, 0, "t4", 0, 2},
      {"on for a thread reading a file", {kSrcTablet, kSrcFile}, {1, 3}, 2, 0, "T3", 1, 3},
      {"on for a thread showing a pulldown", {kSrcTablet, kSrcPulldown}, {1, 3}, 2, 0, "t3", 1, 2},
      {"on for a thread showing a form", {kSrcTablet, kSrcForm}, {1, 3}, 2, 0, "t3", 1, 2},
      {"on for a thread in a key menu", {kSrcTablet, kSrcKey}, {1, 3}, 2, 0, "t3", 1, 3},
      {"on for every thread", {kSrcTablet, kSrcPulldown}, {1, 3}, 2, 2, "", 1, 1},
      {"on for every other thread", {kSrcTablet, kSrcPulldown}, {1, 3}, 2, 3, "", 1, 1},
      {"on for the current thread itself", {kSrcTablet, kSrcPulldown}, {1, 2}, 2, 1, "", 1, 2},
      {"on for a thread already focused", {kSrcTablet, kSrcFile}, {1}, 2, 0, "t3", 1, 2},
  };
  for (const FocusCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (size_t i = 0; i < c.types.size(); ++i) {
      create("t" + std::to_string(i + 2));
      become(c.types[i]);
    }
    THRCTX(c.current);
    STKREL(t().resume);
    for (int32_t u : c.unfocus) t().focus[static_cast<size_t>(u - 1)] = 0;
    testing::internal::CaptureStdout();
    THRFOK(c.code, Fstr(c.name), c.on);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(THRCUR(), c.want);
    EXPECT_EQ(out, "");
  }
}

TEST_F(QexFocus, BadNamesAndCodesAreFatal) {
  EXPECT_EXIT((qextest::to_stderr(), THRFOK(0, Fstr("nobody"), 1)), testing::ExitedWithCode(1),
              "Cannot find thread \\(THRFOK\\)");
  EXPECT_EXIT((qextest::to_stderr(), THRFOK(4, Fstr(""), 1)), testing::ExitedWithCode(1),
              "Invalid code \\(THRFOC\\)");
  EXPECT_EXIT((qextest::to_stderr(), THRSYN(Fstr(""), 4)), testing::ExitedWithCode(1),
              "Invalid code \\(THRSYN\\)");
}

TEST_F(QexFocus, TheFocusListHoldsTheMenusOfFocusedThreadsInSlotOrder) {
  create("t2");
  become(kSrcPulldown);
  create("t3");
  become(kSrcFile);  // no menu: not listed
  create("t4");
  become(kSrcForm);
  create("t5");
  become(kSrcMatrix);
  t().focus[3] = 0;  // t4
  THRFCA();
  ASSERT_EQ(t().nfocus, 2);
  EXPECT_EQ(t().focus_list[0], 1000002);
  EXPECT_EQ(t().focus_list[1], 1000005);
}

// What the menu manager was offered, and the pick it answers with.
std::vector<int32_t> offered;
int32_t answer = 0;
void fake_manager(const int32_t& count, const int32_t* ids, int32_t& picked, Fstr line, int32_t& length,
                  int32_t& status) {
  offered.assign(ids, ids + count);
  picked = answer;
  line.set("picked");
  length = 6;
  status = 0;
}

TEST_F(QexFocus, TheMenuReaderOffersTheFocusListAndSwitchesToThePickedMenusThread) {
  struct Case {
    const char* what;
    std::vector<int32_t> types;  // of t2, t3, ...; the last one is current when reading
    std::vector<int32_t> want_offered;
    int32_t pick, want_current;
  };
  const Case cases[] = {
      {"every focused menu is offered", {kSrcPulldown, kSrcForm, kSrcFile, kSrcMatrix}, {1000002, 1000003, 1000005},
       1000002, 2},
      {"a key menu offers only itself", {kSrcPulldown, kSrcKey}, {1000003}, 1000003, 3},
      {"a pick no thread owns changes nothing", {kSrcPulldown, kSrcSidebar}, {1000002, 1000003}, 777, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    core().hooks.menu_manager = fake_manager;
    for (size_t i = 0; i < c.types.size(); ++i) {
      create("t" + std::to_string(i + 2));
      become(c.types[i]);
    }
    answer = c.pick;
    offered.clear();
    int32_t st = 0;
    SRCGET(st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(offered, c.want_offered);
    EXPECT_EQ(THRCUR(), c.want_current);
  }
}

TEST_F(QexFocus, WithOneThreadTheMenuReaderOffersOnlyItsMenu) {
  core().hooks.menu_manager = fake_manager;
  // The terminal thread itself shows a menu: no other thread exists.
  become(kSrcPulldown);
  answer = 1000001;
  offered.clear();
  int32_t st = 0;
  SRCGET(st);
  EXPECT_EQ(offered, std::vector<int32_t>{1000001});
}

// The menus that were made and shown again: id, file, owner and kind.
struct Remade {
  int32_t id;
  std::string file, owner;
  int32_t kind;
  bool operator==(const Remade&) const = default;
};
std::vector<Remade> remade;
std::vector<std::string> stripes;

TEST_F(QexFocus, MenusNoLongerOnDisplayAreShownAgainByTheirThreads) {
  Hooks& h = core().hooks;
  h.menu_on = [](const int32_t& id) -> int32_t { return id == 1000003 ? 1 : 0; };
  h.menu_place = [](const int32_t*, const int32_t*, Fstr stripe) { stripes.emplace_back(stripe.trim()); };
  h.menu_start = [](int32_t& id, Fstr file, Fstr owner, const int32_t& kind, int32_t& st) {
    remade.push_back({id, std::string(file.trim()), std::string(owner.trim()), kind});
    id += 100;  // shown from a copied record
    st = 0;
  };
  remade.clear();
  stripes.clear();
  // The level's file name lives in the string pool while the thread is not current.
  auto menu_file = [](const char* name, const char* stripe) {
    SourceBlock& s = core().src;
    src_set_name(name);
    s.filstr = strmak(Fstr(name), static_cast<int32_t>(std::string_view(name).size()));
    s.stripe.f().set(stripe);
  };
  create("t2");
  become(kSrcPulldown);
  menu_file("p.men", "Main");
  create("t3");
  become(kSrcForm);  // on display: left alone
  create("t4");
  become(kSrcSidebarBlock);
  menu_file("s.men", "");
  create("t5");
  become(kSrcMatrix);
  become(kSrcFile);  // its menu is no longer its current source
  THRCTX(3);
  THRSMG();
  EXPECT_EQ(remade, (std::vector<Remade>{{1000002, "p.men", "t2", 1}, {1000004, "s.men", "t4", 9}}));
  EXPECT_EQ(stripes, (std::vector<std::string>{"Main", ""}));
  EXPECT_EQ(THRCUR(), 3);
  EXPECT_EQ(t().smgid[1], 1000102);
  EXPECT_EQ(t().smgid[3], 1000104);
  THRCTX(2);
  EXPECT_EQ(core().src.menuid, 1000102);
}

std::vector<int32_t> synced;

TEST_F(QexFocus, FormsAreSynchronisedByCodeAndTheCurrentThreadStays) {
  core().hooks.menu_sync = [](const int32_t& id) { synced.push_back(id); };
  create("t2");
  become(kSrcForm);
  create("t3");
  become(kSrcFile);  // no menu: never synchronised
  create("t4");
  become(kSrcForm);
  THRCTX(2);
  struct {
    int32_t code;
    const char* name;
    std::vector<int32_t> want;
  } cases[] = {{0, "T4", {1000004}}, {0, "nobody", {}}, {1, "", {1000002}}, {2, "", {1000002, 1000004}},
               {3, "", {1000004}}};
  for (const auto& c : cases) {
    synced.clear();
    THRSYN(Fstr(c.name), c.code);
    EXPECT_EQ(synced, c.want) << c.code << " " << c.name;
    EXPECT_EQ(THRCUR(), 2);
  }
}

// Three threads: the terminal thread (unfocused by the user), "alpha" two files deep, and
// "beta" made modal. The traceback lists every thread and level and changes nothing; ending
// the modal thread gives the focus back to exactly the threads that had it.
class QexTraceback : public QexFocus {
 protected:
  void SetUp() override {
    QexFocus::SetUp();
    write("a.qex", "a1\na2\na3\n");
    write("b.qex", "b1\nb2\n");
    write("c.qex", "c1\n");
    int32_t st = 0;
    create("alpha");
    SRCFIL(Fstr("a.qex"), Fstr(""), st);
    ASSERT_EQ(qextest::pieces(1), std::vector<std::string>{"a1"});
    SRCFIL(Fstr("b.qex"), Fstr(""), st);
    ASSERT_EQ(qextest::pieces(1), std::vector<std::string>{"b1"});
    THRFOK(0, Fstr("thread0001"), 0);
    ASSERT_EQ(THRCUR(), 2);
    create("beta");
    SRCFIL(Fstr("c.qex"), Fstr(""), st);
    THRMDL(1, 3);
  }
  // The traceback as printed.
  std::string traceback() {
    testing::internal::CaptureStdout();
    SRCTRC();
    return testing::internal::GetCapturedStdout();
  }
  std::string level(int32_t unit, int32_t line, const char* type, const std::string& file, bool cached) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "Unit %5d   Line %5d   %-14s  %s%s\n", unit, line, type, cached ? "*" : " ",
                  file.c_str());
    return buf;
  }
};

TEST_F(QexTraceback, ModalThreadTakesTheFocusAndGivesItBack) {
  EXPECT_EQ(THRCUR(), 3);
  EXPECT_EQ(focus(1), 0);
  EXPECT_EQ(focus(2), 0);
  EXPECT_EQ(focus(3), 1);
  // The modal stack holds alpha's uid under the count 1.
  int32_t modal = t().thrmod[2], top = 0;
  ASSERT_GE(modal, 0);
  ASSERT_EQ(STKSIZ(modal), 2);
  STKTOP(modal, top);
  EXPECT_EQ(top, 1);
  int32_t st = 0;
  THRDEL(Fstr("beta"), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(focus(1), 0);  // unfocused before beta went modal: stays so
  EXPECT_EQ(focus(2), 1);
  EXPECT_EQ(t().in_use[2], 0);
  EXPECT_EQ(THRCUR(), 2);
  // alpha reads on where it was.
  EXPECT_EQ(qextest::pieces(1), std::vector<std::string>{"b2"});
}

TEST_F(QexTraceback, ListsEveryThreadAndLevelAndChangesNothing) {
  ThreadTable before = t();
  SourceBlock src = core().src;
  auto pad = [](std::string n) {
    n.resize(kThreadName, ' ');
    return n;
  };
  // The thread current on entry has the star; "(modal)" marks beta, "(unfocused)" the others.
  const std::string want = "\nThread " + pad("thread0001") + " (unfocused)  \n" +
                           level(-1, 0, "Terminal", "tty", false) +
                           "\nThread " + pad("alpha") + " (unfocused)  \n" +
                           level(1, 1, "QEX File", full("a.qex"), true) +
                           level(2, 1, "QEX File", full("b.qex"), true) +
                           "\n* Thread " + pad("beta") + " (modal)\n" +
                           level(3, 0, "QEX File", full("c.qex"), true);
  EXPECT_EQ(traceback(), want);
  EXPECT_EQ(THRCUR(), 3);
  EXPECT_EQ(core().src.depth, src.depth);
  EXPECT_EQ(core().src.fillin, src.fillin);
  EXPECT_EQ(core().src.srcstk, src.srcstk);
  EXPECT_EQ(t().focus, before.focus);
  EXPECT_EQ(t().ty, before.ty);
  EXPECT_EQ(t().thrmod, before.thrmod);
  // Every thread reads on where it was.
  EXPECT_EQ(qextest::pieces(1), std::vector<std::string>{"c1"});
  THRCTX(2);
  EXPECT_EQ(qextest::pieces(1), std::vector<std::string>{"b2"});
}

TEST_F(QexTraceback, CommandCacheLevelsOnlyUnderTheGeneralTrace) {
  SRCCSH();
  const std::string cache = "Command Cache";
  EXPECT_EQ(traceback().find(cache), std::string::npos);
  set_trace(Trace::gen, true);
  std::string out = traceback();
  set_trace(Trace::gen, false);
  EXPECT_NE(out.find(cache), std::string::npos) << out;
  EXPECT_EQ(THRCUR(), 3);
  EXPECT_EQ(core().src.filtyp, kSrcCache);
}

}  // namespace
