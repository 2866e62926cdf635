// Bounded strings, clients, the connect file and the computer name of inter-application links.
#include "iacrpc.h"

#include <netdb.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/pmap_clnt.h>
#include <rpc/pmap_prot.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "mobase/mes.h"
#include "qex/iac.h"

namespace qex::iacrpc {

namespace {

// A connect-file line longer than this is no connect-file line.
constexpr size_t kConnectLineMax = 512;

void refuse(const std::string& path, const char* why) {
  std::string text = "Connect file " + path + ": " + why;
  WARN(Fstr(text), -1);
}

// A name counts as loopback only when it resolves and every address found is loopback. One outside
// address is enough to refuse it, and `any` keeps an empty list from passing. A failed lookup
// gives false, so computer_name falls back to "localhost".
bool loopback(const std::string& host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return false;
  bool any = false, all = true;
  for (addrinfo* a = list; a; a = a->ai_next) {
    any = true;
    if (a->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      if ((ntohl(in->sin_addr.s_addr) >> 24) != 127) all = false;
    } else if (a->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
      if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) all = false;
    } else {
      all = false;
    }
  }
  ::freeaddrinfo(list);
  return any && all;
}

// Each step of making a client (the connection to the portmapper, its answer, the connection
// to the program) waits at most this long.
constexpr int kStepMs = 10000;

// Fills the RPC library's own creation error record, so the clnt_pcreateerror call in make_client
// reports these failures like the library's own.
void creation_failed(clnt_stat status, int error = 0) {
  rpc_createerr.cf_stat = status;
  rpc_createerr.cf_error.re_errno = error;
}

// A TCP connection to the address made within kStepMs, blocking again afterwards; -1 with the
// creation error set.
int connect_within(const sockaddr_in& to) {
  // Non-blocking from the start, so that connect returns at once with EINPROGRESS and poll sets
  // the bound instead of the system's own connect time-out.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    creation_failed(RPC_SYSTEMERROR, errno);
    return -1;
  }
  int error = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, kStepMs);
      // A socket turns writable when the connection fails as well as when it succeeds; SO_ERROR
      // tells which, leaving 0 in `error` for a made connection.
      socklen_t n = sizeof error;
      if (ready != 1) {
        error = ETIMEDOUT;
      } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &n) != 0) {
        error = errno;
      }
    }
  }
  // Blocking mode comes back before the socket is handed over, because the RPC library reads and
  // writes it as a blocking stream.
  if (error != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    creation_failed(RPC_SYSTEMERROR, error != 0 ? error : errno);
    return -1;
  }
  return fd;
}

// A client of the program on a connection made within the bound; the client closes the socket
// when it is destroyed. The port is given, so no lookup is made here.
CLIENT* client_at(sockaddr_in to, uint32_t program, uint32_t version) {
  int fd = connect_within(to);
  if (fd < 0) return nullptr;
  // A descriptor that is not negative makes the library use this socket instead of opening its
  // own; the two zeros choose its default buffer sizes.
  CLIENT* c = clnttcp_create(&to, program, version, &fd, 0, 0);
  if (!c) {
    ::close(fd);
    return nullptr;
  }
  // The library leaves a socket it was given open on clnt_destroy unless told otherwise. Until
  // this flag is set the descriptor belongs to this function, hence the explicit close when
  // creation fails.
  clnt_control(c, CLSET_FD_CLOSE, nullptr);
  return c;
}

// A client of the program on the host's TCP port for it, which the host's portmapper gives.
// Every wait is bounded; null with the creation error set.
CLIENT* tcp_client(const std::string& host, uint32_t program, uint32_t version) {
  addrinfo hints{};
  // Only IPv4 is asked for, which makes the cast of ai_addr to sockaddr_in valid below.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) {
    creation_failed(RPC_UNKNOWNHOST);
    return nullptr;
  }
  // Copied out because the list is freed next; the same address then serves twice, first with the
  // portmapper's port and then with the program's.
  sockaddr_in to = *reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  ::freeaddrinfo(list);
  to.sin_port = htons(PMAPPORT);
  SigpipeHeld held;
  CLIENT* mapper = client_at(to, PMAPPROG, PMAPVERS);
  if (!mapper) {
    // The errno left by the failed connection is read as an argument before the record is
    // overwritten, so it survives the change of status.
    creation_failed(RPC_PMAPFAILURE, rpc_createerr.cf_error.re_errno);
    return nullptr;
  }
  pmap query{program, version, IPPROTO_TCP, 0};
  u_short port = 0;
  const timeval limit{kStepMs / 1000, 0};
  const clnt_stat st = clnt_call(mapper, PMAPPROC_GETPORT, reinterpret_cast<xdrproc_t>(xdr_pmap),
                                 reinterpret_cast<char*>(&query), reinterpret_cast<xdrproc_t>(xdr_u_short),
                                 reinterpret_cast<char*>(&port), limit);
  clnt_destroy(mapper);
  if (st != RPC_SUCCESS) {
    creation_failed(RPC_PMAPFAILURE);
    return nullptr;
  }
  // The portmapper answers successfully with port 0 when the program is not registered, so this
  // case needs its own check.
  if (port == 0) {
    creation_failed(RPC_PROGNOTREGISTERED);
    return nullptr;
  }
  to.sin_port = htons(port);
  return client_at(to, program, version);
}

}  // namespace

