// dbms: what a database back-end of the server programs does; the server's request loop
// (server.h) is the same for every back-end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbms {

// The outcome of one operation: status 0 (or positive) success, negative failure with the
// back-end's text.
struct Result {
  int32_t status = 0;
  std::string message;
  static Result ok() { return {}; }
  static Result failed(std::string text) { return {-1, std::move(text)}; }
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
  // Asks a statement running now to stop (from a signal handler: only sets a flag).
  virtual void interrupt() = 0;
};

using BackendFactory = std::unique_ptr<Backend> (*)();

// The SQLite back-end: line 1 of the connect text names an existing database file.
std::unique_ptr<Backend> make_sqlite_backend();

}  // namespace dbms
