// The PostgreSQL back-end of the server programs (libpq). Selects are read through cursors of
// the server (so other statements can run between batches), in the binary form of their values
// where every column has a type read here, the next batch asked for while the last is used;
// the rows of a select of one table are known by their ctid. A table copy streams its batches
// into one COPY. Inside a transaction every statement runs in a savepoint of its own, so that a
// failed one leaves the transaction's other work as it was (as SQLite does).
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <signal.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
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
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
};

std::string trimmed_error(const char* e) {
  std::string s = e ? e : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  const size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  if (s.rfind("ERROR:  ", 0) == 0) s.erase(0, 8);
  return s;
}

std::string hex_bytes(const std::string& b) {
  static const char h[] = "0123456789abcdef";
  std::string s = "\\x";
  for (unsigned char c : b) {
    s.push_back(h[c >> 4]);
    s.push_back(h[c & 15]);
  }
  return s;
}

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

// How the values of a result column are read: the binary forms of the types read here, every
// other type as text (a cursor is read in binary only when all its columns are of these types).
enum class Form : uint8_t { kText, kMoneyText, kByteaText, kBool, kInt2, kInt4, kInt8, kFloat4, kFloat8, kDate,
                            kNumeric, kBytes, kMoney, kTid };

// The binary form of a type (by the oid the server reports; a domain reports its base type),
// kText for a type read only as text.
Form binary_form(Oid type) {
  switch (type) {
    case 16: return Form::kBool;
    case 21: return Form::kInt2;
    case 23: return Form::kInt4;
    case 20: return Form::kInt8;
    case 700: return Form::kFloat4;
    case 701: return Form::kFloat8;
    case 1082: return Form::kDate;
    case 1700: return Form::kNumeric;
    case 17: return Form::kBytes;
    case 790: return Form::kMoney;
    case 27: return Form::kTid;
    case 25: case 1043: case 1042: case 19: case 18: return Form::kText;  // texts are their bytes
    default: return Form::kText;
  }
}
bool has_binary_form(Oid type) {
  switch (type) {
    case 16: case 21: case 23: case 20: case 700: case 701: case 1082: case 1700: case 17: case 790: case 27:
    case 25: case 1043: case 1042: case 19: case 18:
      return true;
    default:
      return false;
  }
}

uint16_t be16(const char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return ntohs(v);
}
uint32_t be32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return ntohl(v);
}
uint64_t be64(const char* p) { return static_cast<uint64_t>(be32(p)) << 32 | be32(p + 4); }

// A date of the server (days from 2000-01-01) as its ISO text: "YYYY-MM-DD", " BC" after a
// year before the common era, "infinity" and "-infinity" for the ends.
void date_of_days(int32_t days, std::string& out) {
  if (days == std::numeric_limits<int32_t>::max()) return void(out = "infinity");
  if (days == std::numeric_limits<int32_t>::min()) return void(out = "-infinity");
  // The Julian day number to the Gregorian calendar (as the server reckons it).
  int64_t julian = static_cast<int64_t>(days) + 2451545 + 32044;
  const int64_t quad = julian / 146097;
  const int64_t extra = (julian - quad * 146097) * 4 + 3;
  julian += 60 + quad * 3 + extra / 146097;
  const int64_t quad2 = julian / 1461;
  julian -= quad2 * 1461;
  int64_t y = julian * 4 / 1461;
  julian = ((y != 0) ? ((julian + 305) % 365) : ((julian + 306) % 366)) + 123;
  y += quad2 * 4;
  int64_t year = y - 4800;
  const int64_t q = julian * 2141 / 65536;
  const int64_t day = julian - 7834 * q / 256;
  const int64_t month = (q + 10) % 12 + 1;
  const bool bc = year <= 0;
  if (bc) year = -(year - 1);
  // The gateway's own date text where the year has its four digits (no printf a value).
  if (year <= 9999 && date_text(static_cast<double>(year * 10000 + month * 100 + day) * (bc ? -1 : 1), out)) return;
  char b[48];
  const int n = std::snprintf(b, sizeof b, "%04lld-%02lld-%02lld%s", static_cast<long long>(year),
                              static_cast<long long>(month), static_cast<long long>(day), bc ? " BC" : "");
  out.assign(b, static_cast<size_t>(n));
}

