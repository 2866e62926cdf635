// Running one command: argument stream, private files, the program, its results.
#include "zemexec/runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fstr.h"
#include "base/text.h"
#include "mobase/exit.h"
#include "mobase/intr.h"
#include "mobase/stream.h"
#include "mobase/temps.h"
#include "mofeat/feat.h"
#include "mogridio/grdset.h"
#include "mobase/qexports.h"
#include "os/process.h"
#include "qex/envfile.h"

extern char** environ;

namespace zemexec {

namespace {

constexpr size_t kNameField = 128;                  // stream and status-file names
constexpr size_t kMaxReturnStream = 64u << 20;      // bytes read back at most
const char* const kClosingTags[] = {"MES1", "MSD1", "WRK1", "CPR1", "PRJ1", "ISP1", "LOG1", "CPG1"};

void say(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "zemexec: %s\n", text.c_str());
  std::fflush(stderr);
}

using base::lower;

std::string own_directory() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : p.substr(0, slash));
}

// Reads a whole regular file (not through a symbolic link), at most `limit` bytes.
// 1 read, 0 missing, -1 unreadable or too large.
int read_file(const std::string& path, size_t limit, std::string& bytes) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > limit) {
    ::close(fd);
    return -1;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    if (bytes.size() > limit) {
      ::close(fd);
      return -1;
    }
  }
  ::close(fd);
  return 1;
}

// The private directory of the command running now, removed by the shell's end hook when the
// shell ends on the way (a fatal error of its own): no way out leaves it behind.
std::string& current_private_dir() {
  static std::string* dir = new std::string;  // never destroyed: the end hook runs after destructors
  return *dir;
}

void remove_private_dir(const std::string& dir) {
  if (dir.empty()) return;
  if (DIR* d = ::opendir(dir.c_str())) {
    int dfd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (::unlinkat(dfd, e->d_name, 0) != 0) say("cannot remove " + dir + "/" + e->d_name);
    }
    ::closedir(d);
  }
  if (::rmdir(dir.c_str()) != 0 && errno != ENOENT) say("cannot remove " + dir + ": " + std::strerror(errno));
  BASE_TempDrop(dir);
}

void remove_current_private_dir() {
  std::string dir;
  dir.swap(current_private_dir());
  remove_private_dir(dir);
}

// The private directory of one command: made mode 0700 under $TMPDIR (or /tmp when the
// names derived in it would not fit their fields), removed with everything in it. Its name
// holds the shell's process number, as a scratch name does, so that the directory of a shell
// that was killed is removed by the next one; it is registered for an immediate end too.
class PrivateDir {
 public:
  bool make(const std::string& tmp, int32_t sequence, std::string& error) {
    for (const std::string& root : {tmp, std::string("/tmp")}) {
      // The directories that shells which have ended left behind go first.
      BASE_SweepStale(root);
      std::string name;
      int err = EEXIST;
      for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
        name = BASE_ScratchName(root, "zemexec");
        BASE_TempAdd(name);
        err = ::mkdir(name.c_str(), 0700) == 0 ? 0 : errno;
        if (err != 0) BASE_TempDrop(name);
      }
      if (err != 0) {
        error = "cannot make a private directory under " + root + ": " + std::strerror(err);
        continue;
      }
      dir_ = name;
      current_private_dir() = dir_;
      static const bool hooked = (BASE_AtExit(remove_current_private_dir), true);
      (void)hooked;
      base_ = dir_ + "/zem" + std::to_string(sequence);
      if (base_.size() + 4 <= kNameField) return true;
      remove();
      error = "the private directory's name is too long: " + name;
    }
    return false;
  }
  const std::string& dir() const { return dir_; }
  const std::string& base() const { return base_; }
  void keep() {
    BASE_TempDrop(dir_);
    current_private_dir().clear();
    dir_.clear();
  }
  void remove() {
    if (dir_.empty()) return;
    remove_current_private_dir();
    dir_.clear();
  }
  ~PrivateDir() { remove(); }

 private:
  std::string dir_;
  std::string base_;
};

void put_int(int32_t v) {
  int32_t one = 1;
  SWRITE(one, &v);
}

void put_double(double v) {
  int32_t w[2];
  std::memcpy(w, &v, sizeof w);
  int32_t two = 2;
  SWRITE(two, w);
}

// A string record: the byte count n, then n/4 + 1 words with the text, padding zeroed.
void put_text(const std::string& text) {
  int32_t n = static_cast<int32_t>(text.size());
  std::vector<int32_t> words(static_cast<size_t>(n) / 4 + 1, 0);
  int32_t nbytes = 0;
  CHRSTR(Fstr(text), n, words.data(), nbytes);
  put_int(nbytes);
  int32_t nw = nbytes / 4 + 1;
  SWRITE(nw, words.data());
}

