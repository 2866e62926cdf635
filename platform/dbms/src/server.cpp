// The request loop of the DBMS server programs: the session's area and semaphores, requests
// 0 to 2 (connect, disconnect, statements), the disconnect action, and the end with the session.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbgateway/area.h"
#include "dbms/server.h"
#include "os/process.h"
#include "os/sem.h"
#include "os/shm.h"

namespace dbms {

namespace {

// Set by the signal handler and polled by run(), also between the steps of a long pause.
volatile sig_atomic_t g_stop = 0;
// The handler has no access to the Server object, so it reaches the backend through this pointer.
// It does not own it; Server sets it and clears it.
Backend* g_backend = nullptr;

// Runs in signal context, so the backend's interrupt() may only do what is allowed there. The flag
// is set first, so that run() finds it once an interrupted call returns.
void on_stop(int) {
  g_stop = 1;
  if (g_backend) g_backend->interrupt();
}

// A signal ends the pause early, as the remaining time is not slept. 1500 ms becomes 1 s and
// 500000000 ns.
void pause_ms(int ms) {
  struct timespec t {ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);
}

void complain(const std::string& text) { std::fprintf(stderr, "dbms server: %s\n", text.c_str()); }

class Server {
 public:
  Server(int channel, int32_t key, std::unique_ptr<Backend> backend)
      : channel_(channel), key_(key), backend_(std::move(backend)) {
    g_backend = backend_.get();
  }
  ~Server() {
    // Cleared before backend_ is destroyed, which happens after this body; a signal in between
    // would otherwise call into a dying object.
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
  Result not_served();
  void reply(const Result& r, uint32_t serial, bool twice);
  bool session_gone() const;
  void release();

  int channel_;
  int32_t key_;
  std::unique_ptr<Backend> backend_;
  sem_t* sems_[csa::kSemaphores] = {};
  int shm_ = -1;
  uint8_t* view_ = nullptr;
  csa::Area area_;
  Faults faults_;
  // Counted from 1 and compared with the fault settings, which name the request they act on.
  int requests_ = 0;           // requests received so far
  bool connected_ = false;
  // Set by a statement and used later by the disconnect request; without such a statement the
  // pending work is not committed.
  bool commit_at_disconnect_ = false;
  bool bad_address_ = false;   // the fault setting asks for it on this request
  int32_t request_ = 0;
  // Requests 0 to 8; the ones a server does not serve answer so.
  std::array<Handler, 9> handlers_{&Server::connect,    &Server::disconnect, &Server::statement,
                                   &Server::not_served, &Server::not_served, &Server::not_served,
                                   &Server::not_served, &Server::not_served, &Server::not_served};
};

// Both numbers are in hexadecimal: key 4660 and index 3 give "/SEM_1234_3". The name has to match
// the one the session used, as open() only opens what exists.
std::string sem_name(int32_t key, int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "/SEM_%x_%x", static_cast<unsigned>(key), static_cast<unsigned>(i));
  return buf;
}

// On failure, whatever was opened so far stays in the members, and the destructor releases it.
bool Server::open() {
  for (int i = 0; i < csa::kSemaphores; ++i) {
    const std::string name = sem_name(key_, i);
    sems_[i] = os::sem_open_existing(name.c_str());
    if (!sems_[i]) {
      complain("cannot open the semaphore " + name + ": " + std::strerror(errno));
      return false;
    }
  }
  char name[32];
  std::snprintf(name, sizeof name, "/SHM_%x", static_cast<unsigned>(key_));
  shm_ = os::shm_open_existing(name, csa::kAreaSize);
  if (shm_ < 0 || !(view_ = static_cast<uint8_t*>(os::shm_map(shm_, csa::kAreaSize)))) {
    complain(std::string("cannot map the area ") + name + ": " + std::strerror(errno));
    return false;
  }
  area_ = csa::Area(view_, csa::kAreaSize);
  // Addresses this server leaves in the area are area offsets: its base is 0.
  area_.put_i32(csa::channel_record(channel_) + csa::kChannelBase, 0);
  faults_ = read_faults(std::getenv("ZEM_DBMS_FAULT"),
                        csa::read_channel(area_, channel_).request.name);
  return true;
}

// Works after a partial open() too, since each handle is tested before it is given back.
void Server::release() {
  if (view_) os::shm_unmap(view_, csa::kAreaSize);
  if (shm_ >= 0) os::fd_close(shm_);
  for (sem_t*& s : sems_)
    if (s) os::sem_close_handle(s);
  view_ = nullptr;
  shm_ = -1;
}

// The key is the process id of the session, which is this server's parent. Once the parent has
// died, getppid() names another process.
bool Server::session_gone() const { return ::getppid() != key_ || os::process_ended(key_) == os::kEnded; }

// The semaphore is raised last, so the client wakes to a complete reply. The serial is the
// request's own, which ties the reply to it.
void Server::reply(const Result& r, uint32_t serial, bool twice) {
  // The message goes through "%s" because it may hold percent signs, for instance from a
  // statement's text.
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

// Takes one request at a time: wait, dispatch, reply. It returns 0 after an orderly end and 3 when
// waiting fails.
int Server::run() {
  for (;;) {
    // The wait is limited to a second so that the end of the session is noticed even if no signal
    // arrives.
    const int w = os::sem_wait_ms(sems_[channel_], 1000);
    // Tested before the result of the wait, so a stop is not reported as a failed wait.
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
    // Code and serial are copied before the handler runs, so the reply carries the serial read
    // with this request.
    request_ = area_.i32(csa::kRequestCode);
    const uint32_t serial = area_.u32(csa::kRequestSerial);
    // Ends at once, with no reply and no destructors run.
    if (requests_ == faults_.exit_at) std::_Exit(0);
    // Up to 6 seconds, in steps of 100 ms so that a stop cuts it short; the request then goes
    // unanswered.
    if (requests_ == faults_.sleep_at)
      for (int i = 0; i < 60 && !g_stop; ++i) pause_ms(100);
    if (g_stop) break;
    bad_address_ = requests_ == faults_.badaddr_at;
    // The code comes from shared memory, so it is checked before it is used as an index: 0 to 8
    // pick a handler, while -1 or 9 gets a failed reply.
    const Result r = request_ >= 0 && request_ < static_cast<int32_t>(handlers_.size())
                         ? (this->*handlers_[static_cast<size_t>(request_)])()
                         : Result::failed("Request " + std::to_string(request_) + " is no request");
    reply(r, serial, requests_ == faults_.post2_at);
    // A disconnect that failed does not end the loop; the server goes on taking requests.
    if ((request_ == 1 && r.status >= 0) || (request_ == 0 && r.status < 0)) {
      // After a disconnect, or a connect that failed, the client stops the process: it marks
      // the channel free first, so the server ends only once its reply has been taken.
      const size_t state = csa::channel_record(channel_) + csa::kChannelState;
      // Waits 5 seconds at most, 500 times 10 ms, in case the channel is never marked free.
      for (int i = 0; i < 500 && area_.i32(state) == csa::kInUse; ++i) pause_ms(10);
      return 0;
    }
  }
  // The session has ended: what is pending is not committed.
  if (connected_) backend_->disconnect(false);
  return 0;
}

// The request text holds one argument per line. "a\n\nb\n" gives "a", an empty argument and "b";
// the final newline adds none. Empty text gives no arguments.
Result Server::connect() {
  if (connected_) return Result::failed("The server is connected already");
  const csa::ChannelRecord rec = csa::read_channel(area_, channel_);
  std::vector<std::string> args;
  const std::string& text = rec.request.text;
  for (size_t from = 0; from < text.size();) {
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    args.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  Result r = backend_->connect(args);
  // A status of 0 or more counts as success, here and in run().
  connected_ = r.status >= 0;
  return r;
}

// Succeeds without a connection. The flag is cleared before the backend is called, so run() does
// not disconnect a second time, whatever the result.
Result Server::disconnect() {
  if (!connected_) return Result::ok();
  connected_ = false;
  return backend_->disconnect(commit_at_disconnect_);
}

// Checks the table channel before touching it: the index must be in range, and the channel must be
// in use and given to this server. Only then is the text read and carried out.
Result Server::statement() {
  const int32_t t = area_.i32(csa::kTableIndex);
  if (t < 0 || t >= csa::kTableChannels) return Result::failed("Table channel " + std::to_string(t) + " does not exist");
  const size_t tc = csa::table_channel(t);
  if (area_.i32(tc + csa::kTcState) != csa::kInUse || area_.i32(tc + csa::kTcServer) != channel_)
    return Result::failed("Table channel " + std::to_string(t) + " is not given to this server");
  if (!connected_) return Result::failed("The server is not connected to a database");
  const Statement s = parse_statement(area_.text(tc + csa::kTcText, csa::kStatementRoom));
  // What the previous statement left is cleared before the new one runs, so a failure cannot leave
  // old columns looking like its result.
  area_.put_i32(tc + csa::kTcKind, 0);
  area_.put_i32(tc + csa::kTcUpdatable, 0);
  area_.put_i32(tc + csa::kTcColumns, 0);
  Result r;
  switch (s.kind) {
    case Statement::kCommit: r = backend_->commit(); break;
    case Statement::kRollback: r = backend_->rollback(); break;
    case Statement::kAutocommitOn: r = backend_->set_autocommit(true); break;
    case Statement::kAutocommitOff: r = backend_->set_autocommit(false); break;
    // The two disconnect verbs only record a choice; the transaction itself is ended by the
    // disconnect request.
    case Statement::kDisconnectCommit: commit_at_disconnect_ = true; break;
    case Statement::kDisconnectRollback: commit_at_disconnect_ = false; break;
    case Statement::kDropTable:
      r = s.text.empty() ? Result::failed("drop table: no table named") : backend_->execute("drop table " + s.text);
      break;
    case Statement::kSql: r = backend_->execute(s.text); break;
    case Statement::kBadVerb: r = Result::failed("Unknown server verb: [" + s.text + "]"); break;
  }
  if (bad_address_ && r.status >= 0) {
    // The fault setting: a statement with rows whose column block lies outside the channel.
    area_.put_i32(tc + csa::kTcKind, csa::kKindRows);
    area_.put_i32(tc + csa::kTcColumns, static_cast<int32_t>(csa::kReply));
  }
  return r;
}

Result Server::not_served() {
  return Result::failed("Request " + std::to_string(request_) + " is not served by this server");
}

// Accepts a decimal number only if it fills the whole text and lies within lo to hi: "3" passes,
// "3x" and "" do not. errno is cleared first because strtol() reports overflow through it and
// leaves it alone on success.
bool number(const char* text, long lo, long hi, long& v) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && v >= lo && v <= hi;
}

}  // namespace

// Exit values are 2 for wrong arguments, 3 when the server cannot start or cannot wait, and
// otherwise what run() returns.
int serve(int argc, char** argv, BackendFactory factory) {
  long channel = 0, key = 0;
  if (argc != 3 || !number(argv[1], 0, csa::kServerChannels - 1, channel) || !number(argv[2], 1, 0x7fffffffL, key)) {
    std::fprintf(stderr, "Usage: %s <server channel 0-4> <session key>\n(started by the session, not by hand)\n",
                 argc > 0 ? argv[0] : "server");
    return 2;
  }
  // The server ends with its session.
  struct sigaction sa {};
  // No SA_RESTART is set, so a blocking system call can return early on a signal and let the stop
  // flag be seen.
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // This has to follow the prctl() call: a parent that died before it sends no signal, but then
  // getppid() no longer matches the key.
  if (::getppid() != static_cast<pid_t>(key)) {
    complain("started by a process other than its session " + std::to_string(key));
    return 3;
  }
  Server server(static_cast<int>(channel), static_cast<int32_t>(key), factory());
  if (!server.open()) return 3;
  return server.run();
}

}  // namespace dbms
