// The shell's session: command lines, the grid-setting commands, the overall result.
#include "zemexec/shell.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "aexit/startup.h"
#include "base/fstr.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mofeat/feat.h"
#include "mogridio/grdset.h"
#include "mobase/qexports.h"
#include "qex/aenter.h"
#include "qex/core.h"

namespace zemexec {

namespace {

// Standard output is flushed first so that results already printed appear ahead of the message
// when both streams go to the same place.
void complain(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "zemexec: %s\n", text.c_str());
  std::fflush(stderr);
}

// A slot for which FEAT_Slot gives no routine is passed over silently.
void run_feature_slot(int32_t slot) {
  if (SlotRoutine r = FEAT_Slot(slot)) slot_as<void()>(r)();
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The comparison is exact, so callers pass the name in upper case as run_line does; nullptr sends
// run_line on to the command table.
const SettingSpec* find_setting(const std::string& name) {
  for (const auto& s : setting_table())
    if (name == s.name) return &s;
  return nullptr;
}

}  // namespace

void start_session(bool interpreter) {
  // The shell is a session of its own, whoever started it.
  ::unsetenv("ZEM_SESSION");
  // main passes true for a macro file and for standard input, the two cases that reach run_macro,
  // which needs the interpreter started here.
  if (interpreter) {
    // The start-up of a command with a macro interpreter, then the interpreter itself.
    AENTER();
    MESIAM(Fstr("ZEM"));
    QEXINI();
  } else {
    int32_t status = 0;
    BASEINIT(status);
    MIXINT();
    FEATCB();
    FEATINIT(status);
    MESIAM(Fstr("ZEM"));
  }
  // The session's database gateway (feature slot 5); the commands it starts find the session
  // by its process id.
  run_feature_slot(5);
  ::setenv("ZEM_SESSION", std::to_string(::getpid()).c_str(), 1);
}

void end_session() {
  // Every database server of the session is stopped, its shared area removed (slot 7).
  run_feature_slot(7);
  int32_t status = 0;
  FEATEND(status);
}

// The name must already be in the setting table, because the lookup result is dereferenced
// unchecked; run_line makes sure of that. words[0] is the setting's own name, so the arguments
// start at words[1].
bool Shell::run_setting(const std::string& name, const std::vector<Word>& words) {
  const SettingSpec& s = *find_setting(name);
  auto usage = [&](const std::string& why) {
    complain(name + ": " + why);
    complain("Usage: " + std::string(s.usage));
    return false;
  };
  const size_t n = words.size() - 1;
  const bool clear = n == 1 && words[1].is_default();
  int32_t status = 0;
  if (name == "SETWINDOW") {
    if (clear) {
      // Clearing returns before the checks below, since four zeros would fail the test that each
      // minimum lies below its maximum.
      double none[4] = {0.0, 0.0, 0.0, 0.0};
      GRDSETWND(none, status);
      return true;
    }
    if (n != 4) return usage("wrong number of arguments (" + std::to_string(n) + " given, 4 expected)");
    double box[4];
    for (int i = 0; i < 4; ++i)
      if (!parse_double(words[i + 1].text, box[i])) return usage("not a number: " + words[i + 1].text);
    // Written as a negation so that a NaN is refused too. Equal edges also fail: 0 0 0 10 is
    // refused because 0 < 0 is false.
    if (!(box[0] < box[2] && box[1] < box[3])) return usage("xmin must lie below xmax and ymin below ymax");
    GRDSETWND(box, status);
  } else if (name == "SETCELL") {
    if (n != 1) return usage("wrong number of arguments (" + std::to_string(n) + " given, 1 expected)");
    double cell = 0.0;
    // A default word leaves the size at 0.0, a value that cannot be typed because numbers must be
    // greater than 0.
    if (!clear) {
      if (!parse_double(words[1].text, cell)) return usage("not a number: " + words[1].text);
      if (!(cell > 0.0)) return usage("the cell size must be greater than 0");
    }
    GRDSETCSZ(cell, status);
  } else {
    // Every table name other than the two above ends up here and is treated as a mask, so a new
    // setting needs its own branch.
    if (n != 1) return usage("wrong number of arguments (" + std::to_string(n) + " given, 1 expected)");
    const std::string mask = clear ? std::string() : words[1].text;
    if (static_cast<int32_t>(mask.size()) > kGridMaskLength)
      return usage("the mask grid's name is longer than " + std::to_string(kGridMaskLength) + " characters");
    GRDSETMSK(Fstr(mask), status);
  }
  return status == 0 ? true : usage("the setting was refused");
}

bool Shell::run_line(const std::string& line) {
  std::vector<Word> words;
  std::string error;
  bool ok = true;
  if (!split_words(line, words, error)) {
    complain(error);
    ok = false;
  } else if (words.empty()) {
    return true;
  } else {
    const std::string name = upper(words[0].text);
    // Settings are looked up first, so a setting hides a command of the same name.
    if (find_setting(name)) {
      ok = run_setting(name, words);
    } else if (const CommandSpec* c = find_command(name)) {
      Invocation inv;
      if (!check_arguments(*c, words, inv, error)) {
        complain(error);
        complain("Usage: " + usage_line(*c));
        ok = false;
      } else {
        // In a macro, a gridding command without its cell size asks for it (run mode 1).
        int32_t mode = 3;
        if (macro_ && c->gridding) {
          // The position of cell_size among the arguments decides: at index 4, four given words
          // leave it out (4 <= 4, mode 1), while five include it (mode 3).
          size_t given = words.size() - 1, cell = 0;
          while (cell < c->args.size() && std::string(c->args[cell].name) != "cell_size") ++cell;
          if (given <= cell) mode = 1;
        }
        // The number goes up only for lines that passed the argument check, and it becomes part of
        // the command's stream and status file names.
        ok = run_command(inv, settings_, ++sequence_, mode);
      }
    } else {
      complain("Unknown command: " + words[0].text + " (zemexec --help lists the commands)");
      ok = false;
    }
  }
  // One failed line marks the whole session; later successes do not undo it, and main turns it
  // into exit value 1.
  if (!ok) all_ok_ = false;
  return ok;
}

bool Shell::run_macro(const std::string& file) {
  if (!file.empty()) {
    int32_t status = 0;
    QEXFIL(Fstr(file), Fstr(""), status);
    if (status != 0) {
      complain("cannot run the macro " + file);
      // No line has gone through run_line yet, so the failure is recorded here.
      all_ok_ = false;
      return false;
    }
  }
  macro_ = true;
  PRMSTR(Fstr("ZEM"), -1);
  Ftext<1024> line;
  for (;;) {
    int32_t end = 0;
    RDLINE(line, end);
    if (end != 0) break;
    // The result is ignored, so a failing line does not stop the macro; all_ok_ remembers it.
    run_line(std::string(line.trim()));
  }
  // Lines run later outside a macro must get mode 3 again.
  macro_ = false;
  return true;
}

void Shell::run_lines(std::istream& in, bool prompt) {
  std::string line;
  for (;;) {
    if (prompt) {
      std::fputs("ZEM> ", stdout);
      std::fflush(stdout);
    }
    if (!std::getline(in, line)) break;
    // Files with CRLF line ends would otherwise leave a carriage return on the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    run_line(line);
  }
  if (prompt) std::fputc('\n', stdout);
}

}  // namespace zemexec
