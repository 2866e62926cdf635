// The PostgreSQL back-end of the server programs (libpq). Selects are read through cursors of
// the server (so other statements can run between batches); the rows of a select of one table
// are known by their ctid. Inside a transaction every statement runs in a savepoint of its own,
// so that a failed one leaves the transaction's other work as it was (as SQLite does).
#include <libpq-fe.h>
#include <signal.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbms/backend.h"

namespace dbms {

namespace {

// Carries the statements of one database connection to the server over libpq and brings rows back
// as cells. A select is described first to type its columns from the catalogue, then read through
// a server cursor in batches; for a select of one table, the identity fetched with each row is
// what update and delete go by. Cursors and inserters hold a reference to the connection object,
// so it must outlive them, and they share its transaction state, name counter and catalogue cache.
// Writes begin a transaction unless autocommit is on.
volatile sig_atomic_t g_interrupted = 0;
PGconn* g_conn = nullptr;  // for the cancel of a signal handler

// A result freed with its owner.
struct Res {
  PGresult* r = nullptr;
  explicit Res(PGresult* p = nullptr) : r(p) {}
  Res(const Res&) = delete;
  Res& operator=(const Res&) = delete;
  Res(Res&& o) noexcept : r(o.r) { o.r = nullptr; }
  Res& operator=(Res&& o) noexcept {
    std::swap(r, o.r);
    return *this;
  }
  ~Res() { PQclear(r); }
  bool ok() const {
    // libpq gives a null result when it could not build one, as when memory runs out; that counts
    // as a failure, and so does an empty query.
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
};

// Reduces a server message to its first line without the severity: "ERROR:  division by zero"
// becomes "division by zero". The prefix is 8 characters, as two blanks follow the colon.
std::string trimmed_error(const char* e) {
  std::string s = e ? e : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  const size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  if (s.rfind("ERROR:  ", 0) == 0) s.erase(0, 8);
  return s;
}

// Writes bytes in PostgreSQL's hex form of bytea: the bytes 1 and 171 become \x01ab. The unsigned
// loop variable keeps both indexes between 0 and 15.
std::string hex_bytes(const std::string& b) {
  static const char h[] = "0123456789abcdef";
  std::string s = "\\x";
  for (unsigned char c : b) {
    s.push_back(h[c >> 4]);
    s.push_back(h[c & 15]);
  }
  return s;
}

// The reverse of hex_bytes, taking digits of either case. Without the \x mark, or with a character
// that is no digit, it gives false and values() keeps the text as it came; \x alone is an empty
// value.
bool unhex(const char* p, size_t n, std::string& out) {
  out.clear();
  if (n < 2 || p[0] != '\\' || p[1] != 'x') return false;
  auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  for (size_t i = 2; i + 1 < n; i += 2) {
    const int a = v(p[i]), b = v(p[i + 1]);
    if (a < 0 || b < 0) return false;
    out.push_back(static_cast<char>(a * 16 + b));
  }
  return true;
}

// Parameter values as libpq takes them (text; NULL as a null pointer).
struct Params {
  // A NULL keeps an empty placeholder here, so that one index means the same parameter in text,
  // values and nulls: $1 is text[0].
  std::vector<std::string> text;
  std::vector<const char*> values;
  void add(const Cell& c) {
    switch (c.kind) {
      case Cell::kNull: text.emplace_back(); break;
      case Cell::kInt: text.push_back(std::to_string(c.i)); break;
      case Cell::kReal: {
        // The shortest text that reads back as the same double: the value given, no more digits.
        char b[64];
        const auto r = std::to_chars(b, b + sizeof b, c.d);
        text.emplace_back(b, r.ptr);
        break;
      }
      case Cell::kText: text.push_back(c.s); break;
      case Cell::kBytes: text.push_back(hex_bytes(c.s)); break;
    }
    nulls.push_back(c.kind == Cell::kNull);
  }
  // Collects the pointers only once the parameters are added, because add() may move the strings
  // as the vector grows. The array is good until the next add() or finish().
  const char* const* finish() {
    values.clear();
    for (size_t i = 0; i < text.size(); ++i) values.push_back(nulls[i] ? nullptr : text[i].c_str());
    return values.data();
  }
  std::vector<bool> nulls;
};

// A column of a table as the catalogue gives it.
struct Attribute {
  std::string name, type;  // the declared type, domains by name with their base type's (p,s)
  bool not_null = false;
  int16_t code = kVarchar;
};

class Postgres;

class PgCursor : public Cursor {
 public:
  PgCursor(Postgres& db, std::string sql, std::string name) : db_(db), sql_(std::move(sql)), name_(std::move(name)) {}
  ~PgCursor() override { close(); }
  const std::vector<ColumnType>& columns() const override { return cols_; }
  const std::vector<ColumnType>& parameters() const override { return params_; }
  bool writable() const override { return with_id_; }
  Result open(const std::vector<Cell>& params) override;
  Result next(std::vector<Cell>& row, Cell& id, bool& got) override;
  Result update(Cell& id, const std::vector<Cell>& row, const std::vector<bool>& changed) override;
  Result remove(const Cell& id) override;
  Result insert(const std::vector<Cell>& row, Cell& id) override;
  std::string identity_name() const override { return with_id_ ? "ctid" : ""; }
  Result row_of(const std::string& identity, std::vector<Cell>& row, Cell& id, bool& got) override;
  void close() override;

