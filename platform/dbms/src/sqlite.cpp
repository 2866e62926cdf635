// The SQLite back-end of the server programs. Dates are kept as ISO texts ("1999-01-31"); the
// rows of a select of one table are known by their rowid.
#include <signal.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbms/backend.h"

namespace dbms {

namespace {

// Shared by every connection of the process: interrupt() sets it and progress() reads it. The type
// allows it to be set from a signal handler.
volatile sig_atomic_t g_interrupted = 0;

// Run by SQLite while a statement runs: non-zero stops it.
int progress(void*) { return g_interrupted ? 1 : 0; }

// Whether the rest of a text after a statement holds another statement (blanks, ";" and
// comments are not one).
bool another_statement(sqlite3* db, const char* tail) {
  // Text that does not compile also counts as a statement, so trailing rubbish is refused as well.
  // Blanks or a comment give a null handle and the loop moves on.
  while (tail && *tail) {
    sqlite3_stmt* s = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db, tail, -1, &s, &next) != SQLITE_OK) return true;
    if (s) {
      sqlite3_finalize(s);
      return true;
    }
    // Nothing was consumed, so another round would see the same text and loop without end.
    if (next == tail) return false;
    tail = next;
  }
  return false;
}

// A statement handle that is finalized with its owner.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt() = default;
  // A copy would finalize the same handle a second time, so ownership stays with one object.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  // Finalizing a null handle does nothing, so an unused Stmt needs no check.
  ~Stmt() { sqlite3_finalize(s); }
  void reset(sqlite3_stmt* n = nullptr) {
    sqlite3_finalize(s);
    s = n;
  }
};

// Names cannot be bound as parameters, so they go into the statement's text quoted, with inner
// quotes doubled: a"b becomes "a""b".
std::string quote_name(const std::string& n) {
  std::string q = "\"";
  for (char c : n) {
    q.push_back(c);
    if (c == '"') q.push_back('"');
  }
  return q + "\"";
}

// ASCII letters match in either case, as they do in SQLite's own names. The casts are needed
// because tolower is undefined for negative char values.
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A name as written in a statement: a quoted name's value, else as it stands.
std::string unquoted(const std::string& n) {
  if (n.size() >= 2 && n.front() == '"' && n.back() == '"') {
    std::string v;
    // Walks the characters between the outer quotes and skips the second of each doubled quote:
    // "a""b" gives a"b, and "" gives an empty name.
    for (size_t i = 1; i + 1 < n.size(); ++i) {
      v.push_back(n[i]);
      if (n[i] == '"' && n[i + 1] == '"') ++i;
    }
    return v;
  }
  return n;
}

// Parameter numbers start at 1. Text and bytes are bound with SQLITE_STATIC, so SQLite keeps the
// pointer: the cell must stay alive and unchanged until the statement has been stepped.
void bind(sqlite3_stmt* s, int i, const Cell& c) {
  switch (c.kind) {
    case Cell::kNull: sqlite3_bind_null(s, i); break;
    case Cell::kInt: sqlite3_bind_int64(s, i, c.i); break;
    case Cell::kReal: sqlite3_bind_double(s, i, c.d); break;
    case Cell::kText: sqlite3_bind_text(s, i, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC); break;
    case Cell::kBytes: sqlite3_bind_blob(s, i, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC); break;
  }
}

// The values of a row copied into cells.
struct CopyingSink : RowSink {
  // Held by reference and indexed without a check, so the caller must give the row its full number
  // of columns before the first put.
  std::vector<Cell>& row;
  explicit CopyingSink(std::vector<Cell>& r) : row(r) {}
  bool put(size_t j, const CellRef& v) override {
    Cell& c = row[j];
    c.kind = v.kind;
    c.i = v.i;
    c.d = v.d;
    // SQLite hands out a null pointer for a blob of length zero, and assign needs a valid one.
    c.s.assign(v.p ? v.p : "", v.n);
    return true;
  }
};

class Sqlite;

