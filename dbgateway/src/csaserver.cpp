// The Csa layer's server processes: starting them (in the session, or through a call-back
// request from a command), calling them, watching them and stopping them.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "base/path.h"
#include "csa_state.h"
#include "dbgateway/client.h"
#include "dbgateway/text.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "os/process.h"

using namespace csa_impl;

namespace {

// How long a command waits for the session to answer its call-back, in one-second slices, each
// followed by a check that the session is still there.
constexpr int kCallbackSeconds = 60;
// The slices in which a call waits for its server's reply, each followed by a status check.
constexpr int kCallSeconds = 5;
// How long a stopped server may take to end before it is killed.
constexpr int kStopMilliseconds = 5000;

std::string record_name(const CsaArea& a, int c) {
  return a.text(csa::channel_record(c) + csa::kChannelRequest + csa::kRequestName, csa::kNameSize - 1);
}

// A program's full name (relative names against the current directory), empty when it has none.
std::string full_name(const std::string& path) {
  if (path.empty()) return {};
  Ftext<1024> full;
  ANAME(Fstr(path), full, -17);
  return full.str();
}

using base::is_file;

// Takes every reply still pending on semaphore 5: a late one must not answer the next request.
void drain_replies() {
  CsaBlock& b = state();
  while (CsaSemWait(b.sems, csa::kReplySemaphore, 0) == 0) {
  }
}

bool in_session() { return CsaIsSession() == 1; }

// A server channel number with a view of the area to read it in.
bool usable(int32_t channel) { return channel >= 0 && channel < csa::kServerChannels && CsaEnsureView(); }

// The session: starts the server of R on the first free channel.
CsaReply CsaSpawnServer(CsaConnectRequest r) {
  CsaBlock& b = state();
  char name[csa::kNameSize];
  std::snprintf(name, sizeof name, "%s", r.name.c_str());
  if (CsaFindServer(name) >= 0) return csa_reply(-5, "Server identifier already in use.");
  r.name = name;  // kept folded, so that any case finds it
  CsaArea a = CsaView();
  int c = 0;
  while (c < csa::kServerChannels && a.i32(csa::channel_record(c) + csa::kChannelState) != csa::kFree) ++c;
  if (c == csa::kServerChannels) return csa_reply(-9, "No free server channels.");
  const size_t rec = csa::channel_record(c);
  a.put_i32(rec + csa::kChannelState, csa::kInUse);
  a.put_i32(rec + csa::kChannelPid, 0);
  a.put_i32(rec + csa::kChannelBase, 0);
  csa::write_connect_request(a, rec + csa::kChannelRequest, r);
  pid_t pid = 0;
  const int rc = os::spawn(r.path, {r.path, std::to_string(c), std::to_string(b.key)}, pid);
  if (rc != 0) {
    // The channel is given back: a failed start must not use it up.
    a.put_i32(rec + csa::kChannelState, csa::kFree);
    return csa_reply(-8, "Failed to create server process.: posix_spawn %s: %s", r.path.c_str(), std::strerror(rc));
  }
  if (b.child[c] > 0) b.unreaped.push_back(b.child[c]);
  b.child[c] = pid;
  a.put_i32(rec + csa::kChannelPid, static_cast<int32_t>(pid));
  return csa_status(c);
}

// A command: asks the session to start the server of R and waits for its answer.
CsaReply CsaRequestServer(const CsaConnectRequest& r) {
  CsaBlock& b = state();
  CsaArea a = CsaView();
  drain_replies();
  const uint32_t serial = next_serial(a);
  a.put_i32(csa::kReplySerial, 0);
  csa::write_connect_request(a, csa::kCallbackRequest, r);
  a.put_i32(csa::kRequestCode, 0);
  a.put_i32(csa::kCallbackState, csa::kInUse);
  struct Done {
    CsaArea a;
    ~Done() { a.put_i32(csa::kCallbackState, csa::kFree); }
  } done{a};
  if (CsaSemRelease(b.sems, csa::kCallbackSemaphore) != 0)
    return os_reply(-5, "Call-back semaphore RELEASE failed in CsaConnect");
  for (int waited = 0;;) {
    const int32_t w = CsaSemWait(b.sems, csa::kReplySemaphore, 1);
    if (w < 0) return os_reply(-6, "Call-back semaphore ACQUIRE failed in CsaConnect");
    if (w == 0) {
      if (a.u32(csa::kReplySerial) == serial) return csa::read_reply(a);
      continue;  // a late reply to an earlier request
    }
    if (session_ended()) return csa_reply(-3, "Session %d terminated abnormally", b.key);
    if (++waited >= kCallbackSeconds)
      return csa_reply(-6, "Call-back semaphore ACQUIRE failed in CsaConnect: the session gave no answer in %d seconds",
                       kCallbackSeconds);
  }
}

}  // namespace

