// The server's layout of a table channel and the values of its arrays.
#include "rowbuf.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dbms {

namespace {

// A block is an 8-byte head followed by one 52-byte descriptor per column: the name in 32 bytes,
// the code at 32, the width at 34, the array offset at 36, the null array offset at 40 and 8 zero
// bytes at 44. A blob entry is two 16-bit fields, the first being the column index, and a 132-byte
// locator.
constexpr size_t kHead = 8, kDescriptor = 52, kBlobHead = 6, kBlobEntry = 136, kLocator = 132;

// Rounds up to a multiple of 8 and leaves multiples alone: 60 becomes 64, 64 stays 64.
size_t align8(size_t v) { return (v + 7) & ~static_cast<size_t>(7); }

bool blob(int16_t code) { return code == kTextBlob || code == kByteBlob; }

// Bytes of one row of the block's columns, with the alignment of each array.
size_t row_bytes(const std::vector<ColumnType>& cols) {
  // Padding is not counted, so the sum is a lower bound, and dividing the room by it gives
  // rows_fitting() a first guess that is never too low.
  size_t n = 0;
  for (const ColumnType& c : cols) n += csa::element_size(c.code, c.width) + (c.nullable ? 2 : 0);
  return n;
}

size_t block_size(const std::vector<ColumnType>& cols, int rows);

// The block's descriptors at `at`, its arrays from `data` on, for `rows` rows; the end.
size_t write_block(const csa::Area& a, size_t at, const std::vector<ColumnType>& cols, int rows, Block& b) {
  // `at` must be a multiple of 8: only then does the block end exactly block_size() bytes further
  // on, which the clearing below and the room arithmetic in lay_out() count on. The caller has to
  // make sure the rows fit; the channel's end is not tested here.
  b = Block{};
  b.at = at;
  b.rows = rows;
  b.cols = cols;
  // Everything from a statement before is cleared: values, and null indicators of 0.
  std::memset(a.base() + at, 0, block_size(cols, rows));
  a.put_i16(at, static_cast<int16_t>(cols.size()));
  a.put_i16(at + 2, static_cast<int16_t>(cols.size()));
  a.put_i32(at + 4, 0);
  size_t next = align8(at + kHead + kDescriptor * cols.size());
  for (size_t j = 0; j < cols.size(); ++j) {
    const ColumnType& c = cols[j];
    const size_t d = at + kHead + kDescriptor * j;
    const size_t el = csa::element_size(c.code, c.width);
    a.put_text(d, 32, c.name);
    // The sign carries the nullability: a nullable column's code is stored negated.
    a.put_i16(d + 32, static_cast<int16_t>(c.nullable ? -c.code : c.code));
    a.put_i16(d + 34, c.width);
    // A column's values lie together, followed by its indicators if it is nullable. With 10-byte
    // elements and 3 rows the values take 30 bytes, the indicators start at 32 and take 6, and the
    // next column starts at 40.
    const size_t data = next;
    next = align8(next + el * static_cast<size_t>(rows));
    // An offset of 0 means the column has no indicators; put_value() and get_cell() test for it.
    size_t nulls = 0;
    if (c.nullable) {
      nulls = next;
      next = align8(next + 2 * static_cast<size_t>(rows));
    }
    a.put_i32(d + 36, static_cast<int32_t>(data));
    a.put_i32(d + 40, static_cast<int32_t>(nulls));
    std::memset(a.base() + d + 44, 0, 8);
    b.data.push_back(data);
    b.nulls.push_back(nulls);
    b.element.push_back(el);
  }
  return next;
}

// The worst size of a block of these columns for `rows` rows (alignment included).
size_t block_size(const std::vector<ColumnType>& cols, int rows) {
  size_t n = align8(kHead + kDescriptor * cols.size());
  for (const ColumnType& c : cols) {
    n += align8(csa::element_size(c.code, c.width) * static_cast<size_t>(rows));
    if (c.nullable) n += align8(2 * static_cast<size_t>(rows));
  }
  return n;
}

// The most rows (up to max) whose block fits in `room` bytes; 0 when not one does.
int rows_fitting(const std::vector<ColumnType>& cols, size_t room, int max) {
  const size_t per = row_bytes(cols);
  // The guess ignores descriptors and padding, so the loop lowers it until the block fits. One
  // column of 10-byte elements, not nullable, in 100 bytes: the guess is 10, but the descriptors
  // take 64 bytes, 4 rows would need 64 + 40, and 3 rows need 64 + 32 = 96, so the answer is 3.
  int n = per == 0 ? max : static_cast<int>(std::min<size_t>(room / per, static_cast<size_t>(max)));
  while (n > 0 && block_size(cols, n) > room) --n;
  return n;
}

bool fits_int32(double v) { return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0; }

}  // namespace