// Reads the rows of one prepared select and, when they can be traced to a table, writes them back
// through statements of its own. With with_id_ set, result column 0 is the rowid and the client's
// columns start at 1; cols_ leaves the rowid out.
class SqliteCursor : public Cursor {
 public:
  // Takes ownership of the statement, which is finalized with the cursor.
  SqliteCursor(Sqlite& db, sqlite3_stmt* s, bool with_id) : db_(db), with_id_(with_id) { stmt_.s = s; }
  const std::vector<ColumnType>& columns() const override { return cols_; }
  const std::vector<ColumnType>& parameters() const override { return params_; }
  bool writable() const override { return with_id_ && !table_.empty(); }
  Result open(const std::vector<Cell>& params) override;
  Result next(std::vector<Cell>& row, Cell& id, bool& got) override;
  Result next_into(RowSink& sink, Cell& id, bool& got) override;
  Result update(Cell& id, const std::vector<Cell>& row, const std::vector<bool>& changed) override;
  Result remove(const Cell& id) override;
  Result insert(const std::vector<Cell>& row, Cell& id) override;
  std::string identity_name() const override { return writable() ? "rowid" : ""; }
  Result row_of(const std::string& identity, std::vector<Cell>& row, Cell& id, bool& got) override;
  // The statement is reset but kept, which ends its read and lets open() run it again with other
  // values.
  void close() override { sqlite3_reset(stmt_.s); }

  std::vector<ColumnType> cols_, params_;
  std::string table_;  // the table the rows are written back to (empty: none)

 private:
  // A statement of the cursor's own, prepared once.
  Result prepared(Stmt& s, const std::string& sql);

  // The values of the current row of a statement into cells, column by column from `first`.
  Result values(sqlite3_stmt* s, int first, RowSink& sink);

  Sqlite& db_;
  // The last three stay empty until first used. One text each is enough, since table_ and cols_
  // are settled before the cursor is handed out.
  Stmt stmt_, delete_, insert_, by_identity_;
  // Held by pointer because a Stmt can be neither copied nor moved.
  std::map<std::vector<bool>, std::unique_ptr<Stmt>> updates_;  // by the columns they write
  bool with_id_ = false;
  std::vector<Cell> params_now_;  // the values bound (text bound without a copy lives here)
};

class SqliteInserter : public Inserter {
 public:
  // Takes ownership of the prepared insert; each row of a batch runs it once more.
  SqliteInserter(Sqlite& db, sqlite3_stmt* s) : db_(db) { stmt_.s = s; }
  const std::vector<ColumnType>& parameters() const override { return params_; }
  Result insert(const std::vector<std::vector<Cell>>& rows) override;
  std::vector<ColumnType> params_;

 private:
  Sqlite& db_;
  Stmt stmt_;
};

// Owns the connection and the rules of transactions: writes call begin() first, and whether one is
// open is asked of SQLite itself instead of being tracked here. Cursors and inserters keep a
// reference to this object, so it must outlive them.
class Sqlite : public Backend {
 public:
  ~Sqlite() override {
    // Nothing is committed here; work to be kept must go through commit() or disconnect(true).
    if (db_) sqlite3_close_v2(db_);
  }

