// Matching the tokens of a command line against the compiled usage line.
#include <string>
#include <vector>

#include "base/text.h"
#include "clisys/clisys.h"
#include "clisys/usg.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/tok.h"
#include "values.h"

namespace {

// Matches the tokens of the last command line, one argument after another, against the usage line
// that CLIUSG has compiled into clicmn. CLIALL starts a Matcher, whose loop in all() asks CLIMAT
// to fit the argument at hand to the next token and then decides whether a missing or invalid
// result ends the try, skips the argument or starts the next copy of the repeat sequence. A value
// that fits goes through clivalue under its argument number, over the default left there by
// CLIUSG. Token positions and the compiled arguments must therefore be in clicmn before CLIALL
// runs.
enum class Match { taken, missing, invalid };

using base::upper;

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

// Works on a copy because CHRUNQ changes its text in place; a quoted run of blanks counts as blank
// here.
bool blank_unquoted(const std::string& t) {
  std::vector<char> b(t.begin(), t.end());
  if (b.empty()) return true;
  Fstr f(b.data(), static_cast<int32_t>(b.size()));
  CHRUNQ(f);
  return f.blank();
}

class Matcher {
 public:
  Matcher() : C_(clicmn), ntok_(C_.token_start.size()) {}
  bool all(int32_t& furthest);

 private:
  // Token starts are columns counted from 1, hence the minus 1.
  std::string token(size_t k) const {
    return std::string(C_.last + C_.token_start[k] - 1, static_cast<size_t>(C_.token_length[k]));
  }
  Match CLIMAT(int32_t a);  // one argument against the next token
  Match keyword(int32_t a, const std::string& t);
  Match numbers(int32_t a, int32_t count);
  Match polygon(int32_t a);
  // Posts the message and returns invalid, so a caller can refuse and leave in one statement.
  Match refuse(const char* message) {
    NONFTL(Fstr(message), -1);
    return Match::invalid;
  }

