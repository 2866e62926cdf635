// Compiling one usage line: arguments, their kinds, display names, keywords and defaults, and
// the copies of the repeat sequence.
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "clisys/clisys.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/tok.h"
#include "mobase/words.h"
#include "tokens.h"
#include "values.h"

namespace {

// Compiles one usage line into the argument and keyword tables of clicmn and stores a default
// value for each argument. CLIUSG clears the tables and runs a Compiler, which walks the line's
// tokens once: an optional code in parentheses, then arguments in <> (required) or {} (optional),
// with at most one [] around a closing repeat sequence. That sequence is then copied until the
// argument limit, so that CLIALL can match it like a plain list. The first error posts its message
// and ends the compilation.
constexpr int32_t kUsageTokens = 400;

// The order fixes the kind numbers: kind_of returns the place counted from 1, so INTEGER is 1, BOX
// 9 and POLYGON 14. A new word needs its own first letter, or one-letter forms become unclear.
const char* const kKindWords[] = {"INTEGER", "REAL",  "DOUBLE", "STRING", "KEYWORD", "EOL",   "COVERAGE",
                                  "TIN",     "BOX",   "ANGLE",  "XY",     "VALUE",   "QUERY", "POLYGON"};

using base::upper;

// A kind word, or any leading part of one (their first letters all differ); 0 when none.
int32_t kind_of(const std::string& token) {
  const std::string u = upper(token);
  if (u.empty()) return 0;
  // "POLY" gives 14 and "s" gives 4; a token longer than the word, such as "REALS", gives 0.
  for (int32_t k = 0; k < 14; ++k)
    if (std::strncmp(kKindWords[k], u.c_str(), u.size()) == 0 && u.size() <= std::strlen(kKindWords[k]))
      return k + 1;
  return 0;
}

bool decode_int(const std::string& t, int32_t& v) {
  int32_t st = 0;
  const int32_t n = static_cast<int32_t>(t.size());
  DECINT(Fstr(t), n, v, st);
  return st == 0;
}

bool decode_double(const std::string& t, double& v) {
  int32_t st = 0;
  const int32_t n = static_cast<int32_t>(t.size());
  DECSTR(Fstr(t), n, v, st);
  return st == 0;
}

// CHRUNQ edits in place, so it gets a copy; an empty token returns early because there is no
// buffer to hand over.
std::string unquoted(const std::string& t) {
  std::vector<char> b(t.begin(), t.end());
  if (b.empty()) return {};
  Fstr f(b.data(), static_cast<int32_t>(b.size()));
  CHRUNQ(f);
  return std::string(f.trim());
}

// A single pass over the tokens: i_ is the cursor and argn_ the number, from 1, of the argument
// being read, which is also the number its default is stored under. The methods return false after
// posting a message, and the callers pass that straight up.
class Compiler {
 public:
  explicit Compiler(Fstr usage) : tokens_(clitoken::split(usage, kUsageTokens).words) {}

  bool run();

 private:
  // Line-level errors set at_once, which leaves out the second message with the argument number
  // and the first 20 characters of the token.
  bool fail(const char* message, const std::string& token, bool at_once = false) {
    NONFTL(Fstr(message), -1);
    if (!at_once) {
      MESINT(argn_);
      const std::string t = token.substr(0, 20);
      MESCHR(Fstr(t), static_cast<int32_t>(t.size()), 0);
      NONFTL("argument: %1%   string: %2%", -1);
    }
    return false;
  }
  bool more() const { return i_ < tokens_.size(); }
  const std::string& tok() const { return tokens_[i_]; }
  // Gives the token at the cursor or, past the end, the final one, so messages about an early end
  // still have something to quote. It returns a reference, hence the member empty_ for a line
  // without tokens.
  const std::string& last() const { return tokens_.empty() ? empty_ : tokens_[i_ < tokens_.size() ? i_ : tokens_.size() - 1]; }
  bool end_of_line() { return fail("unexpected end of line", last()); }

