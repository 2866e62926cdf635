// The clock of the macro language and the date formats of the message system.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "internal.h"
#include "mobase/date.h"

using namespace mobase_impl;

namespace {

constexpr int kFormatLength = 6;
const char kMonthCodes[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

struct Clock {
  int y, mo, d, h, mi, s, cc;
};

bool valid_date(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in(y, m); }

bool digits(const char* p, int n, int& value) {
  value = 0;
  for (int i = 0; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
    value = value * 10 + (p[i] - '0');
  }
  return true;
}

// The fixed clock of ZEM_CLOCK, when it holds a valid date and time.
bool fixed_clock(Clock& c) {
  const char* v = std::getenv("ZEM_CLOCK");
  if (!v) return false;
  const size_t n = std::strlen(v);
  if (n != 14 && n != 16) return false;
  c.cc = 0;
  if (!digits(v, 4, c.y) || !digits(v + 4, 2, c.mo) || !digits(v + 6, 2, c.d) || !digits(v + 8, 2, c.h) ||
      !digits(v + 10, 2, c.mi) || !digits(v + 12, 2, c.s) || (n == 16 && !digits(v + 14, 2, c.cc)))
    return false;
  return valid_date(c.y, c.mo, c.d) && c.h <= 23 && c.mi <= 59 && c.s <= 59;
}

struct FormatBlock {
  char current[kFormatLength + 1] = "MDY// ";
};

FormatBlock& formats() {
  static FormatBlock block;
  return block;
}

// A format's parts: the order of the fields ('Y', 'M', 'D'), the two separators ('\0' none),
// and whether the month is written as its code.
struct Format {
  char order[3];
  char sep[2];
  bool named;
};

bool parse_format(std::string_view f, Format& out) {
  if (f.size() < kFormatLength) {
    std::string padded(f);
    padded.resize(kFormatLength, ' ');
    return parse_format(std::string_view(padded), out);
  }
  bool seen[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(f[static_cast<size_t>(i)])));
    const int k = c == 'Y' ? 0 : c == 'M' ? 1 : c == 'D' ? 2 : -1;
    if (k < 0 || seen[k]) return false;
    seen[k] = true;
    out.order[i] = c;
  }
  for (int i = 0; i < 2; ++i) {
    const char c = f[static_cast<size_t>(3 + i)];
    if (std::isalnum(static_cast<unsigned char>(c))) return false;
    out.sep[i] = c == ' ' ? '\0' : c;
  }
  const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(f[5])));
  if (m != ' ' && m != 'M') return false;
  out.named = m == 'M';
  return f.substr(kFormatLength).find_first_not_of(' ') == std::string_view::npos;
}

// The text of a date; false for an invalid date.
bool write_date(int32_t date, const Format& f, std::string& text) {
  const int y = date / 10000, m = date / 100 % 100, d = date % 100;
  if (date < 0 || !valid_date(y, m, d)) return false;
  text.clear();
  char buf[8];
  for (int i = 0; i < 3; ++i) {
    switch (f.order[i]) {
      case 'Y':
        std::snprintf(buf, sizeof buf, "%04d", y);
        text += buf;
        break;
      case 'M':
        if (f.named) {
          text.append(kMonthCodes + 3 * (m - 1), 3);
        } else {
          std::snprintf(buf, sizeof buf, "%02d", m);
          text += buf;
        }
        break;
      default:
        std::snprintf(buf, sizeof buf, "%02d", d);
        text += buf;
    }
    if (i < 2 && f.sep[i]) text += f.sep[i];
  }
  return true;
}

