// The directives of variables and arguments: &SETVAR, &DELVAR, the &LISTVAR family, &ARGS,
// &SETCHAR, &LISTCHAR and &ABBREVIATIONS.
#include <algorithm>
#include <string>
#include <vector>

#include "qex/dirline.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/unit.h"
#include "mofeat/expr.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/directives.h"
#include "qex/dirsys.h"
#include "qex/engine.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/services.h"
#include "qex/symtab.h"
#include "qex/tok.h"

namespace qex {

using namespace dir;

namespace {

constexpr int32_t kAbbreviations = 1, kArgs = 2, kSetvar = 25, kSetchar = 45, kListchar = 49;
constexpr int32_t kSetName = 128;   // a &SETVAR name
constexpr int32_t kShortName = 32;  // an &ARGS or &DELVAR name
constexpr int32_t kValueMax = 1024;

// ---- &SETVAR ---------------------------------------------------------------------------------
// A value that holds a blank may be an expression: its value then replaces the text. One the
// engine cannot translate, or of character type, stays the text. False after "Unable to
// evaluate expression" or "Error converting floating point value".
bool evaluated(std::string& value, int32_t& status) {
  int32_t handle = 0, type = 0, st = 0;
  INFGAG(1);
  INFTRN(-1, Fstr(value), handle, type, st);
  INFGAG(0);
  if (st != 0) return true;
  if (type == mofeat::kExprCharacter) {
    INFCLE(handle);
    return true;
  }
  double result = 0;
  INFEVL(handle, nullptr, result, st);
  INFCLE(handle);
  if (st != 0) {
    fail("Unable to evaluate expression", status);
    return false;
  }
  if (type == mofeat::kExprLogical) {
    value = result == 1 ? ".TRUE." : ".FALSE.";
    return true;
  }
  Ftext<32> text;
  int32_t length = 0;
  CHRDBL(result, text, length);
  if (text.c[0] == '*') {
    fail("Error converting floating point value", status);
    return false;
  }
  value = std::string(strip(std::string_view(text.c, static_cast<size_t>(std::clamp(length, 0, 32)))));
  return true;
}

// ---- The &LISTVAR family ---------------------------------------------------------------------
constexpr char kListKeys[] = "&FILE  &FORMAT&APPEND";
enum ListKey : int32_t { kKeyFile = 1, kKeyFormat, kKeyAppend };

// The words of a text, as the line's tokeniser reads them.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  Ftext<kLineMax> word;
  const int32_t n = std::min(static_cast<int32_t>(text.size()), kLineMax);
  int32_t position = 1, length = 0, cls = 0;
  for (;;) {
    evl_GetToken(Fstr(text), n, position, word, length, cls);
    if (cls == 1) break;
    words.emplace_back(word.c, static_cast<size_t>(std::clamp(length, 0, kLineMax)));
  }
  return words;
}

void create_empty(const std::string& file) {
  const UnitHandle unit = UnitHandle::take();
  if (!unit) return;
  int32_t st = 0;
  MOPEN(unit.get(), Fstr(file), 3, st);
}

// ---- &SETCHAR --------------------------------------------------------------------------------
// Options in the order of their QEXENV codes (the presets 1 and 2, then 3 to 9), then &ALL.
constexpr char kCharKeys[] =
    "&STANDARD    "
    "&IBM         "
    "&FUNCTION    "
    "&EXPANSION   "
    "&REPETITION  "
    "&SUPPRESSION "
    "&CONTINUATION"
    "&SEPARATOR   "
    "&SUBSTITUTION"
    "&ALL         ";
constexpr int32_t kCharWidth = 13, kAll = 10;

std::string char_key(int32_t code) {
  return std::string(strip(std::string_view(kCharKeys + (code - 1) * kCharWidth, kCharWidth)));
}

// The special strings are looked for in lines whose quoted strings are hidden under names of
// "$$$" and five digits: a string holding "$" or a digit would match inside such a name (or
// across its end) and break it.
bool reserved_form(std::string_view s) { return s.find_first_of("$0123456789") != std::string_view::npos; }

bool refused(std::string_view s, int32_t code, int32_t& status) {
  if (!reserved_form(s)) return false;
  queue_value(s);
  queue_value(std::string_view(char_key(code)));
  fail("String %1% invalid for %2% option: \"$\" and digits make the names of quoted strings", status);
  return true;
}

// Reads and installs one option of code 3 to 9; false after its failure.
bool install(int32_t code, int32_t& status) {
  Ftext<kSetName> a, b;
  int32_t la = 0, lb = 0, st = 0;
  if (code <= 5) {
    QEXGT2(a, la, b, lb, st);
    if (st == -1) {
      usage(kSetchar, status);
      return false;
    }
    if (st == -2) {
      queue_value(std::string_view(char_key(code)));
      fail("Strings must be different for %1% option", status);
      return false;
    }
    if (refused(std::string_view(a.c, static_cast<size_t>(la)), code, status) ||
        refused(std::string_view(b.c, static_cast<size_t>(lb)), code, status))
      return false;
  } else {
    QEXGT1(a, la, st);
    if (st != 0) {
      usage(kSetchar, status);
      return false;
    }
    if (refused(std::string_view(a.c, static_cast<size_t>(la)), code, status)) return false;
  }
  QEXENV(code, a, la, b, lb);
  return true;
}

}  // namespace

