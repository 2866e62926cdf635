// Usage files: reading, finding a command by name or abbreviation, listing commands.
#include <cstring>
#include <string>

#include "afile/afile.h"
#include "base/text.h"
#include "clisys/clisys.h"
#include "clisys/usg.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/mvmem.h"
#include "mobase/pager.h"
#include "mobase/tok.h"

// Keeps the usage table in usgcmn and answers questions about it. USGRD fills it from a file, one
// entry per logical line, as a code, a name and a usage text that share one position. USGFND turns
// a typed name into a command with its usage texts, and falls back on USGLST to show the
// candidates when an abbreviation is ambiguous. Entries of one command must follow each other,
// since both routines treat a run of equal names as one command.
UsageTableBlock usgcmn;

namespace {

constexpr int32_t kFileLineWidth = 1024;

using base::upper;

std::string name_of(int32_t e) { return std::string(Fstr(usgcmn.names[static_cast<size_t>(e)].data(), 16).trim()); }

// Usage text n (from 1) of the table.
std::string text_of(int32_t n) {
  // The store counts in words while the tag holds the length in bytes, so the tag decides how much
  // of the last word is text.
  int32_t words[kUsageWidth / 4 + 1];
  int32_t tag = 0, nwords = 0, st = 0;
  const int32_t capacity = kUsageWidth / 4 + 1;
  MVGET(usgcmn.texts, n, tag, capacity, words, nwords, st);
  if (st != 0) return {};
  if (tag < 0) tag = 0;
  if (tag > kUsageWidth) tag = kUsageWidth;
  return std::string(reinterpret_cast<const char*>(words), static_cast<size_t>(tag));
}

// The typed name is not a file along the interpreter's search path 3: the interpreter's file
// search is not reachable through the base library yet, so no name is found there.
bool found_on_tool_path(Fstr) { return false; }

// A negative texts handle marks that no store exists, so a second release is harmless; the flags
// survive a release.
void release_table() {
  if (usgcmn.texts >= 0) MVDEL(usgcmn.texts);
  usgcmn.texts = -1;
  usgcmn.count = 0;
  usgcmn.codes.clear();
  usgcmn.names.clear();
}

// Stores one entry; false when its first character is no digit.
bool store_entry(std::string entry) {
  if (entry.empty() || entry[0] < '0' || entry[0] > '9') return false;
  const int32_t code = entry[0] - '0';
  char field[kUsageWidth];
  Fstr f(field, kUsageWidth);
  f.set(std::string_view(entry).substr(1));
  const int32_t left = -1;
  CHRJST(f, left);
  CHREXP(f, Fstr("[]<>{}()|/&"));
  std::string_view all = f.trim();
  size_t blank = all.find(' ');
  std::string_view name = all.substr(0, blank);
  // A line with a name alone is valid and gets an empty usage text.
  std::string_view usage = blank == std::string_view::npos ? std::string_view() : all.substr(blank + 1);

  std::array<char, 16> n16;
  Fstr(n16.data(), 16).set(name);
  usgcmn.codes.push_back(code);
  usgcmn.names.push_back(n16);
  // Counted before the store call because texts are numbered from 1: the entry at index 0 has text
  // 1, which is why USGFND asks for e + 1.
  ++usgcmn.count;
  int32_t words[kUsageWidth / 4 + 1] = {};
  std::memcpy(words, usage.data(), usage.size());
  // Rounds up to whole words: a usage of 10 bytes takes (10 + 3) / 4 = 3 words and the tag 10.
  const int32_t nwords = static_cast<int32_t>(usage.size() + 3) / 4, tag = static_cast<int32_t>(usage.size());
  int32_t st = 0;
  MVPUT(usgcmn.texts, usgcmn.count, tag, nwords, words, st);
  return true;
}

}  // namespace

void USGRD(Fstr file, int32_t& status) {
  int32_t unit = 0;
  AOPEN(unit, file, status);
  if (status != 0) return;
  // Released only once the file is open, so a failed open leaves the previous table usable.
  release_table();
  int32_t st = 0;
  MVCREAT(usgcmn.texts, st);

  char buf[kFileLineWidth];
  Fstr line(buf, kFileLineWidth);
  auto read = [&](std::string& out) {
    int32_t len = 0, rs = 0;
    MREADA(unit, line, len, rs);
    if (rs != 0) return false;
    out.assign(line.trim());
    return true;
  };
  std::string text;
  while (read(text)) {
    if (text.empty() || text[0] == '#') continue;
    // A last "~" joins the next line, in its place a blank.
    std::string next;
    // "1COPY a~" followed by "b" becomes "1COPY a b". A joined line is not tested for "#" or
    // emptiness, and at the end of the file the blank simply stays.
    while (!text.empty() && text.back() == '~') {
      text.back() = ' ';
      if (!read(next)) break;
      text += next;
    }
    if (!store_entry(text)) {
      // Unit and half-built table are given up before the fatal message.
      ACLOSE(unit);
      release_table();
      FATAL("Cannot parse command name (USGRD)", -1);
    }
  }
  ACLOSE(unit);
  status = 0;
}