  Result connect(const std::vector<std::string>& args) override {
    if (args.empty() || args[0].empty()) return Result::failed("No database file given (line 1 of the connect text)");
    const std::string& file = args[0];
    // The database must exist: a mistyped name is an error, not a new empty database.
    // The server is single-threaded: no mutexes around every call.
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open usually still yields a handle, which carries the message and has to be closed.
    // It is null when SQLite could not allocate it, and then the text comes from the return code.
    if (rc != SQLITE_OK) {
      Result r = Result::failed("Cannot open database " + file + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return r;
    }
    // Errors now carry detail in their higher bits, which is why failure() masks them before
    // comparing.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kLockWaitSeconds * 1000);
    // SQLite calls progress() about every 1000 steps of its virtual machine, so a long statement
    // notices an interrupt while it runs.
    sqlite3_progress_handler(db_, 1000, progress, nullptr);
    // A file that is no database is found out by its first read.
    if (sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
      // The message is copied before the close, as it belongs to the handle.
      Result r = Result::failed("Cannot open database " + file + ": " + sqlite3_errmsg(db_));
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return r;
    }
    return Result::ok();
  }

  Result disconnect(bool commit) override {
    // The connection is closed even when this fails, and the failure is still returned to the
    // caller.
    Result r = in_transaction() ? run(commit ? "COMMIT" : "ROLLBACK") : Result::ok();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return r;
  }

  // COMMIT without an open transaction is an error in SQLite, so having nothing to commit is
  // answered as success. Rollback does the same.
  Result commit() override { return in_transaction() ? run("COMMIT") : Result::ok(); }
  Result rollback() override { return in_transaction() ? run("ROLLBACK") : Result::ok(); }

  Result set_autocommit(bool on) override {
    // Switching on first commits what is open. If that commit fails, the old mode stays and the
    // transaction is left to the caller.
    Result r = on ? commit() : Result::ok();
    if (r.status >= 0) autocommit_ = on;
    return r;
  }

  Result execute(const std::string& sql) override {
    sqlite3_stmt* s = nullptr;
    Result r = prepare_one(sql, s);
    if (r.status < 0) return r;
    Stmt fin;
    fin.s = s;
    // Checked before begin(), so a refused select does not leave a transaction open.
    if (sqlite3_column_count(s) > 0)
      return Result::failed("The statement returns rows, which are read through a cursor: not served by this server");
    r = begin();
    if (r.status < 0) return r;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return failure();
    return Result::ok();
  }

  Result create_table(const std::string& sql, const std::string&) override {
    // SQLite has no storage options: the text is kept by the caller only.
    return execute(sql);
  }

  Result prepare(const Rewritten& rw, std::unique_ptr<Cursor>& out) override;
  Result prepare_insert(const Rewritten& rw, std::unique_ptr<Inserter>& out) override;

  Result tables(const std::string& name, std::vector<std::string>& out) override {
    out.clear();
    sqlite3_stmt* s = nullptr;
    // With no name, all tables but SQLite's internal ones are listed. The underscore is escaped
    // because LIKE takes a bare one for any character, which would also hide a table called
    // sqlitex1.
    const char* sql = name.empty()
                          ? "select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' escape '\\' order by name"
                          : "select name from sqlite_master where type = 'table' and name = ?1 collate nocase order by name";
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return failure();
    Stmt fin;
    fin.s = s;
    // The statement that lists everything has no ?1, so there is nothing to bind in that case.
    if (!name.empty()) sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    if (rc != SQLITE_DONE) return failure();
    return Result::ok();
  }

  // With numbered markers a parameter used twice is bound once: "b = ?X or c = ?X" becomes "b = ?1
  // or c = ?1" with one entry in the parameter list.
  Markers markers() const override { return Markers::kNumbered; }
  void interrupt() override { g_interrupted = 1; }

  // A transaction for what is to be written, unless autocommit is on.
  Result begin() {
    // The transaction starts with the first write and later writes join it. Without the second
    // test a further BEGIN would fail, as SQLite does not nest them.
    if (!autocommit_ && !in_transaction()) return run("BEGIN");
    return Result::ok();
  }
  Result failure() const {
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
    // SQLITE_BUSY. This reads the connection's last error, so it must be called before another
    // SQLite call replaces it.
    if ((sqlite3_extended_errcode(db_) & 0xff) == SQLITE_BUSY) return Result::failed(kLockWaitMessage);
    return Result::failed(sqlite3_errmsg(db_));
  }
  Result run(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return failure();
    return Result::ok();
  }
  // Prepares exactly one statement.
  Result prepare_one(const std::string& sql, sqlite3_stmt*& s) {
    const char* tail = nullptr;
    // On success the caller owns the handle; on every failure it is null, so there is nothing to
    // free.
    s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &s, &tail) != SQLITE_OK) return failure();
    // Text made only of blanks or comments prepares without an error but gives no handle.
    if (!s) return Result::failed("The statement is empty");
    if (another_statement(db_, tail)) {
      sqlite3_finalize(s);
      s = nullptr;
      return Result::failed("Only one statement at a time: text follows the first statement");
    }
    return Result::ok();
  }
  // The declared type and NOT NULL of a table's column; false when the table has none of the name.
  bool table_column(const std::string& table, const std::string& column, std::string& decl, bool& not_null) {
    const char* type = nullptr;
    int nn = 0, pk = 0, ai = 0;
    // When the lookup fails, decl and not_null are left as the caller set them.
    if (sqlite3_table_column_metadata(db_, nullptr, table.c_str(), column.c_str(), &type, nullptr, &nn, &pk, &ai) !=
        SQLITE_OK)
      return false;
    decl = type ? type : "";
    not_null = nn != 0;
    return true;
  }
  ColumnType typed(const std::string& name, const std::string& decl, bool not_null, std::string& why, bool& ok) {
    ColumnType c;
    c.name = name;
    c.nullable = !not_null;
    // Fills in code and width from the declared type; why is written only on failure.
    ok = declared_type(decl, c.code, c.width);
    if (!ok) why = "column " + name + " has the type " + decl + ", which a table channel cannot hold";
    return c;
  }

  // Cursors and inserters use it directly for change counts, the last rowid and error texts.
  sqlite3* db_ = nullptr;
  bool autocommit_ = false;

 private:
  // SQLite's own flag is 0 inside BEGIN or an open savepoint. It also stays right when SQLite
  // rolls back by itself after an error.
  bool in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }
};

