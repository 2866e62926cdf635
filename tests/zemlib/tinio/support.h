// Helpers of the TIN store tests: a fresh directory, workspaces of either convention, the
// messages of a call, TINs opened with a few options, and tintool run as a program.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mobase/mes.h"
#include "tinfix.h"
#include "tinio/fileset.h"
#include "tinio/options.h"

extern char** environ;

namespace tintest {

namespace fs = std::filesystem;

inline void libraries() {
  static bool done = false;
  if (!done) {
    int32_t st = 0;
    BASEINIT(st);
    done = true;
  }
}

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/tinio.XXXXXX";
    if (::mkdtemp(tmpl)) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

constexpr bool kNew = true, kPre = false;

// A workspace directory of a convention: its QIRO directory file says which.
inline std::string workspace(const std::string& dir, bool names_new) {
  fs::create_directories(dir + "/qiro");
  tinfix::spit(dir + "/qiro/" + (names_new ? "zem.dir" : "zemdr9"), "");
  return dir;
}

// The messages issued while the body runs (held, not shown).
template <typename F>
std::string messages_of(F&& body) {
  MESHLD(1);
  body();
  std::string held = MESHGT();
  MESHLD(0);
  return held;
}

// Options: access and open mode (-1 leaves it), battery size.
inline std::vector<TinOption> opts(int32_t access, int32_t open_mode = -1, int32_t battery = -1) {
  std::vector<TinOption> o = {TIN_IntOption(kTinOptAccess, access)};
  if (open_mode >= 0) o.push_back(TIN_IntOption(kTinOptOpenMode, open_mode));
  if (battery >= 0) o.push_back(TIN_IntOption(kTinOptBattery, battery));
  return o;
}
inline TinContext* open_tin(const std::string& path, const std::vector<TinOption>& o) {
  libraries();
  return TIN_OpenTin(path.c_str(), o.data(), static_cast<int32_t>(o.size()));
}
inline TinContext* open_read(const std::string& path) { return open_tin(path, opts(1)); }
inline TinContext* open_update(const std::string& path) { return open_tin(path, opts(1, 2)); }
inline TinContext* new_tin(const std::string& path) { return open_tin(path, opts(0, 0)); }

// A TIN of a description saved at a path: the status of the save.
inline int32_t save_desc(const tinfix::Desc& d, const std::string& path, float zfactor = 1.0f) {
  std::vector<TinOption> o = opts(0, 0);
  if (zfactor != 1.0f) o.push_back(TIN_RealOption(kTinOptZFactor, zfactor));
  TinContext* tin = open_tin(path, o);
  if (!tin) return -99;
  tinfix::write(tin, d);
  const TinOption save[] = {{kTinOptOpenMode, 1}};
  const int32_t st = TIN_SaveTin(tin, path.c_str(), save, 1);
  TIN_CloseTin(tin);
  return st;
}

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> n;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

struct ToolRun {
  int status = -1;
  std::string out;
};
// tintool with arguments, the environment plus `env`, standard input from a file (or none).
inline ToolRun tintool(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   const std::string& input = "/dev/null") {
  ToolRun r;
  char outp[] = "/tmp/tintool_out.XXXXXX";
  const int o = ::mkstemp(outp);
  std::vector<std::string> a = {std::string(MORVANE_BIN_DIR) + "/tintool"};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<std::string> envs;
  for (char** p = environ; *p; ++p) envs.push_back(*p);
  envs.insert(envs.end(), env.begin(), env.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.c_str(), O_RDONLY);
    ::dup2(o, 1);
    ::dup2(o, 2);
    ::dup2(in, 0);
    std::vector<char*> av, ev;
    for (auto& s : a) av.push_back(s.data());
    av.push_back(nullptr);
    for (auto& s : envs) ev.push_back(s.data());
    ev.push_back(nullptr);
    ::execve(av[0], av.data(), ev.data());
    ::_exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = tinfix::slurp(outp);
  ::close(o);
  ::unlink(outp);
  return r;
}

}  // namespace tintest
