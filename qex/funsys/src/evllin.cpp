// The line entry: the parse of a marked line into pieces, the calls innermost first, the
// dispatch of each call to its body, and the evaluator's messages.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "evlint.h"
#include "qex/core.h"
#include "qex/evlhlp.h"
#include "qex/evliac.h"
#include "qex/fungch.h"
#include "qex/evltext.h"
#include "qex/funterm.h"
#include "qex/names.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/tok.h"
#include "qex/usage.h"

namespace qex {

namespace {

// One piece of a parsed line or argument list: a blank run, a text or a comma run, as it
// stands in the scanned line or in a call's result (never copied).
struct Piece {
  const char* text;
  int32_t length;
  int32_t kind;
  Piece* next;
};

struct PieceList {
  Piece* head = nullptr;
  Piece* tail = nullptr;
  int32_t count = 0;
  size_t bytes = 0;
};

// The scanner of one line evaluation: the marked line (NUL-terminated) and its current token,
// which runs from `start` to the record's position.
struct Scanner {
  const char* text = "";
  TokenState tok;
  int32_t start = 0;
  void read() {
    start = tok.position;
    evl_NextToken(text, tok, kKeepQuotes, kOneToken);
  }
  std::string_view token() const { return {text + start, static_cast<size_t>(tok.position - start)}; }
};

constexpr int32_t kMaskSeparatorOrText = kTokBlank | kTokText | kTokComma;
// The line fails because all levels are in use (reported by the line entry).
constexpr int32_t kEvlNoLevel = -106;

void* need(size_t n) { return evl_CheckAlloc(evl_Alloc(evl_LevelAllocs(), n)); }

void append(PieceList& list, std::string_view text, int32_t kind) {
  auto* p = static_cast<Piece*>(need(sizeof(Piece)));
  *p = Piece{text.data(), static_cast<int32_t>(text.size()), kind, nullptr};
  (list.tail ? list.tail->next : list.head) = p;
  list.tail = p;
  ++list.count;
  list.bytes += text.size();
}

// The current token's kind must be in the mask; then the next token is read.
void evl_Expect(Scanner& sc, int32_t mask) {
  if ((sc.tok.kind & mask) == 0) evl_Abort(kEvlUnexpected);
  sc.read();
  if (sc.tok.error == kEvlUnrecognized) evl_Abort(kEvlUnrecognized);
}

// ---- Arguments --------------------------------------------------------------------------

ArgVector make_vector(int32_t count) {
  ArgVector v;
  v.count = count;
  v.argv = static_cast<char**>(need(sizeof(char*) * (static_cast<size_t>(count) + 1)));
  v.argv[count] = nullptr;
  return v;
}

// Form J: the texts of all pieces in one argument, a leading blank run left out.
ArgVector evl_JoinArgs(const PieceList& pieces) {
  const Piece* p = pieces.head;
  size_t bytes = pieces.bytes;
  if (p && p->kind == kTokBlank) {
    bytes -= static_cast<size_t>(p->length);
    p = p->next;
  }
  ArgVector v = make_vector(1);
  char* text = static_cast<char*>(need(bytes));
  char* w = text;
  for (; p; p = p->next) {
    std::memcpy(w, p->text, static_cast<size_t>(p->length));
    w += p->length;
  }
  *w = '\0';
  v.argv[0] = text;
  return v;
}

// Forms T (commas are text) and S (comma runs separate): words between separators. Separators
// in a row make no empty word; an empty text piece (an empty result) does.
ArgVector evl_SplitArgs(const PieceList& pieces, bool commas_separate) {
  auto separator = [&](const Piece* p) {
    return p->kind == kTokBlank || (commas_separate && p->kind == kTokComma);
  };
  // First the number of words, then the words.
  int32_t count = 0;
  bool text_came = false;
  for (const Piece* p = pieces.head; p; p = p->next) {
    if (separator(p)) {
      if (text_came) ++count;
      text_came = false;
    } else {
      text_came = true;
    }
  }
  if (text_came) ++count;
  ArgVector v = make_vector(count);
  int32_t k = 0;
  const Piece* first = nullptr;  // first piece of the current word
  size_t bytes = 0;
  auto finish = [&](const Piece* end) {
    char* word = static_cast<char*>(need(bytes));
    char* w = word;
    for (const Piece* q = first; q != end; q = q->next) {
      std::memcpy(w, q->text, static_cast<size_t>(q->length));
      w += q->length;
    }
    *w = '\0';
    v.argv[k++] = word;
    first = nullptr;
    bytes = 0;
  };
  for (const Piece* p = pieces.head; p; p = p->next) {
    if (separator(p)) {
      if (first) finish(p);
    } else {
      if (!first) first = p;
      bytes += static_cast<size_t>(p->length);
    }
  }
  if (first) finish(nullptr);
  return v;
}

ArgVector copy_args(const ArgVector& a) {
  ArgVector v = make_vector(a.count);
  for (int32_t i = 0; i < a.count; ++i) v.argv[i] = static_cast<char*>(evl_CheckAlloc(evl_StrDup(evl_LevelAllocs(), a.argv[i])));
  return v;
}

// ---- Dispatch and messages --------------------------------------------------------------

std::string table_name(int32_t code) {
  Ftext<kFunWidth> name;
  FUNNAM(code, name);
  return name.str();
}

// The result of the body of a code, copied into the level's blocks; false with the status
// when the call failed.
bool evl_Dispatch(int32_t code, ArgVector& args, std::string_view& out, int32_t& status) {
  if (code == -1) {
    status = -11;
    return false;
  }
  FunctionBody body = code >= 1 && code <= kFunctionCodes ? evaluator().body[code] : nullptr;
  if (!body) {
    status = -9;
    return false;
  }
  if (!function_form(code).accepts(args.count)) {
    status = -2;
    return false;
  }
  char result[kResultMax + 1];
  std::memset(result, 0, sizeof result);
  int32_t length = kResultMax;
  status = 0;
  body(code, args, result, length, status);
  // [GETCHOICE]: the picked value into the -VAR variable, the set and the build freed.
  if (code == 60) gch_AfterCall(status);
  if (status != 0) return false;
  length = std::clamp(length, 0, kResultMax);
  out = {static_cast<char*>(evl_CheckAlloc(evl_StrDup(evl_LevelAllocs(), std::string_view(result, static_cast<size_t>(length))))),
         static_cast<size_t>(length)};
  return true;
}

// The argument a status -4 rejects: the status variable of the functions that take one.
std::string_view rejected_variable(int32_t code, const ArgVector& a) {
  int32_t k = code == 80 || code == 81 ? 4 : 2;
  if (k > a.count) k = a.count;
  return k >= 1 ? std::string_view(a.argv[k - 1]) : std::string_view();
}

void report(int32_t code, std::string_view written, int32_t status, const ArgVector& passed) {
  const std::string name = table_name(code);
  auto error = [](const char* text) { QEXMSG(2, Fstr(text)); };
  auto usage = [&] { QEXUSG(code + 100); };
  if (code == 39) {
    // [SHOW] names every failure in one message.
    queue_value(status);
    queue_value(passed.count > 0 ? std::string_view(passed.argv[0]) : std::string_view());
    queue_value(name);
    error("Argument %1% >> %2% << invalid, function %3%");
    return;
  }
  switch (status) {
    case 0:
    case 99:
    case -3:
      return;
    case 1:
    case 2:
    case 3:
    case 4:
      queue_value(status <= passed.count ? std::string_view(passed.argv[status - 1]) : std::string_view());
      queue_value(name);
      error("Argument  >> %1% <<  invalid, function %2%");
      usage();
      return;
    case 5:
    case -2:
      queue_value(name);
      error("Invalid number of arguments, function %1%");
      usage();
      return;
    case 98:
      queue_value(name);
      error("Error evaluating function %1%");
      usage();
      return;
    case -1:
      queue_value(name);
      error("Result too long, function %1%");
      return;
    case -4:
      queue_value(rejected_variable(code, passed));
      error("Invalid variable name: %1%");
      return;
    case -5:
      error("Unknown [READ] error");
      return;
    case -6:
      queue_value(name);
      error("Numeric overflow occurred during evaluation of function %1%");
      return;
    case -7:
      queue_value(name);
      error("Invalid numeric argument, function %1%");
      usage();
      return;
    case -8:
      error("Problem in executing TASK function");
      return;
    case -9:
      queue_value(written);
      error("Invalid function name -- %1% -- not found");
      return;
    case -10:
      queue_value(passed.count > 0 ? std::string_view(passed.argv[0]) : std::string_view());
      error("Error finding program file %1% in function TASK");
      return;
    case -11:
      queue_value(written);
      error("Invalid function name -- %1% -- ambiguous");
      return;
    default:
      queue_value(name);
      error("Unknown error in function %1%");
      usage();
  }
}

// Looks the name up, builds the arguments by the function's form and runs its body: the
// result, or the end of the evaluation after the call's message.
std::string_view evl_CallFunction(std::string_view name, const PieceList& pieces) {
  int32_t entry = 0, code = 0;
  FUNLKP(Fstr(name), entry, code);
  if (entry < 0) code = -1;
  ArgVector args;
  if (code >= 1) {
    const char form = function_form(code).form;
    args = form == 'J' ? evl_JoinArgs(pieces) : evl_SplitArgs(pieces, form == 'S');
  } else {
    args = make_vector(0);
  }
  const ArgVector passed = copy_args(args);
  std::string_view result;
  int32_t status = 0;
  if (evl_Dispatch(code, args, result, status)) return result;
  report(code, name, status, passed);
  evl_Abort(kEvlFailed);
}

// ---- Parse --------------------------------------------------------------------------------

PieceList evl_ParseList(Scanner& sc, int32_t terminator);

// The tokens of a call's result become pieces of the enclosing list.
void split_result(PieceList& list, std::string_view result) {
  if (result.empty()) {
    append(list, result, kTokText);
    return;
  }
  TokenState t;
  const int32_t first = list.count;
  for (;;) {
    const int32_t start = t.position;
    evl_NextToken(result.data(), t, kKeepQuotes, kOneToken);
    if (t.kind == kTokEnd || t.position == start) break;
    append(list, result.substr(static_cast<size_t>(start), static_cast<size_t>(t.position - start)), t.kind);
  }
  // A result of blanks alone stays one word.
  if (list.count == first + 1 && list.tail->kind == kTokBlank) list.tail->kind = kTokText;
}

// A call at the open marker: the name, the argument pieces up to the close marker, the call.
std::string_view evl_ParseCall(Scanner& sc) {
  evl_Expect(sc, kTokOpen);
  if (sc.tok.kind == kTokBlank) evl_Expect(sc, kMaskSeparatorOrText);
  const std::string_view name = sc.token();
  evl_Expect(sc, kMaskSeparatorOrText);
  PieceList pieces = evl_ParseList(sc, kTokClose);
  evl_Expect(sc, kTokClose);
  return evl_CallFunction(name, pieces);
}

PieceList evl_ParseList(Scanner& sc, int32_t terminator) {
  PieceList list;
  while (sc.tok.kind != terminator) {
    switch (sc.tok.kind) {
      case kTokBlank:
      case kTokText:
      case kTokComma:
        append(list, sc.token(), sc.tok.kind);
        evl_Expect(sc, kMaskSeparatorOrText);
        break;
      case kTokOpen:
        split_result(list, evl_ParseCall(sc));
        break;
      default:
        evl_Abort(kEvlUnexpected);
    }
  }
  return list;
}

// The message of a failed evaluation, by its error code.
void report_line(int32_t error, const Scanner& sc) {
  const FunctionDelimiters& d = evl_Delimiters();
  switch (error) {
    case kEvlTruncated:
      QEXMSG(1, Fstr("Evaluated line has been truncated."));
      return;
    case kEvlNoMemory:
      queue_value(sc.token());
      QEXMSG(2, Fstr("Out of memory at token %1%"));
      return;
    case kEvlUnexpected: {
      const int32_t kind = sc.tok.kind;
      queue_value(kind == kTokOpen    ? d.first()
                  : kind == kTokClose ? d.second()
                  : kind == kTokEnd   ? std::string_view("<end-of-line>")
                                      : sc.token());
      queue_value(sc.tok.position);
      QEXMSG(2, Fstr("Unexpected token  >> %1% << at or after position %2%"));
      return;
    }
    case kEvlUnrecognized:
      queue_value(d.first());
      QEXMSG(2, Fstr("Unrecognized token -- %1%"));
      return;
    case kEvlNoLevel:
      queue_value(kEvlLevels);
      QEXMSG(2, Fstr("Functions nested too deeply: all %1% evaluation levels are in use"));
      return;
    default:
      return;
  }
}

// Pops the levels of one evaluation on every way out of it.
struct LevelScope {
  int32_t level;
  ~LevelScope() {
    while (evl_Level() >= level) evl_PopLevel();
  }
};

void fail_line(int32_t& status, Fstr line, int32_t& length) {
  if (line.writable()) line.clear();
  length = 0;
  status = 2;
}

}  // namespace

void EVLLIN(int32_t& status, Fstr line, int32_t& length) {
  EvaluatorBlock& ev = evaluator();
  status = 0;
  ++ev.counters.lines;
  const int32_t capacity = line.writable() ? line.len() : 0;
  int32_t n = std::clamp(length, 0, capacity);
  length = n;
  if (n == 0 || evl_MarkDelimiters(line.data(), n) == 0) return;
  length = n;
  ++ev.counters.marked;

  if (!evl_PushLevel()) {
    // The quoted strings of the line go back to it, and are released, before it fails.
    int32_t st = 0;
    QEXRRV(line, length, 1, st);
    Scanner none;
    report_line(kEvlNoLevel, none);
    fail_line(status, line, length);
    return;
  }
  LevelScope scope{evl_Level()};
  int32_t st = 0;
  QEXRRV(line, length, 1, st);
  if (st != 0) {
    if (line.writable()) line.clear();
    length = 0;
    status = -1;
    return;
  }
  n = std::clamp(length, 0, capacity);

  EvalLevel& level = ev.level[ev.top];
  if (ev.polling.on && ev.polling.on()) {
    level.polling = 1;
    if (ev.polling.set) ev.polling.set(0);
  }
  Scanner sc;
  int32_t error = 0;
  try {
    char* text = static_cast<char*>(need(static_cast<size_t>(n)));
    std::memcpy(text, line.data(), static_cast<size_t>(n));
    text[n] = '\0';
    sc.text = text;
    sc.read();
    if (sc.tok.error == kEvlUnrecognized) evl_Abort(kEvlUnrecognized);
    const PieceList pieces = evl_ParseList(sc, kTokEnd);
    if (pieces.bytes > static_cast<size_t>(capacity)) {
      error = kEvlTruncated;
    } else {
      char* w = line.data();
      for (const Piece* p = pieces.head; p; p = p->next) {
        std::memcpy(w, p->text, static_cast<size_t>(p->length));
        w += p->length;
      }
      length = static_cast<int32_t>(pieces.bytes);
      std::memset(w, ' ', static_cast<size_t>(capacity - length));
    }
  } catch (const EvalAbort& a) {
    error = a.error;
  } catch (const std::bad_alloc&) {
    error = kEvlNoMemory;
  }
  if (error != 0) {
    report_line(error, sc);
    fail_line(status, line, length);
  }
  if (level.polling && ev.polling.set) ev.polling.set(1);
}

void set_function_body(int32_t code, FunctionBody body) {
  if (code >= 1 && code <= kFunctionCodes) evaluator().body[code] = body;
}

FunctionBody function_body(int32_t code) {
  return code >= 1 && code <= kFunctionCodes ? evaluator().body[code] : nullptr;
}

void evl_register() {
  Hooks& h = core().hooks;
  h.evaluate = EVLLIN;
  h.set_delimiters = evl_SetDelimiters;
  h.quote = evl_Quote;
  h.response = FUNRSP;
  // The interpreter's setting, once it has one; "[" and "]" until then.
  const SpecialSetting& f = core().chars.functions;
  if (f.length[0] > 0 || f.length[1] > 0) evl_SetDelimiters(f);
  evl_register_text();
  evl_register_quoting();
  evl_register_library();
  iac_register();
}

}  // namespace qex
