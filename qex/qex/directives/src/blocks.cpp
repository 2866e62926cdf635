// The directives of blocks: &IF and &ELSE, the loops of &DO and their &END, &SELECT with
// &WHEN and &OTHERWISE. Blocks are not parsed ahead: each opening directive pushes the current
// block and starts a new one, the post-steps after every line advance &IF and &SELECT blocks,
// skipping goes through QEXSKP and looping repositions the file.
#include <algorithm>
#include <string>
#include <vector>

#include "qex/dirline.h"
#include "mobase/chr.h"
#include "qex/blocksys.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/dirsys.h"
#include "qex/directives.h"
#include "qex/engine.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "qex/subst.h"
#include "qex/symtab.h"
#include "qex/tok.h"
#include "qex/usage.h"

namespace qex {

using namespace dir;

namespace {

BlockRecord& B() { return block_record; }

// Directive codes, for the usage texts.
constexpr int32_t kIfCode = 12, kDoCode = 5, kEndCode = 8, kSelectCode = 23;
constexpr int32_t kTextMax = 1024;    // a loop's condition, list or &REPEAT expression
constexpr int32_t kSelectMax = 128;   // the text of a &SELECT
constexpr int32_t kIndexMax = 32;     // the name of a loop's variable
constexpr int32_t kRepeatMax = 128;   // the value of a &REPEAT expression
constexpr int32_t kTruthMax = 7;      // ".TRUE." / ".FALSE."

// Kinds of &DO.
enum DoType : int32_t { kOnce = 100, kUntilLoop = 101, kWhileLoop = 102, kCounted = 103, kRepeat = 104, kList = 105 };

// The &DO keywords, in this order, 7 characters each.
constexpr char kDoKeys[] = "&WHILE &UNTIL &LIST  &TO    &BY    &REPEAT";
enum DoKey : int32_t { kKeyWhile = 1, kKeyUntil, kKeyList, kKeyTo, kKeyBy, kKeyRepeat };

// The &DO keyword a token stands for; 0 when it is no keyword, -1 when it could be several.
int32_t do_key(const Token& t) {
  if (t.cls != kWord || t.text.empty() || t.text[0] != '&') return 0;
  return keyword(kDoKeys, 7, 6, t.text);
}

// ---- Suspension through the fault exchange -------------------------------------------------
// A condition or an expansion that handed control back to the host program: the handler's
// own state (and the step it stopped at) waits under it. True when it suspended.
bool suspended(int32_t state, int32_t step) {
  FaultBlock& f = engine_block.fault;
  if (!f.flag) return false;
  fault_push(f.resume, f.state);
  f.state = state;
  f.resume = step;
  return true;
}

// Called again with the fault flag raised: the handler's state must be `state`; the step it
// stopped at is returned, and the state under it (now current) must be `under`.
int32_t resumed(int32_t state, const char* who, int32_t under) {
  FaultBlock& f = engine_block.fault;
  if (f.state != state) QEXMSG(3, Fstr("bad fault return"));
  trace(Trace::gen, "back from a fault (%1%)", std::string_view(who));
  const int32_t step = f.resume;
  fault_pop(f.state, f.resume);
  if (f.state != under) QEXMSG(3, Fstr("Can't return into fault"));
  return step;
}

// ---- Conditions, expansions and the loop variable --------------------------------------------
// The loop's &WHILE / &UNTIL condition, hidden again as the line it becomes, through ADDOEX;
// when `again` the suspended evaluation goes on instead. Status 0 or -1 (reported).
void test_condition(bool again, int32_t& value, int32_t& status) {
  BlockRecord& b = B();
  Ftext<kLineMax> line;
  int32_t n = std::clamp(b.exp1ln, 0, kLineMax), st = 0;
  if (!again) {
    line.f().set(std::string_view(b.exp1.c, static_cast<size_t>(n)));
    hide_plain(line, n, st);
    if (st != 0) {
      QEXMSG(2, Fstr("Error occured while evaluating &WHILE or &UNTIL expression"));
      value = 0;
      status = -1;
      return;
    }
  }
  ADDOEX(line, n, value, status);
}

// A text put into the line buffer as a line of its own: variables substituted and [functions]
// expanded, quoted strings put back. When `again` the suspended expansion goes on instead.
// False after "Error evaluating &REPEAT expression", or when the expansion suspended.
bool expand(std::string_view text, bool again, std::string& result, int32_t step, int32_t& status) {
  LineBlock& l = line_block;
  int32_t st = 0;
  if (!again) {
    l.line.f().set(text);
    l.length = std::min(static_cast<int32_t>(text.size()), kLineMax);
    hide_plain(l.line, l.length, st);
    if (st == 0) QEXVAR(st);
  }
  if (st == 0) {
    hooks.evaluate(st, l.line, l.length);
    if (suspended(kStateEnd, step)) return false;
  }
  if (st != 0) {
    fail("Error evaluating &REPEAT expression", status);
    return false;
  }
  const std::string_view expanded(l.line.c, static_cast<size_t>(std::clamp(l.length, 0, kLineMax)));
  settle_symbols(expanded);
  result = restored(expanded);
  return true;
}

void set_index(std::string_view value) {
  BlockRecord& b = B();
  const std::string v(value);
  SYMSET(Fstr(b.idxvar.c, std::clamp(b.idxlen, 0, kIndexMax)), Fstr(v), static_cast<int32_t>(v.size()));
}

std::string number_text(double value) {
  Ftext<32> text;
  int32_t length = 0;
  CHRDBL(value, text, length);
  return std::string(strip(std::string_view(text.c, static_cast<size_t>(std::clamp(length, 0, 32)))));
}

// A counted loop's value is in range: up to the end value, or down to it for a negative step.
bool in_range(const BlockRecord& b) { return b.inc >= 0 ? b.end >= b.beg : b.end <= b.beg; }

// ---- &DO -------------------------------------------------------------------------------------
// The loop is not entered: its block goes, and the body is skipped through its &END.
void leave_do(int32_t& status) {
  QEXDPP();
  make_pending("&DO");
  QEXSKP();
  status = 0;
}

// The entry test of a parsed &DO (also where a suspended &WHILE test goes on).
void enter_do(bool empty_list, bool again, int32_t& status) {
  BlockRecord& b = B();
  status = 0;
  if (empty_list) return leave_do(status);
  if (b.qwhile) {
    int32_t value = 0;
    test_condition(again, value, status);
    if (suspended(kStateDo, 0)) return;
    if (status != 0) return;  // the block stays open
    if (!value) return leave_do(status);
  }
  if (b.dotype == kCounted && !in_range(b)) return leave_do(status);
}

// The tokens up to the end of the line, or up to &WHILE / &UNTIL (its keyword out), each
// appended after a blank to the loop's list or &REPEAT expression. False when it grows too long.
bool append_tokens(int32_t& condition, int32_t& status) {
  BlockRecord& b = B();
  for (;;) {
    Token t = next_token();
    if (t.cls == kEnd) return true;
    const int32_t key = do_key(t);
    if (key == kKeyWhile || key == kKeyUntil) {
      condition = key;
      return true;
    }
    const std::string element = " " + restored(t.text);
    const int32_t grown = b.exp2ln + static_cast<int32_t>(element.size());
    if (grown > kTextMax) {
      queue_value(std::string(b.exp2.c, static_cast<size_t>(b.exp2ln)) + element);
      fail("Expression string too long:  %1%", status);
      return false;
    }
    b.exp2.f().sub(b.exp2ln, kTextMax).set(element);
    b.exp2ln = grown;
  }
}

// A number of the counted forms; false after "Expecting an integer value" and the usage.
bool number(const Token& t, double& value, int32_t& status) {
  int32_t st = -1;
  if (t.cls == kWord) DECSTR(Fstr(t.text), static_cast<int32_t>(t.text.size()), value, st);
  if (st == 0) return true;
  queue_value(restored(t.text));
  fail("Expecting an integer value, found:  %1%", status);
  QEXUSG(kDoCode);
  return false;
}

// Parses the &DO line into the block just pushed (steps of the counted, &REPEAT and &LIST
// forms, and the condition). False after the failure's message.
bool parse_do(bool& empty_list, int32_t& status) {
  LineBlock& l = line_block;
  BlockRecord& b = B();
  int32_t condition = 0;  // kKeyWhile or kKeyUntil when a condition follows
  Token t = next_token();
  const int32_t first = do_key(t);
  if (t.cls == kEnd) {
    b.dotype = kOnce;
  } else if (first != 0) {
    if (first != kKeyWhile && first != kKeyUntil) {
      usage(kDoCode, status);
      return false;
    }
    b.dotype = first == kKeyWhile ? kWhileLoop : kUntilLoop;
    condition = first;
  } else {
    // The loop's variable.
    if (quoted_symbol(t.text)) {
      queue_value(restored(t.text));
      fail("Invalid index variable:  %1%", status);
      return false;
    }
    if (t.cls == kTooLong || static_cast<int32_t>(t.text.size()) > kIndexMax) {
      queue_value(restored(t.text));
      fail("Index variable name too long:  %1%", status);
      return false;
    }
    b.idxvar.f().set(t.text);
    b.idxlen = static_cast<int32_t>(t.text.size());
    t = next_token();
    if (do_key(t) == kKeyList) {
      b.dotype = kList;
      b.exp2.f().set(" ");
      b.exp2ln = 1;
      b.lstpos = 1;
      t = next_token();
      if (t.cls == kEnd) {
        empty_list = true;
      } else {
        // The first element, whatever it is, is the variable's value at once.
        set_index(restored(t.text));
        if (!append_tokens(condition, status)) return false;
      }
    } else if (t.cls == kWord && (t.text == "=" || t.text == ":=")) {
      t = next_token();
      if (!number(t, b.beg, status)) return false;
      set_index(strip(restored(t.text)));
      t = next_token();
      const int32_t key = do_key(t);
      if (t.cls == kEnd) {
        b.dotype = kOnce;
      } else if (key == kKeyTo) {
        b.dotype = kCounted;
        if (!number(next_token(), b.end, status)) return false;
        b.inc = 1;
        t = next_token();
        const int32_t after_end = do_key(t);
        if (t.cls == kEnd) {
        } else if (after_end == kKeyWhile || after_end == kKeyUntil) {
          condition = after_end;
        } else if (after_end == kKeyBy) {
          if (!number(next_token(), b.inc, status)) return false;
          if (b.inc == 0) {
            fail("Zero increment invalid", status);
            QEXUSG(kDoCode);
            return false;
          }
          t = next_token();
          const int32_t after_by = do_key(t);
          if (after_by == kKeyWhile || after_by == kKeyUntil) {
            condition = after_by;
          } else if (t.cls != kEnd) {
            queue_value(restored(t.text));
            fail("Invalid token after &BY increment:  %1%", status);
            return false;
          }
        } else {
          usage(kDoCode, status);
          return false;
        }
      } else if (key == kKeyRepeat) {
        b.dotype = kRepeat;
        b.exp2.f().set(" ");
        b.exp2ln = 1;
        if (!append_tokens(condition, status)) return false;
      } else {
        queue_value(restored(t.text));
        fail("Invalid token after index variable initial value:  %1%", status);
        return false;
      }
    } else {
      queue_value(t.cls == kEnd ? std::string(t.text) : restored(t.text));
      fail("Expecting =, := or &LIST, found:  %1%", status);
      QEXUSG(kDoCode);
      return false;
    }
  }
  if (condition != 0) {
    // Everything after the keyword, further keywords too, is the condition.
    (condition == kKeyWhile ? b.qwhile : b.quntil) = 1;
    const std::string_view rest = line_from(l.position);
    if (strip(rest).empty()) {
      fail("End-of-line invalid after &UNTIL and &WHILE", status);
      return false;
    }
    const std::string text = restored(rest);
    if (static_cast<int32_t>(text.size()) > kTextMax) {
      queue_value(std::string_view(text));
      fail("Expression string too long:  %1%", status);
      return false;
    }
    b.exp1.f().set(text);
    b.exp1ln = static_cast<int32_t>(text.size());
  }
  return true;
}

void trace_do() {
  if (!tracing(Trace::gen)) return;
  const BlockRecord& b = B();
  const std::string_view var(b.idxvar.c, static_cast<size_t>(std::clamp(b.idxlen, 0, kIndexMax)));
  trace(Trace::gen, "DIRTYP %1%  DOTYPE %2%  IDXVAR %3%  IDXLEN %4%", b.dirtyp, b.dotype, var, b.idxlen);
  trace(Trace::gen, "BEG %1%  END %2%  INC %3%", number_text(b.beg), number_text(b.end), number_text(b.inc));
  trace(Trace::gen, "QUNTIL %1%  QWHILE %2%", b.quntil, b.qwhile);
  trace(Trace::gen, "EXP1LN %1%  EXP2LN %2%", b.exp1ln, b.exp2ln);
  trace(Trace::gen, "EXP1: %1%", std::string_view(b.exp1.c, static_cast<size_t>(std::clamp(b.exp1ln, 0, kLineMax))));
  trace(Trace::gen, "EXP2: %1%", std::string_view(b.exp2.c, static_cast<size_t>(std::clamp(b.exp2ln, 0, kLineMax))));
}

// ---- &END of a loop --------------------------------------------------------------------------
// Sub-states of a suspended loop end: the step that handed control back.
enum EndStep : int32_t {
  kStepCondition = 701,  // condition of a &WHILE / &UNTIL loop
  kStepCountedUntil,     // &UNTIL of a counted loop
  kStepCountedWhile,     // &WHILE of a counted loop
  kStepRepeatUntil,      // &UNTIL of a &REPEAT loop
  kStepRepeatExpand,     // function expansion of the &REPEAT expression
  kStepRepeatWhile,      // &WHILE of a &REPEAT loop
  kStepListUntil,        // &UNTIL of a &LIST loop
  kStepListExpand,       // function expansion of a &LIST element
  kStepListWhile,        // &WHILE of a &LIST loop
};

void close_block(int32_t& status) {
  qex::close_block();
  status = 0;
}

// The next pass: the file goes back to the loop's first line. Only a QEX file can be read
// again, and a loop that opened and ends on the pieces of one line broken up at separators
// would not find its body again (the pieces are not read twice): such a loop is over.
void loop_again(int32_t& status) {
  const SourceBlock& s = source_block;
  const bool one_line = s.qbrkup && B().rtnpos == s.fillin + s.filcnu + 1;
  int32_t st = -1;
  if (s.filtyp == kSrcFile && !one_line) SRCMOV(B().rtnpos, st);
  if (st != 0) {
    fail("Unable to reposition to beginning of &DO loop", status);
    QEXDPP();
    return;
  }
  status = 0;
}

// The next value of a &REPEAT loop's variable: its expression expanded (or the suspended
// expansion gone on with when `again`), evaluated, and read as a number. False after the
// failure's message, or when the expansion suspended.
bool repeat_value(bool again, int32_t& status) {
  const BlockRecord& b = B();
  std::string text;
  const std::string_view expression(b.exp2.c, static_cast<size_t>(std::clamp(b.exp2ln, 0, kLineMax)));
  if (!expand(expression, again, text, kStepRepeatExpand, status)) return false;
  const std::string e(strip(text));
  Ftext<kRepeatMax> result;
  int32_t length = 0, st = 0;
  hooks.expression(Fstr(e), static_cast<int32_t>(e.size()), result, length, st);
  if (st != 0) {
    fail("Error evaluating &REPEAT expression", status);
    return false;
  }
  const std::string_view v = strip(std::string_view(result.c, static_cast<size_t>(std::clamp(length, 0, kRepeatMax))));
  double number = 0;
  DECSTR(Fstr(v.substr(0, 20)), static_cast<int32_t>(std::min<size_t>(v.size(), 20)), number, st);
  if (st != 0 || v.empty()) {
    fail("&REPEAT expression value is not a number", status);
    return false;
  }
  set_index(v);
  return true;
}

// The end of the current &DO's pass: loop again or close. `resume` is the step a suspended
// end goes on from (0 for a new &END).
void end_do(int32_t resume, int32_t& status) {
  BlockRecord& b = B();
  status = 0;
  int32_t value = 0;
  // The condition at its step decides: true when the pass ends there, the block closed when
  // the condition came out `closing`, or left open when the test failed or suspended.
  auto ends_at = [&](int32_t step, int32_t closing) {
    test_condition(resume == step, value, status);
    if (suspended(kStateEnd, step) || status != 0) return true;
    if (value != closing) return false;
    close_block(status);
    return true;
  };
  // Whether the steps up to `step` still lie ahead (a suspended end passed those before it).
  auto ahead = [&](int32_t step) { return resume == 0 || resume <= step; };
  switch (b.dotype) {
    case kOnce:
      return close_block(status);
    case kUntilLoop:
    case kWhileLoop:
      if (ends_at(kStepCondition, b.quntil ? 1 : 0)) return;
      return loop_again(status);
    case kCounted:
      if (ahead(kStepCountedUntil)) {
        if (b.quntil && ends_at(kStepCountedUntil, 1)) return;
        // The variable takes the next value, also when it lies beyond the end.
        b.beg += b.inc;
        changed();
        set_index(number_text(b.beg));
      }
      if (b.qwhile && ends_at(kStepCountedWhile, 0)) return;
      return in_range(b) ? loop_again(status) : close_block(status);
    case kRepeat:
      if (ahead(kStepRepeatUntil) && b.quntil && ends_at(kStepRepeatUntil, 1)) return;
      if (ahead(kStepRepeatExpand) && !repeat_value(resume == kStepRepeatExpand, status)) return;
      if (b.qwhile && ends_at(kStepRepeatWhile, 0)) return;
      return loop_again(status);
    case kList:
      if (ahead(kStepListUntil) && b.quntil && ends_at(kStepListUntil, 1)) return;
      if (ahead(kStepListExpand)) {
        std::string element;
        if (resume != kStepListExpand) {
          // The next element of the list: empty fields are passed over.
          Ftext<kLineMax> field;
          int32_t length = 0, cls = 0;
          do {
            SCNCHR(Fstr(" "), b.exp2, b.exp2ln, b.lstpos, field, length, cls);
          } while (cls == 4);
          changed();
          if (cls != 2) return close_block(status);
          element.assign(field.c, static_cast<size_t>(std::clamp(length, 0, kLineMax)));
        }
        std::string value_text;
        if (!expand(element, resume == kStepListExpand, value_text, kStepListExpand, status)) return;
        set_index(value_text);
      }
      if (b.qwhile && ends_at(kStepListWhile, 0)) return;
      return loop_again(status);
    default:
      return close_block(status);
  }
}

// The &THEN word of the prepared &IF line. The line's cutting took a word and cut the line
// after it, so it is the last word: that one, when it can stand for &THEN. Otherwise (a line
// that became an &IF only through substitution was not cut) the word the cutting's rule finds.
bool if_keyword(int32_t& start, int32_t& after) {
  LineBlock& l = line_block;
  Ftext<kLineMax> word;
  int32_t position = l.position, length = 0, cls = 0, last = 0;
  for (;;) {
    evl_GetToken(l.line, l.length, position, word, length, cls);
    if (cls == 1) break;
    last = position - std::min(length, kLineMax);
  }
  if (last > 0 && then_keyword(l.line, l.length, last, start, after)) return true;
  return then_keyword(l.line, l.length, l.position, start, after);
}

// Where &WHEN and &OTHERWISE stand: completed &IF statements on top go first, then the
// current block must be a &SELECT. False after the failure's message.
bool in_select(const char* directive, const char* outside, int32_t& status) {
  status = 0;
  executing(directive);
  if (!QEXOKD(kOkdFilesOrPieces, status)) return false;
  BlockRecord& b = B();
  while (b.dirtyp == kBlockIf && b.qthend) QEXDPP();
  if (b.dirtyp == kBlockSelect) return true;
  fail(outside, status);
  return false;
}

}  // namespace

// ---- &IF and &ELSE -----------------------------------------------------------------------------

void ADIF(const int32_t&, int32_t& status) {
  LineBlock& l = line_block;
  EngineBlock& e = engine_block;
  status = 0;
  executing("&IF");
  if (!QEXOKD(kOkdFilesOrPieces, status)) return;
  int32_t start = 0, after = 0;
  if (!if_keyword(start, after)) return usage(kIfCode, status);
  QEXECX();
  const std::string expression(strip(restored(std::string_view(l.line.c + l.position - 1,
                                                                static_cast<size_t>(std::max(start - l.position, 0))))));
  int32_t value = 0;
  if (expression == ".TRUE." || expression == ".FALSE.") {
    value = expression == ".TRUE." ? 1 : 0;
  } else {
    trace(Trace::gen, "Expression being evaluated: %1%", std::string_view(expression));
    Ftext<kTruthMax> result;
    int32_t length = 0, st = 0;
    hooks.expression(Fstr(expression), static_cast<int32_t>(expression.size()), result, length, st);
    const std::string_view r = strip(std::string_view(result.c, static_cast<size_t>(std::clamp(length, 0, kTruthMax))));
    if (st != 0 || (r != ".TRUE." && r != ".FALSE.")) return fail("Invalid expression on &IF directive", status);
    value = r == ".TRUE." ? 1 : 0;
  }
  // The statement after &THEN on the same line is read next. (A line that became an &IF only
  // through substitution was not cut: its statement still follows the word.)
  if (e.aside_length > 0) {
    make_pending(std::string_view(e.aside.c, static_cast<size_t>(std::clamp(e.aside_length, 0, kLineMax))));
  } else if (!strip(line_from(after)).empty()) {
    make_pending(std::string(line_from(after)));
  }
  QEXDPS();
  BlockRecord& b = block_record;
  b.dirtyp = kBlockIf;
  b.qifnew = 1;
  b.qelnew = 0;
  b.qthend = 0;
  b.qifskp = value ? 0 : 1;
}

void ADELSE(const int32_t&, int32_t& status) {
  EngineBlock& e = engine_block;
  status = 0;
  executing("&ELSE");
  if (!QEXOKD(kOkdFilesOrPieces, status)) return;
  if (e.aside_length > 0)
    make_pending(std::string_view(e.aside.c, static_cast<size_t>(std::clamp(e.aside_length, 0, kLineMax))));
  BlockRecord& b = B();
  if (!b.qthend) return fail("&ELSE directive must follow &IF statement block", status);
  QEXDPS();
  b.dirtyp = kBlockElse;
  b.qelnew = 1;
  b.qifnew = 0;
}

// ---- &DO and &END ------------------------------------------------------------------------------

void ADDO(const int32_t&, int32_t& status) {
  LineBlock& l = line_block;
  EngineBlock& e = engine_block;
  status = 0;
  if (engine_block.fault.flag) {
    resumed(kStateDo, "ADDO", kStateDoex);
    return enter_do(false, true, status);
  }
  executing("&DO");
  QEXDPS();
  BlockRecord& b = block_record;
  b.dirtyp = kBlockDo;
  b.exp1.f().clear();
  b.exp2.f().clear();
  b.exp1ln = b.exp2ln = 0;
  b.qwhile = b.quntil = 0;
  b.beg = b.end = b.inc = 0;
  b.idxvar.f().clear();
  b.idxlen = 0;
  b.lstpos = 1;
  b.dotype = kOnce;
  b.rtnpos = source_block.fillin + source_block.filcnu + 1;
  // The text after the first &WHILE, &UNTIL or &REPEAT comes back unsubstituted.
  if (e.aside_length > 0) {
    const std::string_view aside(e.aside.c, static_cast<size_t>(std::clamp(e.aside_length, 0, kLineMax)));
    if (l.length + static_cast<int32_t>(aside.size()) > kLineMax) {
      queue_value(restored(aside));
      fail("Expression string too long:  %1%", status);
      QEXDPP();
      return;
    }
    l.line.f().sub(l.length, kLineMax).set(aside);
    l.length += static_cast<int32_t>(aside.size());
  }
  bool empty_list = false;
  if (!parse_do(empty_list, status)) {
    QEXDPP();
    return;
  }
  // Loops reposition the file, which only a QEX file can do; a loop on a line broken up at
  // separators passes here and fails at its &END.
  l.token.f().set("&DO");
  l.token_length = 3;
  if (!QEXOKD(kOkdFilesOrPieces, status)) {
    QEXDPP();
    return;
  }
  trace_do();
  enter_do(empty_list, false, status);
}

void ADEND(const int32_t&, int32_t& status) {
  BlockRecord& b = block_record;
  status = 0;
  if (engine_block.fault.flag) {
    FaultBlock& f = engine_block.fault;
    const int32_t step = f.resume;
    const bool expansion = step == kStepRepeatExpand || step == kStepListExpand;
    resumed(kStateEnd, "ADEND", expansion ? kStateFun : kStateDoex);
    return end_do(step, status);
  }
  executing("&END");
  // Open &IF statements close first; the location rule is that of the block &END closes.
  while (b.dirtyp == kBlockIf || b.dirtyp == kBlockElse) QEXDPP();
  if (b.dirtyp != kBlockData) {
    const bool pieces = b.dirtyp == kBlockDo || b.dirtyp == kBlockSelect;
    if (!QEXOKD(pieces ? kOkdFilesOrPieces : kOkdFilesOnly, status)) return;
  }
  if (next_token().cls != kEnd) return usage(kEndCode, status);
  switch (b.dirtyp) {
    case kBlockSelect:
      return close_block(status);
    case kBlockData:
      hooks.data_end(1);
      // A command that could not be run leaves the block open (its failure reported).
      if (line_block.data_active) {
        status = -1;
        return;
      }
      return close_block(status);
    case kBlockDo:
      return end_do(0, status);
    default:
      return fail("&END matches an unrecognized directive", status);
  }
}

// ---- &SELECT, &WHEN, &OTHERWISE --------------------------------------------------------------

void ADSELE(const int32_t&, int32_t& status) {
  status = 0;
  executing("&SELECT");
  if (!QEXOKD(kOkdFilesOrPieces, status)) return;
  const std::string text(strip(restored(line_from(line_block.position))));
  if (text.empty()) return usage(kSelectCode, status);
  if (static_cast<int32_t>(text.size()) > kSelectMax) return fail("Select expression too long", status);
  QEXDPS();
  BlockRecord& b = B();
  b.dirtyp = kBlockSelect;
  b.selval = strmak(Fstr(text), static_cast<int32_t>(text.size()));
  b.qslnew = 1;
  b.qwhnew = 0;
  b.qstmt = 0;
  b.qmatch = 0;
}

void ADWHEN(const int32_t&, int32_t& status) {
  if (!in_select("&WHEN", "&WHEN directive occurs outside of a &SELECT block", status)) return;
  BlockRecord& b = B();
  changed();
  if (b.qmatch) {
    b.qwhnew = 1;
    b.qstmt = 0;
    QEXSKP();
    return;
  }
  // The values, separated by commas (quoted strings whole); every one must be there.
  const std::string_view rest = line_from(line_block.position);
  const int32_t end = static_cast<int32_t>(rest.size());
  const std::string list(rest);
  std::vector<std::string> values;
  Ftext<kLineMax> field;
  int32_t position = 1, length = 0, cls = 0;
  for (;;) {
    SCNCHR(Fstr(","), Fstr(list), end, position, field, length, cls);
    if (cls == 1) break;
    if (cls != 2) return usage(kSelectCode, status);
    values.push_back(std::string(strip(restored(std::string_view(field.c, static_cast<size_t>(length))))));
  }
  if (values.empty()) return usage(kSelectCode, status);
  const std::string_view selected = strview(b.selval);
  b.qwhnew = 1;
  for (const std::string& v : values) {
    if (v == strip(selected)) {
      b.qstmt = 1;
      b.qmatch = 1;
      return;
    }
  }
  b.qstmt = 0;
  QEXSKP();
}

void ADOTHE(const int32_t&, int32_t& status) {
  if (!in_select("&OTHERWISE", "&OTHERWISE directive occurs outside of a &SELECT block", status)) return;
  BlockRecord& b = B();
  if (next_token().cls != kEnd) return usage(kSelectCode, status);
  changed();
  if (b.qmatch) {
    b.qstmt = 0;
    QEXSKP();
  } else {
    b.qstmt = 1;
  }
  b.qwhnew = 1;
}

}  // namespace qex
