// Relate access (slots 46 to 62): keyed cursors over a DBMS table by a key column, the relate
// columns, and the record cache: a range of the table read once into a hash table, after which
// lookups by key are answered without the server.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dbgateway/client.h"
#include "dbgateway/csa.h"
#include "dbgateway/cursor.h"
#include "dbgateway/relate.h"
#include "dbgateway/tbx.h"
#include "dbgateway/text.h"
#include "mobase/hash.h"
#include "mobase/intr.h"
#include "mobase/mes.h"
#include "mobase/space.h"

namespace {

// The key column counts towards this limit, because it sits in columns[0] of a keyed cursor: 255
// leaves room for 254 further columns.
constexpr int kMaxRelateColumns = 255;

// Removes a scratch file of a cache (none when the name is empty) and gives back its
// registration for an immediate end.
void remove_scratch(const char* name) {
  if (!name[0]) return;
  ::unlink(name);
  BASE_TempDrop(name);
}

// One field of a cached record.
struct Field {
  int32_t column = 0;  // the column as the caller numbers it (in the keyed cursor's result)
  int32_t source = 0;  // the column in the range cursor's result
  int32_t offset = 0, width = 0;
  int kind = 1;        // 1 a number of 8 bytes, 2 a text
};

// A table of keys for the next relate step, with the lowest and highest key met.
struct KeyTable {
  // 0 means no table; close_keys closes only a handle above 0.
  int32_t handle = 0;
  // Bytes per key: 8 for a number, the item's width for a text.
  int32_t length = 0;
  bool text = false;
  // False until the first key is stored; the bounds below mean nothing before that.
  bool any = false;
  double low = 0, high = 0;
  // Kept without trailing blanks and compared byte by byte.
  std::string low_text, high_text;
};

// The state of one table channel, found by the cursor number. tbx_keyed_open sets the key and the
// names, tbx_column_index adds columns, tbx_cache_plan lays out the record, and tbx_range_open
// copies it all to a new channel and fills the hash table there. The hash and key handles belong
// to the slot that holds them, and forget closes them.
struct RelateCursor {
  // Laid out as tbx_relate_item fills it: column, width, type, decimals, output width. Type 2 is a
  // text key; key_bytes treats the others as an 8-byte number.
  int32_t key_item[5] = {};
  std::string key_column, table, database, where;
  // 2 opens the cursor for update, and such a cursor gets no cache plan.
  int32_t access = 0;
  std::vector<int32_t> columns;  // relate columns: the key column first
  // A weight and not a count: a blob key adds 1, another blob column adds 2. It is only tested for
  // being above 0.
  int32_t blob_columns = 0;
  // Above 2 the range selects just the relate columns, otherwise every column of the table. Mode 2
  // also counts the rows before the cache is sized.
  int32_t cache_mode = 0;
  std::vector<Field> fields;
  // A record_length above 0 marks that a plan was accepted; tbx_range_open does nothing without
  // one.
  int32_t record_length = 0, record_count = 0;
  int32_t column_count = 0;  // the keyed cursor's columns: relate columns from here on are entries beyond them
  // What is left after the accepted plan; -1 when the free space could not be found, which refuses
  // a plan that needs 0 bytes or more.
  int64_t budget = 0;  // bytes
  bool cached = false;
  int32_t hash = 0;
  std::vector<char> record;  // the record found last (key searches)
  // Empty until a search has been made, which tbx_key_next reports as the end of the records.
  std::vector<char> record_key;  // its key
  bool has_record = false;
  KeyTable keys;  // built by this cursor's last load of action 3 or 4
};

struct RelateBlock {
  RelateCursor cursors[csa::kTableChannels];
  // -1 when there is none. forget withdraws it together with the slot, so it does not point at a
  // channel that has been given up.
  int32_t last_keys = -1;  // the cursor whose key table is the previous relate step's
};

RelateBlock& relate() {
  static RelateBlock b;
  return b;
}

// Must hold before a cursor number from a caller is used as an index into the slots.
bool in_range(int32_t t) { return t >= 0 && t < csa::kTableChannels; }

// The type code may carry a minus sign; dropping it lets the type tests below treat -9 and 9
// alike.
int abs_type(const csa::ColumnInfo& c) { return c.type < 0 ? -c.type : c.type; }
// Includes the blob types 12 and 13, so code that handles blobs differently has to ask for them
// before it asks for text.
bool text_type(int t) { return t == 9 || t == 10 || (t >= 12 && t <= 16); }
// Together with text_type this leaves out code 11 and everything outside 1 to 17; those columns
// are answered as unknown types.
bool number_type(int t) { return (t >= 1 && t <= 8) || t == 17; }
bool blob_type(int t) { return t == 12 || t == 13; }

// Folds by the session's code page, as the server's names are folded (double-byte characters
// are kept whole); the fold stops at the first NUL, as it does for the C text it is made for.
std::string upper(std::string s) {
  tbx_upper(s.data());
  return s;
}

// The reset to an empty table also clears the handle, so a second call closes nothing.
void close_keys(KeyTable& k) {
  if (k.handle > 0) htclose(k.handle);
  k = KeyTable{};
}

// Gives back what the slot owns and empties it. The server's cursor is not closed here: callers do
// that with tbx_closeC. It is also called on a channel just opened, to clear what an earlier
// cursor of the same number left behind.
void forget(int32_t t) {
  RelateCursor& r = relate().cursors[t];
  if (r.hash > 0) htclose(r.hash);
  close_keys(r.keys);
  if (relate().last_keys == t) relate().last_keys = -1;
  r = RelateCursor{};
}

// The reason for a missing block is dropped, so callers have to test for null and give their own
// message or status.
const csa::ColumnBlock* block_of(int32_t t) {
  std::string why;
  return tbx_columns(t, why);
}

// The key of a search: a text blank-padded to the key width, or the 8-byte number.
std::vector<char> key_bytes(const RelateCursor& r, double number, const std::string& text) {
  // Stored and searched keys both come through here, so that equal keys have equal bytes. With a
  // width of 5, "AB" becomes "AB" and three blanks, and "ABCDEFG" is cut to "ABCDE".
  if (r.key_item[2] == 2) {
    std::vector<char> k(static_cast<size_t>(r.key_item[1] > 0 ? r.key_item[1] : 1), ' ');
    std::memcpy(k.data(), text.data(), std::min(text.size(), k.size()));
    return k;
  }
  std::vector<char> k(8);
  std::memcpy(k.data(), &number, 8);
  return k;
}

// The value of column j of a cursor's current row, as a number or a text; false (after the
// message that names the column and the row) for a value the server could not carry.
bool row_value(int32_t t, const csa::ColumnInfo& c, int32_t row, double& number, std::string& text) {
  // A null value, or a row below 0, counts as success with 0 and an empty text, so a row with a
  // null key is cached under 0 or under blanks.
  number = 0;
  text.clear();
  if (row < 0 || tbx_is_null(c, row)) return true;
  if (!tbx_value_usable(t, c, row)) return false;
  const int ty = abs_type(c);
  // A type in none of these groups leaves the 0 and the empty text and still returns true; only an
  // unusable value is a failure.
  if (ty >= 1 && ty <= 6) number = tbx_number_at(c, row);
  else if (ty == 7 || ty == 8 || ty == 17) number = tbx_integer_at(c, row);
  else if (text_type(ty)) text = tbx_text_at(c, row);
  return true;
}

// A text bound as an SQL literal.
std::string literal(const std::string& s) {
  // A quote inside the text is doubled so that it does not end the literal: O'Neil becomes
  // 'O''Neil'.
  std::string q = "'";
  for (char c : s) {
    q.push_back(c);
    if (c == '\'') q.push_back('\'');
  }
  return q + "'";
}

std::string number_text(double v) {
  char b[64];
  // 17 significant digits are enough to read the same double back; 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// The key column check of a keyed open: 0, or -5 after a message.
int32_t check_key(int32_t t, const std::string& key, int32_t key_type, int32_t& index) {
  // Takes the first column whose folded name equals the folded key. A missing column block leaves
  // index at -1 and so ends with the same message as an unknown name.
  const csa::ColumnBlock* b = block_of(t);
  index = -1;
  if (b)
    for (int32_t j = 0; j < b->columns && index < 0; ++j)
      if (upper(b->cols[static_cast<size_t>(j)].name) == upper(key)) index = j;
  if (index < 0) {
    nonftlC("Parameter column does not exist", -1);
    return -5;
  }
  const int ty = abs_type(b->cols[static_cast<size_t>(index)]);
  // Column type 1 needs key type 1, a text column needs key type 2, and any other column takes
  // every key type except 2.
  const bool ok = ty == 1 ? key_type == 1 : text_type(ty) ? key_type == 2 : key_type != 2;
  if (!ok) {
    nonftlC("Parameter column type mismatch", -1);
    return -5;
  }
  return 0;
}

// The blob of a cached record: the cursor's first row is given the record's values of the
// entries beyond the columns (the row's identity), an empty row is asked for, which brings the
// row's blobs, and the blob column's text (its file) is taken from the row. An empty row asked
// for an earlier record is discarded first, so each record brings its own.
void cached_blob(int32_t cursor, const RelateCursor& rc, const Field& f, Fstr text, int32_t& status) {
  csa::BlobTable bt;
  size_t at = 0;
  if (tbx_blob_table(cursor, bt, at) && bt.has_blobs == 0) {
    if (bt.empty_row != 0) tbx_discard_blobs(cursor);
    tbx_set_current_row(cursor, 0);
    const csa::ColumnBlock* b = block_of(cursor);
    const int32_t row = tbx_current_row(cursor);
    if (!b || row < 0) {
      text.set(" ");
      status = -1;
      return;
    }
    // Pairs the identity values with the entries after the columns purely by order. This works
    // because tbx_cache_plan adds those entries in rising order: with 4 columns and 6 entries, the
    // fields of columns 4 and 5 fill entries 4 and 5.
    int32_t beyond = b->columns;
    for (const Field& h : rc.fields) {
      if (h.column < rc.column_count) continue;
      if (beyond >= static_cast<int32_t>(b->cols.size())) break;
      const csa::ColumnInfo& e = b->cols[static_cast<size_t>(beyond++)];
      if (h.kind == 1) {
        double v = 0;
        std::memcpy(&v, rc.record.data() + h.offset, 8);
        // The entry's own type decides how the number is written back, so a text entry receives it
        // as text: 1234 becomes "1234".
        if (abs_type(e) == 7 || abs_type(e) == 8 || abs_type(e) == 17) tbx_put_integer(e, row, static_cast<int32_t>(v));
        else if (text_type(abs_type(e))) tbx_put_text(e, row, number_text(v));
        else tbx_put_number(e, row, v);
      } else {
        // Trailing blanks are the padding of the record and not part of the value, so they go
        // before the text is put back.
        std::string v(rc.record.data() + h.offset, static_cast<size_t>(h.width));
        while (!v.empty() && v.back() == ' ') v.pop_back();
        tbx_put_text(e, row, v);
      }
      tbx_set_null(e, row, false);
    }
    CsaReply r = tbx_empty_row(cursor);
    // 100 is not treated as a failure here; the column is then read below like after a 0.
    if (r.status != 0 && r.status != 100) {
      nonftlC(r.message, -1);
      text.set(" ");
      status = -1;
      return;
    }
  }
  // Looked up again, because the request above may have changed the row's values.
  const csa::ColumnBlock* b = block_of(cursor);
  const int32_t row = tbx_current_row(cursor);
  if (!b || row < 0 || f.source >= static_cast<int32_t>(b->cols.size()) ||
      tbx_is_null(b->cols[static_cast<size_t>(f.source)], row)) {
    text.set(" ");
    return;
  }
  text.set(tbx_text_at(b->cols[static_cast<size_t>(f.source)], row));
}

}  // namespace

// Each slot goes through forget first, since assigning a fresh block alone would lose the open
// hash tables without htclose.
void tbx_relates_reset() {
  for (int t = 0; t < csa::kTableChannels; ++t) forget(t);
  relate() = RelateBlock{};
}

// Describes a column as five numbers for the caller. For types 2 to 4 the width packs two values
// as p * 256 + s: type 3 with width 2562 is p 10 and s 2, giving width 12, type 4, 2 decimals and
// output width 14. With width 2560 s is 0, giving width 11, type 3 and decimals -1.
bool tbx_relate_item(const csa::ColumnInfo& c, int32_t column, int32_t* item) {
  const int t = abs_type(c), w = c.width, p = w / 256, s = w % 256;
  int32_t width = 0, type = 0, decimals = -1, out = 0;
  switch (t) {
    case 1: width = 8, type = 1, out = 10; break;
    case 2: width = p + 2, type = 4, decimals = 2, out = p + 4; break;
    case 3: case 4:
      if (s != 0) width = p + 2, type = 4, decimals = s, out = p + 4;
      else width = p + 1, type = 3, out = p + 1;
      break;
    case 5: width = 4, type = 6, decimals = 3, out = 12; break;
    case 6: width = 8, type = 6, decimals = 5, out = 18; break;
    case 7: case 17: width = 2, type = 5, out = 5; break;
    case 8: width = 4, type = 5, out = 10; break;
    // One less than the column's width, the same rule tbx_cache_plan uses for its text fields: 21
    // gives 20.
    case 9: case 10: case 12: case 13: case 14: case 15: case 16: width = w - 1, type = 2, out = w - 1; break;
    // The item is written only after the switch, so an unknown type leaves the caller's values as
    // they were.
    default: return false;
  }
  item[0] = column;
  item[1] = width;
  item[2] = type;
  item[3] = decimals;
  item[4] = out;
  return true;
}

// Opens the select once to learn the columns and check the key, and for access 2 opens it a second
// time with the update list. Status is -8 for a refused name or statement, -5 for an unfit key
// column and -3 for other failed opens.
void tbx_keyed_open(int32_t& cursor, Fstr database, Fstr table, Fstr key_column, const int32_t& key_type,
                    const int32_t& access, Fstr where, int32_t& status) {
  // Set before any check, so every failing return leaves the caller with -1 and not with an old
  // number.
  cursor = -1;
  const std::string db(database.trim()), tab(table.trim()), key(key_column.trim()), w(where.trim());
  for (const std::string* n : {&tab, &key}) {
    // Both names are pasted into the statement text below, so they have to pass as names first.
    if (!tbx_identifier(n->c_str(), n == &tab)) {
      nonftlC(("Relate refused: " + *n + " is not a name").c_str(), -1);
      status = -8;
      return;
    }
  }
  // The key is a parameter of the statement, which lets tbx_key_seek ask for another key by
  // setting the parameter and fetching again, without a new open.
  const std::string select = "select * from " + tab + " where " + key + " = ?" + key;
  CsaReply r = tbx_openC(db.c_str(), select.c_str());
  if (r.status < 0) {
    nonftlC(r.message, -1);
    // -3 and -1 from the open are passed on as -3, any other failure as -8.
    status = r.status == -3 || r.status == -1 ? -3 : -8;
    return;
  }
  int32_t t = r.status, index = -1;
  if (check_key(t, key, key_type, index) != 0) {
    tbx_closeC(t);
    status = -5;
    return;
  }
  // The update clause needs the list of columns, which is known only from the first open. That
  // cursor is therefore closed and the statement opened again with the list added.
  if (access == 2) {
    std::string names;
    const csa::ColumnBlock* b = block_of(t);
    for (size_t j = 0; b && j < static_cast<size_t>(b->columns); ++j) {
      // The names come from the server: they go into the statement only as names.
      if (!tbx_identifier(b->cols[j].name.c_str(), false)) {
        nonftlC(("Relate refused: the column " + b->cols[j].name + " of " + tab + " is not a name").c_str(), -1);
        tbx_closeC(t);
        status = -8;
        return;
      }
      names += (j ? "," : "") + b->cols[j].name;
    }
    tbx_closeC(t);
    r = tbx_openC(db.c_str(), (select + " for update of " + names).c_str());
    if (r.status < 0) {
      nonftlC(r.message, -1);
      status = -3;
      return;
    }
    t = r.status;
  }
  // Has to come before the slot is filled, because the channel number may have been used by an
  // earlier cursor.
  forget(t);
  RelateCursor& rc = relate().cursors[t];
  // Read again, since after the second open t can be another channel than the one check_key looked
  // at.
  const csa::ColumnBlock* b = block_of(t);
  if (!b || index >= static_cast<int32_t>(b->cols.size()) || !tbx_relate_item(b->cols[static_cast<size_t>(index)], index, rc.key_item)) {
    nonftlC("Parameter column type mismatch", -1);
    tbx_closeC(t);
    status = -5;
    return;
  }
  rc.key_column = key;
  rc.table = tab;
  rc.database = db;
  rc.where = w;
  rc.access = access;
  // The key column takes position 0; tbx_column_index, tbx_cache_plan and tbx_relate_insert rely
  // on it.
  rc.columns = {index};
  // The budget of the caches: the free space of the scratch directory (kept in 64 bits).
  char scratch[4096];
  int64_t kb = -1;
  if (scrnamC(scratch, sizeof scratch) == 0) {
    std::string dir(scratch);
    // Only the directory of the name is wanted, so the scratch file itself is given back at once.
    remove_scratch(scratch);
    const size_t slash = dir.rfind('/');
    // "/tmp/x" gives "/tmp", "/x" gives "/", and a name without a slash gives the current
    // directory.
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    kb = kbavailable(dir.c_str());
  }
  rc.budget = kb < 0 ? -1 : kb * 1024;
  cursor = t;
  status = 0;
}

// Describes a column by its name and enters it among the relate columns. This must happen before
// tbx_cache_plan, which takes the list as it stands then.
void tbx_column_index(const int32_t& cursor, Fstr column, DbmsItem& item, int32_t& status) {
  status = -1;
  if (!in_range(cursor) || !tbx_validC(cursor)) {
    nonftlC("Scan cursor is no longer valid.", -1);
    return;
  }
  RelateCursor& rc = relate().cursors[cursor];
  const csa::ColumnBlock* b = block_of(cursor);
  const std::string want = upper(std::string(column.trim()));
  for (size_t j = 0; b && j < static_cast<size_t>(b->columns); ++j) {
    if (upper(b->cols[j].name) != want) continue;
    if (!tbx_relate_item(b->cols[j], static_cast<int32_t>(j), item)) {
      nonftlC("Unknown Data Type", -1);
      return;
    }
    // The key is already in the list and is not added twice. A cursor from tbx_where_open starts
    // with an empty list, so there the first column asked for takes position 0.
    const bool key = !rc.columns.empty() && rc.columns[0] == static_cast<int32_t>(j);
    if (!key) {
      if (rc.columns.size() >= kMaxRelateColumns) {
        nonftlC("Too many relate columns", -1);
        return;
      }
      rc.columns.push_back(static_cast<int32_t>(j));
    }
    if (blob_type(abs_type(b->cols[j]))) rc.blob_columns += key ? 1 : 2;
    status = 0;
    return;
  }
  nonftlC("Column name not found", -1);
}

void tbx_option(const int32_t& cursor, const int32_t& option, Fstr text, int32_t& status) {
  status = 0;
  if (option == 1) {
    text.set(tbx_row_available(cursor) ? ".TRUE." : ".FALSE.");
  } else if (option == 2) {
    // A cursor out of range or without a block answers 0 columns. Entries beyond the columns are
    // not counted.
    const csa::ColumnBlock* b = in_range(cursor) ? block_of(cursor) : nullptr;
    text.set(std::to_string(b ? b->columns : 0));
  } else {
    informC("Undefined Option", -1);
    text.clear();
    status = -1;
  }
}

// Lays out the record and takes its bytes from the budget. Status -1 means the cursor cannot be
// planned (open for update, planned already, no key column), -2 a column type that does not fit a
// record or too little budget. The layout is stored only once it is known to fit.
void tbx_cache_plan(const int32_t& cursor, const int32_t& bytes, const int32_t& count, const int32_t& mode,
                    int32_t& status) {
  if (!in_range(cursor)) {
    status = -1;
    return;
  }
  RelateCursor& rc = relate().cursors[cursor];
  const csa::ColumnBlock* b = block_of(cursor);
  if (rc.access == 2 || rc.record_length > 0 || !b || rc.columns.empty()) {
    status = -1;
    return;
  }
  // The entries a server keeps beyond the columns (a row's identity) go into the record with
  // blob columns, so that a cached row's blobs can be brought later.
  const int32_t entries = static_cast<int32_t>(b->cols.size());
  std::vector<int32_t> cols;
  if (mode > 2) {
    if (rc.blob_columns > 0)
      for (int32_t j = b->columns; j < entries; ++j) rc.columns.push_back(j);
    cols = rc.columns;
  } else {
    // The range will select the whole table, so any blob column in it counts, asked for or not.
    bool blobs = false;
    for (int32_t j = 0; j < b->columns; ++j) blobs = blobs || blob_type(abs_type(b->cols[static_cast<size_t>(j)]));
    // The key goes first so that its field lands at offset 0.
    cols.push_back(rc.columns[0]);
    for (int32_t j = 0; j < (blobs ? entries : b->columns); ++j)
      if (j != rc.columns[0]) cols.push_back(j);
  }
  // The key at offset 0 (its width, or 8 bytes), the other fields after it.
  std::vector<Field> fields;
  // Summed in 64 bits, so that the check against 0x7fffffff below sees the true length before it
  // is narrowed.
  int64_t offset = 0;
  for (int32_t j : cols) {
    const csa::ColumnInfo& c = b->cols[static_cast<size_t>(j)];
    const int ty = abs_type(c);
    Field f;
    f.column = j;
    // With a select list of its own, the position in the result is the position in the list: for
    // columns 3, 0, 5 the field of column 5 has source 2. With "select *" both numbers are the
    // same.
    f.source = mode > 2 ? static_cast<int32_t>(fields.size()) : j;
    // Every number is held as an 8-byte double, whatever its width in the table.
    if (number_type(ty)) f.kind = 1, f.width = 8;
    else if (text_type(ty)) f.kind = 2, f.width = c.width - 1;
    else {
      status = -2;
      return;
    }
    f.offset = static_cast<int32_t>(offset);
    if (j == rc.columns[0] && rc.key_item[2] == 2) f.width = rc.key_item[1];
    offset += f.width;
    fields.push_back(f);
  }
  // Records times length plus the caller's extra bytes: 40 bytes, 1000 records and 4096 extra need
  // 44096. A negative count is taken as 0.
  const int64_t need = offset * static_cast<int64_t>(count > 0 ? count : 0) + bytes;
  if (offset > 0x7fffffff || rc.budget - need < 0) {
    status = -2;
    return;
  }
  rc.budget -= need;
  rc.fields = std::move(fields);
  rc.column_count = b->columns;
  rc.record_length = static_cast<int32_t>(offset);
  // An estimate that sizes the hash table later; mode 2 replaces it with the counted rows.
  rc.record_count = count;
  rc.cache_mode = mode;
  status = 0;
}

// Builds the where clause of a range, with a leading blank so it can be appended directly, or an
// empty string for the whole table. It only narrows what the server sends; the load loop of
// tbx_range_open still tests each row's key.
std::string tbx_range_where(int32_t cursor, double high, double low, const std::string& high_text,
                            const std::string& low_text, int32_t action, bool& refused) {
  refused = false;
  const RelateCursor& rc = relate().cursors[cursor];
  // A condition given at the keyed open replaces the key range altogether.
  if (!rc.where.empty()) return " where " + rc.where;
  // The bounds: given for actions 2 and 4; else those of the previous step's key table.
  const int32_t prev = relate().last_keys;
  const KeyTable* k = prev >= 0 ? &relate().cursors[prev].keys : nullptr;
  const bool given = action == 2 || action == 4;
  const std::string& key = rc.key_column;
  if (rc.key_item[2] == 2) {
    std::string lo = given ? low_text : (k && k->any ? k->low_text : ""), hi = given ? high_text : (k && k->any ? k->high_text : "");
    while (!lo.empty() && lo.back() == ' ') lo.pop_back();
    while (!hi.empty() && hi.back() == ' ') hi.pop_back();
    // An empty bound leaves its side open, and two empty bounds leave the table unrestricted.
    if (lo.empty() && hi.empty()) return "";
    if (lo.empty()) return " where " + key + " <= " + literal(hi);
    if (hi.empty()) return " where " + key + " >= " + literal(lo);
    return " where " + key + " >= " + literal(lo) + " and " + key + " <= " + literal(hi);
  }
  // A key of type 1 gets no range, so the whole table is read and the rows are sorted out while
  // loading.
  if (rc.key_item[2] == 1) return "";
  // With low 10 and high 20 the clause becomes "key > 9 and key < 21", so both end keys are inside
  // it. Rows that only fall into the margin are dropped by the key test of the load.
  double lo = low, hi = high;
  if (!given) {
    if (!k || !k->any) return "";
    lo = k->low;
    hi = k->high;
  }
  // NaN and infinity would be printed as words, which are no SQL numbers.
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    refused = true;
    return "";
  }
  // "%.17g" keeps every key, the small ones too; the margin of 1 on each side as before.
  return " where " + key + " > " + number_text(lo - 1) + " and " + key + " < " + number_text(hi + 1);
}

