// The &BEGIN_MENU scanner: a menu of the block layout read statement by statement into the
// pulldown's or the current form's menu bar.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "qex/mnfile.h"
#include "qex/pdmenu.h"

namespace qex {

namespace {

enum class Statement { other, begin_menu, end_menu, begin_block, end_block, menu_item, separator };

constexpr std::string_view kLayoutBlanks = " \t\b\n";
constexpr const char kFour[] = "    ", kFive[] = "     ";

// The routines of the side the scan writes to.
struct Side {
  void (*header)(Fstr label, Fstr ref, const int32_t& kind, int32_t& first, int32_t& status);
  void (*choice)(Fstr label, Fstr ref, Fstr response, const int32_t& kind, int32_t& first, int32_t& status);
};

struct Scan {
  Scan(const int32_t& h, int32_t& c, int32_t& e, int32_t& n, Fstr b, Side s)
      : handle(h), counter(c), error(e), end(n), buffer(b), side(s) {}
  const int32_t& handle;
  int32_t& counter;
  int32_t& error;
  int32_t& end;
  Fstr buffer;
  Side side;
  int32_t first = 0;     // the first-choice flag of the header being filled
  bool limit = false;    // a routine refused an entry beyond its table
  std::string line;      // the statement line read last

  void note(int32_t status) {
    if (status == -3) limit = true;
  }
};

// After every "&" outside double quotes, the run of letters and punctuation is upper-cased, so
// that statements and the directives of responses may be written in any case.
void upper_words(std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '&' && !quoted) {
      size_t j = i + 1;
      for (; j < line.size(); ++j) {
        const unsigned char d = static_cast<unsigned char>(line[j]);
        if (d == '"' || !(std::isalpha(d) || std::ispunct(d))) break;
        line[j] = static_cast<char>(std::toupper(d));
      }
      i = j - 1;
    }
  }
}

// The next statement line: logical lines of nothing but blanks, tabs, backspaces and line
// feeds are passed over. False at a read error or the end of the file.
bool read_statement(Scan& s) {
  for (;;) {
    MNREAD(s.handle, s.counter, s.error, s.end, s.buffer);
    if (s.error != 0 || s.end != 0) return false;
    const std::string_view t = s.buffer.trim();
    if (t.find_first_not_of(kLayoutBlanks) != std::string_view::npos) {
      s.line.assign(t);
      break;
    }
  }
  upper_words(s.line);
  s.buffer.set(s.line);
  return true;
}

// A statement is the first word of its line; a label or response that mentions a statement
// word leaves the line what its first word makes it. `after` is where the word ends.
Statement statement_of(const std::string& line, size_t& after) {
  const size_t from = line.find_first_not_of(kLayoutBlanks);
  after = from == std::string::npos ? line.size() : line.find_first_of(" \t\b\"", from);
  if (after == std::string::npos) after = line.size();
  const std::string_view word = from == std::string::npos ? std::string_view() : std::string_view(line).substr(from, after - from);
  static const std::pair<std::string_view, Statement> words[] = {
      {"&BEGIN_MENU", Statement::begin_menu}, {"&END_MENU", Statement::end_menu},
      {"&BEGIN_BLOCK", Statement::begin_block}, {"&END_BLOCK", Statement::end_block},
      {"&MENUITEM", Statement::menu_item}, {"&SEPARATOR", Statement::separator}};
  for (const auto& [w, st] : words)
    if (word == w) return st;
  return Statement::other;
}

bool word_end(const std::string& line, size_t at) {
  if (at >= line.size()) return true;
  const unsigned char c = static_cast<unsigned char>(line[at]);
  return !(std::isalnum(c) || c == '_');
}

// Where "&REF" stands as a word outside double quotes, npos when nowhere.
size_t ref_position(const std::string& line, size_t from) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && i >= from && line.compare(i, 4, "&REF") == 0 && word_end(line, i + 4)) {
      return i;
    }
  }
  return std::string::npos;
}

struct Parts {
  std::string label, ref = kFour, response;
};

