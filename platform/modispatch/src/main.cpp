// modispatch, the inter-application dispatcher: started by a command's [IACOPEN] with two
// descriptors on its command line (the authorisation path comes in on the first, the program
// number, or 1 on failure, goes out on the second), it registers a transient RPC program with
// rpcbind, listens on 127.0.0.1 only, serves only its own user and the users of the
// authorisation file, and passes clients' requests to the served commands.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modispatch/access.h"
#include "modispatch/dispatcher.h"

namespace {

using modispatch::Dispatcher;
using modispatch::RecordReader;

// Candidate program numbers run from 0x40000000 to 0x5fffffff. None of them is 0 or 1, so main can
// use 0 for "not registered yet" and the start answer can use 1 for failure.
constexpr uint32_t kFirstTransient = 0x40000000u, kTransientCount = 0x20000000u;
// kOutputMax bounds the unsent bytes of one connection: a client that leaves more than 262144
// bytes unread is dropped in deliver, so it cannot make the dispatcher's memory grow without end.
constexpr size_t kConnectionsMax = 256, kOutputMax = 256 * 1024, kAuthPathMax = 255;
constexpr int kFlushMs = 2000;

void say(const std::string& text) {
  std::fprintf(stderr, "modispatch: %s\n", text.c_str());
  std::fflush(stderr);
}

// The monotonic clock keeps flush's deadline right when the wall clock is set. 12 s and 345678901
// ns give 12345.
int64_t now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Accepts a whole hexadecimal number from 0 to 1024 that names an open descriptor: "1f" gives 31,
// while "", "1g" and "-1" are refused. The closing fcntl is the test that the descriptor is really
// open in this process.
bool read_fd_number(const char* text, int& fd) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 16);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 1024) return false;
  fd = static_cast<int>(v);
  return ::fcntl(fd, F_GETFD) >= 0;
}

