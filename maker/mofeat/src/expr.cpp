// The expression engine: a translator from the expression language into a small stack code,
// kept in a fixed store of handles, and the evaluator of that code.
#include "mofeat/expr.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mobase/mes.h"
#include "mofeat/qiro.h"

namespace {

// Turns an expression text into typed postfix code and runs that code against records. INFTRN
// claims a free slot of the shared engine block and drives a Parser, which pulls one token at a
// time from its Lexer, checks operand types and emits operations in the order they are to run. The
// slot's index plus one is the handle, with which INFEVL can run the code for many records until
// INFCLE frees the slot. Failures come back as a status, with a message unless INFGAG has silenced
// it.
constexpr int32_t kTextMax = 2048;  // characters of an expression
constexpr int32_t kCodeMax = 2048;  // operations of one translation
constexpr int32_t kNumberMax = 1024;
constexpr int32_t kStringMax = 128;  // quoted strings of one expression
constexpr int32_t kItemMax = 32;     // item references of one expression
// Numbers and texts are counted together, so this also bounds each of the two stacks in INFEVL.
constexpr int32_t kStackMax = 128;   // values waiting on the evaluation stack
constexpr int32_t kNestMax = 96;     // parentheses, NOT and signs nested

// The order carries meaning: comparison() adds a token's distance from tEqual to kEqual or
// kEqualText, and INFEVL tests the range kAdd to kNegate for results that may overflow. A new
// operation must not split these runs.
enum Op : uint8_t {
  kPushNumber,
  kPushString,
  kItemNumber,
  kItemString,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kNegate,
  kEqual,  // then kNotEqual .. kGreaterEqual, in the order of the comparison tokens
  kNotEqual,
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kEqualText,  // the same six on texts
  kNotEqualText,
  kLessText,
  kLessEqualText,
  kGreaterText,
  kGreaterEqualText,
  kAnd,
  kOr,
  kNot,
};

// For the push and item operations, arg is an index into the number, string or item array of the
// same Translation; the others carry 0.
struct Code {
  uint8_t op;
  int32_t arg;
};

struct Piece {
  int32_t at, length;  // a text of the store
};

// One translated expression.
struct Translation {
  // Set by INFTRN only after the whole text has translated, so a failed attempt leaves the slot
  // free for the next call.
  bool used = false;
  int32_t type = 0;
  int32_t table = 0;
  bool bare_words = false;  // without a table, a word is a text
  int32_t ncode = 0, nnumber = 0, nstring = 0, nitem = 0, nstore = 0;
  int32_t depth = 0, most = 0;  // stack depth while emitting, and its greatest value
  Code code[kCodeMax];
  double number[kNumberMax];
  Piece string[kStringMax];
  int32_t item[kItemMax][mofeat::kItemDesc];
  // This cannot run over: INFTRN refuses texts longer than kTextMax, and a token puts in at most
  // as many characters as it has in the source.
  char store[kTextMax];
};

struct EngineBlock {
  Translation slot[mofeat::kExprHandles];
  int32_t gag = 0;
};

EngineBlock& engine() {
  static EngineBlock block;
  return block;
}

// The value is handed over before the template is issued, since it fills %1%; an empty value hands
// over nothing.
void say(const char* tmpl, std::string_view value = {}) {
  if (engine().gag) return;
  if (!value.empty()) MESCHR(Fstr(value), static_cast<int32_t>(value.size()), -1);
  NONFTL(Fstr(tmpl), -1);
}

// ---- Tokens ---------------------------------------------------------------------------------

enum Tok {
  tNumber,
  tString,
  tTrue,
  tFalse,
  tWord,
  tPlus,
  tMinus,
  tStar,
  tSlash,
  tOpen,
  tClose,
  tEqual,  // the six comparisons, in the order of their operations
  tNotEqual,
  tLess,
  tLessEqual,
  tGreater,
  tGreaterEqual,
  tAnd,
  tOr,
  tNot,
  tEnd,
  tBad,  // a character that begins no token, or an unclosed string
};

// The cast matters: isalpha is undefined for a negative char, which is what a byte above 127 is
// where char is signed.
bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool word_char(char c) { return letter(c) || digit(c); }

// Compares without regard to the case of w, but upper must already be in upper case. Lengths must
// agree, so an abbreviation does not match.
bool same(std::string_view w, const char* upper) {
  const size_t n = std::strlen(upper);
  if (w.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(w[i])) != upper[i]) return false;
  return true;
}

