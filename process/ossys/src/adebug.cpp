// The debug-assignment command mode: a table of programs and their activation lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "mobase/base.h"
#include "mobase/edit.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mobase/qexports.h"
#include "ossys/ossys.h"

// Keeps a table of programs and their activation lines in dbgcmn and lets a user edit it from a
// prompt. ADEBUG checks the password, then loops: read_reply fetches a line, split cuts it into
// Tokens, select turns the first word into a command number, and a do_ function carries it out on
// the table. Entries below dbgcmn.count are the valid ones, and leaving the mode does not clear
// them.
DebugBlock dbgcmn;

namespace {

// Also used as the width of DebugAssignment::line when it is stored and shown, so the two sizes
// must change together.
constexpr int32_t kReplyWidth = 256;
constexpr int32_t kListWidth = 79;

// Same order as the Command values, since select returns the index plus one. A new word needs its
// place in both lists and a higher loop bound in select.
const char* const kCommands[] = {"QUIT", "SET", "LIST", "LISTALL", "CLEAR", "CLEARALL",
                                 "LST",  "LSTA", "CLR", "CLRA",    "COMMANDS"};
enum Command { kQuit = 1, kSet, kList, kListAll, kClear, kClearAll, kLst, kLsta, kClr, kClra, kCommandsWord };

// The password of the mode: a setting of the program, with a default.
std::string password() {
  const char* p = std::getenv("ZEM_DEBUG_PASSWORD");
  return p ? p : "DUVUDAD";
}

using base::upper;

// The words of a reply, as the base library splits them, and where each begins.
struct Tokens {
  std::string text;
  std::vector<std::string> words;
  std::vector<size_t> start;  // 0-based
  bool more = false;          // there were more words than asked for
  // Counts one extra when words were cut off, so exact-count checks refuse an overlong text: a
  // limit of 10 then gives 11. Only indexes below words.size() may be read.
  size_t size() const { return words.size() + (more ? 1 : 0); }
  const std::string& operator[](size_t k) const { return words[k]; }
  // From the start of word k to the end of the last word.
  std::string from(size_t k) const {
    // Taken from the original text, so the blanks between words survive: for "SET A run  x",
    // from(2) is "run  x". There must be a word k.
    size_t e = start.back() + words.back().size();
    return text.substr(start[k], e - start[k]);
  }
};

Tokens split(Fstr text, int32_t max) {
  Tokens t;
  t.text = std::string(text.all());
  const int32_t width = text.len() > 0 ? text.len() : 1;
  // Each field is as wide as the whole text, so even a text of one single word fits.
  std::vector<char> fields(static_cast<size_t>(max) * static_cast<size_t>(width), ' ');
  int32_t count = 0, st = 0;
  CHRTKN(text, max, fields.data(), width, count, st);
  size_t from = 0;
  for (int32_t k = 0; k < count; ++k) {
    std::string w(Fstr(fields.data() + static_cast<size_t>(k) * static_cast<size_t>(width), width).trim());
    // Searching on from the end of the last word gives repeated words their own positions: "SET
    // SET A" starts at 0, 4 and 8.
    size_t at = t.text.find(w, from);
    if (at == std::string::npos) break;
    t.words.push_back(w);
    t.start.push_back(at);
    from = at + w.size();
  }
  t.more = st == -1;
  return t;
}

void line(const std::string& text) { MESLIN(Fstr(text), 0); }
void refuse(const char* text) { NONFTL(Fstr(text), -1); }

// The table's texts fill fixed fields without a terminating null, so they are read by width and
// trimmed.
std::string field(const char* p, int32_t n) { return std::string(Fstr(const_cast<char*>(p), n).trim()); }

void set_prompt(const char* text) {
  PRMSTR(Fstr(text), -1);
  QEXPRM(Fstr(text));
}

// Words laid out in lines of at most 79 characters.
void word_lines(const std::vector<std::string>& words) {
  std::string l;
  for (const std::string& w : words) {
    // Each word costs two blanks plus its length; the eleven command words take 75 characters and
    // fit on one line. The check for an empty line keeps an overlong first word from printing a
    // blank line before it.
    if (!l.empty() && l.size() + 2 + w.size() > static_cast<size_t>(kListWidth)) {
      line(l);
      l.clear();
    }
    l += "  " + w;
  }
  if (!l.empty()) line(l);
}

void show(const DebugAssignment& e) {
  line("Program " + field(e.program, 32) + " is activiated by");
  line("  >" + field(e.line, kReplyWidth) + "<");
}

// Reads one reply; false at the end of input.
bool read_reply(char* buffer) {
  int32_t end = 0;
  RDLINE(Fstr(buffer, kReplyWidth), end);
  return end == 0;
}

void do_set(const Tokens& t) {
  DebugBlock& D = dbgcmn;
  if (t.size() < 3) {
    refuse("Usage: SET <program> <activation line>");
    return;
  }
  if (D.count >= kDebugAssignments) {
    char n[16];
    std::snprintf(n, sizeof n, "%3d", D.count);
    line(std::string("Sorry, but limit of ") + n + " has be reached");
    return;
  }
  char program[32];
  Fstr(program, 32).set(upper(t[1]));
  // Finds the program's entry by comparing all 32 bytes. A match has its line replaced; otherwise
  // k ends at count and the entry is appended.
  int32_t k = 0;
  while (k < D.count && std::memcmp(D.entry[k].program, program, 32) != 0) ++k;
  if (k == D.count) ++D.count;
  DebugAssignment& e = D.entry[k];
  std::memcpy(e.program, program, 32);
  Fstr(e.line, kReplyWidth).set(t.from(2));
  line("Program " + field(e.program, 32) + " will now be activated by");
  line("  >" + field(e.line, kReplyWidth) + "<");
}

void do_list(const Tokens& t) {
  if (t.size() != 2) {
    refuse("Usage: LiST <program>");
    return;
  }
  const std::string program = upper(t[1]);
  int32_t shown = 0;
  for (int32_t k = 0; k < dbgcmn.count; ++k) {
    if (field(dbgcmn.entry[k].program, 32) != program) continue;
    show(dbgcmn.entry[k]);
    ++shown;
  }
  if (shown == 0) line("Sorry, but no current debug assignments");
}

void do_list_all(const Tokens& t) {
  if (t.size() != 1) {
    refuse("Usage: LiSTAll");
    return;
  }
  for (int32_t k = 0; k < dbgcmn.count; ++k) show(dbgcmn.entry[k]);
  if (dbgcmn.count == 0) line("No debug assignments currently active");
}

// False when the input ended while an answer was awaited.
bool do_clear(const Tokens& t) {
  DebugBlock& D = dbgcmn;
  if (t.size() != 2) {
    refuse("Usage: CLeaR <program>");
    return true;
  }
  const std::string program = upper(t[1]);
  bool any = false, more = true;
  set_prompt("Delete <Y/N>");
  // After a removal the later entries move up: the same position is examined again.
  for (int32_t k = 0; k < D.count && more;) {
    if (field(D.entry[k].program, 32) != program) {
      ++k;
      continue;
    }
    any = true;
    show(D.entry[k]);
    char answer[kReplyWidth];
    char first = 0;
    while (first != 'Y' && first != 'N') {
      if (!read_reply(answer)) {
        more = false;
        break;
      }
      std::string a = upper(Fstr(answer, kReplyWidth).trim());
      // Only the first letter counts, so "yes" deletes; an empty answer asks again.
      first = a.empty() ? 0 : a[0];
    }
    if (first == 'Y') {
      // Closes the gap: with 5 entries and k = 1, three move up; for the last entry nothing moves.
      std::memmove(&D.entry[k], &D.entry[k + 1], sizeof(DebugAssignment) * static_cast<size_t>(D.count - k - 1));
      --D.count;
      line("     ***** DELETED *****");
    } else {
      // Also reached when the input ended, so an unanswered entry is kept; the loop then stops
      // because more is false.
      ++k;
    }
  }
  // Passed on both ways out of the loop, so the deletion prompt never outlasts this command.
  set_prompt("Debug");
  if (!any) line("No debug assignments currently active");
  return more;
}

void do_clear_all(const Tokens& t) {
  if (t.size() != 1) {
    refuse("Usage: CLeaRAll");
    return;
  }
  // The old entries stay in memory but are out of reach; do_set overwrites both fields before it
  // shows one again.
  dbgcmn.count = 0;
  line("No debug assignments currently active");
}

void leave() {
  char n[16];
  std::snprintf(n, sizeof n, "%3d", dbgcmn.count);
  line(std::string(n) + " assignment(s) currently set");
}

// The command a word selects: an equal command word at once, else the one that begins with
// it; 0 for none (or several, after listing them).
int32_t select(const std::string& word) {
  std::vector<int32_t> candidates;
  for (int32_t k = 0; k < 11; ++k) {
    // An exact word wins over longer ones, so "LIST" is not ambiguous with LISTALL, while "L"
    // matches LIST, LISTALL, LST and LSTA and is refused with that list.
    if (word == kCommands[k]) return k + 1;
    if (std::strncmp(kCommands[k], word.c_str(), word.size()) == 0) candidates.push_back(k + 1);
  }
  if (candidates.size() == 1) return candidates[0];
  if (candidates.empty()) {
    refuse("Unknown command.");
    TTBELL();
    return 0;
  }
  line("Command not unique.  Possible matches are:");
  std::vector<std::string> names;
  for (int32_t c : candidates) names.emplace_back(kCommands[c - 1]);
  word_lines(names);
  return 0;
}

}  // namespace

