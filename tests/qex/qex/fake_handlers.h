// Stand-ins for directive handlers (&IF, &ELSE, &DO, &END, &ECHO, &SEVERITY; the point
// directives, &TEST and &TYPE are the real handlers; the host serves the points' requests), so that macros with blocks and point input run through
// the line engine before the real handlers exist. Used by the development host and the tests.
#pragma once
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "mobase/mes.h"
#include "qex/blocksys.h"
#include "qex/core.h"
#include "qex/directives.h"
#include "qex/dirsys.h"
#include "qex/engine.h"
#include "qex/qexmsg.h"
#include "qex/strpool.h"
#include "qex/tok.h"
#include "qex/usage.h"

namespace qextest {

namespace fake {

inline std::string next_word() {
  qex::LineBlock& l = qex::core().line;
  Ftext<qex::kLineMax> w;
  int32_t n = 0, cls = 0;
  qex::evl_GetToken(l.line, l.length, l.position, w, n, cls);
  if (cls == 1) return std::string();
  std::string text(w.c, static_cast<size_t>(std::min(n, qex::kLineMax)));
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The statement after &THEN or &ELSE on the same line is read next.
inline void pending_aside() {
  qex::Core& c = qex::core();
  if (c.eng.aside_length == 0) return;
  c.line.line.f().set(std::string_view(c.eng.aside.c, static_cast<size_t>(c.eng.aside_length)));
  c.line.length = c.eng.aside_length;
  c.src.reread = 1;
}

// &IF .TRUE. &THEN ... or &IF .FALSE. &THEN ...: the condition is taken literally.
inline void if_(const int32_t&, int32_t& st) {
  bool value = next_word() == ".TRUE.";
  pending_aside();
  qex::QEXDPS();
  qex::BlockRecord& b = qex::core().blk;
  b.dirtyp = qex::kBlockIf;
  b.qifnew = 1;
  b.qelnew = 0;
  b.qthend = 0;
  b.qifskp = value ? 0 : 1;
  st = 0;
}

inline void else_(const int32_t&, int32_t& st) {
  pending_aside();
  qex::BlockRecord& b = qex::core().blk;
  if (!b.qthend) {
    qex::QEXMSG(2, Fstr("&ELSE directive must follow &IF statement block"));
    st = -1;
    return;
  }
  qex::QEXDPS();
  b.dirtyp = qex::kBlockElse;
  b.qelnew = 1;
  b.qifnew = 0;
  st = 0;
}

// &DO opens a block that runs once; &END closes it.
inline void do_(const int32_t&, int32_t& st) {
  qex::QEXDPS();
  qex::core().blk.dirtyp = qex::kBlockDo;
  qex::core().blk.dotype = 100;
  st = 0;
}

inline void end_(const int32_t&, int32_t& st) {
  qex::BlockRecord& b = qex::core().blk;
  while (b.dirtyp == qex::kBlockIf || b.dirtyp == qex::kBlockElse) qex::QEXDPP();
  if (b.dirtyp == qex::kBlockNone) {
    qex::QEXMSG(2, Fstr("&END without an open block"));
    st = -1;
    return;
  }
  qex::QEXDPP();
  st = 0;
}

inline void echo_(const int32_t&, int32_t& st) {
  std::string w = next_word();
  qex::EngineBlock& e = qex::core().eng;
  st = 0;
  if (w == "&ON") {
    e.echo = qex::kEchoOn;
  } else if (w == "&OFF") {
    e.echo = qex::kEchoOff;
  } else if (w == "&BRIEF") {
    e.echo = qex::kEchoBrief;
  } else {
    qex::QEXUSG(6);
    st = -1;
  }
}

// &SEVERITY &WARNING|&ERROR &IGNORE|&FAIL|&ROUTINE name
inline void severity_(const int32_t&, int32_t& st) {
  std::string kind = next_word(), action = next_word();
  qex::SourceBlock& s = qex::core().src;
  int32_t& word = kind == "&WARNING" ? s.wrnact : s.erract;
  if (word > 0) qex::strrel(word);
  st = 0;
  if (action == "&IGNORE") {
    word = 0;
  } else if (action == "&FAIL") {
    word = -1;
  } else if (action == "&ROUTINE") {
    std::string name = next_word();
    word = qex::strmak(Fstr(name), static_cast<int32_t>(name.size()));
  } else {
    qex::QEXUSG(43);
    st = -1;
  }
}

inline void install() {
  qex::set_directive_handler(12, if_);
  qex::set_directive_handler(7, else_);
  qex::set_directive_handler(5, do_);
  qex::set_directive_handler(8, end_);
  qex::set_directive_handler(6, echo_);
  qex::set_directive_handler(43, severity_);
  // The point directives are the real ones: the host serves their requests.
  qex::set_directive_handler(41, qex::ADGETP);
  qex::set_directive_handler(42, qex::ADPUSH);
  qex::set_directive_handler(53, qex::ADFLUS);
  qex::set_directive_handler(24, qex::ADGETL);
  qex::set_directive_handler(4, qex::ADTEST);
  qex::set_directive_handler(33, qex::ADTYPE);
}

}  // namespace fake

}  // namespace qextest
