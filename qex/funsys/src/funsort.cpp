// [SORT]: the elements through the string list and the base library's external sort, as
// texts in collating order or by the numeric value of each element's expression.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "mobase/srt.h"
#include "mobase/textfn.h"
#include "mofeat/expr.h"
#include "body.h"
#include "qex/evltext.h"
#include "qex/funterm.h"
#include "qex/strlist.h"

namespace qex {

namespace {

constexpr int32_t kNumericWords = 8;  // a numeric sort record: the value, the element's number
constexpr int32_t kNumericLoad = 3552;
constexpr int32_t kWorkArea = 32000;  // words of the sort's memory area
constexpr int32_t kSortResult = 4096;

// The sort call-backs' common: the elements to supply, the order received.
struct SortBlock {
  int32_t count = 0;                // elements in the string list, from entry 1
  int32_t next = 0;                 // the next element a read call-back supplies (0-based)
  int32_t width = 0;                // characters of a text key
  std::vector<double> keys;         // numeric keys by element
  std::vector<int32_t> order;       // element numbers in sorted order (numeric sort)
  int32_t written = 0;              // records written back
};

SortBlock& sorting() {
  static SortBlock block;
  return block;
}

// Whether a read call-back has an element to give; after the last it answers the end and
// starts again from the first.
bool element_left(int32_t& end) {
  SortBlock& s = sorting();
  end = s.next >= s.count ? 1 : 0;
  if (end) s.next = 0;
  return end == 0;
}

// Text sort: a key record holds the element's text, blank-padded to the longest element.
void SORRDT(int32_t* record, int32_t& end) {
  SortBlock& s = sorting();
  if (!element_left(end)) return;
  char* text = reinterpret_cast<char*>(record);
  LSTGET(Fstr(text, s.width), s.next + 1);
  ++s.next;
}

int32_t SORCPT(const int32_t* a, const int32_t* b) {
  const int32_t w = sorting().width;
  return CHRCOL(Fstr(const_cast<char*>(reinterpret_cast<const char*>(a)), w),
                Fstr(const_cast<char*>(reinterpret_cast<const char*>(b)), w));
}

void SORWRT(const int32_t* record) {
  SortBlock& s = sorting();
  ++s.written;
  LSTSET(Fstr(const_cast<char*>(reinterpret_cast<const char*>(record)), s.width), s.written, s.width);
}

// Numeric sort: a record holds the value (two words) and the element's number.
void SORRDN(int32_t* record, int32_t& end) {
  SortBlock& s = sorting();
  if (!element_left(end)) return;
  std::memset(record, 0, sizeof(int32_t) * kNumericWords);
  std::memcpy(record, &s.keys[static_cast<size_t>(s.next)], sizeof(double));
  record[2] = s.next;
  ++s.next;
}

int32_t SORCPN(const int32_t* a, const int32_t* b) {
  double x = 0, y = 0;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : x > y ? 1 : 0;
}

void SORWRN(const int32_t* record) {
  SortBlock& s = sorting();
  ++s.written;
  s.order.push_back(record[2]);
}

// The numeric key of an element: its expression's value; false after the element's message.
bool numeric_key(std::string_view element, double& key) {
  const int32_t quiet = 1, loud = 0;
  INFGAG(quiet);
  int32_t handle = 0, type = 0, st = 0;
  INFTRN(-1, Fstr(element), handle, type, st);
  const char* message = nullptr;
  if (st != 0) {
    message = "ERROR - Illegal expression >> %1% << in sort list";
  } else if (type != mofeat::kExprNumeric) {
    message = "ERROR - Non-Numeric argument >> %1% << in sort list";
  } else {
    INFEVL(handle, nullptr, key, st);
    if (st != 0) message = "ERROR - Invalid expression >> %1% << in sort list";
  }
  if (handle != 0) INFCLE(handle);
  INFGAG(loud);
  if (!message) return true;
  MESCHR(Fstr(element), static_cast<int32_t>(element.size()), -1);
  NONFTL(Fstr(message), -1);
  return false;
}

}  // namespace

void FUNSOR(const char* elements, const int32_t& width, const int32_t* lengths, const int32_t& count, Fstr result,
            int32_t& length, int32_t& status) {
  SortBlock& s = sorting();
  auto arg = [&](int32_t i) {
    return std::string_view(elements + static_cast<size_t>(i) * static_cast<size_t>(width),
                            static_cast<size_t>(std::clamp(lengths[i], 0, width)));
  };
  bool numeric = false;
  for (int32_t i = 0; i < count && !numeric; ++i) numeric = same_word(arg(i).substr(0, kListWidth), "-NUMERIC");
  int32_t order = 0;  // 1 ascending, -1 descending, 0 not given
  bool numeric_taken = false;
  s.count = 0;
  s.next = 0;
  s.width = 0;
  s.keys.clear();
  s.order.clear();
  s.written = 0;
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view a = arg(i);
    const std::string_view word = a.substr(0, kListWidth);
    if (order == 0 && same_word(word, "-ASCEND")) {
      order = 1;
    } else if (order == 0 && same_word(word, "-DESCEND")) {
      order = -1;
    } else if (numeric && !numeric_taken && same_word(word, "-NUMERIC")) {
      numeric_taken = true;
    } else {
      ++s.count;
      LSTSET(Fstr(a), s.count, static_cast<int32_t>(a.size()));
      s.width = std::max(s.width, static_cast<int32_t>(std::min<size_t>(a.size(), kListWidth)));
      if (numeric) {
        double key = 0;
        if (!numeric_key(a, key)) {
          status = 98;
          return;
        }
        s.keys.push_back(key);
      }
    }
  }
  if (order == 0) order = 1;
  s.width = std::max(s.width, 1);
  if (numeric) {
    for (int32_t i = 0; i < s.count; ++i) s.order.push_back(i);
  }
  if (s.count >= 2) {
    int32_t st = 0;
    if (numeric) {
      s.order.clear();
      SRTFIL(SORRDN, SORCPN, SORWRN, kNumericWords, kNumericLoad, st);
    } else {
      const int32_t words = (s.width + 3) / 4;
      SRTFIL(SORRDT, SORCPT, SORWRT, words, (kWorkArea - 2 * words) / (words + 1), st);
    }
    if (st != 0) {
      status = 98;
      return;
    }
  }
  // The elements in order, each quoted when it holds a blank, a quote or a comma.
  std::string out;
  out.reserve(256);
  char entry[kListWidth];
  char quoted[2 * kListWidth + 3];
  for (int32_t k = 0; k < s.count; ++k) {
    const int32_t pos = order > 0 ? k : s.count - 1 - k;
    const int32_t index = numeric ? s.order[static_cast<size_t>(pos)] + 1 : pos + 1;
    LSTGET(Fstr(entry), index);
    const std::string_view e = Fstr(entry).trim();
    std::string_view piece = e;
    if (e.empty()) {
      piece = "' '";
    } else if (e.find_first_of(" ',") != std::string_view::npos) {
      int32_t n = static_cast<int32_t>(sizeof quoted), st = 0;
      evl_Quote(Fstr(e), static_cast<int32_t>(e.size()), Fstr(quoted), n, st);
      piece = std::string_view(quoted, static_cast<size_t>(n));
    }
    if (!out.empty()) out += ' ';
    out += piece;
    if (out.size() >= static_cast<size_t>(kSortResult)) break;
  }
  if (out.size() > static_cast<size_t>(kSortResult)) out.resize(kSortResult);
  const int32_t capacity = std::min(length, result.len());
  std::string_view t = out;
  t = t.substr(0, static_cast<size_t>(std::max(capacity, 0)));
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  result.sub(0, capacity).set(t);
  length = static_cast<int32_t>(t.size());
  status = 0;
}

}  // namespace qex