// Holds one token of lookahead: tok and text describe the current token while p already stands
// just past it. Parser::item() relies on this to find where a word starts and to move p when a
// name runs on.
struct Lexer {
  std::string_view s;
  size_t p = 0;
  Tok tok = tEnd;
  std::string_view text;  // the token as written
  double number = 0;
  bool unclosed = false;

  void next() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    const size_t start = p;
    tok = scan();
    text = s.substr(start, p - start);
  }

  Tok scan() {
    if (p >= s.size()) return tEnd;
    const char c = s[p];
    if (digit(c) || (c == '.' && p + 1 < s.size() && digit(s[p + 1]))) return scan_number();
    // A point with a digit after it was taken as a number above, so here only the two truth words
    // remain. Comparisons are written EQ, not .EQ., whose first point comes out as tBad.
    if (c == '.') {
      for (const char* w : {".TRUE.", ".FALSE."}) {
        const size_t n = std::strlen(w);
        if (same(s.substr(p, n), w)) {
          p += n;
          return w[1] == 'T' ? tTrue : tFalse;
        }
      }
      ++p;
      return tBad;
    }
    if (c == '\'') return scan_string();
    if (letter(c)) {
      const size_t start = p;
      while (p < s.size() && word_char(s[p])) ++p;
      const std::string_view w = s.substr(start, p - start);
      static const struct {
        const char* word;
        Tok tok;
      } kWords[] = {{"AND", tAnd},  {"OR", tOr},   {"NOT", tNot},        {"EQ", tEqual}, {"NE", tNotEqual},
                    {"LT", tLess}, {"LE", tLessEqual}, {"GT", tGreater}, {"GE", tGreaterEqual}};
      for (const auto& k : kWords)
        if (same(w, k.word)) return k.tok;
      return tWord;
    }
    ++p;
    switch (c) {
      case '+': return tPlus;
      case '-': return tMinus;
      case '*': return tStar;
      case '/': return tSlash;
      case '(': return tOpen;
      case ')': return tClose;
      case '=': return tEqual;
      case '<':
        if (p < s.size() && s[p] == '=') return ++p, tLessEqual;
        if (p < s.size() && s[p] == '>') return ++p, tNotEqual;
        return tLess;
      case '>':
        if (p < s.size() && s[p] == '=') return ++p, tGreaterEqual;
        return tGreater;
      default: return tBad;
    }
  }

  // Digits with an optional point and fraction, then an optional exponent E or D; the number
  // read without the locale.
  Tok scan_number() {
    const size_t start = p;
    while (p < s.size() && digit(s[p])) ++p;
    if (p < s.size() && s[p] == '.') {
      ++p;
      while (p < s.size() && digit(s[p])) ++p;
    }
    // The exponent is taken only when a digit follows the letter and its optional sign. Otherwise
    // p stays before the letter, so 12EQ 3 reads as 12, EQ and 3.
    if (p < s.size() && std::strchr("EeDd", s[p])) {
      size_t q = p + 1;
      if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
      if (q < s.size() && digit(s[q])) {
        p = q;
        while (p < s.size() && digit(s[p])) ++p;
      }
    }
    const size_t n = p - start;
    // Whole numbers of up to 15 digits are exact as they are read digit by digit.
    if (n <= 15) {
      uint64_t v = 0;
      size_t k = start;
      while (k < p && digit(s[k])) v = v * 10 + static_cast<uint64_t>(s[k++] - '0');
      if (k == p) {
        number = static_cast<double>(v);
        return tNumber;
      }
    }
    char buf[400];
    // Refusing a length equal to the buffer keeps one place for the terminator that strtod needs.
    if (n >= sizeof buf) return tBad;
    // from_chars knows no D exponent, so 1D3 is handed to it as 1e3.
    for (size_t i = 0; i < n; ++i) {
      const char c = s[start + i];
      buf[i] = c == 'D' || c == 'd' ? 'e' : c;
    }
    auto r = std::from_chars(buf, buf + n, number);
    if (r.ptr != buf + n) return tBad;
    if (r.ec == std::errc::result_out_of_range) {
      // Too large (a value that fails as an overflow when used) or too small (zero or less).
      buf[n] = '\0';
      number = std::strtod(buf, nullptr);
    } else if (r.ec != std::errc()) {
      return tBad;
    }
    return tNumber;
  }

  // A doubled quote is stepped over as a pair, so 'it''s' is one token. The token keeps its
  // quotes, which primary() removes. Reaching the end of the text sets unclosed, from which
  // syntax() picks its message.
  Tok scan_string() {
    ++p;
    while (p < s.size()) {
      if (s[p] == '\'') {
        if (p + 1 < s.size() && s[p + 1] == '\'') {
          p += 2;
          continue;
        }
        ++p;
        return tString;
      }
      ++p;
    }
    unclosed = true;
    return tBad;
  }
};