// Reads a range into a hash table under a new cursor and puts that cursor in place of the
// caller's. Actions 1 and 3 keep the rows whose key is in the previous step's key table, 2 and 4
// those HSHFUN accepts for the selection; 3 and 4 also build a key table for the next step. The
// old cursor is closed only after everything has worked, so on failure the caller still has it.
void tbx_range_open(int32_t& cursor, const double& high, const double& low, Fstr high_text, Fstr low_text,
                    const int32_t& selection, const int32_t& action, const DbmsItem& key_item, int32_t& status) {
  status = -2;
  const int32_t old = cursor;
  if (!in_range(old) || !tbx_validC(old)) {
    nonftlC("Scan cursor is no longer valid.", -1);
    status = -1;
    return;
  }
  RelateCursor& rc = relate().cursors[old];
  const csa::ColumnBlock* ob = block_of(old);
  if (!ob || rc.record_length <= 0) return;
  // 1. The select.
  std::string sql;
  if (rc.cache_mode > 2) {
    sql = "select ";
    for (size_t i = 0; i < rc.columns.size(); ++i) {
      // The order of this list must be that of rc.columns, because the field sources were numbered
      // by it in tbx_cache_plan.
      const std::string& n = ob->cols[static_cast<size_t>(rc.columns[i])].name;
      if (!tbx_identifier(n.c_str(), false)) {
        nonftlC(("Range refused: the column " + n + " of " + rc.table + " is not a name").c_str(), -1);
        return;
      }
      sql += (i ? "," : "") + n;
    }
    sql += " from " + rc.table;
  } else {
    sql = "select * from " + rc.table;
  }
  bool refused = false;
  const std::string where = tbx_range_where(old, high, low, std::string(high_text.trim()), std::string(low_text.trim()), action, refused);
  if (refused) {
    nonftlC("A key of the range is not a number (NaN or infinite): no range opened", -1);
    status = -1;
    return;
  }
  sql += where;
  // 2. The record count of cache mode 2.
  if (rc.cache_mode == 2) {
    // Uses the same condition as the range itself, so the count matches the rows to be loaded,
    // before the key test.
    CsaReply c = tbx_openC(rc.database.c_str(), ("select count(*) from " + rc.table + " " + where).c_str());
    if (c.status < 0) {
      nonftlC(c.message, -1);
      return;
    }
    CsaReply f = tbx_fetchC(c.status);
    const csa::ColumnBlock* cb = block_of(c.status);
    double n = 0;
    std::string ignored;
    if (f.status == 0 && cb && !cb->cols.empty()) row_value(c.status, cb->cols[0], tbx_current_row(c.status), n, ignored);
    tbx_closeC(c.status);
    // Also covers 100: without a counted row there is no size for the cache.
    if (f.status != 0) return;
    rc.record_count = static_cast<int32_t>(n);
  }
  // 3. The new cursor, with the relate state of the old one.
  CsaReply o = tbx_openC(rc.database.c_str(), sql.c_str());
  if (o.status < 0) {
    nonftlC(o.message, -1);
    return;
  }
  const int32_t t = o.status;
  forget(t);
  RelateCursor& nc = relate().cursors[t];
  nc = rc;
  // The copied handles still belong to the old cursor. Left in place, a forget of the new channel
  // after a failure would close them under it.
  nc.hash = 0;
  nc.keys = KeyTable{};
  nc.cached = false;
  // 4. The size of the cache; its memory limit when that much can be had.
  const int64_t n = static_cast<int64_t>(rc.record_count * 1.25);
  const int64_t entries = n > 0 ? n : 1;
  const int64_t p = prime(static_cast<int32_t>(std::min<int64_t>(entries, 0x7fffffff)));
  int64_t L = p * rc.record_length / 31;
  // Rounds to whole kilobytes with a margin: 40000 gives (39 + 2) * 1024 = 41984.
  L = (L / 1024 + 2) * 1024;
  if (!(rc.cache_mode == 2 && L * 31 > 10000000)) {
    // Only a trial: the block is freed at once, and the limit is raised just when the allocation
    // worked.
    void* test = std::malloc(static_cast<size_t>(L * 31));
    if (test) {
      std::free(test);
      htlimit(31, L);
    }
  }
  char scratch[4096];
  // The same width rule as in key_bytes; the two have to agree, because htsearch is handed those
  // bytes as the key.
  const int32_t keylen = rc.key_item[2] == 2 ? (rc.key_item[1] > 0 ? rc.key_item[1] : 1) : 8;
  if (scrnamC(scratch, sizeof scratch) != 0 ||
      (nc.hash = htopen(scratch, rc.cache_mode == 2 ? 5 : 1, keylen, rc.record_length,
                        static_cast<int32_t>(std::min<int64_t>(entries, 0x7fffffff)))) < 0) {
    remove_scratch(scratch);
    nc.hash = 0;
    tbx_closeC(t);
    forget(t);
    // The limit was meant for this one table, so it is set back on the failing path as well as
    // below.
    htlimit(0, 0);
    status = -1;
    return;
  }
  htlimit(0, 0);
  // 5. The cache loaded from every row of the range.
  const int32_t prev = relate().last_keys;
  KeyTable* before = prev >= 0 ? &relate().cursors[prev].keys : nullptr;
  KeyTable made;
  const bool build = action == 3 || action == 4;
  const csa::ColumnBlock* nb = block_of(t);
  int32_t result = 0;
  int key_col = -1;  // the column of the new key table, in the new result
  // key_item counts columns as the keyed cursor does, while the rows come from the new result, so
  // the number is translated through the fields. A column that is not in the record leaves -1, and
  // a build then fails.
  for (const Field& f : nc.fields)
    if (f.column == key_item[0]) key_col = f.source;
  const int key_source = nc.fields.empty() ? 0 : nc.fields[0].source;
  if (build && nb) {
    if (key_col >= 0 && key_col < static_cast<int>(nb->cols.size())) {
      made.text = key_item[2] == 2;
      made.length = made.text ? (key_item[1] > 0 ? key_item[1] : 1) : 8;
      char name[4096];
      // A record length of 0: this table only answers whether a key is there.
      if (scrnamC(name, sizeof name) != 0 || (made.handle = htopen(name, 1, made.length, 0, static_cast<int32_t>(entries))) < 0) {
        remove_scratch(name);
        made.handle = 0;
        result = -1;
      }
    } else {
      result = -1;
    }
  }
  std::vector<char> record(static_cast<size_t>(rc.record_length));
  while (result == 0) {
    CsaReply f = tbx_fetchC(t);
    if (f.status == 100) break;
    if (f.status < 0) {
      nonftlC(f.message, -1);
      result = -3;
      break;
    }
    // Asked for again after each fetch, so the values are read from the current state of the
    // cursor.
    nb = block_of(t);
    const int32_t row = tbx_current_row(t);
    if (!nb || row < 0) {
      result = -3;
      break;
    }
    double kn = 0;
    std::string kt;
    if (key_source >= static_cast<int>(nb->cols.size())) {
      result = -3;
      break;
    }
    // One value that could not be carried ends the whole load. Skipping the row would leave a
    // cache that silently lacks a record.
    if (!row_value(t, nb->cols[static_cast<size_t>(key_source)], row, kn, kt)) {
      result = -3;
      break;
    }
    const std::vector<char> key = key_bytes(nc, kn, kt);
    bool wanted = true;
    // Without a key table from an earlier step every row is kept.
    if ((action == 1 || action == 3) && before && before->handle > 0) wanted = htsearch(before->handle, kHtTest, key.data(), nullptr) > 0;
    if (action == 2 || action == 4) wanted = HSHFUN(selection, key.data()) == 1;
    if (!wanted) continue;
    // The buffer is shared by all rows; blanking it keeps the tail of a longer text from showing
    // up behind a shorter one.
    std::memset(record.data(), ' ', record.size());
    bool carried = true;
    for (const Field& fd : nc.fields) {
      double v = 0;
      std::string s;
      if (fd.source >= static_cast<int32_t>(nb->cols.size())) continue;
      if (!row_value(t, nb->cols[static_cast<size_t>(fd.source)], row, v, s)) {
        carried = false;
        break;
      }
      // (A field of text filled from a numeric column, the identity a server names as a
      // number, keeps the number's text.)
      if (fd.kind == 2 && s.empty() && number_type(abs_type(nb->cols[static_cast<size_t>(fd.source)]))) s = number_text(v);
      if (fd.kind == 1) std::memcpy(record.data() + fd.offset, &v, 8);
      else std::memcpy(record.data() + fd.offset, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(fd.width)));
    }
    if (!carried) {
      result = -3;
      break;
    }
    if (htsearch(nc.hash, kHtStore, key.data(), record.data()) != 0) {
      result = -1;
      break;
    }
    if (made.handle > 0) {
      double v = 0;
      std::string s;
      if (!row_value(t, nb->cols[static_cast<size_t>(key_col)], row, v, s)) {
        result = -3;
        break;
      }
      // Padded to the width of the key table, in the manner of key_bytes, because the next step
      // looks up its own padded keys here.
      const std::vector<char> k2 = made.text ? [&] {
        std::vector<char> k(static_cast<size_t>(made.length), ' ');
        std::memcpy(k.data(), s.data(), std::min(s.size(), k.size()));
        return k;
      }() : std::vector<char>(reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 8);
      char none = 0;
      // Tested before it is stored, so a value that occurs in many rows enters the table once.
      if (htsearch(made.handle, kHtTest, k2.data(), nullptr) == 0 && htsearch(made.handle, kHtStore, k2.data(), &none) != 0) {
        result = -1;
        break;
      }
      std::string st = s;
      while (!st.empty() && st.back() == ' ') st.pop_back();
      // The first key sets both bounds. Starting from 0 instead would give keys 5 and 9 a low
      // bound of 0.
      if (!made.any) {
        made.low = made.high = v;
        made.low_text = made.high_text = st;
        made.any = true;
      } else {
        made.low = std::min(made.low, v);
        made.high = std::max(made.high, v);
        if (st < made.low_text) made.low_text = st;
        if (st > made.high_text) made.high_text = st;
      }
    }
  }
  // Only what this call made is closed. The old cursor and the previous key table stay as they
  // were.
  if (result != 0) {
    close_keys(made);
    tbx_closeC(t);
    forget(t);
    status = result;
    return;
  }
  // The previous table has served its purpose once the load has worked; closing it earlier would
  // lose it for a caller that tries again.
  if ((action == 1 || action == 3) && before) close_keys(*before);
  if (build) {
    // The handle passes to the new cursor here, and its forget will close it.
    nc.keys = made;
    relate().last_keys = t;
  }
  // The caller's cursor is the cached one now.
  tbx_closeC(old);
  // rc refers to this slot and is empty from here on, so whatever is needed of it must have been
  // copied before.
  forget(old);
  nc.cached = true;
  // htsearch writes the found record into this buffer, so it needs its full length before the
  // first search.
  nc.record.assign(static_cast<size_t>(nc.record_length), ' ');
  cursor = t;
  status = 0;
}

