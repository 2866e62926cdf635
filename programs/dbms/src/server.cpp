// The request loop of the DBMS server programs: the session's area and semaphores, requests
// 0 to 2 (connect, disconnect, statements), the disconnect action, and the end with the session.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbgateway/area.h"
#include "dbgateway/text.h"
#include "dbms/server.h"
#include "dbms/sqltext.h"
#include "rowbuf.h"
#include "os/process.h"
#include "os/sem.h"
#include "os/shm.h"

namespace dbms {

namespace {

volatile sig_atomic_t g_stop = 0;
Backend* g_backend = nullptr;

void on_stop(int) {
  g_stop = 1;
  if (g_backend) g_backend->interrupt();
}

void pause_ms(int ms) {
  struct timespec t {ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);
}

void complain(const std::string& text) { std::fprintf(stderr, "dbms server: %s\n", text.c_str()); }

// What the server keeps of one table channel: the statement prepared on it, its layout, and
// the identities of the rows in its row buffer.
struct TableState {
  std::unique_ptr<Cursor> cursor;
  std::unique_ptr<Inserter> inserter;
  Layout layout;
  std::vector<Cell> ids;        // per row of the buffer
  std::vector<bool> has_id;
  std::vector<Cell> ahead;      // a row read ahead of the buffer, to tell whether more follow
  Cell ahead_id;
  long ahead_number = 0;
  bool has_ahead = false;
  long rows_read = 0;           // rows of the select read so far (for the messages)
  // The column block's arrays as they were filled (or last written), at their offsets in the
  // area: a row written back writes the columns whose values the client changed, and only
  // those. Kept for the rows of a select that can be written back.
  std::vector<uint8_t> delivered;
  bool ended = false;           // the select's last row has been read
  // The next batch, read while the client works on this one (in the server's private copy of
  // the area): its row count and the identities of its rows.
  bool prefetched = false;
  int prefetched_count = 0;
  std::vector<Cell> prefetched_ids;
  Result pending_failure;       // a row that failed after others of its batch: the next fetch's answer
};

class Server {
 public:
  Server(int channel, int32_t key, std::unique_ptr<Backend> backend)
      : channel_(channel), key_(key), backend_(std::move(backend)) {
    g_backend = backend_.get();
  }
  ~Server() {
    g_backend = nullptr;
    release();
  }

  // Opens the semaphores and the area; false (with a message) when they cannot be used.
  bool open();
  // Serves until the disconnect request or the session's end; the exit value.
  int run();

 private:
  using Handler = Result (Server::*)();
  Result connect();
  Result disconnect();
  Result statement();
  Result fetch();
  Result update();
  Result insert();
  Result remove();
  Result close();
  Result blank_row();
  // The table channel of the request when it is given to this server, else a failure.
  bool own_table(int32_t& t, Result& failure) const;
  Result select(int32_t t, const std::string& sql);
  Result list_tables(int32_t t, const std::string& name);
  Result kelvarn(const std::string& table);
  // The rows [first, first + count) of a block named by the request's fields.
  bool rows_of(const Block& b, size_t first_at, size_t count_at, int& first, int& count, Result& failure) const;
  // One row of a block as cells (blobs read from their files); with `only`, the columns it
  // marks (the others are left NULL).
  bool row_cells(const Block& b, int row, std::vector<Cell>& cells, Result& failure,
                 const std::vector<bool>* only = nullptr) const;
  // The columns of row `row` of a select's buffer whose values differ from those delivered.
  std::vector<bool> changed_columns(const TableState& ts, int row) const;
  // The row's values as they are now become those delivered.
  void mark_delivered(TableState& ts, int row) const;
  // Reads the next batch of table channel t into `target` (the area or the private copy):
  // its row count, the rows' identities in `ids`.
  Result fill_batch(int32_t t, const CsaArea& target, int& count, std::vector<Cell>& ids);
  // After the reply to a fetch that left more rows: the next batch read ahead.
  void read_ahead();
  // After the reply to request 5 of a table copy: its rows written.
  void insert_deferred();
  // A table copy's failure held for the commit: it is the answer, and nothing is committed.
  bool copy_failed(Result& r);
  void reply(const Result& r, uint32_t serial, bool twice);
  bool session_gone() const;
  void release();

