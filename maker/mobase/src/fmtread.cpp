// Formatted reads with a run-time format: the format is compiled into a small tree of edit
// descriptors, then run over the record item by item.
#include "mobase/fmtread.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads values out of a text record under a format given at run time. FMTRD first has Compiler
// turn the whole format into a tree of Nodes, so a syntax error is found before an item is
// written. Run then walks the tree with two cursors, pos in the record and next in the items; each
// data descriptor fills one item, and the walk stops once the items run out. Result 0 means the
// items were filled, 1 a bad format, item kind or field, and -1 a record or format that ended too
// early.
constexpr int32_t kMaxNumber = 32767;  // repeat counts, widths and decimals
constexpr int32_t kMaxDepth = 16;      // nested groups
// One pass skips at most 2^40 and a repeat is below 2^15, so skip * repeat stays under 2^55 and
// fits int64_t.
constexpr int64_t kFar = int64_t{1} << 40;  // a position past any record

enum class Edit { kA, kF, kI, kX, kGroup };

struct Node {
  Edit edit;
  int32_t repeat = 1;
  int32_t width = 0;     // A (0: the item's length), F, I; X: the count
  int32_t decimals = 0;  // F
  std::vector<Node> children;  // a group
  bool data = false;           // a group holding A, F or I somewhere
  int64_t skip = 0;            // a group without data: the characters one pass skips
};

// The compiler over the format with its blanks removed; false on any syntax error.
struct Compiler {
  std::string s;
  size_t at = 0;

  bool peek(char c) const { return at < s.size() && s[at] == c; }
  bool number(int32_t& v) {
    if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at]))) return false;
    int64_t n = 0;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) {
      n = n * 10 + (s[at++] - '0');
      // Checked at each digit, so n cannot overflow however long the run of digits is.
      if (n > kMaxNumber) return false;
    }
    v = static_cast<int32_t>(n);
    return true;
  }
  bool list(std::vector<Node>& out, int depth) {
    // An empty list is accepted, but a comma must be followed by an item, so () compiles and (A,)
    // does not.
    if (peek(')')) return true;
    for (;;) {
      Node n{Edit::kX, 1, 0, 0, {}, false, 0};
      if (!item(n, depth)) return false;
      out.push_back(std::move(n));
      if (!peek(',')) return true;
      ++at;
    }
  }
  bool item(Node& n, int depth) {
    int32_t count = 1;
    if (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) && (!number(count) || count < 1)) {
      return false;
    }
    if (at >= s.size()) return false;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[at])));
    if (c == 'X') {
      ++at;
      n.edit = Edit::kX;
      // The number before X is its width, not a repeat: 5X is one node that skips five characters.
      n.width = count;
      return true;
    }
    n.repeat = count;
    if (c == '(') {
      // The limit also bounds the recursion of Run::list, which follows the same tree.
      if (depth >= kMaxDepth) return false;
      ++at;
      n.edit = Edit::kGroup;
      if (!list(n.children, depth + 1) || !peek(')')) return false;
      ++at;
      for (const Node& k : n.children) {
        if (k.edit != Edit::kX && (k.edit != Edit::kGroup || k.data)) n.data = true;
      }
      if (!n.data) {
        int64_t pass = 0;
        for (const Node& k : n.children) {
          // In 2(3X,2(1X)) the inner group skips 1 per pass and the outer 3 + 1 * 2 = 5; the outer
          // repeat of 2 is applied later by Run::list.
          pass += k.edit == Edit::kX ? k.width : k.skip * k.repeat;
          if (pass > kFar) pass = kFar;
        }
        n.skip = pass;
      }
      return true;
    }
    ++at;
    if (c == 'A') {
      n.edit = Edit::kA;
      if (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) {
        // A0 is refused, since width 0 marks an A written without a width.
        return number(n.width) && n.width > 0;
      }
      return true;
    }
    if (c == 'I') {
      n.edit = Edit::kI;
      return number(n.width) && n.width > 0;
    }
    if (c == 'F') {
      n.edit = Edit::kF;
      if (!number(n.width) || n.width < 1 || !peek('.')) return false;
      ++at;
      return number(n.decimals);
    }
    return false;
  }
};

bool compile(Fstr format, std::vector<Node>& top) {
  Compiler c;
  for (char ch : format.all()) {
    // Blanks are dropped everywhere, even between digits, so F 8 . 2 reads as F8.2.
    if (ch != ' ' && ch != '\0' && ch != '\t') c.s += ch;
  }
  if (!c.peek('(')) return false;
  ++c.at;
  if (!c.list(top, 1) || !c.peek(')')) return false;
  return ++c.at == c.s.size();
}

// A field without its blanks.
std::string squeeze(std::string_view field) {
  std::string out;
  for (char ch : field) {
    if (ch != ' ') out += ch;
  }
  return out;
}

