// Quoted strings behind reserved symbols, and the special-character settings.
#include "qex/quote.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mobase/edit.h"
#include "mobase/mes.h"
#include "qex/core.h"
#include "qex/qexmsg.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace qex {

namespace {

constexpr int32_t kSymbol = 8;  // "$$$" and five digits

// Text past 16 bytes is cut and shorter text is padded with blanks. The length holds the bytes
// kept, so an empty text gives length 0.
void set_one(SpecialSetting& s, int32_t i, std::string_view text) {
  size_t n = std::min<size_t>(text.size(), 16);
  std::memset(s.text[i], ' ', 16);
  std::memcpy(s.text[i], text.data(), n);
  s.length[i] = static_cast<int32_t>(n);
}

void set_pair(SpecialSetting& s, std::string_view a, std::string_view b) {
  set_one(s, 0, a);
  set_one(s, 1, b);
}

// Clamping turns a negative length into an empty view and limits an oversized one to the field.
// The view points into the caller's buffer, so it must be taken again after that text is edited.
std::string_view head(Fstr text, int32_t length) {
  return {text.data(), static_cast<size_t>(std::clamp(length, 0, text.len()))};
}

void hand_delimiters() {
  SpecialChars& c = core().chars;
  if (core().hooks.set_delimiters) core().hooks.set_delimiters(c.functions);
}

}  // namespace

// Works from left to right, putting an eight-character symbol in place of each quoted string and
// storing the string under the symbol's handle. With lenient nonzero an unclosed quote stays in
// the line with status 0; SRCGET relies on this when it joins continuation lines, where the
// closing quote may come with a later piece. On failure, strings already replaced stay replaced.
void QEXCRV(Fstr line, int32_t& length, const int32_t& lenient, int32_t& status) {
  status = 0;
  int32_t from = 1;
  for (;;) {
    // Taken afresh on each pass because RPLSTR changes the length.
    int32_t n = std::clamp(length, 0, line.len());
    int32_t start = 0, end = 0;
    if (from > n) return;
    LOCQOT(line.sub(0, n), from, start, end);
    if (start == 0) return;
    if (end == 0) {
      if (lenient != 0) return;
      QEXMSG(2, Fstr("Unclosed quoted string"));
      status = -1;
      return;
    }
    char name[kSymbol];
    int32_t name_length = 0, handle = 0;
    SYMSCR(Fstr(name, kSymbol), name_length, handle);
    if (handle == 0) {
      QEXMSG(2, Fstr("Error storing quoted string"));
      status = -1;
      return;
    }
    // Positions are 1-based and inclusive: start 5 and end 9 copy five bytes from offset 4. The
    // copy must come before RPLSTR overwrites them.
    std::string quoted(line.data() + start - 1, static_cast<size_t>(end - start + 1));
    strput(handle, Fstr(quoted), static_cast<int32_t>(quoted.size()));
    int32_t st = 0;
    RPLSTR(line, length, start, end, Fstr(name, kSymbol), kSymbol, st);
    if (st != 0) {
      // No symbol in the line refers to this handle, so it is given back here.
      strrel(handle);
      QEXMSG(2, Fstr("Error storing quoted string"));
      status = -1;
      return;
    }
    // The text of an encoded file is never shown.
    if (!core().line.encoded)
      trace(Trace::str, "Reserved symbol created: %1%, \"%2%\"", std::string_view(name, kSymbol), quoted);
    // With start 5 the symbol fills positions 5 to 12 and the search resumes at 13.
    from = start + kSymbol;
  }
}

