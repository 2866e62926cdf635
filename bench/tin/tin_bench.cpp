// TIN insertion beside CGAL: N seeded uniform random points (default 1,000,000) built into a TIN
// by TIN_AddPoint in the given order (tin_bench_build: a battery of about N / 16 cursors once
// the first thousand points are in), and into CGAL's Delaunay_triangulation_2 by
// insert(first, last), which sorts the points spatially first (tincgal bench). A second line
// feeds both the same Hilbert-sorted order, CGAL one point at a time from the last vertex.
// Each line gives the insertion times, the ratio, and the peak memory of both programs.
// Everything is written under a directory in /tmp, removed at the end.
//
//   tin_bench [points [seed]]
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/process.h"

namespace {

const std::string kBin = MORVANE_BIN_DIR;

struct Run {
  bench::Measure m;
  double seconds = -1;  // the insertion alone, as the program printed it
  std::string out;
};

Run run(const std::string& line, const std::string& out) {
  Run r;
  r.m = bench::timed(line + " > " + out + " 2>&1");
  r.out = bench::read_file(out);
  const size_t at = r.out.find("seconds ");
  if (r.m.status == 0 && at != std::string::npos) r.seconds = std::atof(r.out.c_str() + at + 8);
  return r;
}

// The line of one data set, then its result line for bench/run.
void line(const char* what, const char* set, const Run& ours, const Run& peer) {
  const bool ok = ours.seconds >= 0 && peer.seconds >= 0;
  if (!ok) {
    std::printf("%-24s failed:\n  ours: %s\n  cgal: %s\n", what, ours.out.c_str(), peer.out.c_str());
  } else {
    std::printf("%-24s ours %8.3f s  cgal %8.3f s  ratio %5.2f  peak ours %7ld MB  cgal %7ld MB\n", what,
                ours.seconds, peer.seconds, ours.seconds / peer.seconds, ours.m.peak_kb / 1024,
                peer.m.peak_kb / 1024);
  }
  std::printf("BENCH TIN CGAL/%s %.3f %.3f %.1f %.1f%s\n", set, ours.seconds, peer.seconds, ours.m.peak_kb / 1024.0,
              peer.m.peak_kb / 1024.0, ok ? "" : " FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261228;
  if (!bench::exists(kBin + "/tincgal")) {
    std::fprintf(stderr, "tin_bench: %s/tincgal is not built (Debian package libcgal-dev)\n", kBin.c_str());
    return 1;
  }
  char tmpl[] = "/tmp/tin_bench.XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string given = dir + "/given.bin", sorted = dir + "/hilbert.bin";
  {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1000);
    std::vector<double> xy(2 * n);
    for (double& v : xy) v = u(rng);
    std::FILE* f = std::fopen(given.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(&n, sizeof n, 1, f);
    std::fwrite(xy.data(), sizeof(double), xy.size(), f);
    std::fclose(f);
  }
  std::printf("tin_bench: %llu uniform random points, seed %llu\n", static_cast<unsigned long long>(n),
              static_cast<unsigned long long>(seed));
  const Run ours = run(kBin + "/tin_bench_build " + given, dir + "/ours.out");
  const Run peer = run(kBin + "/tincgal bench " + given, dir + "/cgal.out");
  line("given order / bulk", "given", ours, peer);
  if (bench::timed(kBin + "/tincgal hilbert " + given + " " + sorted).status == 0) {
    const Run ours_h = run(kBin + "/tin_bench_build " + sorted, dir + "/ours_h.out");
    const Run peer_h = run(kBin + "/tincgal bench " + sorted + " ordered", dir + "/cgal_h.out");
    line("Hilbert order, both", "hilbert", ours_h, peer_h);
  }
  bench::timed("rm -rf " + dir);
  return 0;
}
