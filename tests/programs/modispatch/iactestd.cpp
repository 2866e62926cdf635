// iactestd: the RPC server of the inter-application tests. It registers a transient program
// (version 1, TCP on 127.0.0.1) with rpcbind, prints its number in hexadecimal on standard
// output, and serves until SIGTERM:
//   1  echo: the string argument back
//   2  sleep: waits the seconds the argument gives, then answers "slept"
//   3  big: answers as many "x" as the argument gives
// and, to stand in for a dispatcher that misbehaves, the dispatcher's procedures:
//   100  check: the next answer queued by procedure 200, or " " when none is queued
//   101, 102, 103  reply, register, disconnect: their string argument (or the procedure's
//        number) is noted
//   200  queue: the argument becomes the answer of a later check; an argument "!long-id"
//        queues a line with a 40-character identifier, "!long-line" one of 5,000 characters
//   201  notes: every note so far, one a line, then forgets them
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t stopping = 0;
std::deque<std::string> answers;
std::string notes;

bool_t xdr_any_string(XDR* x, char** s) { return xdr_string(x, s, 1u << 20); }
bool_t xdr_nothing(XDR*, void*) { return TRUE; }

std::string string_argument(SVCXPRT* t) {
  char* s = nullptr;
  if (!svc_getargs(t, reinterpret_cast<xdrproc_t>(xdr_any_string), reinterpret_cast<char*>(&s))) {
    svcerr_decode(t);
    return "\x01";
  }
  std::string text(s ? s : "");
  svc_freeargs(t, reinterpret_cast<xdrproc_t>(xdr_any_string), reinterpret_cast<char*>(&s));
  return text;
}

void reply_text(SVCXPRT* t, const std::string& text) {
  std::string copy = text;
  char* p = copy.data();
  svc_sendreply(t, reinterpret_cast<xdrproc_t>(xdr_any_string), reinterpret_cast<char*>(&p));
}

void serve(svc_req* rq, SVCXPRT* t) {
  const uint32_t proc = static_cast<uint32_t>(rq->rq_proc);
  if (proc == 0) {
    svc_sendreply(t, reinterpret_cast<xdrproc_t>(xdr_nothing), nullptr);
    return;
  }
  if (proc == 100) {
    std::string a = answers.empty() ? std::string(" ") : answers.front();
    if (!answers.empty()) answers.pop_front();
    reply_text(t, a);
    return;
  }
  if (proc == 103) {
    notes += "103\n";
    svc_sendreply(t, reinterpret_cast<xdrproc_t>(xdr_nothing), nullptr);
    return;
  }
  const std::string arg = string_argument(t);
  if (arg == "\x01") return;
  switch (proc) {
    case 1:
      reply_text(t, arg);
      return;
    case 2:
      ::sleep(static_cast<unsigned>(std::atoi(arg.c_str())));
      reply_text(t, "slept");
      return;
    case 3:
      reply_text(t, std::string(static_cast<size_t>(std::atoi(arg.c_str())), 'x'));
      return;
    case 101:
    case 102:
      notes += std::to_string(proc) + " " + arg + "\n";
      svc_sendreply(t, reinterpret_cast<xdrproc_t>(xdr_nothing), nullptr);
      return;
    case 200:
      if (arg == "!long-id") {
        answers.push_back(std::string(40, 'i') + " &IACRETURN dropped");
      } else if (arg == "!long-line") {
        answers.push_back("r1 " + std::string(5000, 'l'));
      } else {
        answers.push_back(arg);
      }
      svc_sendreply(t, reinterpret_cast<xdrproc_t>(xdr_nothing), nullptr);
      return;
    case 201: {
      std::string n;
      n.swap(notes);
      reply_text(t, n);
      return;
    }
    default:
      svcerr_noproc(t);
  }
}

}  // namespace

int main() {
  signal(SIGTERM, [](int) { stopping = 1; });
  signal(SIGPIPE, SIG_IGN);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
    std::perror("iactestd: listen");
    return 1;
  }
  SVCXPRT* t = svc_vc_create(fd, 0, 0);
  netconfig* tcp = getnetconfigent("tcp");
  if (!t || !tcp) {
    std::fprintf(stderr, "iactestd: no transport\n");
    return 1;
  }
  uint32_t program = 0;
  for (int attempt = 0; attempt < 64 && program == 0; ++attempt) {
    uint32_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<uint32_t>(::getpid() + attempt);
    const uint32_t candidate = 0x40000000u + r % 0x20000000u;
    if (svc_reg(t, candidate, 1, serve, tcp)) program = candidate;
  }
  freenetconfigent(tcp);
  if (program == 0) {
    std::fprintf(stderr, "iactestd: cannot register with rpcbind\n");
    return 1;
  }
  std::printf("%lx\n", static_cast<unsigned long>(program));
  std::fflush(stdout);
  while (!stopping) {
    // The library may grow its table while it serves: it polls a copy.
    std::vector<pollfd> fds(svc_pollfd, svc_pollfd + svc_max_pollfd);
    const int n = ::poll(fds.data(), fds.size(), 200);
    if (n > 0) svc_getreq_poll(fds.data(), n);
  }
  svc_unreg(program, 1);
  return 0;
}
