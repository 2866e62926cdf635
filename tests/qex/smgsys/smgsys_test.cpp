// Display-class dispatch: the placement check, the screen values, the dialog lines, the
// terminal class's answers, a bad class, the terminal device selection and text listings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/screen.h"
#include "qex/sm2scr.h"
#include "qex/smgsys.h"

namespace {

using namespace qex;

// Death tests look for the fatal message on standard error.
void to_stderr() { ::dup2(2, 1); }

// The hook lambdas capture nothing, so what they record and what they answer live in one object at
// namespace scope. SetUp replaces it before a test runs; a test then sets an answer field ahead of
// the call it concerns and reads the counters afterwards.
struct Fakes {
  int prepared = 0, started = 0, start_status = 0;
  int32_t shown = 0;
  std::vector<std::string> lines;
  // Lines are counted from 0, so -1 matches no line and the user never quits.
  int32_t quit_after = -1;  // the user chooses Quit at this line (from 0)
};
Fakes fakes;

// A fresh ScreenBlock starts in the terminal class. A test that needs the windowed class calls
// windowed() or goes through SMGDEV.
class QexSmg : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes = Fakes{};
    core().scr = ScreenBlock{};
    // The defaults go in first and the fakes over them; the other way round the fakes would be
    // lost.
    core().hooks = default_hooks();
    MenuSystem& m = core().hooks.menus;
    m.prepare = [] { ++fakes.prepared; };
    m.window_start = [](int32_t& st) {
      ++fakes.started;
      st = fakes.start_status;
    };
    m.screen_size = [](int32_t& w, int32_t& h) {
      w = 1280;
      h = 1024;
    };
    m.shown = [](const int32_t&) { return fakes.shown; };
    m.out_line = [](const int32_t& length, Fstr text, int32_t& st) {
      // The text is taken by the length passed with it, so the recorded line shows exactly where
      // the caller cut it.
      fakes.lines.emplace_back(text.data(), static_cast<size_t>(length));
      // The line is already stored here, so size() - 1 is its own index: with quit_after 2 the
      // third line answers -2 and the others 0.
      st = static_cast<int32_t>(fakes.lines.size()) - 1 == fakes.quit_after ? -2 : 0;
    };
  }
  WindowedScreen& w() { return core().scr.win; }
  // Sets the class and the size directly. No device is selected, so neither prepare nor
  // window_start is counted.
  void windowed(int32_t lines = 48, int32_t columns = 80) {
    core().scr.dclass = kClassWindowed;
    w().lines = lines;
    w().columns = columns;
  }
};

struct Placement {
  const char* what;
  int32_t lines, columns, first_line, first_column, want;
};

TEST_F(QexSmg, PlacementCheckGivesTheFirstFailingTest) {
  windowed();  // 48 lines of 80 columns
  const Placement cases[] = {
      {"negative lines", -1, 20, 1, 1, -11},
      {"negative first column", 5, 20, 1, -1, -11},
      {"negative lines win over too few", -1, 2, 1, 1, -11},
      {"three lines", 3, 20, 1, 1, -1},
      {"four lines", 4, 20, 1, 1, 0},
      {"past the bottom", 10, 20, 37, 1, -3},
      {"down to the last usable line", 10, 20, 36, 1, 0},
      {"columns without lines", 0, 20, 0, 0, -10},
      {"first column without columns", 0, 0, 0, 5, -6},
      {"first column without columns, with lines", 5, 0, 1, 5, -6},
      {"past the last column", 5, 20, 1, 62, -7},
      {"up to the last column", 5, 20, 1, 61, 0},
      {"twelve columns", 5, 12, 1, 1, -8},
      {"thirteen columns", 5, 13, 1, 1, 0},
      {"centred 20 of 80", 5, 20, 1, 0, 0},
      {"centred 80 of 80", 5, 80, 1, 0, 0},
      {"centred 81 of 80", 5, 81, 1, 0, -9},
      {"nothing given", 0, 0, 0, 0, 0},
  };
  for (const Placement& c : cases) {
    // No case expects 99, so a status that SMGCHK left unset would show.
    int32_t st = 99;
    SMGCHK(c.lines, c.columns, c.first_line, c.first_column, st);
    EXPECT_EQ(st, c.want) << c.what;
  }
  // The centring is taken against the screen's own columns.
  windowed(48, 100);
  int32_t st = 99;
  // The same request gave -9 on the screen of 80 columns.
  SMGCHK(5, 81, 1, 0, st);
  EXPECT_EQ(st, 0);
}