// ---- Translation -------------------------------------------------------------------------

enum Type : int32_t { kNone = 0, kNumeric = mofeat::kExprNumeric, kLogical = mofeat::kExprLogical, kText = mofeat::kExprCharacter };

// There is one method for each level of precedence, from the loosest: OR, AND, NOT, comparison,
// sum, product, sign, primary. Each returns the type of what it emitted, or kNone after a failure,
// and leaves lx on the first token it did not use. Operands are emitted before their operation: 1
// + 2 * 3 gives push 1, push 2, push 3, kMultiply, kAdd.
struct Parser {
  Translation& t;
  Lexer lx;
  int32_t nest = 0;
  bool failed = false;

  // Reports the first failure; every caller then returns kNone.
  Type fail(const char* tmpl, std::string_view value = {}) {
    if (!failed) say(tmpl, value);
    failed = true;
    return kNone;
  }
  Type syntax() {
    if (lx.unclosed) return fail("Unclosed quoted string in expression");
    return fail("Syntax error in expression at %1%", lx.tok == tEnd ? std::string_view("<end of expression>") : lx.text);
  }
  Type mismatch(std::string_view at) { return fail("Operand types do not match in expression at %1%", at); }

  // change is the net effect on both evaluation stacks together: 1 for a push, -1 for two operands
  // giving one result, 0 for a change in place. Because most is checked here, INFEVL needs no
  // bounds test while it runs. For example, 1 + (2 + 3) has a most of 3.
  bool emit(Op op, int32_t arg, int32_t change) {
    if (t.ncode >= kCodeMax) return fail("Expression too complex"), false;
    t.code[t.ncode++] = Code{op, arg};
    t.depth += change;
    if (t.depth > t.most) t.most = t.depth;
    if (t.most > kStackMax) return fail("Expression too complex"), false;
    return true;
  }