bool read_integer(std::string_view field, int32_t& v) {
  const std::string t = squeeze(field);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) {
    if (i != 0) return false;  // a sign alone
    v = 0;
    return true;
  }
  int64_t n = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    n = n * 10 + (t[i] - '0');
    // 2147483648 is let through until the sign is applied: with a minus it is INT32_MIN, without
    // one the range test below refuses it.
    if (n > int64_t{2147483648}) return false;
  }
  if (negative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<int32_t>(n);
  return true;
}

bool read_real(std::string_view field, int32_t decimals, double& v) {
  const std::string t = squeeze(field);
  if (t.empty()) {
    v = 0.0;
    return true;
  }
  size_t i = 0;
  std::string mantissa;
  if (t[i] == '+' || t[i] == '-') mantissa += t[i++];
  bool point = false;
  int digits = 0;
  for (; i < t.size(); ++i) {
    const char ch = t[i];
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      mantissa += ch;
      ++digits;
    } else if (ch == '.' && !point) {
      mantissa += ch;
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  int64_t exponent = 0;
  if (i < t.size()) {
    // A bare sign also starts an exponent, so 1.5+3 is 1500.
    const char e = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    if (e == 'E' || e == 'D' || e == 'Q') {
      ++i;
    } else if (e != '+' && e != '-') {
      return false;
    }
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) return false;
    for (; i < t.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
      // Later digits are still checked but no longer added, which keeps exponent from overflowing.
      if (exponent < 100000) exponent = exponent * 10 + (t[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Without a written point the last decimals digits are the fraction: 1234 under F8.2 becomes
  // 1234e-2, or 12.34.
  if (!point) exponent -= decimals;
  const std::string text = mantissa + "e" + std::to_string(exponent);
  errno = 0;
  const double d = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(d)) return false;
  v = d;
  return true;
}

struct Run {
  std::string_view record;
  FmtItem* items;
  int32_t count;
  int32_t next = 0;
  int64_t pos = 0;

  static constexpr int kDone = 2;  // the items are done

  int one(const Node& n) {
    // Tested before the record length, so leftover descriptors cause no error once the items are
    // filled.
    if (next == count) return kDone;
    FmtItem& it = items[next];
    const int64_t width = n.edit == Edit::kA && n.width == 0 ? it.text.len() : n.width;
    const bool kind_ok = (n.edit == Edit::kA && it.kind == FmtItem::Kind::kText) ||
                         (n.edit == Edit::kF && it.kind == FmtItem::Kind::kReal && it.real) ||
                         (n.edit == Edit::kI && it.kind == FmtItem::Kind::kInteger && it.integer);
    if (!kind_ok) return 1;
    // X may move pos past the record; that becomes an error only when a data descriptor reads
    // there.
    if (pos + width > static_cast<int64_t>(record.size())) return -1;
    const std::string_view field = record.substr(static_cast<size_t>(pos), static_cast<size_t>(width));
    pos += width;
    switch (n.edit) {
      case Edit::kA: {
        const int64_t len = it.text.len();
        if (width >= len) {
          // A wider field gives its rightmost characters: A5 over abcde into a 3-character item
          // stores cde.
          it.text.set(field.substr(static_cast<size_t>(width - len)));
        } else {
          it.text.set(field);
        }
        break;
      }
      case Edit::kF:
        if (!read_real(field, n.decimals, *it.real)) return 1;
        break;
      default:
        if (!read_integer(field, *it.integer)) return 1;
        break;
    }
    ++next;
    return 0;
  }

  int list(const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
      if (n.edit == Edit::kX) {
        pos = pos + n.width > kFar ? kFar : pos + n.width;
      } else if (n.edit == Edit::kGroup && !n.data) {
        // A group without data is skipped by arithmetic, since nested repeats of up to 32767 could
        // otherwise mean a huge number of passes.
        const int64_t skip = n.skip * n.repeat;
        pos = pos + skip > kFar ? kFar : pos + skip;
      } else {
        // Each pass fills at least one item or returns, so the item count bounds this loop.
        for (int32_t r = 0; r < n.repeat; ++r) {
          const int st = n.edit == Edit::kGroup ? list(n.children) : one(n);
          if (st != 0) return st;
        }
      }
    }
    return 0;
  }
};

}  // namespace

int32_t FMTRD(Fstr format, Fstr record, FmtItem* items, int32_t count) {
  std::vector<Node> top;
  if (!compile(format, top)) return 1;
  Run run{record.all(), items, count < 0 ? 0 : count};
  const int st = run.list(top);
  if (st == Run::kDone) return 0;
  if (st != 0) return st;
  // The format is not started again when items remain.
  return run.next < run.count ? -1 : 0;
}