Result Sqlite::prepare(const Rewritten& rw, std::unique_ptr<Cursor>& out) {
  // A select of one table also reads each row's rowid (first), to write the row back by it;
  // when that cannot be, or a column comes from elsewhere, the rows are read without one.
  sqlite3_stmt* s = nullptr;
  std::string table;
  if (rw.one_table) {
    const size_t at = rw.sql.find_first_not_of(" \t\r\n");
    // Puts the rowid ahead of the list by cutting off the six letters of "select": "select a from
    // t" becomes "select _rowid_,  a from t". A table without a rowid makes this fail, and the
    // plain text is prepared below instead.
    if (prepare_one("select _rowid_, " + rw.sql.substr(at + 6), s).status >= 0) {
      const char* t = sqlite3_column_table_name(s, 0);
      bool one = t != nullptr;
      // Every column must be a column of that table: an expression (an aggregate above all)
      // has no row to be written back to.
      for (int i = 1; one && i < sqlite3_column_count(s); ++i) {
        const char* ti = sqlite3_column_table_name(s, i);
        // The row's identity selected by name (a cached record gives it back) is the table's too.
        const char* n = sqlite3_column_name(s, i);
        // In "select a, count(*) from t" the count has no table name and is not called like a
        // rowid, so the whole select is read without one.
        one = ti ? same_name(ti, t) : n && (same_name(n, "rowid") || same_name(n, "_rowid_") || same_name(n, "oid"));
      }
      // The name is copied because t points into memory of the statement, which may be finalized.
      if (one) table = t;
      else sqlite3_finalize(s), s = nullptr;
    }
  }
  // A handle still held here is the one with the extra rowid column, and the column offsets below
  // depend on that.
  const bool with_id = s != nullptr;
  if (!s) {
    Result r = prepare_one(rw.sql, s);
    if (r.status < 0) return r;
  }
  // From here the cursor owns the statement, so the early returns below free it.
  auto c = std::make_unique<SqliteCursor>(*this, s, with_id);
  // For "select a, b" with the rowid added, n is 3 and first is 1, so result columns 1 and 2
  // become cols_[0] and cols_[1].
  const int first = with_id ? 1 : 0, n = sqlite3_column_count(s);
  bool learn = false;  // an expression column takes its type from the first row's value
  for (int i = first; i < n; ++i) {
    const char* name = sqlite3_column_name(s, i);
    const char* decl = sqlite3_column_decltype(s, i);
    const char* origin = sqlite3_column_origin_name(s, i);
    const char* tab = sqlite3_column_table_name(s, i);
    std::string why, ignored;
    bool not_null = false, ok = true;
    // Only NOT NULL is wanted here; the declared type comes from the statement. An expression has
    // no origin and stays nullable.
    if (origin && tab) table_column(tab, origin, ignored, not_null);
    ColumnType ct = typed(name ? name : "", decl ? decl : "", not_null, why, ok);
    if (!ok) return Result::failed(why);
    // An empty origin marks a column that cannot be written: update() and insert() skip it and
    // row_of() reads NULL in its place.
    if (origin && with_id) ct.origin = origin;
    if (!decl) learn = true;
    c->cols_.push_back(ct);
  }
  // With parameters the step is skipped: they are still unbound and would count as NULL, so the
  // row shown could be missing or misleading.
  if (learn && rw.params.empty()) {
    // One step shows the storage class of each expression's first value.
    if (sqlite3_step(s) == SQLITE_ROW) {
      for (int i = first; i < n; ++i) {
        ColumnType& ct = c->cols_[static_cast<size_t>(i - first)];
        if (sqlite3_column_decltype(s, i)) continue;
        switch (sqlite3_column_type(s, i)) {
          case SQLITE_INTEGER: ct.code = kInteger, ct.width = 4; break;
          case SQLITE_FLOAT: ct.code = kDouble, ct.width = 8; break;
          case SQLITE_BLOB: ct.code = kByteBlob, ct.width = kPathWidth; break;
          // Text, and also NULL, which tells nothing of the type. If the select has no row at all,
          // the types set above remain.
          default: ct.code = kVarchar, ct.width = kTextWidth;
        }
      }
    }
    // Rewinds the statement, so that the row used for the types is delivered again by the first
    // next().
    sqlite3_reset(s);
  }
  // Empty unless every column passed the check above, which makes writable() false.
  c->table_ = table;
  // Parameters are typed like the table's column of their name.
  for (const std::string& p : rw.params) {
    std::string decl, why;
    bool not_null = false, ok = true;
    // A parameter that matches no column is not an error in a select; it is typed from an empty
    // declaration.
    if (rw.table.empty() || !table_column(unquoted(rw.table), p, decl, not_null)) decl.clear();
    // NOT NULL is passed as false, so a parameter may be NULL even where its column may not.
    ColumnType ct = typed(p, decl, false, why, ok);
    if (!ok) return Result::failed(why);
    c->params_.push_back(ct);
  }
  out = std::move(c);
  return Result::ok();
}