  int channel_;
  int32_t key_;
  std::unique_ptr<Backend> backend_;
  sem_t* sems_[csa::kSemaphores] = {};
  int shm_ = -1;
  uint8_t* view_ = nullptr;
  CsaArea area_;
  Faults faults_;
  int requests_ = 0;           // requests received so far
  bool connected_ = false;
  bool commit_at_disconnect_ = false;
  bool bad_address_ = false;   // the fault setting asks for it on this request
  int32_t request_ = 0;
  int received_[9] = {};       // requests of each code received
  int max_rows_ = 32767;       // rows of a row buffer or an insert batch at most (ZEM_DBMS_BATCH)
  int kelvarn_questions_ = 0;
  int32_t fetched_table_ = -1;           // the table channel of the last fetch, to read ahead
  std::vector<uint8_t> shadow_;          // the private copy of the area batches are read ahead into
  // A batch of a table copy taken by request 5 and written after the reply (a copy of the
  // area holding its arrays); a batch that failed then is the answer to the next request 5 of
  // a copy, or to the commit.
  struct Deferred {
    int32_t table = -1;
    int first = 0, count = 0;
  };
  Deferred deferred_;
  std::vector<uint8_t> batch_;
  Result copy_failure_;
  std::array<TableState, csa::kTableChannels> tables_;
  // Requests 0 to 8.
  std::array<Handler, 9> handlers_{&Server::connect, &Server::disconnect, &Server::statement,
                                   &Server::fetch,   &Server::update,     &Server::insert,
                                   &Server::remove,  &Server::close,      &Server::blank_row};
};

// Where a block's arrays begin (after its descriptors).
size_t arrays_at(const Block& b) { return b.data.empty() ? b.at : b.data[0]; }

bool Server::open() {
  // The objects' names: the session's tag from the setting it gave, the semaphores' tag from
  // the area's head.
  const char* tag = std::getenv(csa::kTagSetting);
  if (!tag || !csa::valid_tag(tag)) {
    complain(std::string("the setting ") + csa::kTagSetting + " does not name the session's area");
    return false;
  }
  const uint32_t uid = ::geteuid();
  const std::string name = csa::area_name(key_, uid, tag);
  shm_ = os::shm_open_existing(name.c_str(), csa::kAreaSize);
  if (shm_ < 0 || !(view_ = static_cast<uint8_t*>(os::shm_map(shm_, csa::kAreaSize)))) {
    complain("cannot map the area " + name + ": " + std::strerror(errno));
    return false;
  }
  const uint64_t sem_tag = CsaArea(view_, csa::kAreaSize).u64(csa::kSemaphoreTag);
  for (int i = 0; i < csa::kSemaphores; ++i) {
    const std::string sem = csa::semaphore_name(key_, uid, sem_tag, i);
    sems_[i] = sem_tag != 0 ? os::sem_open_existing(sem.c_str()) : nullptr;
    if (!sems_[i]) {
      complain("cannot open the semaphore " + sem + ": " + (sem_tag != 0 ? std::strerror(errno) : "not made yet"));
      return false;
    }
  }
  area_ = CsaArea(view_, csa::kAreaSize);
  // Addresses this server leaves in the area are area offsets: its base is 0.
  area_.put_i32(csa::channel_record(channel_) + csa::kChannelBase, 0);
  faults_ = read_faults(std::getenv("ZEM_DBMS_FAULT"),
                        csa::read_channel(area_, channel_).request.name);
  // A smaller batch than the table channel holds, for tests and for tuning; never a larger one.
  if (const char* b = std::getenv("ZEM_DBMS_BATCH")) {
    char* end = nullptr;
    const long v = std::strtol(b, &end, 10);
    if (*b && *end == '\0' && v >= 1 && v <= 32767) max_rows_ = static_cast<int>(v);
  }
  return true;
}

void Server::release() {
  if (view_) os::shm_unmap(view_, csa::kAreaSize);
  if (shm_ >= 0) os::fd_close(shm_);
  for (sem_t*& s : sems_)
    if (s) os::sem_close_handle(s);
  view_ = nullptr;
  shm_ = -1;
}

bool Server::session_gone() const { return ::getppid() != key_ || os::process_ended(key_) == os::kEnded; }

void Server::reply(const Result& r, uint32_t serial, bool twice) {
  CsaReply out = csa_reply(r.status, "%s", r.message.c_str());
  csa::write_reply(area_, out);
  area_.put_i32(csa::kReplySerial, static_cast<int32_t>(serial));
  os::sem_raise(sems_[csa::kReplySemaphore]);
  if (twice) {
    // A second, late announcement of the same reply, as a faulty server would make.
    pause_ms(200);
    ::sem_post(sems_[csa::kReplySemaphore]);
  }
}

int Server::run() {
  for (;;) {
    const int w = os::sem_wait_ms(sems_[channel_], 1000);
    if (g_stop) break;
    if (w == os::kTimedOut) {
      if (session_gone()) break;
      continue;
    }
    if (w != os::kSignalled) {
      complain(std::string("cannot wait for requests: ") + std::strerror(errno));
      return 3;
    }
    ++requests_;
    request_ = area_.i32(csa::kRequestCode);
    const uint32_t serial = area_.u32(csa::kRequestSerial);
    if (requests_ == faults_.exit_at) std::_Exit(0);
    if (requests_ == faults_.sleep_at)
      for (int i = 0; i < 60 && !g_stop; ++i) pause_ms(100);
    if (g_stop) break;
    bad_address_ = requests_ == faults_.badaddr_at;
    Result r;
    if (request_ < 0 || request_ >= static_cast<int32_t>(handlers_.size())) {
      r = Result::failed("Request " + std::to_string(request_) + " is no request");
    } else if (++received_[request_] == faults_.fail_at[request_]) {
      r = Result::failed("Request " + std::to_string(request_) + " failed: the fault setting asks for it (" +
                         std::to_string(received_[request_]) + ")");
    } else {
      r = (this->*handlers_[static_cast<size_t>(request_)])();
    }
    reply(r, serial, requests_ == faults_.post2_at);
    if (request_ == 3 && r.status == 101) read_ahead();
    if (deferred_.table >= 0) insert_deferred();
    // A second connect refused leaves the server serving its connection.
    if ((request_ == 1 && r.status >= 0) || (request_ == 0 && r.status < 0 && !connected_)) {
      // After a disconnect, or a connect that failed, the client stops the process: it marks
      // the channel free first, so the server ends only once its reply has been taken.
      const size_t state = csa::channel_record(channel_) + csa::kChannelState;
      for (int i = 0; i < 500 && area_.i32(state) == csa::kInUse; ++i) pause_ms(10);
      return 0;
    }
  }
  // The session has ended: what is pending is not committed.
  if (connected_) backend_->disconnect(false);
  return 0;
}

Result Server::connect() {
  if (connected_) return Result::failed("The server is connected already");
  const CsaChannel rec = csa::read_channel(area_, channel_);
  std::vector<std::string> args;
  const std::string& text = rec.request.text;
  for (size_t from = 0; from < text.size();) {
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    args.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  Result r = backend_->connect(args);
  connected_ = r.status >= 0;
  return r;
}

Result Server::disconnect() {
  if (!connected_) return Result::ok();
  connected_ = false;
  Result failed;
  if (copy_failed(failed)) {
    backend_->disconnect(false);
    return failed;
  }
  return backend_->disconnect(commit_at_disconnect_);
}

bool Server::own_table(int32_t& t, Result& failure) const {
  t = area_.i32(csa::kTableIndex);
  if (t < 0 || t >= csa::kTableChannels) {
    failure = Result::failed("Table channel " + std::to_string(t) + " does not exist");
    return false;
  }
  const size_t tc = csa::table_channel(t);
  if (area_.i32(tc + csa::kTcState) != csa::kInUse || area_.i32(tc + csa::kTcServer) != channel_) {
    failure = Result::failed("Table channel " + std::to_string(t) + " is not given to this server");
    return false;
  }
  if (!connected_) {
    failure = Result::failed("The server is not connected to a database");
    return false;
  }
  return true;
}

Result Server::statement() {
  int32_t t = 0;
  Result failure;
  if (!own_table(t, failure)) return failure;
  const size_t tc = csa::table_channel(t);
  tables_[static_cast<size_t>(t)] = TableState{};
  const Statement s = parse_statement(area_.text(tc + csa::kTcText, csa::kStatementRoom));
  area_.put_i32(tc + csa::kTcKind, 0);
  area_.put_i32(tc + csa::kTcUpdatable, 0);
  for (size_t off : {csa::kTcColumns, csa::kTcParams, csa::kTcInsertParams, csa::kTcBlobs}) area_.put_i32(tc + off, 0);
  area_.put_i16(tc + csa::kTcInsertCapacity, 0);
  area_.put_i16(tc + csa::kTcRowCount, 0);
  area_.put_i16(tc + csa::kTcCurrentRow, 0);
  Result r;
  switch (s.kind) {
    case Statement::kCommit:
      if (!copy_failed(r)) r = backend_->commit();
      break;
    case Statement::kRollback:
      copy_failure_ = Result::ok();
      r = backend_->rollback();
      break;
    case Statement::kAutocommitOn:
      if (!copy_failed(r)) r = backend_->set_autocommit(true);
      break;
    case Statement::kAutocommitOff: r = backend_->set_autocommit(false); break;
    case Statement::kDisconnectCommit: commit_at_disconnect_ = true; break;
    case Statement::kDisconnectRollback: commit_at_disconnect_ = false; break;
    case Statement::kDropTable:
      if (s.text.empty()) r = Result::failed("drop table: no table named");
      else if (!tbx_identifier(s.text.c_str())) r = Result::failed("drop table: not a table name: " + s.text);
      else r = backend_->execute("drop table " + s.text);
      break;
    case Statement::kTables: r = list_tables(t, s.text); break;
    case Statement::kKelvarn: r = kelvarn(s.text); break;
    case Statement::kRequests: {
      // The test verb: the requests received, and of each code 0 to 8.
      std::string m = "requests " + std::to_string(requests_) + " by code";
      for (int n : received_) m += " " + std::to_string(n);
      r = Result{0, m};
      break;
    }
    case Statement::kSql: {
      std::vector<Token> tokens;
      std::string why;
      if (!tokenize(s.text, tokens, why)) {
        r = Result::failed("The statement cannot be read: " + why);
        break;
      }
      const std::string first = tokens.empty() ? std::string() : tokens[0].text;
      bool has_params = false;
      for (const Token& k : tokens) has_params = has_params || k.kind == Token::kParameter;
      std::string body, storage;
      if (first == "select" || (first == "insert" && has_params)) {
        r = select(t, s.text);
      } else if (has_params) {
        // Parameters of a statement that is neither a select nor an insert have no values to take.
        area_.put_i32(tc + csa::kTcKind, 531);
      } else if (first == "create" && tokens.size() > 1 && tokens[1].text == "table") {
        if (!split_storage(s.text, body, storage)) body = s.text;
        r = backend_->create_table(body, storage);
      } else {
        r = backend_->execute(s.text);
      }
      break;
    }
    case Statement::kBadVerb: r = Result::failed("Unknown server verb: [" + s.text + "]"); break;
  }
  if (bad_address_ && r.status >= 0) {
    // The fault setting: a statement with rows whose column block lies outside the channel.
    area_.put_i32(tc + csa::kTcKind, csa::kKindRows);
    area_.put_i32(tc + csa::kTcColumns, static_cast<int32_t>(csa::kReply));
  }
  if (r.status < 0) tables_[static_cast<size_t>(t)] = TableState{};
  return r;
}

Result Server::select(int32_t t, const std::string& sql) {
  TableState& ts = tables_[static_cast<size_t>(t)];
  const size_t tc = csa::table_channel(t);
  Rewritten rw;
  std::string why;
  if (!rewrite(sql, backend_->markers(), rw, why)) return Result::failed("The statement cannot be read: " + why);
  Result r;
  if (rw.insert) {
    r = backend_->prepare_insert(rw, ts.inserter);
    if (r.status < 0) return r;
    if (!lay_out(area_, t, {}, ts.inserter->parameters(), true, max_rows_, ts.layout, why)) return Result::failed(why);
    area_.put_i32(tc + csa::kTcKind, 511);
    return r;
  }
  r = backend_->prepare(rw, ts.cursor);
  if (r.status < 0) return r;
  // The rows of a select of one table with blob columns carry their identity in an entry
  // beyond the columns: a client that kept a row's values (a record cache) gives it back to
  // have that row's blobs brought (request 8).
  bool blobs = false;
  for (const ColumnType& c : ts.cursor->columns()) blobs = blobs || c.code == kTextBlob || c.code == kByteBlob;
  ColumnType identity;
  identity.name = ts.cursor->identity_name();
  identity.code = kVarchar;
  identity.width = kIdentityWidth;
  const bool with_identity = blobs && ts.cursor->writable() && !identity.name.empty();
  if (!lay_out(area_, t, ts.cursor->columns(), with_identity ? &identity : nullptr, ts.cursor->parameters(), max_rows_,
               ts.layout, why))
    return Result::failed(why);
  ts.ids.assign(static_cast<size_t>(ts.layout.columns.rows), Cell{});
  ts.has_id.assign(ts.ids.size(), false);
  area_.put_i32(tc + csa::kTcKind, rw.params.empty() ? csa::kKindRows : 501);
  area_.put_i32(tc + csa::kTcUpdatable, ts.cursor->writable() ? 1 : 0);
  return r;
}

// A select of a list of names: the answer of "table" and "table T".
class NameList : public Cursor {
 public:
  explicit NameList(std::vector<std::string> names) : names_(std::move(names)) {
    size_t w = 1;
    for (const std::string& n : names_) w = std::max(w, n.size());
    ColumnType c;
    c.name = "table_name";
    c.code = kChar;
    c.width = static_cast<int16_t>(std::min<size_t>(w, 255) + 1);
    c.nullable = false;
    cols_.push_back(c);
  }
  const std::vector<ColumnType>& columns() const override { return cols_; }
  const std::vector<ColumnType>& parameters() const override { return params_; }
  bool writable() const override { return false; }
  Result open(const std::vector<Cell>&) override {
    at_ = 0;
    return Result::ok();
  }
  Result next(std::vector<Cell>& row, Cell& id, bool& got) override {
    got = at_ < names_.size();
    if (got) {
      row.resize(1);
      row[0].text(names_[at_].data(), names_[at_].size());
      id.null();
      ++at_;
    }
    return Result::ok();
  }
  Result update(Cell&, const std::vector<Cell>&, const std::vector<bool>&) override {
    return Result::failed("A list of tables cannot be written");
  }
  Result remove(const Cell&) override { return Result::failed("A list of tables cannot be written"); }
  Result insert(const std::vector<Cell>&, Cell&) override { return Result::failed("A list of tables cannot be written"); }
  void close() override {}

 private:
  std::vector<std::string> names_;
  std::vector<ColumnType> cols_, params_;
  size_t at_ = 0;
};

Result Server::list_tables(int32_t t, const std::string& name) {
  std::vector<std::string> names;
  if (!name.empty() && !tbx_identifier(name.c_str())) return Result::failed("table: not a table name: " + name);
  Result r = backend_->tables(name, names);
  if (r.status < 0) return r;
  TableState& ts = tables_[static_cast<size_t>(t)];
  ts.cursor = std::make_unique<NameList>(std::move(names));
  std::string why;
  if (!lay_out(area_, t, ts.cursor->columns(), {}, false, max_rows_, ts.layout, why)) return Result::failed(why);
  ts.ids.assign(static_cast<size_t>(ts.layout.columns.rows), Cell{});
  ts.has_id.assign(ts.ids.size(), false);
  area_.put_i32(csa::table_channel(t) + csa::kTcKind, csa::kKindRows);
  return Result::ok();
}

Result Server::kelvarn(const std::string& table) {
  // No table of this server is registered with the Kelvarn library manager; the fault setting
  // can make it answer that one is.
  ++kelvarn_questions_;
  if (kelvarn_questions_ == faults_.kelvarn_at) return Result{-7, table + " is a registered Kelvarn table"};
  return Result::ok();
}

bool Server::rows_of(const Block& b, size_t first_at, size_t count_at, int& first, int& count,
                     Result& failure) const {
  const size_t tc = csa::table_channel(area_.i32(csa::kTableIndex));
  first = area_.i16(tc + first_at);
  count = area_.i16(tc + count_at);
  if (b.at == 0 || first < 0 || count < 1 || first + count > b.rows) {
    failure = Result::failed("Rows " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
                             " are not rows of the buffer (" + std::to_string(b.rows) + " rows)");
    return false;
  }
  return true;
}

std::vector<bool> Server::changed_columns(const TableState& ts, int row) const {
  const Block& b = ts.layout.columns;
  std::vector<bool> changed(b.cols.size(), true);
  if (ts.delivered.size() != csa::kAreaSize) return changed;  // nothing delivered
  for (size_t j = 0; j < b.cols.size(); ++j) {
    const size_t el = b.element[j], at = b.data[j] + el * static_cast<size_t>(row);
    bool same = std::memcmp(area_.base() + at, ts.delivered.data() + at, el) == 0;
    if (same && b.nulls[j]) {
      const size_t n = b.nulls[j] + 2 * static_cast<size_t>(row);
      same = std::memcmp(area_.base() + n, ts.delivered.data() + n, 2) == 0;
    }
    // A value the client put over one that was not carried has its mark cleared.
    if (same && b.marks[j]) {
      const size_t m = b.marks[j] + static_cast<size_t>(row);
      same = area_.base()[m] == ts.delivered[m];
    }
    changed[j] = !same;
  }
  return changed;
}

void Server::mark_delivered(TableState& ts, int row) const {
  const Block& b = ts.layout.columns;
  if (ts.delivered.size() != csa::kAreaSize) return;
  for (size_t j = 0; j < b.cols.size(); ++j) {
    const size_t el = b.element[j], at = b.data[j] + el * static_cast<size_t>(row);
    std::memcpy(ts.delivered.data() + at, area_.base() + at, el);
    if (b.nulls[j]) {
      const size_t n = b.nulls[j] + 2 * static_cast<size_t>(row);
      std::memcpy(ts.delivered.data() + n, area_.base() + n, 2);
    }
    if (b.marks[j]) {
      const size_t m = b.marks[j] + static_cast<size_t>(row);
      ts.delivered[m] = area_.base()[m];
    }
  }
}

// The bytes of a blob given as the file that holds it; false with the failure.
bool blob_bytes(const std::string& path, const std::string& column, std::string& bytes, Result& failure) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) {
    failure = Result::failed("Cannot read the blob file " + path + " of column " + column + ": " + std::strerror(errno));
    return false;
  }
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) {
    failure = Result::failed("Cannot read the blob file " + path + " of column " + column);
    return false;
  }
  return true;
}

