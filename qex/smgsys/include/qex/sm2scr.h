// qex: the windowed class's answers to the screen questions: screen values, the placement
// check, dialog lines, text listings in the output window, and the windowed terminal.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kListingWidth = 130;

// 1 dialog lines, 2 the value 1, 3 screen lines, 4 screen columns, 5 the input device (3, the
// mouse), 7 to 11 0, 12 screen width, 13 screen height; another code is fatal.
int32_t VALSM2(const int32_t& code);
// Checks a menu's placement against the screen: lines and columns of the menu and its first
// line and column (column 0: centred). Status 0, or the first failing test's: -11 a negative
// value, -1 fewer than 4 lines, -3 too low, -10 lines 0 with columns, -6 a first column
// without columns, -7 past the last column, -8 fewer than 13 columns, -9 off the screen.
void SM2CHK(const int32_t& lines, const int32_t& columns, const int32_t& first_line,
            const int32_t& first_column, int32_t& status);
void SM2BIG(int32_t& lines);
// n + 1 becomes the dialog lines (5 when it is 1 to 4).
void SM2WEE(const int32_t& word, int32_t& lines);
void SM2LOW();
void SM2HIH();
// Sets the dialog lines; 1 to 4 give 5.
void SM2DAL(const int32_t& lines);

// Text listings in the output window: start, one line (cut to 130 characters; status 1 when
// the user chose Quit), end (the window waits for the user), and a whole file (from the open
// unit, rewound, or opened by name when the unit is 0; status 0, -4 a read error, or the open
// status).
void SM2TXI(int32_t& status);
void SM2TXT(Fstr line, int32_t& status);
void SM2TXE();
void SM2FIL(Fstr file, const int32_t& unit, int32_t& status);

// The windowed terminal: a name beginning "9999" starts the window system and sets a screen
// of 48 lines of 80 columns with 48 dialog lines; status 0, -1 another name ("Terminal file
// not found"), or the window system's status.
void SM2DEV(Fstr name, int32_t& status);
void SM2GIN(int32_t& device, int32_t& status);
void SM2LOC(const int32_t& word1, const int32_t& word2, const int32_t& word3, int32_t& result);
void SM2MCL(const int32_t& menu);
// Code 0: the key read last in a key menu into the field; 1: stores the field's first
// character. Another code is fatal.
void SM2MKY(const int32_t& code, Fstr key);

}  // namespace qex
