// The output-line builder: one line of at most 128 characters assembled piece by piece and
// written as a message line.
#pragma once
#include <cstdint>
#include "base/fstr.h"

constexpr int32_t kOutputLineWidth = 128;

struct OutputLineBlock {
  char line[kOutputLineWidth];  // blank-padded; only the first `length` characters count
  int32_t length = 0;           // 0 to 128
  OutputLineBlock();
};
extern OutputLineBlock ostsys;

// Length 0 (the text is not cleared).
void OSTRST();
// Appends the text up to its last non-blank and one blank.
void OSTSTR(Fstr text);
// A number (3 decimals for reals, none for integers) in a 10-character field, appended.
void OSTREL(const float& value);
void OSTDBL(const double& value);
void OSTINT(const int32_t& value);
// Takes n characters back.
void OSTBCK(const int32_t& n);
// Blanks everything after the current length and adds n blank columns.
void OSTPAD(const int32_t& n);
// Sets the length to n: a shorter line is extended with blanks, a longer one cut.
void OSTCOL(const int32_t& n);
// Removes the first n characters when they are all blanks (n >= 1); otherwise nothing.
void OSTDEL(const int32_t& n);
// Writes the whole line as one message line / hands it to the message text writer.
void OSTLIN();
void OSTMES();
void OSTLEN(int32_t& length);
