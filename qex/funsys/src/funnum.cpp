// The number and geometry bodies: [MOD], [ROUND], [TRUNCATE], [TYPE], [MIN], [MAX], [ATAN2],
// [ANGRAD], [INVDISTANCE], [INVANGLE] and [CALC].
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "mobase/chr.h"
#include "mobase/edit.h"
#include "mobase/mes.h"
#include "mobase/tok.h"
#include "mofeat/expr.h"
#include "body.h"
#include "qex/funnum.h"

namespace qex {

namespace {

// These widths limit what is read: characters beyond the field are cut off, not refused.
constexpr int32_t kIntegerField = 10;  // [MOD]
constexpr int32_t kRoundField = 20;    // [ROUND]
constexpr int32_t kRealField = 32;     // [MIN], [MAX], [ATAN2]
constexpr int32_t kCoordinateField = 21;
constexpr int32_t kTypeField = 24;
constexpr int32_t kNumberText = 32;  // the double-to-text field
constexpr int32_t kCalcText = 128;

// The first `width` characters of the argument: a field read with its blanks ignored.
std::string_view field_of(Fstr arg, int32_t width) { return arg.all().substr(0, static_cast<size_t>(std::min(arg.len(), width))); }

// The characters of a field that are not blanks, into a small buffer; false when there are
// more than it holds.
bool compact(std::string_view field, char* out, size_t& n, size_t cap) {
  // Blanks inside the field go too, so "1 2" reads as 12. One place of the buffer stays unused: a
  // capacity of 64 holds 63 characters.
  n = 0;
  for (char c : field) {
    if (c == ' ' || c == '\t') continue;
    if (n + 1 >= cap) return false;
    out[n++] = c;
  }
  return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// An integer field: an optional sign and digits, in the 32-bit range.
bool read_integer(std::string_view field, int32_t& value) {
  char b[64];
  size_t n = 0;
  if (!compact(field, b, n, sizeof b) || n == 0) return false;
  size_t i = b[0] == '+' || b[0] == '-' ? 1 : 0;
  // A sign without digits is not a number.
  if (i == n) return false;
  int64_t v = 0;
  for (size_t k = i; k < n; ++k) {
    if (!digit(b[k])) return false;
    v = v * 10 + (b[k] - '0');
    // Stopping at each digit keeps v far from 64-bit overflow. The limit is one above the largest
    // int32_t so that -2147483648 gets through; the range test below then refuses the positive
    // 2147483648.
    if (v > 2147483648LL) return false;
  }
  if (b[0] == '-') v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// A real field: an optional sign, digits with an optional point, an optional exponent E or D
// with an optionally signed integer; at least one digit before the exponent.
bool read_real(std::string_view field, double& value) {
  // The form is checked by hand and the text then brought into the shape std::from_chars takes: "
  // +1.5D2" is compacted to "+1.5D2", becomes "1.5e2" and reads as 150.
  char b[128];
  size_t n = 0;
  if (!compact(field, b, n, sizeof b) || n == 0) return false;
  size_t i = b[0] == '+' || b[0] == '-' ? 1 : 0;
  size_t digits = 0;
  while (i < n && digit(b[i])) ++i, ++digits;
  if (i < n && b[i] == '.') {
    ++i;
    while (i < n && digit(b[i])) ++i, ++digits;
  }
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." does not.
  if (digits == 0) return false;
  if (i < n && (b[i] == 'E' || b[i] == 'e' || b[i] == 'D' || b[i] == 'd')) {
    // from_chars knows no D exponent, so the letter is replaced in the buffer.
    b[i++] = 'e';
    if (i < n && (b[i] == '+' || b[i] == '-')) ++i;
    size_t e = 0;
    while (i < n && digit(b[i])) ++i, ++e;
    if (e == 0) return false;
  }
  if (i != n) return false;
  // from_chars takes a leading minus but no leading plus, though a plus in the exponent is
  // accepted.
  const char* first = b[0] == '+' ? b + 1 : b;
  auto r = std::from_chars(first, b + n, value);
  // Success needs the whole text used up. An exponent too large for a double, as in 1E999, comes
  // back as an error and is refused.
  return r.ec == std::errc() && r.ptr == b + n && std::isfinite(value);
}

void put_integer(int32_t value, Fstr result, int32_t& length, int32_t& status) {
  char buf[kNumberText];
  int32_t n = 0;
  CHRINT(value, Fstr(buf), n);
  put_result(std::string_view(buf, static_cast<size_t>(n)), result, length, status);
}

void put_double(double value, Fstr result, int32_t& length, int32_t& status) {
  char buf[kNumberText];
  int32_t n = 0;
  CHRDBL(value, Fstr(buf), n);
  put_result(Fstr(buf, n).trim(), result, length, status);
}

// A value that [ROUND] and [TRUNCATE] can make a 32-bit integer of.
bool in_range(double v) { return v <= 2147483647.0 && v >= -2147483647.0; }

}  // namespace

// The status is set before each check to the number of the argument being read, so an early return
// reports it. A zero divisor counts as an error in argument 2.
void FUNMOD(Fstr integer1, Fstr integer2, Fstr result, int32_t& length, int32_t& status) {
  int32_t a = 0, b = 0;
  status = 1;
  if (!read_integer(field_of(integer1, kIntegerField), a)) return;
  status = 2;
  if (!read_integer(field_of(integer2, kIntegerField), b) || b == 0) return;
  // C++ division truncates toward zero, so the remainder takes the sign of the first number: -7
  // and 3 give -7 - 3 * (-2) = -1.
  const int64_t r = static_cast<int64_t>(a) - static_cast<int64_t>(b) * (static_cast<int64_t>(a) / b);
  put_integer(static_cast<int32_t>(r), result, length, status);
}

void FUNRND(Fstr number, Fstr result, int32_t& length, int32_t& status) {
  double v = 0;
  status = 1;
  if (!read_real(field_of(number, kRoundField), v)) return;
  status = 2;
  if (!in_range(v)) return;
  // Half is added away from zero before the cut: 2.5 becomes 3 and -2.5 becomes -3. Status 1 means
  // an unreadable number, 2 one outside the range.
  v = v >= 0 ? v + 0.5 : v - 0.5;
  put_integer(static_cast<int32_t>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)), result, length, status);
}

void FUNTCT(Fstr number, Fstr result, int32_t& length, int32_t& status) {
  double v = 0;
  int32_t st = 0;
  // Unlike FUNRND, this reads the argument at its whole length through DECSTR. The fraction is
  // dropped toward zero, so -2.9 gives -2.
  DECSTR(number, number.len(), v, st);
  status = 1;
  if (st != 0) return;
  status = 2;
  if (!in_range(v)) return;
  put_integer(static_cast<int32_t>(std::trunc(v)), result, length, status);
}

void FUNTYP(Fstr text, Fstr result, int32_t& length, int32_t& status) {
  // The changes below are made in a copy of at most 24 characters, so the caller's text stays as
  // it is.
  Ftext<kTypeField> f(text.all().substr(0, static_cast<size_t>(std::min(text.len(), kTypeField))));
  CHRCAS(f);
  CHRJST(f, -1);
  const char* answer = "1";
  int32_t i = 0, st = 0;
  double d = 0;
  // The answers are 2 for a logical word, -1 for an integer, -2 for a real number and 1 for other
  // text. The integer test must come before the real one, or a whole number that also reads as
  // real would be answered -2.
  if (f.trim() == ".TRUE." || f.trim() == ".FALSE.") {
    answer = "2";
  } else if (DECINT(f, kTypeField, i, st), st == 0) {
    answer = "-1";
  } else if (DECSTR(f, kTypeField, d, st), st == 0) {
    answer = "-2";
  }
  put_result(answer, result, length, status);
}

void FUNMT2(const int32_t& code, Fstr number1, Fstr number2, Fstr result, int32_t& length, int32_t& status) {
  double a = 0, b = 0;
  status = 1;
  if (!read_real(field_of(number1, kRealField), a)) return;
  status = 2;
  if (!read_real(field_of(number2, kRealField), b)) return;
  double v = 0;
  switch (code) {
    // number1 is the y and number2 the x of the angle. Two zeros are answered 0 directly, because
    // atan2 looks at the sign of a zero and would give pi for 0 and -0.
    case 1: v = a == 0 && b == 0 ? 0 : std::atan2(a, b); break;
    case 2: v = a <= b ? a : b; break;
    case 3: v = a >= b ? a : b; break;
    default: fatalC("Invalid CODE (FUNMT2)", -1);
  }
  put_double(v, result, length, status);
}

void FUNANR(Fstr angle, Fstr result, int32_t& length, int32_t& status) {
  double radians = 0;
  int32_t st = 0;
  CHRSAN(angle, angle.lenchr(), radians, st);
  status = 1;
  if (st != 0) return;
  put_double(radians, result, length, status);
}

// The two points may come as one text of four numbers, two texts of two, or four single arguments.
// The three forms all fill c in the order x1, y1, x2, y2, so the rest is common to them.
void FUNXY2(const int32_t& code, Fstr a1, Fstr a2, Fstr a3, Fstr a4, const int32_t& count, Fstr result,
            int32_t& length, int32_t& status) {
  constexpr int32_t kWord = 128;
  char words[4 * kWord];
  Ftext<kCoordinateField> c[4];
  // Splits a text into exactly `want` coordinates from c[first] on.
  auto split = [&](Fstr text, int32_t want, int32_t first) {
    // The word count must be exact: both a missing and a surplus number refuse the argument.
    int32_t n = 0, st = 0;
    CHRTKN(text, 4, words, kWord, n, st);
    if (st != 0 || n != want) return false;
    for (int32_t k = 0; k < want; ++k) c[first + k].f().set(Fstr(words + k * kWord, kWord).trim().substr(0, kCoordinateField));
    return true;
  };
  switch (count) {
    case 1:
      status = 1;
      if (!split(a1, 4, 0)) return;
      break;
    case 2:
      status = 1;
      if (!split(a1, 2, 0)) return;
      status = 2;
      if (!split(a2, 2, 2)) return;
      break;
    case 4: {
      const Fstr a[4] = {a1, a2, a3, a4};
      for (int32_t k = 0; k < 4; ++k) {
        std::string_view t = a[k].trim();
        status = k + 1;
        // In this form an argument is one number, so a blank or comma inside it is refused and not
        // split.
        if (t.empty() || t.find_first_of(" ,") != std::string_view::npos) return;
        c[k].f().set(t.substr(0, kCoordinateField));
      }
      break;
    }
    default: status = 5; return;
  }
  double v[4];
  for (int32_t k = 0; k < 4; ++k) {
    int32_t st = 0;
    DECSTR(c[k], kCoordinateField, v[k], st);
    // Here the status is the number of the coordinate, not of the argument: a bad third number
    // gives 3 even when the numbers came in a single text.
    status = k + 1;
    if (st != 0) return;
  }
  const double dx = v[2] - v[0], dy = v[3] - v[1];
  double value = 0;
  // Code 1 is the distance and code 2 the angle from the first point to the second. From 0,0 to
  // 3,4 the distance is sqrt(16 + 9) = 5. Two equal points have no direction and are answered 0.
  if (code == 1) {
    value = std::sqrt(dy * dy + dx * dx);
  } else if (code == 2) {
    value = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
  } else {
    fatalC("Invalid CODE (FUNXY2)", -1);
  }
  put_double(value, result, length, status);
}

void FUNCLC(Fstr expression, const int32_t& length, Fstr result, int32_t& result_length, int32_t& status) {
  // Status 1 and length 0 stand until the end, so early returns report a failure without setting
  // them again.
  status = 1;
  result_length = 0;
  int32_t handle = 0, type = 0, st = 0;
  INFTRN(mofeat::kExprBareWords, expression.sub(0, length), handle, type, st);
  if (st != 0) return;
  if (type == mofeat::kExprCharacter) {
    // Once INFTRN has succeeded the handle must be released on each way out: here for a character
    // expression, and below right after the evaluation, before its status is tested.
    INFCLE(handle);
    nonftlC("Character expressions are not supported", -1);
    return;
  }
  double value = 0;
  INFEVL(handle, nullptr, value, st);
  INFCLE(handle);
  if (st != 0) return;
  char buf[kCalcText];
  std::string_view text;
  if (type == mofeat::kExprNumeric) {
    int32_t n = 0;
    CHRDBL(value, Fstr(buf), n);
    // A leading asterisk marks a number that CHRDBL could not write in the field.
    if (buf[0] == '*') {
      nonftlC("Error converting floating point value", -1);
      return;
    }
    text = Fstr(buf, n).trim();
  } else {
    text = value == 1 ? ".TRUE." : ".FALSE.";
  }
  // A text that doesn't fit is refused with -1 and not cut, as a shortened number would be a wrong
  // one.
  if (static_cast<int32_t>(text.size()) > result.len()) {
    status = -1;
    return;
  }
  result.set(text);
  result_length = static_cast<int32_t>(text.size());
  status = 0;
}

}  // namespace qex
