// qex: the function helper EVLHLP, which evaluates the functions that need the interpreter
// around them ([TRIM], [DATE], [QUERY], [RESPONSE], [GETCHAR], [OPEN], [MENU], [RADANG],
// [DELETE] and the choice functions): their option lists, the message switch and the result
// step; with its binding evlhlpC and the bodies of [DELETE] and [RADANG].
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

struct ArgVector;

// The helper: `count` arguments of `width` characters each, one after the other in the
// array (writable: a body may unquote one in place), each with its length; the result field
// (the evaluator's result buffer) and its length (the capacity in, the length out); status 0,
// k argument k invalid, -2 wrong count, -1 the result does not fit, 99 failed and reported.
void EVLHLP(const int32_t& code, char* arguments, const int32_t& width, const int32_t* lengths,
            const int32_t& count, Fstr result, int32_t& length, int32_t& status);
// The binding: the argument texts of the vector into one array of a common width, the helper
// called, the result ended by a NUL at its length. Returns the status.
int32_t evlhlpC(int32_t code, ArgVector& args, int32_t count, char* result, int32_t* length);

// The choice functions ([GETCOVER] and the other [GET...] functions) come with their own
// option parser and presenter. Installing them for a code makes the code a function, which
// the helper runs: the parser reads the arguments (status 0, or the failing argument's
// number, or -2); the terminal check; the presenter with the messages on gives the pick into
// the result field (length: the capacity in, the length out); the result step.
struct ChoiceFunction {
  void (*parse)(const int32_t& code, const char* arguments, const int32_t& width, const int32_t* lengths,
                const int32_t& count, int32_t& status) = nullptr;
  void (*present)(const int32_t& code, const char* arguments, const int32_t& width, const int32_t* lengths,
                  const int32_t& count, Fstr result, int32_t& length, int32_t& status) = nullptr;
};
void set_choice_function(int32_t code, const ChoiceFunction& f);

// [DELETE]: type 1 file, 2 directory, 3 workspace, 4 QIRO table; the deleting routine's status.
void FUNDEL(Fstr name, const int32_t& type, int32_t& status);
// [RADANG]: radians as text in unit 1 degrees, 2 degrees-minutes-seconds, 3 grads, 4 grads
// and centesimal minutes and seconds; style 0 plain, 1 bearing, 2 north bearing, 3 azimuth,
// 4 south azimuth. Length: the capacity in, the length out. Status 0, 1 the number does not
// read, -1 the text does not fit.
void FUNRAN(Fstr number, const int32_t& unit, const int32_t& style, Fstr result, int32_t& length, int32_t& status);

// Installs the helper for its own codes ([TRIM], [DATE], [QUERY], [RESPONSE], [GETCHAR],
// [OPEN], [MENU], [RADANG], [DELETE]).
void evl_register_helper();
// Installs the helper and the evaluator's bodies of the number, file, terminal, date and
// text functions, and the interpreter's hooks FUNCLC (conditions) and FUNDAT (header dates).
void evl_register_library();

}  // namespace qex