void send_closing_blocks() {
  MESSND();
  WRKSND();
  CSND();
  PRJSND();
  ISPSND();
  int32_t log = 1;
  LOGSND(log);
  CPGSND();
}

void receive_return_stream(const CommandSpec& c) {
  if (c.gridding) RELRCV();
  MESRCV();
  WRKRCV();
  CRCV();
  PRJRCV();
  ISPRCV();
  int32_t log = 1;
  LOGRCV(log);
  CPGRCV();
}

// Signals that end the session: SIGINT, SIGTERM and SIGHUP. While a command runs the shell
// catches them, hands each on to the command and waits for it; the session then stops as it
// does for an interrupt (exit value 130).
const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Signal notes, written by the handler only.
volatile sig_atomic_t interrupt_seen = 0;   // the signal that stopped the session, 0 none
volatile sig_atomic_t signals_noted = 0;    // signals caught while a command ran
volatile sig_atomic_t signals_sent = 0;     // ... of them sent by a process (not the terminal)
volatile sig_atomic_t last_signal = 0;

void note_signal(int sig, siginfo_t* info, void*) {
  interrupt_seen = sig;
  last_signal = sig;
  signals_noted = signals_noted + 1;
  // The terminal's own interrupt reaches the whole foreground group; kill(2) only the shell.
  if (info == nullptr || info->si_code != SI_KERNEL) signals_sent = signals_sent + 1;
}

struct sigaction noting_action() {
  struct sigaction note {};
  note.sa_sigaction = note_signal;
  note.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&note.sa_mask);
  for (int s : kEndSignals) sigaddset(&note.sa_mask, s);
  return note;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";  // noted by the libraries' handler: which one is not kept
  }
}

bool ends_session(int sig) { return sig == SIGINT || sig == SIGTERM || sig == SIGHUP; }

// Whether the command shares the shell's process group: only when it reads the shell's
// terminal (the terminal then hands its interrupt to both), or when the terminal stops a
// background group that writes to it. Otherwise the command has a group of its own, which
// gets every signal through the shell, once.
bool shares_group(bool reads_input) {
  if (reads_input && ::isatty(STDIN_FILENO)) return true;
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct termios t {};
    if (::isatty(fd) && ::tcgetattr(fd, &t) == 0 && (t.c_lflag & TOSTOP) != 0) return true;
  }
  return false;
}

// Waits for the program; its exit value carries nothing (the status file does), but it
// tells how a program that left no status file ended. While it runs, the session answers the
// command's call-back requests (base slot 78) about every 50 ms, and hands on the signals it
// catches: to the command's process group, or with a shared group to the command only, and
// only those that a process sent (the terminal's reached the command already). Signals that
// come together (a group signalled, as timeout(1) does) go on as one.
std::string wait_for(pid_t pid, bool own_group, sig_atomic_t noted, sig_atomic_t sent) {
  os::Ending ending;
  for (;;) {
    BASE_PollCallbacks();
    const int r = os::child_wait(pid, 50, ending);
    if (r == os::kEnded) break;
    if (r == os::kUnknown) return "cannot wait for it";
    const sig_atomic_t now_noted = signals_noted, now_sent = signals_sent;
    if (own_group ? now_noted != noted : now_sent != sent) os::process_kill(own_group ? -pid : pid, last_signal);
    noted = now_noted;
    sent = now_sent;
  }
  if (ending.signalled) {
    if (ends_session(ending.value) && interrupt_seen == 0) interrupt_seen = ending.value;
    return "killed by signal " + std::to_string(ending.value);
  }
  return "exit value " + std::to_string(ending.value);
}