// The start answer: the program number, or 1.
void answer_start(int fd, uint32_t number) {
  // The four bytes go out in the host's byte order, since both ends are on one machine. The loop
  // finishes a partial write, and the close afterwards gives the reader its end of file.
  const char* p = reinterpret_cast<const char*>(&number);
  size_t done = 0;
  while (done < sizeof number) {
    const ssize_t w = ::write(fd, p + done, sizeof number - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  ::close(fd);
}

// For failures after the command line is accepted: the starter waits for a number on the answer
// descriptor, so it must get the 1 before the process exits.
[[noreturn]] void fail_start(int answer, const std::string& why) {
  say(why);
  if (answer >= 0) answer_start(answer, 1);
  std::exit(1);
}

// The authorisation path, up to the end of the start descriptor.
bool read_auth_path(int fd, std::string& path) {
  // The two spare bytes let an overlong path be noticed: with at most 255 bytes held there is
  // always room for a further read, so a result of 0 can only mean the end of the input, not a
  // full buffer.
  char buf[kAuthPathMax + 2];
  size_t got = 0;
  for (;;) {
    const ssize_t r = ::read(fd, buf + got, sizeof buf - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<size_t>(r);
    if (got > kAuthPathMax) return false;
  }
  ::close(fd);
  path.assign(buf, got);
  // A path sent with its terminating zero is cut there; an empty input gives an empty path, which
  // main takes as "no authorisation file".
  const size_t nul = path.find('\0');
  if (nul != std::string::npos) path.resize(nul);
  return true;
}

struct Connection {
  int fd = -1;
  sockaddr_in peer{};
  pid_t process = -1;  // the process at the other end; -1 until asked
  RecordReader in;
  // Bytes not yet taken by the socket; while there are any, run also polls this connection for
  // POLLOUT.
  std::string out;
};

class Server {
 public:
  // The callback holds `this`, so a Server must stay at its address for as long as its dispatcher
  // lives. The listener stays main's to close.
  Server(int listener, sockaddr_in local, uint32_t program, std::set<uid_t> users)
      : listener_(listener),
        local_(local),
        program_(program),
        users_(std::move(users)),
        dispatcher_(program, Dispatcher::Processes{[this](uint64_t serial) { return peer_process(serial); },
                                                   &modispatch::parent_process}) {}

  // Runs until SIGTERM (or SIGINT, SIGHUP) or the last served command's end.
  void run(int signals) {
    for (;;) {
      std::vector<pollfd> p;
      p.push_back({signals, POLLIN, 0});
      p.push_back({listener_, POLLIN, 0});
      // Remembers which serial stands at which place in the poll list. The map may change during
      // the pass, so connections are looked up again by serial instead of being walked in step
      // with the list.
      std::vector<uint64_t> order;
      for (auto& [serial, c] : connections_) {
        p.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
        order.push_back(serial);
      }
      // The one-second limit lets expire_waits run even when no descriptor has anything to report.
      const int n = ::poll(p.data(), p.size(), 1000);
      if (n < 0) {
        if (errno == EINTR) continue;
        say(std::string("poll: ") + std::strerror(errno));
        return;
      }
      if (p[0].revents != 0) {
        signalfd_siginfo si{};
        if (::read(signals, &si, sizeof si) > 0) {
          say("stopped by signal " + std::to_string(si.ssi_signo));
          // The order matters: the dispatcher's last answers must be moved to the connections by
          // deliver before flush can send them.
          dispatcher_.refuse_all();
          deliver();
          flush(kFlushMs);
          return;
        }
      }
      if (p[1].revents & POLLIN) accept_one();
      // Entries 0 and 1 of the list are the signal descriptor and the listener, so connection i is
      // at i + 2. One accepted in this pass is not in `order` and waits for the next poll.
      for (size_t i = 0; i < order.size(); ++i) {
        auto it = connections_.find(order[i]);
        if (it == connections_.end()) continue;
        const short ev = p[i + 2].revents;
        // A hang-up or error also goes through receive, where recv picks up data still waiting or
        // reports the end.
        if (ev & (POLLIN | POLLHUP | POLLERR)) {
          if (!receive(it->first, it->second)) {
            drop(it->first);
            continue;
          }
        }
        if ((ev & POLLOUT) && !send_some(it->second)) drop(it->first);
      }
      dispatcher_.expire_waits();
      // Comes after expire_waits, so that answers made by an expired wait leave in this pass, and
      // before the finished() test, so that the last answers are in reach of flush.
      deliver();
      if (dispatcher_.finished()) {
        flush(kFlushMs);
        say("the last served command disconnected");
        return;
      }
    }
  }

 private:
  void accept_one() {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // The new socket must be non-blocking, because receive and send_some loop until the socket
    // would block.
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    uid_t uid = 0;
    if (len != sizeof peer || peer.sin_family != AF_INET || ntohl(peer.sin_addr.s_addr) != INADDR_LOOPBACK) {
      say("a connection that is not from 127.0.0.1 is refused");
      ::close(fd);
      return;
    }
    if (!modispatch::peer_uid(peer, local_, uid)) {
      say("a connection whose user cannot be found is refused");
      ::close(fd);
      return;
    }
    if (users_.count(uid) == 0) {
      say("a connection of user " + std::to_string(uid) + " is refused");
      ::close(fd);
      return;
    }
    if (connections_.size() >= kConnectionsMax) {
      say("a connection beyond " + std::to_string(kConnectionsMax) + " is refused");
      ::close(fd);
      return;
    }
    // Serials count up from 1 and are not used again, unlike descriptors, so a late answer for a
    // closed connection cannot reach a newer one.
    const uint64_t serial = ++serial_;
    connections_[serial].fd = fd;
    connections_[serial].peer = peer;
    dispatcher_.opened(serial);
  }

  // The process of a connection, found once when the dispatcher first asks.
  pid_t peer_process(uint64_t serial) {
    // An unknown serial gives 0. A result of 0 or more is kept for the connection's life, so later
    // questions cost no new search.
    auto it = connections_.find(serial);
    if (it == connections_.end()) return 0;
    if (it->second.process < 0) it->second.process = modispatch::peer_process(it->second.peer, local_);
    return it->second.process;
  }

  // Reads what arrived and runs its whole records; false when the connection is to end.
  bool receive(uint64_t serial, Connection& c) {
    char buf[16384];
    for (;;) {
      const ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (r <= 0) return false;
      c.in.feed(buf, static_cast<size_t>(r));
      // A short read means the socket is most likely empty. Should more have come meanwhile, the
      // next poll reports it again.
      if (static_cast<size_t>(r) < sizeof buf) break;
    }
    std::string record;
    while (c.in.next(record))
      if (!dispatcher_.call(serial, record)) return false;
    // A record the reader finds malformed ends the connection, but the whole records before it
    // have already been run.
    return !c.in.bad();
  }

  // True means the connection can stay, even with output left because the socket is full; false
  // means it must be dropped or its output given up.
  bool send_some(Connection& c) {
    while (!c.out.empty()) {
      const ssize_t w = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (w <= 0) return false;
      c.out.erase(0, static_cast<size_t>(w));
    }
    return true;
  }

  // The dispatcher's answers into the connections' output (sent when they can take it).
  void deliver() {
    for (auto& [serial, bytes] : dispatcher_.take_outputs()) {
      auto it = connections_.find(serial);
      if (it == connections_.end()) continue;
      it->second.out += bytes;
      // The limit is tested on old and new output together, before sending.
      if (it->second.out.size() > kOutputMax || !send_some(it->second)) drop(serial);
    }
  }

  // The serial is taken by value because callers pass the map's own key, which the erase destroys.
  // The entry goes before the dispatcher is told, so a process lookup made from closed() gets 0.
  void drop(uint64_t serial) {
    auto it = connections_.find(serial);
    if (it == connections_.end()) return;
    ::close(it->second.fd);
    connections_.erase(it);
    dispatcher_.closed(serial);
  }

  // Sends what is still to go, for at most `ms` milliseconds.
  void flush(int ms) {
    const int64_t until = now_ms() + ms;
    for (;;) {
      std::vector<pollfd> p;
      for (auto& [serial, c] : connections_)
        if (!c.out.empty()) p.push_back({c.fd, POLLOUT, 0});
      // The time left is worked out anew each round, so many small sends cannot stretch the total
      // beyond `ms`.
      const int64_t left = until - now_ms();
      if (p.empty() || left <= 0) return;
      if (::poll(p.data(), p.size(), static_cast<int>(left)) <= 0) return;
      // A failed connection loses its output but stays in the map: erasing it would upset this
      // loop, and keeping the bytes would have it polled again.
      for (auto& [serial, c] : connections_)
        if (!c.out.empty() && !send_some(c)) c.out.clear();
    }
  }

  int listener_;
  sockaddr_in local_;
  uint32_t program_;
  std::set<uid_t> users_;
  Dispatcher dispatcher_;
  std::map<uint64_t, Connection> connections_;
  uint64_t serial_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int in = -1, answer = -1;
  if (argc != 3 || !read_fd_number(argv[1], in) || !read_fd_number(argv[2], answer)) {
    std::fprintf(stderr,
                 "Usage: modispatch IN OUT\n"
                 "The dispatcher is started by [IACOPEN]: IN and OUT are descriptors (hexadecimal) of its start\n"
                 "block: the authorisation file's path comes in on IN, the program number goes out on OUT.\n");
    return 2;
  }
  ::fcntl(in, F_SETFD, FD_CLOEXEC);
  ::fcntl(answer, F_SETFD, FD_CLOEXEC);
  // The dispatcher ends with the command that started it.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent ended before prctl took effect, no death signal will come; a changed parent
  // number shows that case.
  if (::getppid() != parent) fail_start(answer, "the command that started the dispatcher has ended");

  std::string auth_path;
  if (!read_auth_path(in, auth_path)) fail_start(answer, "the authorisation file's path is longer than 255 characters");
  std::set<uid_t> users{::getuid()};
  if (!auth_path.empty()) {
    std::string error;
    if (!modispatch::read_auth_file(auth_path, users, error)) fail_start(answer, error);
  }

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  // The three signals are blocked first, since otherwise their default action would end the
  // process before run could read them and the program be unregistered.
  const int signals = ::signalfd(-1, &stop, SFD_CLOEXEC);
  ::signal(SIGPIPE, SIG_IGN);

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // The port is left 0, so the system picks a free one; getsockname then writes it into `local`,
  // which both the registration and the peer lookups need.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof local;
  if (signals < 0 || listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &len) != 0)
    fail_start(answer, std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));

  netconfig* tcp = getnetconfigent("tcp");
  if (!tcp) fail_start(answer, "no netconfig entry for tcp");
  netbuf address{sizeof local, sizeof local, &local};
  uint32_t program = 0;
  for (int attempt = 0; attempt < 64 && program == 0; ++attempt) {
    uint32_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<uint32_t>(::getpid()) * 2654435761u + attempt;
    // For example, r = 0x25000001 leaves 0x05000001 and gives 0x45000001. rpcb_set refuses a
    // number already registered, and the next attempt tries another.
    const uint32_t candidate = kFirstTransient + r % kTransientCount;
    if (rpcb_set(candidate, 1, tcp, &address)) program = candidate;
  }
  if (program == 0) {
    freenetconfigent(tcp);
    fail_start(answer, "cannot register a program with rpcbind (is rpcbind running? rpcinfo -p 127.0.0.1)");
  }
  // Sent only once the socket listens and the program is registered, so the starter can connect as
  // soon as it reads the number.
  answer_start(answer, program);

  {
    Server server(listener, local, program, users);
    server.run(signals);
  }
  // rpcbind keeps a registration after its process ends, so it must be removed here.
  rpcb_unset(program, 1, tcp);
  freenetconfigent(tcp);
  ::close(listener);
  return 0;
}
