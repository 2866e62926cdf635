// Abbreviations: a line's first word replaced by the variable of that name.
#include "qex/abbrev.h"

#include <string>

#include "base/text.h"
#include "mobase/edit.h"
#include "qex/line.h"
#include "qex/quote.h"
#include "qex/symtab.h"
#include "qex/tok.h"

namespace qex {

namespace {

constexpr int32_t kAbbreviationMax = 32;

using base::upper;

}  // namespace

void QEXABB(Fstr line, int32_t& length, int32_t& status) {
  status = 0;
  int32_t position = 1;
  Ftext<kLineMax> word;
  int32_t word_length = 0, cls = 0;
  evl_GetToken(line, length, position, word, word_length, cls);
  if (cls != 2 || word_length > kAbbreviationMax) return;
  std::string name = upper(std::string_view(word.c, static_cast<size_t>(word_length)));
  Ftext<kLineMax> value;
  int32_t value_length = 0, found = 0;
  SYMVAL(Fstr(name), value, value_length, found);
  if (!found && name[0] != '.') SYMVAL(Fstr("." + name), value, value_length, found);
  if (!found || Fstr(value.c, value_length).blank()) return;
  int32_t start = position - word_length, st = 0;
  // The value's quoted strings are hidden before it enters the line, so that nothing in it
  // can be taken for one of the line's symbols.
  hide_plain(value, value_length, st);
  if (st != 0) {
    status = -1;
    return;
  }
  RPLSTR(line, length, start, position - 1, value, value_length, st);
  if (st != 0) {
    status = -1;
    return;
  }
  QEXCRV(line, length, 1, st);
}

}  // namespace qex
