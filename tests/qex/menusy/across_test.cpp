// Menus across commands and the menu sources through the shell: a key menu loaded by the
// shell's macro travels in the environment file to TOVRAN, whose start-up macro finds it in the
// store and answers TOVRAN's prompts with its keys; a screen-menu part damaged on its way ends
// the command "FATAL" with the part's message; a digitizer menu without a digitizer and a
// tablet menu without a terminal type enter no source level, and a tablet menu's records
// outside its grid are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "../qex/stream_util.h"
#include "harness.h"
#include "shell_run.h"
#include "mobase/stream.h"
#include "qex/core.h"
#include "qex/envfile.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/smgsys.h"
#include "zemexec/runner.h"
#include "zemexec/shell.h"
#include "zemexec/table.h"
#include "zemexec/words.h"

namespace {

using tovtest::TempDir;
using Words = std::vector<int32_t>;

using menushell::has;
using menushell::menu_file;
using menushell::Shell;
using menushell::zemexec;

void startup_macro(const TempDir& dir, const std::string& command, const std::string& text) {
  for (const char* d : {"home", "home/qex", "home/qex/startup"}) ::mkdir((dir / d).c_str(), 0700);
  tovtest::spit(dir / ("home/qex/startup/" + command + ".QEX"), text);
}

// Keys for the shell and for TOVRAN: one runs TOVRAN without a cell size (it asks for it),
// three answer its prompts, one returns.
const char kAnswers[] =
    "4\n"
    "0\n"
    "g TOVRAN ws/roads V # # # ws/g\n"
    "c 10 10\n"
    "y y\n"
    "z ZERO\n"
    "q &RETURN\n";
const std::vector<std::string> kGrid = {"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"};
const char kFound[] = "mnqloa - found in memsys, record 1";

TEST(MenusAcrossCommands, TheShellsKeyMenuAnswersTovransPrompts) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  menu_file(dir, "keys.menu", kAnswers);
  startup_macro(dir, "TOVRAN", "&MENU keys.menu &KEY\n");
  // The shell's key "g" runs TOVRAN; TOVRAN's start-up macro shows the same menu, which its
  // store holds already, and its keys answer the cell size, the extent and the background.
  Shell s = zemexec(dir, "&TRACE& thr\n&MENU keys.menu &KEY\n", "gcyz");
  EXPECT_TRUE(has(s.r.out, "mnstor - stored file " + (dir / "keys.menu") + ", menuid 1\n")) << s.shown;
  const size_t rows = s.r.out.find("Number of Rows    = 5");
  ASSERT_NE(rows, std::string::npos) << s.shown;
  const size_t found = s.r.out.find(kFound);
  EXPECT_LT(found, rows) << "TOVRAN took the menu from its store\n" << s.shown;
  EXPECT_GT(s.r.out.find("mnstor", s.r.out.find("menuid 1\n")), rows) << "and stored none\n" << s.shown;
  EXPECT_TRUE(has(s.r.out, "AOK\n")) << s.shown;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), kGrid);
}

// The shell's macro leaves its menu with "q" (&RETURN) and runs TOVRAN itself.
TEST(MenusAcrossCommands, AMenuLeftByTheShellIsFoundByTovran) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  menu_file(dir, "keys.menu", kAnswers);
  startup_macro(dir, "TOVRAN", "&TRACE& thr\n&MENU keys.menu &KEY\n");
  Shell s = zemexec(dir, "&MENU keys.menu &KEY\nTOVRAN ws/roads V # # # ws/g\n", "qcyz");
  EXPECT_TRUE(has(s.r.out, kFound)) << s.shown;
  EXPECT_TRUE(has(s.r.out, "AOK\n")) << s.shown;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), kGrid);
  EXPECT_FALSE(has(s.shown, "QEX ERROR")) << s.shown;
}

// Without a digitizer the menu is refused with the reader's message and the source's error,
// and no menu level is entered: the macro stops on the error and the shell reads on at the
// terminal, never picking in the menu.
TEST(MenusAcrossCommands, ADigitizerMenuWithoutADigitizer) {
  TempDir dir;
  menu_file(dir, "dig.menu", "6\n5 4\n1 1 1 A\n2 1 2 B\n3 1 C\n1 4 5 4 5 CANCEL\n5 1 6 DEL\n");
  Shell s = zemexec(dir, "&MENU dig.menu &DIGITIZER 0 0 10 20\n", "");
  // The source's error names the &MENU line and its file.
  EXPECT_EQ(s.r.out.rfind("Digitizer type has not been specified\nQEX ERROR   - Digitizer type must be specified\n"
                          "              line 1 of file " + (dir / "m.qex") + "\n",
                          0),
            0u)
      << s.shown;
  EXPECT_FALSE(has(s.shown, "Error in file format")) << s.shown;
  EXPECT_FALSE(has(s.shown, "Control of this program")) << s.shown;
  EXPECT_FALSE(has(s.shown, "* ")) << s.shown;
}

