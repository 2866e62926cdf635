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

class Shell {
 public:
  explicit Shell(RunSettings settings) : settings_(std::move(settings)) {}
  // Runs one command line. False when it failed (usage error, a command that did not end
  // "AOK"); a blank line does nothing.
  bool run_line(const std::string& line);
  // Runs every line of the input; the prompt "ZEM> " is shown when `prompt` is set.
  void run_lines(std::istream& in, bool prompt);
  // Runs a QEX macro through the interpreter: every line it delivers is a command line, until
  // the macro and the terminal input behind it end. A gridding command whose cell size is not
  // given runs in mode 1: it gets the interpreter's state and asks its questions, which the
  // macro's following lines answer; the macro goes on after the lines the command read.
  // With an empty name only the typed lines are read. False when the macro cannot be run.
  bool run_macro(const std::string& file);
  // True while every line so far succeeded.
  bool all_ok() const { return all_ok_; }

 private:
  bool run_setting(const std::string& name, const std::vector<Word>& words);
  bool macro_ = false;
  RunSettings settings_;
  int32_t sequence_ = 0;
  bool all_ok_ = true;
};

}  // namespace zemexec
