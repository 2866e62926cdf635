// The server's layout of a table channel and the values of its arrays.
#include "rowbuf.h"

#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace dbms {

namespace {

constexpr size_t kHead = 8, kDescriptor = 52, kBlobHead = 6, kBlobEntry = 136, kLocator = 132;

size_t align8(size_t v) { return (v + 7) & ~static_cast<size_t>(7); }

bool blob(int16_t code) { return code == kTextBlob || code == kByteBlob; }

// Bytes of one row of the block's columns, with the alignment of each array; `marks`: with a
// byte a value that marks a value not carried (the column block of a select).
size_t row_bytes(const std::vector<ColumnType>& cols, bool marks) {
  size_t n = 0;
  for (const ColumnType& c : cols) n += csa::element_size(c.code, c.width) + (c.nullable ? 2 : 0) + (marks ? 1 : 0);
  return n;
}

size_t block_size(const std::vector<ColumnType>& cols, int rows, bool marks);

// The block's descriptors at `at`, its arrays from `data` on, for `rows` rows; the end.
size_t write_block(const CsaArea& a, size_t at, const std::vector<ColumnType>& cols, int rows, bool marks, Block& b) {
  b = Block{};
  b.at = at;
  b.rows = rows;
  b.cols = cols;
  // Everything from a statement before is cleared: values, and null indicators of 0.
  std::memset(a.base() + at, 0, block_size(cols, rows, marks));
  a.put_i16(at, static_cast<int16_t>(cols.size()));
  a.put_i16(at + 2, static_cast<int16_t>(cols.size()));
  a.put_i32(at + 4, 0);
  size_t next = align8(at + kHead + kDescriptor * cols.size());
  for (size_t j = 0; j < cols.size(); ++j) {
    const ColumnType& c = cols[j];
    const size_t d = at + kHead + kDescriptor * j;
    const size_t el = csa::element_size(c.code, c.width);
    a.put_text(d, 32, c.name);
    a.put_i16(d + 32, static_cast<int16_t>(c.nullable ? -c.code : c.code));
    a.put_i16(d + 34, c.width);
    const size_t data = next;
    next = align8(next + el * static_cast<size_t>(rows));
    size_t nulls = 0;
    if (c.nullable) {
      nulls = next;
      next = align8(next + 2 * static_cast<size_t>(rows));
    }
    size_t marked = 0;
    if (marks) {
      marked = next;
      next = align8(next + static_cast<size_t>(rows));
    }
    a.put_i32(d + 36, static_cast<int32_t>(data));
    a.put_i32(d + 40, static_cast<int32_t>(nulls));
    a.put_i32(d + csa::kDescriptorMarks, static_cast<int32_t>(marked));
    a.put_i32(d + 48, 0);
    b.data.push_back(data);
    b.nulls.push_back(nulls);
    b.marks.push_back(marked);
    b.element.push_back(el);
  }
  return next;
}

// The worst size of a block of these columns for `rows` rows (alignment included).
size_t block_size(const std::vector<ColumnType>& cols, int rows, bool marks) {
  size_t n = align8(kHead + kDescriptor * cols.size());
  for (const ColumnType& c : cols) {
    n += align8(csa::element_size(c.code, c.width) * static_cast<size_t>(rows));
    if (c.nullable) n += align8(2 * static_cast<size_t>(rows));
    if (marks) n += align8(static_cast<size_t>(rows));
  }
  return n;
}

// The most rows (up to max) whose block fits in `room` bytes; 0 when not one does.
int rows_fitting(const std::vector<ColumnType>& cols, size_t room, int max, bool marks) {
  const size_t per = row_bytes(cols, marks);
  int n = per == 0 ? max : static_cast<int>(std::min<size_t>(room / per, static_cast<size_t>(max)));
  while (n > 0 && block_size(cols, n, marks) > room) --n;
  return n;
}

}  // namespace