  Type primary() {
    switch (lx.tok) {
      case tNumber: {
        if (t.nnumber >= kNumberMax) return fail("Expression too complex");
        t.number[t.nnumber] = lx.number;
        if (!emit(kPushNumber, t.nnumber++, 1)) return kNone;
        lx.next();
        return kNumeric;
      }
      case tString: {
        if (t.nstring >= kStringMax) return fail("Expression too complex");
        // The text between the quotes, doubled quotes made single.
        const std::string_view q = lx.text.substr(1, lx.text.size() - 2);
        Piece piece{t.nstore, 0};
        // The lexer lets only paired quotes through between the outer ones, so copying the first
        // of a pair and skipping the second turns it''s into the four characters it's.
        for (size_t i = 0; i < q.size(); ++i) {
          t.store[t.nstore++] = q[i];
          if (q[i] == '\'') ++i;
        }
        piece.length = t.nstore - piece.at;
        t.string[t.nstring] = piece;
        if (!emit(kPushString, t.nstring++, 1)) return kNone;
        lx.next();
        return kText;
      }
      case tTrue:
      case tFalse: {
        if (t.nnumber >= kNumberMax) return fail("Expression too complex");
        // Truth values share the number array as 1 and 0; only the returned type keeps them apart
        // from numbers, so .TRUE. + 1 is a mismatch.
        t.number[t.nnumber] = lx.tok == tTrue ? 1 : 0;
        if (!emit(kPushNumber, t.nnumber++, 1)) return kNone;
        lx.next();
        return kLogical;
      }
      case tWord: return item();
      case tOpen: {
        // Each parenthesis, sign and NOT recurses, so this counter is what bounds the depth of the
        // call stack. After a failure the count no longer matters, because parsing stops.
        if (++nest > kNestMax) return fail("Expression too complex");
        lx.next();
        const Type inner = disjunction();
        --nest;
        if (inner == kNone) return kNone;
        if (lx.tok != tClose) return syntax();
        lx.next();
        return inner;
      }
      default: return syntax();
    }
  }

  // Without a table a word names no item: it is a text, as written ("roads" in
  // "%cov% = roads").
  Type bare_word() {
    if (t.nstring >= kStringMax) return fail("Expression too complex");
    t.string[t.nstring] = Piece{t.nstore, static_cast<int32_t>(lx.text.size())};
    for (char c : lx.text) t.store[t.nstore++] = c;
    if (!emit(kPushString, t.nstring++, 1)) return kNone;
    lx.next();
    return kText;
  }

  // An item of the table; with a table, a name may go on with "-" and more name characters
  // ("COVER-ID"): the longest such name that the table holds wins.
  Type item() {
    const size_t start = lx.p - lx.text.size();
    std::string_view name = lx.text;
    if (t.table <= 0) return t.bare_words ? bare_word() : fail("Unknown name %1% in expression", name);
    // The ends of the candidate names: the word, then each "-" part after it.
    size_t ends[16];
    int32_t count = 0;
    ends[count++] = lx.p;
    size_t e = lx.p;
    // This only collects possible ends. A1-B2-C gives A1, A1-B2 and A1-B2-C; a blank before or
    // after the minus ends the name, so A - B is always a subtraction.
    while (count < 16 && e + 1 < lx.s.size() && lx.s[e] == '-' && word_char(lx.s[e + 1])) {
      ++e;
      while (e < lx.s.size() && word_char(lx.s[e])) ++e;
      ends[count++] = e;
    }
    int32_t desc[mofeat::kItemDesc] = {};
    int32_t found = 0;
    size_t end = lx.p;
    // Longest first: when the table holds both COVER and COVER-ID, the text COVER-ID is the one
    // item. When it holds only COVER, the rest is read again as a minus and a word.
    while (count > 0 && !found) {
      end = ends[--count];
      const std::string_view candidate = lx.s.substr(start, end - start);
      INFEXI(t.table, Fstr(candidate), static_cast<int32_t>(candidate.size()), desc, found);
    }
    if (!found) return fail("Unknown name %1% in expression", name);
    if (t.nitem >= kItemMax) return fail("Expression too complex");
    // The description is copied into the translation, so INFEVL reaches the item without looking
    // its name up again.
    std::memcpy(t.item[t.nitem], desc, sizeof desc);
    const bool text = desc[2] == mofeat::kItemChar;
    if (!emit(text ? kItemString : kItemNumber, t.nitem++, 1)) return kNone;
    // Moves the lexer past the whole accepted name, which may reach beyond the word it had
    // scanned; without this the "-ID" part would be parsed again.
    lx.p = end;
    lx.next();
    return text ? kText : kNumeric;
  }

