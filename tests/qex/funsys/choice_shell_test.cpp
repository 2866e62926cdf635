// The choice functions in the shell: options are read first, so a bad option gives its own
// message; a function whose options pass stops at the terminal check without a &TERMINAL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "run_util.h"

namespace {

// zemexec on a one-line macro in a private directory; its standard output.
std::string zemexec(const std::string& line) {
  evltest::TempDir temp("choiceshell");
  const evltest::fs::path& dir = temp.path;
  // The temporary stream closes at the end of this statement, so the macro is fully written before
  // the command runs. Its second line prints a word that appears only if the macro gets past the
  // first.
  std::ofstream(dir / "m.qex") << "&type [" << line << "]\n&type never\n";
  // Input comes from /dev/null, so a function that asked for a value would meet the end of input
  // instead of holding up the test. Error output goes into the same file as standard output.
  const std::string cmd = "cd '" + dir.string() + "' && ZEMHOME='" + (dir / "home").string() + "' '" +
                          std::string(MORVANE_BIN_DIR) + "/zemexec' m.qex < /dev/null > out.txt 2>&1";
  (void)std::system(cmd.c_str());
  // The exit status is dropped, so a run is judged by its text alone.
  return evltest::slurp(dir / "out.txt");
}

TEST(ChoiceFunctionsInTheShell, OptionErrorsFirstThenTheTerminalCheck) {
  // The table below keeps only the pointer from c_str(), so this string must stay alive and
  // unchanged until the loop has ended.
  const std::string terminal = "QEX ERROR   - Terminal type has not been set with the &TERMINAL directive\n";
  struct Case {
    const char* call;
    const char* first;  // the first line of the output
  };
  // Neither ws nor mydir is created here, yet calls on them expect the terminal message: that
  // check comes before the data is looked at. A subclass passes after -ROUTE but is refused after
  // -LINE. GETCHOICE puts one blank outside the >> << marks where the other functions put two, and
  // the comparison is exact.
  const Case cases[] = {
      {"GETCOVER", terminal.c_str()},
      {"GETCOVER ws -POINT -NONE -OTHER", terminal.c_str()},
      {"GETCOVER mydir -ROUTE.streets", terminal.c_str()},
      {"GETCOVER mydir -LINE.streets", "QEX ERROR   - Argument  >> -LINE.streets <<  invalid, function GETCOVER\n"},
      {"GETCOVER a -POINT p q", "QEX ERROR   - Invalid number of arguments, function GETCOVER\n"},
      {"GETIMAGE ws -TIFF", terminal.c_str()},
      {"GETIMAGE ws -WHAT", "QEX ERROR   - Argument  >> -WHAT <<  invalid, function GETIMAGE\n"},
      {"GETGRID ws 'Pick a grid'", terminal.c_str()},
      {"GETSTACK ws", terminal.c_str()},
      {"GETTIN ws p q", "QEX ERROR   - Invalid number of arguments, function GETTIN\n"},
      {"GETFILE *.dat -FILE -NOEXTENSION", terminal.c_str()},
      {"GETFILE *.dat -NOEXTENSION", "QEX ERROR   - Argument  >> -NOEXTENSION <<  invalid, function GETFILE\n"},
      {"GETLIBRARY", terminal.c_str()},
      {"GETLIBRARY -TILE", "QEX ERROR   - Invalid number of arguments, function GETLIBRARY\n"},
      {"GETDATABASE -KLDBMSTABLE db conn", terminal.c_str()},
      {"GETDATABASE nothing", "QEX ERROR   - Argument  >> nothing <<  invalid, function GETDATABASE\n"},
      {"GETDEFLAYERS -POINT -SHAPE", terminal.c_str()},
      {"GETDEFLAYERS -POINT -FOO", "QEX ERROR   - Argument  >> -FOO <<  invalid, function GETDEFLAYERS\n"},
      {"GETSYMBOL -MARKER -RANGE 1-20,40", terminal.c_str()},
      {"GETSYMBOL -MARKER -RANGE 1-2000", "QEX ERROR   - Argument  >> 1-2000 <<  invalid, function GETSYMBOL\n"},
      {"GETLAYERCOLS x", terminal.c_str()},
      {"GETCHOICE red green -SORT", terminal.c_str()},
      {"GETCHOICE -PAIRS Red 1 Green 2 -VAR c", terminal.c_str()},
      {"GETCHOICE -PAIRS Red 1 Green", "QEX ERROR   - Argument >> Green << invalid, function GETCHOICE\n"},
      {"GETCHOICE -PROMPT Pick red", "QEX ERROR   - Argument >> Pick << invalid, function GETCHOICE\n"},
      {"GETCHOICE", "QEX ERROR   - Invalid number of arguments, function GETCHOICE\n"},
      {"GETITEM ws -POINT -NONE", terminal.c_str()},
      {"GETITEM ws -POINT -ALL -CHARACTER 'Pick an item'", terminal.c_str()},
      {"GETITEM ws -WHAT", "QEX ERROR   - Argument  >> -WHAT <<  invalid, function GETITEM\n"},
      {"GETITEM ws", "QEX ERROR   - Invalid number of arguments, function GETITEM\n"},
      {"GETUNIQUE ws -POINT value -NOSORT", terminal.c_str()},
      {"GETUNIQUE ws -OTHER -WHAT value", "QEX ERROR   - Argument  >> -WHAT <<  invalid, function GETUNIQUE\n"},
      {"GETUNIQUE ws -POINT", "QEX ERROR   - Invalid number of arguments, function GETUNIQUE\n"},
      {"GETDATALAYER x y", "QEX ERROR   - Invalid number of arguments, function GETDATALAYER\n"},
  };
  for (const Case& c : cases) {
    const std::string out = zemexec(c.call);
    // The + 1 keeps the newline that each expected text ends with. If the output has no newline,
    // npos + 1 wraps to 0 and the empty result matches no entry, so the case fails.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.first) << c.call << "\n" << out;
    // No &SEVERITY line comes before the call, so its error has to end the macro. A new case must
    // not contain this word itself, as messages repeat arguments.
    EXPECT_EQ(out.find("never"), std::string::npos) << c.call << "\n" << out;
  }
}

}  // namespace
