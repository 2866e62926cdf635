// zemexec: the shell's session: command lines, the grid-setting commands, the overall result.
#pragma once
#include <cstdint>
#include <istream>
#include <string>

#include "zemexec/runner.h"

namespace zemexec {

// Starts the libraries the shell uses for the session state and names the shell "ZEM".
void start_session();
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
  // True while every line so far succeeded.
  bool all_ok() const { return all_ok_; }

 private:
  bool run_setting(const std::string& name, const std::vector<Word>& words);
  RunSettings settings_;
  int32_t sequence_ = 0;
  bool all_ok_ = true;
};

}  // namespace zemexec
