// dbms: the gateway's column types as the server programs give them (type code and width of
// the column block), the mapping of a back-end's declared types onto them, and the values that
// move between the row buffers of the shared area and a back-end.
#pragma once
#include <cstdint>
#include <string>

namespace dbms {

// Type codes of the column block.
enum TypeCode : int16_t {
  kDate = 1, kMoney = 2, kDecimal = 3, kZoned = 4, kSmallFloat = 5, kDouble = 6, kSmallInt = 7, kInteger = 8,
  kChar = 9, kVarchar = 10, kUnknown = 11, kTextBlob = 12, kByteBlob = 13, kIsoDate = 14, kIsoTime = 15,
  kIsoDateTime = 16, kTinyInt = 17
};

// Widths the server chooses: a text column without a length, and the path of a blob's file;
// the bytes one character of a text may take (UTF-8).
constexpr int16_t kTextWidth = 256;
constexpr int16_t kPathWidth = 256;
constexpr int16_t kMaxCharBytes = 4;
// The text of a row's identity (a 64-bit rowid, a ctid "(block,item)").
constexpr int16_t kIdentityWidth = 33;

// A column (or parameter) of a statement: its name, type code (positive) and width as the
// column block gives them, whether it accepts NULL, and the table column it comes from (empty
// for an expression).
struct ColumnType {
  std::string name;
  int16_t code = kVarchar;
  int16_t width = kTextWidth;
  bool nullable = true;
  std::string origin;
};

// The type of a declared type name: "date", "money", "decimal(p,s)" and "numeric(p,s)",
// "zoned(p,s)", "smallfloat", "real", "float4", "double", "double precision", "float8",
// "float", "smallint", "int2", "integer", "int", "int4", "bigint", "int8", "char(n)",
// "character(n)", "varchar(n)", "character varying(n)", "text", "textblob", "clob",
// "byteblob", "blob", "bytea", "isodate", "isotime", "isodatetime", "time...", "timestamp...",
// "tinyint", "boolean" (case and blanks as written). Others by their words: "int" an integer,
// "char", "clob" or "text" a text, "blob" a byte blob, "real", "floa" or "doub" a double, else a
// text. False for a width that a column block cannot hold.
bool declared_type(const std::string& declared, int16_t& code, int16_t& width);

// One value between a row buffer and a back-end.
struct Cell {
  enum Kind : uint8_t { kNull, kInt, kReal, kText, kBytes };
  Kind kind = kNull;
  int64_t i = 0;
  double d = 0;
  std::string s;  // kText and kBytes
  void null() { kind = kNull; }
  void integer(int64_t v) { kind = kInt; i = v; }
  void real(double v) { kind = kReal; d = v; }
  void text(const char* p, size_t n) { kind = kText; s.assign(p, n); }
  void bytes(const char* p, size_t n) { kind = kBytes; s.assign(p, n); }
};

// A value without a copy of its text or bytes (valid while what it points into lives).
struct CellRef {
  Cell::Kind kind = Cell::kNull;
  int64_t i = 0;
  double d = 0;
  const char* p = nullptr;
  size_t n = 0;
  static CellRef of(const Cell& c) { return CellRef{c.kind, c.i, c.d, c.s.data(), c.s.size()}; }
};

// Date numbers (year x 10000 + month x 100 + day, negated for a year before the common era)
// and the ISO text "YYYY-MM-DD" the back-ends keep ("YYYY-MM-DD BC" before the common era):
// false for a number or a text that is no date.
bool date_text(double number, std::string& text);
bool date_number(const std::string& text, double& number);
bool date_number(const char* text, size_t n, double& number);

}  // namespace dbms