  // A sign binds tighter than * and / and may be repeated: - -3 emits kNegate twice. A plus emits
  // nothing but still demands a numeric operand.
  Type unary() {
    if (lx.tok == tMinus || lx.tok == tPlus) {
      const bool negate = lx.tok == tMinus;
      const std::string_view at = lx.text;
      if (++nest > kNestMax) return fail("Expression too complex");
      lx.next();
      const Type a = unary();
      --nest;
      if (a == kNone) return kNone;
      if (a != kNumeric) return mismatch(at);
      if (negate && !emit(kNegate, 0, 0)) return kNone;
      return kNumeric;
    }
    return primary();
  }

  // Loops instead of recursing on the right, so operators group from the left: 8 / 4 / 2 runs as
  // (8 / 4) / 2 and gives 1. sum() does the same for 8 - 4 - 2.
  Type product() {
    Type a = unary();
    while (a != kNone && (lx.tok == tStar || lx.tok == tSlash)) {
      const Op op = lx.tok == tStar ? kMultiply : kDivide;
      const std::string_view at = lx.text;
      lx.next();
      const Type b = unary();
      if (b == kNone) return kNone;
      if (a != kNumeric || b != kNumeric) return mismatch(at);
      if (!emit(op, 0, -1)) return kNone;
    }
    return a;
  }

  Type sum() {
    Type a = product();
    while (a != kNone && (lx.tok == tPlus || lx.tok == tMinus)) {
      const Op op = lx.tok == tPlus ? kAdd : kSubtract;
      const std::string_view at = lx.text;
      lx.next();
      const Type b = product();
      if (b == kNone) return kNone;
      if (a != kNumeric || b != kNumeric) return mismatch(at);
      if (!emit(op, 0, -1)) return kNone;
    }
    return a;
  }

  // Takes at most one comparison. In 1 < 2 < 3 the second < is left unused, and INFTRN then
  // reports it as a syntax error.
  Type comparison() {
    const Type a = sum();
    if (a == kNone || lx.tok < tEqual || lx.tok > tGreaterEqual) return a;
    // The distance from tEqual selects the operation: tGreater gives 4, and kEqual + 4 is
    // kGreater, while kEqualText + 4 is kGreaterText.
    const int32_t which = lx.tok - tEqual;
    const std::string_view at = lx.text;
    lx.next();
    const Type b = sum();
    if (b == kNone) return kNone;
    // Truth values compare only for equality.
    if (a != b || (a == kLogical && which > 1)) return mismatch(at);
    if (!emit(static_cast<Op>((a == kText ? kEqualText : kEqual) + which), 0, -1)) return kNone;
    return kLogical;
  }

  // NOT is looser than a comparison, so NOT A = B means NOT (A = B).
  Type negation() {
    if (lx.tok != tNot) return comparison();
    const std::string_view at = lx.text;
    if (++nest > kNestMax) return fail("Expression too complex");
    lx.next();
    const Type a = negation();
    --nest;
    if (a == kNone) return kNone;
    if (a != kLogical) return mismatch(at);
    if (!emit(kNot, 0, 0)) return kNone;
    return kLogical;
  }

  Type conjunction() {
    Type a = negation();
    while (a != kNone && lx.tok == tAnd) {
      const std::string_view at = lx.text;
      lx.next();
      const Type b = negation();
      if (b == kNone) return kNone;
      if (a != kLogical || b != kLogical) return mismatch(at);
      if (!emit(kAnd, 0, -1)) return kNone;
    }
    return a;
  }

  Type disjunction() {
    Type a = conjunction();
    while (a != kNone && lx.tok == tOr) {
      const std::string_view at = lx.text;
      lx.next();
      const Type b = conjunction();
      if (b == kNone) return kNone;
      if (a != kLogical || b != kLogical) return mismatch(at);
      if (!emit(kOr, 0, -1)) return kNone;
    }
    return a;
  }
};

