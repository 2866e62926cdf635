// qex: usage texts: each line one call of the base library's usage printer.
#pragma once

namespace qex {

// N names the command (MESCMD), U prints a first usage line (USAGE), C a further line of the
// same usage (USAGEC); a text of one blank stands for a command without arguments.
void print_usage_line(char op, const char* text);

}  // namespace qex
