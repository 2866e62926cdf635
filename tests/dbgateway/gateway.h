// Helpers of the gateway tests: private directories, SQLite files made and read with the
// sqlite3 tool, and the objects of a session key in the shared-memory file system.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace gwtest {

inline const std::string kServer = std::string(MORVANE_BIN_DIR) + "/dbsqlite";

// A private directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    char t[] = "/tmp/gwtest.XXXXXX";
    if (::mkdtemp(t)) path_ = t;
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a program with its arguments (no shell) and returns what it wrote to standard output,
// its last newline removed.
inline std::string run_tool(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Whether process `pid` is a running server of the session `key` (a number used again by
// another program, or an ended process not yet reaped, is not).
inline bool server_running(pid_t pid, int32_t key) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string cmd, stat;
  char buf[4096];
  if (FILE* f = std::fopen((proc + "/cmdline").c_str(), "re")) {
    cmd.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  if (FILE* f = std::fopen((proc + "/stat").c_str(), "re")) {
    stat.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  if (cmd.rfind(kServer + '\0', 0) != 0 || stat.find(") Z") != std::string::npos) return false;
  const std::string tail = '\0' + std::to_string(key) + '\0';
  return cmd.size() >= tail.size() && cmd.compare(cmd.size() - tail.size(), tail.size(), tail) == 0;
}

// The sqlite3 tool on a database file.
inline std::string sqlite(const std::string& file, const std::string& sql) { return run_tool({"sqlite3", file, sql}); }

// The names of the shared-memory objects of a session key that exist.
inline std::vector<std::string> objects_of(int32_t key) {
  char shm[32], sem[32];
  std::snprintf(shm, sizeof shm, "SHM_%x", static_cast<unsigned>(key));
  std::snprintf(sem, sizeof sem, "sem.SEM_%x_", static_cast<unsigned>(key));
  std::vector<std::string> found;
  if (DIR* d = ::opendir("/dev/shm")) {
    while (struct dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == shm || n.rfind(sem, 0) == 0) found.push_back(n);
    }
    ::closedir(d);
  }
  return found;
}

}  // namespace gwtest
