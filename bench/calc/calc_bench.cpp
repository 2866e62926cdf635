// [CALC] beside tclsh (braced expressions, as Tcl is written) and python3, two ways:
//
// The evaluation: a million lines "[CALC <s> + <i>]" in this process, each expanded by EVLLIN
// and its result read back as the next s, beside the loops
//   set s [expr {$s + $i}]          (tclsh, timed by its own `time`)
//   s = s + i                       (python3, timed by its own clock)
// each peer's loop timed inside the peer, so its start does not count.
//
// The loop: the same sum as a whole program, zemexec running
//   &SV s 0
//   &DO i = 1 &TO <n>
//   &SV s [CALC %s% + %i%]
//   &END
// beside the same script in tclsh and python3, the best of three runs of each.
//
// Every side must give the same sum. Result lines: CALC against tclsh and python3, for the
// evaluation and for the loop.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "bench/process.h"
#include "mobase/mes.h"
#include "qex/core.h"
#include "qex/evl.h"
#include "qex/names.h"
#include "qex/quote.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A peer's loop timed inside the peer: the script prints its seconds, then the sum. The time
// is the loop's own; the peak memory the peer process's.
bench::Checked run_peer(const std::string& line, const std::string& out, const std::string& sum) {
  bench::Checked p;
  p.m = bench::timed(line + " > '" + out + "' 2>&1");
  p.output = bench::read_file(out);
  double seconds = -1;
  char got[64] = "";
  if (p.m.status == 0 && std::sscanf(p.output.c_str(), "%lf %63s", &seconds, got) == 2 && seconds >= 0 &&
      sum == got) {
    p.ok = true;
    p.m.seconds = seconds;
  }
  return p;
}

