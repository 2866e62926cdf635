// Table copy into the DBMS (slots 22 to 30): the create and insert statements built from the
// items of a QIRO table, and its records sent in batches of the server's capacity, all in one
// transaction: a copy that fails leaves none of its rows committed.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbgateway/client.h"
#include "dbgateway/copy.h"
#include "dbgateway/csa.h"
#include "dbgateway/cursor.h"
#include "dbgateway/tbx.h"
#include "dbgateway/text.h"
#include "mobase/dte.h"
#include "mobase/mes.h"

namespace {

struct CopyBlock {
  int32_t columns = 0;
  std::string table, create, insert, values;
  std::string refused;   // why the copy's statements were refused (empty: they were not)
  int32_t server = -1;   // the server channel of the prepared copy
  int32_t cursor = -1;   // its table channel
  csa::ColumnBlock block;  // the insert parameter block, checked for the batch capacity
  int32_t capacity = 0;
  bool row_failed = false;  // a value of the row being collected could not be encoded
  bool failed = false;      // a batch failed: the copy is rolled back
};

CopyBlock& copy() {
  static CopyBlock b;
  return b;
}

// The server channel of a database, or -1 after "Execute FAILED - No such database name".
int32_t server_of(const std::string& db) {
  char name[csa::kNameSize] = {};
  std::snprintf(name, sizeof name, "%s", db.c_str());
  const int32_t c = db.size() <= kDatabaseNameChars ? CsaFindServer(name) : -10;
  if (c < 0) informC("Execute FAILED - No such database name", -1);
  return c < 0 ? -1 : c;
}

// One statement of the copy's own on a free table channel.
CsaReply run(int32_t c, const std::string& statement) {
  CsaReply t = tbx_free_channel();
  if (t.status < 0) return t;
  CsaReply r = tbx_srv_execute(c, t.status, statement.c_str());
  tbx_release_channel(t.status);
  return r;
}

// A DBMS type as a user may give it: words separated by blanks, then optionally "(n)" or
// "(n,m)". A type option: words and numbers separated by blanks.
bool type_text(const std::string& s, bool option) {
  size_t i = 0;
  bool word = false;
  while (i < s.size() && s[i] != '(') {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ') {
      word = false;
    } else if (std::isalpha(c) || c == '_' || (word && std::isdigit(c)) || (option && std::isdigit(c))) {
      word = true;
    } else {
      return false;
    }
    ++i;
  }
  if (i == s.size()) return true;
  if (option) return false;
  int numbers = 0;
  bool digit = false;
  for (++i; i < s.size() && s[i] != ')'; ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i]))) {
      if (!digit) ++numbers;
      digit = true;
    } else if (s[i] == ',' && digit && numbers < 2) {
      digit = false;
    } else if (s[i] != ' ') {
      return false;
    }
  }
  return i + 1 == s.size() && digit;
}

void refuse(const std::string& why) {
  CopyBlock& b = copy();
  if (b.refused.empty()) b.refused = why;
  nonftlC(("Table copy refused: " + why).c_str(), -1);
}

int abs_type(int t) { return t < 0 ? -t : t; }

}  // namespace

std::string tbx_copy_name(const std::string& item) {
  std::string n = item;
  for (char& ch : n) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 128 && !std::isalnum(c) && c != '$' && c != '#' && c != '@' && c != '_') ch = '_';
  }
  return n;
}

void tbx_copy_begin(Fstr table) {
  CopyBlock& b = copy();
  b = CopyBlock{};
  b.table = std::string(table.trim());
  if (!tbx_identifier(b.table.c_str())) refuse("the table name " + b.table + " is not a name");
  b.create = "create table " + b.table + " (";
  b.insert = "insert into  " + b.table + " (";
  b.values = " values(";
}

