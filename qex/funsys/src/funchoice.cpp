// The choice functions as the function helper runs them: each code's option parser ahead of
// the terminal check, then its presenter with what the parser read.
#include "qex/funchoice.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "body.h"
#include "qex/evlhlp.h"
#include "qex/funbuild.h"
#include "qex/fungch.h"
#include "qex/funitem.h"
#include "qex/funopt.h"
#include "qex/funpres.h"
#include "qex/qexmsg.h"
#include "qex/strlist.h"

namespace qex {
namespace {

// Runs the choice functions in two steps that share one static Pending record. parse clears the
// record and fills it from the arguments, by GETCHOICE, by one of the two local parsers or by the
// one parser_of names; present then hands the stored values to the presenter for the same code.
// The two calls must therefore come in that order and for the same function, as another parse in
// between replaces what the first one read. evl_register_choice ties both steps to each code.
constexpr int32_t kPromptField = 128;

// What the parser of the current call read, for its presenter.
struct Pending {
  ChoiceOptions options;
  // [GETCHOICE]: the list's count and width, and the prompt field.
  int32_t count = 0, width = 0;
  Ftext<kPromptField> prompt;
  int32_t prompt_length = 0;
  // [GETITEM], [GETUNIQUE]: the data set, its class text and the item.
  Ftext<kPromptField> dataset, class_text, item;
  int32_t mode = 1, type = 0;
};

// The one record that parse and present share; it lives as long as the program, so calls can't be
// nested or run side by side.
Pending& pending() {
  static Pending p;
  return p;
}

using Parser = void (*)(const ChoiceArgs&, ChoiceOptions&, int32_t&);

// Gives null for a code without an option parser here. Codes 60, 33 and 69 never get this far,
// because parse handles them first.
Parser parser_of(int32_t code) {
  switch (code) {
    case 32: return FUNACV;      // [GETCOVER]
    case 75: return FUNAIM;      // [GETIMAGE]
    case 72: return FUNAGR;      // [GETGRID]
    case 74: return FUNASK;      // [GETSTACK]
    case 67: return FUNATN;      // [GETTIN]
    case 59: return FUNAFL;      // [GETFILE]
    case 58: return FUNALB;      // [GETLIBRARY]
    case 84: return FUNADB;      // [GETDATABASE]
    case 98: return FUNALAYERS;  // [GETDEFLAYERS]
    case 71: return FUNASY;      // [GETSYMBOL]
    default: return nullptr;
  }
}

// The positional arguments (after the flag splitter) as a block of fields for the item parsers.
struct Positionals {
  std::vector<int32_t> at;  // their places among all the arguments
  std::string block;
  int32_t width = 1;
  // A width below 1 is raised to 1, so the block size and the offsets stay valid.
  Positionals(const ChoiceArgs& a, const std::vector<int32_t>& places) : at(places), width(std::max(a.width, 1)) {
    block.assign(at.size() * static_cast<size_t>(width), ' ');
    for (size_t i = 0; i < at.size(); ++i) {
      const std::string t = a.text(at[i]);
      block.replace(i * static_cast<size_t>(width), std::min(t.size(), static_cast<size_t>(width)), t);
    }
  }
  int32_t n() const { return static_cast<int32_t>(at.size()); }
  std::string text(int32_t k) const { return Fstr(std::string_view(block).substr((k - 1) * static_cast<size_t>(width), width)).str(); }
};


// [GETITEM]: the option parser that [LISTITEM] shares.
void parse_item(const ChoiceArgs& a, Pending& p, int32_t& status) {
  ItemListOptions o;
  FUNAIT(a, o, status);
  // Takes over just what ChoiceOptions holds; the item kind and type have no place there and go
  // into mode and type below.
  p.options = o;
  p.dataset.f().set(o.directory);
  p.class_text.f().set(o.cls);
  p.mode = o.item_kind;
  p.type = o.item_type;
}

// [GETUNIQUE] data set table item {prompt}, flag words anywhere; sorted unless -NOSORT.
void parse_unique(const ChoiceArgs& a, Pending& p, int32_t& status) {
  // Set ahead of FUNPOS, which is handed these flags along with the placement.
  p.options.flags = 4;
  std::vector<int32_t> places;
  FUNPOS(a, places, p.options.placement, p.options.flags, status);
  if (status != 0) return;
  const Positionals pos(a, places);
  int32_t flags = 0, length = 0;
  Ftext<kPromptField> text;
  FUNAUN(pos.block.data(), pos.width, pos.n(), p.dataset, p.class_text, p.options.kind, p.options.subkind, p.item,
         flags, text, length, status);
  // A positive status from FUNAUN counts positionals, but the caller needs the place among all
  // arguments: with places 1, 3 and 4, status 2 becomes 3.
  if (status > 0) status = pos.at[static_cast<size_t>(status - 1)];
  // The prompt is cut to the length FUNAUN reports; a negative length counts as 0 and gives an
  // empty prompt.
  p.options.prompt = std::string(text.trim().substr(0, static_cast<size_t>(std::max(length, 0))));
}

void parse(const int32_t& code, const char* arguments, const int32_t& width, const int32_t* lengths,
           const int32_t& count, int32_t& status) {
  Pending& p = pending();
  // Starts from defaults, so no option or prompt of the previous call reaches this one.
  p = Pending{};
  status = 0;
  const ChoiceArgs a{arguments, width, lengths, count};
  if (code == 60) {
    // GETCHOICE takes the argument count and gives back the list's count in the same variable,
    // hence a copy of the const parameter.
    int32_t n = count;
    GETCHOICE(arguments, width, lengths, n, p.width, p.options.placement.data(), p.options.flags, p.prompt,
              p.prompt_length, -1, -1, status);
    p.count = n;
    return;
  }
  if (code == 33) return parse_item(a, p, status);
  if (code == 69) return parse_unique(a, p, status);
  // A code without a parser, such as 97 or 99, keeps the defaults and status 0.
  if (Parser parser = parser_of(code)) parser(a, p.options, status);
}

void present(const int32_t& code, const char* arguments, const int32_t& width, const int32_t* lengths,
             const int32_t& count, Fstr result, int32_t& length, int32_t& status) {
  Pending& p = pending();
  ChoiceOptions& o = p.options;
  const int32_t* place = o.placement.data();
  Ftext<kPromptField> prompt(o.prompt);
  // Capped at the field's 128 characters, since the length must not run past what prompt holds.
  const int32_t plen = static_cast<int32_t>(std::min<size_t>(o.prompt.size(), kPromptField));
  Ftext<kPromptField> first(o.directory), second(o.wild), cls(o.cls);
  switch (code) {
    case 60:
      return FUNCHC(p.count, p.width, place, o.flags, p.prompt, p.prompt_length, result, length, status);
    // These five differ in their parsers alone; FUNCOV gets the kind and subkind that were read.
    case 32: case 75: case 72: case 74: case 67:
      return FUNCOV(first, second, cls, o.kind, o.subkind, place, o.flags, prompt, plen, result, length, status);
    case 33:
      return FUNITM(p.dataset, p.class_text, o.kind, o.subkind, p.mode, p.type, place, o.flags, prompt, plen, result,
                    length, status);
    case 69:
      return FUNUNI(p.dataset, p.class_text, o.kind, o.subkind, p.item, place, o.flags, prompt, plen, result, length,
                    status);
    case 59: {
      const int32_t no_extension = o.no_extension ? 1 : 0;
      return FUNFIL(first, o.kind, o.subkind, no_extension, place, o.flags, prompt, plen, result, length, status);
    }
    case 58:
      return FUNLIB(first, second, o.kind, o.subkind, place, o.flags, prompt, plen, result, length, status);
    case 84:
      return FUNDBE(first, second, o.kind, o.subkind, place, o.flags, prompt, plen, result, length, status);
    case 71:
      return FUNSYM(o.kind, second, o.number, place, o.flags, prompt, plen, result, length, status);
    case 98:
      status = 0;
      return FUNLAYERS(cls, second, place, result, length, status);
    case 97:
    case 99: {
      // Codes 97 and 99 have no parser, so their first argument is read here, straight from the
      // call's own block.
      const ChoiceArgs a{arguments, width, lengths, count};
      Ftext<kListWidth> text(a.text(1));
      if (code == 97) return FUNDATALAYERS(text, place, result, length, status);
      return FUNLAYERCOLS(text, place, result, length, status);
    }
    default:
      length = 0;
      status = 98;
  }
}

}  // namespace

void evl_register_choice() {
  // Each code listed needs a case in present, or it ends in the default with status 98; one with
  // options needs a parser as well.
  for (int32_t code : {32, 75, 72, 74, 67, 33, 69, 60, 59, 58, 84, 98, 71, 97, 99})
    set_choice_function(code, ChoiceFunction{parse, present});
}

}  // namespace qex
