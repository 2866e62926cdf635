// The usage display of the compiled line, laid out with the output-line builder.
#include <string>
#include <vector>

#include "clisys/clisys.h"
#include "clisys/ost.h"
#include "clisys/usg.h"

namespace {

// Prints the usage line that CLIUSG last compiled into clicmn. CLIPRT turns each written argument
// into text with piece() and adds it to the shared output line, starting an indented line when the
// text would pass the display width. Since the OST routines share one line buffer, CLIPRT resets
// it first and writes it out last.
constexpr int32_t kDisplayWidth = 80;
constexpr int32_t kBreakBefore = 79;

// The written form of argument n (from 1).
std::string piece(int32_t n) {
  const CommandLineBlock& C = clicmn;
  const UsageArgument& a = C.arguments[static_cast<size_t>(n) - 1];
  const bool required = a.required == 1;
  std::string body;
  int32_t keywords = 0;
  if (a.kind == argkind::keyword) {
    for (const UsageKeyword& w : C.keywords) {
      if (w.argument != n) continue;
      if (keywords++) body += "|";
      body += w.word;
    }
  } else {
    if (a.kind >= argkind::box && a.kind <= argkind::polygon && a.kind != argkind::query && VALUSG(3) == 1)
      body = "* | ";
    body += a.name;
  }
  // A required keyword with one choice must be typed as it stands, so it is shown bare: ADD, but
  // {ADD} when optional.
  std::string p = (a.kind == argkind::keyword && required && keywords == 1)
                      ? body
                      : std::string(required ? "<" : "{") + body + (required ? ">" : "}");
  if (n == C.repeat_first) p = "[" + p;
  if (n == C.repeat_last) p += "]";
  return p;
}

void new_line(int32_t indent) {
  OSTLIN();
  OSTRST();
  // OSTRST leaves the old text in place; OSTCOL puts blanks over the indent.
  OSTCOL(indent);
}

void put(Fstr text) { OSTSTR(text); }

}  // namespace

void CLIPRT(Fstr command, Fstr mark) {
  const std::string name(command.trim());
  // "Usage: " takes 7 columns and the name is followed by a blank, so a 6-letter command indents
  // by 14, right under its first argument.
  int32_t indent = static_cast<int32_t>(name.size()) + 8;
  OSTRST();
  if (!mark.all().empty()) {
    put(mark);
    // A blank mark adds one column and ">" two; setting column 2 lines both up.
    OSTCOL(2);
    indent += 2;
  }
  put(Fstr("Usage:"));
  put(Fstr(name));
  // Stops at the written arguments, leaving out the copies of the repeat sequence.
  for (int32_t n = 1; n <= clicmn.written; ++n) {
    std::string p = piece(n);
    int32_t length = 0;
    OSTLEN(length);
    // At the indent itself a new line would gain nothing, so the piece goes on to be broken below.
    if (length > indent && length + static_cast<int32_t>(p.size()) > kDisplayWidth) {
      new_line(indent);
      length = indent;
    }
    // A piece longer than a line is broken after "}", ">", a blank or "_" before column 79.
    while (length + static_cast<int32_t>(p.size()) > kDisplayWidth) {
      int32_t room = kBreakBefore - length;
      int32_t cut = -1;
      for (int32_t k = room - 1; k > 0; --k) {
        if (k < static_cast<int32_t>(p.size()) && (p[k] == '}' || p[k] == '>' || p[k] == ' ' || p[k] == '_')) {
          cut = k + 1;
          break;
        }
      }
      // Without a break character the piece is cut at the available room, and by at least one
      // character so that the loop advances.
      if (cut <= 0) cut = room > 1 ? room : 1;
      put(Fstr(p.substr(0, static_cast<size_t>(cut))));
      p = p.substr(static_cast<size_t>(cut));
      new_line(indent);
      length = indent;
    }
    put(Fstr(p));
  }
  OSTLIN();
}