  std::vector<ColumnType> cols_, params_;
  std::vector<bool> money_, bytea_;  // per column
  bool with_id_ = false;
  // A cursor declared with hold outlives the transaction it was opened in, so a commit between two
  // reads does not end it; lock_rows() gives this up.
  bool hold_ = true;
  std::string table_;  // the table written to, as the catalogue names it
  // Locks the rows read for update (of the table as the select names it): the cursor then
  // lives only in its transaction.
  void lock_rows(const std::string& table) {
    // PostgreSQL refuses "for update" in a cursor declared with hold. The clause is appended to
    // sql_, so this must happen once and before open().
    hold_ = false;
    sql_ += " for update of " + table;
  }

 private:
  // The values of row `at` of a result into cells, column by column from field `first`.
  void values(const PGresult* r, int at, int first, std::vector<Cell>& row) const;
  Postgres& db_;
  std::string sql_, name_;
  bool declared_ = false;
  Res batch_;
  int at_ = 0;
};

class PgInserter : public Inserter {
 public:
  PgInserter(Postgres& db, Rewritten rw) : db_(db), rw_(std::move(rw)) {}
  const std::vector<ColumnType>& parameters() const override { return params_; }
  Result insert(const std::vector<std::vector<Cell>>& rows) override;
  std::vector<ColumnType> params_;

 private:
  Postgres& db_;
  Rewritten rw_;
  std::map<size_t, std::string> prepared_;  // the statement of a batch of each size
};

class Postgres : public Backend {
 public:
  ~Postgres() override {
    if (conn_) PQfinish(conn_);
    g_conn = nullptr;
  }

  Result connect(const std::vector<std::string>& args) override {
    if (args.empty() || args[0].empty()) return Result::failed("No connection string given (line 1 of the connect text)");
    conn_ = PQconnectdb(args[0].c_str());
    // A failed PQconnectdb still returns an object that holds the error text and must be finished,
    // so the message is copied before PQfinish.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      Result r = Result::failed("Cannot connect to the database: " + trimmed_error(conn_ ? PQerrorMessage(conn_) : "out of memory"));
      if (conn_) PQfinish(conn_);
      conn_ = nullptr;
      return r;
    }
    g_conn = conn_;
    // Dates in ISO order, money without a locale, and lock waits as long as on every back-end.
    const std::string settings = "set datestyle to iso, ymd; set lc_monetary to 'C'; set client_min_messages to warning; "
                                 "set lock_timeout to '" + std::to_string(kLockWaitSeconds) + "s'";
    // PQexec takes several statements in one string, which PQexecParams does not. values() relies
    // on the monetary setting for the decimal point, and failure() recognises the error that the
    // lock timeout raises.
    Res set(PQexec(conn_, settings.c_str()));
    if (!set.ok()) return failure(set);
    return Result::ok();
  }

  Result disconnect(bool commit) override {
    Result r = in_tx_ ? run(commit ? "commit" : "rollback") : Result::ok();
    in_tx_ = false;
    PQfinish(conn_);
    conn_ = nullptr;
    g_conn = nullptr;
    return r;
  }

  Result commit() override { return end_tx("commit"); }
  Result rollback() override { return end_tx("rollback"); }

  Result set_autocommit(bool on) override {
    Result r = on ? commit() : Result::ok();
    if (r.status >= 0) autocommit_ = on;
    return r;
  }