void USGLOD(Fstr file, int32_t& status) {
  status = 0;
  if (!file.blank()) {
    USGRD(file, status);
    if (status != 0) {
      // The name as given failed, so it is tried once more in the form ANAME completes; the status
      // of this second attempt is the one returned.
      char full[128];
      const int32_t kind = -2;
      ANAME(file, Fstr(full, 128), kind);
      USGRD(Fstr(full, 128), status);
    }
  }
  CommandLineBlock& C = clicmn;
  int32_t none = -1;
  // The handle is taken out of the block before the store is deleted, so clicmn no longer refers
  // to it. This clearing also happens when the file name is blank or the load failed.
  std::swap(C.store, none);
  if (none >= 0) MVDEL(none);
  C.arguments.clear();
  C.keywords.clear();
  C.count = C.written = 0;
}

// Status is 0 when found, -1 when unknown and -10 when ambiguous. The caller's lines must have
// room for kUsageLines lines of lines.len() characters each, because the length describes one line
// only.
void USGFND(Fstr typed, Fstr command, Fstr lines, int32_t& code, int32_t& count, int32_t& status) {
  status = -1;
  count = 0;
  char t16[16];
  Fstr(t16, 16).set(typed.all());
  CHRFCS(Fstr(t16, 16));
  const std::string want(Fstr(t16, 16).trim());
  const size_t L = want.size();
  if (L == 0) return;

  int32_t found = -1, prefixes = 0, first_prefix = -1;
  // Several entries of one command are no ambiguity: with SHOW, SHOW and SHIFT, "SHO" counts two
  // prefixes but one name, while "SH" counts three and clears this flag.
  bool one_name = true;
  for (int32_t e = 0; e < usgcmn.count; ++e) {
    const std::string written = name_of(e);
    const std::string up = upper(written);
    if (up.size() >= L && up.compare(0, L, want) == 0) {
      if (up.size() == L) {
        found = e;
        break;
      }
      if (prefixes++ == 0) first_prefix = e;
      else if (up != upper(name_of(first_prefix))) one_name = false;
    }
    char shortf[16];
    int32_t slen = 0;
    // The form CHRUPO derives from the name is accepted in full whatever the abbreviation flag
    // says. The first entry that matches this way or by its whole name ends the search.
    CHRUPO(Fstr(usgcmn.names[static_cast<size_t>(e)].data(), 16), Fstr(shortf, 16), slen);
    if (std::string_view(shortf, static_cast<size_t>(slen)) == want) {
      found = e;
      break;
    }
  }
  const bool abbreviations = usgcmn.flags[0] != 0;
  if (found < 0) {
    if (abbreviations && prefixes > 0 && one_name) {
      found = first_prefix;
    } else {
      if (abbreviations && prefixes > 1 && !found_on_tool_path(typed)) {
        P23INI();
        int32_t st = 0;
        P23WRT(Fstr("Command abbreviation not unique.  Possibilities:"), st);
        USGLST(Fstr(t16, 16), static_cast<int32_t>(L), st);
        P23END();
        status = -10;
      }
      return;
    }
  }
  const std::string name = name_of(found);
  command.set(upper(name));
  const int32_t width = lines.len();
  // Starts at the first matching entry and stops at another name or at kUsageLines; the code
  // returned is that of the first entry.
  for (int32_t e = found; e < usgcmn.count && count < kUsageLines && name_of(e) == name; ++e) {
    Fstr(lines.data() + count * width, width).set(text_of(e + 1));
    ++count;
  }
  code = usgcmn.codes[static_cast<size_t>(found)];
  status = 0;
}

void USGLST(Fstr text, const int32_t& length, int32_t& status) {
  status = 0;
  const int32_t n = length < text.len() ? (length < 0 ? 0 : length) : text.len();
  const std::string pattern = upper(Fstr(text.data(), n).trim());
  int32_t queued = 0, listed = 0;
  auto flush = [&]() {
    char line[128];
    int32_t len = 0;
    // The pattern takes exactly four queued names, so flush may run only with four queued.
    MESSUB(Fstr("%1,19% %2,19% %3,19% %4,19%"), Fstr(line, 128), len);
    P23WRT(Fstr(line, 128), status);
    queued = 0;
  };
  for (int32_t e = 0; e < usgcmn.count && status == 0; ++e) {
    const std::string name = name_of(e);
    // Only the last entry of a run of equal names is listed, so each run appears once.
    if (e + 1 < usgcmn.count && name_of(e + 1) == name) continue;
    const std::string up = upper(name);
    if (!pattern.empty() && up.compare(0, pattern.size(), pattern) != 0 &&
        CHRMWD(Fstr(pattern), Fstr(up)) != 0)
      continue;
    MESCHR(Fstr(name), static_cast<int32_t>(name.size()), 0);
    ++listed;
    if (++queued == 4) flush();
  }
  if (queued > 0 && status == 0) {
    // Empty names fill the last row: six names give one row of four and one of two names and two
    // blanks.
    while (queued < 4) {
      meschrC("", 0);
      ++queued;
    }
    flush();
  }
  if (listed == 0 && !pattern.empty()) {
    MESCHR(Fstr(pattern), static_cast<int32_t>(pattern.size()), 0);
    INFORM("No commands are available which match with %1%.", -1);
  }
}

void USGFRE() { release_table(); }

int32_t VALUSG(const int32_t& flag) {
  if (flag < 1 || flag > 3) FATAL("Invalid ICODE (VALUSG)", -1);
  return usgcmn.flags[flag - 1] != 0 ? 1 : 0;
}

void USGSF1(const int32_t& value) { usgcmn.flags[0] = value; }
void USGSF2(const int32_t& value) { usgcmn.flags[1] = value; }
void USGSF3(const int32_t& value) { usgcmn.flags[2] = value; }