void tbx_copy_column(Fstr item, const int32_t& type, const int32_t& width, const int32_t& decimals, Fstr column,
                     Fstr dbms_type, Fstr type_option) {
  CopyBlock& b = copy();
  const std::string it(item.trim()), col(column.trim()), dt(dbms_type.trim()), opt(type_option.trim());
  const std::string name = !col.empty() && col != it ? col : tbx_copy_name(it);
  if (!tbx_identifier(name.c_str(), false)) {
    refuse("the column name " + name + " is not a name");
    return;
  }
  char def[512];
  if (!dt.empty()) {
    if (!type_text(dt, false) || !type_text(opt, true)) {
      refuse("the type " + dt + (opt.empty() ? "" : " " + opt) + " of column " + name + " is not a type");
      return;
    }
    std::string low = dt;
    tbx_lower(low.data());
    if (low == "isodatetime" || low == "isotime") {
      if (opt.empty()) std::snprintf(def, sizeof def, "%s %s(%d),", name.c_str(), dt.c_str(), width);
      else std::snprintf(def, sizeof def, "%s %s(%d) %s,", name.c_str(), dt.c_str(), width, opt.c_str());
    } else if (opt.empty()) {
      std::snprintf(def, sizeof def, "%s %s,", name.c_str(), dt.c_str());
    } else {
      std::snprintf(def, sizeof def, "%s %s %s,", name.c_str(), dt.c_str(), opt.c_str());
    }
  } else {
    switch (type) {
      case 1: std::snprintf(def, sizeof def, "%s date,", name.c_str()); break;
      case 2: std::snprintf(def, sizeof def, "%s char(%d),", name.c_str(), width); break;
      case 3: std::snprintf(def, sizeof def, width > 4 ? "%s integer," : "%s smallint,", name.c_str()); break;
      case 4:
        std::snprintf(def, sizeof def, "%s decimal(%d,%d),", name.c_str(), decimals > 0 ? width - 1 : width,
                      decimals > 0 ? decimals : 0);
        break;
      case 5: std::snprintf(def, sizeof def, width == 2 ? "%s smallint," : "%s integer,", name.c_str()); break;
      case 6: std::snprintf(def, sizeof def, width == 4 ? "%s smallfloat," : "%s double precision,", name.c_str()); break;
      default:
        refuse("item " + it + " has the type " + std::to_string(type));
        return;
    }
  }
  ++b.columns;
  b.create += def;
  b.insert += name + ",";
  b.values += "?" + name + ",";
}

void tbx_copy_text(Fstr storage) {
  CopyBlock& b = copy();
  for (std::string* s : {&b.create, &b.insert, &b.values})
    if (!s->empty() && s->back() == ',') s->back() = ')';
  const std::string st(storage.trim());
  if (!st.empty()) {
    // The storage text goes in as a quoted literal, never as statement text.
    std::string q(st.size() * 2 + 3, '\0');
    std::memcpy(q.data(), st.c_str(), st.size() + 1);
    tbx_sql_quote(q.data(), q.size());
    std::string quoted(q.c_str());
    if (quoted == st) quoted = "'" + st + "'";
    b.create += " " + quoted;
  }
  b.insert += b.values;
}

std::string tbx_copy_statement(int which) {
  const CopyBlock& b = copy();
  return which == 0 ? b.create : b.insert;
}

void tbx_copy_create(Fstr database, int32_t& status) {
  CopyBlock& b = copy();
  if (!b.refused.empty()) {
    informC(("Table copy refused: " + b.refused).c_str(), -1);
    status = -1;
    return;
  }
  const int32_t c = server_of(std::string(database.trim()));
  if (c < 0) {
    status = -1;
    return;
  }
  CsaReply r = run(c, "[#autocommit on]");
  if (r.status >= 0) r = run(c, b.create);
  if (r.status < 0) {
    informC(r.message, -1);
    status = r.status;
    return;
  }
  status = 0;
}

void tbx_copy_drop(Fstr database, Fstr table) {
  const std::string t(table.trim());
  const int32_t c = server_of(std::string(database.trim()));
  if (c < 0) return;
  if (!tbx_identifier(t.c_str())) {
    informC(("Drop table refused: " + t + " is not a name").c_str(), -1);
    return;
  }
  CsaReply r = run(c, "[drop table " + t + "]");
  if (r.status >= 0) r = run(c, "[#autocommit off]");
  if (r.status < 0) informC(r.message, -1);
}

