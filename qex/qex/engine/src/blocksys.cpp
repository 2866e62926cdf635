// The post-steps after each line, statement skipping,
// the location of &ROUTINE and &LABEL lines, repositioning, and the &WHILE / &UNTIL test.
#include "qex/blocksys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/encsys.h"
#include "qex/engine.h"
#include "qex/kfile.h"
#include "qex/names.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/subst.h"
#include "qex/tok.h"

namespace qex {

namespace {

// S, B and L return the shared blocks themselves, not copies. SRCGET's lines arrive in L, and the
// post-steps and the skipping act on the same B, so a reference held across a call sees what that
// call changed.
SourceBlock& S() { return source_block; }
BlockRecord& B() { return block_record; }
LineBlock& L() { return line_block; }

void changed() { engine_block.settings_changed = 1; }

using base::upper;

std::string current_text() { return std::string(L().line.c, static_cast<size_t>(std::max(L().length, 0))); }

// The text with its quoted strings put back (the symbols are kept).
std::string restored(std::string_view text) {
  Ftext<kLineMax> f(text);
  int32_t length = std::min(static_cast<int32_t>(text.size()), kLineMax), st = 0;
  // Release argument 0 keeps the symbols, because the callers still need them until
  // release_symbols runs; ADDOEX passes 1 at its last use of the text.
  QEXRRV(f, length, 0, st);
  return std::string(f.c, static_cast<size_t>(length));
}

// The first token of a text from a 0-based offset: its text and the offset just after it.
struct Word {
  std::string text;
  size_t end = 0;
  bool found = false;
};
Word first_word(const std::string& text, size_t from) {
  Word w;
  // The offset is held to the size of the text, since substr throws beyond it; an offset at the
  // very end gives an empty line and so no word.
  Ftext<kLineMax> line(std::string_view(text).substr(std::min(from, text.size())));
  Ftext<kLineMax> token;
  int32_t length = std::min(static_cast<int32_t>(text.size() - std::min(from, text.size())), kLineMax);
  int32_t position = 1, token_length = 0, cls = 0;
  evl_GetToken(line, length, position, token, token_length, cls);
  if (cls == 1) return w;
  w.text.assign(token.c, static_cast<size_t>(std::min(token_length, kLineMax)));
  // The scanner's position is 1-based and relative to the cut text: position 6 after a
  // five-character token gives from + 5.
  w.end = from + static_cast<size_t>(position - 1);
  w.found = true;
  return w;
}

// The directive code of a word: 0 when it is no directive (or none of the table).
int32_t directive_code(const std::string& word) {
  if (word.empty() || word[0] != '&') return 0;
  int32_t entry = 0, code = 0;
  DIRLKP(Fstr(word), entry, code);
  return code;
}

}  // namespace

// Moves the innermost &IF or &ELSE on by one step per line. For a true &IF the first call clears
// qifnew, the next, after its statement, sets qthend, and a later one that still finds the &IF on
// top drops it. For a false &IF the statement is skipped and qthend set in one call.
void QEXIFU() {
  BlockRecord& b = B();
  // An &ELSE and the &IF beneath it end together, hence the two QEXDPP calls. The loop then looks
  // again, because the finished statement may itself have been the statement of an outer &ELSE,
  // and what is left may be an outer &IF for the test below.
  while (b.dirtyp == kBlockElse) {
    changed();
    if (b.qifskp == 0) {
      // The &IF was true: its &ELSE statement does not run.
      QEXSKP();
    } else if (b.qelnew) {
      // This call belongs to the &ELSE line itself, so the block stays until its statement has
      // run.
      b.qelnew = 0;
      return;
    }
    QEXDPP();
    QEXDPP();
  }
  if (b.dirtyp != kBlockIf) return;
  changed();
  if (b.qifskp) {
    if (b.qthend) {
      QEXDPP();
    } else {
      QEXSKP();
      b.qthend = 1;
    }
  } else if (b.qifnew) {
    b.qifnew = 0;
  } else if (b.qthend) {
    QEXDPP();
  } else {
    b.qthend = 1;
  }
}

void QEXSLU() {
  BlockRecord& b = B();
  if (b.dirtyp != kBlockSelect) return;
  // A call uses up one flag, the first one set in this order, so a line is accepted only where a
  // flag stands for it. With none left the message is raised and the block is closed.
  if (b.qslnew) {
    b.qslnew = 0;
  } else if (b.qwhnew) {
    b.qwhnew = 0;
  } else if (b.qstmt) {
    b.qstmt = 0;
  } else {
    QEXMSG(2, Fstr("Statement position invalid in &SELECT block"));
    close_block();
  }
}

// Reads lines without running them and keeps the open constructs on its own stack, apart from the
// block record. For "&IF A &THEN &DO" the stack becomes &IF, &DO; the matching end line removes
// &DO, which completes the &IF, and one more line is read to see whether it is an &ELSE.
void QEXSKP() {
  SourceBlock& s = S();
  std::vector<int32_t> open;  // blocks opened by the skipped lines
  bool pending_if = false;    // a skipped &IF statement may still take an &ELSE
  for (;;) {
    int32_t st = 0;
    SRCGET(st);
    if (st == -2) {
      QEXMSG(2, Fstr("Premature end-of-file or unclosed block construct"));
      return;
    }
    // Empty lines and lines with another nonzero status do not count as a statement.
    if (st != 0 || L().length == 0) continue;
    const std::string text = current_text();
    size_t from = 0;
    bool statement = true;  // a statement ended with this line
    // One line can hold several nested starts, so the scan goes on behind &ELSE or &THEN until it
    // meets a word that starts no further statement.
    for (;;) {
      Word w = first_word(text, from);
      int32_t code = w.found ? directive_code(w.text) : 0;
      if (open.empty() && pending_if && code != kBlockElse) {
        // The skipped &IF statement has no &ELSE: this line is read again.
        s.reread = 1;
        return;
      }
      if (code == kBlockSelect || code == kBlockDo || code == kBlockData) {
        open.push_back(code);
      } else if (code == 8) {
        // The end line closes the innermost &SELECT, &DO or &DATA together with unfinished &IF and
        // &ELSE entries above it: a stack of &DO, &IF is emptied, while &IF, &DO loses only &DO.
        while (!open.empty()) {
          int32_t top = open.back();
          open.pop_back();
          if (top != kBlockIf && top != kBlockElse) break;
        }
        pending_if = false;
      } else if (code == kBlockElse) {
        pending_if = false;
        open.push_back(kBlockElse);
        from = w.end;
        if (first_word(text, from).found) continue;
        // Nothing follows on this line, so the statement is still to come and the &ELSE must stay
        // open.
        statement = false;
      } else if (code == kBlockIf) {
        open.push_back(kBlockIf);
        size_t then = upper(text).find(" &THEN", from);
        if (then != std::string::npos) {
          // The search text has six characters with its leading blank. In "&IF X &THEN Y" it is
          // found at offset 5, and the scan goes on at 11, just after the keyword.
          from = then + 6;
          if (first_word(text, from).found) continue;
        }
        statement = false;
      }
      break;
    }
    if (statement) {
      while (!open.empty()) {
        int32_t top = open.back();
        if (top == kBlockIf) {
          open.pop_back();
          pending_if = true;
          break;
        }
        // A &SELECT, &DO or &DATA stays open until its end line, however many statements inside it
        // are finished.
        if (top != kBlockElse) break;
        open.pop_back();
        const int32_t running = B().dirtyp;
        if (running != kBlockIf && running != kBlockElse) {
          pending_if = false;
          break;
        }
      }
    }
    // The trace comes before release_symbols, since restoring the quoted strings needs the symbols
    // that it frees.
    if (tracing(Trace::gen)) trace(Trace::gen, "skipping -- %1%", restored(text));
    Ftext<kLineMax> line(text);
    release_symbols(line, static_cast<int32_t>(text.size()));
    if (open.empty() && !pending_if) return;
  }
}

void SRCMOV(const int32_t& line, int32_t& status) {
  SourceBlock& s = S();
  status = -1;
  // fillin + filcnu is the last line already read: with fillin 10 and filcnu 2 the next one is 13,
  // and a request for 13 succeeds without touching the file.
  const int32_t next = s.fillin + s.filcnu + 1;
  if (next == line) {
    status = 0;
    return;
  }
  if (s.filtyp != kSrcFile || line < 1 || s.fillun == -1) return;
  if (s.qkache) {
    KREWND(s.fillun);
    int32_t st = 0;
    KSKIP(s.fillun, line - 1, st);
    if (st != 0) return;
  } else {
    int32_t drop = line - next;
    if (line < next) {
      if (s.enc != 0) {
        ENCRWD(s.fillun);
      } else {
        MREWND(s.fillun);
      }
      drop = line - 1;
    }
    Ftext<kLineMax> skipped;
    for (int32_t i = 0; i < drop; ++i) {
      int32_t length = 0, st = 0;
      MREADA(s.fillun, skipped, length, st);
      if (st != 0) return;
    }
  }
  s.changed = 1;
  // Set as if the line before the target had just been read, so that fillin + filcnu + 1 gives the
  // target again.
  s.fillin = line - 1;
  s.filcnu = 0;
  trace(Trace::gen, "Repositioned file to line %1%", line);
  status = 0;
}

void QEXLOC(const int32_t& code, Fstr name, int32_t& status) {
  SourceBlock& s = S();
  status = -1;
  const int32_t start = s.fillin;
  // Copied before the search, so that the comparison does not depend on the caller's field while
  // new lines are read into the line block.
  const std::string wanted(name.trim());
  trace(Trace::gen, "Looking for %1% %2% from line %3%", std::string_view(code == kLocRoutine ? "&ROUTINE" : "&LABEL"),
        std::string_view(wanted), start + s.filcnu);
  QEXCLR();
  if (code == kLocRoutine && s.filtyp == kSrcFile && s.qkache) {
    int32_t line = -1, st = 0;
    KLOC(s.fillun, name, line);
    if (line > 0) {
      // The cached location is that of the &ROUTINE line itself, hence + 1. If nothing is found
      // there, or the move fails, the line-by-line search below takes over.
      SRCMOV(line + 1, st);
      if (st == 0) {
        trace(Trace::gen, "Found on line %1%", line);
        status = 0;
        return;
      }
    }
  }
  // A file read round twice without meeting the starting line again (it was changed or
  // shortened underneath) ends the search too.
  int32_t ends = 0;
  for (;;) {
    if (s.filtyp != kSrcFile) return;
    int32_t st = 0;
    SRCGET(st);
    if (st == -2) {
      if (++ends >= 2) return;
      SRCMOV(1, st);
      if (st != 0) return;
      continue;
    }
    if (s.fillin == start) return;
    if (st != 0 || L().length == 0) continue;
    const std::string text = current_text();
    Word w = first_word(text, 0);
    bool found = false;
    if (w.found && w.text[0] == '&') {
      int32_t entry = 0, dcode = 0;
      DIRLKP(Fstr(w.text), entry, dcode);
      // A bad directive met on the way raises its message but does not end the search.
      if (entry == 0) {
        queue_value(std::string_view(w.text));
        QEXMSG(2, Fstr("Unrecognized directive:  %1%"));
      } else if (entry < 0) {
        queue_value(std::string_view(w.text));
        QEXMSG(2, Fstr("Ambiguous directive: %1%"));
      } else if (dcode == code) {
        Word n = first_word(text, w.end);
        found = n.found && upper(restored(n.text)) == wanted;
      }
    }
    Ftext<kLineMax> line(text);
    release_symbols(line, static_cast<int32_t>(text.size()));
    if (found) {
      trace(Trace::gen, "Found on line %1%", s.fillin);
      status = 0;
      return;
    }
  }
}

void ADDOEX(Fstr expression, const int32_t& length, int32_t& result, int32_t& status) {
  FaultBlock& f = engine_block.fault;
  LineBlock& l = line_block;
  result = 0;
  status = 0;
  bool resumed = false;
  // On a return after a suspension the evaluator's own state lies beneath kStateDoex on the fault
  // stack. It is popped so that hooks.evaluate can resume, and the line is not set again, because
  // it already holds the text being evaluated.
  if (f.flag) {
    if (f.state != kStateDoex) QEXMSG(3, Fstr("bad fault return"));
    trace(Trace::gen, "back from a fault (ADDOEX)");
    fault_pop(f.state, f.resume);
    if (f.state != kStateFun) QEXMSG(3, Fstr("Can't return into fault"));
    resumed = true;
  }
  auto fail = [&] {
    QEXMSG(2, Fstr("Error occured while evaluating &WHILE or &UNTIL expression"));
    result = 0;
    status = -1;
  };
  int32_t st = 0;
  if (!resumed) {
    const int32_t n = std::clamp(length, 0, std::min(expression.len(), kLineMax));
    // The expression replaces the current line, since QEXVAR and the evaluator work on that line
    // in place.
    l.line.f().set(expression.sub(0, n).all());
    l.length = n;
    QEXVAR(st);
    if (st != 0) {
      fail();
      return;
    }
  }
  hooks.evaluate(st, l.line, l.length);
  if (f.flag) {
    fault_push(f.resume, f.state);
    f.state = kStateDoex;
    return;
  }
  if (st != 0) {
    fail();
    return;
  }
  Ftext<kLineMax> value(std::string_view(l.line.c, static_cast<size_t>(l.length)));
  CHRJST(value, -1);
  std::string_view v = value.trim();
  // A plain truth value needs no expression evaluation. Seven is the length of ".FALSE.".
  if (v.size() <= 7 && (v == ".TRUE." || v == ".FALSE.")) {
    result = v == ".TRUE." ? 1 : 0;
    return;
  }
  if (v.empty()) {
    fail();
    return;
  }
  int32_t n = static_cast<int32_t>(v.size());
  QEXRRV(value, n, 1, st);
  trace(Trace::gen, "Evaluating expression %1% (ADDOEX)", std::string_view(value.c, static_cast<size_t>(n)));
  Ftext<32> answer;
  int32_t answer_length = 0;
  hooks.expression(value, n, answer, answer_length, st);
  std::string_view a = answer.trim();
  // A result other than the two truth values, such as a number, counts as a failure even when the
  // status is 0.
  if (st != 0 || (a != ".TRUE." && a != ".FALSE.")) {
    fail();
    return;
  }
  result = a == ".TRUE." ? 1 : 0;
}

}  // namespace qex
