// The macro interpreter's loop: `zemexec loop.qex` on
//   &SV s 0
//   &DO i = 1 &TO <n>
//   &SV s [CALC %s% + %i%]
//   &END
// (its last line shows s), beside the same loop in tclsh, the expression built as text
// (set s [expr "$s + $i"]), and in bash (s=$((s+i))). Each must give n(n+1)/2. The times are
// the best of three runs; the peak memory of a million passes is shown beside that of a
// thousand. The result line compares with tclsh; bash's time is shown beside it. The same loop
// with a plain substitution in place of the function (&SV s %s%) is shown beside, for the
// line engine's share of the time.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/process.h"

namespace {

const std::string kBin = MORVANE_BIN_DIR;

struct Best {
  bench::Measure m;
  std::string output;
  bool ok = true;
};

// The best of `runs` runs of the command line; its output (standard output) must end with the
// expected sum.
Best best_of(int runs, const std::string& line, const std::string& out_file, const std::string& sum) {
  Best b;
  for (int r = 0; r < runs; ++r) {
    bench::Measure m = bench::timed(line + " > " + out_file + " 2>&1");
    std::string out = bench::read_file(out_file);
    const bool ok = m.status == 0 && out.find(sum + "\n") != std::string::npos;
    if (!ok) {
      b.ok = false;
      b.output = out;
      b.m = m;
      return b;
    }
    if (r == 0 || m.seconds < b.m.seconds) b.m = m;
    if (m.peak_kb > b.m.peak_kb) b.m.peak_kb = m.peak_kb;
  }
  return b;
}

std::string macro(long n, const std::string& body = "[CALC %s% + %i%]") {
  return "&SV s 0\n&DO i = 1 &TO " + std::to_string(n) + "\n&SV s " + body + "\n&END\n&RETURN &INFORM %s%\n";
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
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
  const std::string sum = std::to_string(n * (n + 1) / 2);
  std::printf("a loop of %ld passes, s = %s, in %s\n", n, sum.c_str(), dir.c_str());

  bench::write_file(dir + "/loop.qex", macro(n));
  bench::write_file(dir + "/small.qex", macro(1000));
  bench::write_file(dir + "/plain.qex", macro(n, "%s%"));
  bench::write_file(dir + "/loop.tcl", "set s 0\nfor {set i 1} {$i <= " + std::to_string(n) +
                                           "} {incr i} {set s [expr \"$s + $i\"]}\nputs $s\n");
  bench::write_file(dir + "/loop.sh", "s=0\nfor ((i = 1; i <= " + std::to_string(n) +
                                          "; i++)); do s=$((s + i)); done\necho $s\n");
  const std::string in_dir = "cd '" + dir + "' && ";
  const std::string out = dir + "/out.txt";
  const Best qex = best_of(3, in_dir + "'" + kBin + "/zemexec' loop.qex < /dev/null", out, sum);
  const Best small = best_of(1, in_dir + "'" + kBin + "/zemexec' small.qex < /dev/null", out, "500500");
  const Best plain = best_of(3, in_dir + "'" + kBin + "/zemexec' plain.qex < /dev/null", out, "0");
  const Best tcl = best_of(3, in_dir + "tclsh loop.tcl", out, sum);
  const Best sh = best_of(3, in_dir + "bash loop.sh", out, sum);

  auto show = [](const char* name, const Best& b) {
    std::printf("%-28s %8.3f s  peak %7.1f MB%s\n", name, b.m.seconds, b.m.peak_kb / 1024.0,
                b.ok ? "" : "  FAILED (wrong sum or status)");
    if (!b.ok) std::printf("%s\n", b.output.substr(0, 2000).c_str());
  };
  show("QEX (zemexec loop.qex)", qex);
  show("QEX, 1,000 passes", small);
  show("QEX, &SV s %s% (no function)", plain);
  show("tclsh", tcl);
  show("bash", sh);
  if (qex.ok && tcl.ok && qex.m.seconds > 0) {
    std::printf("ratio tclsh / QEX: %.2f (at least 0.33 wanted); bash / QEX: %.2f\n", tcl.m.seconds / qex.m.seconds,
                sh.ok ? sh.m.seconds / qex.m.seconds : 0.0);
    std::printf("peak memory: %.1f MB for %ld passes, %.1f MB for 1,000 (difference %.1f MB)\n", qex.m.peak_kb / 1024.0,
                n, small.m.peak_kb / 1024.0, (qex.m.peak_kb - small.m.peak_kb) / 1024.0);
  }
  if (plain.ok && tcl.ok && plain.m.seconds > 0)
    std::printf("ratio tclsh / QEX without the function: %.2f\n", tcl.m.seconds / plain.m.seconds);
  const bool ok = qex.ok && small.ok && tcl.ok && sh.ok;
  std::printf("BENCH QEX tclsh %.3f %.3f %.1f %.1f%s\n", qex.m.seconds, tcl.m.seconds, qex.m.peak_kb / 1024.0,
              tcl.m.peak_kb / 1024.0, ok ? "" : " FAILED");
  if (made) std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