bool Server::row_cells(const Block& b, int row, std::vector<Cell>& cells, Result& failure,
                       const std::vector<bool>* only) const {
  cells.assign(b.cols.size(), Cell{});
  for (size_t j = 0; j < b.cols.size(); ++j) {
    if (only && !(*only)[j]) continue;
    std::string why;
    if (!get_cell(area_, b, j, row, cells[j], why)) {
      failure = Result::failed(why);
      return false;
    }
    const int16_t code = b.cols[j].code;
    if ((code == kTextBlob || code == kByteBlob) && cells[j].kind == Cell::kText) {
      // A blob is given as the file that holds it; no file is no value.
      if (cells[j].s.empty()) {
        cells[j].null();
        continue;
      }
      std::string bytes;
      if (!blob_bytes(cells[j].s, b.cols[j].name, bytes, failure)) return false;
      if (code == kTextBlob) cells[j].text(bytes.data(), bytes.size());
      else cells[j].bytes(bytes.data(), bytes.size());
    }
  }
  return true;
}

// Rows [first, first + count) of a block, read where they lie (blobs from their files).
class BlockRows : public RowSource {
 public:
  BlockRows(const CsaArea& a, const Block& b, int first, int count)
      : a_(a), b_(b), first_(first), count_(count), scratch_(b.cols.size()) {}
  size_t rows() const override { return static_cast<size_t>(count_); }
  bool value(size_t row, size_t j, CellRef& out) override {
    std::string& scratch = scratch_[j];
    if (!get_value(a_, b_, j, first_ + static_cast<int>(row), out, scratch, why)) return false;
    const int16_t code = b_.cols[j].code;
    if ((code == kTextBlob || code == kByteBlob) && out.kind == Cell::kText) {
      if (out.n == 0) {
        out = CellRef{};
        return true;
      }
      Result failure;
      if (!blob_bytes(std::string(out.p, out.n), b_.cols[j].name, scratch, failure)) {
        why = failure.message;
        return false;
      }
      out.kind = code == kTextBlob ? Cell::kText : Cell::kBytes;
      out.p = scratch.data();
      out.n = scratch.size();
    }
    return true;
  }

