// zemexec: the table of commands, their argument lists and the check of a command line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zemexec/words.h"

namespace zemexec {

enum class ArgKind { Text, Double, Int, Choice };


// One argument of a command. An omitted trailing argument and the bare word "#" take the
// fallback; a required argument must be given and cannot be "#".
struct ArgSpec {
  const char* name;
  ArgKind kind;
  int32_t width;            // Text: characters of the command's field
  bool required;
  const char* fallback;     // Text: the text; Double, Int: the number; Choice: the keyword
  const char* choices[2];   // Choice: the two keywords (case-insensitive) ...
  int32_t codes[2];         // ... and the integers they stand for on the stream
  const char* meaning;
  bool dataset = false;  // the name of a coverage, grid or table: it keeps the name rule
};

struct CommandSpec {
  const char* name;                // upper case, as typed in any case
  const char* purpose;
  bool gridding;                   // run mode word and REL state before the arguments
  bool grid_settings;              // the session grid settings after the arguments
  std::vector<ArgSpec> args;       // in command-line order
  std::vector<int> stream_order;   // argument indices in the order of the stream
};

// One checked argument value, ready for the stream.
struct Value {
  ArgKind kind = ArgKind::Text;
  std::string text;   // Text
  int32_t i = 0;      // Int, Choice
  double d = 0.0;     // Double
};

struct Invocation {
  const CommandSpec* command = nullptr;
  std::vector<Value> values;  // in stream order
};

// The session commands that change the grid settings sent with each command.
struct SettingSpec {
  const char* name;
  const char* usage;
  const char* meaning;
};

const std::vector<CommandSpec>& command_table();
const std::vector<SettingSpec>& setting_table();

// The command of the name (any case), or null.
const CommandSpec* find_command(std::string_view name);

// "TOVRAN <in_cover> ... [cell_size] [NODATA|ZERO]".
std::string usage_line(const CommandSpec& command);

// Checks a command line (words[0] is the command's name) against the command's argument
// list. False with a message in `error` (wrong count, bad number, bad keyword, text too long,
// a dataset or table name that breaks the name rule, a required argument missing or "#").
bool check_arguments(const CommandSpec& command, const std::vector<Word>& words, Invocation& out,
                     std::string& error);

// Strict number forms: the whole word must be the number.
bool parse_double(const std::string& text, double& value);
bool parse_int(const std::string& text, int32_t& value);

// The text of zemexec --help.
std::string help_text();
// The text of zemexec --help COMMAND and of "help COMMAND": its arguments, their defaults and
// an example.
std::string command_help(const CommandSpec& command);
// The command names, separated by blanks.
std::string command_names();
// The meaning of each exit value, for the help text.
std::string exit_values_text();

}  // namespace zemexec