// A numeric of the server in its binary form as the text the server writes for it: the
// digits, a point and exactly the scale's digits after it; "NaN", "Infinity", "-Infinity".
bool numeric_text(const char* p, size_t n, std::string& out) {
  if (n < 8) return false;
  const int ndigits = static_cast<int16_t>(be16(p));
  const int weight = static_cast<int16_t>(be16(p + 2));
  const uint16_t sign = be16(p + 4);
  const int dscale = be16(p + 6);
  if (ndigits < 0 || n < 8 + 2 * static_cast<size_t>(ndigits)) return false;
  if (sign == 0xC000) return out = "NaN", true;
  if (sign == 0xD000) return out = "Infinity", true;
  if (sign == 0xF000) return out = "-Infinity", true;
  auto digit = [&](int i) { return i >= 0 && i < ndigits ? static_cast<int>(be16(p + 8 + 2 * i)) : 0; };
  out.clear();
  if (sign == 0x4000) out.push_back('-');
  // The groups of four digits: group i stands for 10000^(weight - i).
  if (weight < 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i <= weight; ++i) {
      char g[8];
      const int len = std::snprintf(g, sizeof g, i == 0 ? "%d" : "%04d", digit(i));
      out.append(g, static_cast<size_t>(len));
    }
  }
  if (dscale > 0) {
    out.push_back('.');
    int written = 0;
    for (int i = weight + 1; written < dscale; ++i) {
      char g[8];
      std::snprintf(g, sizeof g, "%04d", digit(i));
      for (int k = 0; k < 4 && written < dscale; ++k, ++written) out.push_back(g[k]);
    }
  }
  return true;
}

// The shortest text that reads back as the same double: the value given, no more digits.
std::string real_text(double d) {
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, d);
  return std::string(b, r.ptr);
}

// Parameter values as libpq takes them (text; NULL as a null pointer).
struct Params {
  std::vector<std::string> text;
  std::vector<const char*> values;
  void add(const Cell& c) { add(CellRef::of(c)); }
  void add(const CellRef& c) {
    switch (c.kind) {
      case Cell::kNull: text.emplace_back(); break;
      case Cell::kInt: text.push_back(std::to_string(c.i)); break;
      case Cell::kReal: text.push_back(real_text(c.d)); break;
      case Cell::kText: text.emplace_back(c.p ? c.p : "", c.n); break;
      case Cell::kBytes: text.push_back(hex_bytes(std::string(c.p ? c.p : "", c.n))); break;
    }
    nulls.push_back(c.kind == Cell::kNull);
  }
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

// What a cursor or a copy leaves running on the connection between calls (a FETCH asked for
// ahead, a COPY that takes the batches of a table copy); it is ended, its result taken, before
// anything else is sent on the connection.
class Running {
 public:
  virtual ~Running() = default;
  virtual void finish() = 0;
};

// Rows asked for at a time.
constexpr int kFetchRows = 2000;

class PgCursor : public Cursor, public Running {
 public:
  PgCursor(Postgres& db, std::string sql, std::string name) : db_(db), sql_(std::move(sql)), name_(std::move(name)) {}
  ~PgCursor() override { close(); }
  const std::vector<ColumnType>& columns() const override { return cols_; }
  const std::vector<ColumnType>& parameters() const override { return params_; }
  bool writable() const override { return with_id_; }
  Result open(const std::vector<Cell>& params) override;
  Result next(std::vector<Cell>& row, Cell& id, bool& got) override;
  Result next_into(RowSink& sink, Cell& id, bool& got) override;
  Result update(Cell& id, const std::vector<Cell>& row, const std::vector<bool>& changed) override;
  Result remove(const Cell& id) override;
  Result insert(const std::vector<Cell>& row, Cell& id) override;
  std::string identity_name() const override { return with_id_ ? "ctid" : ""; }
  Result row_of(const std::string& identity, std::vector<Cell>& row, Cell& id, bool& got) override;
  void close() override;
  void finish() override;