 private:
  const CsaArea& a_;
  const Block& b_;
  int first_, count_;
  std::vector<std::string> scratch_;  // per column
};

// Writes the values of one row into row `row` of a table channel's row buffer; a blob goes into
// a new file named by its column's locator, and the row holds the file's path.
class AreaSink : public RowSink {
 public:
  AreaSink(const CsaArea& a, const Layout& l, int row) : a_(a), l_(l), row_(row) {}
  bool put(size_t j, const CellRef& v) override {
    const Block& b = l_.columns;
    if (j >= b.cols.size()) return true;
    const int16_t code = b.cols[j].code;
    if ((code == kTextBlob || code == kByteBlob) && v.kind != Cell::kNull) {
      const std::string locator = blob_locator(a_, l_, j);
      CellRef path;
      path.kind = Cell::kText;
      std::string name_text;
      if (!locator.empty()) {
        int32_t ch = -1, st = 0;
        char name[1024], message[kBlobMessage];
        tbx_blob_create(locator.c_str(), 0, 1, ch, name, static_cast<size_t>(b.element[j]), st, message);
        if (st != 0) {
          why = std::string(message) + " (column " + b.cols[j].name + ")";
          return false;
        }
        int64_t moved = 0;
        std::string bytes(v.p ? v.p : "", v.n);
        blobxfC(ch, 0, 1, bytes.data(), static_cast<int64_t>(bytes.size()), moved, st, message);
        tbx_blob_close(ch);
        if (st != 0) {
          why = std::string(message) + ": " + name;
          return false;
        }
        name_text = name;
      }
      path.p = name_text.data();
      path.n = name_text.size();
      return put_value(a_, b, j, row_, path, why);
    }
    return put_value(a_, b, j, row_, v, why);
  }
  void at_row(int row) { row_ = row; }

