// Helpers of the gateway tests: private directories, databases of both back-ends made and read
// with their own tools (sqlite3, psql), and the objects of a session key in the shared-memory
// file system.
#pragma once
#include <dirent.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"
#include "dbgateway/area.h"

namespace gwtest {

inline const std::string kServer = std::string(MORVANE_BIN_DIR) + "/dbsqlite";
inline const std::string kPgServer = std::string(MORVANE_BIN_DIR) + "/dbpostgres";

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

inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  if (!s.empty() && s.back() == sep) out.push_back("");
  return out;
}

inline std::string rtrim(const std::string& s) { return std::string(base::trim_right(s, " \r")); }

inline std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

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

// The socket directory of the test cluster of PostgreSQL: ZEM_TEST_PGHOST, else the one the
// ctest fixture started (scripts/pg-cluster.sh). Empty, with the reason, when there is none.
inline std::string pg_host(std::string& why) {
  if (const char* h = std::getenv("ZEM_TEST_PGHOST"); h && *h) return h;
  std::string host;
  if (FILE* f = std::fopen(MORVANE_PG_STATE "/host", "re")) {
    char buf[512];
    if (std::fgets(buf, sizeof buf, f)) host = buf;
    std::fclose(f);
  }
  while (!host.empty() && (host.back() == '\n' || host.back() == ' ')) host.pop_back();
  if (host.empty())
    why = "no PostgreSQL cluster for the tests: ZEM_TEST_PGHOST is not set and " MORVANE_PG_STATE
          "/host is missing (scripts/pg-cluster.sh start <dir>, or the ctest fixture pg_cluster_start)";
  return host;
}

// A new empty database of one back-end: a SQLite file in a directory, or a database of the
// test cluster (dropped again at the end). The gateway reaches it through `server` with the
// connect argument `arg`; `cli` runs a statement through the back-end's own tool and gives its
// output, rows one a line, columns separated by "|".
class TestDb {
 public:
  enum Kind { kSqlite, kPostgres };
  TestDb(Kind kind, const std::string& dir, const std::string& name) : kind_(kind) {
    if (kind == kSqlite) {
      file_ = dir + "/" + name + ".db";
      run_tool({"sqlite3", file_, "pragma user_version = 0"});
      return;
    }
    host_ = pg_host(error);
    if (host_.empty()) return;
    static int n = 0;
    db_ = name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    run_tool({"psql", "-X", "-q", "-h", host_, "-U", "postgres", "-d", "postgres", "-c", "create database " + db_});
    if (run_tool({"psql", "-X", "-h", host_, "-U", "postgres", "-d", db_, "-At", "-c", "select 1"}) != "1")
      error = "cannot make the database " + db_ + " in the cluster at " + host_;
  }
  ~TestDb() {
    if (kind_ == kPostgres && !db_.empty())
      run_tool({"psql", "-X", "-q", "-h", host_, "-U", "postgres", "-d", "postgres", "-c",
                "drop database if exists " + db_ + " with (force)"});
  }
  TestDb(const TestDb&) = delete;
  TestDb& operator=(const TestDb&) = delete;

  Kind kind() const { return kind_; }
  const char* kind_name() const { return kind_ == kSqlite ? "sqlite" : "postgres"; }
  std::string server() const { return kind_ == kSqlite ? kServer : kPgServer; }
  std::string arg() const {
    return kind_ == kSqlite ? file_ : "postgresql:///" + db_ + "?host=" + host_ + "&user=postgres";
  }
  // The probe's connect line for the database under a name.
  std::string connect(const std::string& name) const { return "connect " + name + " " + server() + " " + arg(); }
  // PostgreSQL: the cluster's socket directory and the database's name.
  const std::string& host() const { return host_; }
  const std::string& database() const { return db_; }
  std::string cli(const std::string& sql) const {
    if (kind_ == kSqlite) return run_tool({"sqlite3", file_, sql});
    return run_tool({"psql", "-X", "-q", "-h", host_, "-U", "postgres", "-d", db_, "-At", "-c", sql});
  }
  std::string error;  // why the database could not be made

 private:
  Kind kind_;
  std::string file_, host_, db_;
};

// The names of this user's shared-memory objects of a session key that exist (the area
// "SHM_<key>_u<uid>_<tag>", the semaphores "sem.SEM_<key>_u<uid>_<tag>_<i>").
inline std::vector<std::string> objects_of(int32_t key, unsigned uid = ::geteuid()) {
  char shm[48], sem[48];
  std::snprintf(shm, sizeof shm, "SHM_%x_u%u_", static_cast<unsigned>(key), uid);
  std::snprintf(sem, sizeof sem, "sem.SEM_%x_u%u_", static_cast<unsigned>(key), uid);
  std::vector<std::string> found;
  if (DIR* d = ::opendir("/dev/shm")) {
    while (struct dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.rfind(shm, 0) == 0 || n.rfind(sem, 0) == 0) found.push_back(n);
    }
    ::closedir(d);
  }
  return found;
}

// Objects as a killed session of this user leaves them: an area of the size of ours naming its
// semaphores in its head (with the session's start), and the semaphores.
inline bool leave_session_objects(int32_t key, uint64_t started, uint64_t sem_tag, bool with_area = true) {
  const unsigned uid = ::geteuid();
  if (with_area) {
    const std::string area = csa::area_name(key, uid, csa::tag_text(0x1234abcdULL + static_cast<uint64_t>(key)));
    const int fd = ::shm_open(area.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) return false;
    if (::ftruncate(fd, csa::kAreaSize) != 0) return ::close(fd), false;
    void* p = ::mmap(nullptr, csa::kAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return ::close(fd), false;
    CsaArea a(static_cast<uint8_t*>(p), csa::kAreaSize);
    a.put_u64(csa::kSessionStart, started);
    a.put_u64(csa::kSemaphoreTag, sem_tag);
    ::munmap(p, csa::kAreaSize);
    ::close(fd);
  }
  for (int i = 0; i < csa::kSemaphores; ++i) {
    sem_t* s = ::sem_open(csa::semaphore_name(key, uid, sem_tag, i).c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (s == SEM_FAILED) return false;
    ::sem_close(s);
  }
  return true;
}

// A process number that no process has now: a child's, once it is reaped.
inline pid_t ended_process() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  return pid;
}

}  // namespace gwtest
