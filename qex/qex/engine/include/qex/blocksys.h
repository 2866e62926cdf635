// qex: the post-steps after each line (the current block and its frames are qex/frames.h),
// statement skipping, the location of &ROUTINE and &LABEL lines, and the &WHILE / &UNTIL test.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "qex/frames.h"
#include "qex/line.h"

namespace qex {


// Directive codes that QEXLOC looks for.
constexpr int32_t kLocRoutine = 20, kLocLabel = 13;

// Finds the &ROUTINE (code 20) or &LABEL (code 13) line of the name (upper case) in the
// current QEX file, wrapping round to line 1; the next line read is the one after it.
// Status 0, or -1 when it is not found.
void QEXLOC(const int32_t& code, Fstr name, int32_t& status);
// Repositions the current QEX file so that the next line read is the given one; status 0 or -1.
void SRCMOV(const int32_t& line, int32_t& status);
// Skips one statement: a line, a whole block, or an &IF statement with its &ELSE.
void QEXSKP();
// Post-steps after each line: &IF and &ELSE statements, &SELECT positions.
void QEXIFU();
void QEXSLU();
// Evaluates a &WHILE or &UNTIL condition; result 1 true, 0 false. Status 0, or -1 after the
// error message. May return with the fault flag raised (state 106).
void ADDOEX(Fstr expression, const int32_t& length, int32_t& result, int32_t& status);

}  // namespace qex
