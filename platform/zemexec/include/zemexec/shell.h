// zemexec: the shell's session: command lines, the grid-setting commands, the overall result.
#pragma once
#include <cstdint>
#include <istream>
#include <string>

#include "zemexec/runner.h"

namespace zemexec {

// Starts the libraries the shell uses for the session state and names the shell "ZEM"; with
// `interpreter`, also the macro interpreter, which then reads the shell's lines.
void start_session(bool interpreter = false);
// Closes the feature library at the end of the session.
void end_session();

// The exit values of zemexec; when several apply, the largest.
enum ExitValue : int32_t {
  kExitAllOk = 0,        // every command ended "AOK" and no macro stopped on an error
  kExitError = 1,        // a command ended "ERROR", or a line was refused
  kExitFatal = 2,        // a command ended "FATAL", or could not be run
  kExitStopped = 3,      // a QEX macro stopped on an error
  kExitUsage = 4,        // zemexec was called wrongly, or its script or macro cannot be read
  kExitInterrupted = 130 // SIGINT (Ctrl-C), SIGTERM or SIGHUP stopped the script, macro or piped input
};

class Shell {
 public:
  explicit Shell(RunSettings settings) : settings_(std::move(settings)) {}
  // Runs one command line. False when it failed (usage error, a command that did not end
  // "AOK"); a blank line does nothing; "quit" or "exit" leaves the shell.
  bool run_line(const std::string& line);
  // Runs the lines of a script: a line whose first word begins with "/*" is a comment. The
  // script stops at the first line that fails unless `keep_going`, and at an interrupt; the
  // prompt "ZEM> " is shown when `prompt` is set.
  void run_lines(std::istream& in, bool prompt, bool keep_going = false);
  // Runs a QEX macro through the interpreter: every line it delivers is a command line, until
  // the macro and the terminal input behind it end. A gridding command whose cell size is not
  // given runs in mode 1: it gets the interpreter's state and asks its questions, which the
  // macro's following lines answer; the macro goes on after the lines the command read.
  // A command that ends "ERROR" or "FATAL" raises the macro's error condition.
  // "SQUARE" in place of the cell size runs it in mode 2 (one size, a square cell). With an
  // empty name only the typed lines are read. An interrupt stops the macro (typed lines at a
  // terminal go on). False when the macro cannot be run.
  // The arguments are the macro's argument string (what &ARGS reads).
  bool run_macro(const std::string& file, const std::string& arguments = "");
  // True while every line so far succeeded.
  bool all_ok() const { return all_ok_; }
  // The exit value of the session so far.
  int32_t exit_value() const;

 private:
  bool run_setting(const std::string& name, const std::vector<Word>& words);
  void note(int32_t value);
  void after_command(int32_t value);
  bool macro_ = false;
  bool quit_ = false;  // "quit" or "exit" was read: the shell reads no further line
  RunSettings settings_;
  int32_t sequence_ = 0;
  bool all_ok_ = true;
  int32_t value_ = kExitAllOk;
};

}  // namespace zemexec
