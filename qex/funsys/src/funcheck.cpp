// The checks of a typed value against a choice list.
#include "qex/funcheck.h"

#include <algorithm>
#include <vector>

#include "base/fstr.h"
#include "mobase/chr.h"
#include "mobase/text.h"
#include "qex/funbuild.h"
#include "qex/strlist.h"

namespace qex {
namespace {

// Checks typed text against the list read through LSTGET, or a typed number against symbol ranges,
// and swaps it for its accepted form. FUNVCS runs pass over the list twice, first with case kept
// and then folded, and FUNVCH turns the index it returns into a status and the list's own text.
// FUNVSY works without the list. Text that is refused stays as typed.
std::string entry(int32_t i) {
  Ftext<kListWidth> e;
  LSTGET(e.f(), i);
  return e.str();
}

std::string folded(std::string s) {
  if (!s.empty()) CHRFCS8(Fstr(s.data(), static_cast<int32_t>(s.size())));
  return s;
}

// One pass over the list: `match` tells whether an entry matches and `whole` whether it is
// taken at once.
template <class Match, class Whole>
int32_t pass(int32_t count, Match match, Whole whole) {
  int32_t found = 0, matches = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const std::string e = entry(i);
    if (!match(e)) continue;
    if (whole(e)) return i;
    ++matches;
    found = i;
  }
  // With entries MAIN and MAPLE, "MA" matches both and gives -1, while "MAI" gives index 1; 0
  // means no match.
  return matches == 1 ? found : matches == 0 ? 0 : -1;
}

}  // namespace

int32_t FUNVCS(const std::string& typed, int32_t count, int32_t width) {
  const std::string text = Fstr(typed).str();
  // One character beyond width is kept so that an overlong text can't pass as a shorter entry:
  // with width 4, ROADS keeps its S and misses ROAD.
  const size_t n = std::min(text.size(), static_cast<size_t>(std::max(width, 0)) + 1);
  const std::string head = text.substr(0, n);
  const int32_t exact = pass(
      count,
      [&](const std::string& e) {
        const size_t start = e.find_first_not_of(' ');
        return start != std::string::npos && e.compare(start, n, head) == 0;
      },
      [&](const std::string& e) { return e.substr(std::min(e.find_first_not_of(' '), e.size())) == text; });
  // An ambiguous -1 returns here too; the folded pass runs only when the first one matched
  // nothing.
  if (exact != 0) return exact;
  const std::string fhead = folded(head), ftext = folded(text);
  return pass(
      count, [&](const std::string& e) { return folded(e.substr(0, n)) == fhead; },
      [&](const std::string& e) { return e == text || folded(e) == ftext; });
}

void FUNVCH(std::string& text, int32_t count, int32_t width, int32_t flags, int32_t& status) {
  status = 0;
  if (flags == 2 || flags == 3) return;
  const int32_t i = FUNVCS(text, count, width);
  if (i < 1) {
    status = -1;
    return;
  }
  text = entry(i);
}

void FUNVSY(std::string& text, const std::string& ranges, int32_t& status) {
  int32_t number = 0;
  DECINT(Fstr(text), static_cast<int32_t>(text.size()), number, status);
  if (status != 0) return;
  std::vector<SymbolRange> list;
  if (!FUNASV(Fstr(ranges), list)) {
    status = -1;
    return;
  }
  bool inside = false;
  int32_t widest = 0;
  for (const SymbolRange& r : list) {
    // One bound above kMaxSymbol refuses the whole set, even if an earlier range already held the
    // number.
    if (r.low > kMaxSymbol || r.high > kMaxSymbol) {
      status = -1;
      return;
    }
    widest = std::max(widest, r.digits);
    if (number >= r.low && number <= r.high) inside = true;
  }
  if (!inside || !symbol_defined(0, number)) {
    status = -1;
    return;
  }
  std::string out = std::to_string(number);
  // Pads on the right: 7 with a widest of 3 becomes 7 and two blanks.
  if (out.size() < static_cast<size_t>(widest)) out.resize(static_cast<size_t>(widest), ' ');
  text = out;
  status = 0;
}

}  // namespace qex
