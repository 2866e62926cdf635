// Starting programs and command lines; the stack of current directories.
#include "mobase/prog.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "internal.h"

namespace mobase_impl {

// Runs programs and shell commands as child processes and keeps a stack of directories to return
// to. PRGEXE splits its command into words and executes them directly, while OPRSYS hands the line
// to the shell and records the outcome with note_run. When MORVANE_PROGRAM_LOG names a file, both
// append a line describing the call and start nothing. DPUSH and DPOP change the directory of the
// whole process, which started programs inherit.
std::string cwd() {
  std::vector<char> b(4096);
  if (!::getcwd(b.data(), b.size())) return "?";
  return b.data();
}

// An unset and an empty variable both give empty text, which callers take as the order to run
// programs for real.
std::string program_log() {
  const char* p = std::getenv("MORVANE_PROGRAM_LOG");
  return p && *p ? p : "";
}

void append_program_log(const std::string& path, const std::string& line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string l = line + "\n";
  const char* p = l.data();
  size_t left = l.size();
  while (left > 0) {
    // A write may accept fewer bytes than asked, so the loop advances by the count returned until
    // the line is out.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

// Returns the raw wait status, not the exit code, or -1 when waiting fails; an exit code of 1
// arrives as 256 on Linux.
int wait_program(int pid) {
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return st;
}

}  // namespace mobase_impl

using namespace mobase_impl;

namespace {

struct DirectoryStack {
  std::vector<int> fds;  // descriptors of the directories to return to
};

DirectoryStack& dirs() {
  static DirectoryStack d;
  return d;
}

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::string w;
  // The any flag marks a word as started even when it has no characters, so a quoted empty string
  // stays an argument while repeated spaces add none. The line a "b c" "" gives three words: a, b
  // c and an empty one.
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (c == ' ' && !quoted) {
      if (any) words.push_back(w);
      w.clear();
      any = false;
      continue;
    }
    w.push_back(c);
    any = true;
  }
  // The last word has no space after it, so it is added here; an unclosed quote simply runs to the
  // end of the line.
  if (any) words.push_back(w);
  return words;
}

// In the child: connect standard input and output, then run the program.
[[noreturn]] void exec_child(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
  if (!in.empty()) {
    int fd = ::open(in.c_str(), O_RDONLY);
    // A failed redirection ends the child with 126, before the program can run on the wrong input.
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(126);
    ::close(fd);
  }
  if (!out.empty()) {
    // An existing output file is emptied, but a symbolic link as the last path component is
    // refused.
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
    ::close(fd);
  }
  std::vector<char*> a;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  // execvp needs a null pointer to end the list; the others point into argv, which must stay
  // unchanged until the call.
  a.push_back(nullptr);
  ::execvp(a[0], a.data());
  ::_exit(127);
}

}  // namespace

void PRGEXE(Fstr command, const int32_t& mode, Fstr input, Fstr output) {
  std::vector<std::string> argv = split_words(command.trim());
  std::string in(input.trim()), out(output.trim());
  if (std::string log = program_log(); !log.empty()) {
    std::string line = "PRGEXE mode=" + std::to_string(mode) + " cwd=" + cwd() + " stdin=" + (in.empty() ? "-" : in) +
                       " stdout=" + (out.empty() ? "-" : out) + " argv=";
    for (size_t i = 0; i < argv.size(); ++i) line += (i ? " [" : "[") + argv[i] + "]";
    append_program_log(log, line);
    return;
  }
  if (argv.empty()) return;
  // Flushing before the fork puts text already buffered here ahead of the program's own output and
  // keeps the child from holding a copy of it.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    if (mode == 3) {
      // Detached: a grandchild runs the program, so nothing waits for it and it leaves no
      // zombie behind.
      pid_t g = ::fork();
      if (g != 0) ::_exit(0);
    }
    exec_child(argv, in, out);
  }
  // With mode 3 this reaps the short-lived middle process and returns at once; with other modes it
  // blocks until the program ends.
  wait_program(pid);
}

void OPRSYS(Fstr command) {
  std::string line(command.trim());
  if (std::string log = program_log(); !log.empty()) {
    append_program_log(log, "OPRSYS cwd=" + cwd() + " command=[" + line + "]");
    // A logged command counts as run with status 0, so callers carry on as after a success.
    note_run(0);
    return;
  }
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    note_run(-1);
    return;
  }
  if (pid == 0) {
    const char* a[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    ::execv(a[0], const_cast<char* const*>(a));
    ::_exit(127);
  }
  note_run(wait_program(pid));
}

void DPUSH(Fstr dir, int32_t& status) {
  status = -1;
  std::string d(dir.trim());
  if (d.empty()) return;
  // The old directory is held as an open descriptor rather than a path, so DPOP can return to it
  // even if it has been renamed meanwhile. It is opened before chdir, because "." means something
  // else afterwards.
  int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) return;
  if (::chdir(d.c_str()) != 0) {
    ::close(here);
    return;
  }
  // The descriptor is pushed only after chdir has worked, so a failed DPUSH needs no DPOP. From
  // here the stack owns it, and DPOP closes it.
  dirs().fds.push_back(here);
  status = 0;
}

void DPOP() {
  auto& fds = dirs().fds;
  if (fds.empty()) return;
  int fd = fds.back();
  fds.pop_back();
  [[maybe_unused]] int rc = ::fchdir(fd);
  ::close(fd);
}

int32_t DDEPTH() { return static_cast<int32_t>(dirs().fds.size()); }

int32_t DGET(Fstr dir) {
  std::string d = cwd();
  // cwd answers "?" on failure, which cannot be mistaken for a real result because getcwd gives
  // absolute paths. A path too long for the field is refused, not cut.
  if (d == "?" || static_cast<int32_t>(d.size()) > dir.len()) {
    dir.clear();
    return -1;
  }
  dir.set(d);
  return 0;
}
