// The settings a macro makes travel with the session from the shell into the command it starts
// and back: TOVRAN run from a macro, its start-up macro showing what it received and making
// settings of its own, which the shell's macro then shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness.h"
#include "zemexec_run.h"

namespace {

using qexrun::Lines;
using qexrun::Outcome;
using tovtest::TempDir;

void make_home(const TempDir& dir) {
  for (const char* d : {"home", "home/qex", "home/qex/startup", "home/qex/station"}) ::mkdir((dir / d).c_str(), 0700);
  tovtest::spit(dir / "home/qex/station/here", "&TYPE at here\n");
  tovtest::spit(dir / "home/qex/station/there", "&TYPE at there\n");
}

Outcome run(const TempDir& dir, const std::string& macro, const std::string& typed = "") {
  std::vector<std::string> argv{tovtest::kBin + "/zemexec"};
  if (!macro.empty()) {
    tovtest::spit(dir / "m.qex", macro);
    argv.push_back("m.qex");
  }
  std::string input;
  if (!typed.empty()) {
    input = dir / "typed";
    tovtest::spit(input, typed);
  }
  tovtest::Result r = tovtest::run(argv, dir.path, input,
                                   {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + (dir / "home"), "ZEM_CLOCK=20240305101500"});
  return {r.code(), qexrun::lines_of(r.out, dir.path), r.err};
}

const char kShow[] =
    "fmt [SHOW &FORMAT] date [SHOW &DATE_FORMAT] [DATE -DFMT] tr [SHOW &TRANSLATE &ZEM] [SHOW &TRANSLATE &QEX] "
    "[SHOW &TRANSLATE &DOMAIN] cp [SHOW &CODEPAGE] station "
    "[SHOW &STATION] msg [SHOW &MESSAGES]\n";

// &FORMAT, &DATE_FORMAT, &TRANSLATE, &CODEPAGE, &STATION and &MESSAGES &OFF of the shell hold
// in the command (its own information lines are hidden); what the command's start-up macro
// sets holds in the shell afterwards.
TEST(QexHandOver, SettingsGoToTheCommandAndComeBack) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  make_home(dir);
  tovtest::spit(dir / "home/qex/startup/TOVRAN.QEX",
                std::string("&TYPE in ") + kShow +
                    "&FORMAT 5\n&DATE_FORMAT DMY/2\n&TRANSLATE &QEX &OFF\n&TRANSLATE &BINDDOMAIN roads /srv/roads\n"
                    "&TRANSLATE &DOMAIN roads\n&CODEPAGE SJIS\n"
                    "&STATION there\n10 10\n");
  Outcome r = run(dir, std::string("&FORMAT 3\n&DATE_FORMAT MDY-4\n&TRANSLATE &ZEM &OFF\n&TRANSLATE &BINDDOMAIN parcels /srv/cat\n"
                                   "&TRANSLATE &DOMAIN parcels\n"
                                   "&CODEPAGE EUC-JP\n&STATION here\n&MESSAGES &OFF\n"
                                   "TOVRAN ws/roads V # # # ws/g\ny\nZERO\n&MESSAGES &ON\n&TYPE back ") +
                           kShow);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (Lines{"at here",
                          "in fmt 3 date MDY-4N 03-05-2024 tr &OFF &ON /srv/cat/parcels cp EUC-JP station here "
                          "msg &OFF,&INFO",
                          "at there", "AOK",
                          "back fmt 5 date DMY/2N 05/03/24 tr &OFF &OFF /srv/roads/roads cp SJIS station there "
                          "msg &ON"}))
      << r.err;
}

// A watch file opened at the terminal records the lines the command reads there too, and the
// shell's lines after it.
TEST(QexHandOver, TheWatchFileGoesOnInTheCommand) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  make_home(dir);
  Outcome r = run(dir, "", "&WATCH w.wat\nTOVRAN ws/roads V # # # ws/g\n10 10\ny\nZERO\n&TYPE after\n&WATCH &OFF\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(tovtest::slurp(dir / "w.wat"), "|> TOVRAN ws/roads V # # # ws/g <|\n|> 10 10 <|\n|> y <|\n|> ZERO <|\n"
                                            "|> &TYPE after <|\n|> &WATCH &OFF <|\n");
}

}  // namespace
