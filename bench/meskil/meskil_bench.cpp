// MESKIL beside gdal_rasterize: a mosaic of jittered four-sided polygons (each side bent at
// three inner points) burnt into a square grid by both, with the wall time and the peak
// resident memory of each, and the ratio of the times. MESKIL measures the exact area of
// every polygon in every boundary cell; the rasteriser's default mode takes the polygon under
// each cell's centre.
//
//   meskil_bench [--polygons N] [--cells N] [--runs N] [--keep DIR]
//
// Defaults: 200 x 200 polygons into 10,000 x 10,000 cells of size 10, the best of 3 runs of
// each. The coverage is built and exported as GeoJSON by zemfix and converted to a GeoPackage
// before anything is timed; with MORVANE_BENCH_DATA set (bench/run) it is made once under
// $MORVANE_BENCH_DATA/meskil from MORVANE_BENCH_SEED and kept. MESKIL runs through zemexec in
// run mode 3; the rasteriser writes an Int32 GeoTIFF with the same extent, once from the
// GeoPackage and once from the GeoJSON. The result line compares with the faster of the two.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/process.h"
#include "mobase/base.h"
#include "zemfix/zemfix.h"

namespace {

using bench::Measure;
using bench::timed;
using bench::write_file;
using bench::read_file;
using bench::exists;

// n x n polygons over [0, n step]^2: inner lattice vertices moved by up to 0.3 steps, each
// side cut into four pieces whose inner points move by up to 0.05 steps; the value V of each
// polygon is random.
zemfix::Coverage mosaic(int n, double step, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> value(1, 100000);
  const double extent = n * step;
  std::vector<double> lx(static_cast<size_t>((n + 1) * (n + 1))), ly(lx.size());
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const size_t k = static_cast<size_t>(j * (n + 1) + i);
      lx[k] = i * step + (i > 0 && i < n ? 0.3 * step * u(gen) : 0.0);
      ly[k] = j * step + (j > 0 && j < n ? 0.3 * step * u(gen) : 0.0);
    }
  // The three inner points of each side, from its lower-numbered corner.
  std::map<std::pair<int, int>, std::vector<double>> sides;
  auto side = [&](int a, int b) {
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = sides.find(key);
    if (it == sides.end()) {
      const size_t p = static_cast<size_t>(key.first), q = static_cast<size_t>(key.second);
      const bool border = (lx[p] == lx[q] && (lx[p] == 0 || lx[p] == extent)) ||
                          (ly[p] == ly[q] && (ly[p] == 0 || ly[p] == extent));
      std::vector<double> pts;
      for (int k = 1; k < 4; ++k) {
        const double t = k / 4.0;
        pts.push_back(lx[p] + (lx[q] - lx[p]) * t + (border ? 0.0 : 0.05 * step * u(gen)));
        pts.push_back(ly[p] + (ly[q] - ly[p]) * t + (border ? 0.0 : 0.05 * step * u(gen)));
      }
      it = sides.emplace(key, std::move(pts)).first;
    }
    std::vector<double> pts = it->second;
    if (a > b)
      for (size_t i = 0, j = pts.size() - 2; i < j; i += 2, j -= 2) {
        std::swap(pts[i], pts[j]);
        std::swap(pts[i + 1], pts[j + 1]);
      }
    return pts;
  };
  zemfix::Coverage c;
  c.name = "mosaic";
  c.precision = 2;
  zemfix::Table pat;
  pat.name = "pat";
  zemfix::Item v;
  v.name = "V";
  v.def = {5, 4, 10, 0, 4, 0, -1, -1, -1, -1, 0};
  pat.items.push_back(v);
  pat.rows.push_back({"0"});  // the universe
  pat.row_lines.push_back(0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int corner[4] = {j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1, (j + 1) * (n + 1) + i};
      zemfix::Ring ring;
      for (int k = 0; k < 4; ++k) {
        ring.xy.push_back(lx[static_cast<size_t>(corner[k])]);
        ring.xy.push_back(ly[static_cast<size_t>(corner[k])]);
        for (double w : side(corner[k], corner[(k + 1) % 4])) ring.xy.push_back(w);
      }
      zemfix::Polygon poly;
      poly.rings.push_back(std::move(ring));
      c.polygons.push_back(std::move(poly));
      pat.rows.push_back({std::to_string(value(gen))});
      pat.row_lines.push_back(0);
    }
  c.tables.push_back(std::move(pat));
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  int npoly = 200, ncells = 10000, runs = 3;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--polygons") npoly = std::atoi(v.c_str());
    else if (k == "--cells") ncells = std::atoi(v.c_str());
    else if (k == "--runs") runs = std::atoi(v.c_str());
    else if (k == "--keep") keep = v;
    else {
      std::fprintf(stderr, "meskil_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (npoly < 1 || ncells < 1 || runs < 1) return 2;
  const double cell = 10.0, extent = cell * ncells;
  const std::string bin = MORVANE_BIN_DIR;
  unsigned seed = 1;
  if (const char* s = std::getenv("MORVANE_BENCH_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));

  // The data directory: kept (bench/run's data set, or --keep), or made for this run.
  std::string dir = keep;
  bool temporary = false;
  if (dir.empty()) {
    if (const char* d = std::getenv("MORVANE_BENCH_DATA")) dir = std::string(d) + "/meskil";
  }
  if (dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/meskil-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return 1;
    dir = tmpl;
    temporary = true;
  } else if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) {
    return 1;
  }
  int32_t st = 0;
  BASEARGS(argc, argv);
  BASEINIT(st);

  const std::string stamp = std::to_string(npoly) + " " + std::to_string(ncells) + " " + std::to_string(seed) + "\n";
  if (read_file(dir + "/data.stamp") != stamp || !exists(dir + "/mosaic.gpkg")) {
    std::printf("Preparing %d x %d polygons, grid %d x %d cells, in %s\n", npoly, npoly, ncells, ncells, dir.c_str());
    std::fflush(stdout);
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "/ws' '" + dir + "/mosaic.geojson' '" + dir +
                                           "/mosaic.gpkg' '" + dir + "/data.stamp'")
                                              .c_str());
    zemfix::Dataset ds;
    ds.kind = zemfix::Dataset::kCoverage;
    ds.cover = mosaic(npoly, extent / npoly, seed);
    try {
      zemfix::build({ds}, dir + "/ws");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "meskil_bench: %s\n", e.what());
      return 1;
    }
    // A child's peak memory counts what it shared with this process when it was forked: give
    // the memory of the generated data back first.
    ds = {};
    malloc_trim(0);
    if (timed("cd '" + dir + "' && '" + bin + "/zemfix' export-geojson ws mosaic mosaic.geojson polygon").status != 0 ||
        timed("cd '" + dir + "' && ogr2ogr -f GPKG mosaic.gpkg mosaic.geojson").status != 0)
      return 1;
    write_file(dir + "/data.stamp", stamp);
  } else {
    std::printf("Using %d x %d polygons, grid %d x %d cells, in %s\n", npoly, npoly, ncells, ncells, dir.c_str());
  }
  const std::string ext = std::to_string(extent);
  write_file(dir + "/commands", "SETWINDOW 0 0 " + ext + " " + ext + "\nMESKIL ws/mosaic V # # # ws/grid 10\n");