void ADSET(const int32_t&, int32_t& status) {
  status = 0;
  Token name = next_token();
  if (name.cls != kWord) {
    QEXECX();
    return usage(kSetvar, status);
  }
  if (quoted_symbol(name.text)) {
    queue_value(restored(name.text));
    return fail("Invalid variable name:  %1%", status);
  }
  std::string var = restored(name.text).substr(0, kSetName);
  int32_t from = name.after;
  Token t = next_token();
  if (t.cls == kWord && (t.text == "=" || t.text == ":=")) from = t.after;
  std::string value(strip(restored(line_from(from))));
  if (value.empty()) {
    value = " ";
  } else if (value.find(' ') != std::string::npos && !evaluated(value, status)) {
    return;
  }
  SYMSET(Fstr(var), Fstr(value), static_cast<int32_t>(value.size()));
  QEXECX();
}

void ADDELV(const int32_t&, int32_t& status) {
  status = 0;
  Token t = next_token();
  if (t.cls == kEnd) return usage(58, status);
  // Each name goes to the symbol tables, which report their own refusals: the directive
  // itself never fails once it has a name.
  for (; t.cls != kEnd; t = next_token()) {
    const std::string name = restored(t.text).substr(0, kShortName);
    int32_t st = 0;
    SYMDEL(Fstr(name), st);
  }
}

void ADLSTV(const int32_t& kind, int32_t& status) {
  status = 0;
  const std::vector<std::string> words = words_of(restored(line_from(line_block.position)));
  if (words.empty()) {
    if (kind == 1 || kind == 3) SYMLST(1);
    if (kind == 2 || kind == 3) SYMLST(2);
    if (kind == 4 || kind == 3) SYMLST(3);
    return;
  }
  // Options, each at most once and in this order; a keyword out of order is a name.
  std::string file, format = "%1% %2%";
  bool named = false, formatted = false, append = false;
  size_t i = 0;
  for (int32_t last = 0; i < words.size() && !words[i].empty() && words[i][0] == '&'; ++i) {
    const int32_t key = keyword(kListKeys, 7, 3, words[i]);
    if (key < 0) {
      queue_value(std::string_view(words[i]));
      return fail("Keyword %1% is ambiguous.", status);
    }
    if (key <= last) break;
    last = key;
    if (key == kKeyFile) {
      if (++i == words.size()) return fail("Expected a file name after &file", status);
      file = words[i];
      named = true;
    } else if (key == kKeyFormat) {
      if (++i == words.size()) return fail("Expected a format string after &format.", status);
      if (!unquoted(words[i], format)) format = words[i];
      formatted = true;
    } else {
      if (!named) return fail("Use &file <file name> with &append", status);
      append = true;
    }
  }
  if (named || formatted) {
    if (named) {
      int32_t st = 0;
      AEXIST(Fstr(file), st);
      if (st != 0 || !append) create_empty(file);
    }
    const std::string where = named ? file : " ";
    if (i == words.size()) SYMLSF(kind, Fstr(" "), Fstr(format), Fstr(where));
    for (; i < words.size(); ++i) SYMLSF(kind, Fstr(words[i]), Fstr(format), Fstr(where));
    return;
  }
  for (const std::string& w : words) SYMLSP(Fstr(w));
}

