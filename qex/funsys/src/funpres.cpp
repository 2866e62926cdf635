// The presenters of the choice functions: the popup of the value list, the typed-value loop
// and the finishing of the result per function.
#include "qex/funpres.h"

#include <algorithm>
#include <functional>
#include <string>

#include "mobase/chr.h"
#include "mobase/i18n.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/tok.h"
#include "qex/core.h"
#include "qex/entry.h"
#include "qex/funbuild.h"
#include "qex/funcheck.h"
#include "qex/fungch.h"
#include "qex/funitem.h"
#include "qex/funlist.h"
#include "qex/funterm.h"
#include "qex/smgsys.h"
#include "qex/strlist.h"

namespace qex {

namespace {

constexpr int32_t kTitle = 64;
constexpr int32_t kPromptField = 128;

// What one presenter offers: the list, the popup's flags and place, the macro's prompt, the
// built-in prompt and the message of an invalid typed value, and the checker of a typed value
// (status 0 accepts it, rewritten in place).
struct Offer {
  int32_t count = 0, width = 0, flags = 0;
  const int32_t* placement = nullptr;
  std::string prompt;  // as the macro gave it
  const char* builtin = "";
  const char* invalid = "";
  bool invalid_nonfatal = false;
  int32_t reply = kPromptField;
  std::function<int32_t(std::string&)> check;
};

std::string macro_prompt(Fstr prompt, int32_t length) {
  return std::string(prompt.all().substr(0, static_cast<size_t>(std::clamp(length, 0, prompt.len()))));
}

// The popup, and for a request to type a value the prompt until a valid value, a blank reply
// (back to the popup) or the end of input (the popup closes). Returns the pick: an entry, 0
// for nothing, -1 with the accepted text in `typed`.
int32_t offer(const Offer& o, std::string& typed) {
  Ftext<kTitle> title;
  {
    Ftext<kPromptField> p(o.prompt);
    CHRUNQ(p);
    title.f().set(p.trim().substr(0, std::min<size_t>(p.trim().size(), kTitle)));
    int32_t n = static_cast<int32_t>(title.trim().size());
    I18NDOM(2);
    I18NSUB(title, n);
  }
  const int32_t location = o.placement ? o.placement[0] : 0;
  for (;;) {
    int32_t pick = 0;
    SMGPOP(o.count, o.width, o.flags, location, title, pick);
    funget().pick = pick;
    if (pick == 0 || pick == -99 || pick < -1) return 0;
    if (pick > 0) return pick <= o.count ? pick : 0;
    Ftext<kPromptField> ask;
    int32_t n = 0;
    if (!Fstr(const_cast<char*>(o.prompt.data()), static_cast<int32_t>(o.prompt.size())).blank()) {
      ask.f().set(o.prompt);
      n = static_cast<int32_t>(std::min(o.prompt.size(), static_cast<size_t>(kPromptField)));
    } else {
      ask.f().set(o.builtin);
      n = static_cast<int32_t>(ask.trim().size());
      I18NDOM(3);
      I18NSUB(ask, n);
    }
    for (;;) {
      std::string reply(static_cast<size_t>(o.reply), ' ');
      int32_t length = o.reply, st = 0;
      typed_reply(Fstr(ask.c, n), Fstr(reply), length, st);
      if (st == -99) return 0;  // the end of input closes the popup
      if (st != 0) length = 0;
      reply.resize(static_cast<size_t>(std::clamp(length, 0, o.reply)));
      if (reply.find_first_not_of(' ') == std::string::npos) break;
      if (o.check(reply) == 0) {
        typed = reply;
        return -1;
      }
      if (o.invalid_nonfatal) NONFTL(Fstr(o.invalid), -1);
      else INFORM(Fstr(o.invalid), -1);
    }
  }
}

std::string entry(int32_t i, int32_t width) {
  std::string e(static_cast<size_t>(width), ' ');
  LSTGET(Fstr(e), i);
  return e;
}

std::string trimmed(std::string t) {
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

// Step 10: the result without trailing blanks, when it fits.
void finish(const std::string& text, Fstr result, int32_t& length, int32_t& status) {
  const std::string t = trimmed(text);
  const int32_t capacity = std::clamp(length, 0, result.len());
  if (static_cast<int32_t>(t.size()) > capacity) {
    length = 0;
    status = -1;
    return;
  }
  result.sub(0, capacity).set(t);
  length = static_cast<int32_t>(t.size());
  status = 0;
}

void nothing(Fstr, int32_t& length, int32_t& status) {
  length = 0;
  status = 0;
}

int32_t clamp_width(int32_t w) { return std::clamp(w, 7, 80); }

void sort_when_asked(int32_t flags) {
  if (flags > 3) {
    FUNSRT();
    funget().count = core().lst.count;
  }
}

}  // namespace

ChoiceCommon& funget() {
  static ChoiceCommon common;
  return common;
}

void FUNCHC(const int32_t& count, const int32_t& width, const int32_t* placement, const int32_t& flags, Fstr prompt,
            const int32_t& prompt_length, Fstr result, int32_t& length, int32_t& status) {
  SETCHOSEL(-1, -1, -1);
  ChoiceCommon& c = funget();
  c.count = count;
  c.width = 80;
  if (flags > 3) FUNSRT();
  Offer o;
  o.count = count;
  o.width = std::max(width, 7);
  o.flags = flags;
  o.placement = placement;
  o.prompt = macro_prompt(prompt, prompt_length);
  o.builtin = "Enter choice";
  o.invalid = "Invalid choice";
  o.check = [&](std::string& text) {
    int32_t st = 0;
    FUNVCH(text, count, std::max(width, 7), flags, st);
    return st;
  };
  std::string typed;
  const int32_t pick = offer(o, typed);
  if (pick == 0) return nothing(result, length, status);
  if (pick > 0) {
    SETCHOSEL(pick - 1, -1, -1);
    return finish(entry(pick, kPromptField), result, length, status);
  }
  finish(typed, result, length, status);
}

void FUNSYM(const int32_t& symbol_class, Fstr ranges, const int32_t& number, const int32_t* placement,
            const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result, int32_t& length,
            int32_t& status) {
  (void)number;
  ChoiceCommon& c = funget();
  c.width = 0;
  int32_t count = 0, width = 0, st = 0;
  FUNLSY(symbol_class, ranges, count, width, st);
  if (st != 0) {
    status = 98;
    return;
  }
  c.count = count;
  c.width = width;
  sort_when_asked(flags);
  Offer o;
  o.count = c.count;
  o.width = clamp_width(c.width);
  o.flags = flags;
  o.placement = placement;
  o.prompt = macro_prompt(prompt, prompt_length);
  o.builtin = "Enter a symbol number";
  o.invalid = "Invalid symbol number";
  const std::string list = ranges.str();
  o.check = [&](std::string& text) {
    int32_t s = 0;
    FUNVSY(text, list, s);
    return s;
  };
  std::string typed;
  const int32_t pick = offer(o, typed);
  if (pick == 0) return nothing(result, length, status);
  std::string text = trimmed(pick > 0 ? entry(pick, kPromptField) : typed);
  // The symbol's result is cut to the room, never refused.
  const int32_t capacity = std::clamp(length, 0, result.len());
  text.resize(std::min(text.size(), static_cast<size_t>(capacity)));
  finish(text, result, length, status);
}

namespace {

// The three map-display lists: no typed value, no sort, no title.
void display_list(int32_t count, const int32_t* placement, Fstr result, int32_t& length, int32_t& status) {
  ChoiceCommon& c = funget();
  c.count = count;
  Offer o;
  o.count = count;
  o.width = clamp_width(c.width);
  o.placement = placement;
  o.check = [](std::string&) { return -1; };
  std::string typed;
  const int32_t pick = offer(o, typed);
  if (pick <= 0) return nothing(result, length, status);
  finish(entry(pick, kListWidth), result, length, status);
}

}  // namespace

void FUNLAYERCOLS(Fstr text, const int32_t* placement, Fstr result, int32_t& length, int32_t& status) {
  int32_t count = 0;
  FUNVLC(text, count, funget().width);
  display_list(count, placement, result, length, status);
}

void FUNLAYERS(Fstr class_word, Fstr source_word, const int32_t* placement, Fstr result, int32_t& length,
               int32_t& status) {
  int32_t count = 0;
  FUNVLY(class_word, source_word, count, funget().width);
  display_list(count, placement, result, length, status);
}

void FUNDATALAYERS(Fstr text, const int32_t* placement, Fstr result, int32_t& length, int32_t& status) {
  int32_t count = 0;
  FUNVDL(text, count, funget().width);
  display_list(count, placement, result, length, status);
}

}  // namespace qex