// Reads one field at p: the year in four digits, a month code, or one or two digits (exactly
// two when no separator ends the field).
bool read_field(std::string_view t, size_t& p, char kind, bool named, bool separated, int& value) {
  if (kind == 'M' && named) {
    if (p + 3 > t.size()) return false;
    for (int m = 0; m < 12; ++m) {
      bool same = true;
      for (int k = 0; k < 3 && same; ++k)
        same = std::toupper(static_cast<unsigned char>(t[p + static_cast<size_t>(k)])) == kMonthCodes[3 * m + k];
      if (same) {
        value = m + 1;
        p += 3;
        return true;
      }
    }
    return false;
  }
  size_t n = 0;
  const size_t most = kind == 'Y' ? 4 : 2;
  while (p + n < t.size() && n < most && std::isdigit(static_cast<unsigned char>(t[p + n]))) ++n;
  if (kind == 'Y' ? n != 4 : (n == 0 || (!separated && n != 2))) return false;
  value = 0;
  for (size_t k = 0; k < n; ++k) value = value * 10 + (t[p + k] - '0');
  p += n;
  return true;
}

bool read_date(std::string_view t, const Format& f, int32_t& date) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  int v[3] = {0, 0, 0};  // year, month, day
  size_t p = 0;
  for (int i = 0; i < 3; ++i) {
    const char kind = f.order[i];
    const bool separated = i == 2 || f.sep[i] != '\0';
    int value = 0;
    if (!read_field(t, p, kind, f.named, separated, value)) return false;
    v[kind == 'Y' ? 0 : kind == 'M' ? 1 : 2] = value;
    if (i < 2 && f.sep[i]) {
      if (p >= t.size() || t[p] != f.sep[i]) return false;
      ++p;
    }
  }
  if (p != t.size() || !valid_date(v[0], v[1], v[2])) return false;
  date = v[0] * 10000 + v[1] * 100 + v[2];
  return true;
}

}  // namespace

void OSTIME(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& weekday_out, Fstr stamp) {
  Clock c{};
  if (!fixed_clock(c)) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm t {};
    ::localtime_r(&now.tv_sec, &t);
    c = Clock{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
              static_cast<int>(now.tv_nsec / 10000000)};
  }
  year = c.y;
  month = c.mo;
  day = c.d;
  hour = c.h;
  weekday_out = weekday(c.y, c.mo, c.d);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%02d", c.y, c.mo, c.d, c.h, c.mi, c.s, c.cc % 100);
  stamp.set(std::string_view(buf, 16));
}

void MESRDF(Fstr format) { format.set(formats().current); }

void MESSDF(Fstr format) {
  Format f{};
  if (!parse_format(format.all(), f)) return;
  std::string v(format.all().substr(0, kFormatLength));
  v.resize(kFormatLength, ' ');
  for (int i = 0; i < kFormatLength; ++i) formats().current[i] = v[static_cast<size_t>(i)];
}

void DTECHR(const int32_t& date, Fstr format, Fstr text, int32_t& status) {
  Format f{};
  std::string t;
  text.clear();
  if (!parse_format(format.all(), f)) {
    status = -2;
  } else if (!write_date(date, f, t)) {
    status = -1;
  } else if (static_cast<int32_t>(t.size()) > text.len()) {
    status = -3;
  } else {
    text.set(t);
    status = 0;
  }
}

void DTENUM(Fstr text, Fstr format, int32_t& date, int32_t& status) {
  Format f{};
  date = 0;
  if (!parse_format(format.all(), f)) {
    status = -2;
    return;
  }
  status = read_date(text.all(), f, date) ? 0 : -1;
  if (status != 0) date = 0;
}

void mesrdfC(char* format) {
  if (!format) return;
  std::memcpy(format, formats().current, kFormatLength);
  format[kFormatLength] = '\0';
}

int32_t dtechrC(int32_t date, const char* format, char* text, int32_t capacity) {
  if (!text || capacity < 1) return -3;
  text[0] = '\0';
  Format f{};
  std::string t;
  if (!parse_format(format ? format : "", f)) return -2;
  if (!write_date(date, f, t)) return -1;
  if (static_cast<int32_t>(t.size()) > capacity - 1) return -3;
  std::memcpy(text, t.c_str(), t.size() + 1);
  return 0;
}

int32_t dtenumC(const char* text, const char* format, int32_t* date) {
  Format f{};
  int32_t d = 0;
  if (!parse_format(format ? format : "", f)) {
    if (date) *date = 0;
    return -2;
  }
  const bool ok = read_date(text ? text : "", f, d);
  if (date) *date = ok ? d : 0;
  return ok ? 0 : -1;
}