// The reference, the quoted label and the response of a statement line; 0, -9 (&REF without
// "%") or -6 (no quoted label, when one is needed).
int32_t parts_of(const std::string& line, size_t after, bool needs_label, Parts& p) {
  const size_t ref_at = ref_position(line, after);
  size_t ref_end = std::string::npos;  // just after the reference's "%"
  if (ref_at != std::string::npos) {
    const size_t pct = line.find_first_not_of(" \t", ref_at + 4);
    if (pct == std::string::npos || line[pct] != '%') return -9;
    ref_end = pct + 1;
    const size_t name_end = std::min(line.find_first_of(" \t", ref_end), line.size());
    p.ref = line.substr(ref_end, name_end - ref_end);
    if (p.ref.empty()) p.ref = kFour;
  }
  if (!needs_label) return 0;
  const size_t open = line.find('"', after);
  const size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
  if (close == std::string::npos) return -6;
  p.label = line.substr(open + 1, close - open - 1);
  // The response follows the label; a reference after the label ends what stands before it,
  // and the response starts after the first blank or tab behind the reference's "%".
  size_t from = close + 1;
  if (ref_at != std::string::npos && ref_at > close) {
    const size_t gap = line.find_first_of(" \t", ref_end);
    from = gap == std::string::npos ? line.size() : gap + 1;
  }
  const size_t text = line.find_first_not_of(" \t", std::min(from, line.size()));
  p.response = text == std::string::npos ? std::string() : line.substr(text);
  if (p.response.empty()) p.response = kFive;
  return 0;
}

// The statements of a header's block up to its &END_BLOCK, cascades nested in it included.
// The nesting is counted, not recursed into: a file may nest blocks as deep as it likes.
int32_t scan_block(Scan& s) {
  for (int64_t open = 1; open > 0;) {
    if (!read_statement(s)) return -1;
    size_t after = 0;
    const Statement st = statement_of(s.line, after);
    int32_t status = 0;
    if (st == Statement::end_block) {
      const int32_t kind = kEntryBlockEnd;
      s.side.choice(Fstr(kFour), Fstr(kFour), Fstr(kFour), kind, s.first, status);
      s.note(status);
      --open;
      continue;
    }
    int32_t kind = 0;
    switch (st) {
      case Statement::menu_item: kind = kEntryItem; break;
      case Statement::separator: kind = kEntrySeparator; break;
      case Statement::begin_block: kind = kEntryCascade; break;
      default: return -4;
    }
    Parts p;
    const int32_t r = parts_of(s.line, after, kind != kEntrySeparator, p);
    if (r != 0) return r;
    if (kind == kEntrySeparator) p.label = p.response = kFour;
    s.side.choice(Fstr(p.label), Fstr(p.ref), Fstr(p.response), kind, s.first, status);
    s.note(status);
    if (kind == kEntryCascade) ++open;
  }
  return 0;
}

int32_t scan_menu(Scan& s) {
  if (!read_statement(s)) return -1;
  size_t after = 0;
  if (statement_of(s.line, after) != Statement::begin_menu) return -2;
  for (;;) {
    if (!read_statement(s)) return -1;
    const Statement st = statement_of(s.line, after);
    int32_t status = 0;
    if (st == Statement::end_menu) {
      const int32_t kind = kEntryEndMarker;
      s.side.header(Fstr(kFive), Fstr(kFive), kind, s.first, status);
      s.note(status);
      return s.limit ? -3 : 0;
    }
    if (st != Statement::begin_block) return -4;
    Parts p;
    const int32_t r = parts_of(s.line, after, true, p);
    if (r != 0) return r;
    const int32_t kind = 0;
    s.side.header(Fstr(p.label), Fstr(p.ref), kind, s.first, status);
    s.note(status);
    const int32_t block = scan_block(s);
    if (block != 0) return block;
  }
}

}  // namespace

void mwMenuDefScan(const int32_t& handle, int32_t& counter, const int32_t& target, int32_t& error, int32_t& end,
                   Fstr buffer, int32_t& length, int32_t& result) {
  Scan s(handle, counter, error, end, buffer, target == 1 ? Side{PDRHDR, PDRCHO} : Side{FMRHDR, FMRCHO});
  error = end = 0;
  result = scan_menu(s);
  length = buffer.lenchr();
}

}  // namespace qex
