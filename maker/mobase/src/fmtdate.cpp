// The date formatter of the macro language: a date-time text read in one of its forms, then
// written through a format of "%" codes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "internal.h"
#include "mobase/date.h"

namespace mobase_impl {

// Turns a date-time text into another text under a format of percent codes. mo_formatdate has
// parse trim the input and try read_stamp, then read_date, which leaves the rest to read_time; the
// DateTime they fill must pass valid before format sees it. That order matters, because format
// uses the month and weekday as table indexes without checking them. The calendar helpers at the
// top serve both the validity check and the output.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int y, int m) {
  static const int n[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : n[m - 1];
}

// 1 Monday ... 7 Sunday.
int weekday(int y, int m, int d) {
  // Days since 1970-01-01 (a Thursday) by the civil-calendar count.
  y -= m <= 2;
  // Years start in March here, which puts the leap day last. Subtracting 399 makes the division
  // round down for negative years.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Counts days from 1 March, which gives 0; the 153 / 5 term follows the pattern of 31 and 30 day
  // months.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01.
  const long days = static_cast<long>(era) * 146097 + doe - 719468;
  // Day 0 gives (0 + 10) % 7 + 1 = 4, a Thursday; the added 7 keeps the remainder of days before
  // 1970 from going negative.
  return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

}  // namespace mobase_impl

using namespace mobase_impl;

namespace {

struct DateTime {
  // Parts the text does not give stay 0, so a date alone means midnight, while a month or day of 0
  // is refused by valid.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, cc = 0;
  int named_weekday = 0;  // a weekday name written after the date: 1 Monday ... 7 Sunday
};

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

int day_of_year(const DateTime& t) {
  int n = t.d;
  for (int m = 1; m < t.mo; ++m) n += days_in(t.y, m);
  return n;
}

// Name matching: the full name or its first three letters, any case.
int match_name(std::string_view word, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    std::string_view n = names[i];
    // The names have three letters or more, so the comparison below stays inside n; an empty word
    // matches nothing.
    if (word.size() != 3 && word.size() != n.size()) continue;
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k)
      same = std::toupper(static_cast<unsigned char>(word[k])) == std::toupper(static_cast<unsigned char>(n[k]));
    if (same) return i + 1;
  }
  return 0;
}