 private:
  const CsaArea& a_;
  const Layout& l_;
  int row_;
};

Result Server::fill_batch(int32_t t, const CsaArea& target, int& count, std::vector<Cell>& ids) {
  TableState& ts = tables_[static_cast<size_t>(t)];
  const Block& b = ts.layout.columns;
  count = 0;
  AreaSink sink(target, ts.layout, 0);
  // A row that cannot be read ends its batch: the rows before it come now, its failure with the
  // next fetch.
  auto failed = [&](Result r) {
    if (count == 0) return r;
    ts.pending_failure = r;
    return Result::ok();
  };
  // A value that does not fit its column is refused, never changed: the message names the
  // column and the row of the result.
  auto refused = [](long number, const std::string& why) {
    return Result::failed("Row " + std::to_string(number) + " of the result: " + why);
  };
  while (count < b.rows && !ts.ended) {
    Cell id;
    bool got = true;
    sink.at_row(count);
    if (ts.has_ahead) {
      // The row read ahead at the end of the last batch comes first.
      ts.has_ahead = false;
      for (size_t j = 0; j < ts.ahead.size(); ++j)
        if (!sink.put(j, CellRef::of(ts.ahead[j]))) return failed(refused(ts.ahead_number, sink.why));
      id = ts.ahead_id;
    } else {
      sink.why.clear();
      Result r = ts.cursor->next_into(sink, id, got);
      if (got || r.status < 0) ++ts.rows_read;
      if (r.status < 0) return failed(sink.why.empty() ? r : refused(ts.rows_read, sink.why));
    }
    if (got && ts.layout.identity && !sink.put(ts.layout.column_count, CellRef::of(id)))
      return failed(refused(ts.rows_read, sink.why));
    if (!got) {
      ts.ended = true;
      break;
    }
    ids[static_cast<size_t>(count)] = id;
    ++count;
  }
  if (!ts.ended) {
    // One row ahead tells whether this batch is the last.
    bool got = false;
    Result r = ts.cursor->next(ts.ahead, ts.ahead_id, got);
    if (r.status < 0) return failed(r);
    ts.has_ahead = got;
    ts.ended = !got;
    if (got) ts.ahead_number = ++ts.rows_read;
  }
  return Result::ok();
}

