// PUNDRA beside gdal_rasterize: random points with random values burnt into a square grid by
// both, with the wall time and the peak resident memory of each, and the ratio of the times.
// PUNDRA decides each cell by weight, count and value; the rasteriser burns each point's value
// into its cell, the last one winning.
//
//   pundra_bench [--points N] [--cells N] [--runs N] [--keep DIR]
//
// Defaults: 1,000,000 points into 1,000 x 1,000 cells of size 10, the best of 3 runs of each.
// The coverage is built and exported as GeoJSON by zemfix and converted to a GeoPackage
// before anything is timed; with MORVANE_BENCH_DATA set (bench/run) it is made once under
// $MORVANE_BENCH_DATA/pundra from MORVANE_BENCH_SEED and kept. PUNDRA runs through zemexec in
// run mode 3; the rasteriser writes an Int32 GeoTIFF with the same extent, from the
// GeoPackage (the best of the runs) and from the GeoJSON (once: it reads that slowly). The
// result line compares with the faster of the two.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "bench/process.h"
#include "mobase/base.h"
#include "zemfix/zemfix.h"

namespace {

using bench::Measure;
using bench::timed;
using bench::write_file;
using bench::read_file;
using bench::exists;

zemfix::Coverage random_points(int n, double extent, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> at(0.0, extent);
  std::uniform_int_distribution<int> value(1, 1000);
  zemfix::Coverage c;
  c.name = "pts";
  c.precision = 2;
  zemfix::Table pat;
  pat.name = "pat";
  zemfix::Item v;
  v.name = "V";
  v.def = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
  pat.items.push_back(v);
  c.labels.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    zemfix::Label l;
    l.number = l.id = i;
    l.r[0] = at(gen);
    l.r[1] = at(gen);
    c.labels.push_back(l);
    pat.rows.push_back({std::to_string(value(gen))});
    pat.row_lines.push_back(0);
  }
  c.tables.push_back(std::move(pat));
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  int npoints = 1000000, ncells = 1000, runs = 3;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--points") npoints = std::atoi(v.c_str());
    else if (k == "--cells") ncells = std::atoi(v.c_str());
    else if (k == "--runs") runs = std::atoi(v.c_str());
    else if (k == "--keep") keep = v;
    else {
      std::fprintf(stderr, "pundra_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (npoints < 1 || ncells < 1 || runs < 1) return 2;
  const double cell = 10.0, extent = cell * ncells;
  const std::string bin = MORVANE_BIN_DIR;
  unsigned seed = 1;
  if (const char* s = std::getenv("MORVANE_BENCH_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));

  // The data directory: kept (bench/run's data set, or --keep), or made for this run.
  std::string dir = keep;
  bool temporary = false;
  if (dir.empty()) {
    if (const char* d = std::getenv("MORVANE_BENCH_DATA")) dir = std::string(d) + "/pundra";
  }
  if (dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/pundra-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return 1;
    dir = tmpl;
    temporary = true;
  } else if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) {
    return 1;
  }
  int32_t st = 0;
  BASEARGS(argc, argv);
  BASEINIT(st);

  const std::string stamp = std::to_string(npoints) + " " + std::to_string(ncells) + " " + std::to_string(seed) + "\n";
  if (read_file(dir + "/data.stamp") != stamp || !exists(dir + "/pts.gpkg")) {
    std::printf("Preparing %d points, grid %d x %d cells, in %s\n", npoints, ncells, ncells, dir.c_str());
    std::fflush(stdout);
    [[maybe_unused]] int rc = std::system(
        ("rm -rf '" + dir + "/ws' '" + dir + "/pts.geojson' '" + dir + "/pts.gpkg' '" + dir + "/data.stamp'").c_str());
    zemfix::Dataset ds;
    ds.kind = zemfix::Dataset::kCoverage;
    ds.cover = random_points(npoints, extent, seed);
    try {
      zemfix::build({ds}, dir + "/ws");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pundra_bench: %s\n", e.what());
      return 1;
    }
    // A child's peak memory counts what it shared with this process when it was forked: give
    // the memory of the generated data back first.
    ds = {};
    malloc_trim(0);
    if (timed("cd '" + dir + "' && '" + bin + "/zemfix' export-geojson ws pts pts.geojson point").status != 0 ||
        timed("cd '" + dir + "' && ogr2ogr -f GPKG pts.gpkg pts.geojson").status != 0)
      return 1;
    write_file(dir + "/data.stamp", stamp);
  } else {
    std::printf("Using %d points, grid %d x %d cells, in %s\n", npoints, ncells, ncells, dir.c_str());
  }
  const std::string ext = std::to_string(extent);
  write_file(dir + "/commands", "SETWINDOW 0 0 " + ext + " " + ext + "\nPUNDRA ws/pts V # # # ws/grid 10\n");

  // The best of the runs: the wall time and the peak memory of that run.
  auto best = [&](const std::string& line, const std::string& clean, int n) {
    Measure m;
    for (int i = 0; i < n; ++i) {
      timed(clean);
      Measure t = timed(line);
      if (i == 0 || t.status != 0 || t.seconds < m.seconds) m = t;
      if (t.status != 0) break;
    }
    return m;
  };
  const std::string at = "cd '" + dir + "' && ";
  Measure pun = best(at + "ZEMBIN='" + bin + "' '" + bin + "/zemexec' commands > pundra.out", at + "rm -rf ws/grid", runs);
  const std::string raster =
      at + "gdal_rasterize -q -a V -tr 10 10 -te 0 0 " + ext + " " + ext + " -ot Int32 -init -9999 -a_nodata -9999 ";
  Measure gpkg = best(raster + "pts.gpkg gdal.tif", at + "rm -f gdal.tif", runs);
  Measure json = best(raster + "pts.geojson gdal.tif", at + "rm -f gdal.tif", 1);
  timed(at + "rm -f gdal.tif");
  auto line = [](const char* what, const Measure& m) {
    std::printf("%-40s %8.2f s   peak RSS %7.1f MB   %s\n", what, m.seconds, m.peak_kb / 1024.0,
                m.status == 0 ? "ok" : "FAILED");
  };
  line("PUNDRA (through zemexec)", pun);
  line("gdal_rasterize, GeoPackage input", gpkg);
  line("gdal_rasterize, GeoJSON input", json);
  std::printf("Ratio gdal_rasterize / PUNDRA: %.2f (GeoPackage), %.2f (GeoJSON)\n", gpkg.seconds / pun.seconds,
              json.seconds / pun.seconds);
  const bool ok = pun.status == 0 && gpkg.status == 0 && json.status == 0;
  const Measure& peer = gpkg.seconds <= json.seconds ? gpkg : json;
  std::printf("BENCH PUNDRA gdal_rasterize_%s %.3f %.3f %.1f %.1f%s\n", &peer == &gpkg ? "GeoPackage" : "GeoJSON",
              pun.seconds, peer.seconds, pun.peak_kb / 1024.0, peer.peak_kb / 1024.0, ok ? "" : " FAILED");
  if (temporary) {
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  }
  return ok ? 0 : 1;
}
