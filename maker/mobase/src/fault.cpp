// The fault-injection test switch: ZEM_FAULT read once, operations counted per kind.
#include "mobase/fault.h"

#include "mobase/intr.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// The three kinds of FaultKind, "kill": the process kills itself (SIGKILL) at its n-th write
// or rename, as a crash or a power cut would stop it there; "interrupt": the process raises
// SIGINT at its n-th rename, as a user pressing the interrupt key there would; and "stop": it
// waits at its n-th write or rename until a signal interrupts it or SIGUSR1 lets it go on, so
// that a test can signal it at that moment.
constexpr int kKinds = 7;
constexpr int kKill = 3;
constexpr int kInterrupt = 4;
constexpr int kStop = 5;
constexpr int kRead = 6;
const char* const kKindNames[kKinds] = {"write", "rename", "alloc", "kill", "interrupt", "stop", "read"};

// The settings, read once, and the operations counted so far (writers may run in threads).
struct FaultBlock {
  std::once_flag read;
  int64_t fail_at[kKinds] = {0, 0, 0, 0, 0, 0, 0};  // 0: never
  std::atomic<int64_t> count[kKinds] = {0, 0, 0, 0, 0, 0, 0};
  std::string program;
};

// Set by SIGUSR1: a process waiting at its "stop" goes on.
volatile sig_atomic_t g_go_on = 0;
void go_on(int) { g_go_on = 1; }

FaultBlock& faults() {
  static FaultBlock b;
  return b;
}

std::string program_name() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// One setting "<kind>:<n>[@<program>]"; a malformed one is ignored.
void take_setting(FaultBlock& b, const std::string& s) {
  size_t colon = s.find(':');
  if (colon == std::string::npos) return;
  std::string kind = s.substr(0, colon), rest = s.substr(colon + 1);
  size_t at = rest.find('@');
  if (at != std::string::npos) {
    if (rest.substr(at + 1) != b.program) return;
    rest = rest.substr(0, at);
  }
  char* end = nullptr;
  long long n = std::strtoll(rest.c_str(), &end, 10);
  if (rest.empty() || *end != '\0' || n < 1) return;
  for (int k = 0; k < kKinds; ++k)
    if (kind == kKindNames[k]) b.fail_at[k] = n;
}

void read_settings(FaultBlock& b) {
  const char* v = std::getenv("ZEM_FAULT");
  if (!v || !*v) return;
  b.program = program_name();
  std::string all(v);
  size_t from = 0;
  while (from <= all.size()) {
    size_t comma = all.find(',', from);
    if (comma == std::string::npos) comma = all.size();
    take_setting(b, all.substr(from, comma - from));
    from = comma + 1;
  }
}

}  // namespace

bool FaultInject(FaultKind kind) {
  // Every write and rename of a writer is a point where a command may end (a big allocation is
  // not: what is being built may not be registered for removal yet; a read neither).
  if (kind == FaultKind::kWrite || kind == FaultKind::kRename) BASE_CheckInterrupt();
  FaultBlock& b = faults();
  std::call_once(b.read, [&b] { read_settings(b); });
  const int k = static_cast<int>(kind);
  if (k < 0 || (k >= kKill && k != kRead)) return false;
  const bool writer = k == static_cast<int>(FaultKind::kWrite) || k == static_cast<int>(FaultKind::kRename);
  if (b.fail_at[kKill] != 0 && writer && ++b.count[kKill] == b.fail_at[kKill]) {
    std::fprintf(stderr, "ZEM_FAULT: kill %lld in %s\n", static_cast<long long>(b.fail_at[kKill]), b.program.c_str());
    std::fflush(stderr);
    ::raise(SIGKILL);
  }
  if (k == static_cast<int>(FaultKind::kRename) && b.fail_at[kInterrupt] != 0 &&
      ++b.count[kInterrupt] == b.fail_at[kInterrupt]) {
    std::fprintf(stderr, "ZEM_FAULT: interrupt %lld in %s\n", static_cast<long long>(b.fail_at[kInterrupt]),
                 b.program.c_str());
    std::fflush(stderr);
    ::raise(SIGINT);
  }
  if (b.fail_at[kStop] != 0 && writer && ++b.count[kStop] == b.fail_at[kStop]) {
    struct sigaction sa {};
    sa.sa_handler = go_on;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGUSR1, &sa, nullptr);
    std::fprintf(stderr, "ZEM_FAULT: stop %lld in %s\n", static_cast<long long>(b.fail_at[kStop]), b.program.c_str());
    std::fflush(stderr);
    for (int i = 0; i < 60000 && !g_go_on && !BASE_Interrupted(); ++i) ::usleep(1000);
  }
  if (b.fail_at[k] == 0) return false;
  const int64_t n = ++b.count[k];
  if (n != b.fail_at[k]) return false;
  std::fprintf(stderr, "ZEM_FAULT: %s %lld failed in %s\n", kKindNames[k], static_cast<long long>(n),
               b.program.c_str());
  std::fflush(stderr);
  return true;
}
