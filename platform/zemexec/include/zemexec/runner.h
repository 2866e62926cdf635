// zemexec: running one command: argument stream, private files, the program, its results.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zemexec/table.h"

namespace zemexec {

// Where the shell finds programs and makes its private directories.
struct RunSettings {
  std::string bin_dir;   // $ZEMBIN, or the directory holding zemexec
  std::string tmp_dir;   // $TMPDIR, or /tmp
  bool keep = false;     // ZEMEXEC_KEEP=1: keep the private files and print their paths
};
RunSettings run_settings_from_environment();

// Writes the argument stream of a checked command line into the named file. A gridding
// command's run mode: 3 without prompts (every value from the stream), 1 or 2 with the
// interpreter's state handed over and the cell size, extent and background asked by the
// command. False when the file cannot be written.
bool write_argument_stream(const Invocation& inv, const std::string& stream_file, int32_t mode = 3);

// The state blocks a command sends back, by tag, in their order.
std::vector<std::string> return_tags(const CommandSpec& command);
// Checks that the file holds exactly the expected tagged blocks, whole, in order.
bool check_return_stream(const std::string& stream_file, const std::vector<std::string>& tags,
                         std::string& error);

// How a command ended: its completion word, or fatal when it could not be run or left none
// (or its state could not be taken back).
enum class Outcome { aok, error, fatal };

// Runs one command: private directory, argument stream, the program, its completion word
// (printed on its own line), the state sent back, clean-up. `sequence` numbers the base name.
// In run modes 1 and 2 the interpreter's state goes with the command and comes back with it;
// when it does not come back, the shell's own input continues where it stopped.
Outcome run_command_outcome(const Invocation& inv, const RunSettings& settings, int32_t sequence, int32_t mode = 3);
// The same; true when the command ended "AOK" and its state was received.
bool run_command(const Invocation& inv, const RunSettings& settings, int32_t sequence, int32_t mode = 3);

// True once SIGINT, SIGTERM or SIGHUP has reached the shell while a command ran (or outside a
// macro's lines, see catch_session_signals): the command is stopped by it, and a script or
// macro must stop too.
bool interrupted();
// The signal of that interrupt, 0 none.
int interrupt_signal();
// Forgets an interrupt once it has been dealt with (typed lines go on after Ctrl-C).
void forget_interrupt();
// Catches the three signals for the whole session when no macro interpreter does it: a signal
// between two command lines stops the script as one during a command does.
void catch_session_signals();

}  // namespace zemexec
