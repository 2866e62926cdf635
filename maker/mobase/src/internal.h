// mobase internals shared between its source files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mobase_impl {

// The process's arguments, recorded by BASEARGS.
struct ProcessBlock {
  std::vector<std::string> args;
  bool initialised = false;
};
ProcessBlock& process();

// Message block: the queue of values for the next template and the message switches.
struct MessageBlock {
  std::vector<std::string> queue;
  std::string who;           // program's message name
  std::string routine;       // routine of the next message
  std::string last;          // text of the last message issued
  int32_t severity = 0;      // highest level since MESSET(0)
  bool off = false;          // output switched off
  int32_t off_setting = 1;   // the output setting while off: 1 MESOFF, 2 a text being formatted
  bool holding = false;
  std::string held;          // messages kept while holding
  int32_t decimals = -1;     // default decimals of MESDBL when it passes a negative count
  std::string cause;         // the cause the next error-level message shows
};
MessageBlock& messages();

// Writes a finished message (lines separated by '\n') to standard output, or keeps it while
// messages are held.
void emit(const std::string& text);
// Fills a template from the queue and clears the queue.
std::string fill(std::string_view tmpl);

// Terminal block: the prompt of the next reply.
struct TerminalBlock {
  std::string prompt;
  int32_t flag = -1;
  bool showing = false;  // the interpreter is showing its prompt (QEXDPR)
};
TerminalBlock& terminal();
// Reads one line of standard input (without newline and trailing CR); false at end of input.
bool read_stdin_line(std::string& line);

// Exit hooks registered by the libraries.
void run_exit_hooks();
// The installation tree: $ZEMHOME, else "zemhome" beside the programs' directory ($ZEMBIN, else
// this program's) when it exists; empty when there is none.
std::string zem_home();
// True once the command's exit routine (AEXEND) or EXIT has begun.
bool exit_begun();

}  // namespace mobase_impl
