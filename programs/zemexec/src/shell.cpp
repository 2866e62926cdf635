// The shell's session: command lines, the grid-setting commands, the overall result.
#include "zemexec/shell.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "aexit/startup.h"
#include "base/fstr.h"
#include "base/text.h"
#include "dbgateway/client.h"
#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/intr.h"
#include "mobase/mes.h"
#include "mofeat/feat.h"
#include "mogridio/grdset.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mobase/wsnames.h"
#include "qex/aenter.h"
#include "qex/engine.h"
#include "qex/entry.h"
#include "qex/kfile.h"

namespace zemexec {

namespace {

void complain(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "zemexec: %s\n", text.c_str());
  std::fflush(stderr);
}

void run_feature_slot(int32_t slot) {
  if (SlotRoutine r = FEAT_Slot(slot)) slot_as<void()>(r)();
}

using base::upper;

// What an interrupt that stops a run says: "interrupted (SIGTERM): the macro stops".
void say_stopped(const char* what) {
  const int sig = interrupt_signal();
  const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : sig == SIGINT ? "SIGINT" : "a signal";
  complain(std::string("interrupted (") + name + "): the " + what + " stops");
}

const SettingSpec* find_setting(const std::string& name) {
  for (const auto& s : setting_table())
    if (name == s.name) return &s;
  return nullptr;
}

// The shell's own end on an error or fatal message of the libraries it runs (a state taken
// back that cannot be used, ...): its exit value tells it, as a command's completion word
// would. A normal end returns.
void shell_exit(const int32_t& kind) {
  if (kind == 1) return;
  static bool said = false;
  std::fflush(stdout);
  // An interrupt caught while the shell itself ran a macro line ends it "Interrupted.": it
  // stopped the macro, and the exit value says so as it does for an interrupted command.
  const bool interrupt = BASE_Interrupted() || interrupted();
  if (!said) {
    said = true;
    std::fprintf(stderr, "zemexec: the session ends on %s\n",
                 interrupt ? "an interrupt" : kind == 2 ? "an error" : "a fatal error");
    // The session's database servers end with it (slot 7), as at a normal end.
    run_feature_slot(7);
  }
  int32_t value = interrupt ? kExitInterrupted : kind == 2 ? kExitError : kExitFatal;
  EXIT(value);
}

}  // namespace

void start_session(bool interpreter) {
  // The shell is a session of its own, whoever started it.
  ::unsetenv("ZEM_SESSION");
  if (interpreter) {
    // The start-up of a command with a macro interpreter, then the interpreter itself.
    AENTER();
    CALL_SetCall(BASE_Call(65, slot_routine(&shell_exit)));
    MESIAM(Fstr("ZEM"));
    QEXINI();
  } else {
    int32_t status = 0;
    BASEINIT(status);
    CALL_SetCall(BASE_Call(65, slot_routine(&shell_exit)));
    MIXINT();
    FEATCB();
    FEATINIT(status);
    MESIAM(Fstr("ZEM"));
    catch_session_signals();
  }
  // The gateway's objects that a killed session of this user left go first; then the
  // session's database gateway (feature slot 5): the commands it starts find the session by
  // its process id.
  CsaRemoveStale();
  run_feature_slot(5);
  ::setenv("ZEM_SESSION", std::to_string(::getpid()).c_str(), 1);
}

void end_session() {
  // Every database server of the session is stopped, its shared area removed (slot 7).
  run_feature_slot(7);
  int32_t status = 0;
  FEATEND(status);
}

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
      double none[4] = {0.0, 0.0, 0.0, 0.0};
      GRDSETWND(none, status);
      return true;
    }
    if (n != 4) return usage("wrong number of arguments (" + std::to_string(n) + " given, 4 expected)");
    double box[4];
    for (int i = 0; i < 4; ++i)
      if (!parse_double(words[i + 1].text, box[i])) return usage("not a number: " + words[i + 1].text);
    if (!(box[0] < box[2] && box[1] < box[3])) return usage("xmin must lie below xmax and ymin below ymax");
    GRDSETWND(box, status);
  } else if (name == "SETCELL") {
    if (n != 1) return usage("wrong number of arguments (" + std::to_string(n) + " given, 1 expected)");
    double cell = 0.0;
    if (!clear) {
      if (!parse_double(words[1].text, cell)) return usage("not a number: " + words[1].text);
      if (!(cell > 0.0)) return usage("the cell size must be greater than 0");
    }
    GRDSETCSZ(cell, status);
  } else {
    if (n != 1) return usage("wrong number of arguments (" + std::to_string(n) + " given, 1 expected)");
    const std::string mask = clear ? std::string() : words[1].text;
    if (static_cast<int32_t>(mask.size()) > kGridMaskLength)
      return usage("the mask grid's name is longer than " + std::to_string(kGridMaskLength) + " characters");
    if (const std::string why = clear ? std::string() : wsn_name_problem(mask); !why.empty()) return usage(why);
    GRDSETMSK(Fstr(mask), status);
  }
  return status == 0 ? true : usage("the setting was refused");
}

void Shell::note(int32_t value) {
  if (value != kExitAllOk) all_ok_ = false;
  value_ = std::max(value_, value);
}

