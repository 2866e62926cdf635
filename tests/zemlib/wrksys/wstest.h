// Helpers of the workspace tests: a fresh directory, fixtures from zemfix descriptions, the
// driver program run in a process of its own (with settings, as another user, or with
// signals), and workspace trees as sorted listings.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mofeat/feat.h"
#include "zemfix/zemfix.h"

extern char** environ;

namespace wstest {

namespace fs = std::filesystem;

inline const std::string kBin = MORVANE_BIN_DIR;
inline const std::string kData = std::string(MORVANE_TEST_DATA) + "/wrksys";

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void spit(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline void libraries() {
  static bool done = false;
  if (!done) {
    int32_t st = 0;
    BASEINIT(st);
    FEATINIT(st);
    done = true;
  }
}

// A fresh directory (readable by every user, for the tests run as another one), removed at
// the end.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/wrksys.XXXXXX";
    if (::mkdtemp(tmpl)) path = tmpl;
    ::chmod(path.c_str(), 0755);
  }
  ~TempDir() {
    if (!path.empty()) {
      std::error_code ec;
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
      for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(path, ec);
    }
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Builds a description into the workspace (the session's convention unless it says).
inline void build(const std::string& ws, const std::string& text) {
  libraries();
  zemfix::build(zemfix::parse(text, "fixture"), ws);
}

inline void build_file(const std::string& ws, const std::string& file) { build(ws, slurp(kData + "/" + file)); }

// Copies a tree as it is (links as links), for fixtures used more than once.
inline void copy_tree(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

struct Result {
  int status = -1;
  std::string out, err;
  bool exited() const { return WIFEXITED(status); }
  // The driver's last line "status N".
  int result() const {
    size_t at = out.rfind("status ");
    return at == std::string::npos ? -999 : std::atoi(out.c_str() + at + 7);
  }
};

// Runs argv (argv[0] a path) in dir, with the environment plus `env`; `as_other` runs it as
// the unprivileged user 65534 (through setpriv when the tests run as root).
inline Result run(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env = {},
                  bool as_other = false) {
  Result r;
  char outp[] = "/tmp/wrksys_out.XXXXXX", errp[] = "/tmp/wrksys_err.XXXXXX";
  int o = ::mkstemp(outp), e = ::mkstemp(errp);
  std::vector<std::string> a = argv;
  if (as_other && ::geteuid() == 0)
    a.insert(a.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  std::vector<std::string> envs;
  for (char** p = environ; *p; ++p) envs.push_back(*p);
  for (const auto& s : env) envs.push_back(s);
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::dup2(in, 0);
    std::vector<char*> av, ev;
    for (auto& s : a) av.push_back(s.data());
    av.push_back(nullptr);
    for (auto& s : envs) ev.push_back(s.data());
    ev.push_back(nullptr);
    ::execve(av[0], av.data(), ev.data());
    ::_exit(127);
  }
  ::waitpid(pid, &r.status, 0);
  ::close(o);
  ::close(e);
  r.out = slurp(outp);
  r.err = slurp(errp);
  ::unlink(outp);
  ::unlink(errp);
  return r;
}

// The workspace driver (tests/zemlib/wrksys/wrkdrv.cpp).
inline Result drv(const std::vector<std::string>& args, const std::string& dir, const std::vector<std::string>& env = {},
                  bool as_other = false) {
  std::vector<std::string> a = {kBin + "/wrkdrv"};
  a.insert(a.end(), args.begin(), args.end());
  return run(a, dir, env, as_other);
}

// The tree below a directory, one line an entry, sorted: "name/" for a directory, "name ->
// target" for a link, "name" for a file.
inline std::vector<std::string> tree(const std::string& root) {
  std::vector<std::string> v;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink())
      v.push_back(name + " -> " + fs::read_symlink(it->path()).string());
    else if (it->is_directory())
      v.push_back(name + "/");
    else
      v.push_back(name);
  }
  std::sort(v.begin(), v.end());
  return v;
}

// The names of the tree's files (no directories) without their paths, sorted.
inline std::vector<std::string> file_names(const std::string& root) {
  std::vector<std::string> v;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// The records of a QIRO directory file: "name stem" for live ones, "- deleted" for the others.
inline std::vector<std::string> dir_records(const std::string& file) {
  std::string b = slurp(file);
  std::vector<std::string> v;
  for (size_t at = 16; at + 380 <= b.size(); at += 380) {
    std::string name = b.substr(at, 32), stem = b.substr(at + 32, 8);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    v.push_back(b[at + 63] == 1 ? "- deleted" : name + " " + stem);
  }
  return v;
}

// Writes a directory file of the feature library's layout with `live` tables and `deleted`
// deleted records (the tables' files are not made).
inline void write_dir_file(const std::string& file, int live, int deleted, bool pre) {
  std::string b("MFQD", 4);
  const int32_t head[3] = {1, 380, live + deleted};
  b.append(reinterpret_cast<const char*>(head), sizeof head);
  for (int i = 0; i < live + deleted; ++i) {
    std::string r(380, '\0');
    std::string name = "t" + std::to_string(i);
    r.replace(0, 32, name + std::string(32 - name.size(), ' '));
    char stem[16];
    std::snprintf(stem, sizeof stem, pre ? "ZEM%03d  " : "ZEM%04d ", i % (pre ? 1000 : 10000));
    r.replace(32, 8, stem, 8);
    r.replace(40, 8, "ZEM     ");
    r[63] = i < live ? 0 : 1;
    r[78] = r[79] = ' ';
    b += r;
  }
  spit(file, b);
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace wstest
