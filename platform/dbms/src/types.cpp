// The mapping of declared types onto the gateway's type codes, and date numbers as ISO texts.
#include "dbms/types.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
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

bool text_width(long n, int16_t& width) {
  if (n < 1 || n > 4095) return false;
  width = static_cast<int16_t>(n + 1);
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
  if (w == "integer" || w == "int" || w == "int4" || w == "bigint" || w == "int8") return code = kInteger, true;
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

// A date's year, month and day when they make one.
bool valid_date(long y, long m, long d) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  return !(m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
}

}  // namespace

bool date_text(double number, std::string& text) {
  if (!std::isfinite(number) || number != std::trunc(number) || number < 10101 || number > 99991231) return false;
  const long v = static_cast<long>(number);
  const long y = v / 10000, m = v / 100 % 100, d = v % 100;
  if (!valid_date(y, m, d)) return false;
  char buf[11] = {static_cast<char>('0' + y / 1000), static_cast<char>('0' + y / 100 % 10),
                  static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10), '-',
                  static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), '-',
                  static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10), '\0'};
  text.assign(buf, 10);
  return true;
}

bool date_number(const std::string& text, double& number) { return date_number(text.data(), text.size(), number); }

bool date_number(const char* text, size_t n, double& number) {
  // "YYYY-MM-DD", with anything after the day (a time) ignored; a plain number YYYYMMDD.
  const char* p = text;
  const char* e = text + n;
  auto digits_to = [&](int at_most) {
    long v = 0;
    int k = 0;
    while (k < at_most && p < e && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0'), ++k;
    return k ? v : -1L;
  };
  const long y = digits_to(4);
  if (y >= 0 && p - text == 4 && p < e && *p == '-') {
    ++p;
    const long m = digits_to(2);
    if (m >= 0 && p < e && *p == '-') {
      ++p;
      const long d = digits_to(2);
      if (d >= 0 && (p == e || *p == ' ' || *p == 'T')) {
        number = static_cast<double>(y * 10000 + m * 100 + d);
        return valid_date(y, m, d);
      }
    }
    return false;
  }
  const std::string s(text, n);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0') return false;
  number = v;
  std::string back;
  return date_text(number, back);
}

}  // namespace dbms