int32_t Shell::exit_value() const {
  int32_t value = value_;
  // A macro stopped on an error here, or in a command that ran the shell's macro lines (the
  // count travels back with the interpreter's state).
  if (qex::entry_block.initialised && qex::engine_block.stops > 0) value = std::max<int32_t>(value, kExitStopped);
  if (interrupted()) value = std::max<int32_t>(value, kExitInterrupted);
  return value;
}

// In a macro session, after a command: the shell's own prompt again (the command's last
// question came back with the session state), and a command that ended ERROR or FATAL raises
// the error condition in the macro, so that its &SEVERITY action decides what follows.
void Shell::after_command(int32_t value) {
  PRMSTR(Fstr("ZEM"), -1);
  if (value != kExitAllOk) MESSET(2);
}

bool Shell::run_line(const std::string& line) {
  std::vector<Word> words;
  std::string error;
  int32_t value = kExitAllOk;
  if (!split_words(line, words, error)) {
    complain(error);
    value = kExitError;
  } else if (words.empty()) {
    return true;
  } else {
    const std::string name = upper(words[0].text);
    if ((name == "QUIT" || name == "EXIT") && !words[0].quoted) {
      // Leaves the shell: no further line is read.
      if (words.size() == 1) {
        quit_ = true;
        return true;
      }
      complain("Usage: " + base::lower(name) + " (without arguments: leaves the shell)");
      value = kExitError;
    } else if (name == "HELP" && !words[0].quoted) {
      if (words.size() == 1) {
        std::fputs(help_text().c_str(), stdout);
      } else if (const CommandSpec* c = words.size() == 2 ? find_command(words[1].text) : nullptr) {
        std::fputs(command_help(*c).c_str(), stdout);
      } else {
        complain("Usage: help [command] (the commands: " + command_names() + ")");
        value = kExitError;
      }
      std::fflush(stdout);
    } else if (find_setting(name)) {
      if (!run_setting(name, words)) value = kExitError;
    } else if (const CommandSpec* c = find_command(name)) {
      // In a macro or typed lines, a gridding command without its cell size asks for it
      // (run mode 1, width and height); SQUARE in its place asks for one size (mode 2).
      int32_t mode = 3;
      size_t cell = 0;
      while (cell < c->args.size() && std::string(c->args[cell].name) != "cell_size") ++cell;
      const bool sized = c->gridding && cell < c->args.size();
      const size_t given = words.size() - 1;
      if (sized && given > cell && !words[cell + 1].quoted && upper(words[cell + 1].text) == "SQUARE") {
        if (!macro_) {
          complain(std::string(c->name) + ": SQUARE asks for the cell size, which only a QEX macro or typed lines "
                   "can answer; give the cell size");
          complain("Usage: " + usage_line(*c));
          note(kExitError);
          return false;
        }
        words[cell + 1] = Word{"#", false};
        mode = 2;
      } else if (macro_ && sized && given <= cell) {
        // Without a cell size the command takes the session's (SETCELL) and asks nothing; only
        // when there is none does it ask.
        double session_cell = 0.0;
        GRDCSZ(session_cell);
        if (session_cell == 0.0) mode = 1;
      }
      Invocation inv;
      if (!check_arguments(*c, words, inv, error)) {
        complain(error);
        complain("Usage: " + usage_line(*c));
        value = kExitError;
      } else {
        switch (run_command_outcome(inv, settings_, ++sequence_, mode)) {
          case Outcome::aok: break;
          case Outcome::error: value = kExitError; break;
          case Outcome::fatal: value = kExitFatal; break;
        }
        if (macro_) after_command(value);
      }
    } else {
      complain("Unknown command: " + words[0].text + " (zemexec --help lists the commands)");
      value = kExitError;
    }
  }
  note(value);
  return value == kExitAllOk;
}

bool Shell::run_macro(const std::string& file, const std::string& arguments) {
  if (!file.empty()) {
    int32_t status = 0;
    QEXFIL(Fstr(file), Fstr(arguments), status);
    if (status != 0) {
      complain("cannot run the macro " + file);
      note(kExitUsage);
      return false;
    }
  }
  macro_ = true;
  // Typed at a terminal, an interrupt stops the running command only.
  const bool typing = file.empty() && ::isatty(STDIN_FILENO) != 0;
  PRMSTR(Fstr("ZEM"), -1);
  Ftext<1024> line;
  for (;;) {
    int32_t end = 0;
    RDLINE(line, end);
    if (end != 0) break;
    run_line(std::string(line.trim()));
    if (quit_) break;
    if (interrupted()) {
      // Ctrl-C typed at a terminal stops the command only; SIGTERM and SIGHUP end the session.
      if (!typing || interrupt_signal() != SIGINT) {
        say_stopped(file.empty() ? "input" : "macro");
        break;
      }
      forget_interrupt();
    }
  }
  macro_ = false;
  return true;
}

void Shell::run_lines(std::istream& in, bool prompt, bool keep_going) {
  std::string line;
  for (;;) {
    if (prompt) {
      std::fputs("ZEM> ", stdout);
      std::fflush(stdout);
    }
    if (!std::getline(in, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line.compare(first, 2, "/*") == 0) continue;
    const bool ok = run_line(line);
    if (quit_) break;
    if (interrupted()) {
      say_stopped("script");
      break;
    }
    if (!ok && !keep_going) {
      complain("the script stops at the line that failed: " + line + " (-k keeps going)");
      break;
    }
  }
  if (prompt) std::fputc('\n', stdout);
}

}  // namespace zemexec