  // The best of the runs: the wall time and the peak memory of that run.
  auto best = [&](const std::string& line, const std::string& clean) {
    Measure m;
    for (int i = 0; i < runs; ++i) {
      timed(clean);
      Measure t = timed(line);
      if (i == 0 || t.status != 0 || t.seconds < m.seconds) m = t;
      if (t.status != 0) break;
    }
    return m;
  };
  const std::string at = "cd '" + dir + "' && ";
  Measure mes = best(at + "ZEMBIN='" + bin + "' '" + bin + "/zemexec' commands > meskil.out", at + "rm -rf ws/grid");
  const std::string raster =
      at + "gdal_rasterize -q -a V -tr 10 10 -te 0 0 " + ext + " " + ext + " -ot Int32 -init -9999 -a_nodata -9999 ";
  Measure gpkg = best(raster + "mosaic.gpkg gdal.tif", at + "rm -f gdal.tif");
  Measure json = best(raster + "mosaic.geojson gdal.tif", at + "rm -f gdal.tif");
  timed(at + "rm -f gdal.tif");
  auto line = [](const char* what, const Measure& m) {
    std::printf("%-40s %8.2f s   peak RSS %7.1f MB   %s\n", what, m.seconds, m.peak_kb / 1024.0,
                m.status == 0 ? "ok" : "FAILED");
  };
  line("MESKIL (through zemexec)", mes);
  line("gdal_rasterize, GeoPackage input", gpkg);
  line("gdal_rasterize, GeoJSON input", json);
  std::printf("Ratio gdal_rasterize / MESKIL: %.2f (GeoPackage), %.2f (GeoJSON)\n", gpkg.seconds / mes.seconds,
              json.seconds / mes.seconds);
  const bool ok = mes.status == 0 && gpkg.status == 0 && json.status == 0;
  const Measure& peer = gpkg.seconds <= json.seconds ? gpkg : json;
  std::printf("BENCH MESKIL gdal_rasterize_%s %.3f %.3f %.1f %.1f%s\n", &peer == &gpkg ? "GeoPackage" : "GeoJSON",
              mes.seconds, peer.seconds, mes.peak_kb / 1024.0, peer.peak_kb / 1024.0, ok ? "" : " FAILED");
  if (temporary) {
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  }
  return ok ? 0 : 1;
}
