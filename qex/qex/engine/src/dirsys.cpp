// Directive dispatch: the directive table, the hidden debug directives, the fault return into
// suspended handlers, the trace switches, the location guard and the field scanner.
#include "qex/dirsys.h"

#include <algorithm>
#include <string>

#include "mobase/chr.h"
#include "mobase/edit.h"
#include "mobase/mes.h"
#include "qex/engine.h"
#include "qex/hooks.h"
#include "qex/kfile.h"
#include "qex/line.h"
#include "qex/thrsys.h"
#include "qex/names.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/tok.h"

namespace qex {

namespace {

// The line block is shared with the whole engine: the scanning here moves its position, and QEXDIR
// changes its args_allowed for the lines that follow.
LineBlock& L() { return line_block; }

// The handler argument of the codes that share a handler: listing kinds and path types.
int32_t handler_arg(int32_t code) {
  switch (code) {
    case 14: return 3;
    case 15: return 1;
    case 16: return 2;
    case 60: return 4;
    case 34: return 1;
    case 46: return 2;
    case 54: return 3;
    default: return 0;
  }
}

// The directive code whose handler a suspended state resumes, 0 for none.
int32_t resumed_code(int32_t state) {
  // Only directives listed here can be resumed. QEXDIR takes 0 as a bad return, so a handler that
  // suspends with a new state needs its entry here.
  switch (state) {
    case kStateDo: return 5;
    case kStateEnd: return 8;
    case kStateGetp: return 41;
    case kStatePush: return 42;
    case kStateFlus: return 53;
    case kStateGetl: return 24;
    default: return 0;
  }
}

// Trace areas (4-character entries; ALL stands for code 100) and their modifiers.
constexpr char kAreas[] = "GEN STR SRC SYM STK FUN THR MENUIAC ALL ";
// Runs parallel to kAreas: the 1-based hit less one is the index here, so ALL, the tenth entry,
// gives 100. A new area needs the same place in both lists and a higher count in the lookups.
constexpr int32_t kAreaCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100};
constexpr char kModifiers[] = "ON  OFF DUMP";
// The values are the 1-based places of the words in kModifiers, so the two must keep the same
// order.
enum Modifier { kOn = 1, kOff = 2, kDump = 3 };

int32_t lookup(const char* list, int32_t count, std::string_view word) {
  int32_t index = 0;
  FNDLST(Fstr(word), list, 4, count, index);
  return index;
}

void trace_usage() {
  MESCMD(Fstr("&TRACE&"));
  USAGE(Fstr("gen str src sym stk fun thr menu iac all on|off|dump"));
}

// The trace keywords after "&TRACE&".
void trace_directive() {
  // Works through the words with one area held back until the next word shows what to do with it.
  // "GEN SRC OFF" switches GEN on when SRC arrives, then SRC off through code -3, and ends with
  // the report of all switches.
  LineBlock& l = L();
  Ftext<kLineMax> word;
  int32_t length = 0, cls = 0;
  auto next = [&]() {
    evl_GetToken(l.line, l.length, l.position, word, length, cls);
    return std::string_view(word.c, static_cast<size_t>(std::min(length, kLineMax)));
  };
  int32_t area = 0;
  bool any_area = false;
  int32_t last_modifier = 0;
  for (;;) {
    // Step 1: an area, or the end.
    std::string_view w = next();
    if (cls == 1) break;
    int32_t a = cls == 2 ? lookup(kAreas, 10, w) : 0;
    if (a <= 0) {
      trace_usage();
      return;
    }
    area = kAreaCodes[a - 1];
    any_area = true;
    // Step 2: what follows the area.
    bool again = false;
    for (;;) {
      w = next();
      if (cls == 1) {
        QEXDBG(area);
        break;
      }
      if (cls != 2) {
        trace_usage();
        return;
      }
      int32_t m = lookup(kModifiers, 3, w);
      if (m > 0) {
        last_modifier = m;
        // The area and the modifier become one QEXDBG code: STK, code 5, gives 5 for ON, -5 for
        // OFF and 1005 for DUMP.
        QEXDBG(m == kOn ? area : m == kOff ? -area : area + 1000);
        again = true;
        break;
      }
      // Step 3: another area switches the previous one on.
      a = lookup(kAreas, 10, w);
      if (a <= 0) break;
      QEXDBG(area);
      area = kAreaCodes[a - 1];
    }
    if (!again) break;
  }
  // Without any area the directive toggles gen, and the report below shows the result. After a
  // final DUMP no report follows.
  if (!any_area) QEXDBG(0);
  if (last_modifier != kDump) QEXDBG(101);
}

std::string_view token() {
  const LineBlock& l = L();
  return {l.token.c, static_cast<size_t>(std::clamp(l.token_length, 0, kLineMax))};
}

std::string current_thread_name() {
  const ThreadTable& t = thread_table;
  return t.curthr > 0 ? t.name[static_cast<size_t>(t.curthr - 1)].str() : std::string();
}

}  // namespace