bool lay_out(const CsaArea& a, int t, const std::vector<ColumnType>& cols, const ColumnType* identity,
             const std::vector<ColumnType>& params, int max_rows, Layout& out, std::string& why) {
  std::vector<ColumnType> entries = cols;
  if (identity) entries.push_back(*identity);
  if (!lay_out(a, t, entries, params, false, max_rows, out, why)) return false;
  out.column_count = cols.size();
  out.identity = identity != nullptr;
  a.put_i16(out.columns.at + 2, static_cast<int16_t>(cols.size()));
  return true;
}

bool lay_out(const CsaArea& a, int t, const std::vector<ColumnType>& cols, const std::vector<ColumnType>& params,
             bool insert, int max_rows, Layout& out, std::string& why) {
  out = Layout{};
  out.column_count = cols.size();
  const size_t tc = csa::table_channel(t), end = tc + csa::kTableSize;
  const std::string text = a.text(tc + csa::kTcText, csa::kStatementRoom);
  size_t next = align8(tc + csa::kTcText + text.size() + 1);
  for (const auto* list : {&cols, &params})
    for (const ColumnType& c : *list)
      if (csa::element_size(c.code, c.width) == 0 && c.code != kUnknown) {
        why = "column " + c.name + " has no element size";
        return false;
      }
  size_t nblobs = 0;
  for (const ColumnType& c : cols) nblobs += blob(c.code) ? 1 : 0;
  const size_t blob_room = nblobs ? align8(kBlobHead + kBlobEntry * nblobs) : 0;
  const size_t param_room = (!insert && !params.empty()) ? block_size(params, 1, false) : 0;
  if (next + blob_room + param_room > end) {
    why = "the statement leaves no room in its table channel";
    return false;
  }
  size_t room = end - next - blob_room - param_room;
  if (!cols.empty()) {
    const int rows = rows_fitting(cols, insert ? room / 2 : room, max_rows, true);
    if (rows < 1) {
      why = "one row of the statement's " + std::to_string(cols.size()) + " columns (" +
            std::to_string(row_bytes(cols, true)) + " bytes) does not fit in a table channel";
      return false;
    }
    next = write_block(a, next, cols, rows, true, out.columns);
    out.columns_end = next;
    room = end - next - blob_room - param_room;
  }
  if (!params.empty()) {
    const int rows = insert ? rows_fitting(params, room, max_rows, false) : 1;
    if (rows < 1) {
      why = "one row of the statement's " + std::to_string(params.size()) + " parameters does not fit in a table channel";
      return false;
    }
    next = write_block(a, next, params, rows, false, insert ? out.insert : out.params);
  }
  if (nblobs) {
    out.blobs = next;
    out.nblobs = nblobs;
    a.put_i16(next, static_cast<int16_t>(nblobs));
    a.put_i16(next + 2, 0);
    a.put_i16(next + 4, 0);
    size_t k = 0;
    for (size_t j = 0; j < cols.size(); ++j) {
      if (!blob(cols[j].code)) continue;
      const size_t e = next + kBlobHead + kBlobEntry * k++;
      a.put_i16(e, static_cast<int16_t>(j));
      a.put_i16(e + 2, 0);
      std::memset(a.base() + e + 4, 0, kLocator);
    }
  }
  a.put_i32(tc + csa::kTcColumns, static_cast<int32_t>(out.columns.at));
  a.put_i32(tc + csa::kTcParams, static_cast<int32_t>(out.params.at));
  a.put_i32(tc + csa::kTcInsertParams, static_cast<int32_t>(out.insert.at));
  a.put_i16(tc + csa::kTcInsertCapacity, static_cast<int16_t>(out.insert.rows));
  a.put_i32(tc + csa::kTcBlobs, static_cast<int32_t>(out.blobs));
  a.put_i16(tc + csa::kTcRowCount, 0);
  a.put_i16(tc + csa::kTcCurrentRow, 0);
  return true;
}

