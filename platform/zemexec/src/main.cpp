// zemexec, the command shell: runs command lines from -c, a file or standard input.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iostream>

#include "mobase/exit.h"
#include "zemexec/shell.h"
#include "zemexec/table.h"

namespace {

int usage() {
  std::fprintf(stderr, "Usage: zemexec [-c \"LINE\" | FILE | MACRO.qex | --help]\n");
  return 1;
}

// A file whose name ends in ".qex" (any case) is a QEX macro.
bool is_macro(const char* name) {
  size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".qex") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(zemexec::help_text().c_str(), stdout);
    return 0;
  }
  if (argc > 3 || (argc == 3 && std::strcmp(argv[1], "-c") != 0) ||
      (argc == 2 && (std::strcmp(argv[1], "-c") == 0 || argv[1][0] == '-')))
    return usage();

  const bool macro = (argc == 2 && is_macro(argv[1])) || argc == 1;
  zemexec::start_session(macro);
  zemexec::Shell shell(zemexec::run_settings_from_environment());
  if (macro && argc == 2) {
    shell.run_macro(argv[1]);
  } else if (argc == 3) {
    shell.run_line(argv[2]);
  } else if (argc == 2) {
    std::ifstream in(argv[1]);
    if (!in) {
      std::fprintf(stderr, "zemexec: cannot open %s\n", argv[1]);
      return 1;
    }
    shell.run_lines(in, false);
  } else {
    // Typed lines go through the macro interpreter as the lines of a macro do.
    shell.run_macro("");
  }
  int32_t value = shell.all_ok() ? 0 : 1;
  zemexec::end_session();
  EXIT(value);
}
