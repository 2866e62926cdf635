// Line sources beside the tokeniser: a command file that stands in for interactive input, and
// the rest of the current line as one text.
#pragma once
#include <cstdint>
#include "base/fstr.h"

struct CommandFileBlock {
  int32_t unit = 0;    // logical unit of the open command file; 0 = none
  int32_t open = 0;    // 1 while a command file is the line source
  int32_t active = 0;  // copy of the open flag, refreshed by LINQRY
  char name[128];
  CommandFileBlock();
};
extern CommandFileBlock filtrp;

// Opens a command file (the first 128 characters of the name). On failure "Unable to open
// command file." and the open's status; no command file is the source afterwards.
void LINTRP(Fstr name, int32_t& status);
// Whether a command file is open, and its name; also refreshes the active word.
void LINQRY(int32_t& flag, Fstr name);
// Next line of the open command file. End flag 1 at a read error, and at the end of the file,
// which also says "Unexpected End-Of-File Encountered while reading INPUT file." each time.
void LINRDF(Fstr text, int32_t& endflag);
// Closes and forgets the command file / forgets it without closing / clears unit and flag.
void LINCLF();
void LINFGT();
void LINRSU();

// The rest of the current line (mode 1 from the scan position, 2 from the start of the last
// token) or a new line (mode 0, through RDLINE, with continuation lines joined). The line is
// used up afterwards. Status 0; 1 when the rest was already taken. End of input is fatal
// "END OF COMMAND FILE (LINRST)".
// The length is that of the text up to its last non-blank character, at most the field's.
void LINRST(const int32_t& mode, Fstr text, int32_t& length, int32_t& status);