namespace csa_impl {

uint32_t next_serial(const CsaArea& a) {
  CsaBlock& b = state();
  if (b.serial == 0) {
    // Serials of different processes start apart.
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    b.serial = static_cast<uint32_t>(::getpid()) << 16 ^ static_cast<uint32_t>(t.tv_nsec);
  }
  if (++b.serial == 0) ++b.serial;
  a.put_i32(csa::kRequestSerial, static_cast<int32_t>(b.serial));
  return b.serial;
}

void reap_servers() {
  CsaBlock& b = state();
  CsaArea a = CsaView();
  for (int c = 0; c < csa::kServerChannels; ++c) {
    os::Ending e;
    if (b.child[c] <= 0 || os::child_wait(b.child[c], 0, e) != os::kEnded) continue;
    const size_t rec = csa::channel_record(c);
    if (a.valid() && a.i32(rec + csa::kChannelPid) == b.child[c]) a.put_i32(rec + csa::kChannelState, csa::kFree);
    b.child[c] = 0;
  }
  for (size_t i = 0; i < b.unreaped.size();) {
    os::Ending e;
    if (os::child_wait(b.unreaped[i], 0, e) == os::kRunning) ++i;
    else b.unreaped.erase(b.unreaped.begin() + static_cast<long>(i));
  }
}

bool session_ended() {
  CsaBlock& b = state();
  if (b.session_handle >= 0) return os::handle_wait(b.session_handle, 0) == os::kEnded;
  return b.key > 0 && os::process_ended(b.key) == os::kEnded;
}

}  // namespace csa_impl

CsaReply CsaStartServer(const CsaConnectRequest& request) {
  CsaBlock& b = state();
  const std::string full = full_name(request.path);
  if (!is_file(full)) return csa_reply(-1, "Server path name <%s> does not exist", request.path.c_str());
  if (full.size() >= csa::kPathSize)
    return csa_reply(-1, "Server path name <%s> is longer than %d characters", full.c_str(),
                     static_cast<int>(csa::kPathSize - 1));
  const bool session = in_session();
  if (b.key == 0)
    return csa_reply(-8, "Failed to create server process.: %s",
                     session ? "the session has not opened the gateway" : "the command runs outside a session");
  if (!session && session_ended()) return csa_reply(-3, "Session %d terminated abnormally", b.key);
  if (b.attached != csa::kInUse) {
    if (!CsaShmExists(b.key)) {
      CsaReply made = CsaConnect();
      if (made.status < 0) return made;
    } else if (CsaShmAttach() != 0) {
      return os_reply(-4, "Shared memory attach failed in CsaConnect");
    }
  }
  CsaConnectRequest r = request;
  r.path = full;
  return session ? CsaSpawnServer(r) : CsaRequestServer(r);
}

void CsaCheckForCallback() {
  CsaBlock& b = state();
  if (b.key == 0 || !in_session()) return;
  reap_servers();
  if (b.attached != csa::kInUse && (!CsaShmExists(b.key) || CsaShmAttach() != 0)) return;
  CsaArea a = CsaView();
  const int32_t w = CsaSemWait(b.sems, csa::kCallbackSemaphore, 0);
  if (w == 100) return;
  if (w < 0) {
    for (int c = 0; c < csa::kServerChannels; ++c)
      if (a.i32(csa::channel_record(c) + csa::kChannelState) == csa::kInUse) CsaServerStatus(c);
    fatalC("Server semaphore ACQUIRE failed in CsaCheckForCallback", -1);
  }
  const uint32_t serial = a.u32(csa::kRequestSerial);
  const int32_t event = a.i32(csa::kRequestCode);
  // A command asks for something: an event the session does not know is answered as a
  // failure of that request (the area is written by other processes; the shell goes on).
  CsaReply r = (event < 0 || event >= csa::kEvents || !b.handlers[event])
                   ? csa_reply(-1, "No such callback event")
                   : b.handlers[event]();
  csa::write_reply(a, r);
  a.put_i32(csa::kReplySerial, static_cast<int32_t>(serial));
  if (CsaSemRelease(b.sems, csa::kReplySemaphore) != 0) fatalC("Server semaphore RELEASE failed in CsaBranch", -1);
}

namespace {

CsaReply channel_freed(const CsaArea& a, int32_t channel) {
  if (a.i32(csa::channel_record(channel) + csa::kChannelState) != csa::kInUse)
    return csa_reply(-3, "Server %s terminated abnormally", record_name(a, channel).c_str());
  return csa_status(0);
}

}  // namespace

