// Select cursors for the feature library (slots 16 to 21): any select read as QIRO records,
// its columns described as QIRO items, blob columns written to files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbgateway/client.h"
#include "dbgateway/csa.h"
#include "dbgateway/cursor.h"
#include "dbgateway/select.h"
#include "dbgateway/text.h"
#include "mobase/mes.h"

namespace {

// A type code may arrive negative, so the switches and comparisons here work on its absolute
// value: -9 and 9 are both handled as type 9.
int abs_type(const csa::ColumnInfo& c) { return c.type < 0 ? -c.type : c.type; }
bool is_blob(int t) { return t == 12 || t == 13; }

// The column of the current row, or null (a message when the cursor or column is no good).
const csa::ColumnInfo* column_of(int32_t cursor, int32_t column, int32_t& row) {
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(cursor, why);
  // The row is set even when null is returned for the column, and it is negative when there is no
  // current row, so a caller that reads a value has to test both.
  row = tbx_current_row(cursor);
  if (!b || column < 0 || column >= static_cast<int32_t>(b->cols.size())) return nullptr;
  return &b->cols[static_cast<size_t>(column)];
}

}  // namespace

// Maps a column to the five numbers of an item. For types 2 to 4 the width packs two values,
// precision * 256 + scale: 2562 gives p = 10 and s = 2. An unknown type returns false with the
// item untouched.
bool tbx_select_item(const csa::ColumnInfo& c, int32_t column, DbmsItem& item) {
  const int t = abs_type(c), w = c.width, p = w / 256, s = w % 256;
  int32_t width = 0, type = 0, decimals = -1, out = 0;
  switch (t) {
    case 1: width = 8, type = 1, out = 10; break;
    case 2: width = p + 2 > 16 ? 16 : p + 2, type = 4, decimals = 2, out = width; break;
    case 3: case 4:
      // Precision 15 and up becomes an 8 byte item of type 6. Below that, a scale or more than 9
      // digits gives type 4, and the rest type 3: p = 10, s = 2 yields width 12 with 2 decimals,
      // while p = 5, s = 0 yields width 6.
      if (p + 2 > 16) width = 8, type = 6, decimals = s, out = 18;
      else if (s != 0 || p > 9) width = p + 2, type = 4, decimals = s, out = p + 2;
      else width = p + 1, type = 3, out = p + 1;
      break;
    case 5: width = 4, type = 6, decimals = 3, out = 12; break;
    case 6: width = 8, type = 6, decimals = 5, out = 18; break;
    case 7: case 17: width = 2, type = 5, out = 5; break;
    case 8: width = 4, type = 5, out = 10; break;
    case 9: case 10: case 12: case 13: case 14: case 15: case 16: width = w - 1, type = 2, out = w - 1; break;
    default: return false;
  }
  item[0] = column;
  item[1] = width;
  item[2] = type;
  item[3] = decimals;
  item[4] = out;
  return true;
}