void bench_line(const char* peer, const bench::Measure& ours, const bench::Checked& theirs, bool ok) {
  std::printf("BENCH CALC %s %.3f %.3f %.1f %.1f%s\n", peer, ours.seconds, theirs.m.seconds, ours.peak_kb / 1024.0,
              theirs.m.peak_kb / 1024.0, ok && theirs.ok ? "" : " FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  qex::strini();
  qex::SYMINI();
  qex::STKINI();
  FUNBD();
  MESIAM(Fstr("CALCBENCH"));
  int32_t one = 1, zero = 0;
  qex::QEXENV(one, Fstr(""), zero, Fstr(""), zero);
  qex::evl_register();

  // The line is built as substitution builds it: the texts of s (the last result) and i.
  char buf[qex::kLineMax];
  Fstr line(buf, sizeof buf);
  char s[64] = "0";
  size_t s_length = 1;
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    char* w = buf;
    std::memcpy(w, "[CALC ", 6);
    w += 6;
    std::memcpy(w, s, s_length);
    w += s_length;
    std::memcpy(w, " + ", 3);
    w = std::to_chars(w + 3, buf + sizeof buf, i).ptr;
    *w++ = ']';
    int32_t length = static_cast<int32_t>(w - buf), status = 0;
    qex::EVLLIN(status, line, length);
    if (status != 0 || length <= 0 || length >= static_cast<int32_t>(sizeof s)) {
      std::printf("evaluation failed at i = %ld\n", i);
      return 1;
    }
    std::memcpy(s, buf, static_cast<size_t>(length));
    s_length = static_cast<size_t>(length);
  }
  bench::Measure qex;
  qex.seconds = seconds_since(t0);
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  qex.peak_kb = ru.ru_maxrss;
  s[s_length] = '\0';
  // The lines above sum 0 .. n-1.
  const std::string sum = std::to_string((n - 1) * n / 2);
  const bool qex_ok = sum == s;

  const char* data = std::getenv("MORVANE_BENCH_DATA");
  std::string dir;
  if (data && *data) {
    dir = std::string(data) + "/calc";
    ::mkdir(dir.c_str(), 0700);
  } else {
    char temp[] = "/tmp/calc_bench_XXXXXX";
    if (::mkdtemp(temp) == nullptr) return 1;
    dir = temp;
  }
  const std::string count = std::to_string(n);
  bench::write_file(dir + "/evaluate.tcl", "set s 0\nset t [time {for {set i 0} {$i < " + count +
                                               "} {incr i} {set s [expr {$s + $i}]}}]\n"
                                               "puts \"[expr {[lindex $t 0] / 1e6}] $s\"\n");
  bench::write_file(dir + "/evaluate.py", "import time\nt = time.perf_counter()\ns = 0\nfor i in range(" + count +
                                              "):\n    s = s + i\nprint(time.perf_counter() - t, s)\n");
  const std::string out = dir + "/out.txt";
  const std::string in_dir = "cd '" + dir + "' && ";
  const bench::Checked tcl = run_peer(in_dir + "tclsh evaluate.tcl", out, sum);
  const std::string python = "'" + bench::python_program(dir + "/python.txt") + "'";
  const bench::Checked py = run_peer(in_dir + python + " evaluate.py", out, sum);

  // The loop as whole programs: the sum of 1 .. n.
  const std::string loop_sum = std::to_string(n * (n + 1) / 2);
  bench::write_file(dir + "/loop.qex", "&SV s 0\n&DO i = 1 &TO " + count + "\n&SV s [CALC %s% + %i%]\n&END\n"
                                       "&RETURN &INFORM %s%\n");
  bench::write_file(dir + "/loop.tcl", "set s 0\nfor {set i 1} {$i <= " + count +
                                           "} {incr i} {set s [expr {$s + $i}]}\nputs $s\n");
  bench::write_file(dir + "/loop.py", "s = 0\nfor i in range(1, " + std::to_string(n + 1) + "):\n    s = s + i\nprint(s)\n");
  const bench::Checked loop = bench::best_of(3, in_dir + "'" MORVANE_BIN_DIR "/zemexec' loop.qex < /dev/null", out, loop_sum);
  const bench::Checked tcl_loop = bench::best_of(3, in_dir + "tclsh loop.tcl", out, loop_sum);
  const bench::Checked py_loop = bench::best_of(3, in_dir + python + " loop.py", out, loop_sum);

  std::printf("lines %ld, sum %s%s\n", n, s, qex_ok ? "" : " (WRONG)");
  std::printf("The evaluation (each loop timed inside its own process):\n");
  std::printf("  QEX [CALC] (EVLLIN):  %.3f s (%.0f ns a line)\n", qex.seconds,
              qex.seconds * 1e9 / static_cast<double>(n));
  std::printf("  tclsh, braced expr:   %.3f s%s\n", tcl.m.seconds, tcl.ok ? "" : " FAILED");
  std::printf("  python3:              %.3f s%s\n", py.m.seconds, py.ok ? "" : " FAILED");
  std::printf("  QEX / tclsh: %.2f (at most 3 wanted); QEX / python3: %.2f\n",
              tcl.ok ? qex.seconds / tcl.m.seconds : 0.0, py.ok ? qex.seconds / py.m.seconds : 0.0);
  std::printf("The loop (whole programs, best of three):\n");
  std::printf("  QEX (zemexec):        %.3f s  peak %.1f MB%s\n", loop.m.seconds, loop.m.peak_kb / 1024.0,
              loop.ok ? "" : " FAILED");
  std::printf("  tclsh, braced expr:   %.3f s  peak %.1f MB%s\n", tcl_loop.m.seconds, tcl_loop.m.peak_kb / 1024.0,
              tcl_loop.ok ? "" : " FAILED");
  std::printf("  python3:              %.3f s  peak %.1f MB%s\n", py_loop.m.seconds, py_loop.m.peak_kb / 1024.0,
              py_loop.ok ? "" : " FAILED");
  std::printf("  QEX / tclsh: %.2f; QEX / python3: %.2f\n", tcl_loop.ok ? loop.m.seconds / tcl_loop.m.seconds : 0.0,
              py_loop.ok ? loop.m.seconds / py_loop.m.seconds : 0.0);
  bench_line("tclsh/evaluation", qex, tcl, qex_ok);
  bench_line("python3/evaluation", qex, py, qex_ok);
  bench_line("tclsh/loop", loop.m, tcl_loop, loop.ok);
  bench_line("python3/loop", loop.m, py_loop, loop.ok);
  if (!(data && *data)) std::filesystem::remove_all(dir);
  return qex_ok && tcl.ok && py.ok && loop.ok && tcl_loop.ok && py_loop.ok ? 0 : 1;
}
