// The number, variable, file and system functions the evaluator runs itself: the mathematics,
// [RANDOM], [ACCESS], the distance and angle tests, [USERNAME], [VALUE], [VARIABLE],
// [DIGNUM], the user files' [READ], [WRITE] and [CLOSE], and [SHOW].
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dgsys/dgsys.h"
#include "mobase/chr.h"
#include "mobase/dirs.h"
#include "mobase/textfn.h"
#include "qex/entry.h"
#include "qex/line.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "qex/funnum.h"
#include "qex/show.h"
#include "qex/symtab.h"
#include "qex/userfile.h"

namespace qex {

namespace {

// Function bodies for numbers, symbols, files and the session, registered by code at the end so
// that the evaluator can call them. On entry length is the room in the result buffer, and on
// success it becomes the length of the text, which is followed by a null byte. A nonzero status
// reports failure, and the positive values set here give the position of a bad argument. The
// mathematics, random and access routines take plain parameters, and thin bodies wrap them. Random
// numbers share one state, fetched with QEXRDM and stored back with QEXRDS.
constexpr int32_t kMathField = 33;

// Copies the null byte too, so the result needs room for eight bytes in the .FALSE. case; the
// incoming length is not consulted.
void put_truth(bool v, char* result, int32_t& length) {
  const char* t = v ? ".TRUE." : ".FALSE.";
  length = static_cast<int32_t>(std::strlen(t));
  std::memcpy(result, t, static_cast<size_t>(length) + 1);
}

// For text that must reach the macro as it is: unlike evl_Result, this adds no quotes around
// blanks and does not turn an empty text into a quoted blank.
void put_plain(std::string_view text, char* result, int32_t& length, int32_t& status) {
  evl_PutText(text, result, length, status);
}

// Compares without regard to case, but the words a and b must be given in upper case because only
// arg is folded. The whole word has to match: "-r" equals "-R", while "-REA" matches neither
// "-READ" nor "-R".
bool same_option(const char* arg, const char* a, const char* b) {
  auto eq = [&](const char* w) {
    size_t i = 0;
    for (; arg[i] && w[i]; ++i)
      if (std::toupper(static_cast<unsigned char>(arg[i])) != w[i]) return false;
    return arg[i] == '\0' && w[i] == '\0';
  };
  return eq(a) || eq(b);
}

// "%ld" of a seed: leading blanks, a sign, digits; false when no digit comes.
bool scan_long(const char* text, long& value) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* d = p + (*p == '+' || *p == '-' ? 1 : 0);
  // Checked before strtol because strtol answers 0 for text without digits, which could not be
  // told from a real 0. Text after the digits is ignored, so "12x" reads as 12.
  if (!std::isdigit(static_cast<unsigned char>(*d))) return false;
  value = std::strtol(p, nullptr, 10);
  return true;
}

// "%lu" of a bound: as "%ld", but a "-" negates the unsigned value.
bool scan_unsigned(const char* text, unsigned long& value) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* d = p + (*p == '+' || *p == '-' ? 1 : 0);
  if (!std::isdigit(static_cast<unsigned char>(*d))) return false;
  // With a 64-bit long, "-1" becomes the largest unsigned value, which the upper limit in
  // evl_Random then refuses.
  value = std::strtoul(p, nullptr, 10);
  return true;
}

// ---- Bodies -----------------------------------------------------------------------------------

int32_t math_operation(int32_t code) {
  switch (code) {
    case 40: return kMathSin;
    case 41: return kMathCos;
    case 42: return kMathTan;
    case 43: return kMathAsin;
    case 44: return kMathAcos;
    case 45: return kMathAtan;
    case 47: return kMathSqrt;
    case 48: return kMathAbs;
    case 93: return kMathExp;
    case 94: return kMathLog;
    // Code 95 arrives here. A new code added to the registration list without a case above would
    // silently compute the base-10 logarithm.
    default: return kMathLog10;
  }
}

void math_body(const int32_t& code, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  status = evl_Math(math_operation(code), a.argv[0], result, length);
}

void random_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  // Arguments that were not given are passed as null; evl_Random looks at count before it reads
  // one.
  status = evl_Random(a.count, a.count > 0 ? a.argv[0] : nullptr, a.count > 1 ? a.argv[1] : nullptr,
                      a.count > 2 ? a.argv[2] : nullptr, result, length);
}

void access_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  evl_Access(a.argv, a.count, result, length, status);
}

