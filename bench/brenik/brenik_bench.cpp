// BRENIK on generated ETAK files (DIME layout) of growing size, up to 1,000,000 records: wall
// time and peak memory of each run, to see how they grow with the file.
//
//   brenik_bench [records...]        default 250000 500000 1000000
//
// Each segment is a D record, two S records (11 and 5 shape points) and an A record; the
// segments come in random key order, so the sort has real work. A second file of each size
// holds shape records without segments: they are read, sorted and passed over (skipped with a
// warning), so its run shows the reader and the sort alone, without the output tables.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Measure {
  int status = -1;
  double seconds = 0;
  long max_rss_kb = 0;
};

Measure run(const std::vector<std::string>& argv, const std::string& dir) {
  Measure m;
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ) != 0) return m;
  struct rusage ru {};
  int ws = 0;
  wait4(pid, &ws, 0, &ru);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.status = ws;
  m.max_rss_kb = ru.ru_maxrss;
  posix_spawn_file_actions_destroy(&fa);
  return m;
}

// Writes a DIME file of about `records` records (a header and whole segments).
void make_file(const std::string& path, long records) {
  long segments = std::max(1L, (records - 1) / 4);
  std::vector<long> keys(static_cast<size_t>(segments));
  std::iota(keys.begin(), keys.end(), 1L);
  std::mt19937 gen(4711);
  std::shuffle(keys.begin(), keys.end(), gen);
  std::uniform_real_distribution<double> jitter(0, 0.001);
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) std::exit(1);
  std::fprintf(f, "DIMEHDR X\n");
  for (long k : keys) {
    double x = 122.0 + (k % 1000) * 0.001, y = 37.0 + (k / 1000) * 0.001;
    std::string d(120, ' ');
    char buf[64];
    std::snprintf(buf, sizeof buf, "D %08ld", k);
    d.replace(0, 10, buf);
    d.replace(10, 8, "MAIN ST ");
    std::snprintf(buf, sizeof buf, "%11.6f%11.6f", x, y);
    d.replace(68, 22, buf);
    std::snprintf(buf, sizeof buf, "%11.6f%11.6f", x + 0.001, y + 0.001);
    d.replace(98, 22, buf);
    std::fprintf(f, "%s\n", d.c_str());
    for (int npts : {11, 5}) {
      std::snprintf(buf, sizeof buf, "S %08ld   ", k);
      std::string s = buf;
      for (int p = 0; p < npts; ++p) {
        std::snprintf(buf, sizeof buf, "%11.6f%11.6f", x + jitter(gen), y + jitter(gen));
        s += buf;
      }
      std::fprintf(f, "%s\n", s.c_str());
    }
    std::fprintf(f, "A %08ld%-40s%s\n", k, "100-198 EVEN", "94110");
  }
  std::fclose(f);
}

// Writes a DIME file of a header and records - 1 shape records of random keys without any
// segment record.
void make_orphans(const std::string& path, long records) {
  std::mt19937 gen(815);
  std::uniform_int_distribution<long> key(1, 99999999);
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) std::exit(1);
  std::fprintf(f, "DIMEHDR X\n");
  for (long i = 1; i < records; ++i) std::fprintf(f, "S %08ld   %11.6f%11.6f\n", key(gen), 122.5, 37.5);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {250000, 500000, 1000000};
  char tmpl[] = "/tmp/brenik-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  std::string work = tmpl;
  const std::string bin = MORVANE_BIN_DIR;
  ::setenv("ZEMBIN", bin.c_str(), 1);
  ::setenv("ZEMHOME", MORVANE_ZEMHOME, 0);
  std::printf("%10s %10s %12s\n", "records", "seconds", "peak MB");
  for (int orphans = 0; orphans < 2; ++orphans) {
    std::printf(orphans ? "shape records only (reader and sort):\n" : "segments with shapes and addresses:\n");
    for (size_t i = 0; i < sizes.size(); ++i) {
      std::string file = work + "/in" + std::to_string(i) + ".etk";
      if (orphans) make_orphans(file, sizes[i]);
      else make_file(file, sizes[i]);
      std::string cover = (orphans ? "orph" : "roads") + std::to_string(i);
      Measure m = run({bin + "/zemexec", "-c", "BRENIK " + file + " " + cover}, work);
      std::printf("%10ld %10.1f %12.1f  %s\n", sizes[i], m.seconds, m.max_rss_kb / 1024.0,
                  WIFEXITED(m.status) && WEXITSTATUS(m.status) == 0 ? "AOK" : "failed");
      ::unlink(file.c_str());
    }
  }
  std::string cmd = "rm -rf '" + work + "'";
  [[maybe_unused]] int rc = std::system(cmd.c_str());
  return 0;
}