// Finds a record by key and returns the one field named by item. Status is 0 only when the record
// was found and the column belongs to it; in every other case it stays -1.
void tbx_cache_lookup(const int32_t& cursor, double& number, Fstr text, const DbmsItem& item, const int32_t& action,
                      int32_t& status) {
  status = -1;
  if (!in_range(cursor)) return;
  RelateCursor& rc = relate().cursors[cursor];
  if (!rc.cached || rc.hash <= 0) return;
  const std::vector<char> key = key_bytes(rc, number, std::string(text.trim()));
  if (action != kHtNext && action != kHtFirst) return;
  const int32_t r = htsearch(rc.hash, action, key.data(), rc.record.data());
  // The two searches report differently: for kHtFirst anything below 1 is a miss, while for
  // kHtNext 0 is still a record.
  if ((action == kHtNext && r < 0) || (action == kHtFirst && r < 1)) return;
  rc.has_record = true;
  // Kept so that tbx_key_next can go on among the records of this key.
  rc.record_key = key;
  for (const Field& f : rc.fields) {
    if (f.column != item[0]) continue;
    if (f.kind == 1) std::memcpy(&number, rc.record.data() + f.offset, 8);
    else text.set(std::string_view(rc.record.data() + f.offset, static_cast<size_t>(f.width)));
    status = 0;
    return;
  }
}

