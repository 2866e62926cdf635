// The substitution stages of a line: set-aside text, abbreviations and %variables%.
#include "qex/subst.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "mobase/chr.h"
#include "mobase/edit.h"
#include "qex/engine.h"
#include "qex/line.h"
#include "qex/names.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/symtab.h"
#include "qex/tok.h"

namespace qex {

namespace {

constexpr int32_t kVarNameMax = 128;
// Substitutions of one line that never end (a variable whose value is its own reference)
// are stopped as recursion after this many.
constexpr int32_t kSubstitutionMax = 4096;

// Words after &IF that may stand for &THEN (10-character entries), and the loop keywords of
// &DO (7-character entries).
constexpr char kThenList[] =
    "&THEN     "
    "&TABLET   "
    "&TO       "
    "&TTY      "
    "&TB       "
    "&TERMINAL "
    "&TEST     "
    "&TYPE     "
    "&THREAD   ";
constexpr char kDoList[] =
    "&WHILE "
    "&UNTIL "
    "&LIST  "
    "&TO    "
    "&BY    "
    "&REPEAT";

struct Token {
  Ftext<kLineMax> text;
  int32_t length = 0;
  int32_t cls = 0;
  std::string_view view() const { return {text.c, static_cast<size_t>(std::min(length, kLineMax))}; }
};

// The next token of the current line from the 1-based position.
bool next_token(int32_t& position, Token& t) {
  LineBlock& l = line_block;
  evl_GetToken(l.line, l.length, position, t.text, t.length, t.cls);
  return t.cls != 1;
}

using base::upper;

int32_t find_in(const char* list, int32_t width, int32_t count, std::string_view word) {
  int32_t index = 0;
  FNDLST(Fstr(word), list, width, count, index);
  return index;
}

int32_t fail(const char* text) {
  QEXMSG(2, Fstr(text));
  return -1;
}

}  // namespace

bool then_keyword(Fstr line, const int32_t& length, int32_t position, int32_t& start, int32_t& after) {
  start = after = 0;
  Token t;
  for (;;) {
    evl_GetToken(line, length, position, t.text, t.length, t.cls);
    if (t.cls == 1) break;
    if (t.length <= 1 || t.text.c[0] != '&') continue;
    int32_t index = find_in(kThenList, 10, 9, t.view());
    if (index == 1 || index < 0) {
      start = position - std::min(t.length, kLineMax);
      after = position;
      if (index == 1) return true;
    }
  }
  return after != 0;
}

void QEXTCN(int32_t& status) {
  status = 0;
  LineBlock& l = line_block;
  EngineBlock& e = engine_block;
  // Only the line now cut may leave text set aside for its directive.
  e.aside_length = 0;
  int32_t position = 1;
  Token t;
  if (!next_token(position, t) || t.length == 0 || t.text.c[0] != '&') return;
  int32_t entry = 0, code = 0;
  DIRLKP(Fstr(t.view()), entry, code);
  int32_t cut = 0;  // 1-based position of the set-aside text
  if (code == 12) {
    int32_t start = 0;
    then_keyword(l.line, l.length, position, start, cut);
    if (cut == 0) {
      status = fail("&IF directive lacking &THEN keyword");
      return;
    }
  } else if (code == 7) {
    cut = position;
  } else if (code == 5) {
    cut = l.length + 1;
    while (next_token(position, t)) {
      if (t.length == 0 || t.text.c[0] != '&') continue;
      int32_t index = find_in(kDoList, 7, 6, t.view());
      if (index == 1 || index == 2 || index == 6) {
        cut = position;
        break;
      }
    }
  } else {
    return;
  }
  if (cut > l.length || l.line.f().sub(cut - 1, l.length - cut + 1).blank()) {
    e.aside.f().set(" ");
    e.aside_length = 0;
    return;
  }
  e.aside.f().set(std::string_view(l.line.c + cut - 1, static_cast<size_t>(l.length - cut + 1)));
  e.aside_length = l.length - cut + 1;
  l.line.f().sub(cut - 1, kLineMax).clear();
  l.length = cut - 1;
}

void QEXVAR(int32_t& status) {
  status = 0;
  LineBlock& l = line_block;
  const std::string delim(special_chars.substitution.first());
  if (delim.empty()) return;
  const size_t dl = delim.size();
  size_t p = 0;
  int32_t substitutions = 0;
  for (;;) {
    std::string_view text(l.line.c, static_cast<size_t>(l.length));
    size_t at = text.find(delim, p);
    if (at == std::string_view::npos) break;
    if (at + dl == text.size()) {
      status = fail("Unmatched variable delimiter at end of line");
      return;
    }
    size_t close = text.find(delim, at + dl);
    if (close == std::string_view::npos) {
      status = fail("Unmatched variable delimiter");
      return;
    }
    if (close == at + dl) {
      status = fail("Two consecutive variable delimiters invalid");
      return;
    }
    std::string_view reference = text.substr(at + dl, close - at - dl);
    if (reference.find(' ') != std::string_view::npos) {
      status = fail("Blanks invalid between variable delimiters");
      return;
    }
    Ftext<kVarNameMax> name(reference);
    int32_t name_length = std::min(static_cast<int32_t>(reference.size()), kVarNameMax), st = 0;
    QEXRRV(name, name_length, 0, st);
    std::string_view wanted(name.c, static_cast<size_t>(name_length));
    Ftext<kLineMax> value;
    int32_t value_length = 0, found = 0;
    SYMVAL(Fstr(wanted), value, value_length, found);
    if (!found) {
      const char* env = std::getenv(std::string(wanted).c_str());
      if (env == nullptr || Fstr(env).blank()) {
        queue_value(wanted);
        status = fail("Undefined variable: %1%");
        return;
      }
      value.f().set(env);
      value_length = std::min(static_cast<int32_t>(std::string_view(env).size()), kLineMax);
    }
    // The value enters the line with its quoted strings hidden: nothing in it can be taken
    // for one of the line's symbols.
    hide_plain(value, value_length, st);
    if (st != 0) {
      status = -1;
      return;
    }
    int32_t from = static_cast<int32_t>(at) + 1, to = static_cast<int32_t>(close + dl);
    RPLSTR(l.line, l.length, from, to, value, value_length, st);
    if (st != 0 || ++substitutions > kSubstitutionMax) {
      QEXMSG(2, Fstr("Line resulting from variable substitution too long."));
      status = fail("Check for recursion");
      return;
    }
    // The substituted text is scanned again: values may hold further references.
    p = at;
  }
  if (substitutions == 0) return;
  // A token longer than the token buffer needs a line longer than it (the line never is, so
  // the check reads the line only when the buffers differ).
  if (l.length > kLineMax) {
    int32_t position = 1;
    Token t;
    while (next_token(position, t)) {
      if (t.cls == 5) {
        status = fail("A token which is too long resulted from variable substitution");
        return;
      }
    }
  }
  int32_t st = 0;
  QEXCRV(l.line, l.length, 1, st);
}

}  // namespace qex