Result Sqlite::prepare_insert(const Rewritten& rw, std::unique_ptr<Inserter>& out) {
  sqlite3_stmt* s = nullptr;
  Result r = prepare_one(rw.sql, s);
  if (r.status < 0) return r;
  auto ins = std::make_unique<SqliteInserter>(*this, s);
  for (const std::string& p : rw.params) {
    std::string decl, why;
    bool not_null = false, ok = true;
    // Stricter than a select: each value of an insert needs a column to take its type from.
    if (!table_column(unquoted(rw.table), p, decl, not_null)) {
      return Result::failed("The insert's parameter ?" + p + " names no column of " + rw.table);
    }
    ColumnType ct = typed(p, decl, false, why, ok);  // the client marks what it has no value for
    if (!ok) return Result::failed(why);
    ins->params_.push_back(ct);
  }
  out = std::move(ins);
  return Result::ok();
}

Result SqliteCursor::prepared(Stmt& s, const std::string& sql) {
  // Once prepared, the sql argument is ignored, so a Stmt must be given the same text each time.
  // The reset has to come first, because SQLite refuses to bind to a statement that is in the
  // middle of a run.
  if (s.s) {
    sqlite3_reset(s.s);
    sqlite3_clear_bindings(s.s);
    return Result::ok();
  }
  sqlite3_stmt* n = nullptr;
  Result r = db_.prepare_one(sql, n);
  // After a failure n is null, so the next call tries to prepare again.
  s.s = n;
  return r;
}

Result SqliteCursor::open(const std::vector<Cell>& params) {
  sqlite3_reset(stmt_.s);
  sqlite3_clear_bindings(stmt_.s);
  // Copied before binding, because bind() leaves SQLite pointing into these cells for as long as
  // rows are read. Nothing runs yet; the first next() does the first step.
  params_now_ = params;
  for (size_t i = 0; i < params_now_.size(); ++i) bind(stmt_.s, static_cast<int>(i + 1), params_now_[i]);
  return Result::ok();
}

Result SqliteCursor::next(std::vector<Cell>& row, Cell& id, bool& got) {
  CopyingSink cells(row);
  // CopyingSink writes by index, so the row must have its full size before any value arrives.
  row.resize(cols_.size());
  return next_into(cells, id, got);
}

Result SqliteCursor::next_into(RowSink& sink, Cell& id, bool& got) {
  // The end of the rows is success with got still false; a failed step is reported as an error.
  got = false;
  const int rc = sqlite3_step(stmt_.s);
  if (rc == SQLITE_DONE) return Result::ok();
  if (rc != SQLITE_ROW) return db_.failure();
  got = true;
  Result r = values(stmt_.s, with_id_ ? 1 : 0, sink);
  if (r.status < 0) return r;
  // Column 0 is the rowid that update() and remove() expect back. Without it the row gets a null
  // identity.
  if (with_id_) id.integer(sqlite3_column_int64(stmt_.s, 0));
  else id.null();
  return Result::ok();
}