// Goes to the first record of a key: in the cache by a hash search, otherwise by setting the
// statement's parameter and fetching again.
void tbx_key_seek(const double& number, const int32_t& cursor, int32_t& status, Fstr text) {
  if (!in_range(cursor) || !tbx_validC(cursor)) {
    nonftlC("Scan cursor is no longer valid.", -1);
    status = -1;
    return;
  }
  RelateCursor& rc = relate().cursors[cursor];
  if (rc.cached) {
    const std::vector<char> key = key_bytes(rc, number, std::string(text.trim()));
    const int32_t r = htsearch(rc.hash, kHtFirst, key.data(), rc.record.data());
    // After a miss the buffer must not be read as a record; tbx_relate_value then answers blanks.
    rc.has_record = r > 0;
    rc.record_key = key;
    status = r > 0 ? 0 : -1;
    return;
  }
  // A keyed cursor: the key is the statement's parameter, bound by the server.
  CsaArea a = CsaView();
  const size_t tc = csa::table_channel(cursor);
  csa::ColumnBlock params;
  std::string why;
  if (csa::read_column_block(a, cursor, CsaServerBase(a.i32(tc + csa::kTcServer)), a.u32(tc + csa::kTcParams), 1, params,
                             why) != 0 ||
      params.cols.empty()) {
    nonftlC(("The server's answer is unusable: " + (why.empty() ? std::string("no parameter") : why)).c_str(), -1);
    status = -2;
    return;
  }
  // The select of tbx_keyed_open has a single parameter, the key.
  const csa::ColumnInfo& p = params.cols[0];
  const int ty = abs_type(p);
  tbx_set_null(p, 0, false);
  if (ty >= 1 && ty <= 6) {
    tbx_put_number(p, 0, number);
  } else if (ty == 7 || ty == 8 || ty == 17) {
    // Tested before the cast, since converting a NaN or a double out of range to int32_t is
    // undefined.
    if (!std::isfinite(number) || std::fabs(number) > 2147483647.0) {
      nonftlC("The key is no 32-bit integer", -1);
      status = -2;
      return;
    }
    tbx_put_integer(p, 0, static_cast<int32_t>(number));
  } else if (text_type(ty)) {
    tbx_put_text(p, 0, std::string(text.trim()));
  } else {
    nonftlC("Unknown data type", -1);
    status = -2;
    return;
  }
  CsaReply r = tbx_refetchC(cursor);
  if (r.status < 0) nonftlC(r.message, -1);
  // The server's status goes through unchanged, unlike the plain 0 or -1 of the cached case.
  status = r.status;
}

