// dbms: what a database back-end of the server programs does; the server's request loop
// (server.h) is the same for every back-end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbms/sqltext.h"
#include "dbms/types.h"

namespace dbms {

// How long a statement waits for a lock that another transaction holds, on every back-end,
// and the failure it gives then (the same on every back-end).
constexpr int kLockWaitSeconds = 5;
constexpr const char* kLockWaitMessage =
    "Lock wait timed out: another transaction has held the rows for 5 seconds; the statement was not run";

// The outcome of one operation: status 0 (or positive) success, negative failure with the
// back-end's text.
struct Result {
  int32_t status = 0;
  std::string message;
  static Result ok() { return {}; }
  static Result failed(std::string text) { return {-1, std::move(text)}; }
};

// Receives the values of one row, column by column in order; false (with the reason) stops
// the row.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual bool put(size_t column, const CellRef& value) = 0;
  std::string why;
};

// A prepared select. Its rows are read from the start by open() and next(); rows of a select
// of one table (writable()) carry an identity by which they are written back, removed, and by
// which a row added is known.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual const std::vector<ColumnType>& columns() const = 0;
  // The "?NAME" parameters, typed like the table column of that name (else as text).
  virtual const std::vector<ColumnType>& parameters() const = 0;
  virtual bool writable() const = 0;
  // Runs the select (again) with the parameters' values.
  virtual Result open(const std::vector<Cell>& params) = 0;
  // The next row and its identity; `got` false at the end.
  virtual Result next(std::vector<Cell>& row, Cell& id, bool& got) = 0;
  // The same, the values handed to a sink (a back-end that can does it without copies).
  virtual Result next_into(RowSink& sink, Cell& id, bool& got) {
    Result r = next(scratch_, id, got);
    if (r.status < 0 || !got) return r;
    for (size_t j = 0; j < scratch_.size(); ++j)
      if (!sink.put(j, CellRef::of(scratch_[j]))) return Result::failed(sink.why);
    return r;
  }
  // Writes the values of the row's table columns marked changed, and only those; the row's
  // identity may change.
  virtual Result update(Cell& id, const std::vector<Cell>& row, const std::vector<bool>& changed) = 0;
  virtual Result remove(const Cell& id) = 0;
  // A row's identity as a text and back: the name by which a select names it ("rowid",
  // "ctid"; empty when the rows have none), and the values of the row of an identity given as
  // its text (`got` false when no row of the table has it).
  virtual std::string identity_name() const { return {}; }
  virtual Result row_of(const std::string& identity, std::vector<Cell>& row, Cell& id, bool& got) {
    (void)identity, (void)row, (void)id;
    got = false;
    return Result::failed("The rows of this statement have no identity");
  }
  // Adds a row of the table with the values of its table columns; its identity.
  virtual Result insert(const std::vector<Cell>& row, Cell& id) = 0;
  // Ends the reading of the rows (the select stays prepared).
  virtual void close() = 0;

 private:
  std::vector<Cell> scratch_;
};

// A prepared insert with parameters.
class Inserter {
 public:
  virtual ~Inserter() = default;
  virtual const std::vector<ColumnType>& parameters() const = 0;
  // Inserts the rows all or none.
  virtual Result insert(const std::vector<std::vector<Cell>>& rows) = 0;
};

// One database connection. Until autocommit is switched on, statements run inside a
// transaction that "commit work" or "rollback work" ends.
class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the database that the connect arguments (the lines of the connect text) name.
  virtual Result connect(const std::vector<std::string>& args) = 0;
  // Ends the pending transaction (committed or rolled back) and closes the database.
  virtual Result disconnect(bool commit) = 0;
  virtual Result commit() = 0;
  virtual Result rollback() = 0;
  // On: every statement commits by itself (pending work is committed first). Off: statements
  // gather into a transaction.
  virtual Result set_autocommit(bool on) = 0;
  // Runs one statement that returns no rows, as given; text after the first statement is
  // refused.
  virtual Result execute(const std::string& sql) = 0;
  // Creates a table: the statement as given, with its storage text (the back-end's own use of
  // it, or none).
  virtual Result create_table(const std::string& sql, const std::string& storage) = 0;
  // Prepares a rewritten select (parameters and "for update of" as Rewritten tells).
  virtual Result prepare(const Rewritten& select, std::unique_ptr<Cursor>& out) = 0;
  // Prepares a rewritten insert with parameters.
  virtual Result prepare_insert(const Rewritten& insert, std::unique_ptr<Inserter>& out) = 0;
  // The names of the tables (pattern empty: all; else those of that name), sorted.
  virtual Result tables(const std::string& name, std::vector<std::string>& out) = 0;
  // The markers of parameters in this back-end's SQL.
  virtual Markers markers() const = 0;
  // Asks a statement running now to stop (from a signal handler: only sets a flag).
  virtual void interrupt() = 0;
};

using BackendFactory = std::unique_ptr<Backend> (*)();

// The SQLite back-end: line 1 of the connect text names an existing database file.
std::unique_ptr<Backend> make_sqlite_backend();
// The PostgreSQL back-end: line 1 of the connect text is a connection string of libpq.
std::unique_ptr<Backend> make_postgres_backend();

}  // namespace dbms
