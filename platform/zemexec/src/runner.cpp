// Running one command: argument stream, private files, the program, its results.
#include "zemexec/runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fstr.h"
#include "mobase/stream.h"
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

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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

// The private directory of one command: made mode 0700 under $TMPDIR (or /tmp when the
// names derived in it would not fit their fields), removed with everything in it.
class PrivateDir {
 public:
  bool make(const std::string& tmp, int32_t sequence, std::string& error) {
    for (const std::string& root : {tmp, std::string("/tmp")}) {
      std::string tmpl = root + "/zemexec.XXXXXX";
      std::vector<char> t(tmpl.begin(), tmpl.end());
      t.push_back('\0');
      if (!::mkdtemp(t.data())) {
        error = "cannot make a private directory under " + root + ": " + std::strerror(errno);
        continue;
      }
      dir_ = t.data();
      base_ = dir_ + "/zem" + std::to_string(sequence);
      if (base_.size() + 4 <= kNameField) return true;
      remove();
      error = "the private directory's name is too long: " + tmpl;
    }
    return false;
  }
  const std::string& dir() const { return dir_; }
  const std::string& base() const { return base_; }
  void keep() { dir_.clear(); }
  void remove() {
    if (dir_.empty()) return;
    if (DIR* d = ::opendir(dir_.c_str())) {
      int dfd = ::dirfd(d);
      while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (::unlinkat(dfd, e->d_name, 0) != 0) say("cannot remove " + dir_ + "/" + e->d_name);
      }
      ::closedir(d);
    }
    if (::rmdir(dir_.c_str()) != 0) say("cannot remove " + dir_ + ": " + std::strerror(errno));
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

volatile sig_atomic_t interrupt_seen = 0;

void note_interrupt(int) { interrupt_seen = 1; }

// Waits for the program; its exit value carries nothing (the status file does), but it
// tells how a program that left no status file ended. While it runs, the session answers the
// command's call-back requests (base slot 78) about every 50 ms.
std::string wait_for(pid_t pid) {
  os::Ending ending;
  for (;;) {
    BASE_PollCallbacks();
    const int r = os::child_wait(pid, 50, ending);
    if (r == os::kEnded) break;
    if (r == os::kUnknown) return "cannot wait for it";
  }
  if (ending.signalled) {
    if (ending.value == SIGINT) interrupt_seen = 1;
    return "killed by signal " + std::to_string(ending.value);
  }
  return "exit value " + std::to_string(ending.value);
}

// Starts the program with the base name as its only argument and waits. Standard input is
// /dev/null (a command in run mode 3 asks nothing), or the shell's own input for a command
// that asks its questions: typed, piped or redirected, its lines answer them as they come
// (neither side reads beyond the line it takes). The shell ignores
// interrupts while a command runs; the command gets the default handling.
bool start_and_wait(const std::string& program, const std::string& base, bool asks, std::string& how,
                    std::string& error) {
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  if (!asks) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  // The shell lives on through an interrupt that stops the command, and remembers it.
  struct sigaction note {}, ignore {}, old_int {}, old_quit {};
  note.sa_handler = note_interrupt;
  sigemptyset(&note.sa_mask);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &note, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  std::string prog = program, arg = base;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, prog.c_str(), &fa, &attr, argv, environ);
  if (rc == 0) how = wait_for(pid);

  ::sigaction(SIGINT, &old_int, nullptr);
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

bool interrupted() { return interrupt_seen != 0; }

void forget_interrupt() { interrupt_seen = 0; }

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
    if (r == 0) {
      say(std::string(c.name) + " ended without a status file (" + how + ")");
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
