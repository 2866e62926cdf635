// The macro interpreter as a user meets it, through zemexec, beside tclsh (braced expressions,
// as Tcl is written), python3 and bash:
//
// The loop, n passes (default a million) of a [CALC], a [SUBST], a [LENGTH] and an &IF:
//   &SV s 0
//   &SV c 0
//   &DO i = 1 &TO <n>
//   &SV s [CALC %s% + %i%]
//   &SV w [SUBST %i% 0 x]
//   &IF [LENGTH %w%] > 5 &THEN &SV c [CALC %c% + 1]
//   &END
//   &RETURN &INFORM %s% %c%
// Every side must print n(n+1)/2 and the count of numbers up to n with more than five digits.
// Times are the best of three runs; the peak memory of n passes is shown beside that of a
// thousand. The same loop with only the plain substitution (&SV s %s%) shows the line engine's
// share.
//
// The start: an empty macro (&RETURN), start to end, beside tclsh and python3 running an empty
// script; and a command's start, TOVRAN through zemexec on a grid of one cell. These are
// medians of many runs, each program started without a shell.
//
// Result lines: QEX against tclsh and against python3 for the loop and for the start, and
// TOVRAN's start against the empty macro.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/process.h"

namespace {

const std::string kBin = MORVANE_BIN_DIR;

std::string loop_qex(long n) {
  return "&SV s 0\n&SV c 0\n&DO i = 1 &TO " + std::to_string(n) +
         "\n&SV s [CALC %s% + %i%]\n&SV w [SUBST %i% 0 x]\n&IF [LENGTH %w%] > 5 &THEN &SV c [CALC %c% + 1]\n"
         "&END\n&RETURN &INFORM %s% %c%\n";
}

std::string loop_tcl(long n) {
  return "set s 0\nset c 0\nfor {set i 1} {$i <= " + std::to_string(n) +
         "} {incr i} {\n  set s [expr {$s + $i}]\n  set w [string map {0 x} $i]\n"
         "  if {[string length $w] > 5} {set c [expr {$c + 1}]}\n}\nputs \"$s $c\"\n";
}

std::string loop_py(long n) {
  return "s = 0\nc = 0\nfor i in range(1, " + std::to_string(n + 1) +
         "):\n    s = s + i\n    w = str(i).replace('0', 'x')\n    if len(w) > 5:\n        c = c + 1\nprint(s, c)\n";
}

std::string loop_sh(long n) {
  return "s=0\nc=0\nfor ((i = 1; i <= " + std::to_string(n) +
         "; i++)); do\n  s=$((s + i))\n  w=${i//0/x}\n  if (( ${#w} > 5 )); then c=$((c + 1)); fi\ndone\necho \"$s $c\"\n";
}

// What the loop prints: the sum and the count of numbers 1..n of six digits or more.
std::string expected(long n) {
  const long c = n >= 100000 ? n - 99999 : 0;
  return std::to_string(n * (n + 1) / 2) + " " + std::to_string(c);
}

void show(const char* name, const bench::Checked& b) {
  std::printf("%-34s %8.3f s  peak %7.1f MB%s\n", name, b.m.seconds, b.m.peak_kb / 1024.0,
              b.ok ? "" : "  FAILED (wrong result or status)");
  if (!b.ok) std::printf("%s\n", b.output.substr(0, 2000).c_str());
}

void show_start(const char* name, const bench::Measure& m) {
  std::printf("%-34s %8.2f ms  peak %7.1f MB%s\n", name, m.seconds * 1e3, m.peak_kb / 1024.0,
              m.status == 0 ? "" : "  FAILED");
}

double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

void bench_line(const char* command, const std::string& peer, const bench::Measure& ours, const bench::Measure& theirs,
                bool ok) {
  std::printf("BENCH %s %s %.4f %.4f %.1f %.1f%s\n", command, peer.c_str(), ours.seconds, theirs.seconds,
              ours.peak_kb / 1024.0, theirs.peak_kb / 1024.0, ok ? "" : " FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int start_runs = argc > 2 ? std::atoi(argv[2]) : 41;
  const char* data = std::getenv("MORVANE_BENCH_DATA");
  std::string dir;
  bool made = false;
  if (data && *data) {
    dir = std::string(data) + "/qex";
    ::mkdir(dir.c_str(), 0700);
  } else {
    char temp[] = "/tmp/qex_bench_XXXXXX";
    if (::mkdtemp(temp) == nullptr) return 1;
    dir = temp;
    made = true;
  }
  const std::string want = expected(n);
  std::printf("a loop of %ld passes, printing \"%s\", in %s\n", n, want.c_str(), dir.c_str());

  bench::write_file(dir + "/loop.qex", loop_qex(n));
  bench::write_file(dir + "/small.qex", loop_qex(1000));
  bench::write_file(dir + "/plain.qex",
                    "&SV s 0\n&DO i = 1 &TO " + std::to_string(n) + "\n&SV s %s%\n&END\n&RETURN &INFORM %s%\n");
  bench::write_file(dir + "/loop.tcl", loop_tcl(n));
  bench::write_file(dir + "/loop.py", loop_py(n));
  bench::write_file(dir + "/loop.sh", loop_sh(n));
  const std::string python = bench::python_program(dir + "/python.txt");
  const std::string in_dir = "cd '" + dir + "' && ";
  const std::string out = dir + "/out.txt";
  const std::string zemexec = "'" + kBin + "/zemexec'";
  const bench::Checked qex = bench::best_of(3, in_dir + zemexec + " loop.qex < /dev/null", out, want);
  const bench::Checked small = bench::best_of(1, in_dir + zemexec + " small.qex < /dev/null", out, expected(1000));
  const bench::Checked plain = bench::best_of(3, in_dir + zemexec + " plain.qex < /dev/null", out, "0");
  const bench::Checked tcl = bench::best_of(3, in_dir + "tclsh loop.tcl", out, want);
  const bench::Checked py = python.empty() ? bench::Checked{{}, "python3 not found", false}
                                 : bench::best_of(3, in_dir + "'" + python + "' loop.py", out, want);
  const bench::Checked sh = bench::best_of(3, in_dir + "bash loop.sh", out, want);

  std::printf("\nThe loop ([CALC], [SUBST], [LENGTH] and an &IF a pass):\n");
  show("QEX (zemexec loop.qex)", qex);
  show("QEX, 1,000 passes", small);
  show("QEX, &SV s %s% (no function)", plain);
  show("tclsh, braced expr", tcl);
  show("python3", py);
  show("bash", sh);
  if (qex.ok && qex.m.seconds > 0) {
    std::printf("QEX / tclsh: %.2f (at most 2.5 wanted); QEX / python3: %.2f; QEX / bash: %.2f\n",
                ratio(qex.m.seconds, tcl.m.seconds), ratio(qex.m.seconds, py.m.seconds),
                ratio(qex.m.seconds, sh.m.seconds));
    std::printf("peak memory: %.1f MB for %ld passes, %.1f MB for 1,000 (difference %.1f MB)\n", qex.m.peak_kb / 1024.0,
                n, small.m.peak_kb / 1024.0, (qex.m.peak_kb - small.m.peak_kb) / 1024.0);
  }
  if (plain.ok && plain.m.seconds > 0)
    std::printf("QEX without the functions / tclsh: %.2f\n", ratio(plain.m.seconds, tcl.m.seconds));

  // The start. The command's workspace: one short line in a window of one cell.
  bench::write_file(dir + "/empty.qex", "&RETURN\n");
  bench::write_file(dir + "/empty.tcl", "");
  bench::write_file(dir + "/empty.py", "");
  bench::write_file(dir + "/one.txt",
                    "coverage line double\n  arc 1\n    0.2 0.5\n    0.8 0.5\n  bnd 0 0 1 1\n  table aat\n"
                    "    item V      4   5  B  0\n    rows\n      7\n  end\nend\n");
  bench::write_file(dir + "/commands", "SETWINDOW 0 0 1 1\nTOVRAN ws/line V # # # ws/one 1\n");
  const bool built = bench::timed(in_dir + "rm -rf ws && '" + kBin + "/zemfix' build one.txt ws > zemfix.txt 2>&1")
                         .status == 0;
  const std::string start_out = dir + "/start.txt";
  const bench::Measure empty = bench::median_of(
      start_runs, [&] { return bench::timed_exec({kBin + "/zemexec", "empty.qex"}, dir, start_out); });
  const bench::Measure tcl_start =
      bench::median_of(start_runs, [&] { return bench::timed_exec({"tclsh", "empty.tcl"}, dir, start_out); });
  bench::Measure py_start;
  if (!python.empty())
    py_start = bench::median_of(start_runs, [&] { return bench::timed_exec({python, "empty.py"}, dir, start_out); });
  ::setenv("ZEMBIN", kBin.c_str(), 1);
  const bench::Measure tovran = bench::median_of(start_runs, [&] {
    std::filesystem::remove_all(dir + "/ws/one");
    return bench::timed_exec({kBin + "/zemexec", "commands"}, dir, start_out);
  });
  const bool tovran_ok = built && tovran.status == 0 && bench::exists(dir + "/ws/one");
  std::printf("\nThe start (medians of %d runs):\n", start_runs);
  show_start("QEX, an empty macro", empty);
  show_start("tclsh, an empty script", tcl_start);
  show_start("python3, an empty script", py_start);
  show_start("TOVRAN, a grid of one cell", tovran);
  if (!tovran_ok) std::printf("TOVRAN failed: %s\n", bench::read_file(start_out).substr(0, 2000).c_str());
  std::printf("empty macro / tclsh: %.2f; / python3: %.2f (at most 8 ms wanted)\n",
              ratio(empty.seconds, tcl_start.seconds), ratio(empty.seconds, py_start.seconds));

  const bool loop_ok = qex.ok && small.ok && plain.ok;
  bench_line("QEX", "tclsh/loop", qex.m, tcl.m, loop_ok && tcl.ok);
  bench_line("QEX", "python3/loop", qex.m, py.m, loop_ok && py.ok);
  bench_line("QEX", "tclsh/start", empty, tcl_start, empty.status == 0 && tcl_start.status == 0);
  bench_line("QEX", "python3/start", empty, py_start, empty.status == 0 && !python.empty() && py_start.status == 0);
  bench_line("TOVRAN", "empty_macro/start", tovran, empty, tovran_ok && empty.status == 0);
  const bool ok = loop_ok && tcl.ok && py.ok && sh.ok && empty.status == 0 && tcl_start.status == 0 &&
                  py_start.status == 0 && tovran_ok;
  if (made) std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