  std::vector<ColumnType> cols_, params_;
  std::vector<bool> money_, bytea_;  // per column
  std::vector<Form> forms_;          // per result field (the identity first when there is one)
  bool binary_ = false;              // the rows are read in their binary form
  bool with_id_ = false;
  bool hold_ = true;
  std::string table_;  // the table written to, as the catalogue names it
  // Locks the rows read for update (of the table as the select names it): the cursor then
  // lives only in its transaction.
  void lock_rows(const std::string& table) {
    hold_ = false;
    sql_ += " for update of " + table;
  }

 private:
  // The value of field f of row `at` of a result, read as the field's form says (texts point
  // into the result, values made from it into the field's scratch).
  CellRef value(const PGresult* r, int at, int f, bool binary);
  // The values of row `at` of a result into a sink, column by column from field `first`.
  bool values(const PGresult* r, int at, int first, bool binary, RowSink& sink);
  // The next batch of rows: the one asked for ahead, or one asked for now.
  Result take_batch();
  // Asks for the batch after this one, to be read while this one is used.
  void ask_ahead();
  Postgres& db_;
  std::string sql_, name_;
  bool declared_ = false;
  Res batch_;
  bool batch_binary_ = false;
  int at_ = 0;
  bool last_batch_ = false;  // the batch held is the select's last
  // The batch asked for ahead: sent (in a savepoint of its own when `ahead_saved_`), or taken.
  bool ahead_sent_ = false, ahead_saved_ = false;
  Res ahead_;
  std::vector<std::string> scratch_;  // per field
};

class PgInserter : public Inserter, public Running {
 public:
  PgInserter(Postgres& db, Rewritten rw) : db_(db), rw_(std::move(rw)) {}
  ~PgInserter() override;
  const std::vector<ColumnType>& parameters() const override { return params_; }
  Result insert(RowSource& rows) override;
  void finish() override;
  std::vector<ColumnType> params_;

 private:
  // Row by row, for an insert whose values are not plain parameters.
  Result insert_rows(RowSource& rows);
  Postgres& db_;
  Rewritten rw_;
  std::string data_;  // the rows of a batch in the text form of COPY
};

class Postgres : public Backend {
 public:
  ~Postgres() override {
    settle();
    if (conn_) PQfinish(conn_);
    g_conn = nullptr;
  }

  Result connect(const std::vector<std::string>& args) override {
    if (args.empty() || args[0].empty()) return Result::failed("No connection string given (line 1 of the connect text)");
    conn_ = PQconnectdb(args[0].c_str());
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
    Res set(PQexec(conn_, settings.c_str()));
    if (!set.ok()) return failure(set);
    return Result::ok();
  }

  Result disconnect(bool commit) override {
    settle();
    Result r = Result::ok();
    if (commit && copy_failure_.status < 0) {
      // A table copy that failed is not committed.
      r = copy_failure_;
      commit = false;
    }
    copy_failure_ = Result::ok();
    Result end = in_tx_ ? run(commit ? "commit" : "rollback") : Result::ok();
    if (r.status >= 0) r = end;
    in_tx_ = false;
    PQfinish(conn_);
    conn_ = nullptr;
    g_conn = nullptr;
    return r;
  }

  Result commit() override {
    settle();
    if (copy_failure_.status < 0) {
      // The rows a table copy streamed did not all go in: nothing of the transaction is kept.
      Result f = copy_failure_;
      copy_failure_ = Result::ok();
      end_tx("rollback");
      return Result{f.status, "Nothing was committed: a batch of the table copy failed: " + f.message};
    }
    return end_tx("commit");
  }
  Result rollback() override {
    settle();
    copy_failure_ = Result::ok();
    return end_tx("rollback");
  }

