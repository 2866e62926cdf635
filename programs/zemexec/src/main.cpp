// zemexec, the command shell: runs command lines from -c, a script, a QEX macro or standard
// input.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "aexit/startup.h"
#include "mobase/exit.h"
#include "zemexec/shell.h"
#include "zemexec/table.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "Usage: zemexec [-c \"LINE\" | COMMAND [ARGS] | [-k] FILE | MACRO.qex [ARGS] | --help [COMMAND] | --version]\n");
  return zemexec::kExitUsage;
}

// A file whose name ends in ".qex" (any case) is a QEX macro.
bool is_macro(const std::string& name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".qex") == 0;
}

// A macro's argument string from the words after its name: a word that holds a blank and is
// not a quoted string already is quoted, so that it stays one argument.
std::string macro_arguments(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += ' ';
    const bool quoted = w.size() >= 2 && w.front() == '\'' && w.back() == '\'';
    if (w.find(' ') == std::string::npos || quoted) {
      text += w;
      continue;
    }
    text += '\'';
    for (char c : w) text += c == '\'' ? std::string("''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    if (args.size() == 1) {
      std::fputs(zemexec::help_text().c_str(), stdout);
      return 0;
    }
    const zemexec::CommandSpec* c = args.size() == 2 ? zemexec::find_command(args[1]) : nullptr;
    if (c == nullptr) {
      std::fprintf(stderr, "zemexec: no command %s (the commands: %s)\n", args.back().c_str(),
                   zemexec::command_names().c_str());
      return zemexec::kExitUsage;
    }
    std::fputs(zemexec::command_help(*c).c_str(), stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("zemexec (Morvane) %s\n", kOwnVersion);
    return 0;
  }
  bool keep_going = false;
  if (!args.empty() && args[0] == "-k") {
    keep_going = true;
    args.erase(args.begin());
  }
  // A command's name and its arguments as words are one command line, unless a file of that
  // name is meant: this is how other programs (and &SYSTEM lines) run a command.
  if (!keep_going && !args.empty() && zemexec::find_command(args[0]) != nullptr && ::access(args[0].c_str(), F_OK) != 0) {
    std::string text;
    for (const std::string& w : args) {
      if (!text.empty()) text += ' ';
      text += w.empty() || w.find_first_of(" '\"") != std::string::npos ? "\"" + w + "\"" : w;
    }
    args = {"-c", text};
  }
  const bool line = args.size() == 2 && args[0] == "-c";
  // A macro takes the words after its name as its arguments.
  std::vector<std::string> arguments;
  if (args.size() > 1 && !keep_going && args[0][0] != '-' && is_macro(args[0])) {
    arguments.assign(args.begin() + 1, args.end());
    args.resize(1);
  }
  if (args.size() > 2 || (args.size() == 2 && !line) || (args.size() == 1 && (args[0] == "-c" || args[0][0] == '-')) ||
      (keep_going && (line || args.empty())))
    return usage();

  const bool macro = (args.size() == 1 && is_macro(args[0])) || args.empty();
  std::ifstream script;
  if (args.size() == 1 && !macro) {
    script.open(args[0]);
    if (!script) {
      std::fprintf(stderr, "zemexec: cannot open %s\n", args[0].c_str());
      return zemexec::kExitUsage;
    }
  }
  zemexec::start_session(macro);
  zemexec::Shell shell(zemexec::run_settings_from_environment());
  if (macro && args.size() == 1) {
    shell.run_macro(args[0], macro_arguments(arguments));
  } else if (line) {
    shell.run_line(args[1]);
  } else if (args.size() == 1) {
    shell.run_lines(script, false, keep_going);
  } else {
    // Typed, piped or redirected lines go through the macro interpreter as a macro's lines do.
    shell.run_macro("");
  }
  int32_t value = shell.exit_value();
  zemexec::end_session();
  EXIT(value);
}
