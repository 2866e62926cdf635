// Usage files: the usage lines of the commands of a command set, found by a typed name or an
// abbreviation, and listed by a pattern.
#pragma once
#include <array>
#include <cstdint>
#include <vector>
#include "base/fstr.h"

constexpr int32_t kUsageLines = 10;   // usage lines of one command at most
constexpr int32_t kUsageWidth = 600;  // characters of one usage line

struct UsageTableBlock {
  int32_t count = 0;                          // usage lines read
  std::vector<int32_t> codes;                 // the one-digit code of each line
  std::vector<std::array<char, 16>> names;    // the command name of each line, as written
  int32_t texts = -1;                         // multi-value memory of the usage texts; -1 none
  int32_t flags[3] = {0, 0, 0};               // switches 1 to 3
};
extern UsageTableBlock usgcmn;

// Reads a usage file by its name, else by the name resolved through ANAME kind -2; a blank
// name reads nothing (status 0). The compiled usage is marked absent afterwards.
void USGLOD(Fstr file, int32_t& status);
// Reads one usage file into the table, replacing what it held. Status 0, or non-zero when the
// file cannot be opened. A line that does not start with a digit is fatal.
void USGRD(Fstr file, int32_t& status);
// Finds a command: its name (16 characters, upper case), its usage lines (up to 10 elements of
// lines.len() characters stored one after another from lines.data()), the code of its first
// line and their number. Status 0; -1 not in the table; -10 an ambiguous abbreviation (with
// switch 1 set; the possibilities are listed).
void USGFND(Fstr typed, Fstr command, Fstr lines, int32_t& code, int32_t& count, int32_t& status);
// Lists the commands whose upper-case name begins with the text or matches it as a wild-card
// pattern (every command for a blank text), four to a line.
void USGLST(Fstr text, const int32_t& length, int32_t& status);
// Frees the usage texts.
void USGFRE();
// Switch 1 to 3: 1 when set, else 0; any other number is fatal.
int32_t VALUSG(const int32_t& flag);
void USGSF1(const int32_t& value);
void USGSF2(const int32_t& value);
void USGSF3(const int32_t& value);
