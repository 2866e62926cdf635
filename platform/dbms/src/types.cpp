// The mapping of declared types onto the gateway's type codes, and date numbers as ISO texts.
#include "dbms/types.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace dbms {

namespace {

// The words of a declared type in lower case, and the numbers in its parentheses.
void split(const std::string& declared, std::string& words, std::vector<long>& numbers, bool& parens) {
  words.clear();
  numbers.clear();
  parens = false;
  size_t i = 0;
  bool blank = false;
  for (; i < declared.size() && declared[i] != '('; ++i) {
    const unsigned char c = static_cast<unsigned char>(declared[i]);
    if (std::isspace(c)) {
      blank = true;
      continue;
    }
    if (blank && !words.empty()) words.push_back(' ');
    blank = false;
    words.push_back(static_cast<char>(std::tolower(c)));
  }
  if (i < declared.size()) {
    parens = true;
    std::string inner = declared.substr(i + 1);
    const size_t close = inner.find(')');
    if (close != std::string::npos) inner.resize(close);
    const char* p = inner.c_str();
    while (*p) {
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      if (end == p) {
        ++p;
        continue;
      }
      numbers.push_back(v);
      p = end;
    }
  }
}

bool has(const std::string& w, const char* part) { return w.find(part) != std::string::npos; }

// p x 256 + s for p of 1 to 127 and s of 0 to p.
bool packed(long p, long s, int16_t& width) {
  if (p < 1 || p > 127 || s < 0 || s > p) return false;
  width = static_cast<int16_t>(p * 256 + s);
  return true;
}

// A text of n characters: as many bytes as n characters of UTF-8 may take (4 each), and the
// terminator. A declared length counts characters (the back-ends count them so), the row
// buffer bytes.
bool text_width(long n, int16_t& width) {
  if (n < 1 || n > 4095) return false;
  width = static_cast<int16_t>(n * kMaxCharBytes + 1);
  return true;
}

}  // namespace

bool declared_type(const std::string& declared, int16_t& code, int16_t& width) {
  std::string w;
  std::vector<long> n;
  bool parens = false;
  split(declared, w, n, parens);
  const long first = n.empty() ? 0 : n[0], second = n.size() > 1 ? n[1] : 0;
  width = 8;
  if (w == "date") return code = kDate, true;
  if (w == "money") return code = kMoney, packed(n.empty() ? 15 : first, 2, width);
  if (w == "decimal" || w == "numeric" || w == "zoned") {
    code = w == "zoned" ? kZoned : kDecimal;
    // Without a precision the value is a floating number of any size.
    if (n.empty()) return code = kDouble, true;
    return packed(first, second, width);
  }
  if (w == "smallfloat" || w == "real" || w == "float4") return code = kSmallFloat, true;
  if (w == "double" || w == "double precision" || w == "float8" || w == "float") return code = kDouble, true;
  width = 4;
  if (w == "smallint" || w == "int2" || w == "boolean" || w == "bool") return code = kSmallInt, true;
  if (w == "tinyint") return code = kTinyInt, true;
  if (w == "integer" || w == "int" || w == "int4") return code = kInteger, true;
  // A 64-bit integer: a decimal of 19 digits (a 32-bit element cannot hold it).
  if (w == "bigint" || w == "int8") return code = kDecimal, width = 19 * 256, true;
  if (w == "char" || w == "character" || w == "bpchar") return code = kChar, text_width(parens ? first : 1, width);
  if (w == "varchar" || w == "character varying" || w == "nvarchar" || w == "varchar2")
    return code = kVarchar, parens ? text_width(first, width) : (width = kTextWidth, true);
  if (w == "textblob" || w == "clob") return code = kTextBlob, width = kPathWidth, true;
  if (w == "byteblob" || w == "blob" || w == "bytea") return code = kByteBlob, width = kPathWidth, true;
  if (w == "isodate") return code = kIsoDate, width = 11, true;
  if (w == "isotime" || w.rfind("time", 0) == 0) {
    if (w.rfind("timestamp", 0) == 0) return code = kIsoDateTime, width = 33, true;
    return code = kIsoTime, width = 22, true;
  }
  if (w == "isodatetime") return code = kIsoDateTime, width = 33, true;
  // Other names by the words in them.
  if (has(w, "int")) return code = kInteger, width = 4, true;
  if (has(w, "blob")) return code = kByteBlob, width = kPathWidth, true;
  if (has(w, "real") || has(w, "floa") || has(w, "doub")) return code = kDouble, width = 8, true;
  if (has(w, "char") && parens) return code = kVarchar, text_width(first, width);
  return code = kVarchar, width = kTextWidth, true;
}

namespace {

// A date's year, month and day when they make one; a year before the common era (`bc`) is
// counted back from 1 BC, the year before 1 AD, in the proleptic Gregorian calendar.
bool valid_date(long y, long m, long d, bool bc) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  const long a = bc ? 1 - y : y;  // the astronomical year: 1 BC is year 0
  const bool leap = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
  return !(m == 2 && d == 29 && !leap);
}

}  // namespace

bool date_text(double number, std::string& text) {
  if (!std::isfinite(number) || number != std::trunc(number)) return false;
  const bool bc = number < 0;
  const double magnitude = bc ? -number : number;
  if (magnitude < 10101 || magnitude > 99999991231.0) return false;
  const long v = static_cast<long>(magnitude);
  const long y = v / 10000, m = v / 100 % 100, d = v % 100;
  if (!valid_date(y, m, d, bc)) return false;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld%s", y, m, d, bc ? " BC" : "");
  text = buf;
  return true;
}

bool date_number(const std::string& text, double& number) { return date_number(text.data(), text.size(), number); }

bool date_number(const char* text, size_t n, double& number) {
  // "YYYY-MM-DD" (four digits or more for the year), a time after the day ignored, " BC" at
  // the end for a year before the common era, which a "-" before the year also marks; a plain
  // number YYYYMMDD.
  const char* p = text;
  const char* e = text + n;
  bool bc = false;
  if (p < e && *p == '-') bc = true, ++p;
  auto digits_to = [&](int at_most) {
    long v = 0;
    int k = 0;
    while (k < at_most && p < e && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0'), ++k;
    return k ? v : -1L;
  };
  const char* year_at = p;
  const long y = digits_to(7);
  if (y >= 0 && p - year_at >= 4 && p < e && *p == '-') {
    ++p;
    const char* month_at = p;
    const long m = digits_to(2);
    if (m >= 0 && p - month_at == 2 && p < e && *p == '-') {
      ++p;
      const char* day_at = p;
      const long d = digits_to(2);
      if (d >= 0 && p - day_at == 2 && (p == e || *p == ' ' || *p == 'T')) {
        if (n >= 3 && std::string_view(text + n - 3, 3) == " BC") {
          if (bc) return false;  // "-" and " BC" together
          bc = true;
        }
        number = static_cast<double>(y * 10000 + m * 100 + d) * (bc ? -1 : 1);
        return valid_date(y, m, d, bc);
      }
    }
    return false;
  }
  if (bc) return false;
  const std::string s(text, n);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0') return false;
  number = v;
  std::string back;
  return date_text(number, back);
}

}  // namespace dbms
