// &IACRETURN and &ENABLE, the terminal switch of the source state, and the installation of the
// thread, reply and enabling handlers.
#include <algorithm>
#include <string>

#include "mobase/chr.h"
#include "qex/core.h"
#include "qex/dirsys.h"
#include "qex/dirthread.h"
#include "qex/iac.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/services.h"
#include "qex/thrsys.h"
#include "qex/tok.h"
#include "qex/usage.h"

namespace qex {

namespace {

constexpr int32_t kThreadCode = 61, kReplyCode = 64, kEnableCode = 67;
constexpr int32_t kWordMax = 128;
// Menu identifiers by kind: pulldown menus and form menus.
constexpr int32_t kPulldownKind = 1, kFormKind = 7;

int32_t menu_kind(int32_t menu_id) {
  if (menu_id >= 1000000 && menu_id <= 1999999) return kPulldownKind;
  if (menu_id >= 7000000 && menu_id <= 7999999) return kFormKind;
  return 0;
}

// The next token of the directive line (at most 128 characters); false at the end.
bool next_token(Ftext<kWordMax>& word, std::string& text) {
  LineBlock& l = core().line;
  int32_t length = 0, cls = 0;
  evl_GetToken(l.line, l.length, l.position, word, length, cls);
  if (cls == 1) return false;
  text.assign(word.c, static_cast<size_t>(std::clamp(length, 0, kWordMax)));
  return true;
}

// A value that holds a blank may be an expression: its value replaces the text when the
// expression engine evaluates it; the text stays when the engine cannot read it. False after
// "Error converting floating point value".
bool evaluated(std::string& value, int32_t& status) {
  if (value.find(' ') == std::string::npos) return true;
  Ftext<kLineMax> text(value);
  Ftext<kLineMax> result;
  int32_t result_length = 0, st = 0;
  core().hooks.expression(text, static_cast<int32_t>(value.size()), result, result_length, st);
  if (st != 0) return true;
  const std::string answer(result.c, static_cast<size_t>(std::clamp(result_length, 0, kLineMax)));
  if (!answer.empty() && answer[0] == '*') {
    QEXMSG(2, Fstr("Error converting floating point value"));
    status = -1;
    return false;
  }
  value = std::string(Fstr(answer).trim());
  return true;
}

// The thread of that name exactly as the table holds it (names are stored lower-cased), or 0.
int32_t thread_named(std::string_view name) {
  const ThreadTable& t = core().thr;
  for (int32_t s = 1; s <= kThreads; ++s)
    if (t.in_use[static_cast<size_t>(s - 1)] && t.name[static_cast<size_t>(s - 1)].trim() == name) return s;
  return 0;
}

}  // namespace

void ADIACRET(const int32_t&, int32_t& status) {
  status = 0;
  LineBlock& l = core().line;
  const int32_t end = std::clamp(l.length, 0, kLineMax);
  const int32_t from = std::clamp(l.position, 1, end + 1) - 1;
  Ftext<kLineMax> rest;
  rest.f().set(std::string_view(l.line.c + from, static_cast<size_t>(end - from)));
  int32_t length = end - from, st = 0;
  QEXRRV(rest, length, 0, st);
  CHRJST(rest, -1);
  std::string value(rest.trim());
  if (!evaluated(value, status)) return;
  if (IacSetReturn(value.c_str()) != 0) status = -1;
}

void ADENABLE(const int32_t&, int32_t& status) {
  status = 0;
  Ftext<kWordMax> word;
  std::string on_word, name, control;
  if (!next_token(word, on_word) || !next_token(word, name) || !next_token(word, control)) {
    QEXUSG(kEnableCode);
    return;
  }
  const int32_t on = keyword_index(on_word, {"&ON", "&OFF"});
  if (on < 0) {
    QEXUSG(kEnableCode);
    return;
  }
  const int32_t slot = thread_named(name);
  if (slot == 0) {
    queue_value(name);
    QEXMSG(2, Fstr("Thread %1% does not exist"));
    return;
  }
  const int32_t menu_id = core().thr.smgid[static_cast<size_t>(slot - 1)];
  const int32_t kind = menu_kind(menu_id);
  if (kind == 0) {
    queue_value(name);
    QEXMSG(2, Fstr("Thread %1% does not contain enablable controls"));
    return;
  }
  Ftext<kWordMax> upper(control);
  CHRCAS(upper);
  MenuSystem& m = core().hooks.menus;
  ScreenBlock& scr = core().scr;
  const int32_t before = kind == kPulldownKind ? scr.loaded_pulldown : scr.loaded_form;
  if (menu_id != before) m.load(kind, menu_id);
  int32_t st = 0;
  m.enable(kind, menu_id, upper, on, st);
  m.save(kind, menu_id);
  // The menu of the kind that was loaded before is loaded again.
  if (before != 0 && before != menu_id) m.load(kind, before);
  if (st != 0) {
    queue_value(upper.trim());
    QEXMSG(2, Fstr("%1% is not a valid control"));
    status = st;
  }
}

void SRCYTT() { core().line.no_terminal = 0; }

void dir_register_threads() {
  set_directive_handler(kThreadCode, ADTHRD);
  set_directive_handler(kReplyCode, ADIACRET);
  set_directive_handler(kEnableCode, ADENABLE);
}

}  // namespace qex