void ADEBUG(Fstr text) {
  Tokens words = split(text, 10);
  // The count is tested first because words[1] exists only when there are two words.
  if (words.size() != 2 || words[1] != password()) {
    refuse("********** PASSWORD NOT ACCEPTED **********");
    TTBELL();
    return;
  }
  set_prompt("Debug");
  char reply[kReplyWidth];
  while (read_reply(reply)) {
    Tokens t = split(Fstr(reply, kReplyWidth), kReplyWidth / 2);
    if (t.size() == 0) continue;
    switch (select(upper(t[0]))) {
      case kQuit:
        leave();
        return;
      case kSet:
        do_set(t);
        break;
      case kList:
      case kLst:
        do_list(t);
        break;
      case kListAll:
      case kLsta:
        do_list_all(t);
        break;
      case kClear:
      case kClr:
        // False means the input ended at the deletion question, so the mode ends here instead of
        // reading on.
        if (!do_clear(t)) {
          leave();
          return;
        }
        break;
      case kClearAll:
      case kClra:
        do_clear_all(t);
        break;
      case kCommandsWord: {
        line("Current debug commands:");
        std::vector<std::string> names(std::begin(kCommands), std::end(kCommands));
        word_lines(names);
        break;
      }
      // select has already told the user why no command was chosen.
      default:
        break;
    }
  }
  // The end of input leaves the mode as QUIT does.
  leave();
}

int32_t adebugC(const char* text) {
  // A null pointer is treated as an empty text, and the result is 0 even when the password was
  // refused.
  ADEBUG(Fstr(text ? text : ""));
  return 0;
}