void tbx_copy_prepare(int32_t& cursor, Fstr database, int32_t& status) {
  CopyBlock& b = copy();
  cursor = 0;
  status = -1;
  if (!b.refused.empty()) {
    informC(("Table copy refused: " + b.refused).c_str(), -1);
    return;
  }
  const int32_t c = server_of(std::string(database.trim()));
  if (c < 0) return;
  // The rows go in one transaction: autocommit is off before the first batch.
  CsaReply r = run(c, "[#autocommit off]");
  if (r.status < 0) {
    informC(r.message, -1);
    return;
  }
  CsaReply t = tbx_free_channel();
  if (t.status < 0) {
    informC(t.message, -1);
    return;
  }
  r = tbx_srv_execute(c, t.status, b.insert.c_str());
  CsaArea a = CsaView();
  const size_t tc = csa::table_channel(t.status);
  std::string why;
  if (r.status >= 0) {
    b.capacity = a.i16(tc + csa::kTcInsertCapacity);
    if (b.capacity < 1 || csa::read_column_block(a, t.status, CsaServerBase(c), a.u32(tc + csa::kTcInsertParams),
                                                 b.capacity, b.block, why) != 0 ||
        b.block.columns != b.columns)
      r = csa_reply(-1, "The server's answer to the insert is unusable: %s",
                    why.empty() ? "no parameter block of the copy's columns" : why.c_str());
  }
  if (r.status < 0) {
    tbx_release_channel(t.status);
    informC(r.message, -1);
    return;
  }
  a.put_i16(tc + csa::kTcInsertFirst, 0);
  a.put_i16(tc + csa::kTcInsertCount, 0);
  b.server = c;
  b.cursor = t.status;
  b.failed = b.row_failed = false;
  cursor = t.status;
  status = 0;
}

namespace {

// The trailing blanks of a field's first `most` characters dropped (only those can go in).
std::string_view trimmed(std::string_view field, size_t most) {
  if (field.size() > most) field = field.substr(0, most);
  // Fields come blank padded to their full width: the blanks dropped eight at a time first.
  size_t n = field.size();
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  while (n >= 8) {
    uint64_t w = 0;
    std::memcpy(&w, field.data() + n - 8, 8);
    if (w != kBlanks && w != 0) break;
    n -= 8;
  }
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  return field.substr(0, n);
}

// Encodes one value into the row being collected: the text is a field, read only as far as the
// column can take it (every value of every record passes here).
CsaReply encode(int32_t cursor, int32_t column, const int32_t* item, const void* value, std::string_view field,
                int32_t type, const int16_t* indicator) {
  CopyBlock& b = copy();
  if (!value) return csa_reply(-1, "Invalid sqldata pointer (Iencode_SQL).");
  if (cursor != b.cursor || !tbx_validC(cursor) || column < 1 || column > static_cast<int32_t>(b.block.cols.size()))
    return csa_reply(-1, "Column %d is not a column of the copy (Iencode)", column);
  CsaArea a = CsaView();
  const int32_t row = a.i16(csa::table_channel(cursor) + csa::kTcInsertCount);
  if (row < 0 || row >= b.capacity) return csa_reply(-1, "The insert batch holds no row %d (Iencode)", row);
  const csa::ColumnInfo& col = b.block.cols[static_cast<size_t>(column - 1)];
  const int code = abs_type(col.type);
  if (code < 1 || code > 17 || code == 11) return csa_reply(-1, "Unknown data type code: %d (Iencode)", col.type);
  if (col.nullable()) tbx_set_null(col, row, type < 0 && indicator ? *indicator < 0 : false);
  double v = 0;
  std::memcpy(&v, value, 8);
  const int32_t qiro = item ? item[2] : 2;
  const int32_t decimals = item ? item[3] : 0;
  std::string s;
  switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6:
      tbx_put_number(col, row, v);
      return csa_status(0);
    case 7: case 8: case 17:
      if (!std::isfinite(v) || std::trunc(v) < -2147483648.0 || std::trunc(v) > 2147483647.0)
        return csa_reply(-1, "The value %.17g of column %s does not fit a 32-bit integer (Iencode)", v, col.name.c_str());
      tbx_put_integer(col, row, static_cast<int32_t>(std::trunc(v)));
      return csa_status(0);
    case 9: case 10: {
      char buf[400];
      if (qiro == 2) {
        s = trimmed(field, col.element);
      } else if (qiro == 1) {
        char f[8];
        if (mesrdfC(f, sizeof f) == 0 && dtechrC(v, f, 0, buf, sizeof buf) == 0) s = buf;
      } else if (qiro == 3 || (qiro == 4 && decimals <= 0)) {
        // The value as a whole number: the double, not the first word of its bytes.
        if (!std::isfinite(v) || std::fabs(v) > 2147483647.0)
          return csa_reply(-1, "The value %.17g of column %s is no 32-bit integer (Iencode)", v, col.name.c_str());
        std::snprintf(buf, sizeof buf, "%-d", static_cast<int32_t>(std::trunc(v)));
        s = buf;
      } else {
        std::snprintf(buf, sizeof buf, "%-.*f", decimals, v);
        s = buf;
      }
      break;
    }
    case 14: case 16: {
      char buf[32];
      if (qiro == 1) s = dtechrC(v, "YMD-- ", 10, buf, sizeof buf) == 0 ? buf : "";
      else s = trimmed(field, col.element);
      break;
    }
    default:
      s = trimmed(field, col.element);
  }
  if (s.size() >= col.element) {
    s.resize(tbx_cut_length(s, col.element - 1));
    informC(code == 14 || code == 16 ? "Input date string truncated" : "Input String - truncated", -1);
  }
  tbx_put_text(col, row, s);
  return csa_status(0);
}

}  // namespace