namespace {

// A decimal number's value as sign, significant digits and the power of ten of the first
// digit, so that two texts of one number compare equal ("1.50", "001.5", "1.5e0"). False for
// a text that is no number.
bool canonical(std::string_view t, std::string& out) {
  size_t i = 0;
  bool minus = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';
  std::string digits;
  long point = 0, seen = 0;
  bool any = false, dot = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (dot) --point;
      digits.push_back(c);
      ++seen;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    char* end = nullptr;
    const std::string rest(t.substr(i + 1));
    exponent = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str()) return false;
    i += 1 + static_cast<size_t>(end - rest.c_str());
  }
  if (i != t.size()) return false;
  const size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    out = "0";
    return true;
  }
  const size_t last = digits.find_last_not_of('0');
  // The power of ten of the first significant digit.
  const long power = static_cast<long>(digits.size() - lead) - 1 + point + exponent;
  out = (minus ? "-" : "") + digits.substr(lead, last - lead + 1) + "e" + std::to_string(power);
  return true;
}

// The shortest text that reads back as the same double.
std::string shortest(double v) {
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

// A number given as text read into a double when the double is that number exactly (the
// shortest text of the double names the same number); the words of the special values.
csa::ValueMark exact_number(const std::string& s, double& v, std::string& why) {
  char* e = nullptr;
  v = std::strtod(s.c_str(), &e);
  if (e == s.c_str() || *e != '\0') {
    if (s == "t" || s == "true") return v = 1, csa::kValueCarried;  // truth values, as some back-ends write them
    if (s == "f" || s == "false") return v = 0, csa::kValueCarried;
    why = "the text " + s + " is no number";
    return csa::kNoNumber;
  }
  if (!std::isfinite(v)) return csa::kValueCarried;  // NaN and the infinities are values of a double too
  std::string a, b;
  if (!canonical(s, a) || !canonical(shortest(v), b) || a != b) {
    why = "the number " + s + " has more digits than an 8-byte floating value keeps (it would read " + shortest(v) + ")";
    return csa::kInexactNumber;
  }
  return csa::kValueCarried;
}

// A text of UTF-8 is cut nowhere: it fits the element with its terminator, or it is refused.
bool fitting_text(const char* p, size_t n, size_t element, std::string& why) {
  if (std::memchr(p, '\0', n)) {
    why = "its text of " + std::to_string(n) + " bytes holds a NUL byte, which the row buffer's text cannot carry";
    return false;
  }
  if (n + 1 > element) {
    why = "its text of " + std::to_string(n) + " bytes is longer than the column's " + std::to_string(element - 1) + " bytes";
    return false;
  }
  return true;
}

// An ISO date text before the common era as the back-ends write it ("4713-01-01 BC",
// "4713-01-01 00:00:00 BC") and as the row buffer carries it ("-4713-01-01 ..."), whose year
// reads negative.
std::string era_to_sign(std::string s) {
  if (s.size() > 3 && s.compare(s.size() - 3, 3, " BC") == 0 && s[0] != '-') s = "-" + s.substr(0, s.size() - 3);
  return s;
}
std::string sign_to_era(std::string s) {
  if (s.size() > 1 && s[0] == '-' && s[1] >= '0' && s[1] <= '9') s = s.substr(1) + " BC";
  return s;
}

}  // namespace