void distance_body(const int32_t& code, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  double metres = 0;
  const bool read = chrsdiC(a.argv[0], 0, &metres) == 0;
  status = 0;
  // Code 50 only asks whether the text is a distance, so a failed reading is an answer, .FALSE.
  // with status 0. Code 57 wants the value in metres, and there the same failure is status 1.
  if (code == 50) {
    put_truth(read, result, length);
    return;
  }
  if (!read) {
    status = 1;
    return;
  }
  char buf[kResultMax + 1];
  chrdblC(metres, buf, sizeof buf);
  put_plain(buf, result, length, status);
}

void angle_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  double radians = 0;
  put_truth(chrsanC(a.argv[0], 1, 0, &radians) == 0, result, length);
  status = 0;
}

void username_body(const int32_t&, ArgVector&, char* result, int32_t& length, int32_t& status) {
  char buf[kLineMax + 1];
  chrusrC(buf, sizeof buf);
  put_plain(buf, result, length, status);
}

void value_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  // Saved first because length is overwritten below while the limit is still needed. A longer
  // value is cut to this size instead of failing.
  const int32_t capacity = length;
  Ftext<kLineMax> value;
  int32_t n = 0, found = 0;
  SYMVAL(Fstr(a.argv[0]), value, n, found);
  status = 0;
  // A symbol hides an environment variable of the same name. When neither exists the answer is one
  // bare blank, without the quotes evl_Result would give.
  if (found) {
    length = std::min(n, capacity);
    std::memcpy(result, value.c, static_cast<size_t>(length));
  } else if (const char* env = VELK_getenv(a.argv[0])) {
    length = std::min(static_cast<int32_t>(std::strlen(env)), capacity);
    std::memcpy(result, env, static_cast<size_t>(length));
  } else {
    result[0] = ' ';
    length = 1;
  }
  result[length] = '\0';
}

void variable_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  std::string name(a.argv[0]);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool found = false;
  // A name that starts with a colon is looked up through SYMVAL and its found flag; other names
  // count as found when SYMFND gives a nonzero handle.
  if (!name.empty() && name[0] == ':') {
    Ftext<kLineMax> value;
    int32_t n = 0, f = 0;
    SYMVAL(Fstr(name), value, n, f);
    found = f != 0;
  } else {
    int32_t handle = 0;
    SYMFND(Fstr(name), handle);
    found = handle != 0;
  }
  put_truth(found, result, length);
  status = 0;
}

void dignum_body(const int32_t&, ArgVector&, char* result, int32_t& length, int32_t& status) {
  if (VALDG(1) == 0) {
    status = -3;
    return;
  }
  int32_t number = 0;
  DGNUMB(number);
  // The buffer holds one byte more than length, which is why the size passed is length + 1.
  length = std::snprintf(result, static_cast<size_t>(length) + 1, "%d", number);
  status = 0;
}

// A status variable must be a name: a quoted string (a reserved quoted-string symbol, or the
// quoted string itself, which the evaluator's arguments carry) is refused.
bool symbol_name(const char* name) {
  // True means that the argument is refused: read_body then ends with status -4 before it touches
  // the file.
  int32_t number = 0;
  SYMQSC(Fstr(name), static_cast<int32_t>(std::strlen(name)), number);
  return number != 0 || name[0] == '\'';
}

void read_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  if (symbol_name(a.argv[1])) {
    status = -4;
    return;
  }
  Ftext<kUserRecord> record;
  int32_t n = kUserRecord, code = 0;
  QEXURD(Fstr(a.argv[0]), record, n, code);
  // The unit routine answers a read error 101 and the end of the file 102; [READ] tells the
  // macro the end of the file as 101 and a read error as 102.
  if (code == 101) code = 102;
  else if (code == 102) code = 101;
  // Other codes end the call before SYMSET, so the macro's status variable keeps its old value in
  // that case.
  if (code != 0 && (code < 100 || code > 104)) {
    status = -5;
    return;
  }
  std::string_view text(record.c, static_cast<size_t>(std::clamp(n, 0, kUserRecord)));
  // The single blank is quoted by evl_Result and reaches the macro as ' '. Code 104 is left out,
  // so the text that came with it is still delivered.
  if ((code >= 100 && code <= 103) || (code == 0 && text.empty())) text = " ";
  char word[16];
  const int32_t w = std::snprintf(word, sizeof word, "%d", code);
  // The variable is set before the text is checked for length, so it holds the code even if
  // evl_Result then fails with -1.
  SYMSET(Fstr(a.argv[1]), Fstr(word, w), w);
  evl_Result(text, result, length, status);
}

