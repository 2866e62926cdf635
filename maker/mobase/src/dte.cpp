// Date numbers in date formats.
#include "mobase/dte.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Indexed by month minus 1. The names are in capitals because dtenumC raises the input to capitals
// before comparing.
const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A parsed date format. After a successful parse, order holds each of Y, M and D once, in
// capitals.
struct Format {
  char order[3];
  char separator;  // 0: none
  bool two_digit_year;
  bool month_name;
};

// Reads six positions: three for the order, then separator, year length and month style. "YMD-- "
// means year, month, day with hyphens, a four-digit year and a numeric month, so 20240305 is
// written 2024-03-05.
bool parse_format(const char* f, Format& out) {
  if (!f) return false;
  const size_t n = strnlen(f, 7);
  char c[6];
  // A short format is padded with blanks, which select the defaults: no separator, four-digit
  // year, numeric month.
  for (int i = 0; i < 6; ++i) c[i] = i < static_cast<int>(n) ? f[i] : ' ';
  bool seen[3] = {};
  for (int i = 0; i < 3; ++i) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c[i])));
    const int k = u == 'Y' ? 0 : u == 'M' ? 1 : u == 'D' ? 2 : -1;
    if (k < 0 || seen[k]) return false;
    seen[k] = true;
    out.order[i] = u;
  }
  // A letter or digit as separator could not be told from the date's own characters.
  if (std::isalnum(static_cast<unsigned char>(c[3]))) return false;
  out.separator = c[3] == ' ' ? 0 : c[3];
  if (c[4] != '-' && c[4] != '4' && c[4] != '2' && c[4] != ' ') return false;
  out.two_digit_year = c[4] == '2';
  const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(c[5])));
  if (m != ' ' && m != '-' && m != 'A') return false;
  out.month_name = m == 'A';
  return true;
}

// The month must be 1 to 12, as it indexes the table; both callers test it first. 2000 is a leap
// year, 1900 is not.
int days_in(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool split(double number, int& y, int& m, int& d) {
  // The range test comes before the conversion to long, which is undefined for a value that does
  // not fit. 10101 is 1 January of year 1.
  if (!std::isfinite(number) || number < 10101 || number > 99991231 || number != std::trunc(number)) return false;
  const long n = static_cast<long>(number);
  y = static_cast<int>(n / 10000);
  // For 20240229, n / 100 is 202402, whose last two digits give month 2.
  m = static_cast<int>(n / 100 % 100);
  d = static_cast<int>(n % 100);
  return m >= 1 && m <= 12 && d >= 1 && d <= days_in(y, m);
}

}  // namespace

// The message system's date format: the default until MESSDF sets another.
char message_format[7] = {'Y', 'M', 'D', '-', '-', ' ', '\0'};

int32_t mesrdfC(char* format, int32_t cap) {
  if (!format || cap < 1) return -1;
  std::snprintf(format, static_cast<size_t>(cap), "%s", message_format);
  // A full format needs seven bytes with its NUL. A smaller buffer gets a shortened, terminated
  // text and status -1.
  return cap > 6 ? 0 : -1;
}

void MESRDF(Fstr format) { format.set(message_format); }

void MESSDF(Fstr format) {
  // All six positions are rewritten, so nothing of a longer earlier format remains, and the
  // seventh stays NUL. The format is not checked until a date is converted with it.
  for (int32_t i = 0; i < 6; ++i) message_format[i] = i < format.len() ? format.all()[static_cast<size_t>(i)] : ' ';
}

