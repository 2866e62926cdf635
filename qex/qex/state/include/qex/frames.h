// qex: the current block and its frames on the directive stack of the source level, and the
// clearing of the line buffers.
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

// Pushes / pops the current block's frame on the directive stack of the source level.
void QEXDPS();
void QEXDPP();
// Closes the current block: QEXDPP, after releasing the text a &SELECT holds.
void close_block();
// The blocks of an ending source level go, with the strings they hold (loops' texts, the
// &SELECT texts); the directive stack is released.
void drop_blocks();
// Clears the line buffers (re-read word, repetition, pieces of a split line); blanks the
// current line.
void QEXCLR();
void SRCCLR();

}  // namespace qex
