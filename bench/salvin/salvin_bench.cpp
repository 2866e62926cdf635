// SALVIN beside gdal2xyz -skipnodata: an integer grid of rows x columns cells of which a
// fraction holds data (default 10,000 x 10,000 and 10 %), turned into points by both; wall
// time and peak memory of each.
//
//   salvin_bench [rows cols fraction [work-directory]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/path.h"
#include "mogridio/grid.h"
#include "mogridio/gwrite.h"

// Main writes the grid in its own process and closes it, then runs the two converters on it one
// after the other as children, so making the grid counts in neither time. Both children start in
// the work directory that main itself has entered, which is why the grid and the outputs go by
// relative names. When gdal2xyz is absent, only SALVIN's figures are printed and no BENCH line.
extern char** environ;

namespace {

// The status is the raw wait status, to be read with WIFEXITED and WEXITSTATUS. The initial -1
// stands for a program that never started, and WIFEXITED is false for it.
struct Measure {
  int status = -1;
  double seconds = 0;
  long max_rss_kb = 0;
};

// Runs a program in a directory and waits; the peak memory is the largest of the process and
// the children it waited for.
Measure run(const std::vector<std::string>& argv, const std::string& dir) {
  Measure m;
  std::vector<char*> a;
  // The pointers borrow from argv's strings, which outlive the spawn.
  for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn does not search PATH, so callers pass a full path as the first argument.
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ) != 0) return m;
  struct rusage ru {};
  int ws = 0;
  // wait4 reports the usage of this child alone; getrusage with RUSAGE_CHILDREN would carry the
  // larger peak of an earlier child into the next measurement.
  wait4(pid, &ws, 0, &ru);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.status = ws;
  m.max_rss_kb = ru.ru_maxrss;
  posix_spawn_file_actions_destroy(&fa);
  return m;
}

bool exists(const std::string& path) { return base::exists(path, base::Links::follow); }

}  // namespace

int main(int argc, char** argv) {
  // The first three arguments count only together: with fewer, all three defaults apply.
  int rows = argc > 3 ? std::atoi(argv[1]) : 10000;
  int cols = argc > 3 ? std::atoi(argv[2]) : 10000;
  double fraction = argc > 3 ? std::atof(argv[3]) : 0.1;
  std::string work = argc > 4 ? argv[4] : "";
  if (work.empty()) {
    char tmpl[] = "/tmp/salvin-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    work = tmpl;
  }
  std::printf("grid %d x %d, %.0f %% data cells, in %s\n", rows, cols, fraction * 100, work.c_str());

  // The grid: random cells of random values, the rest NODATA.
  if (::chdir(work.c_str()) != 0) return 1;
  auto t0 = std::chrono::steady_clock::now();
  int32_t h = 0;
  // Cells are 10 units wide, so 10,000 columns span x from 500000 to 600000.
  double box[4] = {500000, 4000000, 500000 + 10.0 * cols, 4000000 + 10.0 * rows};
  if (ggrcrtC(&h, "big", kGridInteger, box, 10.0) != 0) return 1;
  // The fixed seed gives the same grid on every run with the same size and fraction.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(0, 1);
  std::uniform_int_distribution<int32_t> v(-1000000, 1000000);
  std::vector<int32_t> row(static_cast<size_t>(cols));
  long long data = 0;
  // The grid's rows are numbered from 1, the buffer's columns from 0.
  for (int r = 1; r <= rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      bool has = u(gen) < fraction;
      row[static_cast<size_t>(c)] = has ? v(gen) : kGridEmptyInt;
      data += has;
    }
    if (ggrwrtC(h, kGridInteger, cols, row.data(), r) != 0) return 1;
  }
  if (gclsvtC(h, 0) != 0) return 1;
  std::printf("made the grid (%lld data cells) in %.1f s\n", data,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

  const std::string bin = MORVANE_BIN_DIR;
  ::setenv("ZEMBIN", bin.c_str(), 1);
  // The child inherits this environment, so ZEMBIN has to be set first.
  Measure s = run({bin + "/zemexec", "-c", "SALVIN big pts VALUE"}, work);
  std::printf("SALVIN:   %8.1f s  peak %7.0f MB  (%s)\n", s.seconds, s.max_rss_kb / 1024.0,
              WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0 ? "AOK" : "failed");

  std::string tool;
  for (const char* p : {"/usr/bin/gdal2xyz.py", "/usr/bin/gdal2xyz"})
    if (tool.empty() && exists(p)) tool = p;
  if (tool.empty()) {
    std::printf("gdal2xyz: not installed (Debian gdal-bin), skipped\n");
  } else {
    Measure g = run({tool, "-skipnodata", "-b", "1", "big/cells.tif", "big.xyz"}, work);
    std::printf("gdal2xyz: %8.1f s  peak %7.0f MB  (%s)\n", g.seconds, g.max_rss_kb / 1024.0,
                WIFEXITED(g.status) && WEXITSTATUS(g.status) == 0 ? "done" : "failed");
    // Below 1 SALVIN is the faster: 5 s against 20 s prints 0.25.
    if (g.seconds > 0) std::printf("SALVIN takes %.2f of gdal2xyz's time\n", s.seconds / g.seconds);
    auto done = [](const Measure& m) { return WIFEXITED(m.status) && WEXITSTATUS(m.status) == 0; };
    const bool ok = done(s) && done(g);
    std::printf("BENCH SALVIN gdal2xyz %.3f %.3f %.1f %.1f%s\n", s.seconds, g.seconds, s.max_rss_kb / 1024.0,
                g.max_rss_kb / 1024.0, ok ? "" : " FAILED");
  }
  if (argc <= 4) {
    std::string cmd = "rm -rf '" + work + "'";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
  }
  return 0;
}
