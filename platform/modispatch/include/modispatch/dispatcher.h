// modispatch: the dispatcher's requests: the calls of the served commands (procedures 100 to
// 103) and of clients (any other procedure: a request line), the deferred answers, and the
// record marking of ONC RPC over TCP.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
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
class Dispatcher {
 public:
  explicit Dispatcher(uint32_t program) : program_(program) {}

  // A connection opened (serial numbers are never used again) and closed.
  void opened(uint64_t connection);
  void closed(uint64_t connection);
  // One record of a connection: the records to send (possibly to other connections, whose
  // answers were deferred) are queued in the outputs. False when the connection must be
  // closed (not a call).
  bool call(uint64_t connection, const std::string& record);
  // Every pending request refused (SIGTERM, the last served command gone).
  void refuse_all();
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
  void answer(uint64_t connection, const std::string& reply);
  void refuse(const Request& r);
  void give_up(uint64_t connection);

  uint32_t program_;
  int32_t registered_ = 0;
  bool ever_registered_ = false;
  uint64_t counter_ = 0;
  std::deque<Request> requests_;
  std::map<uint64_t, std::string> out_;
};

}  // namespace modispatch