Result SqliteCursor::row_of(const std::string& identity, std::vector<Cell>& row, Cell& id, bool& got) {
  got = false;
  char* end = nullptr;
  const long long rowid = std::strtoll(identity.c_str(), &end, 10);
  // The whole text must be a number: "12" is accepted, while "12x" stops at the x and is refused.
  if (!writable() || identity.empty() || *end != '\0') return Result::failed("No row of table " + table_ + " is " + identity);
  // The select's own columns in their places (one without a table column as NULL).
  std::string names;
  // Origins a, none and b give select "a", NULL, "b" from "t" where _rowid_ = ?1, so values()
  // finds each column at its usual place.
  for (size_t j = 0; j < cols_.size(); ++j)
    names += (j ? ", " : "") + (cols_[j].origin.empty() ? std::string("NULL") : quote_name(cols_[j].origin));
  Result r = prepared(by_identity_, "select " + names + " from " + quote_name(table_) + " where _rowid_ = ?1");
  if (r.status < 0) return r;
  sqlite3_bind_int64(by_identity_.s, 1, rowid);
  const int rc = sqlite3_step(by_identity_.s);
  // No such row is not an error: the result is ok and got stays false.
  if (rc == SQLITE_DONE) return Result::ok();
  if (rc != SQLITE_ROW) return db_.failure();
  CopyingSink cells(row);
  row.assign(cols_.size(), Cell{});
  r = values(by_identity_.s, 0, cells);
  // Ends the read at once instead of at the next lookup; the values have already been copied into
  // the row.
  sqlite3_reset(by_identity_.s);
  if (r.status < 0) return r;
  id.integer(rowid);
  got = true;
  return Result::ok();
}

// The switch goes by the type of the stored value, not the column's declared one, as SQLite may
// hold different types in one column.
Result SqliteCursor::values(sqlite3_stmt* s, int first, RowSink& sink) {
  for (size_t j = 0; j < cols_.size(); ++j) {
    const int i = static_cast<int>(j) + first;
    CellRef v;
    switch (sqlite3_column_type(s, i)) {
      case SQLITE_INTEGER: v.kind = Cell::kInt, v.i = sqlite3_column_int64(s, i); break;
      case SQLITE_FLOAT: v.kind = Cell::kReal, v.d = sqlite3_column_double(s, i); break;
      case SQLITE_TEXT:
        v.kind = Cell::kText;
        // The pointer is SQLite's own and lasts until the statement is stepped or reset, so the
        // sink must use or copy the value during put().
        v.p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        v.n = static_cast<size_t>(sqlite3_column_bytes(s, i));
        break;
      case SQLITE_BLOB:
        v.kind = Cell::kBytes;
        v.p = static_cast<const char*>(sqlite3_column_blob(s, i));
        v.n = static_cast<size_t>(sqlite3_column_bytes(s, i));
        break;
      // NULL: the cell reference stays as it was constructed.
      default: break;
    }
    if (!sink.put(j, v)) return Result::failed(sink.why);
  }
  return Result::ok();
}

Result SqliteCursor::update(Cell& id, const std::vector<Cell>& row, const std::vector<bool>& changed) {
  std::string sql = "update " + quote_name(table_) + " set ";
  int n = 0;
  std::vector<bool> written(cols_.size(), false);
  for (size_t j = 0; j < cols_.size(); ++j) {
    // A changed list shorter than the columns counts as unchanged for the rest.
    if (cols_[j].origin.empty() || j >= changed.size() || !changed[j]) continue;
    written[j] = true;
    // With a and c changed out of a, b, c this builds update "t" set "a" = ?1, "c" = ?2 where
    // _rowid_ = ?3.
    sql += (n ? ", " : "") + quote_name(cols_[j].origin) + " = ?" + std::to_string(n + 1);
    ++n;
  }
  // Returns before begin(), so an update that writes nothing opens no transaction.
  if (n == 0) return Result::ok();
  sql += " where _rowid_ = ?" + std::to_string(n + 1);
  Result r = db_.begin();
  if (r.status < 0) return r;
  // The same set of columns gives the same text, which is what lets prepared() reuse the
  // statement.
  std::unique_ptr<Stmt>& st = updates_[written];
  if (!st) st = std::make_unique<Stmt>();
  r = prepared(*st, sql);
  if (r.status < 0) return r;
  int k = 0;
  // Must visit the columns in the order of the loop that numbered the markers; the rowid takes the
  // number after the last one.
  for (size_t j = 0; j < cols_.size(); ++j)
    if (written[j]) bind(st->s, ++k, row[j]);
  bind(st->s, k + 1, id);
  if (sqlite3_step(st->s) != SQLITE_DONE) return db_.failure();
  // The step succeeds even when no row matches, so a row deleted since it was read shows up only
  // in this count.
  if (sqlite3_changes(db_.db_) != 1) return Result::failed("The row to be updated is no longer in table " + table_);
  return Result::ok();
}

