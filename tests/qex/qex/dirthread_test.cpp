// The thread, reply and control-enabling directives: &THREAD's four actions with their
// messages and usage failures, &IACRETURN's reply text (plain, evaluated, refused), &ENABLE's
// thread and menu checks, and the terminal switch of the source state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "mobase/iac.h"
#include "mobase/mes.h"
#include "qex/core.h"
#include "qex/dirsys.h"
#include "qex/dirthread.h"
#include "qex/entry.h"
#include "qex/iac.h"
#include "qex/reserved.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/thrsys.h"
#include "qex/tok.h"

namespace {

using namespace qex;
using qextest::captured;

// What the stand-ins of &RUN, &MENU and &TTY were given, and whether they succeed.
struct StartLog {
  std::vector<std::string> lines;  // "<directive> <rest of the line>"
  bool fail = false;
} g_start;

std::string rest_of_line() {
  LineBlock& l = core().line;
  const int32_t from = std::clamp(l.position, 1, l.length + 1) - 1;
  std::string rest(l.line.c + from, static_cast<size_t>(l.length - from));
  while (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
  return rest;
}

void start_standin(const char* what, int32_t& status) {
  g_start.lines.push_back(std::string(what) + " " + rest_of_line());
  status = g_start.fail ? -1 : 0;
}

// &RUN of a macro that exists in the test directory runs it in the new thread.
void run_standin(const int32_t&, int32_t& status) {
  const std::string file = rest_of_line();
  start_standin("&RUN", status);
  if (status == 0 && std::filesystem::exists(file + ".qex")) qex::SRCFIL(Fstr(file), Fstr(""), status);
}

// Expression stand-in: "2 + 3" is 5, "1e999 * 10" does not fit its field; every other text is
// no expression.
void expression_standin(Fstr text, const int32_t& length, Fstr result, int32_t& result_length, int32_t& status) {
  const std::string t(text.data(), static_cast<size_t>(length));
  status = 0;
  if (t == "2 + 3") {
    result.set("5");
    result_length = 1;
  } else if (t == "1e999 * 10") {
    result.set("********************************");
    result_length = 32;
  } else {
    status = -1;
  }
}

// The menu stand-ins of &ENABLE: the calls they got; SAVE is the one valid control.
std::vector<std::string> g_menu_calls;

class ThreadDirectives : public qextest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_register_threads();
    g_start = StartLog{};
    g_menu_calls.clear();
    set_directive_handler(21, run_standin);
    set_directive_handler(38, [](const int32_t&, int32_t& s) { start_standin("&MENU", s); });
    set_directive_handler(30, [](const int32_t&, int32_t& s) { start_standin("&TTY", s); });
    MenuSystem& m = core().hooks.menus;
    m.load = [](const int32_t& kind, const int32_t& id) {
      g_menu_calls.push_back("load " + std::to_string(kind) + " " + std::to_string(id));
    };
    m.save = [](const int32_t& kind, const int32_t& id) {
      g_menu_calls.push_back("save " + std::to_string(kind) + " " + std::to_string(id));
    };
    iac_link().reply = ".";
  }
  void TearDown() override {
    SETMODALTHREAD(0);
    EngineTest::TearDown();
  }
  ThreadTable& t() { return core().thr; }
  std::string current() { return THRCUR() ? t().name[static_cast<size_t>(THRCUR() - 1)].str() : "<none>"; }
  int32_t slot(const std::string& name) {
    int32_t s = 0;
    THRNAM(Fstr(name), s);
    return s;
  }
  // Dispatches one directive line as the line engine does (no quoted strings in it); the
  // status, with the messages written in `out`.
  int32_t directive(const std::string& text, std::string* out = nullptr) {
    int32_t st = 99;
    std::string o = captured([&] {
      LineBlock& l = core().line;
      l.line.f().set(text);
      l.length = static_cast<int32_t>(text.size());
      int32_t position = 1;
      evl_GetToken(l.line, l.length, position, l.token, l.token_length, l.token_class);
      l.position = position;
      l.token_class = 3;
      QEXDIR(st);
    });
    if (out) *out = o;
    return st;
  }
  bool says(const std::string& text, const std::string& want) { return text.find(want) != std::string::npos; }
};