TEST_F(QexSmg, ScreenValuesByCode) {
  windowed(48, 80);
  // windowed() sets neither the dialog nor the pixel size, so they are given here for codes 1, 12
  // and 13 to return.
  w().dialog = 30;
  w().width = 1280;
  w().height = 1024;
  const std::pair<int32_t, int32_t> cases[] = {{1, 30}, {2, 1}, {3, 48}, {4, 80}, {5, 3}, {7, 0},
                                               {8, 0},  {9, 0}, {10, 0}, {11, 0}, {12, 1280}, {13, 1024}};
  for (const auto& [code, want] : cases) EXPECT_EQ(VALSMG(code), want) << code;
  EXPECT_EQ(VALSMG(0), kClassWindowed);
  // Codes other than 0 are answered by the windowed class in the terminal class too.
  core().scr.dclass = kClassTerminal;
  EXPECT_EQ(VALSMG(0), kClassTerminal);
  EXPECT_EQ(VALSMG(3), 48);
  for (int32_t bad : {6, 14, -1}) {
    // EXPECT_EXIT runs the statement in a child process, so the fatal exit does not end the test
    // run. The redirection comes first in the comma expression and affects the child's output
    // only.
    EXPECT_EXIT((to_stderr(), VALSMG(bad)), testing::ExitedWithCode(1), "Invalid CODE") << bad;
  }
}

TEST_F(QexSmg, DialogLines) {
  windowed();
  struct {
    int32_t n, back, dialog;
  } wee[] = {{2, 3, 5}, {-1, 0, 0}, {0, 1, 5}, {3, 4, 5}, {4, 5, 5}, {10, 11, 11}};
  // SMGWEE changes its argument: it hands back one more than it was given, and the dialog becomes
  // that number but at least 5, or 0 when the number is 0. So 3 gives back 4 with a dialog of 5,
  // 10 gives 11 and 11, and -1 gives 0 and 0.
  for (const auto& c : wee) {
    int32_t n = c.n;
    SMGWEE(0, n);
    EXPECT_EQ(n, c.back) << c.n;
    EXPECT_EQ(w().dialog, c.dialog) << c.n;
  }
  // SMGDAL has the same minimum of 5 but adds no line: 7 stays 7, 1 becomes 5, and 0 stays 0.
  for (const auto& [n, want] : {std::pair{3, 5}, {0, 0}, {7, 7}, {1, 5}}) {
    SMGDAL(n);
    EXPECT_EQ(w().dialog, want) << n;
  }
  int32_t lines = 0;
  // The last pair of the loop above left the dialog at 5, which is the value expected here.
  SMGBIG(lines);
  EXPECT_EQ(lines, 5);
  SMGHIH();
  EXPECT_EQ(w().dialog, 0);
}

TEST_F(QexSmg, TerminalClassLeavesResultsAsTheCallerSetThem) {
  ASSERT_EQ(core().scr.dclass, kClassTerminal);
  // 23 and 77 are markers. In the windowed class SMGDAL(3) would make the dialog 5 and SMGHIH
  // would make it 0, so an unchanged 23 shows that neither acted.
  w().dialog = 23;
  int32_t status = 77, lines = 77, n = 77;
  SMGTXT(Fstr("text"), status);
  EXPECT_EQ(status, 77);
  SMGBIG(lines);
  EXPECT_EQ(lines, 77);
  SMGCHK(1, 1, 1, 1, status);
  EXPECT_EQ(status, 77);
  SMGWEE(0, n);
  EXPECT_EQ(n, 77);
  SMGTXI(status);
  EXPECT_EQ(status, 77);
  SMGDAL(3);
  SMGHIH();
  EXPECT_EQ(w().dialog, 23);
  EXPECT_TRUE(fakes.lines.empty());
}

