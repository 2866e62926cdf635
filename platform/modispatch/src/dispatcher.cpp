// The dispatcher's calls: the served commands' procedures, clients' requests, deferred
// answers.
#include "modispatch/dispatcher.h"

#include <arpa/inet.h>
#include <rpc/rpc.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace modispatch {

namespace {

constexpr uint32_t kLastFragment = 0x80000000u;
constexpr size_t kNameMax = 255;

bool_t xdr_none(XDR*, void*) { return TRUE; }
bool_t xdr_text(XDR* x, char** s) { return xdr_string(x, s, kTextMax); }
bool_t xdr_name(XDR* x, char** s) { return xdr_string(x, s, kNameMax); }

// The encoded reply to call `xid`: accepted with the status, and on SUCCESS the result.
// A reply message encoded into at most `capacity` bytes; empty when it does not fit.
std::string encoded(rpc_msg& m, size_t capacity) {
  std::vector<char> buf(capacity);
  XDR x;
  xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
  std::string r;
  if (xdr_replymsg(&x, &m)) r.assign(buf.data(), xdr_getpos(&x));
  xdr_destroy(&x);
  return r;
}

std::string reply_record(uint32_t xid, accept_stat status, xdrproc_t proc, void* where) {
  rpc_msg m{};
  m.rm_xid = xid;
  m.rm_direction = REPLY;
  m.rm_reply.rp_stat = MSG_ACCEPTED;
  m.acpted_rply.ar_verf = _null_auth;
  m.acpted_rply.ar_stat = status;
  if (status == SUCCESS) {
    m.acpted_rply.ar_results.where = static_cast<caddr_t>(where);
    m.acpted_rply.ar_results.proc = proc;
  } else if (status == PROG_MISMATCH) {
    m.acpted_rply.ar_vers.low = 1;
    m.acpted_rply.ar_vers.high = 1;
  }
  return encoded(m, kTextMax + 256);
}

std::string void_reply(uint32_t xid) { return reply_record(xid, SUCCESS, reinterpret_cast<xdrproc_t>(xdr_none), nullptr); }

std::string text_reply(uint32_t xid, const std::string& text) {
  std::string copy = text;
  char* p = copy.data();
  return reply_record(xid, SUCCESS, reinterpret_cast<xdrproc_t>(xdr_text), &p);
}

std::string error_reply(uint32_t xid, accept_stat status) { return reply_record(xid, status, nullptr, nullptr); }

// A call denied: of an RPC version other than 2, or (`auth`) by a caller without the right to
// the procedure.
std::string denied_reply(uint32_t xid, bool auth = false) {
  rpc_msg m{};
  m.rm_xid = xid;
  m.rm_direction = REPLY;
  m.rm_reply.rp_stat = MSG_DENIED;
  if (auth) {
    m.rjcted_rply.rj_stat = AUTH_ERROR;
    m.rjcted_rply.rj_why = AUTH_TOOWEAK;
  } else {
    m.rjcted_rply.rj_stat = RPC_MISMATCH;
    m.rjcted_rply.rj_vers.low = 2;
    m.rjcted_rply.rj_vers.high = 2;
  }
  return encoded(m, 256);
}

// A string argument at the XDR stream's position; false when it does not decode.
bool string_argument(XDR& x, bool_t (*proc)(XDR*, char**), std::string& text) {
  char* s = nullptr;
  if (!proc(&x, &s)) {
    if (s) xdr_free(reinterpret_cast<xdrproc_t>(proc), reinterpret_cast<char*>(&s));
    return false;
  }
  text.assign(s ? s : "");
  xdr_free(reinterpret_cast<xdrproc_t>(proc), reinterpret_cast<char*>(&s));
  return true;
}

}  // namespace