// Starts the program with the base name as its only argument and waits. Standard input is
// /dev/null (a command in run mode 3 asks nothing), or the shell's own input for a command
// that asks its questions: typed, piped or redirected, its lines answer them as they come
// (neither side reads beyond the line it takes). While a command runs the shell catches
// SIGINT, SIGTERM and SIGHUP and hands them on (wait_for); the command gets the default
// handling of them, but a signal the shell was started to ignore (nohup) stays ignored.
bool start_and_wait(const std::string& program, const std::string& base, bool asks, std::string& how,
                    std::string& error) {
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  if (!asks) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attr);
  const bool own_group = !shares_group(asks);
  // Signals from here on go to the command, also those that come before it has started.
  const sig_atomic_t noted = signals_noted, sent = signals_sent;

  struct sigaction note = noting_action(), ignore {}, old_quit {};
  struct sigaction old[3] {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGQUIT);
  for (int i = 0; i < 3; ++i) {
    const int s = kEndSignals[i];
    ::sigaction(s, nullptr, &old[i]);
    if (s != SIGINT && old[i].sa_handler == SIG_IGN) continue;
    ::sigaction(s, &note, nullptr);
    sigaddset(&defaults, s);
  }
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGDEF;
  if (own_group) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  std::string prog = program, arg = base;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, prog.c_str(), &fa, &attr, argv, environ);
  if (rc == 0) how = wait_for(pid, own_group, noted, sent);

  for (int i = 0; i < 3; ++i) ::sigaction(kEndSignals[i], &old[i], nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    error = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

// The completion word of the status file: its first line without trailing blanks.
// 1 a known word, 0 no status file, -1 a bad one.
int read_completion_word(const std::string& status_file, std::string& word) {
  std::string bytes;
  int r = read_file(status_file, 4096, bytes);
  if (r <= 0) return r;
  word = bytes.substr(0, bytes.find('\n'));
  while (!word.empty() && (word.back() == ' ' || word.back() == '\r')) word.pop_back();
  return (word == "AOK" || word == "ERROR" || word == "FATAL") ? 1 : -1;
}

// A return stream that opens with none of the tagged blocks carries the interpreter state (a
// command that ended before it had received the state sends none back).
bool carries_interpreter_state(const std::string& stream_file) {
  std::string bytes;
  if (read_file(stream_file, kMaxReturnStream, bytes) <= 0 || bytes.size() < 4) return false;
  if (std::memcmp(bytes.data(), "REL1", 4) == 0) return false;
  for (const char* t : kClosingTags)
    if (std::memcmp(bytes.data(), t, 4) == 0) return false;
  return true;
}

}  // namespace

RunSettings run_settings_from_environment() {
  RunSettings s;
  const char* bin = std::getenv("ZEMBIN");
  s.bin_dir = (bin && *bin) ? bin : own_directory();
  const char* tmp = std::getenv("TMPDIR");
  if (!tmp || !*tmp) tmp = std::getenv("TMP");
  s.tmp_dir = (tmp && *tmp) ? tmp : "/tmp";
  const char* keep = std::getenv("ZEMEXEC_KEEP");
  s.keep = keep && std::strcmp(keep, "1") == 0;
  return s;
}

bool write_argument_stream(const Invocation& inv, const std::string& stream_file, int32_t mode) {
  const CommandSpec& c = *inv.command;
  const bool asks = c.gridding && mode != 3;
  SSETFIL(Fstr(stream_file));
  SCREAT();
  if (SCRSTS() != 0) return false;
  if (c.gridding) {
    put_int(mode);
    if (asks) {
      // The whole interpreter state, kept by the shell, and the projection parameters.
      int32_t force = 1;
      QEXSND(force);
      P23SND();
    }
    RELSND();
  }
  for (const Value& v : inv.values) {
    // A command that asks reads only its names from the stream.
    if (asks && v.kind != ArgKind::Text) continue;
    switch (v.kind) {
      case ArgKind::Text: put_text(v.text); break;
      case ArgKind::Double: put_double(v.d); break;
      case ArgKind::Int:
      case ArgKind::Choice: put_int(v.i); break;
    }
  }
  if (c.grid_settings && !asks) GRDSND();
  send_closing_blocks();
  SCLOSE();
  return SCLSTS() == 0;
}

std::vector<std::string> return_tags(const CommandSpec& c) {
  std::vector<std::string> tags;
  if (c.gridding) tags.push_back("REL1");
  for (const char* t : kClosingTags) tags.push_back(t);
  return tags;
}

bool check_return_stream(const std::string& stream_file, const std::vector<std::string>& tags, std::string& error) {
  std::string bytes;
  int r = read_file(stream_file, kMaxReturnStream, bytes);
  if (r <= 0) {
    error = r == 0 ? "no state was sent back" : "the state sent back cannot be read";
    return false;
  }
  if (bytes.size() % 4 != 0) {
    error = "the state sent back ends inside a word";
    return false;
  }
  const size_t nwords = bytes.size() / 4;
  size_t pos = 0;
  for (const std::string& tag : tags) {
    int32_t count = 0;
    if (pos + 2 > nwords || std::memcmp(bytes.data() + pos * 4, tag.data(), 4) != 0) {
      error = "the state sent back lacks the block " + tag;
      return false;
    }
    std::memcpy(&count, bytes.data() + pos * 4 + 4, 4);
    if (count < 0 || static_cast<size_t>(count) > nwords - pos - 2) {
      error = "the block " + tag + " of the state sent back is cut short";
      return false;
    }
    pos += 2 + static_cast<size_t>(count);
  }
  if (pos != nwords) {
    error = "the state sent back holds more than its blocks";
    return false;
  }
  return true;
}

