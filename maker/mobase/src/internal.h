// mobase internals shared between its source files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/fstr.h"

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
  bool inform_off = false;   // MESONF: information messages are not shown
  int32_t inform_again = 1;  // MESONF: the second word, kept for the caller
  int32_t switch_word = 0;   // MESONF: the third word, kept for the caller
  std::string cause;         // the cause the next error-level message shows
};
MessageBlock& messages();

// Writes a finished message (lines separated by '\n') to standard output, or keeps it while
// messages are held.
void emit(const std::string& text);
// Fills a template from the queue and clears the queue.
std::string fill(std::string_view tmpl);
// The message catalogue (mesdir.cpp): the translation of a text in the current domain, for
// kind 1 (the product's messages) or 2 (the macro language's) while that kind's switch is on;
// false when there is none. i18n_take_kind gives the kind of the message being issued
// (I18NNXT) and resets it.
bool i18n_translate(int32_t kind, std::string_view text, std::string& out);
int32_t i18n_take_kind();

// Terminal block: the prompt of the next reply.
struct TerminalBlock {
  std::string prompt;
  int32_t flag = -1;
  bool showing = false;  // the interpreter is showing its prompt (QEXDPR)
  int32_t ends = 0;      // terminal reads that met the end of input (TTENDS)
  std::string pending;   // the prompt of the next read set by PRMQEX, shown once
};
TerminalBlock& terminal();
// Shows the prompt PRMQEX left for this read when standard input is a terminal, and drops it.
// True when there was one. The reads without echo call it once echo is off, so that nothing
// typed after the prompt shows is echoed.
bool show_pending_prompt();
// Reads one line of standard input (without newline and trailing CR); false at end of input.
bool read_stdin_line(std::string& line);
// While inter-application polling is on: the same read, waiting on standard input and asking
// for a request every 250 ms; a request line is returned as the line read.
bool iac_polling();
bool iac_read_line(std::string& line);
// Set when the last read of standard input failed (rather than met its end).
extern bool stdin_failed;
// Set while a read has changed the terminal's settings (no echo, single keys): the read is then
// no interruption point, so that no end leaves the terminal so.
extern bool terminal_changed;
// Waits until standard input (a pipe or a terminal) has something to read or is at its end;
// a signal meanwhile is an interruption point (BASE_CheckInterrupt), unless the terminal's
// settings are changed.
void wait_for_stdin();
// The outcome of a terminal read into the caller's field: the line (cut to the field) with
// status 0, or at the end of input status -1 (counted for TTENDS), or > 0 after a read error.
void put_read_line(bool got, const std::string& text, Fstr line, int32_t& length, int32_t& status);
// Reads one byte of standard input, from the same stream as read_stdin_line; false at end of
// input (or on a read error).
bool read_stdin_byte(char& byte);

// Programs (prog.cpp, task.cpp): the current directory for the program log, the log file of
// MORVANE_PROGRAM_LOG (empty when programs really run) and its lines, the wait for a child
// (its wait status, -1 when it cannot be had), and the outcome of the last program run for
// SCSTAT (a wait status, or -1 when the program could not be started).
std::string cwd();
std::string program_log();
void append_program_log(const std::string& path, const std::string& line);
int wait_program(int pid);
void note_run(int wait_status);

// The calendar (fmtdate.cpp): leap years, days of a month (1..12), the weekday of a date
// (1 Monday ... 7 Sunday).
bool leap(int y);
int days_in(int y, int m);
int weekday(int y, int m, int d);

// Exit hooks registered by the libraries.
void run_exit_hooks();
// The installation tree: $ZEMHOME, else "zemhome" beside the programs' directory ($ZEMBIN, else
// this program's) when it exists; empty when there is none.
std::string zem_home();
// The programs' directory: $ZEMBIN, else the directory of the running program; empty when
// neither is known.
std::string programs_directory();
// True once the command's exit routine (AEXEND) or EXIT has begun.
bool exit_begun();
// The message settings of the macro language's directives as the "MSD1" state block, written
// and read with the message block.
void directive_settings_send();
void directive_settings_receive();

}  // namespace mobase_impl