  Result set_autocommit(bool on) override {
    Result r = on ? commit() : Result::ok();
    if (r.status >= 0) autocommit_ = on;
    return r;
  }

  Result execute(const std::string& sql) override {
    settle();
    Result b = begin();
    if (b.status < 0) return b;
    Res r = guarded(sql, nullptr);
    if (!r.ok()) return failure(r);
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
    if (autocommit_ || in_tx_) return Result::ok();
    Result r = run("begin");
    if (r.status >= 0) in_tx_ = true;
    return r;
  }
  bool autocommit() const { return autocommit_; }

  // One statement with text parameters; inside a transaction in a savepoint of its own. Its
  // rows in their binary form when `binary`.
  Res guarded(const std::string& sql, Params* p, bool binary = false) {
    settle();
    if (in_tx_) PQclear(PQexec(conn_, "savepoint zem_s"));
    const int n = p ? static_cast<int>(p->text.size()) : 0;
    Res r(PQexecParams(conn_, sql.c_str(), n, nullptr, p ? p->finish() : nullptr, nullptr, nullptr, binary ? 1 : 0));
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
    settle();
    Res r(PQexec(conn_, sql));
    return r.ok() ? Result::ok() : failure(r);
  }
  // Ends what runs on the connection (its outcome kept where it belongs).
  void settle() {
    if (Running* r = running_) {
      running_ = nullptr;
      r->finish();
    }
  }
  bool in_tx() const { return in_tx_; }

  // What runs on the connection between calls (none: nullptr).
  Running* running_ = nullptr;
  // How the last COPY of a table copy ended, when it failed: the answer to the next batch of a
  // copy, or to the commit (which then rolls back).
  Result copy_failure_;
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
    in_tx_ = false;
    return run(how);
  }

  bool autocommit_ = false;
  bool in_tx_ = false;
  long names_ = 0;
  std::map<Oid, std::map<int, Attribute>> catalogue_;
  std::map<std::pair<Oid, int>, std::string> types_;
};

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

Oid Postgres::table_oid(const std::string& name) {
  Params p;
  Cell c;
  c.text(name.data(), name.size());
  p.add(c);
  Res r = guarded("select to_regclass($1)::oid", &p);
  if (!r.ok() || PQntuples(r.r) != 1 || PQgetisnull(r.r, 0, 0)) return 0;
  return static_cast<Oid>(std::strtoul(PQgetvalue(r.r, 0, 0), nullptr, 10));
}

std::string Postgres::table_name(Oid table) {
  Params p;
  Cell c;
  c.integer(static_cast<int64_t>(table));
  p.add(c);
  Res r = guarded("select $1::oid::regclass::text", &p);
  return r.ok() && PQntuples(r.r) == 1 ? PQgetvalue(r.r, 0, 0) : "";
}