void set_directive_handler(int32_t code, DirectiveHandler handler) {
  // Codes outside the range are ignored, which keeps the index within the handler table; entry 0
  // is not used.
  if (code >= 1 && code <= kDirectiveCodes) hooks.directive[code] = handler;
}

void QEXDIR(int32_t& status) {
  FaultBlock& f = engine_block.fault;
  LineBlock& l = L();
  status = 0;
  int32_t code = 0;
  bool resumed = false;
  // When a handler suspended, its state lies beneath kStateDir on the fault stack. It is popped
  // and turned back into a directive code, so the same handler is called again without a new
  // lookup or echo of the line.
  if (f.flag) {
    if (f.state != kStateDir) QEXMSG(3, Fstr("bad fault return"));
    trace(Trace::gen, "back from a fault (QEXDIR)");
    fault_pop(f.state, f.resume);
    code = resumed_code(f.state);
    if (code == 0) {
      QEXMSG(3, Fstr("Can't return into fault"));
    } else {
      resumed = true;
    }
  }
  int32_t thread = 0;
  if (!resumed) {
    trace(Trace::gen, "QEX directive %1%", std::string_view(l.line.c, static_cast<size_t>(l.length)));
    int32_t entry = 0;
    DIRLKP(Fstr(token()), entry, code);
    if (entry <= 0) {
      std::string_view w = token();
      status = 0;
      // These words are handled when the table lookup gives no entry, and only in all upper or all
      // lower case; a mixed spelling gets the error message.
      if (w == "&TRACE&" || w == "&trace&") {
        trace_directive();
        return;
      }
      if (w == "&KFILE&" || w == "&kfile&") {
        KFile& k = kfile_block;
        k.caching_off = k.caching_off ? 0 : 1;
        engine_block.settings_changed = 1;
        // The hook takes the opposite sense of the stored word: when caching_off goes from 0 to 1,
        // it receives 0.
        hooks.kset(k.caching_off ? 0 : 1);
        return;
      }
      queue_value(w);
      QEXMSG(2, Fstr(entry < 0 ? "Ambiguous directive: %1%" : "Unrecognized directive :  %1%"));
      status = -1;
      return;
    }
    // The code indexes the handler table below, so it must be in range before that.
    if (code < 1 || code > kDirectiveCodes) {
      QEXMSG(3, Fstr("Error decoding directive (QEXDIR)"));
      status = -1;
      return;
    }
    engine_block.dir_code = code;
    if (code != 12 && code != 21 && code != 25 && code != 33 && code != 6 && code != 50) QEXECX();
    // Kept to see afterwards whether directive 61 changed the current thread. Code 61 is not among
    // the resumable ones, so the comparison at the end always has this value.
    if (code == 61) thread = thread_table.curthr;
    if (code == 11) {
      INFORM(Fstr("&HELP not available anymore.  Type HELP to start Dravik instead."), -1);
    } else if (code != 65) {
      DirectiveHandler h = hooks.directive[code];
      if (h == nullptr) {
        // Directives whose handlers are not installed are not known to this program.
        queue_value(token());
        QEXMSG(2, Fstr("Unrecognized directive :  %1%"));
        status = -1;
        return;
      }
      h(handler_arg(code), status);
    }
  } else {
    DirectiveHandler h = hooks.directive[code];
    if (h == nullptr) {
      QEXMSG(3, Fstr("Can't return into fault"));
      return;
    }
    h(handler_arg(code), status);
  }
  // A suspended handler's state is saved under kStateDir, and the return comes before args_allowed
  // is touched; that step waits until the handler has really finished.
  if (f.flag) {
    fault_push(f.resume, f.state);
    f.state = kStateDir;
    return;
  }
  // A completed directive clears args_allowed except for these four codes. The next line sets it
  // again when directive 61 has moved to another thread, so the order of the two matters.
  if (code != 43 && code != 52 && code != 21 && code != 6) l.args_allowed = 0;
  if (code == 61 && thread_table.curthr != thread) l.args_allowed = 1;
}