// False means only an unusable value or an unknown type. A missing column, no current row and a
// null all return true with number 0 and an empty text, so true does not prove that a value was
// there.
bool tbx_column_value(int32_t cursor, int32_t column, int32_t qiro_type, double& number, std::string& text) {
  number = 0;
  text.clear();
  int32_t row = -1;
  const csa::ColumnInfo* c = column_of(cursor, column, row);
  if (!c || row < 0) return true;
  // The null test comes before the usability test, so a null is reported as an empty value and not
  // as a failure.
  if (tbx_is_null(*c, row)) return true;
  if (!tbx_value_usable(cursor, *c, row)) return false;
  const int t = abs_type(*c);
  switch (t) {
    case 1: case 2: case 3: case 4: case 5: case 6: number = tbx_number_at(*c, row); break;
    case 7: case 8: case 17: number = tbx_integer_at(*c, row); break;
    case 9: case 10: case 12: case 13: case 14: case 15: case 16: text = tbx_text_at(*c, row); break;
    default: informC("Unknown data type", -1); return false;
  }
  if (qiro_type == 1 && (t == 14 || t == 16)) {
    // An ISO date (or date and time) read into a date item: its date number.
    int f[7] = {};
    std::sscanf(text.c_str(), t == 14 ? "%d-%d-%d" : "%d-%d-%d %d:%d:%d.%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                &f[6]);
    // The parts are packed as yyyymmdd, so 2024-03-15 becomes 20240315. The year's sign is put on
    // the finished number, so that month and day add to the magnitude: year -44 with 3 and 15
    // gives -440315. The time parts are scanned but do not enter the number.
    const double n = std::abs(static_cast<double>(f[0])) * 10000 + f[1] * 100 + f[2];
    number = f[0] < 0 ? -n : n;
  }
  return true;
}

void tbx_select(int32_t& cursor, Fstr database, Fstr statement, int32_t& ncols, int32_t& status) {
  cursor = -1;
  ncols = 0;
  const std::string db(database.trim()), sql(statement.trim());
  CsaReply r = tbx_openC(db.c_str(), sql.c_str());
  if (r.status < 0) {
    informC(r.message, -1);
    status = r.status;
    return;
  }
  cursor = r.status;
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(cursor, why);
  if (!b) {
    informC(("The server's answer is unusable: " + why).c_str(), -1);
    // The open succeeded, so the cursor must be closed here: the caller gets -1 and could not
    // close it later.
    tbx_closeC(cursor);
    cursor = -1;
    status = -1;
    return;
  }
  ncols = b->columns;
  bool blobs = false;
  for (const csa::ColumnInfo& c : b->cols) blobs = blobs || is_blob(abs_type(c));
  csa::BlobTable bt;
  size_t at = 0;
  // Only a result with a blob column has this 16-bit field of its blob table set to 1, and it is
  // written before the caller can fetch a first row.
  if (blobs && tbx_blob_table(cursor, bt, at)) CsaView().put_i16(at + 2, 1);
  status = 0;
}

void tbx_describe(const int32_t& cursor, const int32_t& column, Fstr name, DbmsItem& item) {
  int32_t row = -1;
  const csa::ColumnInfo* c = column_of(cursor, column, row);
  if (!c) {
    name.clear();
    return;
  }
  name.set(c->name);
  if (!tbx_select_item(*c, column, item)) informC("Unknown Data Type", -1);
}

void tbx_blob_option(const int32_t& cursor, const int32_t& column, const int32_t&, Fstr option, int32_t& status) {
  status = 0;
  // The keyword in any case; the value (a directory or file pattern of the user's) as typed.
  std::string opt(option.trim());
  // Five characters decide, so any word starting with "blobl" is taken. Other options return with
  // status 0 and change nothing.
  std::string word = opt.substr(0, 5);
  tbx_lower(word.data());
  if (word != "blobl") return;
  int32_t row = -1;
  const csa::ColumnInfo* c = column_of(cursor, column, row);
  if (!c || !is_blob(abs_type(*c))) {
    status = -1;
    nonftlC("Illegal option: BLOBLOCATION - DBMS column is not of type BLOB", -1);
    return;
  }
  const size_t blank = opt.find(' ');
  if (blank == std::string::npos) return;
  std::string value = opt.substr(blank);
  value.erase(0, value.find_first_not_of(' '));
  csa::BlobTable bt;
  size_t at = 0;
  size_t k = 0;
  const bool have = tbx_blob_table(cursor, bt, at);
  while (have && k < bt.entries.size() && bt.entries[k].column != column) ++k;
  if (!have || k == bt.entries.size()) {
    status = -1;
    nonftlC("Unable to find blob locator for this column.", -1);
    return;
  }
  if (value.empty() || value.size() > 132) return;
  int kind = 2;
  // A value ending in "/" is a directory, and the lowercased column name is added: "pics/" for
  // column PHOTO gives "pics/photo", kind 0 for type 12 and 1 for type 13. Any other value keeps
  // kind 2.
  if (value.back() == '/') {
    std::string col = c->name;
    tbx_lower(col.data());
    value += col;
    kind = abs_type(*c) == 12 ? 0 : 1;
  }
  // The server writes the files: the user's name made full here, in the command's directory.
  char full[4096], locator[512];
  // The order matters: the locator is built only from a completed path, and its length is read
  // only once it has been built.
  if (tbx_user_path(value.c_str(), full, sizeof full) != 0 || tbx_blob_locator(locator, sizeof locator, full, kind) != 0 ||
      std::strlen(locator) >= 132) {
    status = -1;
    nonftlC(("The blob location is too long: " + value).c_str(), -1);
    return;
  }
  // Entries of 136 bytes follow a 6 byte header, and the locator fills bytes 4 to 135 of its
  // entry. For k = 1 it starts at at + 146. The length test above keeps it to 131 characters.
  CsaView().put_text(at + 6 + 136 * k + 4, 132, locator);
}

void tbx_fetch(const int32_t& cursor, int32_t& status) {
  CsaReply r = tbx_fetchC(cursor);
  if (r.status < 0) informC(r.message, -1);
  status = r.status;
}

void tbx_get(const int32_t& cursor, const int32_t& column, const DbmsItem& item, double& number, Fstr text) {
  // Every value of every row comes through here: texts go straight into the caller's field.
  int32_t row = -1;
  const csa::ColumnInfo* c = nullptr;
  if (tbx_cell(cursor, column, c, row)) {
    const int t = abs_type(*c);
    if (tbx_is_null(*c, row) || !tbx_value_usable(cursor, *c, row)) {
      number = 0;
      text.clear();
      return;
    }
    if (t == 9 || t == 10 || t == 12 || t == 13 || t == 15) {
      number = 0;
      tbx_text_into(*c, row, text);
      return;
    }
    // A number leaves the text as it was (the caller reads the number of a numeric item).
    if (t >= 1 && t <= 6) {
      number = tbx_number_at(*c, row);
      return;
    }
    if (t == 7 || t == 8 || t == 17) {
      number = tbx_integer_at(*c, row);
      return;
    }
  }
  // Types 14 and 16 come this way because they may need turning into a date number, which happens
  // when the item's type is 1. So does a cell that tbx_cell did not deliver.
  std::string s;
  tbx_column_value(cursor, column, item[2], number, s);
  text.set(s);
}

void tbx_close(const int32_t& cursor) { tbx_closeC(cursor); }