Result Server::fetch() {
  int32_t t = 0;
  Result failure;
  if (!own_table(t, failure)) return failure;
  TableState& ts = tables_[static_cast<size_t>(t)];
  if (!ts.cursor) return Result::failed("Table channel " + std::to_string(t) + " holds no select");
  const size_t tc = csa::table_channel(t);
  const Block& b = ts.layout.columns;
  int count = 0;
  if (area_.i32(tc + csa::kTcFetch) == -1) {
    // From the start: the parameters' values from the parameter block.
    std::vector<Cell> params;
    if (ts.layout.params.at && !row_cells(ts.layout.params, 0, params, failure)) return failure;
    Result r = ts.cursor->open(params);
    if (r.status < 0) return r;
    ts.has_ahead = false;
    ts.ended = false;
    ts.prefetched = false;
    ts.pending_failure = Result::ok();
    ts.rows_read = 0;
  }
  if (!ts.prefetched && ts.pending_failure.status < 0) {
    Result r = ts.pending_failure;
    ts.pending_failure = Result::ok();
    return r;
  }
  const bool keep = ts.cursor->writable();
  const size_t arrays = arrays_at(b), end = ts.layout.columns_end;
  if (ts.prefetched) {
    // The batch read ahead: its arrays into the area (the descriptors before them are the
    // same); the copy it was read into is now the batch as delivered.
    std::memcpy(area_.base() + arrays, shadow_.data() + arrays, end - arrays);
    if (keep) ts.delivered.swap(shadow_);
    count = ts.prefetched_count;
    ts.ids.swap(ts.prefetched_ids);
    ts.prefetched = false;
  } else {
    Result r = fill_batch(t, area_, count, ts.ids);
    if (r.status < 0) return r;
    if (keep) {
      if (ts.delivered.size() != csa::kAreaSize) ts.delivered.assign(csa::kAreaSize, 0);
      std::memcpy(ts.delivered.data() + arrays, area_.base() + arrays, end - arrays);
    }
  }
  for (int k = 0; k < b.rows; ++k) ts.has_id[static_cast<size_t>(k)] = k < count && ts.ids[static_cast<size_t>(k)].kind != Cell::kNull;
  area_.put_i16(tc + csa::kTcRowCount, static_cast<int16_t>(bad_address_ ? 32767 : count));
  area_.put_i16(tc + csa::kTcCurrentRow, 0);
  fetched_table_ = t;
  const bool last = ts.ended && !ts.prefetched && ts.pending_failure.status >= 0;
  return Result{last ? 100 : 101, last ? "End of Selected set reached" : ""};
}