  Result execute(const std::string& sql) override {
    Result b = begin();
    if (b.status < 0) return b;
    // guarded() sends the text with PQexecParams even without parameters, which makes the server
    // refuse a second statement in it.
    Res r = guarded(sql, nullptr);
    if (!r.ok()) return failure(r);
    // The statement may have changed a table, so the cached columns are dropped. This also ends
    // the life of the pointers that attributes() returned.
    catalogue_.clear();
    return Result::ok();
  }

  Result create_table(const std::string& sql, const std::string&) override {
    // "smallfloat" is called real here; the storage text has no meaning for this server.
    std::vector<Token> t;
    std::string why, out;
    if (!tokenize(sql, t, why)) return Result::failed(why);
    size_t copied = 0;
    for (const Token& k : t) {
      // With "create table t (a smallfloat)" the text before the word is copied, "real" takes its
      // place and copied moves past the word, so the last append adds just the closing
      // parenthesis.
      if (k.kind == Token::kWord && k.depth == 1 && k.text == "smallfloat") {
        out += sql.substr(copied, k.begin - copied) + "real";
        copied = k.end;
      }
    }
    out += sql.substr(copied);
    return execute(out);
  }

  Result prepare(const Rewritten& rw, std::unique_ptr<Cursor>& out) override;
  Result prepare_insert(const Rewritten& rw, std::unique_ptr<Inserter>& out) override;

  Result tables(const std::string& name, std::vector<std::string>& out) override {
    out.clear();
    std::string sql =
        "select table_name from information_schema.tables where table_schema = current_schema() "
        "and table_type = 'BASE TABLE'";
    Params p;
    if (!name.empty()) {
      sql += " and table_name = lower($1)";
      Cell c;
      c.text(name.data(), name.size());
      p.add(c);
    }
    sql += " order by 1";
    Res r = guarded(sql, &p);
    if (!r.ok()) return failure(r);
    for (int i = 0; i < PQntuples(r.r); ++i) out.emplace_back(PQgetvalue(r.r, i, 0));
    return Result::ok();
  }

  Markers markers() const override { return Markers::kDollar; }

  void interrupt() override {
    g_interrupted = 1;
    if (g_conn) {
      // A cancel request is what libpq allows from a signal handler.
      if (PGcancel* c = PQgetCancel(g_conn)) {
        char err[64];
        PQcancel(c, err, sizeof err);
        PQfreeCancel(c);
      }
    }
  }

  // A transaction for what follows, unless autocommit is on.
  Result begin() {
    // Calling this again inside a transaction does nothing, so each write can call it first.
    if (autocommit_ || in_tx_) return Result::ok();
    Result r = run("begin");
    if (r.status >= 0) in_tx_ = true;
    return r;
  }
  bool autocommit() const { return autocommit_; }

  // One statement with text parameters; inside a transaction in a savepoint of its own.
  Res guarded(const std::string& sql, Params* p) {
    // Once a statement fails, PostgreSQL refuses further work in the transaction until it is
    // rolled back, at least to a savepoint. Success releases the savepoint; failure rolls back to
    // it and then releases it, because the rollback leaves it in place. Outside a transaction the
    // statement stands alone and needs none.
    if (in_tx_) PQclear(PQexec(conn_, "savepoint zem_s"));
    const int n = p ? static_cast<int>(p->text.size()) : 0;
    // The null type array lets the server infer each parameter's type from the statement, and the
    // last 0 asks for results as text, the form that values() parses.
    Res r(PQexecParams(conn_, sql.c_str(), n, nullptr, p ? p->finish() : nullptr, nullptr, nullptr, 0));
    if (in_tx_) PQclear(PQexec(conn_, r.ok() ? "release savepoint zem_s" : "rollback to savepoint zem_s"));
    if (in_tx_ && !r.ok()) PQclear(PQexec(conn_, "release savepoint zem_s"));
    return r;
  }
  Result failure(const Res& r) const {
    const char* state = r.r ? PQresultErrorField(r.r, PG_DIAG_SQLSTATE) : nullptr;
    if (state && std::strcmp(state, "55P03") == 0) return Result::failed(kLockWaitMessage);  // lock_not_available
    return Result::failed(trimmed_error(r.r ? PQresultErrorMessage(r.r) : PQerrorMessage(conn_)));
  }
  Result run(const char* sql) {
    Res r(PQexec(conn_, sql));
    return r.ok() ? Result::ok() : failure(r);
  }
  // One counter serves all prefixes: the first select on a connection, if described once, takes
  // zem_d1 for that and zem_c2 for its cursor.
  std::string next_name(const char* prefix) { return prefix + std::to_string(++names_); }

