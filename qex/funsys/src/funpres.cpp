// The presenters of the choice functions: the popup of the value list, the typed-value loop
// and the finishing of the result per function.
#include "qex/funpres.h"

#include <algorithm>
#include <functional>
#include <string>

#include "base/text.h"
#include "mobase/chr.h"
#include "mobase/i18n.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/tok.h"
#include "qex/entry.h"
#include "qex/funbuild.h"
#include "qex/funcheck.h"
#include "qex/fungch.h"
#include "qex/funitem.h"
#include "qex/funlist.h"
#include "mofeat/qiro.h"
#include "qex/funterm.h"
#include "qex/smgsys.h"
#include "qex/strlist.h"

namespace qex {

namespace {

// Runs the interactive choices: shows a list in a popup, lets the user pick an entry or type a
// value, and hands back one text with a length and a status. Except in FUNCHC, which takes a list
// already in place, a public function first calls a builder that fills the list and gives its
// count and width. The optional sort and the popup loop in offer come next, and finish stores the
// chosen text. The string list and the record behind funget() are shared by all of them, so the
// list must stay untouched from its building until entry() has read the pick.
constexpr int32_t kTitle = 64;
constexpr int32_t kPromptField = 128;

// What one presenter offers: the list, the popup's flags and place, the macro's prompt, the
// built-in prompt and the message of an invalid typed value, and the checker of a typed value
// (status 0 accepts it, rewritten in place).
struct Offer {
  // count is also the highest pick that offer accepts; a larger one is treated as no choice.
  int32_t count = 0, width = 0, flags = 0;
  // May be null, which gives location 0; otherwise only the first element is read.
  const int32_t* placement = nullptr;
  std::string prompt;  // as the macro gave it
  // Used only when the macro's prompt is blank. Like invalid, it is a bare pointer that is not
  // copied, so the text must outlive the call of offer; the presenters pass string literals.
  const char* builtin = "";
  const char* invalid = "";
  // Chooses how a refused value is reported: NONFTL when set, INFORM otherwise. The prompt is
  // repeated in both cases.
  bool invalid_nonfatal = false;
  // The most characters a typed reply may have; it sizes the reply buffer in offer.
  int32_t reply = kPromptField;
  // Called only for a nonblank reply. Because it may rewrite the text, the caller of offer
  // receives the checker's form of the value and not the raw keystrokes.
  std::function<int32_t(std::string&)> check;
};

// The given length is clamped to the field, so a negative one yields an empty prompt and one
// beyond the field yields the whole field.
std::string macro_prompt(Fstr prompt, int32_t length) {
  return std::string(prompt.all().substr(0, static_cast<size_t>(std::clamp(length, 0, prompt.len()))));
}

// The popup, and for a request to type a value the prompt until a valid value, a blank reply
// (back to the popup) or the end of input (the popup closes). Returns the pick: an entry, 0
// for nothing, -1 with the accepted text in `typed`.
int32_t offer(const Offer& o, std::string& typed) {
  // The title is made once, before the loop, and reused each time the popup comes back after a
  // blank reply. It is the macro's prompt after CHRUNQ, trimmed and cut to 64 characters; the
  // built-in prompt never becomes a title.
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
    // The raw popup value is recorded before it is filtered, so the shared record can hold -99 or
    // an out-of-range pick while offer itself returns 0.
    funget().pick = pick;
    // After this line only -1, the request to type, and positive picks remain.
    if (pick == 0 || pick == -99 || pick < -1) return 0;
    if (pick > 0) return pick <= o.count ? pick : 0;
    Ftext<kPromptField> ask;
    int32_t n = 0;
    // A prompt made only of blanks counts as none given, hence the test for blank and not for an
    // empty string.
    if (!Fstr(const_cast<char*>(o.prompt.data()), static_cast<int32_t>(o.prompt.size())).blank()) {
      ask.f().set(o.prompt);
      // The macro's prompt keeps its trailing blanks in the count, so "Name: " is asked with all 6
      // characters; the built-in prompt below is measured trimmed.
      n = static_cast<int32_t>(std::min(o.prompt.size(), static_cast<size_t>(kPromptField)));
    } else {
      ask.f().set(o.builtin);
      n = static_cast<int32_t>(ask.trim().size());
      I18NDOM(3);
      I18NSUB(ask, n);
    }
    for (;;) {
      // A fresh blank buffer for each attempt, so nothing of a refused reply is left in the next
      // one.
      std::string reply(static_cast<size_t>(o.reply), ' ');
      int32_t length = o.reply, st = 0;
      typed_reply(Fstr(ask.c, n), Fstr(reply.data(), o.reply), length, st);
      if (st == -99) return 0;  // the end of input closes the popup
      // Any other failed read is made an empty reply, which leaves the inner loop and shows the
      // popup again.
      if (st != 0) length = 0;
      reply.resize(static_cast<size_t>(std::clamp(length, 0, o.reply)));
      if (reply.find_first_not_of(' ') == std::string::npos) break;
      if (o.check(reply) == 0) {
        // The text is stored only once the checker has accepted it, so typed stays as it was on
        // the returns of 0.
        typed = reply;
        return -1;
      }
      if (o.invalid_nonfatal) NONFTL(Fstr(o.invalid), -1);
      else INFORM(Fstr(o.invalid), -1);
    }
  }
}

// Reads entry i of the shared list, counted from 1 as the popup's picks are. The text comes back
// at full width with its blank padding, which the callers or finish trim.
std::string entry(int32_t i, int32_t width) {
  std::string e(static_cast<size_t>(width), ' ');
  LSTGET(Fstr(e.data(), width), i);
  return e;
}

// Step 10: the result without trailing blanks, when it fits.
void finish(const std::string& text, Fstr result, int32_t& length, int32_t& status) {
  const std::string t(base::trim_right(text));
  // The room is also bounded by the real size of result, so an overstated or negative length
  // cannot reach outside the field.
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

// Leaving the popup without a choice is no error: the caller sees status 0 with length 0, and the
// result field is not written.
void nothing(Fstr, int32_t& length, int32_t& status) {
  length = 0;
  status = 0;
}

// Keeps a popup between 7 and 80 columns: 3 becomes 7, 120 becomes 80.
int32_t clamp_width(int32_t w) { return std::clamp(w, 7, 80); }

// The list sort on request; entries beyond the builder's count (left by a longer list
// before) are dropped first.
void sort_when_asked(int32_t flags) {
  // Values 0 to 3 leave the builder's order; 4 and above ask for the sort.
  if (flags <= 3) return;
  StringList& l = string_list;
  ChoiceCommon& c = funget();
  // This has to come before FUNSRT: leftover entries would otherwise be sorted in among the
  // current ones and could be shown within the count.
  if (l.count > c.count) l.keep(c.count);
  FUNSRT();
  // The count is taken back from the list, so the popup never offers more entries than the list
  // holds after the sort.
  c.count = l.count;
}

}  // namespace

ChoiceCommon& funget() {
  // One record for the whole program, kept between calls. Values of an earlier choice therefore
  // persist, which is why the presenters set or zero count and width before using them.
  static ChoiceCommon common;
  return common;
}

void FUNCHC(const int32_t& count, const int32_t& width, const int32_t* placement, const int32_t& flags, Fstr prompt,
            const int32_t& prompt_length, Fstr result, int32_t& length, int32_t& status) {
  // Clears the remembered selection first, so that a cancelled or typed choice leaves -1 and not
  // the pick of an earlier call.
  SETCHOSEL(-1, -1, -1);
  ChoiceCommon& c = funget();
  c.count = count;
  c.width = 80;
  sort_when_asked(flags);
  Offer o;
  o.count = c.count;
  // Only the lower bound of 7 applies here; unlike the presenters that use clamp_width, a width
  // above 80 is passed on.
  o.width = std::max(width, 7);
  o.flags = flags;
  o.placement = placement;
  o.prompt = macro_prompt(prompt, prompt_length);
  o.builtin = "Enter choice";
  o.invalid = "Invalid choice";
  // The captures are references to this call's arguments and locals, which is sound because offer
  // finishes before FUNCHC returns. The count is read at checking time, after the sort may have
  // changed it.
  o.check = [&](std::string& text) {
    int32_t st = 0;
    FUNVCH(text, funget().count, std::max(width, 7), flags, st);
    return st;
  };
  std::string typed;
  const int32_t pick = offer(o, typed);
  if (pick == 0) return nothing(result, length, status);
  if (pick > 0) {
    // The selection is recorded counting from 0: the fifth entry of the popup is stored as 4.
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
  // Any builder failure becomes status 98, whatever its own code.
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
  std::string text(base::trim_right(pick > 0 ? entry(pick, kPromptField) : typed));
  // The symbol's result is cut to the room, never refused.
  const int32_t capacity = std::clamp(length, 0, result.len());
  // With room for 8, a text of 12 characters is returned as its first 8. After this cut finish
  // cannot answer -1.
  text.resize(std::min(text.size(), static_cast<size_t>(capacity)));
  finish(text, result, length, status);
}

namespace {

// The full path of a name joined to a directory ("*" the current one).
std::string joined_path(const std::string& directory, const std::string& name) {
  Ftext<1024> dir, joined, full;
  if (directory == "*") {
    ANAME(Fstr("."), dir, -17);
  } else {
    dir.f().set(directory);
  }
  int32_t st = 0;
  EJOIN(dir, Fstr(name), joined, st);
  if (st != 0) return name;
  ANAME(joined, full, -17);
  return full.f().blank() ? std::string(joined.trim()) : full.str();
}

struct Prompts {
  const char* prompt;
  const char* invalid;
};

// The prompt and message of a typed data-set name by kind and subkind.
Prompts cover_prompts(int32_t kind, int32_t subkind) {
  // Indexed by subkind - 1, so the order of the rows matters: subkind 3 takes the polygon row.
  static const Prompts kFeature[] = {
      {"Enter a point cover name", "Invalid point cover."},
      {"Enter a line cover name", "Invalid line cover."},
      {"Enter a polygon cover name", "Invalid polygon cover."},
      {"Enter a node cover name", "Invalid node cover."},
      {"Enter a cover name", "Invalid cover."},
      {"Enter a annotation cover name", "Invalid annotation cover."},
      {"Enter a section cover name", "Invalid section cover."},
      {"Enter a route cover name", "Invalid route cover."},
      {"Enter a link cover name", "Invalid link cover."},
  };
  // A known kind with a subkind that has no wording breaks out of the switch and ends in the FATAL
  // after it, as subkind 10 of kinds 2 and 3 does; an unknown kind is reported by the default
  // branch.
  switch (kind) {
    case 1:
      if (subkind == 1 || subkind == 2) return {"Enter a cover name", "Invalid cover."};
      if (subkind == 3) return {"Enter an address cover", "Invalid addres cover"};
      break;
    case 2:
    case 3:
      if (subkind >= 1 && subkind <= 9) return kFeature[subkind - 1];
      // The region class has no words of its own in the table; these follow its pattern.
      if (subkind == 11) return {"Enter a region cover name", "Invalid region cover."};
      break;
    case 4:
      if (subkind == 4) return {"Enter a network coverage name", "Invalid network coverage."};
      if (subkind == 2) return {"Enter an address coverage name", "Invalid address coverage."};
      if (subkind == 5) return {"Enter a link coverage name", "Invalid link coverage."};
      break;
    case 30: return {"Enter a tin name", "Invalid tin."};
    case 40:
      if (subkind == 1) return {"Enter a real value grid name", "Invalid real value grid."};
      if (subkind == 2) return {"Enter an integer value grid name", "Invalid integer value grid."};
      break;
    case 70: return {"Enter a stack name", "Invalid stack."};
    case 80: return {"Enter an image name", "Invalid image name."};
    default:
      MESRTN(Fstr("FUNCOV"));
      MESINT(kind);
      MESINT(subkind);
      FATAL(Fstr("Invalid codes %1%, %2% (FUNCOV)"), -1);
  }
  MESRTN(Fstr("FUNCOV"));
  MESINT(kind);
  MESINT(subkind);
  FATAL(Fstr("Invalid codes %1%, %2%"), -1);
}

// Builder statuses of the data-source lists: a missing source is argument 1, anything else
// a list that was not built.
int32_t source_status(int32_t st) { return st == -14 ? 1 : 98; }

// The common run of a presenter whose list has been built (count entries of width `width`).
struct Presented {
  // Same meaning as the return of offer: an entry number, 0 for nothing, -1 for a typed value.
  // With 0 the text is empty.
  int32_t pick = 0;
  std::string text;  // the entry or the accepted typed value
};

// Expects the builder to have filled the list and set the shared count already; only the width is
// passed in. With upper_bound false the popup may be wider than 80 columns, and reply limits the
// typed text.
Presented present_list(int32_t width, int32_t flags, const int32_t* placement, Fstr prompt, int32_t prompt_length,
                       Prompts words, int32_t entry_width, std::function<int32_t(std::string&)> check,
                       bool upper_bound = true, bool nonfatal = false, int32_t reply = kPromptField) {
  ChoiceCommon& c = funget();
  c.width = width;
  // Must precede the copy of the count into the offer, since the sort can change it.
  sort_when_asked(flags);
  Offer o;
  o.count = c.count;
  o.width = upper_bound ? clamp_width(c.width) : std::max(c.width, 7);
  o.flags = flags;
  o.placement = placement;
  o.prompt = macro_prompt(prompt, prompt_length);
  o.builtin = words.prompt;
  o.invalid = words.invalid;
  o.invalid_nonfatal = nonfatal;
  o.reply = reply;
  o.check = std::move(check);
  Presented p;
  p.pick = offer(o, p.text);
  // Only a pick has to be fetched from the list; for a typed value offer has already put the
  // accepted text here.
  if (p.pick > 0) p.text = base::trim_right(entry(p.pick, entry_width));
  return p;
}

}  // namespace

void FUNCOV(Fstr directory, Fstr wild, Fstr class_text, const int32_t& kind, const int32_t& subkind,
            const int32_t* placement, const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result,
            int32_t& length, int32_t& status) {
  // An early error return such as this sets only status; length and result stay as the caller
  // passed them.
  if (directory.blank()) {
    status = 1;
    return;
  }
  // Looked up before the list is built, so invalid codes are reported without running the builder.
  const Prompts words = cover_prompts(kind, subkind);
  ChoiceCommon& c = funget();
  c.count = c.width = 0;
  int32_t st = 0;
  FUNLCV(directory, wild, class_text, kind, subkind, c.count, c.width, st);
  if (st != 0) {
    status = source_status(st);
    return;
  }
  // Owned copies for the checker, which takes strings and not the caller's fields; they live until
  // present_list has returned.
  const std::string dir = directory.str(), cls = class_text.str();
  Presented p = present_list(c.width, flags, placement, prompt, prompt_length, words, kPromptField,
                             [&](std::string& text) {
                               int32_t s = 0;
                               FUNVCV(text, dir, cls, kind, subkind, s);
                               return s;
                             });
  if (p.pick == 0) return nothing(result, length, status);
  // A picked name is the entry's full path; a typed one the checker has expanded.
  finish(p.pick > 0 ? joined_path(dir, p.text) : p.text, result, length, status);
}

void FUNITM(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, const int32_t& mode,
            const int32_t& type_filter, const int32_t* placement, const int32_t& flags, Fstr prompt,
            const int32_t& prompt_length, Fstr result, int32_t& length, int32_t& status) {
  ChoiceCommon& c = funget();
  c.count = c.width = 0;
  int32_t ordinary = 0, st = 0;
  FUNLIT(dataset, class_text, kind, subkind, mode, type_filter, c.count, ordinary, c.width, st);
  if (st != 0) {
    // Builder codes -11, -12 and -15 are blamed on argument 1, the data set; the rest mean that
    // the list was not built.
    status = st == -11 || st == -12 || st == -15 ? 1 : 98;
    return;
  }
  const std::string name = dataset.str(), cls = class_text.str();
  Presented p = present_list(c.width, flags, placement, prompt, prompt_length, {"Enter item", "Invalid item"},
                             kPromptField, [&](std::string& text) {
                               int32_t s = 0;
                               FUNVIT(text, name, cls, kind, subkind, mode, type_filter, flags, s);
                               return s;
                             });
  if (p.pick == 0) return nothing(result, length, status);
  finish(p.text, result, length, status);
}

void FUNUNI(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, Fstr item,
            const int32_t* placement, const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result,
            int32_t& length, int32_t& status) {
  if (dataset.blank()) {
    status = 1;
    return;
  }
  if (item.blank()) {
    status = 3;
    return;
  }
  ChoiceCommon& c = funget();
  c.count = c.width = 0;
  int32_t st = 0;
  FUNLUI(dataset, class_text, kind, subkind, item, c.count, c.width, st);
  if (st != 0) {
    // Unlike the other presenters, this one passes builder codes through unchanged, except -11,
    // which becomes 98.
    status = st == -11 ? 98 : st;
    return;
  }
  // Whether the item holds characters: other values are shown right-justified and returned
  // left-justified.
  bool characters = false;
  {
    int32_t handle = 0, desc[5] = {}, found = 0;
    FUNOIT(dataset, class_text, kind, subkind, handle, st);
    // If the data set cannot be opened here, characters stays false and the value is returned
    // left-justified. The handle is closed only when the open succeeded.
    if (st == 0) {
      INFEX2(handle, item, item.lenchr(), desc, found);
      characters = found != 0 && desc[2] == mofeat::kItemChar;
      INFCLS(handle);
    }
  }
  // The call below differs from the usual run: flags & 3 turns a request such as 6 into 2, which
  // sort_when_asked ignores, the popup has no 80-column cap, a bad value is reported through
  // NONFTL, and entries and replies are 80 characters wide.
  const std::string name = dataset.str(), cls = class_text.str(), item_name = item.str();
  // The distinct-value list comes sorted by value from its builder: a second sort by text
  // would put negative numbers out of order.
  Presented p = present_list(c.width, flags & 3, placement, prompt, prompt_length,
                             {"Enter item value", "Invalid item value"}, 80,
                             [&](std::string& text) {
                               int32_t s = 0;
                               FUNVUN(text, name, cls, kind, subkind, item_name, s);
                               return s;
                             },
                             false, true, 80);
  if (p.pick == 0) return nothing(result, length, status);
  std::string text = p.text;
  // "   42" becomes "42". For a text of blanks only, the search finds nothing and the min with the
  // size makes the erase empty the string instead of going wrong.
  if (!characters) text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  finish(text, result, length, status);
}

void FUNFIL(Fstr pattern, const int32_t& kind, const int32_t& subkind, const int32_t& no_extension,
            const int32_t* placement, const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result,
            int32_t& length, int32_t& status) {
  static const Prompts kWords[] = {{"Enter file", "Invalid file"},
                                   {"Enter directory", "Invalid directory"},
                                   {"Enter workspace", "Invalid workspace"},
                                   {"Enter qiro file", "Invalid QIRO file"}};
  // Only kind 60 with subkind 1 to 3 has its own wording; all other combinations, kind 50
  // included, use the last row.
  const Prompts words = kind == 60 && subkind >= 1 && subkind <= 3 ? kWords[subkind - 1] : kWords[3];
  ChoiceCommon& c = funget();
  c.count = c.width = 0;
  int32_t st = 0;
  FUNLFL(pattern, kind, subkind, no_extension, c.count, c.width, st);
  if (st != 0) {
    status = source_status(st);
    return;
  }
  // A blank pattern stands for "*" in the checker and in the directory lookup below, while the
  // builder above receives the pattern as given.
  const std::string pat = pattern.blank() ? std::string("*") : pattern.str();
  const bool noext = no_extension != 0;
  // Named because it serves twice: for typed values inside the popup loop and, for kind 50, on a
  // picked entry.
  auto check = [&](std::string& text) {
    int32_t s = 0;
    FUNVFL(text, pat, kind, subkind, noext, s);
    return s;
  };
  Presented p = present_list(c.width, flags, placement, prompt, prompt_length, words, kListWidth, check);
  if (p.pick == 0) return nothing(result, length, status);
  // The checker has already put a typed name in its final form, so it must not be joined to the
  // directory again.
  if (p.pick < 0) return finish(p.text, result, length, status);
  if (kind == 50) {
    // A table of the list is named as a typed one is.
    std::string text = p.text;
    // Run for its rewriting of the text as much as for its verdict; a listed table that it refuses
    // ends with status 98 instead of a new prompt.
    if (check(text) != 0) {
      status = 98;
      return;
    }
    return finish(text, result, length, status);
  }
  // A file of the list: joined to the directory of the expanded pattern, its case kept.
  Ftext<1024> full, dir;
  ANAME(Fstr(pat), full, -17);
  // When the expanded pattern has no directory part, "*" is passed on, which joined_path takes as
  // the current directory.
  EDIR(full, dir);
  finish(joined_path(dir.f().blank() ? std::string("*") : dir.str(), p.text), result, length, status);
}

void FUNLIB(Fstr name, Fstr second, const int32_t& kind, const int32_t& subkind, const int32_t* placement,
            const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result, int32_t& length,
            int32_t& status) {
  // Kind 10 lists the libraries themselves, so it alone needs no name. This test comes before the
  // range test: a blank name with an invalid kind gives status 1, not 2.
  if (name.blank() && kind != 10) {
    status = 1;
    return;
  }
  if (kind < 10 || kind > 24) {
    status = 2;
    return;
  }
  // The range test above leaves kinds 12 to 24 for the last case, the layers.
  const Prompts words = kind == 10   ? Prompts{"Enter library", "Invalid library"}
                        : kind == 11 ? Prompts{"Enter tile", "Invalid tile"}
                                     : Prompts{"Enter layer", "Invalid layer"};
  ChoiceCommon& c = funget();
  c.count = c.width = 0;
  int32_t st = 0;
  if (kind == 10 || kind == 11) FUNLLB(name, kind, c.count, c.width, st);
  else FUNLLY(name, second, kind, subkind, c.count, c.width, st);
  if (st != 0) {
    status = source_status(st);
    return;
  }
  const std::string library = name.str();
  Presented p = present_list(c.width, flags, placement, prompt, prompt_length, words, kPromptField,
                             [&](std::string& text) {
                               int32_t s = 0;
                               FUNVLB(text, library, kind, subkind, s);
                               return s;
                             });
  if (p.pick == 0) return nothing(result, length, status);
  finish(p.text, result, length, status);
}

void FUNDBE(Fstr name, Fstr second, const int32_t& kind, const int32_t& subkind, const int32_t* placement,
            const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result, int32_t& length,
            int32_t& status) {
  // Kinds 12, 17 and 18 may come without a name; for the others it is argument 1.
  if (name.blank() && kind != 12 && kind != 17 && kind != 18) {
    status = 1;
    return;
  }
  if (kind < 12 || kind > 28) {
    status = 2;
    return;
  }
  static const Prompts kWords[] = {{"Enter database", "Invalid database"},
                                   {"Enter library", "Invalid library"},
                                   {"Enter QIRO table", "Invalid QIRO table"},
                                   {"Enter DBMS table", "Invalid DBMS table"},
                                   {"Enter historical view", "Invalid historical view"},
                                   {"Enter layer", "Invalid layer"}};
  // The index counts from 1 and is lowered by one at its use: kind 18 gives 1 and so the database
  // row. Kind 16 and kinds 19 to 28 fall through to 6, the layer row.
  const int32_t index = kind == 12 || kind == 18 ? 1 : kind == 13 ? 2 : kind == 14 ? 3 : kind == 15 ? 4 : kind == 17 ? 5 : 6;
  ChoiceCommon& c = funget();
  c.count = c.width = 0;
  int32_t st = 0;
  // Kinds 12 to 20 are listed by FUNLDB, 21 to 28 by FUNLAL; both report failure through the same
  // statuses.
  if (kind <= 20) FUNLDB(name, second, kind, subkind, c.count, c.width, st);
  else FUNLAL(name, second, kind, subkind, c.count, c.width, st);
  if (st != 0) {
    status = source_status(st);
    return;
  }
  const std::string database = name.str();
  Presented p = present_list(c.width, flags, placement, prompt, prompt_length, kWords[index - 1], kPromptField,
                             [&](std::string& text) {
                               int32_t s = 0;
                               FUNVDB(text, database, kind, subkind, s);
                               return s;
                             });
  if (p.pick == 0) return nothing(result, length, status);
  finish(p.text, result, length, status);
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
  // Refuses whatever is typed, so offer cannot return -1 here; a request to type ends only by a
  // blank reply, back to the popup, or by the end of input.
  o.check = [](std::string&) { return -1; };
  std::string typed;
  const int32_t pick = offer(o, typed);
  if (pick <= 0) return nothing(result, length, status);
  finish(entry(pick, kListWidth), result, length, status);
}

}  // namespace

void FUNLAYERCOLS(Fstr text, const int32_t* placement, Fstr result, int32_t& length, int32_t& status) {
  int32_t count = 0;
  // The width goes straight into the shared record, where display_list reads it, while the count
  // travels through a local and is stored there by display_list.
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