void QEXRRV(Fstr line, int32_t& length, const int32_t& release, int32_t& status) {
  status = 0;
  int32_t p = 0;  // 0-based scan position
  for (;;) {
    std::string_view text = head(line, length);
    size_t at = text.find("$$$", static_cast<size_t>(p));
    if (at == std::string_view::npos) return;
    int32_t number = 0;
    // A "$$$" with fewer than eight characters left is not looked up; number stays 0 and it
    // remains plain text.
    if (at + kSymbol <= text.size()) SYMQSC(line.sub(static_cast<int32_t>(at), kSymbol), kSymbol, number);
    if (number == 0) {
      // Moves one character, not three, so that in "$$$$00012" the symbol starting at the second
      // "$" is still found.
      p = static_cast<int32_t>(at) + 1;
      continue;
    }
    std::string name(text.substr(at, kSymbol));
    // A released text is gone: the symbol is dropped from the line.
    std::string value(core().pool.in_use(number) ? strview(number) : std::string_view());
    // The text is released only at the symbol's last occurrence in the line, since earlier ones
    // must leave it for those further right. The value was copied beforehand, so RPLSTR can still
    // insert it.
    if (release == 1 && text.find(name, at + kSymbol) == std::string_view::npos && core().pool.in_use(number)) {
      strrel(number);
      trace(Trace::str, "Reserved symbol destroyed: %1%", name);
    }
    int32_t st = 0;
    int32_t from = static_cast<int32_t>(at) + 1;
    RPLSTR(line, length, from, from + kSymbol - 1, Fstr(value), static_cast<int32_t>(value.size()), st);
    if (st != 0) {
      QEXMSG(2, Fstr("Error restoring quoted string"));
      status = -1;
      return;
    }
    // Resumes after the inserted text, so a "$$$" inside a restored string is not expanded in
    // turn.
    p = static_cast<int32_t>(at + value.size());
  }
}

void QEXENV(const int32_t& code, Fstr text1, const int32_t& length1, Fstr text2, const int32_t& length2) {
  SpecialChars& c = core().chars;
  std::string_view a = head(text1, length1), b = head(text2, length2);
  switch (code) {
    case 0: {
      auto line = [](const char* tmpl, std::string_view x, std::string_view y = {}) {
        queue_value(x);
        // Queues as many values as the template has markers.
        if (std::string_view(tmpl).find("%2%") != std::string_view::npos) queue_value(y);
        INFORM(Fstr(tmpl), -1);
      };
      line("Function delimiters    %1% %2%", c.functions.first(), c.functions.second());
      line("Inline expansion       %1% %2%", c.expansion.first(), c.expansion.second());
      line("Command repetition     %1% %2%", c.repetition.first(), c.repetition.second());
      line("QEX suppression        %1%", c.suppression.first());
      line("Line continuation      %1%", c.continuation.first());
      line("Line separation        %1%", c.separator.first());
      line("Variable substitution  %1%", c.substitution.first());
      return;
    }
    // The two presets differ only in the function delimiters and the brackets flag.
    case 1:
    case 2:
      if (code == 1) {
        set_pair(c.functions, "[", "]");
      } else {
        set_pair(c.functions, "(+", "+)");
      }
      c.brackets = code == 1;
      set_pair(c.expansion, "{!", "!}");
      set_pair(c.repetition, "(!", "!)");
      // Suppression and continuation can share "~" because SRCGET looks for the first in the
      // line's opening token and for the second at its end.
      set_one(c.suppression, 0, "~");
      set_one(c.continuation, 0, "~");
      set_one(c.separator, 0, ";");
      set_one(c.substitution, 0, "%");
      hand_delimiters();
      return;
    case 3:
      set_pair(c.functions, a, b);
      // Set when either delimiter is exactly one square bracket; "[[" does not count.
      c.brackets = a == "[" || a == "]" || b == "[" || b == "]";
      hand_delimiters();
      return;
    case 4: set_pair(c.expansion, a, b); return;
    case 5: set_pair(c.repetition, a, b); return;
    case 6: set_one(c.suppression, 0, a); return;
    case 7: set_one(c.continuation, 0, a); return;
    // An empty text turns splitting off, as SRCGET skips it when the separator is empty.
    case 8: set_one(c.separator, 0, a); return;
    case 9: set_one(c.substitution, 0, a); return;
    default:
      fatalC("Invalid CODE (QEXENV)", -1);
  }
}

}  // namespace qex