// Steps to the next record of the same key. The end is -10 in both cases, whether the hash table
// says -2 or the server says 100, and other failures are -2.
void tbx_key_next(const int32_t& cursor, int32_t& status) {
  if (!in_range(cursor)) {
    status = -2;
    return;
  }
  RelateCursor& rc = relate().cursors[cursor];
  if (rc.cached) {
    // Without an earlier search there is no key to go on from, and the answer is the end.
    const int32_t r = rc.record_key.empty() ? -2 : htsearch(rc.hash, kHtNext, rc.record_key.data(), rc.record.data());
    if (r == -2) {
      status = -10;
    } else if (r >= 0) {
      status = 0;
    } else {
      nonftlC("error fetching record", -1);
      status = -2;
    }
    return;
  }
  CsaReply r = tbx_fetchC(cursor);
  if (r.status == 100) {
    status = -10;
  } else if (r.status < 0) {
    nonftlC(r.message, -1);
    status = -2;
  } else {
    status = 0;
  }
}

void tbx_relate_update(const int32_t& cursor, int32_t& status) {
  CsaReply r = tbx_flush_update(cursor);
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = -1;
    return;
  }
  status = 0;
}

void tbx_relate_delete(const int32_t& cursor, int32_t& status) {
  CsaReply r = tbx_deleteC(cursor);
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = -1;
    return;
  }
  status = 0;
}