// Also a signal that the libraries' own handler noted while the shell ran a macro line.
bool interrupted() { return interrupt_seen != 0 || BASE_Interrupted(); }

int interrupt_signal() { return interrupt_seen; }

void forget_interrupt() { interrupt_seen = 0; }

void catch_session_signals() {
  struct sigaction note = noting_action();
  for (int s : kEndSignals) {
    struct sigaction old {};
    if (s != SIGINT && ::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &note, nullptr);
  }
}

bool run_command(const Invocation& inv, const RunSettings& settings, int32_t sequence, int32_t mode) {
  return run_command_outcome(inv, settings, sequence, mode) == Outcome::aok;
}

Outcome run_command_outcome(const Invocation& inv, const RunSettings& settings, int32_t sequence, int32_t mode) {
  const CommandSpec& c = *inv.command;
  const bool hands_over = c.gridding && mode != 3;
  // Until the state comes back, the shell's interpreter goes on from where it sent it.
  bool state_back = false;
  struct Resume {
    const bool& back;
    bool active;
    ~Resume() {
      if (active && !back) qex::resume_after_send();
    }
  };
  // A signal that came before the command could start stops the session before it.
  if (interrupted()) {
    say(std::string(c.name) + " was not started: interrupted (" + signal_name(interrupt_signal()) + ")");
    std::printf("FATAL\n");
    return Outcome::fatal;
  }
  PrivateDir dir;
  std::string error;
  if (!dir.make(settings.tmp_dir, sequence, error)) {
    say(std::string(c.name) + ": " + error);
    std::printf("FATAL\n");
    return Outcome::fatal;
  }
  Ftext<kNameField> stream_name, status_name;
  GENSFN(stream_name, status_name, Fstr(dir.base()));
  const std::string stream_file = stream_name.str(), status_file = status_name.str();

  Resume resume{state_back, hands_over};
  if (!write_argument_stream(inv, stream_file, mode)) {
    say(std::string(c.name) + ": cannot write the argument stream " + stream_file);
    std::printf("FATAL\n");
    return Outcome::fatal;
  }

  Outcome outcome = Outcome::fatal;
  std::string how;
  const std::string program = settings.bin_dir + "/" + lower(c.name);
  if (!start_and_wait(program, dir.base(), hands_over, how, error)) {
    say(std::string(c.name) + ": " + error);
    std::printf("FATAL\n");
  } else {
    std::string word;
    int r = read_completion_word(status_file, word);
    // A signal stopped it (or it came while the command ran, which the command then ended):
    // an interrupt, whether it wrote its completion word or not (a second signal, or one that
    // came while it waited for input, ends it at once).
    if (interrupted()) say(std::string(c.name) + " was interrupted (" + signal_name(interrupt_signal()) + ")");
    if (r == 0) {
      if (!interrupted()) say(std::string(c.name) + " ended without a status file (" + how + ")");
      std::printf("FATAL\n");
    } else if (r < 0) {
      say(std::string(c.name) + ": the status file " + status_file + " holds no completion word");
      std::printf("FATAL\n");
    } else {
      std::printf("%s\n", word.c_str());
      outcome = word == "AOK" ? Outcome::aok : word == "ERROR" ? Outcome::error : Outcome::fatal;
      if (hands_over && carries_interpreter_state(stream_file)) {
        // The state sent back opens with the interpreter's own parts; it is read whole by
        // the same code that wrote it.
        int32_t st = 0;
        SSETFIL(Fstr(stream_file));
        SOPEN(st);
        if (st == 0) {
          QEXRCV();
          P23RCV();
          state_back = true;
          receive_return_stream(c);
          SCLOSE();
        } else {
          say(std::string(c.name) + ": cannot open the state sent back");
          outcome = Outcome::fatal;
        }
      } else if (check_return_stream(stream_file, return_tags(c), error)) {
        int32_t st = 0;
        SSETFIL(Fstr(stream_file));
        SOPEN(st);
        if (st == 0) {
          receive_return_stream(c);
          SCLOSE();
        } else {
          say(std::string(c.name) + ": cannot open the state sent back");
          outcome = Outcome::fatal;
        }
      } else {
        say(std::string(c.name) + ": " + error + "; the session state stays as it was");
        outcome = Outcome::fatal;
      }
    }
  }
  std::fflush(stdout);
  if (settings.keep) {
    std::printf("Kept: %s\nKept: %s\n", stream_file.c_str(), status_file.c_str());
    std::fflush(stdout);
    dir.keep();
  }
  return outcome;
}

}  // namespace zemexec