TEST_F(ThreadDirectives, CreateStartsTheNamedThreadAndRefusesASecond) {
  const int32_t creator = THRCUR();
  std::string out;
  EXPECT_EQ(directive("&THREAD &CREATE Job &RUN work.qex a b", &out), 0) << out;
  EXPECT_EQ(current(), "job");
  EXPECT_EQ(g_start.lines, (std::vector<std::string>{"&RUN work.qex a b"}));
  EXPECT_EQ(directive("&THREAD &CREATE job &RUN work.qex", &out), -1);
  EXPECT_TRUE(says(out, "Thread job already exists")) << out;
  EXPECT_EQ(g_start.lines.size(), 1u) << "nothing started for the refused thread";
  EXPECT_EQ(current(), "job");
  // The creator is resumed when the new thread ends.
  THRABO();
  EXPECT_EQ(THRCUR(), creator);
}

TEST_F(ThreadDirectives, StartKeywordsAndTheBlankName) {
  struct Case {
    const char* line;
    const char* started;  // what the start stand-in got
  } cases[] = {
      {"&THREAD &CREATE &MENU main.menu", "&MENU main.menu"},
      {"&THREAD &CREATE &M main.menu", "&MENU main.menu"},  // ambiguous: &MENU
      {"&THREAD &CREATE &TTY", "&TTY "},
      {"&THREAD &CREATE 'quoted' &RUN x", "&RUN x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    g_start.lines.clear();
    const int32_t before = t().count;
    std::string out;
    ASSERT_EQ(directive(c.line, &out), 0) << out;
    EXPECT_EQ(t().count, before + 1);
    ASSERT_EQ(g_start.lines.size(), 1u);
    EXPECT_EQ(g_start.lines[0], std::string(c.started) == "&TTY " ? "&TTY " : c.started);
  }
  // A blank name makes the core generate one.
  EXPECT_EQ(t().name[static_cast<size_t>(slot("thread0002") - 1)].str(), "thread0002");
}

TEST_F(ThreadDirectives, TheTwentyFirstThreadIsRefused) {
  for (int i = t().count; i < THRMAX(); ++i) ASSERT_EQ(directive("&THREAD &CREATE &TTY"), 0) << i;
  std::string out;
  EXPECT_EQ(directive("&THREAD &CREATE last &TTY", &out), -2) << "the creation's own status";
  EXPECT_TRUE(says(out, "Limit of 20 threads reached")) << out;
  EXPECT_EQ(t().count, 20);
}

TEST_F(ThreadDirectives, AFailedStartRemovesTheNewThread) {
  const int32_t creator = THRCUR();
  const int32_t resume = STKSIZ(t().resume);
  for (const char* line : {"&THREAD &CREATE broken &RUN missing.qex", "&THREAD &CREATE broken &MENU missing.menu",
                           "&THREAD &CREATE broken &MODAL &RUN missing.qex"}) {
    SCOPED_TRACE(line);
    g_start.fail = true;
    std::string out;
    EXPECT_EQ(directive(line, &out), -1);
    EXPECT_TRUE(says(out, "Unable to create new thread")) << out;
    EXPECT_EQ(slot("broken"), 0);
    EXPECT_EQ(THRCUR(), creator);
    EXPECT_EQ(STKSIZ(t().resume), resume);
    EXPECT_EQ(QMODALTHREAD(), 0);
  }
}

TEST_F(ThreadDirectives, AModalThreadTakesTheFocus) {
  const int32_t creator = THRCUR();
  ASSERT_EQ(directive("&THREAD &CREATE other &TTY"), 0);
  ASSERT_NE(slot("other"), 0);
  THRCTX(creator);
  ASSERT_EQ(directive("&THREAD &CREATE dialog &MODAL &RUN dialog.qex"), 0);
  const int32_t dialog = slot("dialog");
  EXPECT_EQ(THRCUR(), dialog);
  EXPECT_GE(t().thrmod[static_cast<size_t>(dialog - 1)], 0) << "its modal stack";
  EXPECT_EQ(t().focus[static_cast<size_t>(slot("other") - 1)], 0);
  EXPECT_EQ(t().focus[static_cast<size_t>(creator - 1)], 0);
  EXPECT_EQ(QMODALTHREAD(), 1);
}

TEST_F(ThreadDirectives, UsageFailures) {
  struct Case {
    const char* line;
    const char* message;  // besides the usage text; nullptr for none
  } cases[] = {
      {"&THREAD", nullptr},
      {"&THREAD &BOGUS", nullptr},
      {"&THREAD &CREATE", "Invalid thread name"},
      {"&THREAD &CREATE job", nullptr},
      {"&THREAD &CREATE job work.qex", nullptr},
      {"&THREAD &CREATE job &MODAL", nullptr},
      {"&THREAD &CREATE job &MODAL &MODAL &RUN x", nullptr},
      {"&THREAD &CREATE abcdefghijklmnopqrstuvwxyz0123456 &TTY", "Invalid thread name"},
      {"&THREAD &DELETE", "Invalid thread name"},
      {"&THREAD &DELETE a b", nullptr},
      {"&THREAD &FOCUS a", nullptr},
      {"&THREAD &FOCUS &ON", "Invalid thread name"},
      {"&THREAD &SYNCHRONIZE a b", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const int32_t count = t().count;
    std::string out;
    EXPECT_EQ(directive(c.line, &out), -1);
    EXPECT_TRUE(says(out, "&CREATE {thread} {&MODAL} <&RUN <args> | &MENU <args> | &TTY {args}>")) << out;
    EXPECT_TRUE(says(out, "&SYNCHRONIZE <thread | &SELF | &ALL | &OTHERS>")) << out;
    if (c.message) {
      EXPECT_TRUE(says(out, c.message)) << out;
    }
    EXPECT_EQ(t().count, count);
    EXPECT_TRUE(g_start.lines.empty());
    EXPECT_EQ(QMODALTHREAD(), 0);
  }
  // A 32-character name is still a name.
  EXPECT_EQ(directive("&THREAD &CREATE abcdefghijklmnopqrstuvwxyz012345 &TTY"), 0);
  EXPECT_NE(slot("abcdefghijklmnopqrstuvwxyz012345"), 0);
}

TEST_F(ThreadDirectives, FocusDeleteAndSynchronize) {
  const int32_t first = THRCUR();
  ASSERT_EQ(directive("&THREAD &CREATE a &TTY"), 0);
  ASSERT_EQ(directive("&THREAD &CREATE b &TTY"), 0);
  const int32_t a = slot("a"), b = slot("b");
  ASSERT_EQ(THRCUR(), b);
  auto focus = [&](int32_t s) { return t().focus[static_cast<size_t>(s - 1)]; };
  EXPECT_EQ(directive("&THREAD &FOCUS &OFF A"), 0);
  EXPECT_EQ(focus(a), 0);
  // &ON &SELF: every other thread loses the focus.
  EXPECT_EQ(directive("&THREAD &FOCUS &ON &ALL"), 0);
  for (int32_t s : {first, a, b}) EXPECT_EQ(focus(s), 1) << s;
  // The focus changes choose the current thread again: &SELF is the one current now.
  const int32_t self = THRCUR();
  EXPECT_EQ(directive("&THREAD &FOCUS &ON &SELF"), 0);
  for (int32_t s : {first, a, b}) EXPECT_EQ(focus(s), s == self ? 1 : 0) << s;
  std::string out;
  EXPECT_EQ(directive("&THREAD &FOCUS &ON nosuch", &out), -1);
  EXPECT_TRUE(says(out, "Thread nosuch does not exist")) << out;
  EXPECT_EQ(directive("&THREAD &SYNCHRONIZE &ALL"), 0);
  EXPECT_EQ(directive("&THREAD &SYNCHRONIZE a"), 0);
  // Deleting a thread that is not there is a warning.
  MESSET(0);
  EXPECT_EQ(directive("&THREAD &DELETE nosuch", &out), 0);
  EXPECT_TRUE(says(out, "Unable to delete thread nosuch")) << out;
  EXPECT_EQ(MESSEV(), 1);
  EXPECT_EQ(directive("&THREAD &DELETE a"), 0);
  EXPECT_EQ(slot("a"), 0);
  const int32_t kept = THRCUR();
  EXPECT_EQ(directive("&THREAD &DELETE &OTHERS"), 0);
  EXPECT_EQ(t().count, 1);
  EXPECT_EQ(THRCUR(), kept);
  // Deleting the current thread leaves a thread current: a new terminal thread.
  EXPECT_EQ(directive("&THREAD &DELETE &SELF"), 0);
  EXPECT_NE(THRCUR(), 0);
}

TEST_F(ThreadDirectives, ReplyTexts) {
  core().hooks.expression = expression_standin;
  struct Case {
    const char* line;
    int32_t status;
    const char* reply;
    const char* message;
  } cases[] = {
      {"&IACRETURN 2 + 3", 0, "5", nullptr},
      {"&IACRETURN 2+3", 0, "2+3", nullptr},
      {"&IACRETURN   several words stay   ", 0, "several words stay", nullptr},
      {"&IACRETURN", 0, "", nullptr},
      {"&IACRETURN 1e999 * 10", -1, "<unchanged>", "Error converting floating point value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    iac_link().reply = "<unchanged>";
    std::string out;
    EXPECT_EQ(directive(c.line, &out), c.status) << out;
    EXPECT_EQ(iac_link().reply, c.reply);
    if (c.message) {
      EXPECT_TRUE(says(out, c.message)) << out;
    }
  }
}

TEST_F(ThreadDirectives, AReplyAsLongAsTheLineIsKeptWhole) {
  // A directive line holds at most 1024 characters: the longest value is 1013 characters,
  // within the reply's bound of 1023.
  const std::string value(kLineMax - 11, 'r');
  EXPECT_EQ(directive("&IACRETURN " + value), 0);
  EXPECT_EQ(iac_link().reply, value);
}

TEST_F(ThreadDirectives, EnableFindsTheThreadAndItsMenu) {
  ASSERT_EQ(directive("&THREAD &CREATE MyForm &TTY"), 0);
  ASSERT_EQ(directive("&THREAD &CREATE pull &TTY"), 0);
  ASSERT_EQ(directive("&THREAD &CREATE plain &TTY"), 0);
  t().smgid[static_cast<size_t>(slot("myform") - 1)] = 7000003;
  t().smgid[static_cast<size_t>(slot("pull") - 1)] = 1000002;
  t().smgid[static_cast<size_t>(slot("plain") - 1)] = 3000001;
  core().hooks.menus.enable = [](const int32_t& kind, const int32_t& id, Fstr control, const int32_t& on, int32_t& status) {
    g_menu_calls.push_back("enable " + std::to_string(kind) + " " + std::to_string(id) + " " + control.str() + " " +
                           std::to_string(on));
    status = control.str() == "SAVE" ? 0 : 3;
  };
  struct Case {
    const char* line;
    int32_t status;
    const char* message;
    std::vector<std::string> calls;
  } cases[] = {
      {"&ENABLE &OFF MyForm SAVE", 0, "Thread MyForm does not exist", {}},
      {"&ENABLE &OFF myform save", 0, nullptr, {"load 7 7000003", "enable 7 7000003 SAVE 2", "save 7 7000003"}},
      {"&ENABLE &ON pull Save", 0, nullptr, {"load 1 1000002", "enable 1 1000002 SAVE 1", "save 1 1000002"}},
      {"&ENABLE maybe pull SAVE", 0, nullptr, {"load 1 1000002", "enable 1 1000002 SAVE 0", "save 1 1000002"}},
      {"&ENABLE &ON myform QUIT", 3, "QUIT is not a valid control", {"load 7 7000003", "enable 7 7000003 QUIT 1", "save 7 7000003"}},
      {"&ENABLE &ON plain SAVE", 0, "Thread plain does not contain enablable controls", {}},
      {"&ENABLE &O myform SAVE", 0, "<&ON | &OFF> <thread name> <control>", {}},
      {"&ENABLE &ON myform", 0, "<&ON | &OFF> <thread name> <control>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    g_menu_calls.clear();
    std::string out;
    EXPECT_EQ(directive(c.line, &out), c.status) << out;
    if (c.message) {
      EXPECT_TRUE(says(out, c.message)) << out;
    }
    EXPECT_EQ(g_menu_calls, c.calls);
  }
  // Until the window layer enables controls, every control is refused.
  core().hooks.menus.enable = default_hooks().menus.enable;
  std::string out;
  EXPECT_EQ(directive("&ENABLE &OFF myform SAVE", &out), -1);
  EXPECT_TRUE(says(out, "SAVE is not a valid control")) << out;
}

// &ENABLE works on the thread's menu in its kind's working area and then loads again the menu
// of that kind the area held before; the thread's own menu, when already loaded, is not loaded
// again. The stand-in loads record what they load as the menu stores do.
TEST_F(ThreadDirectives, EnableLoadsAgainTheMenuLoadedBefore) {
  ASSERT_EQ(directive("&THREAD &CREATE myform &TTY"), 0);
  ASSERT_EQ(directive("&THREAD &CREATE pull &TTY"), 0);
  t().smgid[static_cast<size_t>(slot("myform") - 1)] = 7000003;
  t().smgid[static_cast<size_t>(slot("pull") - 1)] = 1000002;
  MenuSystem& m = core().hooks.menus;
  m.load = [](const int32_t& kind, const int32_t& id) {
    g_menu_calls.push_back("load " + std::to_string(kind) + " " + std::to_string(id));
    (kind == 1 ? core().scr.loaded_pulldown : core().scr.loaded_form) = id;
  };
  m.enable = [](const int32_t& kind, const int32_t& id, Fstr control, const int32_t&, int32_t& status) {
    g_menu_calls.push_back("enable " + std::to_string(kind) + " " + std::to_string(id) + " " + control.str());
    status = 0;
  };
  struct Case {
    const char* line;
    int32_t pulldown, form;  // loaded before
    std::vector<std::string> calls;
    int32_t pulldown_after, form_after;
  } cases[] = {
      {"&ENABLE &OFF myform SAVE", 1000002, 7000001,
       {"load 7 7000003", "enable 7 7000003 SAVE", "save 7 7000003", "load 7 7000001"}, 1000002, 7000001},
      {"&ENABLE &ON pull OPEN", 1000005, 7000001,
       {"load 1 1000002", "enable 1 1000002 OPEN", "save 1 1000002", "load 1 1000005"}, 1000005, 7000001},
      {"&ENABLE &ON myform SAVE", 0, 7000003, {"enable 7 7000003 SAVE", "save 7 7000003"}, 0, 7000003},
      {"&ENABLE &ON pull OPEN", 0, 0, {"load 1 1000002", "enable 1 1000002 OPEN", "save 1 1000002"}, 1000002, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    g_menu_calls.clear();
    core().scr.loaded_pulldown = c.pulldown;
    core().scr.loaded_form = c.form;
    std::string out;
    EXPECT_EQ(directive(c.line, &out), 0) << out;
    EXPECT_EQ(g_menu_calls, c.calls);
    EXPECT_EQ(core().scr.loaded_pulldown, c.pulldown_after);
    EXPECT_EQ(core().scr.loaded_form, c.form_after);
  }
  core().hooks.menus = default_hooks().menus;
  core().scr.loaded_pulldown = core().scr.loaded_form = 0;
}

TEST_F(ThreadDirectives, TheTerminalSwitch) {
  QEXNTT();
  EXPECT_EQ(core().line.no_terminal, 1);
  QEXYTT();
  EXPECT_EQ(core().line.no_terminal, 0);
  core().line.no_terminal = 1;
  SRCYTT();
  EXPECT_EQ(core().line.no_terminal, 0);
}

// Through the line engine, which hides quoted strings before the dispatch: a quoted thread
// name comes back whole and lower-cased, and the new thread runs its macro.
TEST_F(ThreadDirectives, ThroughTheEngineTheNewThreadRunsItsMacro) {
  write("work.qex", "from work\n");
  ASSERT_EQ(run("main", "&THREAD &CREATE 'Big Job' &RUN work\nfrom main\n"), 0);
  std::string line, thread;
  std::string out = captured([&] {
    line = next();
    thread = current();
  });
  EXPECT_EQ(line, "from work") << out;
  EXPECT_EQ(thread, "big job");
}

}  // namespace
