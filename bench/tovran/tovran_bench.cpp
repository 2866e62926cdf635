// TOVRAN beside gdal_rasterize: random polylines burnt into a square grid by both, with the
// wall time and the peak resident memory of each, and the ratio of the times.
//
//   tovran_bench [--lines N] [--cells N] [--vertices N] [--runs N] [--keep DIR]
//
// Defaults: 100,000 polylines of 8 vertices (700,000 segments; each step 1 to 40 cells long in
// a random direction) into 10,000 x 10,000 cells of size 10, the best of 3 runs of each. The
// coverage is built and exported as GeoJSON by zemfix, and converted to a GeoPackage, before
// anything is timed. TOVRAN runs through zemexec in run mode 3; the rasteriser burns every
// touched cell (-at) into an Int32 GeoTIFF with the same extent, once from the GeoJSON (the
// same data as exported) and once from the GeoPackage (which it reads faster), each into its
// default uncompressed GeoTIFF; then once into a tiled GeoTIFF compressed with ZSTD at level 1,
// the form in which TOVRAN's grid library stores cells. The result line compares with the
// faster of the first two.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/process.h"
#include "mobase/base.h"
#include "zemfix/zemfix.h"

extern char** environ;

namespace {

using bench::Measure;
using bench::timed;
using bench::write_file;

zemfix::Coverage random_lines(int nlines, int nverts, double extent, double cell) {
  std::mt19937 gen(7031);
  std::uniform_real_distribution<double> start(0.0, extent), angle(0.0, 2.0 * M_PI), step(cell, 40.0 * cell);
  std::uniform_int_distribution<int> value(1, 1000);
  zemfix::Coverage c;
  c.name = "lines";
  c.precision = 2;
  zemfix::Table aat;
  aat.name = "aat";
  zemfix::Item v;
  v.name = "V";
  v.def = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
  aat.items.push_back(v);
  auto reflect = [&](double x) {
    if (x < 0) x = -x;
    if (x > extent) x = 2 * extent - x;
    return x;
  };
  for (int i = 1; i <= nlines; ++i) {
    zemfix::Arc a;
    a.number = a.id = i;
    double x = start(gen), y = start(gen);
    for (int k = 0; k < nverts; ++k) {
      a.xy.push_back(x);
      a.xy.push_back(y);
      double t = angle(gen), s = step(gen);
      x = reflect(x + s * std::cos(t));
      y = reflect(y + s * std::sin(t));
    }
    c.arcs.push_back(std::move(a));
    aat.rows.push_back({std::to_string(value(gen))});
    aat.row_lines.push_back(0);
  }
  c.tables.push_back(std::move(aat));
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  int nlines = 100000, ncells = 10000, nverts = 8, runs = 3;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--lines") nlines = std::atoi(v.c_str());
    else if (k == "--cells") ncells = std::atoi(v.c_str());
    else if (k == "--vertices") nverts = std::atoi(v.c_str());
    else if (k == "--keep") keep = v;
    else if (k == "--runs") runs = std::atoi(v.c_str());
    else {
      std::fprintf(stderr, "tovran_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (nlines < 1 || ncells < 1 || nverts < 2 || runs < 1) return 2;
  const double cell = 10.0, extent = cell * ncells;
  const std::string bin = MORVANE_BIN_DIR;

  std::string dir = keep;
  if (dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/tovran-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return 1;
    dir = tmpl;
  } else if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) {
    return 1;
  }
  int32_t st = 0;
  BASEARGS(argc, argv);
  BASEINIT(st);

  std::printf("Preparing %d polylines of %d vertices (%d segments), grid %d x %d cells, in %s\n", nlines, nverts,
              nlines * (nverts - 1), ncells, ncells, dir.c_str());
  std::fflush(stdout);
  zemfix::Dataset ds;
  ds.kind = zemfix::Dataset::kCoverage;
  ds.cover = random_lines(nlines, nverts, extent, cell);
  try {
    zemfix::build({ds}, dir + "/ws");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovran_bench: %s\n", e.what());
    return 1;
  }
  write_file(dir + "/lines.geojson", zemfix::to_geojson(ds.cover, "line"));
  // A child's peak memory counts what it shared with this process when it was forked: give
  // the memory of the generated data back first.
  ds = {};
  malloc_trim(0);
  if (timed("cd '" + dir + "' && ogr2ogr -f GPKG lines.gpkg lines.geojson").status != 0) return 1;
  const std::string ext = std::to_string(extent);
  write_file(dir + "/commands", "SETWINDOW 0 0 " + ext + " " + ext + "\nTOVRAN ws/lines V # # # ws/grid 10\n");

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
  Measure tov = best(at + "ZEMBIN='" + bin + "' '" + bin + "/zemexec' commands > tovran.out", at + "rm -rf ws/grid");
  const std::string raster = at + "gdal_rasterize -q -at -a V -tr 10 10 -te 0 0 " + ext + " " + ext +
                             " -ot Int32 -init -9999 -a_nodata -9999 ";
  Measure json = best(raster + "lines.geojson gdal.tif", at + "rm -f gdal.tif");
  Measure gpkg = best(raster + "lines.gpkg gdal.tif", at + "rm -f gdal.tif");
  // The rasteriser writing what TOVRAN writes: a tiled GeoTIFF, ZSTD level 1 (once: slow).
  timed(at + "rm -f gdal.tif");
  Measure like = timed(raster + "-co TILED=YES -co COMPRESS=ZSTD -co ZSTD_LEVEL=1 lines.gpkg gdal.tif");
  auto line = [](const char* what, const Measure& m) {
    std::printf("%-36s %8.2f s   peak RSS %7.1f MB   %s\n", what, m.seconds, m.peak_kb / 1024.0,
                m.status == 0 ? "ok" : "FAILED");
  };
  line("TOVRAN (through zemexec)", tov);
  line("gdal_rasterize -at, GeoJSON input", json);
  line("gdal_rasterize -at, GeoPackage input", gpkg);
  line("... writing a ZSTD tiled GeoTIFF", like);
  std::printf("Ratio gdal_rasterize / TOVRAN: %.2f (GeoJSON), %.2f (GeoPackage), %.2f (ZSTD output)\n",
              json.seconds / tov.seconds, gpkg.seconds / tov.seconds, like.seconds / tov.seconds);
  const Measure& peer = gpkg.seconds <= json.seconds ? gpkg : json;
  std::printf("Ratio against the faster input (%s): %.2f\n", &peer == &gpkg ? "GeoPackage" : "GeoJSON",
              peer.seconds / tov.seconds);
  std::printf("Grid: %.0f MB of cells\n", 4.0 * ncells * static_cast<double>(ncells) / (1 << 20));
  if (!keep.empty()) std::printf("TOVRAN's grid: %s/ws/grid\n", dir.c_str());
  const bool ok = tov.status == 0 && json.status == 0 && gpkg.status == 0 && like.status == 0;
  std::printf("BENCH TOVRAN gdal_rasterize_%s %.3f %.3f %.1f %.1f%s\n", &peer == &gpkg ? "GeoPackage" : "GeoJSON",
              tov.seconds, peer.seconds, tov.peak_kb / 1024.0, peer.peak_kb / 1024.0, ok ? "" : " FAILED");
  if (keep.empty()) {
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  }
  return ok ? 0 : 1;
}