// Places everything behind the statement text in this order: column block, parameter block, blob
// entries. The channel's own offsets are stored last, so a failure leaves them as they were,
// though a column block may already have been written. A statement that is no insert gets one
// parameter row; an insert gets as many as fit, up to max_rows.
bool lay_out(const csa::Area& a, int t, const std::vector<ColumnType>& cols, const std::vector<ColumnType>& params,
             bool insert, int max_rows, Layout& out, std::string& why) {
  out = Layout{};
  const size_t tc = csa::table_channel(t), end = tc + csa::kTableSize;
  const std::string text = a.text(tc + csa::kTcText, csa::kStatementRoom);
  size_t next = align8(tc + csa::kTcText + text.size() + 1);
  // A column of unknown type may have size 0 and then takes no room for values; with another code,
  // size 0 is refused before anything is written.
  for (const auto* list : {&cols, &params})
    for (const ColumnType& c : *list)
      if (csa::element_size(c.code, c.width) == 0 && c.code != kUnknown) {
        why = "column " + c.name + " has no element size";
        return false;
      }
  size_t nblobs = 0;
  for (const ColumnType& c : cols) nblobs += blob(c.code) ? 1 : 0;
  const size_t blob_room = nblobs ? align8(kBlobHead + kBlobEntry * nblobs) : 0;
  // Blob entries and the single parameter row are set aside before the columns are sized, since
  // the columns would otherwise fill the channel. The parameter rows of an insert are not reserved
  // here; they get what the columns leave.
  const size_t param_room = (!insert && !params.empty()) ? block_size(params, 1) : 0;
  // This test also keeps the unsigned subtraction below from wrapping around to a huge room.
  if (next + blob_room + param_room > end) {
    why = "the statement leaves no room in its table channel";
    return false;
  }
  size_t room = end - next - blob_room - param_room;
  if (!cols.empty()) {
    // An insert needs two arrays of rows, so its column block may use half of the room at most.
    const int rows = rows_fitting(cols, insert ? room / 2 : room, max_rows);
    if (rows < 1) {
      why = "one row of the statement's " + std::to_string(cols.size()) + " columns (" +
            std::to_string(row_bytes(cols)) + " bytes) does not fit in a table channel";
      return false;
    }
    next = write_block(a, next, cols, rows, out.columns);
    out.columns_end = next;
    room = end - next - blob_room - param_room;
  }
  if (!params.empty()) {
    const int rows = insert ? rows_fitting(params, room, max_rows) : 1;
    if (rows < 1) {
      why = "one row of the statement's " + std::to_string(params.size()) + " parameters does not fit in a table channel";
      return false;
    }
    next = write_block(a, next, params, rows, insert ? out.insert : out.params);
  }
  // Blob columns are numbered in column order. If columns 1 and 4 are blobs, entry 0 holds 1 and
  // entry 1 holds 4, the second starting 6 + 136 = 142 bytes into the blob area. The locators
  // start out empty.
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
  // These are offsets from the start of the area, not from the table channel.
  a.put_i32(tc + csa::kTcColumns, static_cast<int32_t>(out.columns.at));
  a.put_i32(tc + csa::kTcParams, static_cast<int32_t>(out.params.at));
  a.put_i32(tc + csa::kTcInsertParams, static_cast<int32_t>(out.insert.at));
  a.put_i16(tc + csa::kTcInsertCapacity, static_cast<int16_t>(out.insert.rows));
  a.put_i32(tc + csa::kTcBlobs, static_cast<int32_t>(out.blobs));
  a.put_i16(tc + csa::kTcRowCount, 0);
  a.put_i16(tc + csa::kTcCurrentRow, 0);
  return true;
}

