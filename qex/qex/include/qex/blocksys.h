// qex: the current block and its frames, the post-steps after each line, statement
// skipping, the location of &ROUTINE and &LABEL lines, and the &WHILE / &UNTIL test.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "qex/line.h"

namespace qex {

// Block codes: the directive code of the innermost open construct.
enum BlockCode : int32_t { kBlockNone = 0, kBlockCall = 3, kBlockDo = 5, kBlockElse = 7, kBlockIf = 12,
                           kBlockSelect = 23, kBlockData = 37 };

// The current-block record. Flags are 0 or 1.
struct BlockRecord {
  int32_t dirtyp = kBlockNone;
  int32_t rtnpos = 0;  // &DO: first line of the body; &CALL: the line to return to
  int32_t dotype = 0;  // 100 once, 101 &UNTIL, 102 &WHILE, 103 counted, 104 &REPEAT, 105 &LIST
  Ftext<32> idxvar;    // loop variable
  int32_t idxlen = 0;
  double beg = 0, end = 0, inc = 0;
  int32_t qwhile = 0, quntil = 0;
  Ftext<kLineMax> exp1;  // the &WHILE / &UNTIL condition
  int32_t exp1ln = 0;
  Ftext<kLineMax> exp2;  // the &REPEAT expression or the &LIST elements still to come
  int32_t exp2ln = 0;
  int32_t lstpos = 1;
  int32_t qifnew = 0;  // the &IF line's post-step is pending
  int32_t qelnew = 0;  // the &ELSE line's post-step is pending
  int32_t qifskp = 0;  // the &IF condition was false
  int32_t qthend = 0;  // the THEN statement has run or been skipped
  int32_t qslnew = 0, selval = 0, qwhnew = 0, qstmt = 0, qmatch = 0;  // &SELECT
  int32_t qinrtn = 0;  // the code runs inside a routine
};
// The current block.
extern BlockRecord block_record;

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
// Pushes / pops the current block's frame on the directive stack of the source level.
void QEXDPS();
void QEXDPP();
// Closes the current block: QEXDPP, after releasing the text a &SELECT holds.
void close_block();
// The blocks of an ending source level go, with the strings they hold (loops' texts, the
// &SELECT texts); the directive stack is released.
void drop_blocks();
// Post-steps after each line: &IF and &ELSE statements, &SELECT positions.
void QEXIFU();
void QEXSLU();
// Clears the line buffers (re-read word, repetition, pieces of a split line); blanks the
// current line.
void QEXCLR();
void SRCCLR();
// Evaluates a &WHILE or &UNTIL condition; result 1 true, 0 false. Status 0, or -1 after the
// error message. May return with the fault flag raised (state 106).
void ADDOEX(Fstr expression, const int32_t& length, int32_t& result, int32_t& status);

}  // namespace qex