  bool argument();
  bool keyword_argument(UsageArgument& a, const std::string& close);
  bool plain_argument(UsageArgument& a, const std::string& close);
  void store_default_of_kind(const UsageArgument& a);
  void expand_repeat();

  std::vector<std::string> tokens_;
  const std::string empty_;
  size_t i_ = 0;
  int32_t argn_ = 0;
};

bool Compiler::run() {
  CommandLineBlock& C = clicmn;
  if (more() && tok() == "(") {
    int32_t code = 0;
    // The size is tested first because tokens 1 and 2 are read directly.
    if (tokens_.size() < 3 || !decode_int(tokens_[1], code) || tokens_[2] != ")")
      return fail("invalid argument default, or incompatible with argument type", tokens_.size() > 1 ? tokens_[1] : tok());
    C.line_code = code;
    i_ = 3;
  }
  bool opened = false, closed = false;
  while (more()) {
    if (tok() == "[") {
      if (opened) return fail("only one repeat sequence allowed", tok(), true);
      opened = true;
      // The next argument to be read opens the sequence, hence the plus 1.
      C.repeat_first = argn_ + 1;
      ++i_;
      continue;
    }
    if (tok() == "]") {
      if (!opened) return fail("no matching \"[\" delimiter", tok(), true);
      // The sequence must close the line, since its copies are appended behind the last argument.
      if (i_ + 1 != tokens_.size()) return fail("expecting \"]\" as last delimiter", tok(), true);
      closed = true;
      C.repeat_last = argn_;
      ++i_;
      continue;
    }
    if (!argument()) return false;
  }
  if (opened && !closed) return fail("expecting \"]\" delimiter", last(), true);
  // Taken before the copies are added; CLIPRT shows this many arguments.
  C.written = argn_;
  // An empty "[ ]" after two arguments gives first 3 and last 2 and is treated as no sequence.
  // Without this, expand_repeat would work with a length of 0 and its loop would not end.
  if (C.repeat_first == 0 || C.repeat_last < C.repeat_first) C.repeat_first = C.repeat_last = 0;
  expand_repeat();
  C.count = static_cast<int32_t>(C.arguments.size());
  return true;
}

// Reads one argument: opening delimiter, kind, then the part that depends on the kind.
bool Compiler::argument() {
  ++argn_;
  const std::string open = tok();
  if (open.size() != 1) return fail("expecting \">\" or \"}\" as first delimiter", open);
  if (open != "<" && open != "{") return fail("missing delimiter at beginning of argument", open);
  const bool required = open == "<";
  const std::string close = required ? ">" : "}";
  ++i_;
  if (!more()) return end_of_line();
  UsageArgument a;
  a.kind = kind_of(tok());
  if (a.kind == 0) return fail("invalid argument type", tok());
  // CLIMAT and the matching loop test for exactly these values: 1 required, 2 optional.
  a.required = required ? 1 : 2;
  a.position = argn_;
  ++i_;
  const bool ok = a.kind == argkind::keyword ? keyword_argument(a, close) : plain_argument(a, close);
  if (!ok) return false;
  // Both readers stop on the closing delimiter without passing it.
  ++i_;  // past the closing delimiter
  if (static_cast<int32_t>(a.name.size()) > clicmn.longest) clicmn.longest = static_cast<int32_t>(a.name.size());
  // One entry is added per success and a failure ends the run, so argument n stays at index n - 1.
  clicmn.arguments.push_back(a);
  return true;
}

// Reads an optional display name between backslashes, then WORD (code) entries separated by "|".
bool Compiler::keyword_argument(UsageArgument& a, const std::string& close) {
  a.name = "** KEYWORD **";
  if (more() && !tok().empty() && tok()[0] == '\\') {
    std::string name = tok().substr(1);
    bool done = false;
    // The name may span several tokens, joined by single blanks: "\Output" and "type\" become
    // "Output type". A name closed within its first token ends the loop at once.
    while (true) {
      if (!name.empty() && name.back() == '\\') {
        name.pop_back();
        done = true;
        break;
      }
      ++i_;
      if (!more()) break;
      name += " " + tok();
    }
    if (!done) return fail("expecting \"\\\" delimiter", last());
    a.name = name.substr(0, 128);
    ++i_;
  }
  int32_t keywords = 0, first_code = 0;
  while (true) {
    if (!more()) return end_of_line();
    if (tok() == close) break;
    // The other kind of closing delimiter also ends the list, but as an error.
    if (tok() == ">" || tok() == "}") {
      if (keywords == 0) return fail("no keywords in keyword list", tok());
      return fail("expecting \">\" or \"}\" as last delimiter", tok());
    }
    if (keywords > 0) {
      if (tok() != "|") return fail("expecting \"|\" as keyword separator", tok());
      ++i_;
      if (!more()) return end_of_line();
    }
    const std::string word = tok();
    ++i_;
    if (!more() || tok() != "(") return fail("expecting \"(\" delimiter", more() ? tok() : word);
    ++i_;
    if (!more()) return end_of_line();
    int32_t code = 0;
    // Tested before decoding so that a code such as 1.5 gets its own message.
    if (tok().find('.') != std::string::npos) return fail("invalid non-integer keyword code number", tok());
    if (!decode_int(tok(), code)) return fail("unable to decode keyword code number", tok());
    ++i_;
    if (!more() || tok() != ")") return fail("expecting \")\" delimiter", more() ? tok() : last());
    ++i_;
    // Cut to 16 characters, as the typed word is in Matcher::keyword, so that long keywords still
    // compare equal. The argument number keeps the words of different arguments apart.
    clicmn.keywords.push_back({upper(word).substr(0, 16), argn_, code});
    if (keywords++ == 0) first_code = code;
  }
  if (keywords == 0) return fail("no keywords in keyword list", tok());
  // An optional keyword defaults to the first code in the list: {KEYWORD ON (1) | OFF (0)} gives
  // 1. A required one holds 0 until a token is matched.
  clivalue::put_int(argn_, a.kind, a.required == 2 ? first_code : 0);
  return true;
}

bool Compiler::plain_argument(UsageArgument& a, const std::string& close) {
  if (!more()) return end_of_line();
  a.name = unquoted(tok()).substr(0, 128);
  ++i_;
  // Stored before any written default is read, so the argument has a value in either case; a
  // written default replaces it.
  store_default_of_kind(a);
  // Required arguments take no default: a "(" there falls through to the delimiter check and is
  // refused.
  if (a.required == 2 && more() && tok() == "(") {
    if (a.kind == argkind::polygon) return fail("polygons may not have default values", tok(), true);
    ++i_;
    // A box needs 4 numbers, a point 2 and the other kinds one value; a value too many is caught
    // by the test for ")" below.
    const int32_t need = a.kind == argkind::box ? 4 : (a.kind == argkind::xy ? 2 : 1);
    std::vector<std::string> values;
    for (int32_t k = 0; k < need; ++k) {
      if (!more()) return end_of_line();
      if (tok() == ")") return fail("invalid argument default, or incompatible with argument type", tok());
      values.push_back(tok());
      ++i_;
    }
    if (!more() || tok() != ")") return fail("expecting \")\" delimiter", more() ? tok() : last());
    ++i_;
    const char* bad = "invalid argument default, or incompatible with argument type";
    const int32_t n = argn_;
    switch (a.kind) {
      case argkind::integer: {
        int32_t v = 0;
        if (!decode_int(values[0], v)) return fail(bad, values[0]);
        clivalue::put_int(n, a.kind, v);
        break;
      }
      case argkind::real: {
        double v = 0;
        if (!decode_double(values[0], v)) return fail(bad, values[0]);
        clivalue::put_real(n, a.kind, static_cast<float>(v));
        break;
      }
      case argkind::dbl:
      case argkind::value: {
        double v = 0;
        if (!decode_double(values[0], v)) return fail(bad, values[0]);
        clivalue::put_doubles(n, a.kind, &v, 1);
        break;
      }
      case argkind::angle: {
        double v = 0;
        int32_t st = 0;
        const int32_t len = static_cast<int32_t>(values[0].size());
        CHRSAN(Fstr(values[0]), len, v, st);
        if (st != 0) return fail(bad, values[0]);
        clivalue::put_real(n, a.kind, static_cast<float>(v));
        break;
      }
      case argkind::box:
      case argkind::xy: {
        double v[4] = {};
        for (int32_t k = 0; k < need; ++k)
          if (!decode_double(values[static_cast<size_t>(k)], v[k])) return fail(bad, values[static_cast<size_t>(k)]);
        clivalue::put_doubles(n, a.kind, v, need);
        break;
      }
      // The text kinds end up here: string, EOL, coverage, TIN and query. Polygons were turned
      // away above.
      default:
        clivalue::put_text(n, a.kind, unquoted(values[0]));
        break;
    }
  }
  if (!more()) return end_of_line();
  if (tok() != close) return fail("expecting \">\" or \"}\" as last delimiter", tok());
  return true;
}

// The value of an argument without a written default.
void Compiler::store_default_of_kind(const UsageArgument& a) {
  const int32_t n = argn_;
  switch (a.kind) {
    case argkind::integer:
      clivalue::put_int(n, a.kind, 0);
      break;
    case argkind::real:
    case argkind::angle:
      clivalue::put_real(n, a.kind, 0.0f);
      break;
    case argkind::dbl:
    case argkind::value: {
      const double z = 0;
      clivalue::put_doubles(n, a.kind, &z, 1);
      break;
    }
    case argkind::box: {
      double box[4];
      // An optional box that is left out holds what BOXEMP sets, not four zeros as a point holds
      // two.
      BOXEMP(box);
      clivalue::put_doubles(n, a.kind, box, 4);
      break;
    }
    case argkind::xy: {
      const double z[2] = {0, 0};
      clivalue::put_doubles(n, a.kind, z, 2);
      break;
    }
    case argkind::polygon:
      // No points, so CLIPLY reports a count of 0 for a polygon that was not given.
      clivalue::put_polygon(n, a.kind, {});
      break;
    default:
      clivalue::put_text(n, a.kind, "");
      break;
  }
}

// The repeat sequence is appended as complete copies while the count stays within the limit.
void Compiler::expand_repeat() {
  CommandLineBlock& C = clicmn;
  if (C.repeat_first == 0) return;
  const int32_t first = C.repeat_first, last = C.repeat_last, length = last - first + 1;
  // A snapshot, because the loop below adds to C.keywords and that could invalidate an iteration
  // over it.
  const std::vector<UsageKeyword> written_keywords = C.keywords;
  // Whole copies alone are added: with 2 arguments, a sequence of 2 and, say, a limit of 7, the
  // list grows to 4 and 6 and stops. A written list already near the limit gets no copy.
  while (static_cast<int32_t>(C.arguments.size()) + length <= kMaxArguments) {
    for (int32_t k = first; k <= last; ++k) {
      // The copy keeps the position of the written argument it comes from, while its values and
      // keywords go under the new number n.
      UsageArgument copy = C.arguments[static_cast<size_t>(k) - 1];
      C.arguments.push_back(copy);
      const int32_t n = static_cast<int32_t>(C.arguments.size());
      // Matcher::keyword looks words up by argument number, so each copy needs its own set.
      for (const UsageKeyword& w : written_keywords)
        if (w.argument == k) C.keywords.push_back({w.word, n, w.code});
      // Gives the copy the same default, which counts when "#" or the end of the line skips it.
      clivalue::copy(k, n);
    }
  }
}

}  // namespace

// Replaces whatever line was compiled before, so call it right before CLIALL or CLIPRT. Status is
// 0 or -1; after -1 the tables may be partly filled, but count and written are still 0. The count
// set here includes the copies until CLIALL lowers it to the arguments in use.
void CLIUSG(Fstr usage, int32_t& status) {
  CommandLineBlock& C = clicmn;
  C.arguments.clear();
  C.keywords.clear();
  C.count = C.written = 0;
  C.repeat_first = C.repeat_last = 0;
  C.longest = 0;
  C.line_code = 0;
  Compiler compiler(usage);
  status = compiler.run() ? 0 : -1;
}
