// bench: running a command line with its wall time and peak memory, and small file helpers
// shared by the benchmark programs.
#pragma once
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

struct Measure {
  double seconds = 0;
  long peak_kb = 0;  // largest resident set of the command and the processes it waited for
  int status = -1;
};

// Waits for the child `pid` started at `start`: its wall time, and its peak resident memory
// from wait4.
inline Measure reaped(pid_t pid, std::chrono::steady_clock::time_point start) {
  Measure m;
  struct rusage ru {};
  int status = 0;
  ::wait4(pid, &status, 0, &ru);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_kb = ru.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

// Runs a shell command line, timing it.
inline Measure timed(const std::string& line) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return reaped(pid, start);
}

// Runs a program without a shell between (for start-up times, where a shell's own start would
// count): argv[0] found on PATH, in directory `dir`, standard input from /dev/null, standard
// output and error into `out` (truncated).
inline Measure timed_exec(const std::vector<std::string>& argv, const std::string& dir, const std::string& out) {
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || ::chdir(dir.c_str()) != 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(o, 2);
    ::execvp(a[0], a.data());
    _exit(127);
  }
  return reaped(pid, start);
}

// The median of the times of `runs` runs (after one not counted), with the largest peak memory
// of them; the status of the first run that failed, if any.
template <class Run>
Measure median_of(int runs, Run run) {
  run();
  std::vector<double> times;
  Measure m;
  m.status = 0;
  for (int i = 0; i < runs; ++i) {
    Measure t = run();
    times.push_back(t.seconds);
    m.peak_kb = std::max(m.peak_kb, t.peak_kb);
    if (t.status != 0) {
      m.status = t.status;
      break;
    }
  }
  std::sort(times.begin(), times.end());
  m.seconds = times[times.size() / 2];
  return m;
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A run whose output was checked.
struct Checked {
  Measure m;
  std::string output;  // what it printed, when it failed
  bool ok = false;
};

// The best of `runs` runs of a shell command line, whose output (standard output and error)
// must hold `expected` followed by a newline; the largest peak memory of them. Stops at the
// first run that fails.
inline Checked best_of(int runs, const std::string& line, const std::string& out_file, const std::string& expected) {
  Checked b;
  for (int r = 0; r < runs; ++r) {
    Measure m = timed(line + " > '" + out_file + "' 2>&1");
    std::string out = read_file(out_file);
    if (m.status != 0 || out.find(expected + "\n") == std::string::npos) {
      b.ok = false;
      b.output = out;
      b.m = m;
      return b;
    }
    const long peak = std::max(b.m.peak_kb, m.peak_kb);
    if (r == 0 || m.seconds < b.m.seconds) b.m = m;
    b.m.peak_kb = peak;
    b.ok = true;
  }
  return b;
}

// The interpreter that `python3` on the PATH runs (not a wrapper script in front of it, whose
// own start would count), empty when there is none; `scratch` is a file it may write.
inline std::string python_program(const std::string& scratch) {
  if (timed("python3 -c 'import sys; print(sys.executable)' > '" + scratch + "' 2>/dev/null").status != 0) return "";
  std::string p = read_file(scratch);
  while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
  return p;
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace bench
