// The line engine: raw lines become the lines the command receives (quoted strings hidden,
// text set aside, abbreviations, %variables%, [functions], directives run, in-line expansion
// and command repetition), with the fault return to the host program, the &SEVERITY actions
// and the echo of lines.
#include "qex/engine.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mobase/chr.h"
#include "mobase/edit.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/watch.h"
#include "qex/blocksys.h"
#include "qex/entry.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/thrsys.h"
#include "qex/dirsys.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/secret.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/subst.h"
#include "qex/tok.h"

namespace qex {

namespace {

constexpr int32_t kListMax = 128;  // longest in-line expansion list

EngineBlock& E() { return engine_block; }
LineBlock& L() { return line_block; }
SourceBlock& S() { return source_block; }

std::string_view head(Fstr text, int32_t length) {
  return {text.data(), static_cast<size_t>(std::clamp(length, 0, text.len()))};
}

void flush() { hooks.flush_messages(); }

// The 12-character name of the routine that owns a fault state.
const char* state_routine(int32_t state) {
  switch (state) {
    case kStateRdx: return "QEXRDX      ";
    case kStateRdl: return "QEXRDL      ";
    case kStateFun: return "QEXFUN      ";
    case kStateDfn: return "QEXDFN      ";
    case kStateDir: return "QEXDIR      ";
    case kStateDoex: return "ADDOEX      ";
    case kStateEnd: return "ADEND       ";
    case kStateGetp: return "ADGETP      ";
    case kStatePush: return "ADPUSH      ";
    case kStateFlus: return "ADFLUS      ";
    case kStateGetl: return "ADGETL      ";
    case kStateDo: return "ADDO        ";
    default: return "            ";
  }
}

// The pairs of the fault stack from the bottom: (resume word, state code).
std::vector<std::pair<int32_t, int32_t>> fault_pairs() {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  int32_t stack = E().fault.stack;
  int32_t n = STKSIZ(stack);
  if (n == 0) return pairs;
  int32_t cursor = 0;
  STKSCN(stack, 1, cursor);
  for (int32_t i = 0; i + 1 < n; i += 2) {
    int32_t resume = 0, state = 0;
    STKNXT(stack, cursor, resume);
    STKNXT(stack, cursor, state);
    pairs.emplace_back(resume, state);
  }
  return pairs;
}

void trace_faults() {
  if (!tracing(Trace::gen)) return;
  QEXMSG(4, Fstr("fault trace:"));
  for (const auto& p : fault_pairs()) {
    queue_value(Fstr(state_routine(p.second)).trim());
    QEXMSG(4, Fstr("      %1%"));
  }
}

std::string thread_name() {
  const ThreadTable& t = thread_table;
  return t.curthr > 0 ? t.name[static_cast<size_t>(t.curthr - 1)].str() : std::string();
}

// Base name of the current file for the echo; inside a split line whose first piece came
// from another file, that file's base name, "/" and the current one.
std::string echo_base() {
  const SourceBlock& s = S();
  std::string base = s.xxname.str();
  if (s.qbrkup && s.brkfil.trim() != s.filnam.trim()) {
    Ftext<128> first;
    EFILE(Ftext<128>(s.brkfil.trim()), first);
    base = first.str() + "/" + base;
  }
  return base;
}

int32_t fail(const char* text) {
  QEXMSG(2, Fstr(text));
  return -1;
}

// The first `symbol` of a text and a second one; the positions (npos when absent).
size_t find(std::string_view text, std::string_view symbol, size_t from = 0) {
  return symbol.empty() ? std::string_view::npos : text.find(symbol, from);
}

// Checks a pair of symbols in the text; false after the error message. The templates take
// the missing symbol, the close and open symbols, and the repeated symbol.
bool pair_ok(std::string_view text, std::string_view open, std::string_view close, size_t o, size_t c,
             const char* missing, const char* precedes, const char* too_many) {
  if (o == std::string_view::npos || c == std::string_view::npos) {
    queue_value(o == std::string_view::npos ? open : close);
    fail(missing);
    return false;
  }
  if (c < o) {
    queue_value(close);
    queue_value(open);
    fail(precedes);
    return false;
  }
  if (find(text, open, o + open.size()) != std::string_view::npos) {
    queue_value(open);
    fail(too_many);
    return false;
  }
  if (find(text, close, c + close.size()) != std::string_view::npos) {
    queue_value(close);
    fail(too_many);
    return false;
  }
  return true;
}

// In-line expansion of the work line: "copy {!a b!}.txt" becomes "copy a.txt b.txt".
bool expand_inline() {
  EngineBlock& e = E();
  const SpecialChars& sc = special_chars;
  std::string w(head(e.work, e.work_length));
  std::string_view open = sc.expansion.first(), close = sc.expansion.second();
  size_t o = find(w, open), c = find(w, close);
  if (o == std::string::npos && c == std::string::npos) return true;
  if (!pair_ok(w, open, close, o, c, "In-line expansion symbol \"%1%\" missing",
               "In-line expansion symbol \"%1%\" precedes \"%2%\"", "Too many in-line expansion symbols \"%1%\" found"))
    return false;
  std::string list = w.substr(o + open.size(), c - o - open.size());
  if (static_cast<int32_t>(list.size()) > kListMax) {
    fail("In-line expansion list too long");
    return false;
  }
  size_t from = o, to = c + close.size();  // the stretch replaced: [from, to)
  std::string prefix, suffix;
  if (o > 0 && w[o - 1] != ' ') {
    size_t blank = w.rfind(' ', o - 1);
    from = blank == std::string::npos ? 0 : blank + 1;
    prefix = w.substr(from, o - from);
    if (!list.empty() && list.front() == ' ') prefix += ' ';
  }
  if (to < w.size() && w[to] != ' ') {
    size_t blank = w.find(' ', to);
    size_t end = blank == std::string::npos ? w.size() : blank;
    suffix = w.substr(to, end - to);
    if (!list.empty() && list.back() == ' ') suffix.insert(suffix.begin(), ' ');
    to = end;
  }
  std::string inserted;
  Ftext<kListMax> items(list);
  Ftext<kLineMax> token;
  int32_t position = 1, length = 0, cls = 0, n = static_cast<int32_t>(list.size());
  for (bool first = true;; first = false) {
    evl_GetToken(items, n, position, token, length, cls);
    if (cls == 1) break;
    if (!(first && prefix.empty())) inserted += ' ';
    inserted += prefix + std::string(head(token, length)) + suffix;
  }
  std::string result = w.substr(0, from) + inserted + w.substr(to);
  if (static_cast<int32_t>(result.size()) > kLineMax) {
    fail("Line resulting from in-line expansion too long");
    return false;
  }
  e.work.f().set(result);
  e.work_length = static_cast<int32_t>(result.size());
  // The quoted strings go back now; their symbols are no longer in the line, so they are
  // freed here (a symbol of the list may stand several times in the expanded line).
  int32_t st = 0;
  QEXRRV(e.work, e.work_length, 1, st);
  if (st != 0) {
    fail("Quoted string too long");
    return false;
  }
  return true;
}

// Command repetition in the work line: "(!a b!) run" keeps "a b" as the repetition text and
// " run" as the work line, with the insertion position where the group stood.
bool find_repetition() {
  EngineBlock& e = E();
  const SpecialChars& sc = special_chars;
  std::string w(head(e.work, e.work_length));
  std::string_view open = sc.repetition.first(), close = sc.repetition.second();
  size_t o = find(w, open), c = find(w, close);
  if (o == std::string::npos && c == std::string::npos) return true;
  if (!pair_ok(w, open, close, o, c, "Command repetition character \"%1%\" missing",
               "Command repetition character \"%1%\" precedes \"%2%\"",
               "Too many command repetition characters \"%1%\" found"))
    return false;
  std::string text = w.substr(o + open.size(), c - o - open.size());
  e.rep.f().set(text);
  e.rep_length = static_cast<int32_t>(text.size());
  e.rep_scan = 1;
  std::string rest = w.substr(0, o) + w.substr(c + close.size());
  e.work.f().set(rest);
  e.work_length = static_cast<int32_t>(rest.size());
  e.rep_insert = static_cast<int32_t>(o) + 1;
  return true;
}

void release_repetition() {
  EngineBlock& e = E();
  release_symbols(e.work, e.work_length);
  release_symbols(e.rep, e.rep_length);
  e.rep_insert = 0;
}

// The next line of a pending repetition into the result; false at the end of the text.
bool repeat_step(std::string& result) {
  EngineBlock& e = E();
  Ftext<kLineMax> token;
  int32_t length = 0, cls = 0;
  evl_GetToken(e.rep, e.rep_length, e.rep_scan, token, length, cls);
  if (cls == 1) {
    release_repetition();
    return false;
  }
  std::string w(head(e.work, e.work_length));
  size_t at = std::min(static_cast<size_t>(e.rep_insert - 1), w.size());
  result = w.substr(0, at) + std::string(head(token, length)) + w.substr(at);
  return true;
}

// Puts back the quoted strings of a result; with release the symbols are freed.
void restore(std::string& text, int32_t release) {
  Ftext<kLineMax> f(text);
  int32_t length = std::min(static_cast<int32_t>(text.size()), kLineMax), st = 0;
  QEXRRV(f, length, release, st);
  text = st == 0 ? std::string(f.c, static_cast<size_t>(length)) : std::string();
}

// One read of the line engine in progress: the symbols it makes belong to its lines.
struct ReadLevel {
  ReadLevel() { ++line_symbols.level; }
  ~ReadLevel() { --line_symbols.level; }
  ReadLevel(const ReadLevel&) = delete;
  ReadLevel& operator=(const ReadLevel&) = delete;
};

// A line is done: the quoted strings its quoting parked are released, whatever its handler
// did with them, except those that texts still to be read hold: the pieces of the split line
// still to come, the line when it is read again, and a pending command repetition.
void line_done() {
  SourceBlock& s = S();
  EngineBlock& e = E();
  LineBlock& l = L();
  std::vector<std::string_view> keep;
  if (STKSIZ(s.blstk) > 0) {
    int32_t start = 1;
    STKTOP(s.blstk, start);
    if (start >= 1 && start <= s.leninp) keep.push_back(head(s.inplin, s.leninp).substr(static_cast<size_t>(start - 1)));
  }
  if (s.reread) keep.push_back(head(l.line, l.length));
  if (e.rep_insert != 0) {
    keep.push_back(head(e.work, e.work_length));
    keep.push_back(head(e.rep, e.rep_length));
  }
  sweep_symbols(keep);
}

}  // namespace

bool encoded_source() { return S().filtyp == kSrcFile && S().enc != 0; }

void fault_push(int32_t resume, int32_t state) {
  int32_t& stack = E().fault.stack;
  STKPSH(stack, resume);
  STKPSH(stack, state);
}

void fault_pop(int32_t& state, int32_t& resume) {
  int32_t& stack = E().fault.stack;
  STKPOP(stack, state);
  STKPOP(stack, resume);
}

void release_symbols(Fstr line, int32_t length) {
  if (length <= 0) return;
  Ftext<kLineMax> copy(head(line, length));
  int32_t n = std::min(length, kLineMax), st = 0;
  QEXRRV(copy, n, 1, st);
}

void engine_reset() {
  EngineBlock& e = E();
  STKREL(e.fault.stack);
  e = EngineBlock{};
  LineBlock& l = L();
  l.data_active = 0;
  l.suppress = 0;
  l.abbreviations = 0;
  block_record = BlockRecord{};
}

void QEXRDX(Fstr line, int32_t& status) {
  ReadLevel level;
  EngineBlock& e = E();
  FaultBlock& f = e.fault;
  LineBlock& l = L();
  enum class Step { severity, read, repeat } step = Step::severity;
  if (status != 0) {
    if (f.state != kStateRdx) QEXMSG(3, Fstr("bad fault return"));
    trace(Trace::gen, "back from a fault (QEXRDX)");
    fault_pop(f.state, f.resume);
    if (f.state != kStateRdl) QEXMSG(3, Fstr("Can't return into fault"));
    step = Step::read;
  } else if (l.program.f().blank()) {
    int32_t n = 0;
    MESWHO(l.program, n);
    if (l.program.f().blank()) fatalC("Uninitialized program name (RDLINE)", -1);
  }
  for (;;) {
    if (step == Step::severity) {
      QEXSEV();
      step = e.rep_insert != 0 ? Step::repeat : Step::read;
    }
    std::string result;
    if (step == Step::read) {
      QEXRDL();
      if (f.flag) {
        fault_push(f.resume, kStateRdl);
        f.state = kStateRdx;
        status = f.request;
        trace_faults();
        return;
      }
      if (l.length == 0) {
        l.suppress = 0;
      } else if (l.suppress) {
        // Passed on unprocessed: the text after the suppression character.
        l.suppress = 0;
        std::string text(head(l.line, l.length));
        if (e.supp_pos > 0) {
          size_t after = static_cast<size_t>(e.supp_pos - 1) + special_chars.suppression.first().size();
          result = after < text.size() ? text.substr(after) : std::string();
        } else {
          result = text;
          restore(result, 1);
        }
      } else {
        e.work.f().set(head(l.line, l.length));
        e.work_length = l.length;
        int32_t st = 0;
        hide_plain(e.work, e.work_length, st);
        if (!expand_inline() || !find_repetition()) {
          release_symbols(e.work, e.work_length);
          e.rep_insert = 0;
        } else if (e.rep_insert != 0) {
          step = Step::repeat;
        } else {
          result.assign(head(e.work, e.work_length));
          restore(result, 1);
        }
      }
    }
    if (step == Step::repeat) {
      if (!repeat_step(result)) {
        step = Step::read;
        continue;
      }
      restore(result, 0);
    }
    status = 0;
    QEXECO(Fstr(result.empty() ? std::string(" ") : result));
    const int32_t n = static_cast<int32_t>(result.size());
    if (l.data_active) {
      int32_t st = 0;
      MWRITA(e.data_unit, Fstr(result), n, st);
      step = Step::severity;
      continue;
    }
    if (e.test) {
      QEXTST(Fstr(result.empty() ? std::string(" ") : result));
      step = Step::severity;
      continue;
    }
    if (l.watching && l.watch_commands && !encoded_source()) {
      std::string record = result.empty() ? "|><|" : "|> " + secret_mask(result) + " <|";
      ECHLIN(Fstr(record), static_cast<int32_t>(record.size()));
    }
    line_done();
    line.set(result);
    return;
  }
}

void QEXRDL() {
  ReadLevel level;
  EngineBlock& e = engine_block;
  FaultBlock& f = e.fault;
  LineBlock& l = line_block;
  SourceBlock& s = source_block;
  enum class Entry { read, evaluate, dispatch } entry = Entry::read;
  if (f.flag) {
    if (f.state != kStateRdl) QEXMSG(3, Fstr("bad fault return"));
    trace(Trace::gen, "back from a fault (QEXRDL)");
    fault_pop(f.state, f.resume);
    if (f.state == kStateFun) {
      entry = Entry::evaluate;
    } else if (f.state == kStateDir) {
      entry = Entry::dispatch;
    } else {
      QEXMSG(3, Fstr("Can't return into fault"));
    }
  } else {
    e.hold = 0;
  }
  for (;;) {
    int32_t status = 0;
    bool directive = false;
    int32_t st = 0;
    if (entry == Entry::read) {
      if (!e.hold) flush();
      secret_clear();
      SRCGET(st);
      if (st == -1) {
        // The refused line is the one reported.
        std::string raw(head(s.inplin, s.leninp));
        restore(raw, 0);
        e.raw.f().set(raw);
        e.raw_length = static_cast<int32_t>(raw.size());
        status = -1;
      } else if (st == -2) {
        SRCRTN();
        SRCCLR();
        directive = true;
      } else if (l.length == 0) {
        flush();
        line_done();
        return;
      } else {
        std::string raw(head(l.line, l.length));
        restore(raw, 0);
        e.raw.f().set(raw);
        e.raw_length = static_cast<int32_t>(raw.size());
        trace(Trace::gen, "Input line    : %1%", std::string_view(raw));
        e.supp_pos = 0;
        if (terminal_ended()) l.suppress = 1;
        if (l.suppress) return;
        // A first token that begins with the suppression character passes the line on.
        std::string_view supp = special_chars.suppression.first();
        int32_t position = 1;
        evl_GetToken(l.line, l.length, position, l.token, l.token_length, l.token_class);
        l.position = position;
        int32_t start = position - l.token_length;
        if (!supp.empty() && l.token_class == 2 && head(l.token, l.token_length).substr(0, supp.size()) == supp) {
          e.supp_pos = start;
          if (start + static_cast<int32_t>(supp.size()) - 1 >= l.length) {
            l.length = 0;
            l.line.f().clear();
          } else {
            QEXRRV(l.line, l.length, 1, st);
          }
          l.suppress = 1;
          flush();
          line_done();
          return;
        }
        QEXCRV(l.line, l.length, 1, st);
        if (st == 0) QEXTCN(st);
        if (st == 0 && l.abbreviations && s.qbrkup) QEXABB(l.line, l.length, st);
        if (st == 0) QEXVAR(st);
        if (st != 0) {
          status = -1;
        } else {
          entry = Entry::evaluate;
        }
      }
    }
    if (entry == Entry::evaluate) {
      entry = Entry::read;
      hooks.evaluate(st, l.line, l.length);
      if (f.flag) {
        fault_push(f.resume, f.state);
        f.state = kStateRdl;
        return;
      }
      if (st != 0) {
        status = -1;
      } else {
        // A line whose [functions] were expanded holds its quoted strings as text again: any
        // "$$$" text in it now (a function's result) is text, whatever number it shows.
        settle_symbols(head(l.line, l.length));
        int32_t position = 1;
        evl_GetToken(l.line, l.length, position, l.token, l.token_length, l.token_class);
        l.position = position;
        if (l.token_class == 2 && l.token_length > 0 && l.token.c[0] == '&') {
          l.token_class = 3;
          entry = Entry::dispatch;
        } else {
          QEXRRV(l.line, l.length, 1, st);
        }
      }
    }
    if (entry == Entry::dispatch) {
      entry = Entry::read;
      e.hold = 0;
      directive = true;
      QEXDIR(status);
      if (f.flag) {
        // A pending &GETPOINT shows its messages before the host program takes the point.
        auto pairs = fault_pairs();
        if (!pairs.empty() && pairs.front().second == kStateGetp) flush();
        fault_push(f.resume, f.state);
        f.state = kStateRdl;
        return;
      }
      if (status != 0) status = -1;
    }
    // Post-steps.
    if (e.post_skip) {
      e.post_skip = 0;
    } else {
      QEXIFU();
      QEXSLU();
    }
    if (status == -1) {
      if (e.echo != kEchoOff && !encoded_source()) {
        queue_value(head(e.raw, e.raw_length));
        INFORM(Fstr("Line causing error : %1%"), -1);
      }
      release_symbols(l.line, l.length);
    } else if (!directive) {
      trace(Trace::gen, "Resultant line: %1%", std::string_view(secret_mask(head(l.line, l.length))));
      flush();
      line_done();
      return;
    } else if (tracing(Trace::gen)) {
      QEXECX();
    }
    line_done();
    QEXSEV();
  }
}

void QEXSEV() {
  EngineBlock& e = engine_block;
  SourceBlock& s = source_block;
  const int32_t severity = MESSEV();
  trace(Trace::gen, "Current severity %1%, Warning(1) action is %2%, Error(2) action is %3%", severity, s.wrnact,
        s.erract);
  const bool returned_error = e.returned_error != 0;
  e.returned_error = 0;
  if (severity == 0) return;
  int32_t action = severity == 1 ? s.wrnact : s.erract;
  // A condition raised while the &SEVERITY routine runs would enter the routine again, for
  // ever: inside it the default actions hold (an error stops the file, a warning is ignored).
  if (action > 0 && s.qhndlr) action = severity == 1 ? 0 : -1;
  const std::string_view condition = severity == 1 ? "WARNING" : "ERROR";
  e.err_line = s.fillin;
  e.err_file = s.filnam;
  e.err_thread.f().set(thread_name());
  e.err_kind = severity;
  int32_t zero = 0;
  if (action == 0) {
    trace(Trace::gen, "Ignoring %1% condition", condition);
    MESSET(zero);
  } else if (action == -1) {
    MESSET(zero);
    QEXCLR();
    if (s.filtyp == kSrcFile || s.filtyp == kSrcWatch) {
      ++e.stops;
      e.settings_changed = 1;
      queue_value(condition);
      QEXMSG(0, Fstr(s.filtyp == kSrcFile ? "Stopping execution of QEX file due to %1% condition"
                                          : "Stopping execution of QEX watch file due to %1% condition"));
      SRCRTN();
      QEXIFU();
      QEXSLU();
    } else if (returned_error && severity == 2) {
      // A macro ended on an error that nothing above it takes: the session's outcome says so.
      ++e.stops;
      e.settings_changed = 1;
    }
  } else if (action < -1) {
    QEXMSG(3, Fstr("Invalid ACTION code (QEXSEV)"));
  } else {
    if (!string_pool.in_use(action) || Fstr(strview(action)).blank()) {
      QEXMSG(3, Fstr("Internal error finding &ROUTINE name when error/warning condition raised"));
    }
    Ftext<128> name(strview(action));
    CHRCAS(name);
    int32_t st = 0;
    QEXLOC(kLocRoutine, name, st);
    if (st != 0) {
      queue_value(name.trim());
      queue_value(condition);
      QEXMSG(2, Fstr("Cannot find routine %1% when executing &SEVERITY handler for condition %2%"));
      MESSET(zero);
      ++e.stops;
      e.settings_changed = 1;
      SRCRTN();
    } else {
      trace(Trace::gen, "Transferring control to routine %1% due to %2% condition", name.trim(), condition);
      QEXDPS();
      BlockRecord& b = block_record;
      b.dirtyp = kBlockCall;
      b.rtnpos = e.err_line + s.filcnu + 1;
      b.qinrtn = 1;
      s.qhndlr = 1;
      MESSET(zero);
    }
    QEXCLR();
  }
  trace(Trace::gen, "fillin: %1%  filcnu: %2%  curlno: %3%", s.fillin, s.filcnu, e.err_line);
}

void QEXECO(Fstr text) {
  EngineBlock& e = E();
  if (e.echo == kEchoOff || encoded_source()) return;
  const SourceBlock& s = S();
  const std::string thread = thread_name(), base = echo_base();
  const std::string masked = secret_mask(text.trim());
  std::string_view t = masked;
  if (t.empty()) t = " ";
  if (e.echo == kEchoOn) {
    hooks.prompt();
    queue_value(thread);
    queue_value(base);
    queue_value(s.fillin);
    queue_value(t);
    INFORM(Fstr("(%1%, %2%/%3%) %4%"), -1);
    return;
  }
  const ThreadTable& th = thread_table;
  const int32_t uid = th.curthr > 0 ? th.uid[static_cast<size_t>(th.curthr - 1)] : 0;
  if (th.curthr != e.echo_thread || uid != e.echo_uid || e.echo_base.trim() != base) {
    queue_value(thread);
    queue_value(base);
    INFORM(Fstr("/&(%1%, %2%)/&"), -1);
    e.echo_thread = th.curthr;
    e.echo_uid = uid;
    e.echo_base.f().set(base);
  }
  // &PT: the interpreter's timer values stand before the line, once for &PT &SINGLE.
  EntryBlock& n = entry_block;
  if (n.stamps || n.stamp_once) {
    Ftext<64> stamp;
    int32_t length = 0;
    QEXPTS(stamp, length);
    n.stamp_once = 0;
    queue_value(std::string_view(stamp.c, static_cast<size_t>(std::clamp(length, 0, 64))));
    queue_value(s.fillin);
    queue_value(t);
    INFORM(Fstr("%1% %2,-4%: %3%"), -1);
    return;
  }
  queue_value(s.fillin);
  queue_value(t);
  INFORM(Fstr("%1,-4%: %2%"), -1);
}

void QEXECX() {
  if (E().echo == kEchoOff || encoded_source()) return;
  LineBlock& l = L();
  if (l.length == 0) {
    QEXECO(Fstr(" "));
    return;
  }
  // The echo shows the line with its quoted strings; the line itself keeps its symbols, which
  // its handler and the text set aside from it still read (they are released when it is done).
  std::string shown(head(l.line, l.length));
  restore(shown, 0);
  QEXECO(Fstr(shown));
}

void QEXTST(Fstr text) {
  if (E().echo != kEchoOff || encoded_source()) return;
  hooks.prompt();
  const std::string masked = secret_mask(text.trim());
  queue_value(masked.empty() ? std::string_view(" ") : std::string_view(masked));
  INFORM(Fstr("%1%"), -1);
}

}  // namespace qex