void ADARGS(const int32_t&, int32_t& status) {
  LineBlock& l = line_block;
  status = 0;
  if (!QEXOKD(kOkdFilesOnly, status)) return;
  if (!l.args_allowed) return fail("&ARGS must be the first directive in an QEX file", status);
  // The macro's arguments with their quoted strings hidden, scanned as the line is.
  Ftext<kLineMax> args(std::string_view(l.args.c, static_cast<size_t>(std::clamp(l.args_length, 0, kLineMax))));
  int32_t n = std::clamp(l.args_length, 0, kLineMax), st = 0;
  if (n > 0) {
    hide_plain(args, n, st);
    if (st != 0) QEXMSG(3, Fstr("Cannot trim quoted strings (ADARGS)"));
  }
  int32_t position = 1;
  bool first = true, rest = false;
  for (;;) {
    Token t = next_token();
    if (t.cls == kEnd) {
      if (first) return usage(kArgs, status);
      return;
    }
    if (t.cls == kTooLong) return usage(kArgs, status);
    if (rest) {
      fail(":REST must be the last token", status);
      return usage(kArgs, status);
    }
    first = false;
    if (quoted_symbol(t.text)) {
      queue_value(restored(t.text));
      return fail("Invalid argument name:  %1%", status);
    }
    std::string name = upper(t.text.substr(0, kShortName));
    const size_t cut = name.find(":REST");
    if (cut != std::string::npos) {
      name.resize(cut);
      rest = true;
    }
    const std::string_view hidden(args.c, static_cast<size_t>(n));
    std::string value;  // as the hidden arguments hold it
    bool passed = position > n, whole = false;
    if (!passed && rest) {
      if (n - position + 1 > kValueMax) return fail("Argument value too long", status);
      const std::string_view remaining = strip(hidden.substr(static_cast<size_t>(position - 1)));
      position = n + 1;
      passed = remaining.empty();
      value = std::string(remaining);
      if (value.find(' ') != std::string::npos) {
        // The rest as one quoted text, its own quotes doubled.
        const std::string plain = restored(value);
        Ftext<kValueMax> quoted;
        int32_t length = kValueMax;
        hooks.quote(Fstr(plain), static_cast<int32_t>(plain.size()), quoted, length, st);
        if (st != 0) return fail("Argument value too long", status);
        value.assign(quoted.c, static_cast<size_t>(length));
        whole = true;
      }
    } else if (!passed) {
      Ftext<kLineMax> token;
      int32_t length = 0, cls = 0;
      evl_GetToken(args, n, position, token, length, cls);
      passed = cls == 1;
      value.assign(token.c, static_cast<size_t>(std::clamp(length, 0, kLineMax)));
    }
    if (passed) {
      value = "' '";
    } else if (!whole) {
      value = restored(strip(value));
      if (static_cast<int32_t>(value.size()) > kValueMax) return fail("Argument value too long", status);
    }
    SYMSET(Fstr(name), Fstr(value), static_cast<int32_t>(value.size()));
  }
}

void ADSETC(const int32_t&, int32_t& status) {
  LineBlock& l = line_block;
  status = 0;
  // The strings are read with their quotes, so the line's quoted strings go back first.
  int32_t st = 0;
  QEXRRV(l.line, l.length, 0, st);
  if (st != 0) {
    status = -1;
    return;
  }
  bool any = false;
  for (;;) {
    Token t = next_token();
    if (t.cls == kEnd) {
      if (!any) usage(kSetchar, status);
      return;
    }
    any = true;
    const int32_t code = t.cls == kWord ? keyword(kCharKeys, kCharWidth, 10, t.text) : 0;
    if (code <= 0) return usage(kSetchar, status);
    if (code <= 2) {
      QEXENV(code, Fstr(" "), 0, Fstr(" "), 0);
    } else if (code == kAll) {
      for (int32_t c = 3; c <= 9; ++c)
        if (!install(c, status)) return;
    } else if (!install(code, status)) {
      return;
    }
  }
}

void ADLSTC(const int32_t&, int32_t& status) {
  status = 0;
  if (next_token().cls != kEnd) return usage(kListchar, status);
  QEXENV(0, Fstr(" "), 0, Fstr(" "), 0);
}

void ADABBR(const int32_t&, int32_t& status) {
  status = 0;
  Token t = next_token();
  const int32_t key = t.cls == kWord ? keyword("&ON &OFF", 4, 2, t.text) : 0;
  if (key <= 0 || next_token().cls != kEnd) return usage(kAbbreviations, status);
  LineBlock& l = line_block;
  const int32_t on = key == 1 ? 1 : 0;
  if (l.abbreviations != on) {
    l.abbreviations = on;
    changed();
  }
}

}  // namespace qex