// The row is inserted first and the key written into it afterwards, because tbx_relate_put_value
// needs a defined row. Its status becomes the result.
void tbx_relate_insert(const int32_t& cursor, const double& number, Fstr text, int32_t& status) {
  CsaReply r = tbx_insertC(cursor);
  if (r.status < 0) {
    nonftlC(r.message[0] ? r.message : "Insert unsuccessful", -1);
    status = -1;
    return;
  }
  // Falls back to column 0 when the cursor has no relate columns.
  const int32_t key = in_range(cursor) ? relate().cursors[cursor].columns.empty() ? 0 : relate().cursors[cursor].columns[0] : 0;
  tbx_relate_put_value(number, cursor, key, status, text);
  if (status >= 0) status = 0;
}

// Gives one value of the current record, from the cache or from the cursor's row. A null value or
// a missing row is no error: number is 0, the text a blank and status 0.
void tbx_relate_value(double& number, const int32_t& cursor, const int32_t& column, int32_t& status, Fstr text) {
  number = 0;
  status = 0;
  text.clear();
  if (!in_range(cursor)) {
    text.set(" ");
    status = -1;
    return;
  }
  RelateCursor& rc = relate().cursors[cursor];
  if (rc.cached) {
    // Columns are named by their number in the keyed cursor, so the field is searched for. One
    // that is not in the record is looked for in the cursor's own row further down.
    for (const Field& f : rc.fields) {
      if (f.column != column) continue;
      if (!rc.has_record) {
        text.set(" ");
        return;
      }
      // A field only knows number or text, so whether it is a blob has to be asked of the column
      // in the range's result.
      const csa::ColumnBlock* b = block_of(cursor);
      if (b && f.source < static_cast<int32_t>(b->cols.size()) &&
          blob_type(abs_type(b->cols[static_cast<size_t>(f.source)]))) {
        cached_blob(cursor, rc, f, text, status);
        return;
      }
      if (f.kind == 1) std::memcpy(&number, rc.record.data() + f.offset, 8);
      else text.set(std::string_view(rc.record.data() + f.offset, static_cast<size_t>(f.width)));
      return;
    }
  }
  if (!rc.cached && !tbx_row_available(cursor)) {
    text.set(" ");
    return;
  }
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(cursor, why);
  const int32_t row = tbx_current_row(cursor);
  if (!b || column < 0 || column >= static_cast<int32_t>(b->cols.size()) || row < 0) {
    text.set(" ");
    return;
  }
  const csa::ColumnInfo& c = b->cols[static_cast<size_t>(column)];
  if (tbx_is_null(c, row)) {
    text.set(" ");
    return;
  }
  if (!tbx_value_usable(cursor, c, row)) {
    text.set(" ");
    status = -1;
    return;
  }
  const int ty = abs_type(c);
  if (ty >= 1 && ty <= 6) number = tbx_number_at(c, row);
  else if (ty == 7 || ty == 8 || ty == 17) number = tbx_integer_at(c, row);
  else if (text_type(ty)) text.set(tbx_text_at(c, row));
  else {
    nonftlC("Unknown data type", -1);
    status = -1;
  }
}

