// &THREAD: creates, deletes, focuses and synchronises the interpreter's threads. The threads
// belong to the core (thrsys); this handler parses the line and calls their operations.
#include <algorithm>
#include <string>

#include "mobase/chr.h"
#include "mobase/iac.h"
#include "mobase/tok.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/dirthread.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/services.h"
#include "qex/thrfocus.h"
#include "qex/thrsys.h"
#include "qex/tok.h"
#include "qex/usage.h"

namespace qex {

namespace {

constexpr int32_t kThreadCode = 61;
constexpr int32_t kWordMax = 128;
// The directives that start a new thread's input, by start keyword: &RUN, &MENU, &TTY.
constexpr int32_t kStartCodes[] = {21, 38, 30};
enum Start : int32_t { kRun = 1, kMenu = 2, kTty = 3, kModal = 4 };
enum Target : int32_t { kName = 0, kSelf = 1, kAll = 2, kOthers = 3 };

// One token of the directive line, as read and as a thread name.
struct Token {
  Ftext<kWordMax> raw;
  int32_t length = 0;
  int32_t cls = 1;

  // The next token; false at the end of the line.
  bool next() {
    LineBlock& l = line_block;
    evl_GetToken(l.line, l.length, l.position, raw, length, cls);
    if (cls == 1) length = 0;
    length = std::clamp(length, 0, kWordMax);
    return cls != 1;
  }
  std::string_view text() const { return {raw.c, static_cast<size_t>(length)}; }
};

int32_t start_keyword(std::string_view w) { return keyword_index(w, {"&RUN", "&MENU", "&TTY", "&MODAL"}); }
int32_t target_keyword(std::string_view w) { return keyword_index(w, {"&SELF", "&ALL", "&OTHERS"}); }
int32_t switch_keyword(std::string_view w) { return keyword_index(w, {"&ON", "&OFF"}); }

// The next token as a thread name: its quoted strings put back, one level of quotes removed,
// at most 32 characters, lower-cased. False after "Invalid thread name" (a usage failure).
bool read_name(Token& t, Ftext<kThreadName>& name) {
  if (t.next()) {
    Ftext<kWordMax> n;
    n.f().set(t.text());
    int32_t length = t.length, st = 0;
    QEXRRV(n, length, 0, st);
    CHRUNQ(n);
    if (st == 0 && t.cls != 5 && n.f().lenchr() <= kThreadName) {
      name.f().set(n.trim());
      CHRLOW(name);
      return true;
    }
  }
  QEXMSG(2, Fstr("Invalid thread name"));
  return false;
}

// True when the line has no token after the current one.
bool at_end() {
  Token t;
  return !t.next();
}

// The start directive reads the rest of the line from the scan position, and puts the line's
// quoted strings back first: the text before the position gets them back here, so that the
// position counts on the line as it will be restored (a quoted thread name is longer or shorter
// than its hidden symbol).
void start_here() {
  LineBlock& l = line_block;
  const int32_t at = std::clamp(l.position, 1, l.length + 1);
  const std::string before = restored_text(std::string_view(l.line.c, static_cast<size_t>(at - 1)), 0);
  const std::string after(l.line.c + at - 1, static_cast<size_t>(l.length - at + 1));
  if (static_cast<int32_t>(before.size() + after.size()) > l.line.size) return;
  l.line.f().set(before + after);
  l.length = static_cast<int32_t>(before.size() + after.size());
  l.position = static_cast<int32_t>(before.size()) + 1;
}

// Steps 3 and 4 of &CREATE: the thread made and its input started. Status -1 after the
// message, else as the thread creation gave it.
void create(Ftext<kThreadName>& name, int32_t start, bool modal, int32_t& status) {
  if (modal) THRPSH();
  const int32_t old = THRCUR();
  THRCRE(name, status);
  if (status != 0) {
    if (modal) {
      THRPOP();
      SETMODALTHREAD(0);
    }
    if (status == -1) {
      queue_value(name.trim());
      QEXMSG(2, Fstr("Thread %1% already exists"));
    } else if (status == -2) {
      queue_value(THRMAX());
      QEXMSG(2, Fstr("Limit of %1% threads reached"));
    } else {
      QEXMSG(2, Fstr("Error creating thread"));
    }
    return;
  }
  const int32_t made = THRCUR();
  trace(Trace::thr, "adthrd - old %1%, new %2%, current %3%", old, made, THRCUR());
  start_here();
  int32_t st = -1;
  DirectiveHandler input = hooks.directive[kStartCodes[start - 1]];
  if (input) input(0, st);
  if (st != 0) {
    // The new thread goes first (it is current), then the extra entry of the resume stack:
    // popping first would make the creator current while the new thread's source is loaded.
    QEXMSG(2, Fstr("Unable to create new thread"));
    if (start == kMenu) {
      int32_t gone = 0;
      THRDEL(name, gone);
    } else if (THRCUR() == made) {
      THRABO();
    }
    if (modal) {
      THRPOP();
      SETMODALTHREAD(0);
    }
    status = -1;
    return;
  }
  if (modal) THRMDL(1, made);
}

// &CREATE {thread} {&MODAL} <&RUN <args> | &MENU <args> | &TTY {args}>; false on a usage
// failure.
bool create_action(int32_t& status) {
  Token t;
  Ftext<kThreadName> name;
  if (!read_name(t, name)) return false;
  int32_t start = start_keyword(t.text());
  if (start == 0) {
    // A name: the start keyword follows it.
    if (!t.next()) return false;
    start = start_keyword(t.text());
  } else {
    name.f().clear();
  }
  if (start < 0) start = kMenu;
  if (start == 0) return false;
  const bool modal = start == kModal;
  if (modal) {
    SETMODALTHREAD(1);
    start = t.next() ? start_keyword(t.text()) : 0;
    if (start < 0) start = kMenu;
    if (start == 0 || start == kModal) {
      SETMODALTHREAD(0);
      return false;
    }
  }
  create(name, start, modal, status);
  return true;
}

// &DELETE <thread | &SELF | &ALL | &OTHERS>.
bool delete_action(int32_t& status) {
  Token t;
  Ftext<kThreadName> name;
  if (!read_name(t, name) || !at_end()) return false;
  const int32_t target = target_keyword(t.text());
  if (target > 0) {
    THRREM(target);
  } else {
    int32_t st = 0;
    THRDEL(name, st);
    if (st != 0) {
      queue_value(name.trim());
      QEXMSG(1, Fstr("Unable to delete thread %1%"));
    }
  }
  if (THRCUR() == 0) THRFND();
  status = 0;
  return true;
}

// &FOCUS <&ON | &OFF> <thread | &SELF | &ALL | &OTHERS>; tokens after the name are not read.
bool focus_action(int32_t& status) {
  Token t;
  const int32_t on = t.next() ? switch_keyword(t.text()) : 0;
  if (on != 1 && on != 2) return false;
  Ftext<kThreadName> name;
  if (!read_name(t, name)) return false;
  int32_t target = target_keyword(t.text());
  if (target < 0) return false;
  if (target == kName) {
    int32_t slot = 0;
    THRNAM(name, slot);
    if (slot == 0) {
      queue_value(name.trim());
      QEXMSG(2, Fstr("Thread %1% does not exist"));
      status = -1;
      return true;
    }
  }
  if (on == 1 && target == kSelf) {
    THRFOK(kOthers, name, 0);
  } else {
    THRFOK(target, name, on == 1 ? 1 : 0);
  }
  status = 0;
  return true;
}

// &SYNCHRONIZE <thread | &SELF | &ALL | &OTHERS>.
bool synchronize_action(int32_t& status) {
  Token t;
  Ftext<kThreadName> name;
  if (!read_name(t, name) || !at_end()) return false;
  const int32_t target = std::max(target_keyword(t.text()), 0);
  THRSYN(name, target);
  if (THRCUR() == 0) THRFND();
  status = 0;
  return true;
}

}  // namespace

void ADTHRD(const int32_t&, int32_t& status) {
  status = 0;
  Token t;
  bool done = false;
  if (t.next()) {
    switch (keyword_index(t.text(), {"&CREATE", "&DELETE", "&FOCUS", "&SYNCHRONIZE"})) {
      case 1: done = create_action(status); break;
      case 2: done = delete_action(status); break;
      case 3: done = focus_action(status); break;
      case 4: done = synchronize_action(status); break;
      default: break;
    }
  }
  if (!done) {
    QEXUSG(kThreadCode);
    status = -1;
  }
}

}  // namespace qex