TEST_F(QexSmg, MenusOnDisplayInTheTerminalClass) {
  // The fake answers 1 for whatever identifier it is asked about, so the zeros below must come
  // from the dispatch and not from the menu system.
  fakes.shown = 1;
  EXPECT_EQ(SMGQON(4000001), 1);  // a key menu is asked in either class
  EXPECT_EQ(SMGQON(4999999), 1);
  EXPECT_EQ(SMGQON(1000001), 0);  // nothing else is on display in the terminal class
  // The first number past the key menus' range, which ends at 4999999.
  EXPECT_EQ(SMGQON(5000000), 0);
  core().scr.dclass = kClassWindowed;
  EXPECT_EQ(SMGQON(1000001), 1);
}

TEST_F(QexSmg, AnyOtherClassStopsTheCommand) {
  core().scr.dclass = 3;
  int32_t lines = 0;
  EXPECT_EXIT((to_stderr(), SMGBIG(lines)), testing::ExitedWithCode(1), "Invalid DCLASS 3");
  EXPECT_EXIT((to_stderr(), VALSMG(1)), testing::ExitedWithCode(1), "Invalid DCLASS 3");
  EXPECT_EXIT((to_stderr(), SMGTIM(Fstr("hello"), 1, 0)), testing::ExitedWithCode(1),
              "Bad DCLASS value in SMGTIM\\.");
  // Code 0 returns the class itself, so a bad class is reported here where the other codes stop.
  EXPECT_EQ(VALSMG(0), 3);
  // With a valid class again, the menu kind 5 is what stops the driver.
  core().scr.dclass = kClassTerminal;
  int32_t id = 0, st = 0;
  EXPECT_EXIT((to_stderr(), SMGMNI(id, Fstr("m.men"), Fstr("t"), 5, 0, 0, 0, st)), testing::ExitedWithCode(1),
              "Invalid TYPE 5");
}