bool put_value(const CsaArea& a, const Block& b, size_t j, int row, const CellRef& c, std::string& why) {
  const ColumnType& col = b.cols[j];
  const size_t at = b.data[j] + b.element[j] * static_cast<size_t>(row);
  const size_t el = b.element[j];
  if (b.nulls[j]) a.put_i16(b.nulls[j] + 2 * static_cast<size_t>(row), c.kind == Cell::kNull ? -1 : 0);
  const size_t mark = b.marks.empty() || b.marks[j] == 0 ? 0 : b.marks[j] + static_cast<size_t>(row);
  if (mark) a.base()[mark] = csa::kValueCarried;
  // A value refused: marked and left empty where the block has marks, else the failure (the
  // message names the column and says why; the caller adds the row).
  auto refuse = [&](csa::ValueMark m, const std::string& because) {
    why = "the value of column " + col.name + " does not fit it: " + because;
    if (!mark) return false;
    std::memset(a.base() + at, 0, el);
    a.base()[mark] = m;
    return true;
  };
  // The text of a value, made only where it is read as a whole (a message, a conversion).
  auto text = [&] { return c.kind == Cell::kText || c.kind == Cell::kBytes ? std::string(c.p, c.n) : std::string(); };
  switch (col.code) {
    case kDate: {
      double v = 0;
      if (c.kind == Cell::kText) {
        if (c.n && !date_number(c.p, c.n, v)) return refuse(csa::kNoDate, "the text " + text() + " is no date");
      } else if (c.kind == Cell::kInt || c.kind == Cell::kReal) {
        v = c.kind == Cell::kInt ? static_cast<double>(c.i) : c.d;
        if (v != 0 && !date_valid(v)) return refuse(csa::kNoDate, "the number " + shortest(v) + " is no date");
      } else if (c.kind == Cell::kBytes) {
        return refuse(csa::kNoDate, "bytes are no date");
      }
      std::memcpy(a.base() + at, &v, 8);
      return true;
    }
    case kMoney: case kDecimal: case kZoned: case kSmallFloat: case kDouble: {
      double v = 0;
      std::string because;
      if (c.kind == Cell::kInt) {
        v = static_cast<double>(c.i);
        if (static_cast<int64_t>(v) != c.i || std::fabs(v) > 9.2e18)
          return refuse(csa::kInexactNumber,
                        "the integer " + std::to_string(c.i) + " has more digits than an 8-byte floating value keeps");
      } else if (c.kind == Cell::kReal) {
        v = c.d;
      } else if (c.kind == Cell::kText) {
        if (const csa::ValueMark m = exact_number(text(), v, because); m != csa::kValueCarried) return refuse(m, because);
      } else if (c.kind == Cell::kBytes) {
        return refuse(csa::kNoNumber, "bytes are no number");
      }
      std::memcpy(a.base() + at, &v, 8);
      return true;
    }
    case kSmallInt: case kInteger: case kTinyInt: {
      int64_t v = 0;
      if (c.kind == Cell::kInt) {
        v = c.i;
      } else if (c.kind == Cell::kReal) {
        if (!std::isfinite(c.d) || c.d != std::trunc(c.d) || std::fabs(c.d) > 9.2e18)
          return refuse(csa::kNoWholeNumber, "the number " + shortest(c.d) + " is no whole number");
        v = static_cast<int64_t>(c.d);
      } else if (c.kind == Cell::kText) {
        // Plain digits read at once; anything else as strtoll reads it.
        const auto r = std::from_chars(c.p, c.p + c.n, v);
        if (r.ec != std::errc() || r.ptr != c.p + c.n) {
          const std::string t = text();
          char* e = nullptr;
          errno = 0;
          v = std::strtoll(t.c_str(), &e, 10);
          if (e == t.c_str() || *e != '\0' || errno == ERANGE) {
            if (t == "t" || t == "true") v = 1;
            else if (t == "f" || t == "false") v = 0;
            else return refuse(csa::kNoWholeNumber, "the text " + t + " is no whole number");
          }
        }
      } else if (c.kind == Cell::kBytes) {
        return refuse(csa::kNoNumber, "bytes are no number");
      }
      if (v < INT32_MIN || v > INT32_MAX)
        return refuse(csa::kOutside32Bits, "the value " + std::to_string(v) + " is outside 32 bits");
      a.put_i32(at, static_cast<int32_t>(v));
      return true;
    }
    default: {
      // A text, whole or refused.
      const char* p = c.p ? c.p : "";
      size_t n = c.kind == Cell::kText || c.kind == Cell::kBytes ? c.n : 0;
      std::string s;
      char number[32];
      if (c.kind == Cell::kInt) {
        p = number;
        n = static_cast<size_t>(std::to_chars(number, number + sizeof number, c.i).ptr - number);
      } else if (c.kind == Cell::kReal) {
        p = number;
        n = static_cast<size_t>(std::to_chars(number, number + sizeof number, c.d).ptr - number);
      } else if ((col.code == kIsoDate || col.code == kIsoDateTime) && n > 3 && std::memcmp(p + n - 3, " BC", 3) == 0) {
        s = era_to_sign(std::string(p, n));
        p = s.data();
        n = s.size();
      }
      std::string because;
      if (!fitting_text(p, n, el, because))
        return refuse(std::memchr(p, '\0', n) ? csa::kTextWithNul : csa::kTextTooLong, because);
      uint8_t* dst = a.base() + at;
      if (n) std::memcpy(dst, p, n);
      std::memset(dst + n, 0, el - n);
      return true;
    }
  }
}