void Server::insert_deferred() {
  const Deferred d = deferred_;
  deferred_ = Deferred{};
  TableState& ts = tables_[static_cast<size_t>(d.table)];
  if (!ts.inserter) return;
  const CsaArea copy(batch_.data(), batch_.size());
  BlockRows rows(copy, ts.layout.insert, d.first, d.count);
  Result r = ts.inserter->insert(rows);
  if (r.status >= 0) return;
  // The copy fails whole: what it wrote in this transaction is undone at once.
  copy_failure_ = r;
  Result back = backend_->rollback();
  if (back.status < 0) copy_failure_.message += "; " + back.message;
}

bool Server::copy_failed(Result& r) {
  if (copy_failure_.status >= 0) return false;
  r = Result{copy_failure_.status, "Nothing was committed: a batch of the table copy failed: " + copy_failure_.message};
  copy_failure_ = Result::ok();
  return true;
}

void Server::read_ahead() {
  const int32_t t = fetched_table_;
  if (t < 0 || t >= csa::kTableChannels) return;
  TableState& ts = tables_[static_cast<size_t>(t)];
  // Blob columns make files as their rows are read: those rows are read only when asked for.
  if (!ts.cursor || ts.ended || ts.prefetched || ts.pending_failure.status < 0 || ts.layout.nblobs > 0 || bad_address_)
    return;
  // The next batch's values into the arrays of a copy of the area (every value of its rows is
  // written, so what the copy held before does not matter).
  if (shadow_.size() != csa::kAreaSize) shadow_.assign(csa::kAreaSize, 0);
  const CsaArea shadow(shadow_.data(), shadow_.size());
  ts.prefetched_ids.assign(ts.ids.size(), Cell{});
  int count = 0;
  Result r = fill_batch(t, shadow, count, ts.prefetched_ids);
  if (r.status < 0) {
    // The answer to the next fetch, when the rows are asked for.
    ts.pending_failure = r;
    return;
  }
  ts.prefetched_count = count;
  ts.prefetched = true;
}

Result Server::update() {
  int32_t t = 0;
  Result failure;
  if (!own_table(t, failure)) return failure;
  TableState& ts = tables_[static_cast<size_t>(t)];
  if (!ts.cursor || !ts.cursor->writable()) return Result::failed("The rows of table channel " + std::to_string(t) + " cannot be written");
  int first = 0, count = 0;
  if (!rows_of(ts.layout.columns, csa::kTcUpdateFirst, csa::kTcUpdateCount, first, count, failure)) return failure;
  std::vector<Cell> cells;
  for (int r = first; r < first + count; ++r) {
    if (!ts.has_id[static_cast<size_t>(r)]) return Result::failed("Row " + std::to_string(r) + " of the buffer is no row of the table");
    // Only what the client put is written: the other columns keep their values in the table,
    // whatever the row buffer could carry of them.
    const std::vector<bool> changed = changed_columns(ts, r);
    if (!row_cells(ts.layout.columns, r, cells, failure, &changed)) return failure;
    Result res = ts.cursor->update(ts.ids[static_cast<size_t>(r)], cells, changed);
    if (res.status < 0) return res;
    mark_delivered(ts, r);
  }
  return Result::ok();
}

Result Server::insert() {
  int32_t t = 0;
  Result failure;
  if (!own_table(t, failure)) return failure;
  TableState& ts = tables_[static_cast<size_t>(t)];
  int first = 0, count = 0;
  if (ts.inserter) {
    // A batch of the insert statement's parameter arrays, all or none. A batch before that
    // failed is the answer (the rows of the copy are then rolled back already).
    if (copy_failure_.status < 0) {
      Result f = copy_failure_;
      copy_failure_ = Result::ok();
      return f;
    }
    const Block& b = ts.layout.insert;
    if (!rows_of(b, csa::kTcInsertFirst, csa::kTcInsertCount, first, count, failure)) return failure;
    // The rows are taken into a copy of their arrays and written after the reply, while the
    // client collects the next batch.
    // Only the batch's rows of each column's values and NULL marks.
    if (batch_.size() != csa::kAreaSize) batch_.assign(csa::kAreaSize, 0);
    for (size_t j = 0; j < b.cols.size(); ++j) {
      const size_t el = b.element[j], at = b.data[j] + el * static_cast<size_t>(first);
      std::memcpy(batch_.data() + at, area_.base() + at, el * static_cast<size_t>(count));
      if (b.nulls[j]) {
        const size_t n = b.nulls[j] + 2 * static_cast<size_t>(first);
        std::memcpy(batch_.data() + n, area_.base() + n, 2 * static_cast<size_t>(count));
      }
    }
    deferred_ = Deferred{t, first, count};
    return Result::ok();
  }
  if (!ts.cursor || !ts.cursor->writable()) return Result::failed("No rows can be added through table channel " + std::to_string(t));
  if (!rows_of(ts.layout.columns, csa::kTcInsertFirst, csa::kTcInsertCount, first, count, failure)) return failure;
  std::vector<Cell> cells;
  for (int r = first; r < first + count; ++r) {
    if (!row_cells(ts.layout.columns, r, cells, failure)) return failure;
    Cell id;
    Result res = ts.cursor->insert(cells, id);
    if (res.status < 0) return res;
    ts.ids[static_cast<size_t>(r)] = id;
    ts.has_id[static_cast<size_t>(r)] = true;
    mark_delivered(ts, r);
  }
  return Result::ok();
}

