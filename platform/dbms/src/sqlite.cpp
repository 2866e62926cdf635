// The SQLite back-end of the server programs.
#include <signal.h>
#include <sqlite3.h>

#include <cctype>
#include <string>

#include "dbms/backend.h"

namespace dbms {

namespace {

volatile sig_atomic_t g_interrupted = 0;

// Run by SQLite while a statement runs: non-zero stops it.
int progress(void*) { return g_interrupted ? 1 : 0; }

// Whether the rest of a text after a statement holds another statement (blanks, ";" and
// comments are not one).
bool another_statement(sqlite3* db, const char* tail) {
  while (tail && *tail) {
    sqlite3_stmt* s = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db, tail, -1, &s, &next) != SQLITE_OK) return true;
    if (s) {
      sqlite3_finalize(s);
      return true;
    }
    if (next == tail) return false;
    tail = next;
  }
  return false;
}

class Sqlite : public Backend {
 public:
  ~Sqlite() override {
    if (db_) sqlite3_close_v2(db_);
  }

  Result connect(const std::vector<std::string>& args) override {
    if (args.empty() || args[0].empty()) return Result::failed("No database file given (line 1 of the connect text)");
    const std::string& file = args[0];
    // The database must exist: a mistyped name is an error, not a new empty database.
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
      Result r = Result::failed("Cannot open database " + file + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return r;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_progress_handler(db_, 1000, progress, nullptr);
    // A file that is no database is found out by its first read.
    if (sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
      Result r = Result::failed("Cannot open database " + file + ": " + sqlite3_errmsg(db_));
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return r;
    }
    return Result::ok();
  }

  Result disconnect(bool commit) override {
    Result r = in_transaction() ? run(commit ? "COMMIT" : "ROLLBACK") : Result::ok();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return r;
  }

  Result commit() override { return in_transaction() ? run("COMMIT") : Result::ok(); }
  Result rollback() override { return in_transaction() ? run("ROLLBACK") : Result::ok(); }

  Result set_autocommit(bool on) override {
    Result r = on ? commit() : Result::ok();
    if (r.status >= 0) autocommit_ = on;
    return r;
  }

  Result execute(const std::string& sql) override {
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &s, &tail) != SQLITE_OK)
      return failure();
    if (!s) return Result::failed("The statement is empty");
    struct Finalize {
      sqlite3_stmt* s;
      ~Finalize() { sqlite3_finalize(s); }
    } fin{s};
    if (another_statement(db_, tail)) return Result::failed("Only one statement at a time: text follows the first statement");
    if (sqlite3_column_count(s) > 0)
      return Result::failed("The statement returns rows, which are read through a cursor: not served by this server");
    if (!autocommit_ && !in_transaction()) {
      Result b = run("BEGIN");
      if (b.status < 0) return b;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return failure();
    return Result::ok();
  }

  void interrupt() override { g_interrupted = 1; }

 private:
  bool in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

  Result failure() const { return Result::failed(sqlite3_errmsg(db_)); }

  Result run(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return failure();
    return Result::ok();
  }

  sqlite3* db_ = nullptr;
  bool autocommit_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_sqlite_backend() { return std::make_unique<Sqlite>(); }

}  // namespace dbms
