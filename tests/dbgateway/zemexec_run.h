// The gateway's end-to-end runs: zemexec as the session, starting the probe command (standing in
// as BRENIK) on a script of its lines, in a private directory; the output read back.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gateway.h"

extern char** environ;

namespace gwtest {

// A file's bytes; nothing for a file of /proc whose process ended while it was read (the read
// fails with ESRCH, which the stream reports by throwing).
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

inline void touch(const std::string& path) { std::ofstream(path) << ""; }

// Reaps every ended child (this process takes over the orphans of the sessions it kills).
inline void reap_all() {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

class ZemexecRun {
 protected:
  // The directories of a run: bin (with the probe as brenik), tmp and work.
  bool prepare() {
    for (const char* d : {"/bin", "/tmp", "/work"})
      if (::mkdir((root_ / d).c_str(), 0700) != 0) return false;
    return ::symlink((std::string(MORVANE_BIN_DIR) + "/dbprobe").c_str(), (root_ / "bin/brenik").c_str()) == 0;
  }

  // Starts zemexec on "BRENIK x y z" with the probe's script; with `hold`, it waits until
  // release() before it runs.
  void start(const std::string& script, const std::map<std::string, std::string>& env = {}, bool hold = false) {
    std::ofstream(root_ / "script") << script;
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e, k = kv.substr(0, kv.find('='));
      if (k == "ZEMBIN" || k == "TMPDIR" || k == "ZEM_SESSION" || k == "ZEM_DBMS_FAULT" || k == "ZEM_DBMS_BATCH" ||
          k == "DBPROBE_SCRIPT")
        continue;
      envs.push_back(kv);
    }
    envs.push_back("ZEMBIN=" + (root_ / "bin"));
    envs.push_back("TMPDIR=" + (root_ / "tmp"));
    envs.push_back("DBPROBE_SCRIPT=" + (root_ / "script"));
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    out_ = root_ / "stdout";
    ::unlink(out_.c_str());  // nothing of an earlier run is read as this run's output
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(gate[1]);
      char c;
      if (hold && ::read(gate[0], &c, 1) != 1) ::_exit(126);
      const std::string zemexec = std::string(MORVANE_BIN_DIR) + "/zemexec";
      std::vector<char*> argv{const_cast<char*>(zemexec.c_str()), const_cast<char*>("-c"),
                              const_cast<char*>("BRENIK x y z"), nullptr};
      std::vector<char*> ev;
      for (auto& e : envs) ev.push_back(e.data());
      ev.push_back(nullptr);
      int i = ::open("/dev/null", O_RDONLY), o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
          r = ::open((root_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(i, 0);
      ::dup2(o, 1);
      ::dup2(r, 2);
      if (::chdir((root_ / "work").c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), ev.data());
      ::_exit(127);
    }
    ::close(gate[0]);
    gate_ = gate[1];
  }
  void release() {
    ASSERT_EQ(::write(gate_, "x", 1), 1);
    ::close(gate_);
  }
  // Waits for zemexec to end; its exit value, or -1 when it has not ended in time. The ended
  // process is left unreaped (reap_all takes it): its number is the key of its servers and
  // objects, which the test still looks for, and no other process gets it meanwhile.
  int wait(int seconds = 120) {
    for (int i = 0; i < seconds * 100; ++i) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
        return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  // Waits for a line of the output that begins with the text; the line, or empty.
  std::string line(const std::string& begins, int seconds = 60) {
    for (int i = 0; i < seconds * 100; ++i) {
      std::istringstream in(slurp(out_));
      for (std::string l; std::getline(in, l);)
        if (l.rfind(begins, 0) == 0) return l;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }
  std::vector<std::string> lines() {
    std::vector<std::string> all;
    std::istringstream in(slurp(out_));
    for (std::string l; std::getline(in, l);) all.push_back(l);
    return all;
  }

  TempDir root_;
  std::string out_;
  pid_t pid_ = -1;
  int gate_ = -1;
};

}  // namespace gwtest