Result SqliteCursor::remove(const Cell& id) {
  Result r = db_.begin();
  if (r.status < 0) return r;
  r = prepared(delete_, "delete from " + quote_name(table_) + " where _rowid_ = ?1");
  if (r.status < 0) return r;
  bind(delete_.s, 1, id);
  if (sqlite3_step(delete_.s) != SQLITE_DONE) return db_.failure();
  // As in update(), a count other than 1 tells that the row had already gone.
  if (sqlite3_changes(db_.db_) != 1) return Result::failed("The row to be deleted is no longer in table " + table_);
  return Result::ok();
}

Result SqliteCursor::insert(const std::vector<Cell>& row, Cell& id) {
  std::string names, marks;
  int n = 0;
  // Columns a and b give the names "a", "b" and the marks ?1, ?2. Each of them is sent, even as
  // NULL, so a table's default applies only to columns the select did not name.
  for (const ColumnType& c : cols_)
    if (!c.origin.empty()) {
      names += (n ? ", " : "") + quote_name(c.origin);
      marks += (n ? ", ?" : "?") + std::to_string(n + 1);
      ++n;
    }
  Result r = db_.begin();
  if (r.status < 0) return r;
  r = prepared(insert_, "insert into " + quote_name(table_) + " (" + names + ") values (" + marks + ")");
  if (r.status < 0) return r;
  int k = 0;
  for (size_t j = 0; j < cols_.size(); ++j)
    if (!cols_[j].origin.empty()) bind(insert_.s, ++k, row[j]);
  if (sqlite3_step(insert_.s) != SQLITE_DONE) return db_.failure();
  // Read right after the step, before another insert on this connection can replace it.
  id.integer(sqlite3_last_insert_rowid(db_.db_));
  return Result::ok();
}

Result SqliteInserter::insert(const std::vector<std::vector<Cell>>& rows) {
  // One batch, all or none: inside a savepoint (which is the transaction when none is open).
  Result r = db_.begin();
  if (r.status < 0) return r;
  // Limits a failure to this batch: earlier work in the same transaction is kept.
  r = db_.run("savepoint zem_batch");
  if (r.status < 0) return r;
  for (size_t k = 0; k < rows.size(); ++k) {
    // A statement that has been stepped must be reset before new values can be bound.
    sqlite3_reset(stmt_.s);
    for (size_t i = 0; i < params_.size() && i < rows[k].size(); ++i) bind(stmt_.s, static_cast<int>(i + 1), rows[k][i]);
    if (sqlite3_step(stmt_.s) != SQLITE_DONE) {
      // The message is taken before the reset and the rollback, which may overwrite it. Rows are
      // counted from 1, so k = 2 is reported as row 3.
      Result f = Result::failed("Row " + std::to_string(k + 1) + " of the batch: " + sqlite3_errmsg(db_.db_));
      sqlite3_reset(stmt_.s);
      db_.run("rollback to zem_batch");
      // "rollback to" undoes the rows but leaves the savepoint open, so it has to be released as
      // well.
      db_.run("release zem_batch");
      return f;
    }
  }
  sqlite3_reset(stmt_.s);
  // With autocommit on and no transaction open, the savepoint is the outermost one and its release
  // commits the batch. Otherwise the rows wait for commit().
  return db_.run("release zem_batch");
}

}  // namespace

// The backend is not connected yet: connect() must succeed before statements are prepared or run.
std::unique_ptr<Backend> make_sqlite_backend() { return std::make_unique<Sqlite>(); }

}  // namespace dbms