// Converts the cell to the column's type. The caller must keep j within the block's columns and
// row within its rows, as neither is tested. A null also writes 0 or an empty text as the value,
// which is all that remains of it in a column without indicators.
bool put_value(const csa::Area& a, const Block& b, size_t j, int row, const CellRef& c, std::string& why) {
  const ColumnType& col = b.cols[j];
  const size_t at = b.data[j] + b.element[j] * static_cast<size_t>(row);
  const size_t el = b.element[j];
  // Written for values as well as nulls, so a row used again loses its old -1.
  if (b.nulls[j]) a.put_i16(b.nulls[j] + 2 * static_cast<size_t>(row), c.kind == Cell::kNull ? -1 : 0);
  auto text = [&] { return std::string(c.p, c.n); };
  // Text counts as a number if it starts with one: "12 kg" gives 12. Empty text fails, and a null
  // gives 0.
  auto number = [&](double& v) {
    switch (c.kind) {
      case Cell::kInt: v = static_cast<double>(c.i); return true;
      case Cell::kReal: v = c.d; return true;
      case Cell::kText: {
        const std::string s = text();
        char* e = nullptr;
        v = std::strtod(s.c_str(), &e);
        if (e == s.c_str()) {
          // A truth value, as some back-ends write them.
          if (s == "t" || s == "true") return v = 1, true;
          if (s == "f" || s == "false") return v = 0, true;
        }
        return e != s.c_str();
      }
      default: v = 0; return c.kind == Cell::kNull;
    }
  };
  switch (col.code) {
    case kDate: {
      double v = 0;
      // A cell that is not text is taken as the date number itself. The 0 stored for no date is
      // read back as null by get_cell().
      if (c.kind == Cell::kText) {
        if (c.n && !date_number(c.p, c.n, v)) v = 0;  // not a date: no date
      } else if (!number(v)) {
        v = 0;
      }
      std::memcpy(a.base() + at, &v, 8);
      return true;
    }
    case kMoney: case kDecimal: case kZoned: case kSmallFloat: case kDouble: {
      double v = 0;
      if (!number(v)) {
        why = "the value of column " + col.name + " is no number: " + text();
        return false;
      }
      std::memcpy(a.base() + at, &v, 8);
      return true;
    }
    // All three integer types are stored in 32 bits, and get_cell() reads them back the same way.
    case kSmallInt: case kInteger: case kTinyInt: {
      double v = 0;
      // Integers are checked without a detour through double, which would round large values and
      // blur the number in the message.
      if (c.kind == Cell::kInt) {
        if (c.i < INT32_MIN || c.i > INT32_MAX) {
          why = "the value " + std::to_string(c.i) + " of column " + col.name + " does not fit a 32-bit integer";
          return false;
        }
        a.put_i32(at, static_cast<int32_t>(c.i));
        return true;
      }
      if (!number(v)) {
        why = "the value of column " + col.name + " is no number: " + text();
        return false;
      }
      // The fraction is dropped towards zero before the range test, so 2147483647.5 is stored as
      // 2147483647 and -2.7 as -2.
      if (!fits_int32(std::trunc(v))) {
        char n[64];
        std::snprintf(n, sizeof n, "%.17g", v);
        why = std::string("the value ") + n + " of column " + col.name + " does not fit a 32-bit integer";
        return false;
      }
      a.put_i32(at, static_cast<int32_t>(std::trunc(v)));
      return true;
    }
    default: {
      // A text, cut to the element (and at a NUL it may hold).
      char n[64];
      const char* p = c.p;
      size_t len = c.n;
      if (c.kind == Cell::kInt) len = static_cast<size_t>(std::snprintf(n, sizeof n, "%lld", static_cast<long long>(c.i))), p = n;
      else if (c.kind == Cell::kReal) len = static_cast<size_t>(std::snprintf(n, sizeof n, "%.17g", c.d)), p = n;
      else if (c.kind == Cell::kNull) len = 0;
      if (len) {
        const void* nul = std::memchr(p, '\0', len);
        if (nul) len = static_cast<size_t>(static_cast<const char*>(nul) - p);
      }
      // The last byte is kept for the NUL: "abcdef" in an element of 5 becomes "abcd". The cut
      // counts bytes, not characters.
      if (len > el - 1) len = el - 1;
      uint8_t* dst = a.base() + at;
      if (len) std::memcpy(dst, p, len);
      // Clearing the rest of the element removes what a longer value left there.
      std::memset(dst + len, 0, el - len);
      return true;
    }
  }
}

bool put_cell(const csa::Area& a, const Block& b, size_t j, int row, const Cell& c, std::string& why) {
  return put_value(a, b, j, row, CellRef::of(c), why);
}

// The indicator is looked at first, and any negative value means null; the value behind it is then
// ignored.
bool get_cell(const csa::Area& a, const Block& b, size_t j, int row, Cell& c, std::string& why) {
  const ColumnType& col = b.cols[j];
  const size_t at = b.data[j] + b.element[j] * static_cast<size_t>(row);
  if (b.nulls[j] && a.i16(b.nulls[j] + 2 * static_cast<size_t>(row)) < 0) {
    c.null();
    return true;
  }
  switch (col.code) {
    case kDate: {
      double v = 0;
      std::memcpy(&v, a.base() + at, 8);
      // A zero date is null even in a column without indicators.
      if (v == 0) {
        c.null();
        return true;
      }
      std::string s;
      if (!date_text(v, s)) {
        char n[64];
        std::snprintf(n, sizeof n, "%.17g", v);
        why = std::string("the date number ") + n + " of column " + col.name + " is no date";
        return false;
      }
      c.text(s.data(), s.size());
      return true;
    }
    case kMoney: case kDecimal: case kZoned: case kSmallFloat: case kDouble: {
      double v = 0;
      std::memcpy(&v, a.base() + at, 8);
      if (!std::isfinite(v)) {
        why = "the value of column " + col.name + " is not a finite number";
        return false;
      }
      c.real(v);
      return true;
    }
    case kSmallInt: case kInteger: case kTinyInt:
      c.integer(a.i32(at));
      return true;
    default: {
      const std::string s = a.text(at, b.element[j]);
      c.text(s.data(), s.size());
      return true;
    }
  }
}

// j is the column's index among all columns, not among the blobs. A column without an entry gives
// an empty string.
std::string blob_locator(const csa::Area& a, const Layout& l, size_t j) {
  // The entries are the server's own: their count is the one it laid out, not what the area
  // says now.
  for (size_t k = 0; k < l.nblobs; ++k) {
    const size_t e = l.blobs + kBlobHead + kBlobEntry * k;
    if (static_cast<size_t>(a.i16(e)) == j) return a.text(e + 4, kLocator - 1);
  }
  return {};
}

}  // namespace dbms