Result Server::remove() {
  int32_t t = 0;
  Result failure;
  if (!own_table(t, failure)) return failure;
  TableState& ts = tables_[static_cast<size_t>(t)];
  if (!ts.cursor || !ts.cursor->writable()) return Result::failed("The rows of table channel " + std::to_string(t) + " cannot be deleted");
  int first = 0, count = 0;
  if (!rows_of(ts.layout.columns, csa::kTcDeleteFirst, csa::kTcDeleteCount, first, count, failure)) return failure;
  for (int r = first; r < first + count; ++r) {
    if (!ts.has_id[static_cast<size_t>(r)]) return Result::failed("Row " + std::to_string(r) + " of the buffer is no row of the table");
    Result res = ts.cursor->remove(ts.ids[static_cast<size_t>(r)]);
    if (res.status < 0) return res;
    ts.has_id[static_cast<size_t>(r)] = false;
  }
  return Result::ok();
}

Result Server::close() {
  int32_t t = 0;
  Result failure;
  if (!own_table(t, failure)) return failure;
  // The rows are no longer read; the statement stays prepared, to be read again from its start.
  TableState& ts = tables_[static_cast<size_t>(t)];
  if (ts.cursor) ts.cursor->close();
  ts.has_ahead = false;
  ts.ended = true;
  ts.prefetched = false;
  ts.pending_failure = Result::ok();
  std::fill(ts.has_id.begin(), ts.has_id.end(), false);
  return Result::ok();
}

Result Server::blank_row() {
  int32_t t = 0;
  Result failure;
  if (!own_table(t, failure)) return failure;
  TableState& ts = tables_[static_cast<size_t>(t)];
  const Block& b = ts.layout.columns;
  const int row = area_.i16(csa::table_channel(t) + csa::kTcCurrentRow);
  if (!ts.cursor || row < 0 || row >= b.rows) return Result::failed("Table channel " + std::to_string(t) + " has no row for an empty row");
  if (ts.layout.identity) {
    // A row that names its identity (read, or given back by the client): its blobs are brought
    // into new files of their columns' locators, the row's other values stay as they are.
    Cell named;
    std::string why;
    if (!get_cell(area_, b, ts.layout.column_count, row, named, why)) return Result::failed(why);
    if (named.kind == Cell::kText && !named.s.empty()) {
      std::vector<Cell> cells;
      Cell id;
      bool got = false;
      Result r = ts.cursor->row_of(named.s, cells, id, got);
      if (r.status < 0) return r;
      if (!got) return Result::failed("No row of the table has the identity " + named.s);
      AreaSink sink(area_, ts.layout, row);
      for (size_t j = 0; j < ts.layout.column_count; ++j) {
        if (b.cols[j].code != kTextBlob && b.cols[j].code != kByteBlob) continue;
        if (!sink.put(j, CellRef::of(cells[j]))) return Result::failed(sink.why);
      }
      ts.ids[static_cast<size_t>(row)] = id;
      ts.has_id[static_cast<size_t>(row)] = true;
      return Result::ok();
    }
  }
  Cell none;
  for (size_t j = 0; j < b.cols.size(); ++j) {
    std::string why;
    if (!put_cell(area_, b, j, row, none, why)) return Result::failed(why);
  }
  ts.has_id[static_cast<size_t>(row)] = false;
  return Result::ok();
}


bool number(const char* text, long lo, long hi, long& v) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && v >= lo && v <= hi;
}

}  // namespace

int serve(int argc, char** argv, BackendFactory factory) {
  long channel = 0, key = 0;
  if (argc != 3 || !number(argv[1], 0, csa::kServerChannels - 1, channel) || !number(argv[2], 1, 0x7fffffffL, key)) {
    std::fprintf(stderr, "Usage: %s <server channel 0-4> <session key>\n(started by the session, not by hand)\n",
                 argc > 0 ? argv[0] : "server");
    return 2;
  }
  // The server ends with its session.
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != static_cast<pid_t>(key)) {
    complain("started by a process other than its session " + std::to_string(key));
    return 3;
  }
  Server server(static_cast<int>(channel), static_cast<int32_t>(key), factory());
  if (!server.open()) return 3;
  return server.run();
}

}  // namespace dbms