CsaReply CsaCall(int32_t channel, CsaRequestCode request) {
  CsaBlock& b = state();
  if (!usable(channel))
    return csa_reply(-1, "Server channel %d is not active", channel);
  CsaArea a = CsaView();
  if (a.i32(csa::channel_record(channel) + csa::kChannelState) != csa::kInUse)
    return csa_reply(-1, "Server channel %d is not active", channel);
  drain_replies();
  const uint32_t serial = next_serial(a);
  a.put_i32(csa::kReplySerial, 0);
  a.put_i32(csa::kRequestCode, request);
  if (CsaSemRelease(b.sems, channel) != 0) return os_reply(-1, "Server semaphore RELEASE failed in CsaCall");
  for (;;) {
    const int32_t w = CsaSemWait(b.sems, csa::kReplySemaphore, kCallSeconds);
    if (w < 0) return os_reply(-2, "Semaphore ACQUIRE failed in CsaCall");
    if (w == 100) {
      CsaReply s = CsaServerStatus(channel);
      if (s.status != 0) return s;
      if (!in_session() && session_ended()) return csa_reply(-3, "Session %d terminated abnormally", b.key);
      continue;
    }
    if (a.u32(csa::kReplySerial) != serial) continue;  // a late reply to an earlier request
    // The reply of this request came from the server: in a command the channel's state tells
    // whether the session has freed it since (its process was seen alive by the reply itself).
    CsaReply s = in_session() ? CsaServerStatus(channel) : channel_freed(a, channel);
    if (s.status < 0) return s;
    return csa::read_reply(a);
  }
}

CsaReply CsaServerStatus(int32_t channel) {
  CsaBlock& b = state();
  if (!usable(channel))
    return csa_reply(-1, "Server channel %d is not active", channel);
  CsaArea a = CsaView();
  const size_t rec = csa::channel_record(channel);
  const std::string name = record_name(a, channel);
  if (!in_session()) {
    if (a.i32(rec + csa::kChannelState) != csa::kInUse ||
        os::process_ended(static_cast<pid_t>(a.i32(rec + csa::kChannelPid))) == os::kEnded)
      return csa_reply(-3, "Server %s terminated abnormally", name.c_str());
    return csa_status(0);
  }
  const pid_t pid = b.child[channel];
  if (pid <= 0) return csa_reply(-3, "Could not get status of server %s, error code: %d", name.c_str(), ECHILD);
  os::Ending e;
  const int r = os::child_wait(pid, 0, e);
  if (r == os::kUnknown)
    return csa_reply(-3, "Could not get status of server %s, error code: %d (%s)", name.c_str(), errno,
                     std::strerror(errno));
  if (r == os::kRunning) return csa_status(0);
  b.child[channel] = 0;
  if (a.i32(rec + csa::kChannelPid) == pid) a.put_i32(rec + csa::kChannelState, csa::kFree);
  if (e.normal()) return csa_reply(-1, "Server %s, pid: %d terminated normally", name.c_str(), static_cast<int>(pid));
  return csa_reply(-3, "Server %s, pid: %d terminated abnormally", name.c_str(), static_cast<int>(pid));
}

CsaReply CsaStopServer(int32_t channel) {
  CsaBlock& b = state();
  if (!usable(channel))
    return csa_reply(-1, "Server channel %d is not active", channel);
  CsaArea a = CsaView();
  const size_t rec = csa::channel_record(channel);
  a.put_i32(rec + csa::kChannelState, csa::kFree);
  const std::string name = record_name(a, channel);
  if (in_session()) {
    const pid_t pid = b.child[channel];
    if (pid <= 0) return csa_status(0);  // already ended and reaped
    os::Ending e;
    int r = os::child_wait(pid, kStopMilliseconds, e);
    if (r == os::kUnknown)
      return csa_reply(-1, "Could not get status of server %s, error code: %d (%s)", name.c_str(), errno,
                       std::strerror(errno));
    if (r == os::kRunning) {
      if (os::process_kill(pid, SIGKILL) != 0)
        return csa_reply(-1, "Failed to terminate server.: kill %d: %s", static_cast<int>(pid), std::strerror(errno));
      os::child_wait(pid, kStopMilliseconds, e);
    }
    b.child[channel] = 0;
    return csa_status(0);
  }
  // A command: the process number comes from the area, so the process is stopped only when it
  // is a server of this session running the recorded program; the handle keeps naming that
  // process until it is closed.
  const pid_t pid = static_cast<pid_t>(a.i32(rec + csa::kChannelPid));
  const int h = os::process_handle(pid);
  if (h < 0) {
    if (errno == ESRCH) return csa_status(0);
    return csa_reply(-1, "Could not get status of server %s, error code: %d (%s)", name.c_str(), errno,
                     std::strerror(errno));
  }
  struct Close {
    int h;
    ~Close() { ::close(h); }
  } closer{h};
  int r = os::handle_wait(h, 0);
  if (r == os::kEnded) return csa_status(0);
  if (r == os::kUnknown)
    return csa_reply(-1, "Could not get status of server %s, error code: %d (%s)", name.c_str(), errno,
                     std::strerror(errno));
  const std::string recorded = os::real_path(a.text(rec + csa::kChannelRequest + csa::kRequestPath, csa::kPathSize - 1));
  if (os::process_parent(pid) != b.key || recorded.empty() || os::real_path(os::process_program(pid)) != recorded)
    return csa_reply(-1, "Failed to terminate server.: process %d is not a server of this session", static_cast<int>(pid));
  r = os::handle_wait(h, kStopMilliseconds);
  if (r == os::kRunning && os::handle_signal(h, SIGKILL) != 0)
    return csa_reply(-1, "Failed to terminate server.: kill %d: %s", static_cast<int>(pid), std::strerror(errno));
  return csa_status(0);
}