bool_t xdr_line(XDR* xdrs, char** text) { return xdr_string(xdrs, text, kIacTextMax); }

bool_t xdr_none(XDR*, void*) { return TRUE; }

bool_t xdr_answer(XDR* xdrs, char** text) { return xdr_string(xdrs, text, kIacTextMax + 1); }

timeval dispatcher_timeout() { return timeval{10, 0}; }

CLIENT* make_client(const std::string& host, uint32_t program, uint32_t version, const char* prefix) {
  CLIENT* c = tcp_client(host, program, version);
  if (!c) {
    // Pending standard output goes first, so the library's message on standard error appears after
    // it.
    std::fflush(stdout);
    clnt_pcreateerror(prefix);
  }
  return c;
}

bool read_hex(const char* text, uint32_t& value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // The prefix is skipped only when a hexadecimal digit follows: "0x1f" reads as 31, while "0xg"
  // reads as the plain digit 0 and stops at the x.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
  if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
  uint64_t v = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
    const int c = std::tolower(static_cast<unsigned char>(*p));
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    // Checked after each digit, so v is below 2^32 before every multiplication and cannot overflow
    // 64 bits. "ffffffff" passes; the ninth digit of "100000000" fails. `value` is untouched on
    // failure.
    if (v > 0xffffffffu) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

std::string hex(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(value));
  return buf;
}

int read_connect_file(const std::string& path, std::string& host, uint32_t& program, uint32_t& version) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::string line;
  char c = 0;
  // Read by character so that the limit holds before anything more is stored, however long the
  // line is. Only the first line counts; the rest of the file is not looked at.
  while (in.get(c) && c != '\n') {
    if (line.size() >= kConnectLineMax) {
      refuse(path, "its line is too long");
      return -1;
    }
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Exactly three words: the host and two hexadecimal numbers.
  std::string words[4];
  size_t n = 0, i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    // A fourth word is stored only to show that there are too many; stopping here keeps a fifth
    // from running past the array.
    if (n == 4) break;
    words[n++] = line.substr(i, j - i);
    i = j;
  }
  if (n != 3) {
    refuse(path, n < 3 ? "its line lacks a value (host, program number and version number expected)"
                       : "its line holds more than the host, the program number and the version number");
    return -1;
  }
  if (words[0].size() > static_cast<size_t>(kIacHostMax)) {
    refuse(path, "its host name is longer than 255 characters");
    return -1;
  }
  uint32_t p = 0, v = 0;
  // Stricter than read_hex alone, which ignores whatever follows the digits: "12g" is refused
  // here, and so is "0x12", because x is no digit.
  auto whole_hex = [](const std::string& w, uint32_t& out) {
    for (char ch : w)
      if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    return read_hex(w.c_str(), out);
  };
  if (!whole_hex(words[1], p)) {
    refuse(path, "its program number is not a hexadecimal number");
    return -1;
  }
  if (!whole_hex(words[2], v)) {
    refuse(path, "its version number is not a hexadecimal number");
    return -1;
  }
  // The caller's values change only once the whole line has passed, so a refused file leaves them
  // as they were.
  host = words[0];
  program = p;
  version = v;
  return 1;
}

FILE* create_connect_file(const std::string& path) {
  // The first pass may find the name taken and remove it, the second creates the file. If the name
  // is back by then, EEXIST ends the attempt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      FILE* f = ::fdopen(fd, "w");
      if (!f) ::close(fd);
      return f;
    }
    if (errno != EEXIST || attempt > 0) return nullptr;
    // A name that exists: only a regular file of this user's own gives its place (the name is
    // removed, so nothing is written through a link to another file).
    struct stat st {};
    // lstat looks at the link itself, not its target, so a symbolic link is no regular file and is
    // refused with EPERM, which IacOpen words as a message of its own.
    if (::lstat(path.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = EPERM;
        return nullptr;
      }
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
    }
  }
  return nullptr;
}

SigpipeHeld::SigpipeHeld() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  ::pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  ::sigpending(&pending);
  // Remembers a SIGPIPE that was already waiting before this object, so that the destructor leaves
  // that one to be delivered.
  was_pending_ = sigismember(&pending, SIGPIPE) == 1;
}

SigpipeHeld::~SigpipeHeld() {
  sigset_t pipe, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigemptyset(&pending);
  ::sigpending(&pending);
  // The signal must be taken while still blocked, since restoring the old mask would deliver it.
  // The zero time-out keeps the wait from blocking, and an interrupted wait is repeated.
  if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
    const timespec now{0, 0};
    while (::sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

std::string computer_name() {
  char name[256];
  if (::gethostname(name, sizeof name) != 0) return {};
  // gethostname need not terminate a name that it cut short.
  name[sizeof name - 1] = '\0';
  if (name[0] == '\0') return {};
  return loopback(name) ? std::string(name) : std::string("localhost");
}

}  // namespace qex::iacrpc