CsaReply Iencode_SQL(int32_t cursor, int32_t column, const int32_t* item, const void* value, const char* text,
                     int32_t type, const int16_t* indicator) {
  return encode(cursor, column, item, value, text ? std::string_view(text) : std::string_view(), type, indicator);
}

CsaReply Iencode(int32_t cursor, int32_t column, const int32_t* item, const void* value, const char* text) {
  return Iencode_SQL(cursor, column, item, value, text, 0, nullptr);
}

void tbx_copy_value(const int32_t& cursor, const int32_t& column, const DbmsItem& item, const double& value,
                    Fstr text) {
  CsaReply r = encode(cursor, column, item, &value, text.all(), 0, nullptr);
  if (r.status < 0) {
    informC(r.message, -1);
    copy().row_failed = true;
  }
}

namespace {

// Sends the rows collected (request 5); a failure rolls the copy back.
CsaReply send_batch(int32_t cursor) {
  CopyBlock& b = copy();
  CsaArea a = CsaView();
  const size_t tc = csa::table_channel(cursor);
  a.put_i16(tc + csa::kTcInsertFirst, 0);
  CsaReply r = tbx_srv_insert(cursor);
  a.put_i16(tc + csa::kTcInsertFirst, 0);
  a.put_i16(tc + csa::kTcInsertCount, 0);
  if (r.status < 0) {
    // The rows of the batches before are undone at once, whatever the caller does next.
    b.failed = true;
    CsaReply back = run(b.server, "rollback work");
    if (back.status < 0) informC(back.message, -1);
  }
  return r;
}

}  // namespace

void tbx_copy_insert(const int32_t& cursor, int32_t& status) {
  CopyBlock& b = copy();
  status = -1;
  if (cursor != b.cursor || !tbx_validC(cursor)) {
    informC("The table copy is not prepared", -1);
    return;
  }
  if (b.failed) return;
  CsaArea a = CsaView();
  const size_t tc = csa::table_channel(cursor);
  if (b.row_failed) {
    // A row with a value that could not be encoded is not sent: the copy fails whole.
    b.failed = true;
    informC("Table copy FAILED: a value of the row could not be encoded", -1);
    return;
  }
  const int16_t n = static_cast<int16_t>(a.i16(tc + csa::kTcInsertCount) + 1);
  a.put_i16(tc + csa::kTcInsertCount, n);
  if (n >= b.capacity) {
    CsaReply r = send_batch(cursor);
    if (r.status < 0) {
      informC(r.message, -1);
      return;
    }
  }
  status = 0;
}

void tbx_copy_end(const int32_t& cursor, int32_t& status) {
  CopyBlock& b = copy();
  status = -1;
  if (cursor != b.cursor || !tbx_validC(cursor)) {
    informC("The table copy is not prepared", -1);
    return;
  }
  CsaReply failure = csa_status(0);
  if (b.row_failed) b.failed = true;
  if (!b.failed && CsaView().i16(csa::table_channel(cursor) + csa::kTcInsertCount) > 0) {
    CsaReply r = send_batch(cursor);
    if (r.status < 0) failure = r;
  }
  // All rows, or none: a copy with a failed batch is rolled back whole.
  CsaReply r = tbx_srv_execute(b.server, cursor, b.failed ? "rollback work" : "commit work");
  tbx_release_channel(cursor);
  if (r.status < 0 && failure.status >= 0) failure = r;
  CsaReply off = run(b.server, "[#autocommit off]");
  if (off.status < 0 && failure.status >= 0) failure = off;
  b.cursor = -1;
  if (failure.status < 0) {
    informC(failure.message, -1);
    return;
  }
  if (b.failed) {
    informC("Table copy FAILED: none of its rows were kept", -1);
    return;
  }
  status = 0;
}
