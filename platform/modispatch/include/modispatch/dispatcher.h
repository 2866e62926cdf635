// modispatch: the dispatcher's requests: the calls of the served commands (procedures 100 to
// 103) and of clients (any other procedure: a request line), the deferred answers, and the
// record marking of ONC RPC over TCP.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace modispatch {

constexpr uint32_t kCheck = 100, kReply = 101, kRegister = 102, kDisconnect = 103;
// Texts exchanged: request lines and replies at most 1023 characters; pending requests at
// most 100; a record (all its fragments) at most 64 KiB.
constexpr size_t kTextMax = 1023, kPendingMax = 100, kRecordMax = 64 * 1024;

// Splits the bytes of one connection into records. feed() takes what arrived; next() gives a
// whole record when one is complete. A fragment that would make a record longer than the
// limit marks the stream as bad.
class RecordReader {
 public:
  void feed(const char* data, size_t n) { buffer_.append(data, n); }
  bool next(std::string& record);
  bool bad() const { return bad_; }

 private:
  std::string buffer_, record_;
  bool bad_ = false;
};
// One record as one last fragment.
std::string framed(const std::string& record);

// The dispatcher's state: connections by serial number, the requests in order of arrival.
// Procedures 100 to 103 are the served commands' own: 102 registers the calling connection
// (and its process) as a served command; 100, 101 and 103 are answered only on a registered
// connection or one of a registered process or of a process it started (a command the served
// shell runs takes the link along). Every other call is a client's request; the requests of one
// connection are served in the order they came, and one beyond the pending limit is refused,
// never dropped. A check (100) whose argument is the word 1 waits: it is answered (a single
// blank, never a request) at once when a request is there, else when one comes, when another
// call comes on its connection, or after 5 seconds, so a served command that watches its
// connection learns of a request at once and then takes it with a plain check.
class Dispatcher {
 public:
  // The process at the other end of a connection (0 when it cannot be told) and the parent of
  // a process (0 when none or not known); without them only the registering connection itself
  // serves.
  struct Processes {
    std::function<pid_t(uint64_t connection)> peer;
    std::function<pid_t(pid_t)> parent;
  };
  explicit Dispatcher(uint32_t program, Processes processes = {}, std::function<int64_t()> clock = {})
      : program_(program), processes_(std::move(processes)), clock_(std::move(clock)) {}

  // A connection opened (serial numbers are never used again) and closed.
  void opened(uint64_t connection);
  void closed(uint64_t connection);
  // One record of a connection: the records to send (possibly to other connections, whose
  // answers were deferred) are queued in the outputs. False when the connection must be
  // closed (not a call).
  bool call(uint64_t connection, const std::string& record);
  // Every pending request refused (SIGTERM, the last served command gone).
  void refuse_all();
  // Waiting checks older than the bound answered; run about every second.
  void expire_waits();
  static constexpr int64_t kWaitMs = 5000;
  // The records to send, by connection, taken out.
  std::map<uint64_t, std::string> take_outputs();
  // True once the last served command disconnected and no call is pending.
  bool finished() const { return registered_ == 0 && ever_registered_ && requests_.empty(); }
  size_t pending() const { return requests_.size(); }
  int32_t registered() const { return registered_; }

 private:
  struct Request {
    std::string id, line;
    uint64_t connection = 0;  // 0: its client gave it up; the reply goes nowhere
    uint32_t xid = 0;
    bool handed = false;
  };
  struct Wait {
    uint32_t xid = 0;
    int64_t since = 0;
  };
  void answer(uint64_t connection, const std::string& reply);
  void refuse(const Request& r);
  void give_up(uint64_t connection);
  // Whether a connection may call the served commands' procedures.
  bool serves(uint64_t connection);
  // The waiting check of a connection (or of all) answered with a single blank.
  void release_wait(uint64_t connection);
  void release_waits();
  int64_t now() const;

  uint32_t program_;
  Processes processes_;
  std::function<int64_t()> clock_;
  std::set<uint64_t> served_connections_;
  std::set<pid_t> served_processes_;
  std::map<uint64_t, Wait> waits_;
  int32_t registered_ = 0;
  bool ever_registered_ = false;
  uint64_t counter_ = 0;
  std::deque<Request> requests_;
  std::map<uint64_t, std::string> out_;
};

}  // namespace modispatch
