// The current block's frames on the directive stack of the source level, and the clearing
// of the line buffers.
#include "qex/frames.h"

#include "qex/engblock.h"
#include "qex/qexmsg.h"
#include "qex/srcblock.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"

namespace qex {

// Saves and restores the state of nested directive blocks. The block record holds the innermost
// block, and the source level's directive stack holds the enclosing ones. QEXDPS pushes the record
// before a new block takes it over; close_block frees the string a finished SELECT owns and lets
// QEXDPP bring back the enclosing block. Each pop must mirror its push in exact reverse order,
// since the stack carries no field names.
BlockRecord block_record;

namespace {

SourceBlock& S() { return source_block; }
BlockRecord& B() { return block_record; }
LineBlock& L() { return line_block; }

void changed() { engine_block.settings_changed = 1; }

// The length ends up above the string handle, so pop_text reads it first and knows whether a
// handle follows; an empty text leaves just a length on the stack.
void push_text(int32_t& stack, Fstr text, int32_t length) {
  if (length > 0) STKPSH(stack, strmak(text, length));
  STKPSH(stack, length);
}

void pop_text(int32_t& stack, Fstr text, int32_t& length) {
  STKPOP(stack, length);
  text.clear();
  if (length > 0) {
    int32_t handle = 0, got = 0;
    STKPOP(stack, handle);
    strget(handle, text, got);
    // The frame owned this string, so it is released once its text has been fetched.
    strrel(handle);
  } else {
    length = 0;
  }
}

int32_t pop1(int32_t& stack) {
  int32_t v = 0;
  STKPOP(stack, v);
  return v;
}

}  // namespace

void QEXCLR() {
  SourceBlock& s = S();
  s.reread = 0;
  engine_block.rep_insert = 0;
  s.qbrkup = 0;
  s.numlin = 0;
  STKREL(s.blstk);
  STKREL(s.elstk);
  trace(Trace::gen, "Cleared buffers");
}

void SRCCLR() {
  L().line.f().clear();
  L().length = 0;
}

void QEXDPS() {
  BlockRecord& b = B();
  SourceBlock& s = S();
  int32_t& d = s.dirstk;
  switch (b.dirtyp) {
    case kBlockDo:
      trace(Trace::gen, "DO");
      STKPSH(d, b.rtnpos);
      STKPSD(d, b.beg);
      STKPSD(d, b.end);
      STKPSD(d, b.inc);
      STKPSH(d, b.qwhile);
      STKPSH(d, b.quntil);
      push_text(d, b.exp1, b.exp1ln);
      push_text(d, b.exp2, b.exp2ln);
      push_text(d, b.idxvar, b.idxlen);
      STKPSH(d, b.lstpos);
      STKPSH(d, b.dotype);
      break;
    case kBlockIf:
    case kBlockElse:
      trace(Trace::gen, "IF");
      for (int32_t w : {b.qifnew, b.qelnew, b.qthend, b.qifskp}) STKPSH(d, w);
      break;
    case kBlockSelect:
      trace(Trace::gen, "SELECT");
      for (int32_t w : {b.qslnew, b.selval, b.qwhnew, b.qstmt, b.qmatch}) STKPSH(d, w);
      break;
    case kBlockCall:
      trace(Trace::gen, "CALL");
      trace(Trace::gen, "pushed rtnpos: %1% handler: %2%", b.rtnpos, s.qhndlr);
      STKPSH(d, b.rtnpos);
      break;
    default:
      trace(Trace::gen, "nothing");
      break;
  }
  // The handler flag goes with every frame, as the routine flag does: popping the frame of
  // the &SEVERITY routine's call gives back the flag of the code that failed, whatever block
  // that code stood in.
  STKPSH(d, b.qthend);
  STKPSH(d, s.qhndlr);
  STKPSH(d, b.qinrtn);
  // The block kind goes on last so that QEXDPP can read it first and choose which fields to pop.
  STKPSH(d, b.dirtyp);
  b.qthend = 0;
  changed();
  trace(Trace::gen, "Pushed directive %1%", b.dirtyp);
}

void QEXDPP() {
  BlockRecord& b = B();
  SourceBlock& s = S();
  int32_t& d = s.dirstk;
  // With no enclosing frame, the record is marked as holding no block and most of its other fields
  // keep their old values.
  if (STKSIZ(d) == 0) {
    b.dirtyp = kBlockNone;
    b.qthend = 0;
    return;
  }
  b.dirtyp = pop1(d);
  b.qinrtn = pop1(d);
  s.qhndlr = pop1(d);
  b.qthend = pop1(d);
  switch (b.dirtyp) {
    case kBlockDo:
      trace(Trace::gen, "DO");
      b.dotype = pop1(d);
      b.lstpos = pop1(d);
      pop_text(d, b.idxvar, b.idxlen);
      pop_text(d, b.exp2, b.exp2ln);
      pop_text(d, b.exp1, b.exp1ln);
      b.quntil = pop1(d);
      b.qwhile = pop1(d);
      STKPPD(d, b.inc);
      STKPPD(d, b.end);
      STKPPD(d, b.beg);
      b.rtnpos = pop1(d);
      break;
    case kBlockIf:
    case kBlockElse:
      trace(Trace::gen, "IF");
      b.qifskp = pop1(d);
      pop1(d);  // the frame's copy of then-done, pushed with the same value as the one above
      b.qelnew = pop1(d);
      b.qifnew = pop1(d);
      break;
    case kBlockSelect:
      trace(Trace::gen, "SELECT");
      b.qmatch = pop1(d);
      b.qstmt = pop1(d);
      b.qwhnew = pop1(d);
      b.selval = pop1(d);
      b.qslnew = pop1(d);
      break;
    case kBlockCall:
      trace(Trace::gen, "CALL");
      b.rtnpos = pop1(d);
      break;
    default:
      trace(Trace::gen, "NOTHING");
      break;
  }
  changed();
  trace(Trace::gen, "Popped to current directive %1%", b.dirtyp);
}

void close_block() {
  BlockRecord& b = B();
  // The SELECT value is a pool string owned by the block, and it must be released before QEXDPP,
  // which can overwrite selval with the enclosing frame's handle.
  if (b.dirtyp == kBlockSelect && b.selval > 0) strrel(b.selval);
  if (b.dirtyp == kBlockSelect) b.selval = 0;
  QEXDPP();
}

void drop_blocks() {
  SourceBlock& s = S();
  while (STKSIZ(s.dirstk) > 0) close_block();
  // The loop stops once the outermost block has been popped into the record, so one more call is
  // needed to close that block and set the kind to kBlockNone.
  close_block();
  STKREL(s.dirstk);
}

}  // namespace qex