// Texts compare as blank-padded fields compare: the shorter one is padded with blanks.
int compare_texts(const char* a, int32_t na, const char* b, int32_t nb) {
  const int32_t n = na > nb ? na : nb;
  // 'AB' and 'AB  ' are equal, and an empty text equals one of blanks. Bytes compare unsigned, so
  // those from 128 up sort after ASCII.
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(i < na ? a[i] : ' ');
    const unsigned char y = static_cast<unsigned char>(i < nb ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Handles count from 1, so 0 can stand for none. A freed slot gives null, just as a handle out of
// range does.
Translation* translation(int32_t handle) {
  if (handle < 1 || handle > mofeat::kExprHandles) return nullptr;
  Translation& t = engine().slot[handle - 1];
  return t.used ? &t : nullptr;
}

}  // namespace

// Status is 0 on success, -1 when the text is too long or does not translate, and -2 when the
// table gives a negative item count or no slot is free. handle and type stay 0 unless the
// translation succeeds.
void INFTRN(const int32_t& table, Fstr text, int32_t& handle, int32_t& type, int32_t& status) {
  handle = 0;
  type = 0;
  if (table > 0) {
    int32_t items = 0;
    INFINF(table, 1, items);
    if (items < 0) {
      status = -2;
      return;
    }
  }
  int32_t free_slot = -1;
  for (int32_t i = 0; i < mofeat::kExprHandles && free_slot < 0; ++i)
    if (!engine().slot[i].used) free_slot = i;
  if (free_slot < 0) {
    status = -2;
    return;
  }
  const std::string_view s = text.trim();
  if (s.size() > static_cast<size_t>(kTextMax)) {
    say("Expression too long");
    status = -1;
    return;
  }
  Translation& t = engine().slot[free_slot];
  t.type = 0;
  t.table = table > 0 ? table : 0;
  t.bare_words = table == mofeat::kExprBareWords;
  // The slot may still hold an earlier expression. Resetting the counters is enough, as the arrays
  // are read only through indexes emitted after this.
  t.ncode = t.nnumber = t.nstring = t.nitem = t.nstore = 0;
  t.depth = t.most = 0;
  Parser p{t, Lexer{}};
  p.lx.s = s;
  p.lx.next();
  Type result = p.disjunction();
  // disjunction() stops at the first token it cannot use, so a leftover, such as the second number
  // in 1 2, makes the whole text wrong.
  if (result != kNone && p.lx.tok != tEnd) result = p.syntax();
  if (result == kNone) {
    status = -1;
    return;
  }
  t.used = true;
  t.type = result;
  handle = free_slot + 1;
  type = result;
  status = 0;
}

// A text result gives -2, since value can carry only a number; a truth value comes back as 1 or 0.
// record may be null when the expression names no item. On any failure value is 0.
void INFEVL(const int32_t& handle, const int32_t* record, double& value, int32_t& status) {
  value = 0;
  const Translation* t = translation(handle);
  if (!t || t->type == kText || (t->nitem > 0 && !record)) {
    status = -2;
    return;
  }
  // Numbers and texts wait on separate stacks. The translation has settled all types, so each
  // operation knows which stack to pop without a tag on the values.
  double n[kStackMax + 1];
  struct TextValue {
    const char* p;
    int32_t length;
  } s[kStackMax + 1];
  int32_t nn = 0, ns = 0;
  const char* rec = reinterpret_cast<const char*>(record);
  for (int32_t i = 0; i < t->ncode; ++i) {
    const Code c = t->code[i];
    switch (c.op) {
      case kPushNumber: n[nn++] = t->number[c.arg]; break;
      case kPushString: s[ns++] = {t->store + t->string[c.arg].at, t->string[c.arg].length}; break;
      case kItemNumber: {
        Ftext<320> text;
        int32_t st = 0;
        // Decodes straight into the next free place, which counts as pushed only once the status
        // is known to be good.
        INFDEC(record, t->item[c.arg], n[nn], text, st);
        if (st != 0) {
          say("Item value does not decode in expression");
          status = -1;
          return;
        }
        ++nn;
        break;
      }
      // The text is not copied but points into the caller's record. The first word of the
      // description is a byte position counted from 1, hence the - 1, and the second is the
      // length.
      case kItemString: s[ns++] = {rec + t->item[c.arg][0] - 1, t->item[c.arg][1]}; break;
      case kAdd: --nn, n[nn - 1] += n[nn]; break;
      case kSubtract: --nn, n[nn - 1] -= n[nn]; break;
      case kMultiply: --nn, n[nn - 1] *= n[nn]; break;
      case kDivide:
        --nn;
        if (n[nn] == 0) {
          say("Division by zero in expression");
          status = -1;
          return;
        }
        n[nn - 1] /= n[nn];
        break;
      case kNegate: n[nn - 1] = -n[nn - 1]; break;
      case kEqual: --nn, n[nn - 1] = n[nn - 1] == n[nn]; break;
      case kNotEqual: --nn, n[nn - 1] = n[nn - 1] != n[nn]; break;
      case kLess: --nn, n[nn - 1] = n[nn - 1] < n[nn]; break;
      case kLessEqual: --nn, n[nn - 1] = n[nn - 1] <= n[nn]; break;
      case kGreater: --nn, n[nn - 1] = n[nn - 1] > n[nn]; break;
      case kGreaterEqual: --nn, n[nn - 1] = n[nn - 1] >= n[nn]; break;
      // Both sides have already run, so AND and OR do not guard their right side: with X at 0, X
      // <> 0 AND 1 / X > 2 ends in a division by zero.
      case kAnd: --nn, n[nn - 1] = n[nn - 1] != 0 && n[nn] != 0; break;
      case kOr: --nn, n[nn - 1] = n[nn - 1] != 0 || n[nn] != 0; break;
      case kNot: n[nn - 1] = n[nn - 1] == 0; break;
      default: {
        // The comparisons of texts.
        ns -= 2;
        const int r = compare_texts(s[ns].p, s[ns].length, s[ns + 1].p, s[ns + 1].length);
        bool v = false;
        switch (c.op) {
          case kEqualText: v = r == 0; break;
          case kNotEqualText: v = r != 0; break;
          case kLessText: v = r < 0; break;
          case kLessEqualText: v = r <= 0; break;
          case kGreaterText: v = r > 0; break;
          default: v = r >= 0; break;
        }
        // Two texts leave their stack and the truth value goes onto the number stack, which is the
        // net -1 that emit() counted.
        n[nn++] = v;
      }
    }
    // Tested after each arithmetic step, since a later one could hide an infinity: 1 divided by it
    // would give a harmless looking 0. A literal too large for a double is caught here when it is
    // pushed.
    const bool arithmetic = c.op == kPushNumber || c.op == kItemNumber || (c.op >= kAdd && c.op <= kNegate);
    if (arithmetic && !std::isfinite(n[nn - 1])) {
      say("Numeric overflow in expression");
      status = -1;
      return;
    }
  }
  value = nn > 0 ? n[nn - 1] : 0;
  if (!std::isfinite(value)) {
    say("Numeric overflow in expression");
    value = 0;
    status = -1;
    return;
  }
  status = 0;
}

// Only marks the slot as free, after which its handle may be given out again by INFTRN. A handle
// out of range is ignored.
void INFCLE(const int32_t& handle) {
  if (handle >= 1 && handle <= mofeat::kExprHandles) engine().slot[handle - 1].used = false;
}

// Silences the messages of both translation and evaluation until it is called with 0; the statuses
// are still returned.
void INFGAG(const int32_t& gag) { engine().gag = gag != 0 ? 1 : 0; }