// A tablet menu needs a terminal type, which this build's shell cannot set; the records of a
// tablet menu are read as the shell reads them in the development host that counts a terminal
// type as set.
TEST(MenusAcrossCommands, TabletRecordsOutsideTheGridAreRefused) {
  TempDir dir;
  menu_file(dir, "tab.menu", "5\n5 4\n1 1 A\n6 1 B\n");
  Shell s = zemexec(dir, "&MENU tab.menu &TABLET 0 0 10 20\n", "");
  EXPECT_EQ(s.r.out.rfind("QEX ERROR   - Terminal type has not been set with the &TERMINAL directive\n", 0), 0u)
      << s.shown;
  const std::pair<const char*, const char*> records[] = {
      {"6 1 B", "column"}, {"1 5 B", "row"}, {"1 1 2 5 B", "end row"}, {"3 1 2 1 B", "end column"}};
  for (const auto& [record, which] : records) {
    menu_file(dir, "tab.menu", std::string("5\n5 4\n1 1 A\n") + record + "\n");
    tovtest::spit(dir / "t.qex", "&MENU tab.menu &TABLET 0 0 10 20\n");
    const tovtest::Result r = tovtest::run({tovtest::kBin + "/menuhost", "--terminal", "t.qex"}, dir.path);
    EXPECT_EQ(r.out.rfind(std::string("Invalid ") + which + ", record 4\nQEX ERROR   - Error in file format, menu " +
                              (dir / "tab.menu") + "\n              line 1 of file " + (dir / "t.qex") + "\n",
                          0),
              0u)
        << record << "\n" << r.out;
    EXPECT_FALSE(has(r.out, "Tablet not configured")) << "no menu level was entered\n" << r.out;
  }
}

// The screen-menu part of the shell's state, damaged between the shell and TOVRAN: cut inside
// each store, a record count above the store's limit, a bit beyond the count, a response that
// the string pool does not hold. TOVRAN ends "FATAL" with the part's message, and under the
// sanitizers nothing reads or writes out of bounds.
TEST(MenusAcrossCommands, ADamagedMenuPartEndsTheCommandFatal) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  ::setenv("ZEMHOME", (dir / "home").c_str(), 1);
  ::mkdir((dir / "home").c_str(), 0700);
  menu_file(dir, "keys.menu", kAnswers);
  menu_file(dir, "main.menu", "3\n0 1\nMain menu\n'Draw lines' draw\nSecond\n");
  zemexec::start_session(true);
  // The shell's stores: a key menu and a matrix menu, loaded and left.
  for (const auto& [file, kind] : {std::pair<const char*, int32_t>{"keys.menu", 4}, {"main.menu", 3}}) {
    int32_t id = 0, st = 0;
    const int32_t none = 0;
    menutest::captured(
        [&] { qex::SMGMNI(id, Fstr(dir / file), Fstr("shell"), kind, none, none, none, st); });
    ASSERT_EQ(st, 0) << file;
    qex::SMGMNE(id, 1);
  }
  const Words smg = qextest::sent("smg", [] { qex::SMGSND(); });
  std::vector<zemexec::Word> words;
  std::string error;
  ASSERT_TRUE(zemexec::split_words("TOVRAN ws/roads V # # # ws/g", words, error)) << error;
  zemexec::Invocation inv;
  ASSERT_TRUE(zemexec::check_arguments(*zemexec::find_command("TOVRAN"), words, inv, error)) << error;
  const std::string base = dir / "zem1";
  ASSERT_TRUE(zemexec::write_argument_stream(inv, base + ".arg", 1));
  const Words stream = qextest::read_words(base + ".arg");
  const auto at = std::search(stream.begin(), stream.end(), smg.begin(), smg.end());
  ASSERT_NE(at, stream.end()) << "the stream holds the part";
  const size_t part = static_cast<size_t>(at - stream.begin());
  // The stores' places in the part: the pulldown store is empty, the matrix and the key store
  // hold one record each.
  const size_t matrix = part + 33 + 4, key = matrix + 2 + 1035 + 3, key_bits = key + 2 + 709, form = key_bits + 3;
  const char* const mem = "End of SFILE (MEMRCV)";
  const char* const bits = "End of SFILE (BITRCV)";
  struct Damage {
    std::string what;
    Words stream;
    const char* message;
  };
  std::vector<Damage> damages;
  auto cut = [&](size_t n, const char* message) {
    damages.push_back({"cut at word " + std::to_string(n - part) + " of the part",
                       Words(stream.begin(), stream.begin() + static_cast<long>(n)), message});
  };
  auto changed = [&](const std::string& what, size_t word, int32_t value, const char* message) {
    Words w = stream;
    w[word] = value;
    damages.push_back({what, w, message});
  };
  cut(part + 10, "End-of-file while re-establishing SMGSYS environment");
  cut(part + 35, bits);
  cut(matrix + 400, mem);
  cut(key + 1, mem);
  cut(key_bits + 1, bits);
  cut(form + 1, mem);
  cut(form + 3, bits);
  changed("a count above the limit", key, qex::kStoreRecordMax + 1, mem);
  changed("a bit beyond the count", key_bits, 2, bits);
  changed("a response outside the pool", key + 2 + 39 - 1 + 'a' - 1, 1 << 22, mem);
  for (const Damage& d : damages) {
    qextest::write_words(base + ".arg", d.stream);
    std::remove((base + ".sts").c_str());
    const tovtest::Result r = tovtest::run({tovtest::kBin + "/tovran", base}, dir.path);
    EXPECT_EQ(tovtest::slurp(base + ".sts").substr(0, 5), "FATAL") << d.what << "\n" << r.out << r.err;
    EXPECT_TRUE(has(r.out, std::string(d.message) + "\n")) << d.what << "\n" << r.out;
    EXPECT_FALSE(has(r.err, "Sanitizer")) << d.what << "\n" << r.err;
  }
}

}  // namespace