  // The columns of a table (by its oid), from the catalogue, kept until the next statement
  // that may change them.
  const std::map<int, Attribute>* attributes(Oid table);
  // The declared type of an expression column.
  std::string type_name(Oid type, int mod);
  // The oid of a table named as in a statement; 0 when there is none.
  Oid table_oid(const std::string& name);
  std::string table_name(Oid table);

  PGconn* conn_ = nullptr;

 private:
  Result end_tx(const char* how) {
    if (!in_tx_) return Result::ok();
    // Cleared before the command runs, so that a failed commit does not leave later statements
    // taking savepoints in a transaction that has ended.
    in_tx_ = false;
    return run(how);
  }

  bool autocommit_ = false;
  bool in_tx_ = false;
  long names_ = 0;
  std::map<Oid, std::map<int, Attribute>> catalogue_;
  // The type modifier is part of the key because format_type writes the precision and scale from
  // it.
  std::map<std::pair<Oid, int>, std::string> types_;
};

// Null when the query fails; nothing is cached then, so the next call asks again. The pointer
// stays good while other tables are added, as map entries do not move, and until execute() clears
// the cache.
const std::map<int, Attribute>* Postgres::attributes(Oid table) {
  auto it = catalogue_.find(table);
  if (it != catalogue_.end()) return &it->second;
  Params p;
  Cell c;
  c.integer(static_cast<int64_t>(table));
  p.add(c);
  Res r = guarded(
      "select a.attnum, a.attname, a.attnotnull, t.typname, t.typtype, format_type(a.atttypid, a.atttypmod), "
      "format_type(t.typbasetype, t.typtypmod) from pg_attribute a join pg_type t on t.oid = a.atttypid "
      "where a.attrelid = $1 and a.attnum > 0 and not a.attisdropped",
      &p);
  if (!r.ok()) return nullptr;
  std::map<int, Attribute>& m = catalogue_[table];
  for (int i = 0; i < PQntuples(r.r); ++i) {
    Attribute a;
    a.name = PQgetvalue(r.r, i, 1);
    a.not_null = std::strcmp(PQgetvalue(r.r, i, 2), "t") == 0;
    // A domain named zoned over numeric(8,2) gives zoned(8,2), which declared_type() can tell from
    // a plain numeric.
    if (std::strcmp(PQgetvalue(r.r, i, 4), "d") == 0) {
      // A domain by its own name, with the precision and scale of its base type.
      const std::string base = PQgetvalue(r.r, i, 6);
      const size_t paren = base.find('(');
      a.type = std::string(PQgetvalue(r.r, i, 3)) + (paren == std::string::npos ? "" : base.substr(paren));
    } else {
      a.type = PQgetvalue(r.r, i, 5);
    }
    m[std::atoi(PQgetvalue(r.r, i, 0))] = a;
  }
  return &m;
}

std::string Postgres::type_name(Oid type, int mod) {
  auto key = std::make_pair(type, mod);
  auto it = types_.find(key);
  if (it != types_.end()) return it->second;
  Params p;
  Cell a, b;
  a.integer(static_cast<int64_t>(type));
  b.integer(mod);
  p.add(a);
  p.add(b);
  Res r = guarded("select format_type($1, $2)", &p);
  const std::string n = r.ok() && PQntuples(r.r) == 1 ? PQgetvalue(r.r, 0, 0) : "text";
  types_[key] = n;
  return n;
}

// to_regclass gives NULL for an unknown name instead of an error, so a missing table is not a
// failed statement. A failed query gives 0 too.
Oid Postgres::table_oid(const std::string& name) {
  Params p;
  Cell c;
  c.text(name.data(), name.size());
  p.add(c);
  Res r = guarded("select to_regclass($1)::oid", &p);
  if (!r.ok() || PQntuples(r.r) != 1 || PQgetisnull(r.r, 0, 0)) return 0;
  return static_cast<Oid>(std::strtoul(PQgetvalue(r.r, 0, 0), nullptr, 10));
}

// The text of a regclass is already quoted, and given its schema, where the search path calls for
// it. Callers therefore put it into statements as it stands, unlike column names, which pass
// through quoted().
std::string Postgres::table_name(Oid table) {
  Params p;
  Cell c;
  c.integer(static_cast<int64_t>(table));
  p.add(c);
  Res r = guarded("select $1::oid::regclass::text", &p);
  return r.ok() && PQntuples(r.r) == 1 ? PQgetvalue(r.r, 0, 0) : "";
}

Result Postgres::prepare(const Rewritten& rw, std::unique_ptr<Cursor>& out) {
  // The statement is described (not run) to learn its columns and parameters; a select of one
  // table is tried with the rows' ctid first.
  auto describe = [&](const std::string& sql, Res& d) {
    const std::string name = next_name("zem_d");
    if (in_tx_) PQclear(PQexec(conn_, "savepoint zem_s"));
    Res prep(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
    bool ok = prep.ok();
    if (ok) {
      d = Res(PQdescribePrepared(conn_, name.c_str()));
      ok = d.ok();
      PQclear(PQexec(conn_, ("deallocate " + name).c_str()));
    } else {
      d = std::move(prep);
    }
    if (in_tx_) PQclear(PQexec(conn_, ok ? "release savepoint zem_s" : "rollback to savepoint zem_s"));
    if (in_tx_ && !ok) PQclear(PQexec(conn_, "release savepoint zem_s"));
    return ok;
  };
  Res d;
  bool with_id = false;
  std::string sql = rw.sql;
  if (rw.one_table) {
    const size_t at = rw.sql.find_first_not_of(" \t\r\n");
    // Skips leading blanks and the six letters of "select", so that "select name from roads" asks
    // for ctid and name. A select that the server refuses in this form, such as one with an
    // aggregate, is described from its own text below and is not writable.
    const std::string with = "select ctid as zem_ctid, " + rw.sql.substr(at + 6);
    if (describe(with, d) && PQftable(d.r, 0) != InvalidOid) {
      with_id = true;
      // Every column must be a column of that table (an expression has no row to go back to).
      for (int i = 1; i < PQnfields(d.r); ++i)
        if (PQftable(d.r, i) != PQftable(d.r, 0)) with_id = false;
      if (with_id) sql = with;
    }
  }
  if (!with_id && !describe(rw.sql, d)) return failure(d);
  const Oid table = with_id ? PQftable(d.r, 0) : InvalidOid;
  auto c = std::make_unique<PgCursor>(*this, sql, next_name("zem_c"));
  c->with_id_ = with_id;
  if (with_id) c->table_ = table_name(table);
  const int first = with_id ? 1 : 0;
  for (int i = first; i < PQnfields(d.r); ++i) {
    ColumnType ct;
    ct.name = PQfname(d.r, i);
    std::string type;
    const Oid tab = PQftable(d.r, i);
    const int col = PQftablecol(d.r, i);
    const std::map<int, Attribute>* attrs = tab != InvalidOid ? attributes(tab) : nullptr;
    // System columns have numbers below 1 and are not in the map. Like expressions, they are typed
    // by oid and get no origin, which keeps them out of update and insert.
    if (attrs && attrs->count(col)) {
      const Attribute& a = attrs->at(col);
      type = a.type;
      ct.nullable = !a.not_null;
      if (with_id) ct.origin = a.name;
    } else {
      type = type_name(PQftype(d.r, i), PQfmod(d.r, i));
      ct.nullable = true;
    }
    if (!declared_type(type, ct.code, ct.width))
      return Result::failed("column " + ct.name + " has the type " + type + ", which a table channel cannot hold");
    c->money_.push_back(type == "money");
    c->bytea_.push_back(type == "bytea" || ct.code == kByteBlob);
    c->cols_.push_back(ct);
  }
  // Parameters are typed like the table's column of their name.
  const Oid ptable = rw.table.empty() ? InvalidOid : table_oid(rw.table);
  const std::map<int, Attribute>* pattrs = ptable != InvalidOid ? attributes(ptable) : nullptr;
  for (const std::string& p : rw.params) {
    ColumnType ct;
    ct.name = p;
    std::string type;
    // A parameter ?ROADID finds the column roadid by its lower-case form, and a column created
    // with quotes by its exact spelling. One that matches no column is taken as text here, while
    // prepare_insert() refuses it.
    std::string low = p;
    for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (pattrs)
      for (const auto& [n, a] : *pattrs)
        if (a.name == low || a.name == p) type = a.type;
    if (!declared_type(type, ct.code, ct.width)) return Result::failed("parameter ?" + p + " has the type " + type);
    ct.nullable = true;
    c->params_.push_back(ct);
  }
  // Rows are locked for update only inside a transaction (a cursor that outlives one cannot
  // hold locks).
  if (rw.for_update && with_id && !autocommit_) c->lock_rows(rw.table);
  out = std::move(c);
  return Result::ok();
}

Result Postgres::prepare_insert(const Rewritten& rw, std::unique_ptr<Inserter>& out) {
  const Oid table = table_oid(rw.table);
  const std::map<int, Attribute>* attrs = table != InvalidOid ? attributes(table) : nullptr;
  if (!attrs) return Result::failed("relation \"" + rw.table + "\" does not exist");
  auto ins = std::make_unique<PgInserter>(*this, rw);
  for (const std::string& p : rw.params) {
    std::string low = p;
    for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string type;
    for (const auto& [n, a] : *attrs)
      if (a.name == low || a.name == p) type = a.type;
    if (type.empty()) return Result::failed("The insert's parameter ?" + p + " names no column of " + rw.table);
    ColumnType ct;
    ct.name = p;
    if (!declared_type(type, ct.code, ct.width)) return Result::failed("parameter ?" + p + " has the type " + type);
    ct.nullable = true;
    ins->params_.push_back(ct);
  }
  out = std::move(ins);
  return Result::ok();
}

}  // namespace

// (PgCursor needs the full Postgres class above.)
namespace {

// Doubles a quote inside the name, so that a"b is written "a""b" and does not end early. Quoting
// also keeps the case, so the name must be spelled as in the catalogue, as origin is.
std::string quoted(const std::string& n) {
  std::string q = "\"";
  for (char c : n) {
    q.push_back(c);
    if (c == '"') q.push_back('"');
  }
  return q + "\"";
}

Result PgCursor::open(const std::vector<Cell>& params) {
  // Ends an earlier reading first, because the cursor's name is reused and a second declare under
  // it would fail.
  close();
  if (!hold_) {
    Result b = db_.begin();
    if (b.status < 0) return b;
  }
  Params p;
  for (const Cell& c : params) p.add(c);
  const std::string declare =
      "declare " + name_ + " no scroll cursor " + (hold_ ? "with hold " : "") + "for " + sql_;
  Res r = db_.guarded(declare, &p);
  if (!r.ok()) return db_.failure(r);
  declared_ = true;
  batch_ = Res();
  at_ = 0;
  return Result::ok();
}

Result PgCursor::next(std::vector<Cell>& row, Cell& id, bool& got) {
  got = false;
  if (!declared_) return Result::ok();
  // A result of 1200 rows takes fetches of 500, 500, 200 and 0 rows. The empty batch is kept and
  // marks the end, so further calls return without asking the server.
  if (!batch_.r || at_ >= PQntuples(batch_.r)) {
    if (batch_.r && PQntuples(batch_.r) == 0) return Result::ok();
    batch_ = db_.guarded("fetch forward 500 from " + name_, nullptr);
    at_ = 0;
    if (!batch_.ok()) {
      // The error text lives in batch_, so it is read before the batch is dropped.
      Result f = db_.failure(batch_);
      batch_ = Res();
      return f;
    }
    if (PQntuples(batch_.r) == 0) return Result::ok();
  }
  got = true;
  values(batch_.r, at_, with_id_ ? 1 : 0, row);
  if (with_id_) id.text(PQgetvalue(batch_.r, at_, 0), static_cast<size_t>(PQgetlength(batch_.r, at_, 0)));
  else id.null();
  ++at_;
  return Result::ok();
}

void PgCursor::values(const PGresult* r, int at, int first, std::vector<Cell>& row) const {
  row.resize(cols_.size());
  for (size_t j = 0; j < cols_.size(); ++j) {
    // With the identity in field 0, first is 1 and column 0 is read from field 1.
    const int f = static_cast<int>(j) + first;
    Cell& c = row[j];
    if (PQgetisnull(r, at, f)) {
      c.null();
      continue;
    }
    const char* v = PQgetvalue(r, at, f);
    const size_t n = static_cast<size_t>(PQgetlength(r, at, f));
    if (bytea_[j]) {
      std::string bytes;
      if (unhex(v, n, bytes)) c.bytes(bytes.data(), bytes.size());
      else c.text(v, n);
    } else if (money_[j]) {
      // "$1,234.56" or "-$1,234.56": the number without its currency and group marks.
      std::string s;
      // Keeps digits, the point and the minus sign: -$1,234.56 becomes -1234.56. This needs the C
      // monetary setting made in connect(), where the comma only groups digits.
      for (size_t k = 0; k < n; ++k)
        if (std::isdigit(static_cast<unsigned char>(v[k])) || v[k] == '.' || v[k] == '-') s.push_back(v[k]);
      c.real(std::strtod(s.c_str(), nullptr));
    } else {
      c.text(v, n);
    }
  }
}

Result PgCursor::row_of(const std::string& identity, std::vector<Cell>& row, Cell& id, bool& got) {
  got = false;
  if (!with_id_ || identity.empty()) return Result::failed("No row of table " + table_ + " is " + identity);
  // The select's own columns in their places (one without a table column, an expression or the
  // identity itself, as NULL).
  std::string names;
  // NULL stands in for a column without an origin, so that field j + 1 still belongs to column j
  // when values() reads the row.
  for (size_t j = 0; j < cols_.size(); ++j) names += (j ? ", " : "") + (cols_[j].origin.empty() ? "NULL" : quoted(cols_[j].origin));
  Params p;
  Cell key;
  key.text(identity.data(), identity.size());
  p.add(key);
  Res r = db_.guarded("select ctid, " + names + " from " + table_ + " where ctid = $1::tid", &p);
  if (!r.ok()) return db_.failure(r);
  // An identity that names no row is a success with got still false.
  if (PQntuples(r.r) != 1) return Result::ok();
  values(r.r, 0, 1, row);
  id.text(PQgetvalue(r.r, 0, 0), static_cast<size_t>(PQgetlength(r.r, 0, 0)));
  got = true;
  return Result::ok();
}

// For columns a, b and c with only b changed, the statement sets b to $1 and finds the row by ctid
// = $2. Columns past the end of changed count as unchanged.
Result PgCursor::update(Cell& id, const std::vector<Cell>& row, const std::vector<bool>& changed) {
  std::string sql = "update " + table_ + " set ";
  Params p;
  int n = 0;
  for (size_t j = 0; j < cols_.size(); ++j) {
    if (cols_[j].origin.empty() || j >= changed.size() || !changed[j]) continue;
    sql += (n ? ", " : "") + quoted(cols_[j].origin) + " = $" + std::to_string(n + 1);
    p.add(row[j]);
    ++n;
  }
  if (n == 0) return Result::ok();
  sql += " where ctid = $" + std::to_string(n + 1) + "::tid returning ctid";
  p.add(id);
  Result b = db_.begin();
  if (b.status < 0) return b;
  Res r = db_.guarded(sql, &p);
  if (!r.ok()) return db_.failure(r);
  // No row comes back when the identity no longer names one, as after another session has updated
  // or deleted it.
  if (PQntuples(r.r) != 1) return Result::failed("The row to be updated is no longer in table " + table_);
  // PostgreSQL stores an update as a new row version with its own ctid, and the caller needs that
  // one to reach the row again.
  id.text(PQgetvalue(r.r, 0, 0), static_cast<size_t>(PQgetlength(r.r, 0, 0)));
  return Result::ok();
}

Result PgCursor::remove(const Cell& id) {
  Params p;
  p.add(id);
  Result b = db_.begin();
  if (b.status < 0) return b;
  Res r = db_.guarded("delete from " + table_ + " where ctid = $1::tid", &p);
  if (!r.ok()) return db_.failure(r);
  // The count of deleted rows comes as text. Matching no row is a success for the server, so it is
  // turned into a failure here.
  if (std::strcmp(PQcmdTuples(r.r), "1") != 0) return Result::failed("The row to be deleted is no longer in table " + table_);
  return Result::ok();
}

Result PgCursor::insert(const std::vector<Cell>& row, Cell& id) {
  std::string names, marks;
  Params p;
  int n = 0;
  // Columns without an origin are left out, so the markers are numbered by n, not j, and stay in
  // step with the names and values.
  for (size_t j = 0; j < cols_.size(); ++j) {
    if (cols_[j].origin.empty()) continue;
    names += (n ? ", " : "") + quoted(cols_[j].origin);
    marks += (n ? ", $" : "$") + std::to_string(n + 1);
    p.add(row[j]);
    ++n;
  }
  Result b = db_.begin();
  if (b.status < 0) return b;
  Res r = db_.guarded("insert into " + table_ + " (" + names + ") values (" + marks + ") returning ctid", &p);
  if (!r.ok()) return db_.failure(r);
  id.text(PQgetvalue(r.r, 0, 0), static_cast<size_t>(PQgetlength(r.r, 0, 0)));
  return Result::ok();
}

void PgCursor::close() {
  batch_ = Res();
  // After an error in an open transaction the server refuses everything but a rollback or its end,
  // so no close is sent then. After disconnect() the connection is null and there is nothing to
  // close.
  if (declared_ && db_.conn_ && PQtransactionStatus(db_.conn_) != PQTRANS_INERROR)
    PQclear(PQexec(db_.conn_, ("close " + name_).c_str()));
  declared_ = false;
}

Result PgInserter::insert(const std::vector<std::vector<Cell>>& rows) {
  Result b = db_.begin();
  if (b.status < 0) return b;
  Params p;
  if (rw_.plain_values) {
    // One statement for the batch, its rows going in together or not at all; prepared once for
    // each batch size, so the server plans it once.
    auto it = prepared_.find(rows.size());
    if (it == prepared_.end()) {
      std::string cols;
      for (size_t i = 0; i < rw_.columns.size(); ++i) cols += (i ? "," : "") + rw_.columns[i];
      std::string sql = "insert into " + rw_.table + " (" + cols + ") values ";
      int n = 0;
      for (size_t k = 0; k < rows.size(); ++k) {
        // The markers count on across rows: two rows of three parameters give
        // ($1,$2,$3),($4,$5,$6).
        sql += k ? ",(" : "(";
        for (size_t i = 0; i < params_.size(); ++i) sql += (i ? ",$" : "$") + std::to_string(++n);
        sql += ")";
      }
      const std::string name = db_.next_name("zem_i");
      Res prep(PQprepare(db_.conn_, name.c_str(), sql.c_str(), 0, nullptr));
      if (!prep.ok()) return db_.failure(prep);
      it = prepared_.emplace(rows.size(), name).first;
    }
    // A row shorter than the parameters is filled up with NULL, so the number of values matches
    // the markers of the prepared statement.
    for (const std::vector<Cell>& row : rows)
      for (size_t i = 0; i < params_.size(); ++i) p.add(i < row.size() ? row[i] : Cell{});
    // Inside a transaction, a batch that fails to run is undone to this point and the earlier work
    // is kept.
    PQclear(PQexec(db_.conn_, "savepoint zem_b"));
    Res r(PQexecPrepared(db_.conn_, it->second.c_str(), static_cast<int>(p.text.size()), p.finish(), nullptr, nullptr, 0));
    PQclear(PQexec(db_.conn_, r.ok() ? "release savepoint zem_b" : "rollback to savepoint zem_b"));
    if (!r.ok()) PQclear(PQexec(db_.conn_, "release savepoint zem_b"));
    return r.ok() ? Result::ok() : db_.failure(r);
  }
  // Row by row inside one savepoint.
  PQclear(PQexec(db_.conn_, "savepoint zem_b"));
  for (size_t k = 0; k < rows.size(); ++k) {
    Params q;
    for (size_t i = 0; i < params_.size(); ++i) q.add(i < rows[k].size() ? rows[k][i] : Cell{});
    Res r(PQexecParams(db_.conn_, rw_.sql.c_str(), static_cast<int>(q.text.size()), nullptr, q.finish(), nullptr,
                       nullptr, 0));
    if (!r.ok()) {
      // The message is made before the rollback commands, as failure() may read the connection's
      // last error. Rows count from 1, so k = 0 is reported as Row 1.
      Result f = Result::failed("Row " + std::to_string(k + 1) + " of the batch: " + db_.failure(r).message);
      PQclear(PQexec(db_.conn_, "rollback to savepoint zem_b"));
      PQclear(PQexec(db_.conn_, "release savepoint zem_b"));
      return f;
    }
  }
  PQclear(PQexec(db_.conn_, "release savepoint zem_b"));
  return Result::ok();
}

}  // namespace

std::unique_ptr<Backend> make_postgres_backend() { return std::make_unique<Postgres>(); }

}  // namespace dbms
