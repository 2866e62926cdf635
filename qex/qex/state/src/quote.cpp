// Quoted strings behind reserved symbols, and the special-character settings.
#include "qex/quote.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mobase/edit.h"
#include "mobase/mes.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/qexmsg.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace qex {

// Takes quoted strings out of a line, parks each in the string pool and leaves an eight-character
// name in its place, so later steps can work on the line without touching quoted text. Hiding
// walks the line and records every handle it parks in line_symbols; restoring trusts only those
// records, so a name that quoting did not make stays ordinary text. Each record carries the read
// level it was made at, which lets the sweep and settle steps spare symbols of an enclosing read.
// The special-character settings are separate state, changed by code through QEXENV.
LineSymbols line_symbols;

SpecialChars special_chars;

namespace {

constexpr int32_t kSymbol = 8;  // "$$$" and five digits

// The cell is blanked first, so a short text leaves nothing of a longer earlier one; text past 16
// characters is cut and the stored length counts only what was kept.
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

std::string_view head(Fstr text, int32_t length) {
  return {text.data(), static_cast<size_t>(std::clamp(length, 0, text.len()))};
}

void hand_delimiters() {
  SpecialChars& c = special_chars;
  // The hook is optional, and it gets the function delimiters only after both halves are set.
  if (hooks.set_delimiters) hooks.set_delimiters(c.functions);
}

}  // namespace

namespace {

LineSymbols& made() { return line_symbols; }

LineSymbols::Made* find_made(int32_t handle) {
  for (LineSymbols::Made& m : made().made)
    if (m.handle == handle) return &m;
  return nullptr;
}

// A pool handle can come back after its release, so an old record is revived with the current
// level instead of adding a second one; find_made relies on one record per handle.
void record(int32_t handle) {
  LineSymbols& r = made();
  if (LineSymbols::Made* m = find_made(handle)) {
    m->live = true;
    m->level = r.level;
    return;
  }
  r.made.push_back(LineSymbols::Made{handle, r.level, true});
}

// The number a text of the symbols' form names, 0 when the 8 characters are none.
int32_t symbol_number(std::string_view text) {
  // The field built below spans eight characters whatever the view holds, so a shorter tail must
  // be turned away first.
  if (text.size() < kSymbol) return 0;
  int32_t number = 0;
  SYMQSC(Fstr(const_cast<char*>(text.data()), kSymbol), kSymbol, number);
  return number;
}

// The 1-based position of the next text of the symbols' form from `from` that must be hidden
// as text: in a plain text every one, otherwise those that are no recorded symbol. 0 for none.
int32_t next_lookalike(std::string_view text, int32_t from, bool plain) {
  // The position is 1-based and the search 0-based. Each retry moves on by one character, so in
  // "$$$$00012" both the first and the second "$" are tried as the start of a name.
  for (size_t at = text.find("$$$", static_cast<size_t>(from - 1)); at != std::string_view::npos;
       at = text.find("$$$", at + 1)) {
    int32_t number = symbol_number(text.substr(at));
    if (number != 0 && (plain || find_made(number) == nullptr)) return static_cast<int32_t>(at) + 1;
  }
  return 0;
}

// One line is told of a storing failure once, however many of its parts fail.
void storing_failed() {
  if (made().told) return;
  made().told = true;
  QEXMSG(2, Fstr("Error storing quoted string"));
}

// Stores the text under a new symbol and puts the symbol's name in its place; false after
// the message "Error storing quoted string".
bool park(Fstr line, int32_t& length, int32_t start, int32_t end, std::string_view text) {
  char name[kSymbol];
  int32_t name_length = 0, handle = 0;
  SYMSCR(Fstr(name, kSymbol), name_length, handle);
  if (handle == 0) {
    storing_failed();
    return false;
  }
  std::string stored(text);
  strput(handle, Fstr(stored), static_cast<int32_t>(stored.size()));
  int32_t st = 0;
  RPLSTR(line, length, start, end, Fstr(name, kSymbol), kSymbol, st);
  if (st != 0) {
    // The line does not carry the name and no record exists yet, so the handle has to be released
    // here or nothing would find it again.
    strrel(handle);
    storing_failed();
    return false;
  }
  record(handle);
  // The text of an encoded file is never shown.
  if (!line_block.encoded)
    trace(Trace::str, "Reserved symbol created: %1%, \"%2%\"", std::string_view(name, kSymbol), stored);
  return true;
}

// Parks quoted strings and lookalikes from left to right, whichever starts first. A lookalike
// inside quotes starts later than its quote and so travels with the quoted string. On failure the
// parts already parked stay parked, and status is -1.
void hide(Fstr line, int32_t& length, int32_t lenient, bool plain, int32_t& status) {
  status = 0;
  int32_t from = 1;
  for (;;) {
    // Parking changes the length, so the bounds and the view are taken anew on each pass.
    int32_t n = std::clamp(length, 0, line.len());
    if (from > n) return;
    std::string_view text(line.data(), static_cast<size_t>(n));
    int32_t start = 0, end = 0;
    LOCQOT(line.sub(0, n), from, start, end);
    int32_t look = next_lookalike(text, from, plain);
    if (look != 0 && (start == 0 || look < start)) {
      // Text that reads like a symbol is parked as it stands and comes back unchanged.
      std::string same(text.substr(static_cast<size_t>(look - 1), kSymbol));
      if (!park(line, length, look, look + kSymbol - 1, same)) {
        status = -1;
        return;
      }
      from = look + kSymbol;
      continue;
    }
    // A lookalike without any quote was handled above, so here nothing is left to hide.
    if (start == 0) return;
    if (end == 0) {
      if (lenient != 0) return;
      QEXMSG(2, Fstr("Unclosed quoted string"));
      status = -1;
      return;
    }
    // The text is copied with its quotes, because park overwrites the very characters the view
    // points at.
    std::string quoted(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1)));
    if (!park(line, length, start, end, quoted)) {
      status = -1;
      return;
    }
    // Scanning resumes behind the name: a string at 5 to 9 is replaced by a name at 5 to 12, and
    // the next pass starts at 13. Otherwise a plain scan would park the new name again.
    from = start + kSymbol;
  }
}

}  // namespace

