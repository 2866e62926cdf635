// The clock of the macro language, which a setting can fix.
#include <sys/resource.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "internal.h"
#include "mobase/date.h"

using namespace mobase_impl;

namespace {

// A moment broken into calendar fields, with month and day counted from 1 and cc holding
// hundredths of a second, 0 to 99.
struct Clock {
  int y, mo, d, h, mi, s, cc;
};

bool valid_date(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in(y, m); }

// Reads exactly n characters without looking for the end of the string, so the caller must have
// checked the length. Signs and blanks fail the digit test.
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
  // Fourteen digits give year to second; sixteen add hundredths, which otherwise stay 0. Any other
  // length makes the caller fall back to the system clock.
  if (n != 14 && n != 16) return false;
  c.cc = 0;
  if (!digits(v, 4, c.y) || !digits(v + 4, 2, c.mo) || !digits(v + 6, 2, c.d) || !digits(v + 8, 2, c.h) ||
      !digits(v + 10, 2, c.mi) || !digits(v + 12, 2, c.s) || (n == 16 && !digits(v + 14, 2, c.cc)))
    return false;
  return valid_date(c.y, c.mo, c.d) && c.h <= 23 && c.mi <= 59 && c.s <= 59;
}

}  // namespace

void OSTIME(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& weekday_out, Fstr stamp) {
  Clock c{};
  if (!fixed_clock(c)) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm t {};
    ::localtime_r(&now.tv_sec, &t);
    // The struct tm counts years from 1900 and months from 0. Nanoseconds are cut to hundredths:
    // 987654321 becomes 98.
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
  // Four digits of year and six pairs make the 16 characters taken here.
  stamp.set(std::string_view(buf, 16));
}

void OSCPU(double& seconds) {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  // User and system time are added, so time spent waiting does not count.
  seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void OSDIO(double& operations) {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  operations = static_cast<double>(ru.ru_inblock + ru.ru_oublock);
}
