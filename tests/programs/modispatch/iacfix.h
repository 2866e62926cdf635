// Test helpers of the inter-application tests: rpcbind (started by the project's script when
// it is absent), the test RPC server, raw calls, bounded waits for processes and text.
#pragma once
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <rpc/rpc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../qex/funsys/run_util.h"

namespace iactest {

namespace fs = std::filesystem;

using evltest::slurp;
using evltest::TempDir;

inline void spit(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// rpcbind answering on 127.0.0.1: started by scripts/start-rpcbind.sh when absent. Empty when
// it answers, else why not (the test fails naming rpcbind).
inline std::string ensure_rpcbind() {
  const std::string cmd = "'" + std::string(MORVANE_SOURCE_DIR) + "/scripts/start-rpcbind.sh' > /dev/null";
  if (std::system(cmd.c_str()) == 0) return {};
  return "rpcbind is not running and scripts/start-rpcbind.sh could not start it";
}

// Polls `done` every 20 ms for at most `ms` milliseconds.
inline bool wait_until(const std::function<bool()>& done, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A child process started without a shell, ended (SIGTERM, then SIGKILL) and reaped by its
// destructor.
struct Child {
  pid_t pid = -1;
  int status = -1;
  bool ended() {
    if (pid <= 0) return true;
    int ws = 0;
    const pid_t r = ::waitpid(pid, &ws, WNOHANG);
    if (r == pid) {
      status = ws;
      pid = -1;
      return true;
    }
    return r < 0;
  }
  bool wait(int ms) { return wait_until([&] { return ended(); }, ms); }
  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!wait(5000)) {
      ::kill(pid, SIGKILL);
      wait(5000);
    }
  }
  ~Child() { stop(); }
};

// Starts argv[0] with the arguments; standard input from `in` (-1: /dev/null), standard output
// into `out` (-1: inherited), standard error inherited.
inline bool start(Child& c, const std::vector<std::string>& argv, int in, int out) {
  std::vector<char*> a;
  std::vector<std::string> copy = argv;
  for (std::string& s : copy) a.push_back(s.data());
  a.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(in >= 0 ? in : devnull, 0);
    if (out >= 0) ::dup2(out, 1);
    ::execv(a[0], a.data());
    ::_exit(127);
  }
  c.pid = pid;
  return true;
}

// The test RPC server (iactestd beside the other programs), and its program number.
struct TestServer {
  Child child;
  uint32_t program = 0;
  bool start() {
    int p[2];
    if (::pipe(p) != 0) return false;
    const bool ok = iactest::start(child, {std::string(MORVANE_BIN_DIR) + "/iactestd"}, -1, p[1]);
    ::close(p[1]);
    std::string text;
    char buf[64];
    pollfd pf{p[0], POLLIN, 0};
    while (ok && text.find('\n') == std::string::npos && ::poll(&pf, 1, 10000) > 0) {
      const ssize_t n = ::read(p[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(p[0]);
    program = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    return ok && program != 0;
  }
  std::string hex() const {
    char b[16];
    std::snprintf(b, sizeof b, "%lx", static_cast<unsigned long>(program));
    return b;
  }
};

inline bool_t xdr_big(XDR* x, char** s) { return xdr_string(x, s, 1u << 20); }
inline bool_t xdr_nothing(XDR*, void*) { return TRUE; }

// One call with a string argument and a string result (or none); the call's status.
inline clnt_stat call(const std::string& host, uint32_t program, uint32_t proc, const std::string& arg,
                      std::string* result, int seconds = 10) {
  // The port comes from the portmapper protocol, as the system's own clients ask it.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return RPC_UNKNOWNHOST;
  sockaddr_in to = *reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  ::freeaddrinfo(list);
  to.sin_port = 0;
  int sock = RPC_ANYSOCK;
  CLIENT* c = clnttcp_create(&to, program, 1, &sock, 0, 0);
  if (!c) return rpc_createerr.cf_stat;
  std::string copy = arg;
  char* a = copy.data();
  char* r = nullptr;
  timeval tv{seconds, 0};
  const clnt_stat st =
      clnt_call(c, proc, reinterpret_cast<xdrproc_t>(xdr_big), reinterpret_cast<char*>(&a),
                result ? reinterpret_cast<xdrproc_t>(xdr_big) : reinterpret_cast<xdrproc_t>(xdr_nothing),
                result ? reinterpret_cast<char*>(&r) : nullptr, tv);
  if (st == RPC_SUCCESS && result) {
    *result = r ? r : "";
    clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr_big), reinterpret_cast<char*>(&r));
  }
  clnt_destroy(c);
  return st;
}


}  // namespace iactest