  CommandLineBlock& C_;
  const size_t ntok_;
  size_t ti_ = 1;  // next token; token 0 is the command word
};

Match Matcher::CLIMAT(int32_t a) {
  // Reported for optional arguments too; all() decides whether the gap matters.
  if (ti_ >= ntok_) return Match::missing;
  const UsageArgument& arg = C_.arguments[static_cast<size_t>(a)];
  const int32_t n = a + 1, kind = arg.kind;
  const bool required = arg.required == 1;
  const std::string t = token(ti_);
  // "#" passes over an optional argument and stores nothing, so the default from CLIUSG stays in
  // force. EOL and QUERY are exempt because they take the rest of the line as it stands.
  if (t == "#" && kind != argkind::eol && kind != argkind::query) {
    if (required) return refuse("# invalid with required parameter.");
    ++ti_;
    return Match::taken;
  }
  if (t == "*" && kind >= argkind::box && kind <= argkind::polygon && VALUSG(3) == 1) {
    // The negated kind records that "*" was given instead of numbers; is_text_tag in clinext.cpp
    // accepts these tags, so CLISTR reads them while CLIBOX and the like refuse them.
    clivalue::put_text(n, -kind, "*");
    ++ti_;
    return Match::taken;
  }
  switch (kind) {
    case argkind::integer: {
      int32_t v = 0;
      if (!decode_int(t, v)) return Match::invalid;
      clivalue::put_int(n, kind, v);
      ++ti_;
      return Match::taken;
    }
    case argkind::real:
    case argkind::dbl:
    case argkind::value: {
      double v = 0;
      if (!decode_double(t, v)) return Match::invalid;
      if (kind == argkind::real) clivalue::put_real(n, kind, static_cast<float>(v));
      else clivalue::put_doubles(n, kind, &v, 1);
      ++ti_;
      return Match::taken;
    }
    case argkind::string:
    case argkind::coverage:
    case argkind::tin:
      if (required && blank_unquoted(t))
        return refuse(kind == argkind::string ? "String expected" : kind == argkind::coverage ? "Cover expected" : "Tin expected");
      // The token itself is stored; the unquoted form serves just for the blank test.
      clivalue::put_text(n, kind, t);
      ++ti_;
      return Match::taken;
    case argkind::eol:
    case argkind::query: {
      // Runs from the token's first column to column 1024: a token at column 10 gives 1024 - 10 +
      // 1 = 1015 characters before trimming. Setting ti_ to ntok_ below then marks the whole line
      // as used.
      std::string rest(Fstr(C_.last + C_.token_start[ti_] - 1, 1024 - C_.token_start[ti_] + 1).trim());
      if (required && rest.empty()) return refuse(kind == argkind::eol ? "String expected" : "Equation expected");
      clivalue::put_text(n, kind, rest);
      ti_ = ntok_;
      return Match::taken;
    }
    case argkind::keyword:
      return keyword(a, t);
    case argkind::box:
      return numbers(a, 4);
    case argkind::xy:
      return numbers(a, 2);
    case argkind::angle: {
      double v = 0;
      int32_t st = 0;
      const int32_t len = static_cast<int32_t>(t.size());
      CHRSAN(Fstr(t), len, v, st);
      if (st != 0) return Match::invalid;
      clivalue::put_real(n, kind, static_cast<float>(v));
      ++ti_;
      return Match::taken;
    }
    case argkind::polygon:
      return polygon(a);
    default:
      return Match::invalid;
  }
}

Match Matcher::keyword(int32_t a, const std::string& t) {
  const int32_t n = a + 1;
  if (C_.arguments[static_cast<size_t>(a)].required == 1 && blank_unquoted(t)) return refuse("Keyword expected");
  // Cut to 16 characters because the compiler stores keywords upper-cased and cut to the same
  // length.
  const std::string u = upper(t).substr(0, 16);
  int32_t prefixes = 0, code = 0;
  for (const UsageKeyword& w : C_.keywords) {
    if (w.argument != n || w.word.compare(0, u.size(), u) != 0) continue;
    // A full match wins at once, whatever prefixes were counted before it. With ON and ONLY, "ON"
    // gives the code of ON, while "O" fits both, leaves prefixes at 2 and is refused.
    if (w.word.size() == u.size()) {
      prefixes = 1;
      code = w.code;
      break;
    }
    if (prefixes++ == 0) code = w.code;
  }
  if (prefixes != 1) return refuse("Keyword token expected.");
  clivalue::put_int(n, argkind::keyword, code);
  ++ti_;
  return Match::taken;
}

Match Matcher::numbers(int32_t a, int32_t count) {
  // Too few tokens left is invalid, not missing: with 3 tokens left a box, which needs 4, fails
  // here. ti_ moves on after the last number has decoded, so a failed try leaves the tokens for
  // another argument.
  if (ti_ + static_cast<size_t>(count) > ntok_) return Match::invalid;
  double v[4] = {};
  for (int32_t k = 0; k < count; ++k)
    if (!decode_double(token(ti_ + static_cast<size_t>(k)), v[k])) return Match::invalid;
  clivalue::put_doubles(a + 1, C_.arguments[static_cast<size_t>(a)].kind, v, count);
  ti_ += static_cast<size_t>(count);
  return Match::taken;
}

// Pairs of numbers while they decode, at most 500 points; an open ring is closed with its
// first point.
Match Matcher::polygon(int32_t a) {
  std::vector<double> xy;
  // Takes pairs greedily, so number arguments written after a polygon can lose their tokens to it.
  // A last number without a partner is left for the next argument.
  while (ti_ + 1 < ntok_ && xy.size() / 2 < static_cast<size_t>(kMaxPolygonPoints)) {
    double x = 0, y = 0;
    if (!decode_double(token(ti_), x) || !decode_double(token(ti_ + 1), y)) break;
    xy.push_back(x);
    xy.push_back(y);
    ti_ += 2;
  }
  if (xy.empty()) return Match::invalid;
  // Index of the last point's x: 3 points make 6 numbers, so 4. A single point compares equal to
  // itself and counts as closed.
  const size_t last = xy.size() - 2;
  if (xy[last] != xy[0] || xy[last + 1] != xy[1]) {
    // Closing adds one point, so an open ring that already fills the limit is invalid, while a
    // closed one of the same size passes.
    if (xy.size() / 2 >= static_cast<size_t>(kMaxPolygonPoints)) return Match::invalid;
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
  }
  clivalue::put_polygon(a + 1, argkind::polygon, xy);
  return Match::taken;
}

// On failure, furthest tells how far the line got, which CLINEXT uses to choose the best try. With
// two arguments, a missing second one gives 1, an invalid second one 2, and tokens left over give
// 3.
bool Matcher::all(int32_t& furthest) {
  const int32_t count = static_cast<int32_t>(C_.arguments.size());
  const int32_t rf = C_.repeat_first, rl = C_.repeat_last, seq = rf > 0 ? rl - rf + 1 : 0;
  int32_t a = 0;
  while (a < count) {
    const Match r = CLIMAT(a);
    if (r == Match::taken) {
      ++a;
      continue;
    }
    const bool optional = C_.arguments[static_cast<size_t>(a)].required == 2;
    if (rf == 0 || a + 1 < rf) {
      // Outside the repeat sequence.
      if (r == Match::missing && optional) {
        ++a;
        continue;
      }
      furthest = r == Match::missing ? a : a + 1;
      return false;
    }
    // Inside a copy of the repeat sequence: p is the argument's place in its copy.
    const int32_t p = (a + 1 - rf) % seq;
    // Index where the next copy begins: 4 - 1 + 2 = 5 in the same example.
    const int32_t copy_end = a - p + seq;
    bool rest_optional = true;
    for (int32_t k = a; k < copy_end && k < count; ++k)
      if (C_.arguments[static_cast<size_t>(k)].required == 1) rest_optional = false;
    if (r == Match::missing) {
      // Holds for the first copy as well, so the whole sequence may be left out even when its
      // arguments are required.
      if (p == 0) {
        C_.count = a;  // the list ends just before this copy
        return true;
      }
      if (rest_optional) {
        // The optional rest of this copy counts as given, with its defaults.
        C_.count = copy_end < count ? copy_end : count;
        return true;
      }
      furthest = a;
      return false;
    }
    if (rest_optional) {
      // copy_end lies beyond a, so the loop ends even when the token fits no copy; it is then
      // reported below as one argument too many.
      a = copy_end;  // the same token again, as the first argument of the next copy
      continue;
    }
    furthest = a + 1;
    return false;
  }
  if (ti_ < ntok_) {
    NONFTL("Too many arguments entered", -1);
    furthest = count + 1;
    return false;
  }
  C_.count = count;
  return true;
}

}  // namespace

// Returns true when the line fits, with clicmn.count set to the number of arguments in use.
bool CLIALL(int32_t& furthest) {
  furthest = 0;
  Matcher m;
  return m.all(furthest);
}