void QEXCRV(Fstr line, int32_t& length, const int32_t& lenient, int32_t& status) {
  hide(line, length, lenient, false, status);
}

void hide_plain(Fstr line, int32_t& length, int32_t& status) { hide(line, length, 1, true, status); }

// Puts the parked texts back, working only on recorded names. With release 1 the pool entries are
// freed as their last mention in the line is reached.
void QEXRRV(Fstr line, int32_t& length, const int32_t& release, int32_t& status) {
  status = 0;
  int32_t p = 0;  // 0-based scan position
  for (;;) {
    std::string_view text = head(line, length);
    size_t at = text.find("$$$", static_cast<size_t>(p));
    if (at == std::string_view::npos) return;
    int32_t number = symbol_number(text.substr(at));
    LineSymbols::Made* m = number == 0 ? nullptr : find_made(number);
    if (m == nullptr) {
      // Not a symbol that quoting made: text.
      p = static_cast<int32_t>(at) + 1;
      continue;
    }
    std::string name(text.substr(at, kSymbol));
    // The handle may have been released straight through the pool, so the record is brought up to
    // date before its text is read.
    if (m->live && !string_pool.in_use(number)) m->live = false;
    // A released text is gone: the symbol is dropped from the line.
    std::string value(m->live ? strview(number) : std::string_view());
    // A name that occurs again further on keeps its text: of two mentions of "$$$00007", the first
    // is only filled in and the second also releases the handle.
    if (release == 1 && m->live && text.find(name, at + kSymbol) == std::string_view::npos) {
      strrel(number);
      m->live = false;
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
    // The scan skips the restored text, so a parked lookalike that has just come back is not taken
    // for a symbol.
    p = static_cast<int32_t>(at + value.size());
  }
}

std::string restored_text(std::string_view hidden, int32_t release) {
  // Room for the line and every recorded text.
  size_t room = hidden.size();
  for (const LineSymbols::Made& m : made().made)
    if (m.live) room += strview(m.handle).size();
  // At least one character is allocated, so the field has storage even for an empty line.
  std::vector<char> buffer(std::max<size_t>(room, 1), ' ');
  std::copy(hidden.begin(), hidden.end(), buffer.begin());
  int32_t length = static_cast<int32_t>(hidden.size()), st = 0;
  QEXRRV(Fstr(buffer.data(), static_cast<int32_t>(buffer.size())), length, release, st);
  return std::string(buffer.data(), static_cast<size_t>(std::clamp(length, 0, static_cast<int32_t>(buffer.size()))));
}

// Hides a plain text into a field, all or nothing: on failure the field is left as it was and
// length is 0.
bool hide_into(std::string_view plain, Fstr field, int32_t& length) {
  // Hiding can lengthen the text, as a two-character "" becomes an eight-character name, so the
  // work area is larger than both the text and the field.
  std::vector<char> buffer(std::max<size_t>(plain.size(), static_cast<size_t>(field.len())) + 1, ' ');
  std::copy(plain.begin(), plain.end(), buffer.begin());
  int32_t n = static_cast<int32_t>(plain.size()), st = 0;
  Fstr work(buffer.data(), static_cast<int32_t>(buffer.size()));
  hide_plain(work, n, st);
  if (st != 0 || n > field.len()) {
    // What was parked for it goes again.
    QEXRRV(work, n, 1, st);
    length = 0;
    return false;
  }
  field.set(std::string_view(buffer.data(), static_cast<size_t>(n)));
  length = n;
  return true;
}

// Drops the records without releasing any pool text; strini calls it when the pool itself is
// replaced.
void forget_symbols() {
  made().made.clear();
  made().told = false;
}

void sweep_symbols(const std::vector<std::string_view>& keep, bool every_level) {
  LineSymbols& r = made();
  std::vector<LineSymbols::Made> kept;
  for (const LineSymbols::Made& m : r.made) {
    // Symbols of an enclosing read belong to its line, which is not done.
    if (!every_level && m.level != 0 && m.level < r.level) {
      kept.push_back(m);
      continue;
    }
    if (!m.live) continue;
    char name[kSymbol + 1];
    std::snprintf(name, sizeof name, "$$$%05d", m.handle);
    bool held = false;
    for (std::string_view t : keep) held = held || t.find(std::string_view(name, kSymbol)) != std::string_view::npos;
    if (held) {
      kept.push_back(m);
      continue;
    }
    // strrel reports a handle that is not allocated, so one already released elsewhere is passed
    // over.
    if (string_pool.in_use(m.handle)) {
      strrel(m.handle);
      trace(Trace::str, "Reserved symbol destroyed: %1%", std::string_view(name, kSymbol));
    }
  }
  r.made = std::move(kept);
  r.told = false;
}

// Clears out records whose text is gone, but only once the line names no live symbol. Until then
// they matter: QEXRRV drops a recorded dead name from the line, whereas an unrecorded one stays as
// text.
void settle_symbols(std::string_view line) {
  LineSymbols& r = made();
  for (size_t at = line.find("$$$"); at != std::string_view::npos; at = line.find("$$$", at + 1)) {
    // Text that is no symbol gives 0, which matches nothing because park never records handle 0.
    const LineSymbols::Made* m = find_made(symbol_number(line.substr(at)));
    if (m != nullptr && m->live) return;
  }
  std::vector<LineSymbols::Made> kept;
  for (const LineSymbols::Made& m : r.made)
    if (m.live || (m.level != 0 && m.level < r.level)) kept.push_back(m);
  r.made = std::move(kept);
}

// Looks at the first eight characters only, and answers for a recorded symbol even when its text
// has been released.
int32_t made_symbol(std::string_view name) {
  int32_t number = symbol_number(name);
  return number != 0 && find_made(number) != nullptr ? number : 0;
}

void QEXENV(const int32_t& code, Fstr text1, const int32_t& length1, Fstr text2, const int32_t& length2) {
  SpecialChars& c = special_chars;
  std::string_view a = head(text1, length1), b = head(text2, length2);
  switch (code) {
    case 0: {
      // The second value is queued only if the template has a place for it, so values and inserts
      // match in number.
      auto line = [](const char* tmpl, std::string_view x, std::string_view y = {}) {
        queue_value(x);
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
      set_one(c.suppression, 0, "~");
      set_one(c.continuation, 0, "~");
      set_one(c.separator, 0, ";");
      set_one(c.substitution, 0, "%");
      hand_delimiters();
      return;
    case 3:
      set_pair(c.functions, a, b);
      // Only an exact one-character bracket on either side sets the flag; "[[" does not.
      c.brackets = a == "[" || a == "]" || b == "[" || b == "]";
      hand_delimiters();
      return;
    case 4: set_pair(c.expansion, a, b); return;
    case 5: set_pair(c.repetition, a, b); return;
    case 6: set_one(c.suppression, 0, a); return;
    case 7: set_one(c.continuation, 0, a); return;
    case 8: set_one(c.separator, 0, a); return;
    case 9: set_one(c.substitution, 0, a); return;
    default:
      fatalC("Invalid CODE (QEXENV)", -1);
  }
}

}  // namespace qex