bool put_cell(const CsaArea& a, const Block& b, size_t j, int row, const Cell& c, std::string& why) {
  return put_value(a, b, j, row, CellRef::of(c), why);
}

bool get_value(const CsaArea& a, const Block& b, size_t j, int row, CellRef& c, std::string& scratch,
               std::string& why) {
  const ColumnType& col = b.cols[j];
  const size_t at = b.data[j] + b.element[j] * static_cast<size_t>(row);
  c = CellRef{};
  if (b.nulls[j] && a.i16(b.nulls[j] + 2 * static_cast<size_t>(row)) < 0) return true;
  switch (col.code) {
    case kDate: {
      double v = 0;
      std::memcpy(&v, a.base() + at, 8);
      if (v == 0) return true;
      if (!date_text(v, scratch)) {
        why = "the date number " + shortest(v) + " of column " + col.name + " is no date";
        return false;
      }
      c.kind = Cell::kText;
      c.p = scratch.data();
      c.n = scratch.size();
      return true;
    }
    case kMoney: case kDecimal: case kZoned: case kSmallFloat: case kDouble: {
      double v = 0;
      std::memcpy(&v, a.base() + at, 8);
      if (!std::isfinite(v)) {
        why = "the value of column " + col.name + " is not a finite number";
        return false;
      }
      if (col.code == kSmallFloat || col.code == kDouble) {
        c.kind = Cell::kReal;
        c.d = v;
        return true;
      }
      // A decimal goes as the exact text of its scale: the value the client put, not a
      // double's nearest neighbours.
      const int scale = col.code == kMoney ? 2 : col.width % 256;
      char buf[400];
      const int n = std::snprintf(buf, sizeof buf, "%.*f", scale, v);
      scratch.assign(buf, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1) : 0);
      c.kind = Cell::kText;
      c.p = scratch.data();
      c.n = scratch.size();
      return true;
    }
    case kSmallInt: case kInteger: case kTinyInt:
      c.kind = Cell::kInt;
      c.i = a.i32(at);
      return true;
    default: {
      const char* p = reinterpret_cast<const char*>(a.base() + at);
      const void* nul = std::memchr(p, '\0', b.element[j]);
      size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : b.element[j];
      if ((col.code == kIsoDate || col.code == kIsoDateTime) && n > 1 && p[0] == '-') {
        scratch = sign_to_era(std::string(p, n));
        p = scratch.data();
        n = scratch.size();
      }
      c.kind = Cell::kText;
      c.p = p;
      c.n = n;
      return true;
    }
  }
}

bool get_cell(const CsaArea& a, const Block& b, size_t j, int row, Cell& c, std::string& why) {
  std::string scratch;
  CellRef v;
  if (!get_value(a, b, j, row, v, scratch, why)) return false;
  c.kind = v.kind;
  c.i = v.i;
  c.d = v.d;
  if (v.kind == Cell::kText || v.kind == Cell::kBytes) c.s.assign(v.p, v.n);
  else c.s.clear();
  return true;
}

std::string blob_locator(const CsaArea& a, const Layout& l, size_t j) {
  // The entries are the server's own: their count is the one it laid out, not what the area
  // says now.
  for (size_t k = 0; k < l.nblobs; ++k) {
    const size_t e = l.blobs + kBlobHead + kBlobEntry * k;
    if (static_cast<size_t>(a.i16(e)) == j) return a.text(e + 4, kLocator - 1);
  }
  return {};
}

}  // namespace dbms
