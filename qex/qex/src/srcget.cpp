// Raw lines from the current source: physical lines of each kind of source, the terminal
// history, continuation joining, comment cutting and splitting at the line separator.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "afile/afile.h"
#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/edit.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/watch.h"
#include "qex/core.h"
#include "qex/encsys.h"
#include "qex/kfile.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"
#include "qex/tok.h"

namespace qex {

namespace {

SourceBlock& S() { return core().src; }
LineBlock& L() { return core().line; }

std::string_view head(Fstr text, int32_t length) {
  return {text.data(), static_cast<size_t>(std::clamp(length, 0, text.len()))};
}

void set_field(Fstr field, int32_t& length, std::string_view text) {
  field.set(text);
  length = std::min(static_cast<int32_t>(text.size()), field.len());
}

void set_current(std::string_view text) { set_field(L().line, L().length, text); }

// The program is the command shell (its message name "ZEM").
bool shell_itself() {
  Ftext<128> who;
  int32_t length = 0;
  MESWHO(who, length);
  return who.trim() == "ZEM";
}

void inform_text(std::string_view text) {
  queue_value(text);
  INFORM(Fstr("%1%"), -1);
}

bool ends_with(std::string_view s, std::string_view tail) {
  return !tail.empty() && s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// History: command k (from 1) lives in slot (k - 1) % 50 while it is held.
int32_t oldest_held() { return std::max(1, S().hist_total - kHistory + 1); }
std::string held(int32_t k) { return S().history[static_cast<size_t>((k - 1) % kHistory)].str(); }
void store(std::string_view text) {
  SourceBlock& s = S();
  s.history[static_cast<size_t>(s.hist_total % kHistory)].f().set(text.substr(0, kHistoryWidth));
  ++s.hist_total;
}

// Applies an edit to a recalled command; a failing edit leaves it unchanged.
std::string edited(const std::string& command, std::string_view edit) {
  char buf[kLineMax];
  Fstr f(buf);
  f.set(command);
  int32_t length = std::min(static_cast<int32_t>(command.size()), kLineMax), st = 0;
  CHREDT(f, length, Fstr(edit), st);
  return st == 0 ? std::string(buf, static_cast<size_t>(length)) : command;
}

const char* const kHistoryHelp[] = {
    "Command line history options:",
    " ",
    "        ^?       - list commands",
    "        ^/       - display this help message",
    "        ^^{:c}   - redo last command, apply optional edit \"c\" first",
    "        ^^string - redo last command, append string",
    "        ^n{:c}   - redo command number \"n\", apply optional edit \"c\" first",
    "        ^string  - redo the command that starts with string",
    " ",
    "Editing operations:",
    " ",
    "        C/old/new/[G] (change)      A string      (append)",
    "        M/old/new/[G] (modify)      O string      (overlay)",
    "                                    R string      (replace)}",
};

// The raw input record of a menu or terminal line in the watch file.
void watch_record(bool menu, std::string_view line) {
  LineBlock& l = L();
  if (!l.watching || l.watch_commands || S().enc != 0) return;
  std::string rec;
  if (menu) {
    rec = line.empty() ? "|>><<|" : "|>> " + std::string(line) + " <<|";
  } else {
    rec = line.empty() ? "|><|" : "|> " + std::string(line) + " <|";
  }
  ECHLIN(Fstr(rec), static_cast<int32_t>(rec.size()));
}

// A lost source: reported, all QEX input stopped.
void lose(int32_t kind, int32_t code) {
  if (S().filtyp == kSrcFile) {
    queue_value(code);
    QEXMSG(2, Fstr(kind == 1 ? "Cannot read file, KREAD status code %1%" : "Cannot read file, FORTRAN status code %1%"));
  }
  QEXMSG(2, Fstr("Input source lost, executing &STOP directive"));
  ++core().eng.stops;
  core().eng.settings_changed = 1;
  SRCSTP();
  MESSET(0);
}

// The quoted strings of the last physical line read could not all be hidden (the failure has
// been reported): its command is refused.
bool hide_failed = false;

// Bytes 1 and 2 are the evaluator's marks of the function delimiters: the first of them in the
// last physical line read, quoted strings included (0 none). A line that holds one is refused,
// or its text would be read as a call.
int32_t mark_code = 0;

// True, after the message, when the last physical line read holds a mark byte.
bool holds_marks() {
  if (mark_code == 0) return false;
  queue_value(mark_code);
  QEXMSG(2, Fstr("Control character (code %1%) not allowed in a line"));
  return true;
}

enum class Read { line, end, lost };

Read read_menu(Fstr line, int32_t& length) {
  SourceBlock& s = S();
  LineBlock& l = L();
  Hooks& h = core().hooks;
  ThreadTable& t = core().thr;
  // Text a &TYPE left pending shows before the menu asks.
  h.flush_messages();
  core().eng.hold = 0;
  for (int32_t attempt = 0;; ++attempt) {
    if (l.messages_off) MESON();
    std::vector<int32_t> ids;
    if (t.count <= 1 || s.filtyp == kSrcKey) {
      ids.push_back(s.menuid);
    } else {
      THRFCA();
      ids.assign(t.focus_list.begin(), t.focus_list.begin() + t.nfocus);
    }
    int32_t picked = 0, st = 0;
    h.menu_manager(static_cast<int32_t>(ids.size()), ids.data(), picked, line, length, st);
    if (l.messages_off) MESOFF(0);
    // A cancelled wait (a window closed, the end of a key menu's input) is a pick of -99.
    if (st == -99) {
      picked = -99;
      st = 0;
    }
    if (st != 0) {
      if (attempt == 0) {
        // The menu is put up again: its record is released from this display first, so that
        // the new display's record is the only one in use.
        int32_t kind = s.filtyp - 20, st2 = 0;
        Ftext<kThreadName> thread;
        if (t.curthr > 0) thread = t.name[static_cast<size_t>(t.curthr - 1)];
        h.menu_end(s.menuid, 0);
        h.menu_start(s.menuid, s.filnam, thread, kind, st2);
        continue;
      }
      QEXMSG(2, Fstr("Unable to get input from menu"));
      return Read::lost;
    }
    if (s.iac_pending) {
      set_field(line, length, s.iac_line.trim());
      return Read::line;
    }
    if (picked != -99 && picked != s.menuid) THRMEN(picked);
    if (picked == -99) {
      if (s.pinact.f().blank()) {
        set_field(line, length, "&RETURN");
      } else {
        set_field(line, length, "&RETURN; " + s.pinact.str());
      }
    }
    return Read::line;
  }
}

Read read_terminal(Fstr line, int32_t& length) {
  SourceBlock& s = S();
  LineBlock& l = L();
  for (;;) {
    if (s.iac_pending) {
      set_field(line, length, s.iac_line.trim());
      return Read::line;
    }
    if (!s.from_request) core().hooks.prompt();
    int32_t st = 0;
    TTREAD(line, length, st);
    if (st != 0) {
      ++s.tty_ends;
      set_field(line, length, head(l.eof_line, l.eof_length));
      // The shell's own closing line is for a terminal only: in redirected output it would
      // stand in every collected report.
      if (!shell_itself() || ::isatty(STDOUT_FILENO)) inform_text(head(line, length));
      return Read::line;
    }
    s.tty_ends = 0;
    if (s.iac_pending) continue;
    if (!SRCHIS(line, length)) return Read::line;
  }
}

// A physical line of a QEX file longer than the line: it is cut, and said so with its file
// and line number.
void cut_line(Fstr line, int32_t& length) {
  const SourceBlock& s = S();
  queue_value(s.fillin + s.filcnu + 1);
  queue_value(s.filnam.trim());
  queue_value(line.len());
  QEXMSG(1, Fstr("Line truncated, too many characters: line %1% of file %2% is longer than %3%"));
  length = line.len();
}

Read read_file(Fstr line, int32_t& length) {
  SourceBlock& s = S();
  int32_t st = 0;
  if (s.qkache) {
    KREAD(s.fillun, line, length, st);
    // The cache holds whole lines: -1 is one that does not fit the field.
    if (st == -1 && length == line.len()) {
      cut_line(line, length);
      st = 0;
    }
    if (st < 0) {
      lose(1, st);
      return Read::lost;
    }
    if (st == 1) return Read::end;
  } else {
    // One character more than the line holds tells a line that is cut.
    Ftext<kLineMax + 1> whole;
    int32_t n = 0;
    MREADA(s.fillun, whole, n, st);
    if (st > 0) {
      lose(2, st);
      return Read::lost;
    }
    if (st == -1) return Read::end;
    if (n > 0 && whole.c[n - 1] == '\r') whole.c[--n] = ' ';
    // Cached lines were decoded when the file was read into the cache.
    if (s.enc != 0) ENCDEC(s.enc, whole, n);
    n = whole.f().sub(0, n).lenchr();
    line.set(std::string_view(whole.c, static_cast<size_t>(std::min(n, line.len()))));
    length = n;
    if (n > line.len()) cut_line(line, length);
  }
  s.changed = 1;
  return Read::line;
}

}  // namespace

void SRCUNC(Fstr line, int32_t& length) {
  std::string_view t = head(line, length);
  size_t at = t.find("/*");
  if (at == std::string_view::npos) return;
  length = line.sub(0, static_cast<int32_t>(at)).lenchr();
}

void SRCRDL(Fstr line, int32_t& length, int32_t& end) {
  SourceBlock& s = S();
  end = 0;
  length = 0;
  Read r = Read::lost;
  bool menu = false;
  int32_t type = s.filtyp;
  L().encoded = type == kSrcFile && s.enc != 0;
  if (s.qmenu) {
    MESSTR(Fstr("* "), 2);
    core().hooks.menu_cell(line, length);
    r = Read::line;
    menu = true;
  } else if (s.qalpha) {
    r = read_menu(line, length);
    menu = true;
  } else if (type == kSrcTerminal) {
    r = read_terminal(line, length);
  } else if (type == kSrcFile) {
    r = read_file(line, length);
  } else if (type == kSrcWatch) {
    int32_t st = 0, no = 0;
    SRCRDW(s.fillun, no, line, length, st);
    r = st == 0 ? Read::line : Read::end;
  } else if (type == kSrcCache) {
    int32_t st = 0;
    SRCRDC(line, length, st);
    r = st == 0 ? Read::line : Read::end;
  } else if (type == kSrcIac) {
    trace(Trace::iac, "iac: calling iacread");
    core().hooks.iac_read(line, length);
    s.filtyp = kSrcTerminal;
    r = Read::line;
  }
  if (r == Read::lost) {
    // A source without a reader, or one that cannot deliver: every QEX input is stopped (a
    // file that failed has been reported and stopped by its reader).
    if (type != kSrcFile) lose(0, 0);
    r = Read::end;
  }
  if (r == Read::end) {
    set_field(line, length, "&RETURN");
    end = 1;
  }
  if (s.iac_pending) {
    trace(Trace::iac, "iac: iac command received");
    s.iac_pending = 0;
    THRIAC();
    S().from_request = 1;
  } else {
    s.from_request = 0;
  }
  if (end == 0 && (menu || type == kSrcTerminal)) watch_record(menu, head(line, length));
  mark_code = 0;
  if (end == 0) {
    const std::string_view raw = head(line, length);
    const size_t at = raw.find_first_of(std::string_view("\x01\x02", 2));
    if (at != std::string_view::npos) mark_code = raw[at];
  }
  int32_t st = 0;
  hide_plain(line, length, st);
  hide_failed = st != 0;
}

bool SRCHIS(Fstr line, int32_t& length) {
  std::string t(head(line, length));
  if (t.empty()) return false;
  if (t[0] != '^') {
    store(t);
    return false;
  }
  SourceBlock& s = S();
  int32_t oldest = oldest_held(), newest = s.hist_total;
  std::string result;
  if (t.rfind("^^", 0) == 0) {
    if (newest == 0) {
      INFORM(Fstr("No last command to execute"), -1);
      return false;
    }
    std::string last = held(newest);
    std::string rest = t.substr(2);
    result = !rest.empty() && rest[0] == ':' ? edited(last, std::string_view(rest).substr(1)) : last + rest;
    set_field(line, length, result);
    inform_text(result);
    if (result != last) store(result);
    return false;
  }
  if (t == "^?") {
    queue_value(newest - oldest + 1);
    INFORM(Fstr("Last %1% commands:"), -1);
    for (int32_t k = oldest; k <= newest; ++k) {
      queue_value(k);
      queue_value(held(k));
      INFORM(Fstr("(%1%) %2%"), -1);
    }
    return true;
  }
  if (t == "^/") {
    for (const char* h : kHistoryHelp) INFORM(Fstr(h), -1);
    return true;
  }
  std::string body = t.substr(1);
  size_t colon = body.find(':');
  std::string key = body.substr(0, colon);
  int32_t n = 0, st = -1;
  if (!key.empty()) DECINT(Fstr(key), static_cast<int32_t>(key.size()), n, st);
  if (st == 0) {
    if (n < oldest || n > newest) {
      queue_value(n);
      queue_value(oldest);
      queue_value(newest);
      INFORM(Fstr("%1% Not within valid range %2%,%3%"), -1);
      return false;
    }
    result = held(n);
  } else {
    int32_t k = newest;
    while (k >= oldest && held(k).rfind(key, 0) != 0) --k;
    if (k < oldest) return false;
    result = held(k);
  }
  if (colon != std::string::npos) result = edited(result, std::string_view(body).substr(colon + 1));
  set_field(line, length, result);
  inform_text(result);
  store(result);
  return false;
}

void SRCRDW(const int32_t& unit, const int32_t& coordinates, Fstr line, int32_t& length, int32_t& status) {
  Ftext<kLineMax + 16> rec;
  for (;;) {
    int32_t n = 0, st = 0;
    MREADA(unit, rec, n, st);
    if (st != 0) {
      status = -1;
      return;
    }
    std::string_view r = head(rec, n);
    std::string_view text;
    bool found = false;
    if (r.find("|><|") != std::string_view::npos) {
      found = true;
    } else if (size_t a = r.find("|> "); a != std::string_view::npos) {
      size_t b = r.find(" <|", a + 3);
      if (b != std::string_view::npos) {
        found = true;
        text = r.substr(a + 3, b - a - 3);
      }
    }
    if (!found && coordinates) {
      size_t a = r.find("|>* ");
      size_t b = a == std::string_view::npos ? a : r.find(" *<|", a + 4);
      if (b != std::string_view::npos) {
        found = true;
        text = r.substr(a + 4, b - a - 4);
      }
    }
    if (!found) continue;
    if (Fstr(text).blank()) text = " ";
    set_field(line, length, text);
    status = 0;
    return;
  }
}

void SRCWAT(Fstr name, int32_t& status) {
  int32_t unit = 0, st = 0;
  AOPEN(unit, name, st);
  if (st != 0) {
    trace(Trace::src, "srcwat - can't open file");
    status = -1;
    return;
  }
  SourceBlock& s = S();
  SRCPSH();
  SYMSCP(-1);
  s.fillun = unit;
  s.filtyp = kSrcWatch;
  src_set_name(name.trim());
  s.enc = 0;
  s.filstr = strmak(s.filnam, s.filnam_len);
  THRTYP(kSrcWatch, 0);
  status = 0;
}

void SRCSTA(Fstr name, Fstr args, int32_t& status) {
  Ftext<128> full;
  ANAME(name, full, -13);
  int32_t st = -1;
  if (!Fstr(full).blank()) AEXIST(full, st);
  if (st != 0) {
    status = -1;
    return;
  }
  SRCFIL(full, args, status);
  if (status != 0) {
    queue_value(full.trim());
    QEXMSG(1, Fstr("Unable to read QEX station file %1%"));
  }
}

bool terminal_ended() {
  const SourceBlock& s = S();
  return s.filtyp == kSrcTerminal && (s.tty_ends > 0 || (L().no_terminal && s.depth == 1 && QIACOPEN() == 0));
}

void SRCGET(int32_t& status) {
  SourceBlock& s = S();
  LineBlock& l = L();
  SpecialChars& sc = core().chars;
  status = 0;
  if (s.reread) {
    s.reread = 0;
    return;
  }
  if (l.no_terminal && s.depth == 1 && s.filtyp == kSrcTerminal) {
    bool say = tracing(Trace::thr) || tracing(Trace::iac);
    if (QIACOPEN() == 0) {
      if (say) QEXMSG(4, Fstr("iac: QNOTTY and no IAC, returning QUIT"));
      set_current("QUIT");
      return;
    }
    if (core().thr.count > 1) {
      if (say) QEXMSG(4, Fstr("iac: returning from TTY - other threads UP"));
      set_current("&RETURN");
      return;
    }
    if (say) QEXMSG(4, Fstr("setting FILTYP to FTIAC"));
    s.filtyp = kSrcIac;
  }
  if (STKSIZ(s.blstk) == 0) {
    s.qbrkup = 0;
    s.fillin += s.filcnu;
    s.filcnu = 0;
    core().quoted.told = false;
    for (;;) {
      int32_t end = 0;
      SRCRDL(s.inplin, s.leninp, end);
      if (end) {
        status = -2;
        set_current("");
        return;
      }
      ++s.fillin;
      SRCUNC(s.inplin, s.leninp);
      if (s.leninp == 0 && s.filtyp == kSrcFile && !l.data_active) continue;
      break;
    }
    int32_t pos = 1;
    evl_GetToken(s.inplin, s.leninp, pos, l.token, l.token_length, l.token_class);
    if (l.token_class == 5) {
      status = -1;
      set_current("");
      return;
    }
    std::string_view supp = sc.suppression.first();
    bool suppressed = !supp.empty() && head(l.token, l.token_length).substr(0, supp.size()) == supp;
    // The line that stands for the end of terminal input is taken as it stands (see
    // terminal_ended): no continuation, abbreviation or separator applies to it.
    if (terminal_ended()) suppressed = true;
    std::string_view cont = sc.continuation.first();
    // The end-of-input line is the program's own, taken as it stands.
    bool refused = (!terminal_ended() && holds_marks()) || hide_failed;
    if (!suppressed && ends_with(head(s.inplin, s.leninp), cont)) {
      s.leninp -= static_cast<int32_t>(cont.size());
      // Once the joined text is cut (it cannot hold more) or a piece could not be hidden, the
      // rest of the continuation is read and dropped up to its last line, so that no tail of
      // it runs as a command of its own.
      bool dropping = refused;
      for (;;) {
        Ftext<kLineMax> next;
        int32_t n = 0, end = 0;
        SRCRDL(next, n, end);
        if (end) {
          status = -2;
          set_current("");
          return;
        }
        ++s.filcnu;
        if (n == 0) break;
        bool more = false;
        if (dropping) {
          SRCUNC(next, n);
          more = ends_with(head(next, n), cont);
        } else if (holds_marks() || hide_failed) {
          dropping = refused = true;
          SRCUNC(next, n);
          more = ends_with(head(next, n), cont);
        } else {
          int32_t room = kLineMax - s.leninp;
          if (n > room) {
            QEXMSG(1, Fstr("Line truncated, too many characters"));
            // Whether the continuation goes on is told by the line that was cut.
            Ftext<kLineMax> whole(head(next, n));
            int32_t wn = n;
            SRCUNC(whole, wn);
            more = ends_with(head(whole, wn), cont);
            dropping = true;
            n = room;
          }
          std::copy(next.c, next.c + n, s.inplin.c + s.leninp);
          s.leninp += n;
          int32_t st = 0;
          QEXCRV(s.inplin, s.leninp, 1, st);
          if (st != 0) dropping = refused = true;
          SRCUNC(s.inplin, s.leninp);
          if (!dropping) {
            more = ends_with(head(s.inplin, s.leninp), cont);
            if (more) s.leninp -= static_cast<int32_t>(cont.size());
          }
        }
        if (!more) break;
      }
    }
    if (refused) {
      status = -1;
      set_current("");
      return;
    }
    if (!suppressed && l.abbreviations) {
      int32_t st = 0;
      core().hooks.abbreviate(s.inplin, s.leninp, st);
      if (st != 0) {
        status = -1;
        set_current("");
        QEXMSG(2, Fstr("Error performing abbreviation substitution"));
        return;
      }
    }
    s.numlin = 1;
    std::string_view sep = sc.separator.first();
    if (!suppressed && !l.suppress && !sep.empty() && WIDX(s.inplin.f().sub(0, s.leninp), Fstr(sep)) > 0) {
      std::vector<std::pair<int32_t, int32_t>> pieces;  // 1-based start and end
      int32_t from = 1;
      for (;;) {
        int32_t at = WIDX(s.inplin.f().sub(from - 1, s.leninp - from + 1), Fstr(sep));
        if (at == 0) {
          if (from <= s.leninp) pieces.emplace_back(from, s.leninp);
          break;
        }
        pieces.emplace_back(from, from + at - 2);
        from += at - 1 + static_cast<int32_t>(sep.size());
      }
      if (pieces.size() == 1) {
        // Only a separator at the very end: the line without it.
        s.leninp = pieces[0].second;
      } else {
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
          STKPSH(s.blstk, it->first);
          STKPSH(s.elstk, it->second);
        }
        s.changed = 1;
        s.numlin = static_cast<int32_t>(pieces.size());
      }
    }
  }
  int32_t start = 1, end = s.leninp;
  if (s.numlin <= 1 || STKSIZ(s.blstk) == 0) {
    s.qbrkup = 0;
  } else {
    STKPOP(s.blstk, start);
    STKPOP(s.elstk, end);
    // The stacks live in the pool, which always travels: their words must travel with it.
    s.changed = 1;
    if (!s.qbrkup) s.brkfil = s.filnam;
    s.qbrkup = 1;
  }
  set_current(end >= start ? std::string_view(s.inplin.c + start - 1, static_cast<size_t>(end - start + 1))
                           : std::string_view());
  if (tracing(Trace::gen)) {
    if (s.filtyp == kSrcFile) {
      queue_value(s.filnam.trim());
      queue_value(s.fillin);
      QEXMSG(4, Fstr("File %1%  Line %2%"));
    } else {
      queue_value(std::string_view(source_type_name(s.filtyp)));
      QEXMSG(4, Fstr("%1%  :"));
    }
  }
}

}  // namespace qex
