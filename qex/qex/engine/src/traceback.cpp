// qex: the traceback of every thread's source levels, and the menus shown again after a hand-over.
#include "qex/traceback.h"

#include <string>

#include "mobase/mes.h"
#include "qex/hooks.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/thrsys.h"

namespace qex {

namespace {

ThreadTable& T() { return thread_table; }
size_t ix(int32_t slot) { return static_cast<size_t>(slot - 1); }
bool used(int32_t slot) { return slot >= 1 && slot <= kThreads && T().in_use[ix(slot)] != 0; }

std::string padded(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

// One source level as the traceback shows it.
struct Level {
  int32_t type = 0, unit = -1, line = 0, name = 0, cached = 0;
};

// Words of a saved level, in the order the source routines push them.
constexpr int32_t kLevelWords = 9;

void print_level(const Level& l, std::string_view current_name) {
  if (l.type == kSrcCache && !tracing(Trace::gen)) return;
  std::string name(l.name != 0 ? strview(l.name) : current_name);
  queue_value(l.unit);
  queue_value(l.line);
  queue_value(padded(source_type_name(l.type), 14));
  queue_value(name);
  queue_value(std::string_view(l.cached ? "*" : " "));
  INFORM(Fstr("Unit %1,5%   Line %2,5%   %3%  %5,1%%4%"), -1);
}

// The levels of the current thread from the bottom: the saved ones, then the current one.
// They are read in place, so no level is pushed, closed or reopened.
void list_levels() {
  const SourceBlock& s = source_block;
  int32_t words = STKSIZ(s.srcstk);
  if (words % kLevelWords == 0 && words > 0) {
    int32_t cursor = 0, w[kLevelWords];
    STKSCN(s.srcstk, 1, cursor);
    for (int32_t n = 0; n < words / kLevelWords; ++n) {
      for (int32_t& v : w) STKNXT(s.srcstk, cursor, v);
      // filtyp, fillun, fillin, filcnu, filstr, enc, qkache, menuid, menu start
      print_level(Level{w[0], w[1], w[2], w[4], w[6]}, "");
    }
  }
  // A split line whose pieces have all run counts its continuation lines, as a saved level does.
  int32_t line = s.fillin + (s.qbrkup && STKSIZ(s.blstk) == 0 ? s.filcnu : 0);
  print_level(Level{s.filtyp, s.fillun, line, s.filstr, s.qkache}, s.filnam.trim());
}

void header(int32_t slot, int32_t entry) {
  ThreadTable& t = T();
  bool focused = t.focus[ix(slot)] != 0;
  queue_value(padded(t.name[ix(slot)].trim(), kThreadName));
  queue_value(std::string_view(t.thrmod[ix(slot)] >= 0 ? "(modal)" : " "));
  const char* tmpl = slot == entry ? (focused ? "/&* Thread %1% %2%" : "/&* Thread %1% (unfocused) %2%")
                                   : (focused ? "/&Thread %1% %2%" : "/&Thread %1% (unfocused) %2%");
  INFORM(Fstr(tmpl), -1);
}

// Makes the thread that was current before current again (none when there was none).
void back_to(int32_t entry) {
  if (used(entry)) {
    THRCTX(entry);
  } else if (entry == 0 && T().curthr != 0) {
    THRSAV();
    T().curthr = 0;
  }
}

}  // namespace

void SRCTRC() {
  // The trace of the switches below would be mixed into the traceback.
  const bool thr = tracing(Trace::thr), src = tracing(Trace::src), stk = tracing(Trace::stk);
  set_trace(Trace::thr, false);
  set_trace(Trace::src, false);
  set_trace(Trace::stk, false);
  int32_t entry = T().curthr;
  for (int32_t slot = 1; slot <= kThreads; ++slot) {
    if (!used(slot)) continue;
    THRCTX(slot);
    header(slot, entry);
    list_levels();
    if (src) {
      std::string title = "thread " + std::string(T().name[ix(slot)].trim());
      SRCSDP(Fstr(title));
    }
  }
  back_to(entry);
  set_trace(Trace::thr, thr);
  set_trace(Trace::src, src);
  set_trace(Trace::stk, stk);
}

void THRSMG() {
  ThreadTable& t = T();
  Hooks& h = hooks;
  int32_t entry = t.curthr;
  for (int32_t slot = 1; slot <= kThreads; ++slot) {
    if (!used(slot) || t.smgid[ix(slot)] == 0) continue;
    THRCTX(slot);
    SourceBlock& s = source_block;
    int32_t id = t.smgid[ix(slot)];
    if (!s.qalpha || h.menu_on(id) != 0) continue;
    h.menu_place(s.posary.data(), s.sizary.data(), s.stripe);
    int32_t type = t.ty[ix(slot)], kind = type - 20, st = 0;
    Ftext<kThreadName> owner = t.name[ix(slot)];
    h.menu_start(id, s.filnam, owner, kind, st);
    if (st == 0 && id != 0) {
      // A menu shown again from a copied record has a new id.
      s.menuid = id;
      THRTYP(type, id);
    }
  }
  back_to(entry);
}

}  // namespace qex