// A reader over the text.
struct Reader {
  std::string_view t;
  size_t i = 0;
  bool end() const { return i >= t.size(); }
  // The NUL at the end matches no separator or letter, so callers need no end test before peek or
  // take.
  char peek() const { return end() ? '\0' : t[i]; }
  // Digits: their number (0 when none) and value.
  size_t digits(int& value, size_t most = 4) {
    // Stops after most digits and leaves the rest unread, so a fifth year digit makes the caller's
    // next separator check fail.
    size_t n = 0;
    value = 0;
    while (!end() && n < most && std::isdigit(static_cast<unsigned char>(t[i]))) value = value * 10 + (t[i++] - '0'), ++n;
    return n;
  }
  std::string_view letters() {
    size_t b = i;
    while (!end() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
    return t.substr(b, i - b);
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
};

int full_year(int value, size_t digits) {
  if (digits == 4) return value;
  // 69 becomes 2069 and 70 becomes 1970.
  return value < 70 ? 2000 + value : 1900 + value;
}

int two(std::string_view s, size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

// The numeric stamps: YYMMDD, CCYYMMDD, CCYYMMDDhhmmss, CCYYMMDDhhmmsscc, YYMMDD.hhmmss.
bool read_stamp(std::string_view s, DateTime& t) {
  auto all_digits = [](std::string_view x) {
    for (char c : x)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return !x.empty();
  };
  // t is written only on the way to true, so read_date starts from an untouched DateTime when no
  // stamp fits.
  if (s.size() == 13 && s[6] == '.' && all_digits(s.substr(0, 6)) && all_digits(s.substr(7))) {
    t.y = full_year(two(s, 0), 2), t.mo = two(s, 2), t.d = two(s, 4);
    t.h = two(s, 7), t.mi = two(s, 9), t.s = two(s, 11);
    return true;
  }
  if (!all_digits(s)) return false;
  if (s.size() == 6) {
    t.y = full_year(two(s, 0), 2), t.mo = two(s, 2), t.d = two(s, 4);
    return true;
  }
  if (s.size() != 8 && s.size() != 14 && s.size() != 16) return false;
  t.y = two(s, 0) * 100 + two(s, 2), t.mo = two(s, 4), t.d = two(s, 6);
  if (s.size() >= 14) t.h = two(s, 8), t.mi = two(s, 10), t.s = two(s, 12);
  if (s.size() == 16) t.cc = two(s, 14);
  return true;
}

// The time after a date: hh:mm[:ss[.cc]] or hh.mm.ss, then an optional weekday name.
bool read_time(Reader& r, DateTime& t) {
  if (r.end()) return true;
  char sep = r.peek();
  if (sep != ' ' && sep != 'T' && sep != '.' && sep != ':') return false;
  ++r.i;
  if (std::isalpha(static_cast<unsigned char>(r.peek()))) {
    // A weekday name alone after the date.
    t.named_weekday = match_name(r.letters(), kDays, 7);
    return t.named_weekday != 0 && r.end();
  }
  if (r.digits(t.h, 2) == 0) return false;
  char tsep = r.peek();
  if (tsep != ':' && tsep != '.') return false;
  ++r.i;
  if (r.digits(t.mi, 2) != 2) return false;
  // Seconds need the separator used after the hour, so 10:20.30 is refused.
  if (r.take(tsep)) {
    if (r.digits(t.s, 2) != 2) return false;
    // A point after the seconds may start two more digits or a weekday name, as in 10:20:30.Fri,
    // so the character behind it decides.
    if (tsep == ':' && r.peek() == '.' && r.i + 1 < r.t.size() &&
        std::isdigit(static_cast<unsigned char>(r.t[r.i + 1]))) {
      ++r.i;
      if (r.digits(t.cc, 2) != 2) return false;
    }
  }
  if (r.end()) return true;
  if (r.peek() != '.' && r.peek() != ' ') return false;
  ++r.i;
  t.named_weekday = match_name(r.letters(), kDays, 7);
  return t.named_weekday != 0 && r.end();
}

// CCYY-MM-DD, YY-MM-DD, DD-Mmm-CCYY, MM/DD/YY, MM/DD/CCYY, each with an optional time.
bool read_date(std::string_view s, DateTime& t) {
  Reader r{s};
  int a = 0, b = 0, c = 0;
  size_t na = r.digits(a);
  if (na == 0) return false;
  if (r.take('-')) {
    if (std::isalpha(static_cast<unsigned char>(r.peek()))) {
      int m = match_name(r.letters(), kMonths, 12);
      if (m == 0 || na > 2 || !r.take('-')) return false;
      size_t nc = r.digits(c);
      if (nc != 2 && nc != 4) return false;
      t.d = a, t.mo = m, t.y = full_year(c, nc);
    } else {
      // Two leading digits are a year here, so 05-06-07 is 7 June 2005; before a month name, as in
      // 05-Jun-07, they are the day.
      if (na != 2 && na != 4) return false;
      if (r.digits(b, 2) == 0 || !r.take('-') || r.digits(c, 2) == 0) return false;
      t.y = full_year(a, na), t.mo = b, t.d = c;
    }
  } else if (r.take('/')) {
    if (na > 2 || r.digits(b, 2) == 0 || !r.take('/')) return false;
    size_t nc = r.digits(c);
    if (nc != 2 && nc != 4) return false;
    t.mo = a, t.d = b, t.y = full_year(c, nc);
  } else {
    return false;
  }
  return read_time(r, t);
}

bool valid(const DateTime& t) {
  // The month is checked before days_in, which indexes with it, and weekday runs last, on a date
  // known to exist. 2024-01-31 Wed passes and 2024-01-31 Thu fails.
  return t.y >= 1 && t.y <= 9999 && t.mo >= 1 && t.mo <= 12 && t.d >= 1 && t.d <= days_in(t.y, t.mo) && t.h >= 0 &&
         t.h <= 23 && t.mi >= 0 && t.mi <= 59 && t.s >= 0 && t.s <= 59 && t.cc >= 0 && t.cc <= 99 &&
         (t.named_weekday == 0 || t.named_weekday == weekday(t.y, t.mo, t.d));
}

bool parse(std::string_view s, DateTime& t) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // A date-time written between quotes, as a macro passes one that holds blanks.
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
    s = s.substr(1, s.size() - 2);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  }
  // A text with the shape of a stamp but an impossible value, such as 241301, fails at valid
  // without read_date being tried.
  return (read_stamp(s, t) || read_date(s, t)) && valid(t);
}

std::string number(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

std::string format(const DateTime& t, std::string_view f) {
  std::string out;
  const int wd = weekday(t.y, t.mo, t.d);
  for (size_t i = 0; i < f.size(); ++i) {
    // A percent sign at the very end has no code and is copied.
    if (f[i] != '%' || i + 1 >= f.size()) {
      out.push_back(f[i]);
      continue;
    }
    char c = f[++i];
    switch (c) {
      case 'Y': out += number(t.y, 4); break;
      case 'y': out += number(t.y % 100, 2); break;
      case 'm': out += number(t.mo, 2); break;
      case 'n': out += std::to_string(t.mo); break;
      case 'd': out += number(t.d, 2); break;
      case 'e': out += std::to_string(t.d); break;
      case 'H': out += number(t.h, 2); break;
      // Hours 0 and 12 both show as 12, and 13 as 01.
      case 'I': out += number(t.h % 12 == 0 ? 12 : t.h % 12, 2); break;
      case 'M': out += number(t.mi, 2); break;
      case 'S': out += number(t.s, 2); break;
      case 'f': out += number(t.cc, 2); break;
      case 'p': out += t.h < 12 ? "AM" : "PM"; break;
      case 'b': out += std::string(kMonths[t.mo - 1], 3); break;
      case 'B': out += kMonths[t.mo - 1]; break;
      case 'a': out += std::string(kDays[wd - 1], 3); break;
      case 'A': out += kDays[wd - 1]; break;
      case 'j': out += number(day_of_year(t), 3); break;
      case 'u': out += std::to_string(wd); break;
      case '%': out.push_back('%'); break;
      default:
        out.push_back('%');
        out.push_back(c);
    }
  }
  return out;
}

bool is_default(std::string_view f) {
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  // The length test comes first because std::equal reads as many characters of the literal as f
  // holds.
  return f.size() == 7 &&
         std::equal(f.begin(), f.end(), "DEFAULT", [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

}  // namespace

int32_t mo_formatdate(const char* datetime, const char* fmt, char* result, int32_t capacity) {
  if (result && capacity >= 0) result[0] = '\0';
  DateTime t;
  if (!parse(datetime ? datetime : "", t)) return -1;
  std::string_view f = fmt ? fmt : "";
  std::string out = format(t, is_default(f) ? std::string_view("%Y-%m-%d %H:%M:%S") : f);
  // capacity does not count the terminator: the buffer must hold capacity + 1 bytes, and ten
  // characters fit a capacity of 10.
  if (!result || capacity < 0 || out.size() > static_cast<size_t>(capacity)) return -2;
  std::memcpy(result, out.data(), out.size());
  result[out.size()] = '\0';
  return 0;
}