TEST_F(QexSmg, DeviceSelection) {
  int32_t st = 0;
  // This name is refused before the window system is asked, which is why the count of starts below
  // is 3 after four selections.
  SMGDEV(Fstr("999"), st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(core().scr.dclass, kClassTerminal);
  EXPECT_EQ(SMGRST(), 1);
  fakes.start_status = 3;
  SMGDEV(Fstr("9999"), st);
  EXPECT_EQ(st, -7);  // the window system's status minus 10
  EXPECT_EQ(core().scr.dclass, kClassTerminal);
  fakes.start_status = 0;
  SMGDEV(Fstr("9999abc"), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(core().scr.dclass, kClassWindowed);
  // The name is kept whole and in upper case, including what follows the 9999.
  EXPECT_EQ(core().scr.terminal.trim(), "9999ABC");
  EXPECT_EQ(SMGRST(), 0);
  EXPECT_EQ(VALSMG(3), 48);
  EXPECT_EQ(VALSMG(4), 80);
  // After a selection the dialog has as many lines as the screen.
  EXPECT_EQ(VALSMG(1), 48);
  // The width comes from the screen_size hook installed in SetUp.
  EXPECT_EQ(VALSMG(12), 1280);
  SMGDEV(Fstr("9999"), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fakes.prepared, 1);  // the windowed settings are made once
  EXPECT_EQ(fakes.started, 3);   // the window system is started at every selection
  Ftext<kTerminalName> name;
  VALSMC(name, 1);
  EXPECT_EQ(name.trim(), "9999");
  EXPECT_EXIT((to_stderr(), VALSMC(name, 2)), testing::ExitedWithCode(1), "Invalid CODE");
}

TEST_F(QexSmg, ListingLinesAreCutAndQuitIsReported) {
  windowed();
  std::string longer(140, 'x');
  // The string is 140 characters and two trailing blanks; 130 of them reach the hook.
  longer += "  ";
  int32_t st = 9;
  SMGTXT(Fstr(longer), st);
  EXPECT_EQ(st, 0);
  SMGTXT(Fstr("short   "), st);
  EXPECT_EQ(st, 0);
  fakes.quit_after = 2;
  SMGTXT(Fstr("last"), st);
  // The hook's -2 for Quit reaches the caller of SMGTXT as 1.
  EXPECT_EQ(st, 1);
  ASSERT_EQ(fakes.lines.size(), 3u);
  EXPECT_EQ(fakes.lines[0], std::string(130, 'x'));
  EXPECT_EQ(fakes.lines[1], "short");
}

// A menu store for the driver: files stored by name and kind, records in use, the calls made.
struct Store {
  // The kind is part of the key, so a menu stored under kind 7 is not found when its name is asked
  // for with kind 0.
  std::map<std::pair<std::string, int32_t>, int32_t> known;
  std::set<int32_t> in_use;
  std::vector<std::string> calls;
  // One record counter serves all kinds, so identifiers go on counting across them: 1000001,
  // 1000002, then 7000003.
  int32_t next_record = 1, header_kind = 0, check_status = 0, open_status = 0, read_status = 0;
};
Store store;

// Must run after SetUp, which puts the default hooks back. Calling it again gives an empty store
// with all statuses 0.
void install_store() {
  store = Store{};
  MenuSystem& m = core().hooks.menus;
  m.known = [](Fstr file, const int32_t& kind, int32_t& id) {
    auto it = store.known.find({std::string(file.trim()), kind});
    id = it == store.known.end() ? 0 : it->second;
  };
  m.open = [](Fstr file, int32_t& handle, int32_t& st) {
    store.calls.push_back("open " + std::string(file.trim()));
    handle = 5;
    st = store.open_status;
  };
  m.check = [](const int32_t& handle, Fstr, const int32_t& kind, int32_t& st) {
    // A status set by the test wins. Otherwise kind 0 is answered with the header's kind and a
    // definite kind with 0, meaning that it matches.
    st = store.check_status != 0 ? store.check_status : kind == 0 ? store.header_kind : 0;
    // A failing check closes the file, as the menu files' check does.
    if (st < 0) store.calls.push_back("close " + std::to_string(handle));
  };
  m.next = [](const int32_t& handle, Fstr, int32_t& length, int32_t& st) {
    store.calls.push_back("next " + std::to_string(handle));
    length = 0;
    st = 0;
  };
  m.close = [](const int32_t& handle) { store.calls.push_back("close " + std::to_string(handle)); };
  m.read = [](const int32_t& kind, const int32_t&, int32_t& st) {
    store.calls.push_back("read " + std::to_string(kind));
    st = store.read_status;
  };
  m.compile = [](const int32_t& dclass, int32_t& st) {
    store.calls.push_back("compile " + std::to_string(dclass));
    st = 0;
  };
  m.store = [](const int32_t& kind, Fstr file, Fstr, int32_t& id) {
    id = kind * 1000000 + store.next_record++;
    store.known[{std::string(file.trim()), kind}] = id;
  };
  m.used = [](const int32_t&, const int32_t& code, const int32_t& id, int32_t& st) {
    // Code 0 asks whether the record is in use; another code marks it so. No hook takes the mark
    // away, so a test clears in_use itself.
    if (code == 0) {
      st = store.in_use.count(id) ? 1 : 0;
    } else {
      store.in_use.insert(id);
      st = 0;
    }
  };
  // The copy is not entered in known, so a later search by name still finds the first record.
  m.copy = [](const int32_t& kind, Fstr, Fstr, int32_t& id) { id = kind * 1000000 + store.next_record++; };
  m.load = [](const int32_t&, const int32_t& id) { store.calls.push_back("load " + std::to_string(id)); };
  m.start = [](const int32_t& id, const int32_t& kind, Fstr title, int32_t& st) {
    store.calls.push_back("start " + std::to_string(id) + " " + std::to_string(kind) + " " + std::string(title.trim()));
    st = 0;
  };
}

// A handle of 0 makes the driver open the file itself; another value stands for a file that is
// already open. The "owner" passed here is what the start hook records as the title.
int32_t driver(Fstr file, int32_t kind, int32_t& id, int32_t handle = 0) {
  int32_t st = 99;
  SMGMNI(id, file, Fstr("owner"), kind, handle, 0, 0, st);
  return st;
}

TEST_F(QexSmg, DriverLoadsReusesAndCopiesStoredMenus) {
  install_store();
  int32_t id = 0;
  EXPECT_EQ(driver(Fstr("a.men"), 1, id), 0);
  EXPECT_EQ(id, 1000001);
  EXPECT_EQ(store.calls, (std::vector<std::string>{"open a.men", "read 1", "close 5"}));  // class 1: not shown
  // The same file again while its record is on display: a copy with a new id.
  store.calls.clear();
  EXPECT_EQ(driver(Fstr("a.men"), 1, id), 0);
  EXPECT_EQ(id, 1000002);
  EXPECT_EQ(store.calls, (std::vector<std::string>{"load 1000002"}));
  // Kind 0 takes the header's kind; a form is compiled for the display class and shown in
  // the windowed class.
  windowed();
  store.calls.clear();
  store.header_kind = 7;
  EXPECT_EQ(driver(Fstr("f.men"), 0, id), 0);
  EXPECT_EQ(id, 7000003);
  EXPECT_EQ(store.calls,
            (std::vector<std::string>{"open f.men", "read 7", "compile 2", "close 5", "start 7000003 7 owner"}));
  // Kind 0 for a stored file: the store is asked again under the header's kind.
  store.calls.clear();
  // With the marks gone the stored record is taken as it is. One still in use would be copied
  // under a new identifier, as a.men was above.
  store.in_use.clear();
  EXPECT_EQ(driver(Fstr("f.men"), 0, id), 0);
  EXPECT_EQ(id, 7000003);
  EXPECT_EQ(store.calls,
            (std::vector<std::string>{"open f.men", "close 5", "load 7000003", "start 7000003 7 owner"}));
}

TEST_F(QexSmg, DriverShowsKeyMenusInTheTerminalClass) {
  install_store();
  int32_t id = 0;
  // The class is still the terminal one, where the menu of kind 1 was stored but not started.
  EXPECT_EQ(driver(Fstr("k.men"), 4, id), 0);
  EXPECT_EQ(store.calls.back(), "start 4000001 4 owner");
}

TEST_F(QexSmg, DriverFailures) {
  // An open status of 2 becomes -1, while the statuses of the check and the reader come back
  // unchanged. The encoded file is given by its handle, -6, and fails because no kind comes with
  // it.
  struct {
    const char* what;
    int32_t kind, handle, open_status, check_status, header_kind, read_status, want;
    const char* message;
  } cases[] = {
      {"the file cannot be opened", 1, 0, 2, 0, 0, 0, -1, nullptr},
      {"another kind", 2, 0, 0, -3, 0, 0, -3, nullptr},
      {"no usable header", 2, 0, 0, -10, 0, 0, -10, nullptr},
      {"no usable header, kind asked", 0, 0, 0, -10, 0, 0, -10, nullptr},
      {"the header names no screen menu", 0, 0, 0, 0, 5, 0, -4, "does not contain a screen menu"},
      {"an encoded file without a kind", 0, -6, 0, 0, 0, 0, -4, "does not contain a screen menu"},
      {"the reader fails", 3, 0, 0, 0, 0, 7, 7, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    install_store();
    store.open_status = c.open_status;
    store.check_status = c.check_status;
    store.header_kind = c.header_kind;
    store.read_status = c.read_status;
    int32_t id = 123;
    testing::internal::CaptureStdout();
    int32_t st = driver(Fstr("m.men"), c.kind, id, c.handle);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(st, c.want);
    // A failure leaves the caller's identifier as it was.
    EXPECT_EQ(id, 123);
    if (c.message) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // A file the driver opened, or was given, is closed again, once.
    if (c.open_status == 0) {
      EXPECT_EQ(store.calls.back(), "close " + std::to_string(c.handle ? c.handle : 5));
      // When the check fails, the close is recorded by the check hook, so a further close by the
      // driver would make the count 2.
      EXPECT_EQ(std::count_if(store.calls.begin(), store.calls.end(),
                              [](const std::string& call) { return call.rfind("close", 0) == 0; }),
                1);
    }
  }
  // An encoded file with a kind has its next logical line read before the menu.
  install_store();
  int32_t id = 0;
  EXPECT_EQ(driver(Fstr("e.men"), 2, id, -6), 0);
  // The handle was passed in, so no open is recorded, yet the driver still closes the file.
  EXPECT_EQ(store.calls, (std::vector<std::string>{"next -6", "read 2", "close -6"}));
}

}  // namespace