bool RecordReader::next(std::string& record) {
  for (;;) {
    if (bad_ || buffer_.size() < 4) return false;
    uint32_t mark = 0;
    std::memcpy(&mark, buffer_.data(), 4);
    mark = ntohl(mark);
    const size_t length = mark & ~kLastFragment;
    if (record_.size() + length > kRecordMax) {
      bad_ = true;
      return false;
    }
    if (buffer_.size() < 4 + length) return false;
    record_.append(buffer_, 4, length);
    buffer_.erase(0, 4 + length);
    if (mark & kLastFragment) {
      record.swap(record_);
      record_.clear();
      return true;
    }
  }
}

std::string framed(const std::string& record) {
  const uint32_t mark = htonl(kLastFragment | static_cast<uint32_t>(record.size()));
  std::string out(reinterpret_cast<const char*>(&mark), 4);
  return out + record;
}

void Dispatcher::opened(uint64_t) {}

void Dispatcher::closed(uint64_t connection) {
  give_up(connection);
  waits_.erase(connection);
  served_connections_.erase(connection);
  out_.erase(connection);
}

int64_t Dispatcher::now() const {
  if (clock_) return clock_();
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool Dispatcher::serves(uint64_t connection) {
  if (served_connections_.count(connection)) return true;
  if (served_processes_.empty() || !processes_.peer) return false;
  // The process of the connection, or one of its ancestors, registered.
  pid_t p = processes_.peer(connection);
  for (int depth = 0; p > 1 && depth < 64; ++depth) {
    if (served_processes_.count(p)) return true;
    p = processes_.parent ? processes_.parent(p) : 0;
  }
  return false;
}

void Dispatcher::release_wait(uint64_t connection) {
  auto it = waits_.find(connection);
  if (it == waits_.end()) return;
  answer(connection, text_reply(it->second.xid, " "));
  waits_.erase(it);
}

void Dispatcher::release_waits() {
  for (const auto& [connection, wait] : waits_) answer(connection, text_reply(wait.xid, " "));
  waits_.clear();
}

void Dispatcher::expire_waits() {
  const int64_t t = now();
  for (auto it = waits_.begin(); it != waits_.end();) {
    if (t - it->second.since < kWaitMs) {
      ++it;
      continue;
    }
    answer(it->first, text_reply(it->second.xid, " "));
    it = waits_.erase(it);
  }
}

// A connection that ended: its requests not yet handed go, those being served will be
// answered to nobody.
void Dispatcher::give_up(uint64_t connection) {
  for (auto it = requests_.begin(); it != requests_.end();) {
    if (it->connection != connection) {
      ++it;
    } else if (!it->handed) {
      it = requests_.erase(it);
    } else {
      it->connection = 0;
      ++it;
    }
  }
}

void Dispatcher::answer(uint64_t connection, const std::string& reply) {
  if (connection != 0 && !reply.empty()) out_[connection] += framed(reply);
}

void Dispatcher::refuse(const Request& r) { answer(r.connection, error_reply(r.xid, SYSTEM_ERR)); }

void Dispatcher::refuse_all() {
  for (const Request& r : requests_) refuse(r);
  requests_.clear();
  release_waits();
}

std::map<uint64_t, std::string> Dispatcher::take_outputs() {
  std::map<uint64_t, std::string> out;
  out.swap(out_);
  return out;
}

bool Dispatcher::call(uint64_t connection, const std::string& record) {
  // A call of another RPC version is answered before the call's header is decoded (the
  // decoder takes version 2 only).
  if (record.size() >= 12) {
    uint32_t head[3];
    std::memcpy(head, record.data(), sizeof head);
    if (ntohl(head[1]) == CALL && ntohl(head[2]) != 2) {
      answer(connection, denied_reply(ntohl(head[0])));
      return true;
    }
  }
  XDR x;
  xdrmem_create(&x, const_cast<char*>(record.data()), static_cast<u_int>(record.size()), XDR_DECODE);
  char cred[MAX_AUTH_BYTES], verf[MAX_AUTH_BYTES];
  rpc_msg m{};
  m.rm_call.cb_cred.oa_base = cred;
  m.rm_call.cb_verf.oa_base = verf;
  struct Done {
    XDR& x;
    ~Done() { xdr_destroy(&x); }
  } done{x};
  if (!xdr_callmsg(&x, &m) || m.rm_direction != CALL) return false;
  const uint32_t xid = m.rm_xid;
  if (m.rm_call.cb_prog != program_) {
    answer(connection, error_reply(xid, PROG_UNAVAIL));
    return true;
  }
  if (m.rm_call.cb_vers != 1) {
    answer(connection, error_reply(xid, PROG_MISMATCH));
    return true;
  }
  const uint32_t proc = static_cast<uint32_t>(m.rm_call.cb_proc);
  // A check waiting on this connection is answered first: the connection's calls are answered
  // in the order they came.
  release_wait(connection);
  if ((proc == kCheck || proc == kReply || proc == kDisconnect) && !serves(connection)) {
    // Only a served command takes requests, replies to them or leaves.
    answer(connection, denied_reply(xid, true));
    return true;
  }
  std::string text;
  switch (proc) {
    case 0:
      answer(connection, void_reply(xid));
      return true;
    case kCheck: {
      // A waiting check only wakes its command (its answer is never read as a request): it is
      // answered at once when a request is there, else when one comes.
      u_int wait = 0;
      const bool waiting = xdr_u_int(&x, &wait) && wait == 1;
      for (Request& r : requests_) {
        if (r.handed) continue;
        if (waiting) {
          answer(connection, text_reply(xid, " "));
          return true;
        }
        r.handed = true;
        answer(connection, text_reply(xid, r.id + " " + r.line));
        return true;
      }
      if (waiting) {
        waits_[connection] = Wait{xid, now()};
        return true;
      }
      answer(connection, text_reply(xid, " "));
      return true;
    }
    case kReply: {
      if (!string_argument(x, xdr_text, text)) {
        answer(connection, error_reply(xid, GARBAGE_ARGS));
        return true;
      }
      // "<identifier> <reply>"; the identifier alone refuses the request.
      const size_t blank = text.find(' ');
      const std::string id = text.substr(0, blank);
      for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (!it->handed || it->id != id) continue;
        if (blank == std::string::npos) {
          refuse(*it);
        } else {
          answer(it->connection, text_reply(it->xid, text.substr(blank + 1)));
        }
        requests_.erase(it);
        break;
      }
      answer(connection, void_reply(xid));
      return true;
    }
    case kRegister:
      if (!string_argument(x, xdr_name, text)) {
        answer(connection, error_reply(xid, GARBAGE_ARGS));
        return true;
      }
      ++registered_;
      ever_registered_ = true;
      served_connections_.insert(connection);
      if (processes_.peer) {
        const pid_t p = processes_.peer(connection);
        if (p > 1) served_processes_.insert(p);
      }
      answer(connection, void_reply(xid));
      return true;
    case kDisconnect:
      if (registered_ > 0) --registered_;
      served_connections_.erase(connection);
      // Requests no served command will take are refused.
      if (registered_ == 0) {
        refuse_all();
        served_processes_.clear();
      }
      answer(connection, void_reply(xid));
      return true;
    default:
      break;
  }
  // A client's request: one command line for a served command.
  if (!string_argument(x, xdr_text, text) || text.find('\n') != std::string::npos ||
      text.find('\r') != std::string::npos) {
    answer(connection, error_reply(xid, GARBAGE_ARGS));
    return true;
  }
  Request r;
  r.id = "r" + std::to_string(++counter_);
  r.line = text;
  r.connection = connection;
  r.xid = xid;
  // The check's answer "<identifier> <line>" must fit as well; no served command is left;
  // too many requests wait.
  if (r.id.size() + 1 + r.line.size() > kTextMax) {
    answer(connection, error_reply(xid, GARBAGE_ARGS));
  } else if ((ever_registered_ && registered_ == 0) || requests_.size() >= kPendingMax) {
    answer(connection, error_reply(xid, SYSTEM_ERR));
  } else {
    requests_.push_back(std::move(r));
    // The served commands that wait learn of it.
    release_waits();
  }
  return true;
}

}  // namespace modispatch