int32_t dtechrC(double number, const char* format, int32_t width, char* text, int32_t cap) {
  if (!text || cap < 1) return -1;
  text[0] = '\0';
  Format f{};
  if (!parse_format(format, f)) return -1;
  // Zero stands for no date: the text stays empty and the call succeeds. dtenumC does the reverse
  // for blank text.
  if (number == 0) return 0;
  int y = 0, m = 0, d = 0;
  if (!split(number, y, m, d)) return -1;
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && f.separator) out.push_back(f.separator);
    char part[8];
    if (f.order[i] == 'Y') std::snprintf(part, sizeof part, f.two_digit_year ? "%02d" : "%04d", f.two_digit_year ? y % 100 : y);
    else if (f.order[i] == 'M' && f.month_name) std::snprintf(part, sizeof part, "%s", kMonths[m - 1]);
    else std::snprintf(part, sizeof part, "%02d", f.order[i] == 'M' ? m : d);
    out += part;
  }
  // A width of 0 or less sets no limit. 2024-03-05 has ten characters, so it needs a width of at
  // least 10 and a cap of at least 11.
  if ((width > 0 && static_cast<int32_t>(out.size()) > width) || out.size() + 1 > static_cast<size_t>(cap)) return -1;
  std::memcpy(text, out.c_str(), out.size() + 1);
  return 0;
}

void DTECHR(const double& number, Fstr format, Fstr text, int32_t& status) {
  char buf[64];
  const std::string f(format.all().substr(0, 6));
  // The length of the caller's field is the width, so a date that does not fit gives an error and
  // a blank field, not a shortened date.
  status = dtechrC(number, f.c_str(), text.len(), buf, sizeof buf);
  text.set(status == 0 ? buf : "");
}

// The number is 0 after any failure as well as for blank text, so only the status tells the two
// apart.
int32_t dtenumC(const char* text, const char* format, double& number) {
  number = 0;
  Format f{};
  if (!text || !parse_format(format, f)) return -1;
  std::string t(text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t p = 0;
  while (p < t.size() && t[p] == ' ') ++p;
  if (p == t.size()) return 0;
  int y = -1, m = -1, d = -1;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && f.separator) {
      if (p >= t.size() || t[p] != f.separator) return -1;
      ++p;
    }
    const char what = f.order[i];
    if (what == 'M' && f.month_name) {
      if (p + 3 > t.size()) return -1;
      for (int k = 0; k < 12; ++k)
        if (std::toupper(static_cast<unsigned char>(t[p])) == kMonths[k][0] &&
            std::toupper(static_cast<unsigned char>(t[p + 1])) == kMonths[k][1] &&
            std::toupper(static_cast<unsigned char>(t[p + 2])) == kMonths[k][2])
          m = k + 1;
      if (m < 0) return -1;
      p += 3;
      continue;
    }
    // Digits: a fixed count without a separator, up to the separator with one.
    const size_t want = what == 'Y' ? (f.two_digit_year ? 2 : 4) : 2;
    size_t q = p;
    while (q < t.size() && std::isdigit(static_cast<unsigned char>(t[q])) && (f.separator || q - p < want)) ++q;
    // With a separator, month and day may have one digit, so 2024-3-5 gives 20240305. The year
    // must have its full two or four digits.
    if (q == p || q - p > want || (what == 'Y' && q - p != want)) return -1;
    // At most four digits reach stoi, so it cannot overflow.
    const int v = std::stoi(t.substr(p, q - p));
    p = q;
    // Two-digit years fall between 1950 and 2049: 49 gives 2049 and 50 gives 1950.
    if (what == 'Y') y = f.two_digit_year ? (v < 50 ? 2000 + v : 1900 + v) : v;
    else if (what == 'M') m = v;
    else d = v;
  }
  // Leftover text after the third part is an error. The month is tested before days_in uses it as
  // an index.
  if (p != t.size() || y < 1 || m < 1 || m > 12 || d < 1 || d > days_in(y, m)) return -1;
  number = static_cast<double>(y) * 10000 + m * 100 + d;
  return 0;
}

void DTENUM(Fstr text, Fstr format, double& number, int32_t& status) {
  const std::string f(format.all().substr(0, 6));
  status = dtenumC(std::string(text.trim()).c_str(), f.c_str(), number);
}