// Writes a value into the current row in memory and marks the row as modified; tbx_relate_update
// sends it. Status stays -1 until the value is in place.
void tbx_relate_put_value(const double& number, const int32_t& cursor, const int32_t& column, int32_t& status,
                          Fstr text) {
  status = -1;
  if (!in_range(cursor) || !tbx_validC(cursor)) return;
  RelateCursor& rc = relate().cursors[cursor];
  if (!rc.cached && !tbx_row_defined(cursor)) return;
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(cursor, why);
  const int32_t row = tbx_current_row(cursor);
  if (!b || column < 0 || column >= static_cast<int32_t>(b->cols.size()) || row < 0) return;
  const csa::ColumnInfo& c = b->cols[static_cast<size_t>(column)];
  const int ty = abs_type(c);
  // Has to come before the text branch, because text_type is true for these two as well.
  if (ty == 12 || ty == 13) {
    CsaReply r = tbx_put_blob(cursor, column, row, std::string(text.trim()).c_str());
    if (r.status < 0) {
      nonftlC(r.message, -1);
      return;
    }
  } else if (ty < 1 || ty > 17 || ty == 11) {
    nonftlC("Unknown data type", -1);
    return;
  } else {
    tbx_set_null(c, row, false);
    if (ty == 7 || ty == 8 || ty == 17) {
      // The fraction is cut off towards zero, so 2.9 is stored as 2. The range is tested on the
      // cut value, before a cast that would be undefined outside it.
      if (!std::isfinite(number) || std::trunc(number) < -2147483648.0 || std::trunc(number) > 2147483647.0) {
        nonftlC("The value is no 32-bit integer", -1);
        return;
      }
      tbx_put_integer(c, row, static_cast<int32_t>(std::trunc(number)));
    } else if (text_type(ty)) {
      tbx_put_text(c, row, std::string(text.trim()));
    } else {
      tbx_put_number(c, row, number);
    }
  }
  // A cached cursor's row is not marked, so values put there are not announced as a change.
  if (!rc.cached) tbx_modifiedC(cursor);
  status = 0;
}