void write_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  // The quotes are removed inside the argument itself, and n is the shortened length that goes to
  // the file.
  const int32_t n = evl_UnquoteArg(a.argv[1]);
  Ftext<16> answer;
  int32_t answer_length = answer.size;
  QEXUWR(Fstr(a.argv[0]), Fstr(a.argv[1], n), answer, answer_length, status);
  if (status == 0) put_plain(std::string_view(answer.c, static_cast<size_t>(answer_length)), result, length, status);
}

void close_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  Ftext<16> answer;
  int32_t answer_length = answer.size;
  QEXUCL(Fstr(a.argv[0]), answer, answer_length, status);
  if (status == 0) put_plain(std::string_view(answer.c, static_cast<size_t>(answer_length)), result, length, status);
}

void show_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  // The routine writes straight into result but reports its length in a copy, so a failure leaves
  // the caller's length as it was.
  int32_t n = length;
  show_function(Fstr(a.argv[0]), Fstr(result, length), n, status);
  if (status != 0) return;
  length = n;
  result[length] = '\0';
}

}  // namespace

// Returns 0, 1 for an argument that is no number or lies outside the function's domain, -1 when
// the text does not fit, and -6 when the value is out of range. The result and its length change
// only on success. Only the first 33 characters of the argument are used.
int32_t evl_Math(int32_t operation, const char* argument, char* result, int32_t& length) {
  char field[kMathField + 1];
  const size_t n = std::min(std::strlen(argument), static_cast<size_t>(kMathField));
  std::memcpy(field, argument, n);
  field[n] = '\0';
  chrjstC(field, 1);
  if (chrtypC(field) != 1) return 1;
  // strtod does not know the Fortran exponent letters D and Q and would stop at them: "1.5D3"
  // would read as 1.5 instead of 1500.
  for (char* p = field; *p; ++p)
    if (*p == 'D' || *p == 'd' || *p == 'Q' || *p == 'q') *p = 'E';
  const double x = std::strtod(field, nullptr);
  if ((operation == kMathAsin || operation == kMathAcos) && std::fabs(x) > 1) return 1;
  if ((operation == kMathSqrt || operation == kMathLog || operation == kMathLog10) && x < 0) return 1;
  // The mathematics library sets errno on an error but does not clear it on success, so an old
  // value would look like a failure of this call.
  errno = 0;
  double v = 0;
  switch (operation) {
    case kMathSin: v = std::sin(x); break;
    case kMathCos: v = std::cos(x); break;
    case kMathTan: v = std::tan(x); break;
    case kMathAsin: v = std::asin(x); break;
    case kMathAcos: v = std::acos(x); break;
    case kMathAtan: v = std::atan(x); break;
    case kMathSqrt: v = std::sqrt(x); break;
    case kMathAbs: v = std::fabs(x); break;
    case kMathExp: v = std::exp(x); break;
    case kMathLog: v = std::log(x); break;
    default: v = std::log10(x); break;
  }
  if (errno == EDOM) return 1;
  // The logarithm of 0 passes the domain test above and ends here with -6, as does the exponential
  // of 1000; the logarithm of -1 has already returned 1.
  if (errno == ERANGE || !std::isfinite(v)) return -6;
  char text[kMathField + 1];
  const int32_t k = chrdblC(v, text, sizeof text);
  if (k > length) return -1;
  std::memcpy(result, text, static_cast<size_t>(k) + 1);
  length = k;
  return 0;
}

// Advances the state modulo 2^32, then flips its lowest bit when a bit from 15 to 31 and a bit
// from 0 to 15, both picked by the state itself, differ. Clearing the top bit leaves 31 bits, so
// the quotient is at least 0 and below 1.
double evl_RandomNext(uint32_t& state) {
  state = state * 663608921u + 1u;
  const uint32_t a = state % 17u + 15u, b = state % 16u;
  if (((state >> a) & 1u) != ((state >> b) & 1u)) state ^= 1u;
  state &= 0x7fffffffu;
  return state / 2147483648.0;
}

