// What every directive handler does with its line.
#include "qex/dirline.h"

#include <algorithm>

#include "mobase/chr.h"
#include "qex/engine.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/srcsys.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/tok.h"
#include "qex/usage.h"

namespace qex::dir {

// Shared line handling for the directive handlers. next_token moves the cursor kept in line_block
// and hands back a view of the token buffer, so a token's text must be copied before the next
// read; line_from looks at the line without moving the cursor. fail and usage report a problem and
// set status to -1, after which a handler just returns.
Token next_token() {
  LineBlock& l = line_block;
  Token t;
  int32_t length = 0, cls = 0;
  evl_GetToken(l.line, l.length, l.position, l.token, length, cls);
  l.token_length = length;
  l.token_class = cls == 2 ? kWord : cls;
  t.cls = cls == 1 ? kEnd : cls == 5 ? kTooLong : kWord;
  if (t.cls == kEnd) {
    t.text = "<end-of-line>";
    return t;
  }
  const int32_t n = std::min(length, kLineMax);
  t.text = std::string_view(l.token.c, static_cast<size_t>(n));
  t.after = l.position;
  t.start = l.position - length;
  return t;
}

std::string_view line_from(int32_t position) {
  const LineBlock& l = line_block;
  // Positions count from 1, and length + 1 is allowed: on a line of 10, position 11 gives an empty
  // view, not an error.
  const int32_t from = std::clamp(position, 1, l.length + 1) - 1;
  return {l.line.c + from, static_cast<size_t>(l.length - from)};
}

std::string restored(std::string_view hidden) {
  if (hidden.find("$$$") == std::string_view::npos) return std::string(hidden);
  return restored_text(hidden, 0);
}

bool quoted_symbol(std::string_view text) { return text.size() == 8 && made_symbol(text) != 0; }

std::string_view strip(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int32_t keyword(const char* list, int32_t width, int32_t count, std::string_view word) {
  int32_t index = 0;
  FNDLST(Fstr(word), list, width, count, index);
  return index;
}

bool unquoted(std::string_view text, std::string& out, int32_t capacity) {
  // The hook writes into this buffer. length goes in as the capacity and comes back as the
  // result's length. out is overwritten even on failure, so pass a string other than the source.
  out.assign(static_cast<size_t>(std::max(capacity, 0)), ' ');
  int32_t length = capacity, status = 0;
  hooks.unquote(Fstr(text), static_cast<int32_t>(text.size()), Fstr(out.data(), capacity), length, status);
  out.resize(static_cast<size_t>(std::clamp(length, 0, capacity)));
  return status == 0;
}

void executing(const char* directive) { trace(Trace::gen, "Executing %1% directive", std::string_view(directive)); }

void fail(const char* text, int32_t& status) {
  QEXMSG(2, Fstr(text));
  status = -1;
}

void usage(int32_t code, int32_t& status) {
  QEXUSG(code);
  status = -1;
}

void make_pending(std::string_view text) {
  line_block.line.f().set(text);
  line_block.length = std::min(static_cast<int32_t>(text.size()), kLineMax);
  source_block.reread = 1;
}

void changed() { engine_block.settings_changed = 1; }

}  // namespace qex::dir