void QEXDBG(const int32_t& code) {
  TraceBlock& t = trace_block;
  // Flag n (1..9) lives in word n - 1, the ninth (iac) in word 9.
  auto word = [&](int32_t n) -> int32_t& { return t.w[n == 9 ? 9 : n - 1]; };
  static const char* const kNames[] = {"gen %1%", "str %1%", "src %1%", "sym %1%", "stk %1%",
                                       "fun %1%", "thr %1%", "men %1%", "iac %1%"};
  if (code == 0) {
    word(1) = word(1) ? 0 : 1;
  } else if (code >= 1 && code <= 9) {
    word(code) = 1;
  } else if (code <= -1 && code >= -9) {
    word(-code) = 0;
  } else if (code == 100 || code == -100) {
    for (int32_t n = 1; n <= 9; ++n) word(n) = code > 0 ? 1 : 0;
  } else if (code == 101) {
    for (int32_t n = 1; n <= 9; ++n) {
      // The value must be queued before its message, which takes it for the %1% in the text.
      queue_value(std::string_view(word(n) ? ".TRUE." : ".FALSE."));
      QEXMSG(4, Fstr(kNames[n - 1]));
    }
  } else if (code > 1000) {
    // Only areas 2, 3 and 4 have a dump. Others, also ALL, which arrives as 1100, get the message.
    switch (code - 1000) {
      case 2:
        strlst();
        break;
      case 3:
        SRCSDP(Fstr(current_thread_name()));
        break;
      case 4:
        SYMDMP();
        break;
      default:
        INFORM(Fstr("can't dump module"), -1);
        break;
    }
  }
}

bool QEXOKD(const int32_t& files_only, int32_t& status) {
  const SourceBlock& s = source_block;
  status = 0;
  if (s.filtyp == kSrcFile) return true;
  if (files_only == 0 && s.qbrkup) return true;
  // A copy is put in upper case for the message, so the current token keeps its spelling.
  Ftext<kLineMax> word(token());
  CHRCAS(word);
  queue_value(word.trim());
  QEXMSG(2, Fstr(files_only != 0 ? "%1% is valid in QEX files only"
                                 : "%1% is valid in QEX files or between line delimiters only"));
  status = -1;
  return false;
}

// With a comma as delimiter, "a,'b,c',d" gives a, then 'b,c' with its quotes, then d, the position
// going from 1 to 3, 9 and 11. A delimiter at the very end of the line adds no empty field,
// because the next call is already past the end.
void SCNCHR(Fstr delimiter, Fstr line, const int32_t& end, int32_t& position, Fstr token, int32_t& length,
            int32_t& cls) {
  const int32_t last = std::min(end, line.len());
  if (position > last) {
    token.set("<end-of-line>");
    length = 13;
    cls = 1;
    return;
  }
  const char d = delimiter.len() > 0 ? delimiter[0] : ' ';
  int32_t p = std::max(position, 1);
  const int32_t from = p;
  while (p <= last && line[p - 1] != d) {
    if (line[p - 1] == '\'') {
      int32_t start = 0, close = 0;
      // The quote search sees only the first `last` characters, so a closing quote beyond them
      // does not count.
      LOCQOT(line.sub(0, last), p, start, close);
      if (close == 0) {
        QEXMSG(1, Fstr("Invalid quoted string (SCNCHR)"));
        // After the warning an unclosed string takes the rest of the line into the field, which
        // still comes back as class 2 if it fits.
        p = last + 1;
        break;
      }
      p = close + 1;
      continue;
    }
    ++p;
  }
  const int32_t n = p - from;
  if (n == 0) {
    token.clear();
    length = 0;
    cls = 4;
  } else if (n > token.len()) {
    token.clear();
    length = 0;
    cls = 5;
    QEXMSG(2, Fstr("token too long (SCNCHR)"));
    // The rest of the line is given up after an overlong field, so the next call reports the end
    // of the line.
    position = last + 1;
    return;
  } else {
    token.set(line.sub(from - 1, n).all());
    length = n;
    cls = 2;
  }
  position = p + 1;
}

}  // namespace qex