Result Postgres::prepare(const Rewritten& rw, std::unique_ptr<Cursor>& out) {
  settle();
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
  // The rows in their binary form when every field's type has one read here.
  c->binary_ = true;
  for (int i = 0; i < PQnfields(d.r); ++i) {
    c->forms_.push_back(binary_form(PQftype(d.r, i)));
    c->binary_ = c->binary_ && has_binary_form(PQftype(d.r, i));
  }
  // Parameters are typed like the table's column of their name.
  const Oid ptable = rw.table.empty() ? InvalidOid : table_oid(rw.table);
  const std::map<int, Attribute>* pattrs = ptable != InvalidOid ? attributes(ptable) : nullptr;
  for (const std::string& p : rw.params) {
    ColumnType ct;
    ct.name = p;
    std::string type;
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

std::string quoted(const std::string& n) {
  std::string q = "\"";
  for (char c : n) {
    q.push_back(c);
    if (c == '"') q.push_back('"');
  }
  return q + "\"";
}

Result PgCursor::open(const std::vector<Cell>& params) {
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
  last_batch_ = false;
  return Result::ok();
}

void PgCursor::ask_ahead() {
  db_.settle();
  // In a savepoint of its own inside a transaction, as every statement.
  ahead_saved_ = db_.in_tx();
  if (ahead_saved_) PQclear(PQexec(db_.conn_, "savepoint zem_s"));
  const std::string fetch = "fetch forward " + std::to_string(kFetchRows) + " from " + name_;
  if (PQsendQueryParams(db_.conn_, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, binary_ ? 1 : 0) != 1) {
    // Not sent: the batch is asked for when it is needed.
    if (ahead_saved_) PQclear(PQexec(db_.conn_, "release savepoint zem_s"));
    return;
  }
  ahead_sent_ = true;
  db_.running_ = this;
}

void PgCursor::finish() {
  // The batch asked for ahead: its result kept for the next batch.
  Res r(PQgetResult(db_.conn_));
  while (PGresult* more = PQgetResult(db_.conn_)) PQclear(more);
  if (ahead_saved_) {
    PQclear(PQexec(db_.conn_, r.ok() ? "release savepoint zem_s" : "rollback to savepoint zem_s"));
    if (!r.ok()) PQclear(PQexec(db_.conn_, "release savepoint zem_s"));
  }
  ahead_ = std::move(r);
  ahead_sent_ = false;
}

Result PgCursor::take_batch() {
  if (ahead_sent_ && db_.running_ == this) db_.settle();
  if (ahead_.r) {
    batch_ = std::move(ahead_);
    ahead_ = Res();
  } else {
    batch_ = db_.guarded("fetch forward " + std::to_string(kFetchRows) + " from " + name_, nullptr, binary_);
  }
  batch_binary_ = binary_;
  at_ = 0;
  if (!batch_.ok()) {
    Result f = db_.failure(batch_);
    batch_ = Res();
    return f;
  }
  last_batch_ = PQntuples(batch_.r) < kFetchRows;
  if (!last_batch_) ask_ahead();
  return Result::ok();
}

Result PgCursor::next_into(RowSink& sink, Cell& id, bool& got) {
  got = false;
  if (!declared_) return Result::ok();
  if (!batch_.r || at_ >= PQntuples(batch_.r)) {
    if (batch_.r && last_batch_) return Result::ok();
    Result r = take_batch();
    if (r.status < 0) return r;
    if (PQntuples(batch_.r) == 0) return Result::ok();
  }
  got = true;
  const bool ok = values(batch_.r, at_, with_id_ ? 1 : 0, batch_binary_, sink);
  if (with_id_) {
    const CellRef v = value(batch_.r, at_, 0, batch_binary_);
    id.text(v.p, v.n);
  } else {
    id.null();
  }
  ++at_;
  return ok ? Result::ok() : Result::failed(sink.why);
}

// The values of a row copied into cells.
struct Copying : RowSink {
  std::vector<Cell>& row;
  explicit Copying(std::vector<Cell>& r) : row(r) {}
  bool put(size_t j, const CellRef& v) override {
    Cell& c = row[j];
    c.kind = v.kind;
    c.i = v.i;
    c.d = v.d;
    c.s.assign(v.p ? v.p : "", v.n);
    return true;
  }
};

Result PgCursor::next(std::vector<Cell>& row, Cell& id, bool& got) {
  Copying cells(row);
  row.resize(cols_.size());
  return next_into(cells, id, got);
}

CellRef PgCursor::value(const PGresult* r, int at, int f, bool binary) {
  CellRef c;
  if (PQgetisnull(r, at, f)) return c;
  const char* v = PQgetvalue(r, at, f);
  const size_t n = static_cast<size_t>(PQgetlength(r, at, f));
  if (scratch_.size() <= static_cast<size_t>(f)) scratch_.resize(static_cast<size_t>(f) + 1);
  std::string& scratch = scratch_[static_cast<size_t>(f)];
  const size_t j = static_cast<size_t>(f - (with_id_ ? 1 : 0));
  auto text = [&](const char* p, size_t len) {
    c.kind = Cell::kText;
    c.p = p;
    c.n = len;
  };
  auto made = [&] { text(scratch.data(), scratch.size()); };
  if (!binary) {
    if (f >= (with_id_ ? 1 : 0) && bytea_[j]) {
      if (unhex(v, n, scratch)) {
        c.kind = Cell::kBytes;
        c.p = scratch.data();
        c.n = scratch.size();
      } else {
        text(v, n);
      }
    } else if (f >= (with_id_ ? 1 : 0) && money_[j]) {
      // "$1,234.56" or "-$1,234.56": the number without its currency and group marks.
      scratch.clear();
      for (size_t k = 0; k < n; ++k)
        if (std::isdigit(static_cast<unsigned char>(v[k])) || v[k] == '.' || v[k] == '-') scratch.push_back(v[k]);
      c.kind = Cell::kReal;
      c.d = std::strtod(scratch.c_str(), nullptr);
    } else {
      text(v, n);
    }
    return c;
  }
  // The binary forms: numbers as they are, dates and numerics as the text the server writes.
  switch (forms_[static_cast<size_t>(f)]) {
    case Form::kBool: c.kind = Cell::kInt, c.i = n >= 1 && v[0] != 0; break;
    case Form::kInt2: c.kind = Cell::kInt, c.i = static_cast<int16_t>(be16(v)); break;
    case Form::kInt4: c.kind = Cell::kInt, c.i = static_cast<int32_t>(be32(v)); break;
    case Form::kInt8: c.kind = Cell::kInt, c.i = static_cast<int64_t>(be64(v)); break;
    case Form::kFloat4: {
      // The value the server's shortest text of it names (as a text of it would read).
      const uint32_t bits = be32(v);
      float x;
      std::memcpy(&x, &bits, 4);
      c.kind = Cell::kReal;
      if (std::isnan(x)) {
        c.d = std::numeric_limits<double>::quiet_NaN();
      } else if (std::isinf(x)) {
        c.d = x;
      } else {
        char b[32];
        const auto e = std::to_chars(b, b + sizeof b, x);
        std::from_chars(b, e.ptr, c.d);
      }
      break;
    }
    case Form::kFloat8: {
      const uint64_t bits = be64(v);
      std::memcpy(&c.d, &bits, 8);
      if (std::isnan(c.d)) c.d = std::numeric_limits<double>::quiet_NaN();
      c.kind = Cell::kReal;
      break;
    }
    case Form::kDate:
      date_of_days(static_cast<int32_t>(be32(v)), scratch);
      made();
      break;
    case Form::kNumeric:
      if (!numeric_text(v, n, scratch)) scratch = "?";
      made();
      break;
    case Form::kBytes:
      c.kind = Cell::kBytes;
      c.p = v;
      c.n = n;
      break;
    case Form::kMoney:
      c.kind = Cell::kReal;
      c.d = static_cast<double>(static_cast<int64_t>(be64(v))) / 100.0;
      break;
    case Form::kTid: {
      // "(block,offset)", as the server writes it (every row of a select has one: no printf).
      char b[40];
      char* e = b;
      *e++ = '(';
      e = std::to_chars(e, b + sizeof b, be32(v)).ptr;
      *e++ = ',';
      e = std::to_chars(e, b + sizeof b, static_cast<unsigned>(be16(v + 4))).ptr;
      *e++ = ')';
      scratch.assign(b, static_cast<size_t>(e - b));
      made();
      break;
    }
    default: text(v, n);
  }
  return c;
}

bool PgCursor::values(const PGresult* r, int at, int first, bool binary, RowSink& sink) {
  for (size_t j = 0; j < cols_.size(); ++j)
    if (!sink.put(j, value(r, at, static_cast<int>(j) + first, binary))) return false;
  return true;
}

Result PgCursor::row_of(const std::string& identity, std::vector<Cell>& row, Cell& id, bool& got) {
  got = false;
  if (!with_id_ || identity.empty()) return Result::failed("No row of table " + table_ + " is " + identity);
  // The select's own columns in their places (one without a table column, an expression or the
  // identity itself, as NULL).
  std::string names;
  for (size_t j = 0; j < cols_.size(); ++j) names += (j ? ", " : "") + (cols_[j].origin.empty() ? "NULL" : quoted(cols_[j].origin));
  Params p;
  Cell key;
  key.text(identity.data(), identity.size());
  p.add(key);
  Res r = db_.guarded("select ctid, " + names + " from " + table_ + " where ctid = $1::tid", &p);
  if (!r.ok()) return db_.failure(r);
  if (PQntuples(r.r) != 1) return Result::ok();
  Copying cells(row);
  row.resize(cols_.size());
  values(r.r, 0, 1, false, cells);
  id.text(PQgetvalue(r.r, 0, 0), static_cast<size_t>(PQgetlength(r.r, 0, 0)));
  got = true;
  return Result::ok();
}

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
  if (PQntuples(r.r) != 1) return Result::failed("The row to be updated is no longer in table " + table_);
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
  if (std::strcmp(PQcmdTuples(r.r), "1") != 0) return Result::failed("The row to be deleted is no longer in table " + table_);
  return Result::ok();
}

Result PgCursor::insert(const std::vector<Cell>& row, Cell& id) {
  std::string names, marks;
  Params p;
  int n = 0;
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
  if (db_.running_ == this) db_.settle();
  batch_ = Res();
  ahead_ = Res();
  if (declared_ && db_.conn_) {
    db_.settle();
    if (PQtransactionStatus(db_.conn_) != PQTRANS_INERROR) PQclear(PQexec(db_.conn_, ("close " + name_).c_str()));
  }
  declared_ = false;
}

PgInserter::~PgInserter() {
  if (db_.running_ == this) db_.settle();
}

namespace {

// A value in the text form of COPY: \N for NULL; backslash, tab, newline and return escaped.
void copy_text(const CellRef& v, std::string& out) {
  auto escaped = [&](const char* p, size_t n) {
    // The runs between the characters that need escaping go in whole.
    size_t from = 0;
    for (size_t k = 0; k < n; ++k) {
      const char ch = p[k];
      if (ch != '\\' && ch != '\t' && ch != '\n' && ch != '\r') continue;
      out.append(p + from, k - from);
      out += ch == '\\' ? "\\\\" : ch == '\t' ? "\\t" : ch == '\n' ? "\\n" : "\\r";
      from = k + 1;
    }
    out.append(p + from, n - from);
  };
  char b[32];
  switch (v.kind) {
    case Cell::kNull: out += "\\N"; break;
    case Cell::kInt: out.append(b, std::to_chars(b, b + sizeof b, v.i).ptr); break;
    case Cell::kReal: out.append(b, std::to_chars(b, b + sizeof b, v.d).ptr); break;
    case Cell::kText: escaped(v.p ? v.p : "", v.n); break;
    case Cell::kBytes: {
      // The bytes as the hex text of a bytea, its backslash escaped.
      static const char h[] = "0123456789abcdef";
      out += "\\\\x";
      for (size_t k = 0; k < v.n; ++k) {
        const unsigned char c = static_cast<unsigned char>(v.p[k]);
        out.push_back(h[c >> 4]);
        out.push_back(h[c & 15]);
      }
      break;
    }
  }
}

}  // namespace

Result PgInserter::insert(RowSource& rows) {
  if (!rw_.plain_values) return insert_rows(rows);
  // A batch of a COPY that failed since is the answer.
  if (db_.running_ != this) db_.settle();
  if (db_.copy_failure_.status < 0) {
    Result f = db_.copy_failure_;
    db_.copy_failure_ = Result::ok();
    return f;
  }
  data_.clear();
  for (size_t k = 0; k < rows.rows(); ++k) {
    for (size_t i = 0; i < params_.size(); ++i) {
      CellRef v;
      if (!rows.value(k, i, v)) {
        db_.settle();
        db_.copy_failure_ = Result::ok();
        return Result::failed("Row " + std::to_string(k + 1) + " of the batch: " + rows.why);
      }
      if (i) data_.push_back('\t');
      copy_text(v, data_);
    }
    data_.push_back('\n');
  }
  if (db_.running_ != this) {
    // One COPY takes the batches of the copy until anything else is sent on the connection; in
    // a savepoint of its own inside a transaction.
    Result b = db_.begin();
    if (b.status < 0) return b;
    std::string cols;
    for (size_t i = 0; i < rw_.columns.size(); ++i) cols += (i ? "," : "") + rw_.columns[i];
    if (db_.in_tx()) PQclear(PQexec(db_.conn_, "savepoint zem_b"));
    Res r(PQexec(db_.conn_, ("copy " + rw_.table + " (" + cols + ") from stdin").c_str()));
    if (!r.r || PQresultStatus(r.r) != PGRES_COPY_IN) {
      Result f = db_.failure(r);
      if (db_.in_tx()) {
        PQclear(PQexec(db_.conn_, "rollback to savepoint zem_b"));
        PQclear(PQexec(db_.conn_, "release savepoint zem_b"));
      }
      return f;
    }
    db_.running_ = this;
  }
  if (PQputCopyData(db_.conn_, data_.data(), static_cast<int>(data_.size())) != 1) {
    db_.settle();
    Result f = db_.copy_failure_.status < 0 ? db_.copy_failure_ : Result::failed(trimmed_error(PQerrorMessage(db_.conn_)));
    db_.copy_failure_ = Result::ok();
    return f;
  }
  // Outside a transaction each batch is its own COPY, ended at once.
  if (!db_.in_tx()) {
    db_.settle();
    Result f = db_.copy_failure_;
    db_.copy_failure_ = Result::ok();
    return f;
  }
  return Result::ok();
}

void PgInserter::finish() {
  // The end of the COPY: its rows go in together or not at all.
  Result outcome = Result::ok();
  if (PQputCopyEnd(db_.conn_, nullptr) != 1) outcome = Result::failed(trimmed_error(PQerrorMessage(db_.conn_)));
  Res r(PQgetResult(db_.conn_));
  while (PGresult* more = PQgetResult(db_.conn_)) PQclear(more);
  if (outcome.status >= 0 && !r.ok()) outcome = db_.failure(r);
  if (db_.in_tx()) {
    PQclear(PQexec(db_.conn_, outcome.status >= 0 ? "release savepoint zem_b" : "rollback to savepoint zem_b"));
    if (outcome.status < 0) PQclear(PQexec(db_.conn_, "release savepoint zem_b"));
  }
  if (outcome.status < 0) db_.copy_failure_ = outcome;
}

Result PgInserter::insert_rows(RowSource& rows) {
  Result b = db_.begin();
  if (b.status < 0) return b;
  // Row by row inside one savepoint.
  PQclear(PQexec(db_.conn_, "savepoint zem_b"));
  for (size_t k = 0; k < rows.rows(); ++k) {
    Params q;
    for (size_t i = 0; i < params_.size(); ++i) {
      CellRef v;
      if (!rows.value(k, i, v)) {
        PQclear(PQexec(db_.conn_, "rollback to savepoint zem_b"));
        PQclear(PQexec(db_.conn_, "release savepoint zem_b"));
        return Result::failed("Row " + std::to_string(k + 1) + " of the batch: " + rows.why);
      }
      q.add(v);
    }
    Res r(PQexecParams(db_.conn_, rw_.sql.c_str(), static_cast<int>(q.text.size()), nullptr, q.finish(), nullptr,
                       nullptr, 0));
    if (!r.ok()) {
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