uint32_t evl_RandomInit(int64_t seed) {
  // The first step is taken here and its number dropped. Seed 1 starts as 8, steps to 1013904073,
  // and has its lowest bit flipped because bits 16 and 9 differ, giving 1013904072.
  uint32_t state = static_cast<uint32_t>((seed < 0 ? -seed : seed) * 8);
  evl_RandomNext(state);
  return state;
}

int32_t evl_Random(int32_t count, const char* a1, const char* a2, const char* a3, char* result, int32_t& length) {
  constexpr unsigned long kTop = 2147483647ul;
  bool seeded = false;
  long seed = 0;
  unsigned long begin = 0, end = kTop;
  auto bound = [&](const char* t, unsigned long& v) { return scan_unsigned(t, v) && v <= kTop; };
  // One argument is a seed, two are the bounds, and three are the seed followed by the bounds. The
  // positive return value is the position of the argument that failed, which is why the bounds
  // report 1 and 2 or 2 and 3.
  if (count == 1 || count == 3) {
    if (!scan_long(a1, seed) || seed < 0) return 1;
    seeded = true;
  }
  if (count == 2) {
    if (!bound(a1, begin)) return 1;
    if (!bound(a2, end)) return 2;
  } else if (count == 3) {
    if (!bound(a2, begin)) return 2;
    if (!bound(a3, end)) return 3;
  }
  // Bounds may come in either order; without the swap the unsigned difference below would wrap
  // around.
  if (end < begin) std::swap(begin, end);
  uint32_t state = 0;
  if (seeded) {
    state = evl_RandomInit(seed);
  } else {
    int32_t stored = 0, made = 0;
    QEXRDM(stored, made);
    // A stored value is a running state and is used as it is. When made is set it is treated as a
    // fresh seed and goes through the seeding step first.
    state = made ? evl_RandomInit(stored) : static_cast<uint32_t>(stored);
  }
  const double x = evl_RandomNext(state);
  // Stored after seeded calls too, so a later call without a seed continues the same sequence.
  QEXRDS(static_cast<int32_t>(state));
  // Both bounds can be drawn. For 1 to 6 and x = 0.5 this gives 1 + trunc(6 * 0.5) = 4, and since
  // x stays below 1 the largest value is 6.
  const int32_t value =
      static_cast<int32_t>(static_cast<double>(begin) + std::trunc(static_cast<double>(end - begin + 1) * x));
  char text[16];
  int32_t n = 0;
  CHRINT(value, Fstr(text), n);
  if (n > length) return -1;
  std::memcpy(result, text, static_cast<size_t>(n));
  result[n] = '\0';
  length = n;
  return 0;
}

void evl_Access(char** arguments, int32_t count, char* result, int32_t& length, int32_t& status) {
  std::memcpy(result, "' '", 4);
  length = 3;
  int32_t mode = 0;
  const char* file = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const char* a = arguments[i];
    // Options are recognized only while no mode is set, so in "-READ -W" the second word is taken
    // as the file name. A second file name gives status -2.
    if (mode == 0 && same_option(a, "-READ", "-R")) {
      mode = 4;
    } else if (mode == 0 && same_option(a, "-WRITE", "-W")) {
      mode = 2;
    } else if (mode == 0 && same_option(a, "-EXECUTE", "-E")) {
      mode = 1;
    } else if (file) {
      status = -2;
      return;
    } else {
      file = a;
    }
  }
  char path[kLineMax + 1];
  anameC(file ? file : "", path, sizeof path, -17);
  // Without an option the test is only whether the file exists.
  const int how = mode == 4 ? R_OK : mode == 2 ? W_OK : mode == 1 ? X_OK : F_OK;
  // The effective user's rights decide, not those of the real user, which plain access would test.
  put_truth(path[0] != '\0' && ::euidaccess(path, how) == 0, result, length);
  status = 0;
}

void evl_register_numbers() {
  // These codes have to agree with the cases in math_operation. Code 46 is not part of this group.
  for (int32_t code : {40, 41, 42, 43, 44, 45, 47, 48, 93, 94, 95}) set_function_body(code, math_body);
  set_function_body(96, random_body);
  set_function_body(90, access_body);
  set_function_body(50, distance_body);
  set_function_body(57, distance_body);
  set_function_body(51, angle_body);
  set_function_body(36, username_body);
  set_function_body(30, value_body);
  set_function_body(31, variable_body);
  set_function_body(62, dignum_body);
  set_function_body(25, read_body);
  set_function_body(26, write_body);
  set_function_body(27, close_body);
  set_function_body(39, show_body);
}

}  // namespace qex