// Closing the server's cursor does not touch the hash tables; forget gives those back.
void tbx_range_close(const int32_t& cursor) {
  if (!in_range(cursor)) return;
  tbx_closeC(cursor);
  forget(cursor);
}

void tbx_cursor_close(const int32_t& cursor) {
  if (!in_range(cursor)) return;
  tbx_closeC(cursor);
  forget(cursor);
}

// Fetches the next row and returns its first column only. Status is 100 at the end; a null value
// gives 0 and an empty text with status 0.
void tbx_fetch_record(double& number, const int32_t& cursor, int32_t& status, Fstr text) {
  number = 0;
  text.clear();
  CsaReply r = tbx_fetchC(cursor);
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = r.status;
    return;
  }
  if (r.status == 100) {
    status = 100;
    return;
  }
  status = 0;
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(cursor, why);
  const int32_t row = tbx_current_row(cursor);
  if (!b || b->cols.empty() || row < 0) return;
  const csa::ColumnInfo& c = b->cols[0];
  if (tbx_is_null(c, row)) return;
  if (!tbx_value_usable(cursor, c, row)) {
    status = -1;
    return;
  }
  const int ty = abs_type(c);
  // Only types 9 and 10 are returned as text here. Any type outside these lists is reported
  // through informC, with status still 0.
  if (ty >= 1 && ty <= 6) number = tbx_number_at(c, row);
  else if (ty == 7 || ty == 8 || ty == 17) number = tbx_integer_at(c, row);
  else if (ty == 9 || ty == 10) text.set(tbx_text_at(c, row));
  else informC("Unknown data type", -1);
}

// Opens a plain select without a key. Table and column names are checked one by one, while the
// condition goes into the statement as the caller wrote it.
void tbx_where_open(int32_t& cursor, Fstr database, Fstr table, Fstr columns, const int32_t&, Fstr where,
                    int32_t& status) {
  cursor = -1;
  const std::string tab(table.trim()), cols(columns.trim()), w(where.trim());
  bool ok = tbx_identifier(tab.c_str());
  size_t from = 0;
  // Walks the list from comma to comma: "a, b" is checked as "a" and then "b". A lone "*" needs no
  // check.
  while (ok && cols != "*") {
    const size_t comma = cols.find(',', from);
    std::string c = cols.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // For an item of blanks only nothing is found, and the erase then removes all of it.
    c.erase(0, c.find_first_not_of(' '));
    while (!c.empty() && c.back() == ' ') c.pop_back();
    if (!tbx_identifier(c.c_str(), false)) {
      nonftlC(("Select refused: " + c + " is not a column name").c_str(), -1);
      status = -1;
      return;
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (!ok) {
    nonftlC(("Select refused: " + tab + " is not a table name").c_str(), -1);
    status = -1;
    return;
  }
  CsaReply r = tbx_openC(std::string(database.trim()).c_str(),
                         ("select " + cols + " from " + tab + (w.empty() ? "" : " where " + w)).c_str());
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = -1;
    return;
  }
  // Leaves the slot empty, without a key column or a cache, whatever the channel was used for
  // before.
  forget(r.status);
  cursor = r.status;
  status = 0;
}
