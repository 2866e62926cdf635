// Interrupts of a command: the handlers, the interruption points, and the registry of
// temporaries that an immediate end removes from inside the handler.
#include "mobase/intr.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "internal.h"
#include "mobase/mes.h"

namespace {

constexpr int kSlots = 256;
constexpr size_t kPathBytes = 4096;
constexpr unsigned kGraceSeconds = 2;  // for the command to reach an interruption point
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One registered temporary: 0 free, 1 being filled or emptied, 2 in use.
struct TempSlot {
  std::atomic<int> state;
  char path[kPathBytes];
};

// Interrupt block. Constant-initialised (all zero, in no page until used), so the handler never
// meets a guard variable and a run that registers no temporary touches none of its slots.
struct InterruptBlock {
  volatile sig_atomic_t signal;  // the first signal noted, 0 none
  std::atomic<bool> ending;      // the end for it has begun
  bool installed;
  int deferred;  // depth of sections that defer interruption points
  pthread_t main;
  TempSlot temps[kSlots];
};
constinit InterruptBlock g_intr{};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler reads the registry");

// Directory entries as the kernel gives them.
struct Dirent64 {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

bool dot_or_dots(const char* n) { return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')); }

// Empties a directory (async-signal-safe: system calls only), `depth` levels below it.
void clear_dir(int dfd, int depth) {
  char buf[4096];
  for (int pass = 0; pass < 3; ++pass) {
    bool removed = false;
    ::lseek(dfd, 0, SEEK_SET);
    for (;;) {
      long n = ::syscall(SYS_getdents64, dfd, buf, sizeof buf);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const Dirent64* d = reinterpret_cast<const Dirent64*>(buf + at);
        at += d->reclen;
        if (dot_or_dots(d->name)) continue;
        if (::unlinkat(dfd, d->name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR || depth <= 0) continue;
        int sub = ::openat(dfd, d->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
          clear_dir(sub, depth - 1);
          ::close(sub);
        }
        if (::unlinkat(dfd, d->name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
    if (!removed) break;
  }
}

void remove_path(const char* path) {
  if (::unlink(path) == 0 || errno == ENOENT || errno != EISDIR) return;
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    clear_dir(fd, 2);
    ::close(fd);
  }
  ::rmdir(path);
}

void remove_registered() {
  for (TempSlot& t : g_intr.temps)
    if (t.state.load() == 2) remove_path(t.path);
}

// The immediate end: the temporaries go, the message is written, the process dies by the
// signal (so that whoever waits for it sees how it ended).
[[noreturn]] void end_now(int sig) {
  remove_registered();
  static const char kText[] = "Interrupted.\n";
  if (!g_intr.ending.load()) {
    [[maybe_unused]] ssize_t w = ::write(STDOUT_FILENO, kText, sizeof kText - 1);
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void on_signal(int sig) {
  const int saved = errno;
  if (sig == SIGALRM) {
    if (g_intr.signal != 0) end_now(g_intr.signal);
  } else if (g_intr.signal == 0) {
    g_intr.signal = sig;
    ::alarm(kGraceSeconds);
  } else {
    end_now(sig);
  }
  errno = saved;
}

}  // namespace

void BASE_CatchInterrupts() {
  InterruptBlock& b = g_intr;
  if (b.installed) return;
  b.installed = true;
  b.main = ::pthread_self();
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  sigaddset(&sa.sa_mask, SIGALRM);
  // Interrupted system calls go on: the command ends at its next interruption point.
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) {
    struct sigaction old {};
    // A signal the process was started to ignore stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &sa, nullptr);
  }
  ::sigaction(SIGALRM, &sa, nullptr);
}

bool BASE_Interrupted() { return g_intr.signal != 0; }

void BASE_CheckInterrupt() {
  InterruptBlock& b = g_intr;
  if (b.signal == 0 || !b.installed || !::pthread_equal(::pthread_self(), b.main)) return;
  if (b.deferred > 0 || mobase_impl::exit_begun()) return;
  if (b.ending.exchange(true)) return;
  ::alarm(0);
  FATAL("Interrupted.", -1);
}

void BASE_DeferInterrupts(int delta) {
  if (!g_intr.installed || !::pthread_equal(::pthread_self(), g_intr.main)) return;
  g_intr.deferred += delta;
  if (g_intr.deferred < 0) g_intr.deferred = 0;
}

void BASE_TempAdd(const std::string& path) {
  if (path.empty() || path.size() >= kPathBytes) return;
  for (TempSlot& t : g_intr.temps) {
    int free_state = 0;
    if (!t.state.compare_exchange_strong(free_state, 1)) continue;
    std::memcpy(t.path, path.c_str(), path.size() + 1);
    t.state.store(2);
    return;
  }
}

void BASE_TempDrop(const std::string& path) {
  for (TempSlot& t : g_intr.temps) {
    int used = 2;
    if (t.state.load() != 2 || std::strcmp(t.path, path.c_str()) != 0) continue;
    if (t.state.compare_exchange_strong(used, 1)) t.state.store(0);
    return;
  }
}
