// Statements, listings and descriptions (slots 31 to 44): any statement executed, the rows of
// a select listed line by line, the columns of a table described, the connected databases and
// the tables of one listed, and the test of a table before it is opened.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "dbgateway/client.h"
#include "dbgateway/csa.h"
#include "dbgateway/cursor.h"
#include "dbgateway/tbx.h"
#include "dbgateway/text.h"
#include "mobase/mes.h"

namespace {

// The least width of the column name in a listed line. A longer name is printed whole and moves
// the value to the right.
constexpr int kNameField = 15;

// The attribute lets the compiler check the arguments against the format. Results longer than 2047
// characters are cut to the buffer.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

int abs_type(const csa::ColumnInfo& c) { return c.type < 0 ? -c.type : c.type; }

const char* type_name(int t) {
  static const char* const kNames[18] = {"UNKNOWN     ", "DATE        ", "MONEY       ", "DECIMAL     ", "ZONED       ",
                                         "SMALLFLOAT  ", "DOUBLE      ", "SMALLINT    ", "INTEGER     ", "CHAR        ",
                                         "VARCHAR     ", "UNKNOWN     ", "TEXTBLOB    ", "BYTEBLOB    ", "ISODATE     ",
                                         "ISOTIME     ", "ISODATETIME ", "TINYINT     "};
  // Codes outside 1 to 17 must not index the table and take entry 0. The names are all padded to
  // 12 characters so that what follows them in a description lines up.
  return t >= 1 && t <= 17 ? kNames[t] : kNames[0];
}

// Column j of a cursor's result, or null.
const csa::ColumnInfo* column(int32_t cursor, int32_t j) {
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(cursor, why);
  if (!b || j < 0 || j >= b->columns) return nullptr;
  return &b->cols[static_cast<size_t>(j)];
}

// A name the client puts into a statement: refused with a message naming it when it is no
// identifier.
bool checked_name(const std::string& name, const char* what) {
  // Callers join these names directly into statement text, so the check has to come before the
  // text is built.
  if (tbx_identifier(name.c_str())) return true;
  nonftlC(fmt("%s refused: %s is not a name", what, name.c_str()).c_str(), -1);
  return false;
}

// A column list: "*" or names joined by ",".
bool checked_columns(const std::string& list) {
  if (list == "*") return true;
  size_t from = 0;
  for (;;) {
    size_t comma = list.find(',', from);
    std::string c = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // Blanks around a name are dropped, so "a, b" checks "a" and "b". A part of blanks only
    // becomes empty, since erasing up to npos clears the string, and it is still checked as a
    // name, as is the empty part after a trailing comma.
    c.erase(0, c.find_first_not_of(' '));
    while (!c.empty() && c.back() == ' ') c.pop_back();
    if (!checked_name(c, "Column")) return false;
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

// Opens "select * from <table>" for descriptions: the cursor, or -1 after a message.
int32_t open_table(const std::string& db, const std::string& table, int32_t& ncols) {
  ncols = 0;
  if (!checked_name(table, "Table")) return -1;
  // The select is opened for its column block alone; no row is fetched here. On success the caller
  // owns the cursor and has to close it.
  CsaReply r = tbx_openC(db.c_str(), ("select * from " + table).c_str());
  if (r.status < 0) {
    nonftlC(r.message, -1);
    return -1;
  }
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(r.status, why);
  if (!b) {
    nonftlC(("The server's answer is unusable: " + why).c_str(), -1);
    tbx_closeC(r.status);
    return -1;
  }
  ncols = b->columns;
  return r.status;
}

// Runs a server verb on a free table channel of the database's server: the server's reply as
// it is.
CsaReply run_verb(const std::string& db, const std::string& verb) {
  char name[csa::kNameSize] = {};
  std::snprintf(name, sizeof name, "%s", db.c_str());
  // The length is tested before the lookup because snprintf cuts a long name to the buffer, and
  // the shortened name could match another database. The -10 merely stands for a failed lookup, as
  // any negative number would.
  const int32_t c = db.size() <= kDatabaseNameChars ? CsaFindServer(name) : -10;
  if (c < 0) return csa_reply(-1, "No such database name");
  CsaReply t = tbx_free_channel();
  if (t.status < 0) return t;
  CsaReply r = tbx_srv_execute(c, t.status, verb.c_str());
  // tbx_srv_execute marks the channel in use before it calls the server, so it is released after
  // failures too. The reply was taken before that and is returned unchanged.
  tbx_release_channel(t.status);
  return r;
}

}  // namespace

// Only a statement with rows returns an open cursor, with kind 100, and the caller then fetches
// from it and closes it. Other statements are closed here and leave cursor -1 and kind 0; a
// failure sets kind to -1.
void DBMSEXECUTE(int32_t& cursor, Fstr database, Fstr statement, int32_t& ncols, int32_t& kind) {
  cursor = -1;
  ncols = 0;
  kind = 0;
  std::string text = " " + std::string(statement.trim());
  tbx_lower(text.data());
  const char* p = tbx_skip_blanks(text.c_str());
  if (*p == '\0') {
    nonftlC("Invalid SQL statement", -1);
    kind = -1;
    return;
  }
  // The character after the word is tested too, so "select*" counts as a select while "selection"
  // or "select_x" goes to the server as a verb.
  const bool select = std::strncmp(p, "select", 6) == 0 && !std::isalnum(static_cast<unsigned char>(p[6])) && p[6] != '_';
  // Anything but a select is a verb of the server: the added blank becomes "[".
  const std::string sent = select ? text : "[" + text.substr(1) + "]";
  CsaReply r = tbx_openC(std::string(database.trim()).c_str(), sent.c_str());
  if (r.status < 0) {
    nonftlC(r.message, -1);
    kind = -1;
    return;
  }
  const int32_t t = r.status;
  // The cursor number is also the table channel number, so the result kind can be read from that
  // channel. It is read before the close below gives the channel up.
  const csa::DbmsResultKind k = CsaView().i32(csa::table_channel(t) + csa::kTcKind);
  if (k == csa::kKindRows) {
    std::string why;
    const csa::ColumnBlock* b = tbx_columns(t, why);
    if (!b) {
      nonftlC(("The server's answer is unusable: " + why).c_str(), -1);
      tbx_closeC(t);
      kind = -1;
      return;
    }
    cursor = t;
    ncols = b->columns;
    kind = 100;
    return;
  }
  tbx_closeC(t);
  if (csa::kind_has_parameters(k)) nonftlC("Parameterized statement not allowed", -1);
  else informC("DBMSEXECUTE successful", -1);
}

void tbx_list_fetch(const int32_t& cursor, int32_t& status) {
  CsaReply r = tbx_fetchC(cursor);
  if (r.status < 0) nonftlC(r.message, -1);
  status = r.status;
}

// With value_only the text is the bare value, otherwise the column name padded to its field and
// then the value, in brackets or quotes for most types. No column or no current row gives an empty
// text.
void tbx_list_row(const int32_t& cursor, const int32_t& col, const int32_t& value_only, Fstr text) {
  const csa::ColumnInfo* c = column(cursor, col);
  const int32_t row = tbx_current_row(cursor);
  if (!c || row < 0) {
    text.clear();
    return;
  }
  const bool v = value_only != 0;
  const char* n = c->name.c_str();
  const int w = kNameField;
  const int t = abs_type(*c);
  // These two are meaningful only for types 2 to 4: a width of 2050 is precision 8 and scale 2.
  // For texts the width is a plain length.
  const int p = c->width / 256, s = c->width % 256;
  std::string out;
  // Null and unusable values are listed alike, as blank, and the test has to stand before any of
  // the reads below.
  if (tbx_is_null(*c, row) || !tbx_value_usable(cursor, *c, row)) {
    out = v ? " " : fmt("  %-*s  ", w, n);
  } else {
    switch (t) {
      case 1: {
        char d[16];
        // The buffer is read only when the conversion returned 0; otherwise it may hold nothing
        // valid and the line shows BAD-DATE.
        const std::string dt = tbx_date_text(tbx_number_at(*c, row), d) == 0 ? d : "BAD-DATE";
        out = v ? fmt("%-16s", dt.c_str()) : fmt("  %-*s  %s ", w, n, dt.c_str());
        break;
      }
      case 2: {
        const double x = tbx_number_at(*c, row);
        // The field has two places more than the precision, for a sign and the decimal point. With
        // p = 8, the value 12.5 is printed 10 wide as "     12.50".
        out = v ? fmt("%*.2f", p + 2, x) : fmt("  %-*s [%*.2f] ", w, n, p + 2, x);
        break;
      }
      case 3: case 4: {
        const double x = tbx_number_at(*c, row);
        out = v ? fmt("%*.*f", p + 2, s, x) : fmt("  %-*s [%*.*f] ", w, n, p + 2, s, x);
        break;
      }
      case 5: {
        const double x = tbx_number_at(*c, row);
        // Nine significant digits are enough to identify a 4 byte float, and the 17 of the next
        // case are enough for an 8 byte one.
        out = v ? fmt("%15.9G", x) : fmt("  %-*s [%15.9G]  ", w, n, x);
        break;
      }
      case 6: {
        const double x = tbx_number_at(*c, row);
        out = v ? fmt("%24.17G", x) : fmt("  %-*s [%24.17G] ", w, n, x);
        break;
      }
      case 7: case 8: case 17: {
        const int x = tbx_integer_at(*c, row);
        // Each width holds the longest value of its type with the sign: -32768 takes 6 places,
        // -2147483648 takes 11 and -128 takes 4.
        const int digits = t == 7 ? 6 : t == 8 ? 11 : 4;
        out = v ? fmt("%*d", digits, x) : fmt(t == 8 ? "  %-*s [%*d]   " : "  %-*s [%*d]    ", w, n, digits, x);
        break;
      }
      case 9: case 10: case 14: case 15: case 16: {
        const std::string x = tbx_text_at(*c, row);
        // Texts are padded to one less than the column width, the same length that
        // tbx_describe_lines prints for types 9 and 10.
        out = v ? fmt("%-*s", c->width - 1, x.c_str()) : fmt("  %-*s '%-*s'", w, n, c->width - 1, x.c_str());
        break;
      }
      case 12: case 13:
        out = v ? "*** Unprintable BLOB Data ***" : fmt("  %-*s '*** Unprintable BLOB Data ***'", w, n);
        break;
      default:
        out = "Unknown data type";
    }
  }
  text.set(out);
}

void tbx_list_close(const int32_t& cursor) { tbx_closeC(cursor); }

void tbx_describe_open(int32_t& cursor, Fstr database, Fstr table, int32_t& ncols, int32_t& status) {
  cursor = open_table(std::string(database.trim()), std::string(table.trim()), ncols);
  // On failure the cursor is turned into 0, which is also a possible cursor number. Callers must
  // go by the status and not close the cursor when it is -1.
  status = cursor < 0 ? -1 : 0;
  if (cursor < 0) cursor = 0;
}

void tbx_describe_lines(const int32_t& cursor, const int32_t& col, Fstr text) {
  const csa::ColumnInfo* c = column(cursor, col);
  if (!c) {
    text.clear();
    return;
  }
  const int t = abs_type(*c);
  const char* n = c->name.c_str();
  const char* nul = c->nullable() ? "YES" : "NO ";
  switch (t) {
    case 1: case 5: case 6: case 7: case 8: case 12: case 13: case 14: case 15: case 16: case 17:
      // The name takes 40 places here. The sized types below use 32, a blank and 7 for the size,
      // also 40, so the type names start in the same column on every line.
      text.set(fmt("%-40s %s %s", n, type_name(t), nul));
      break;
    case 2: case 3: case 4:
      // Precision and scale come from the packed width, except that type 2 shows 2 decimals
      // whatever its low byte holds. Precision 8 and scale 2 print as "  8,2  ".
      text.set(fmt("%-32s %3d,%-3d %s %s", n, c->width / 256, t == 2 ? 2 : c->width % 256, type_name(t), nul));
      break;
    case 9: case 10:
      text.set(fmt("%-32s %-7d %s %s", n, c->width - 1, type_name(t), nul));
      break;
    default:
      text.set(fmt("%-40s %s ", n, "UNKNOWN     "));
  }
}

void tbx_describe_close(const int32_t& cursor) { tbx_closeC(cursor); }

void tbx_column_values(const int32_t& cursor, const int32_t& col, Fstr name, int32_t& name_length, int32_t& type,
                       int32_t& width, int32_t& decimals, int32_t& display_width, int32_t& status) {
  name.clear();
  // The results are cleared before the column is looked up, so a bad cursor or column returns
  // zeros and an empty name along with status -1.
  name_length = type = width = decimals = display_width = 0;
  const csa::ColumnInfo* c = column(cursor, col);
  if (!c) {
    status = -1;
    return;
  }
  status = 0;
  const int t = abs_type(*c), p = c->width / 256, s = c->width % 256;
  switch (t) {
    case 1: width = 16, decimals = 0, display_width = 16; break;
    case 2: width = 8, decimals = 2, display_width = 18; break;
    // The display width leaves room for a sign and a decimal point beside the p digits: precision
    // 8 and scale 2 give 10.
    case 3: width = 8, decimals = s, display_width = p + 2; break;
    case 5: width = 4, decimals = 3, display_width = 15; break;
    case 6: width = 8, decimals = 5, display_width = 24; break;
    case 7: width = 2, decimals = 0, display_width = 6; break;
    case 8: width = 4, decimals = 0, display_width = 11; break;
    case 9: case 10: case 12: case 13: case 14: case 15: case 16:
      width = c->width, decimals = 0, display_width = c->width;
      break;
    case 17: width = 1, decimals = 0, display_width = 4; break;
    default:
      informC("Unknown data type.", -1);
      return;
  }
  name.set(c->name);
  name_length = static_cast<int32_t>(c->name.size());
  // The absolute code is returned, so a caller cannot see from it whether the column's own code
  // was negative.
  type = t;
}

void tbx_columns_open(int32_t& cursor, Fstr database, Fstr table, int32_t& ncols, int32_t& status) {
  tbx_describe_open(cursor, database, table, ncols, status);
}

void tbx_column_name(const int32_t& cursor, const int32_t& col, Fstr name) {
  // Columns are counted from 1 here, but from 0 in tbx_list_row and tbx_describe_lines. A col of 0
  // becomes -1, which the lookup rejects, and the name comes back empty.
  const csa::ColumnInfo* c = column(cursor, col - 1);
  name.set(c ? c->name : std::string());
}

void tbx_columns_close(const int32_t& cursor) { tbx_closeC(cursor); }

// For "*" the count is the status of the server listing, and the text is filled only when it is
// above 0. For a single database the count stays 0 and the text is its description.
void tbx_database_info(Fstr database, int32_t& count, Fstr text, int32_t& status) {
  count = 0;
  text.clear();
  status = 0;
  const std::string db(database.trim());
  if (db == "*") {
    CsaReply r = CsaListServers();
    count = r.status;
    if (count > 0) text.set(r.message);
    return;
  }
  char name[csa::kNameSize] = {};
  std::snprintf(name, sizeof name, "%s", db.c_str());
  const int32_t c = db.size() <= kDatabaseNameChars ? CsaFindServer(name) : -10;
  // A name that is too long or not found never reaches CsaDescribeServer; both end in the same
  // message as a failed description.
  CsaReply d = c >= 0 ? CsaDescribeServer(c) : csa_status(-1);
  if (d.status != 0) {
    nonftlC("No such database name", -1);
    status = -1;
    return;
  }
  text.set(d.message);
}

void tbx_list_tables(Fstr database, Fstr table, Fstr text, int32_t& count, int32_t& status) {
  count = 0;
  text.clear();
  const std::string t(table.trim());
  if (t != "*" && !checked_name(t, "Table")) {
    status = -1;
    return;
  }
  // The joined "table <name>" string is a temporary that lives until the end of this full
  // expression, so its pointer stays valid for the whole call.
  CsaReply r = tbx_openC(std::string(database.trim()).c_str(), t == "*" ? "table" : ("table " + t).c_str());
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = -1;
    return;
  }
  const int32_t cursor = r.status;
  std::vector<std::string> names;
  for (;;) {
    CsaReply f = tbx_fetchC(cursor);
    // Status 100 is the normal end of the rows. A negative status gives up the whole list, and the
    // cursor is closed on that path as well.
    if (f.status == 100) break;
    if (f.status < 0) {
      nonftlC(f.message, -1);
      tbx_closeC(cursor);
      status = -1;
      return;
    }
    const csa::ColumnInfo* c = column(cursor, 0);
    const int32_t row = tbx_current_row(cursor);
    std::string name = c && row >= 0 ? tbx_text_at(*c, row) : std::string();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    names.push_back(name);
  }
  // A name goes in when it fits, with room for "..." after it unless it is the last; else
  // "..." ends the list, which therefore always fits the field.
  const size_t room = static_cast<size_t>(text.len());
  std::string list;
  int32_t n = 0;
  for (size_t k = 0; k < names.size(); ++k) {
    const size_t after = list.size() + (k ? 1 : 0) + names[k].size();
    // With room 10 and the names abc, defg and hi, abc fits in 7. Adding ",defg" would make 8,
    // more than the 7 that leave space for the dots, so the text is "abc..." and the count 1. The
    // min keeps the unsigned subtraction from wrapping when the field is shorter than 3.
    if (after > (k + 1 == names.size() ? room : room - std::min<size_t>(room, 3))) {
      list += "...";
      break;
    }
    list += (k ? "," : "") + names[k];
    ++n;
  }
  tbx_closeC(cursor);
  text.set(list);
  // This counts the names put into the text, not those fetched, so it is lower than the number of
  // tables when the list was cut.
  count = n;
  status = 0;
}

void tbx_where_check(Fstr database, Fstr table, Fstr columns, Fstr access, Fstr where, int32_t& status) {
  const std::string db(database.trim()), t(table.trim()), cols(columns.trim()), w(where.trim());
  std::string acc(access.trim());
  tbx_upper(acc.data());
  // Any access that begins with RW, in either case, counts as writing.
  const bool write = acc.rfind("RW", 0) == 0;
  if (!checked_name(t, "Table") || !checked_columns(cols)) {
    status = -1;
    return;
  }
  // The where clause takes part in this trial only for read access. With write access it is left
  // out, and the final status tells the caller that one was given.
  const std::string sql = "select " + cols + " from " + t + (!w.empty() && !write ? " where " + w : "");
  CsaReply r = tbx_openC(db.c_str(), sql.c_str());
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = r.status;
    return;
  }
  // Opening was the whole test, so no row is read. Closing first also gives the table channel back
  // before run_verb looks for a free one.
  tbx_closeC(r.status);
  if (!write) {
    status = 0;
    return;
  }
  // Only the server's own answer that the table is registered is that answer; any other
  // failure of the question is a failure.
  r = run_verb(db, "KELVARN " + t);
  if (r.status == -7) {
    nonftlC(fmt("%s is a registered Kelvarn table.", t.c_str()).c_str(), -1);
    status = -7;
    return;
  }
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = r.status;
    return;
  }
  // Reached only for write access: 1 says that a where clause was given but not tried here, 0 that
  // there was none.
  status = w.empty() ? 0 : 1;
}
