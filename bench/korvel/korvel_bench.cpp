// KORVEL beside GRASS (r.thin, then r.to.vect type=line): a square integer grid of random
// one-cell-wide straight lines turned into lines by both, with the wall time and the peak
// resident memory of each, and the ratio of the times.
//
//   korvel_bench [--cells N] [--lines N] [--runs N] [--keep DIR]
//
// Defaults: 10,000 x 10,000 cells of size 10 holding up to 8,000 lines in the eight
// directions, 20 to 2,000 cells long, one cell wide and apart from each other, with values 1
// to 1,000 on a background of 0; no grid row is crossed by 780 lines or more (the builder
// holds 888 open arcs a scan line). The grid is written and
// imported into a GRASS location before anything is timed; the best of the runs counts.
// KORVEL runs through zemexec with THIN (the peer's pipeline thins too) and once more with
// NOTHIN; GRASS runs both modules in one session.
//
// With MORVANE_BENCH_DATA set, the grid and the GRASS location are kept in
// $MORVANE_BENCH_DATA/korvel and used again by later runs; MORVANE_BENCH_SEED changes the
// lines. The last line printed is the result line that bench/run reads.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/process.h"
#include "mobase/base.h"
#include "mogridio/grid.h"
#include "mogridio/gwrite.h"

namespace {

using bench::Measure;
using bench::timed;
using bench::exists;

struct Line {
  int r0, c0, dr, dc, len, value;
};

// Random straight lines, each in one of the eight directions (kept as four: east, south,
// south-east, south-west), one cell wide, no two touching (not even at a corner), with fewer
// than `cap` lines over any row.
std::vector<Line> random_lines(int n, int nlines, int cap, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pos(0, n - 1), len(20, 2000), value(1, 1000), dir(0, 3);
  const int dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
  std::vector<int> per_row(static_cast<size_t>(n), 0);
  std::vector<bool> taken(static_cast<size_t>(n) * static_cast<size_t>(n), false);
  auto at = [n](int r, int c) { return static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c); };
  std::vector<Line> out;
  for (int attempt = 0; attempt < 20 * nlines && static_cast<int>(out.size()) < nlines; ++attempt) {
    Line l{pos(gen), pos(gen), 0, 0, len(gen), value(gen)};
    const int* d = dirs[dir(gen)];
    l.dr = d[0], l.dc = d[1];
    // Clip the line to the grid and stop it before it reaches another one.
    int k = 0;
    while (k < l.len && l.r0 + k * l.dr < n && l.c0 + k * l.dc >= 0 && l.c0 + k * l.dc < n &&
           !taken[at(l.r0 + k * l.dr, l.c0 + k * l.dc)])
      ++k;
    l.len = k;
    if (l.len < 2) continue;
    const int rows = l.dr == 0 ? 1 : l.len;
    bool full = false;
    for (int r = l.r0; r < l.r0 + rows && !full; ++r) full = per_row[static_cast<size_t>(r)] + 1 >= cap;
    if (full) continue;
    for (int r = l.r0; r < l.r0 + rows; ++r) per_row[static_cast<size_t>(r)] += 1;
    for (int i = 0; i < l.len; ++i) {
      const int r = l.r0 + i * l.dr, c = l.c0 + i * l.dc;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
          if (r + dr >= 0 && r + dr < n && c + dc >= 0 && c + dc < n) taken[at(r + dr, c + dc)] = true;
    }
    out.push_back(l);
  }
  return out;
}

// Writes the lines as an integer grid with a background of 0, row by row.
bool write_grid(const std::string& name, int n, double cell, std::vector<Line> lines) {
  std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.r0 < b.r0; });
  const double box[4] = {0, 0, n * cell, n * cell};
  int32_t h = 0;
  if (ggrcrtC(&h, name.c_str(), kGridInteger, box, cell) != 0) return false;
  std::vector<int32_t> row(static_cast<size_t>(n));
  std::vector<const Line*> active;
  size_t next = 0;
  for (int r = 0; r < n; ++r) {
    while (next < lines.size() && lines[next].r0 == r) active.push_back(&lines[next++]);
    std::fill(row.begin(), row.end(), 0);
    for (const Line* l : active) {
      if (l->dr == 0) {
        for (int k = 0; k < l->len; ++k) row[static_cast<size_t>(l->c0 + k)] = l->value;
      } else {
        row[static_cast<size_t>(l->c0 + (r - l->r0) * l->dc)] = l->value;
      }
    }
    if (ggrwrtC(h, kGridInteger, n, row.data(), r + 1) != 0) return false;
    active.erase(std::remove_if(active.begin(), active.end(),
                                [r](const Line* l) { return l->dr == 0 || r + 1 >= l->r0 + l->len; }),
                 active.end());
  }
  return gclsvtC(h, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int ncells = 10000, nlines = 8000, runs = 1;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--cells") ncells = std::atoi(v.c_str());
    else if (k == "--lines") nlines = std::atoi(v.c_str());
    else if (k == "--runs") runs = std::atoi(v.c_str());
    else if (k == "--keep") keep = v;
    else {
      std::fprintf(stderr, "korvel_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (ncells < 10 || nlines < 1 || runs < 1) return 2;
  const char* shared = std::getenv("MORVANE_BENCH_DATA");
  const char* seed_text = std::getenv("MORVANE_BENCH_SEED");
  const unsigned seed = seed_text && *seed_text ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10)) : 5113u;
  const std::string bin = MORVANE_BIN_DIR;
  std::string dir = keep;
  bool temporary = false;
  if (dir.empty() && shared && *shared) dir = std::string(shared) + "/korvel";
  if (dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/korvel-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return 1;
    dir = tmpl;
    temporary = true;
  } else if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) {
    return 1;
  }
  if (std::system("command -v grass > /dev/null") != 0) {
    std::fprintf(stderr, "korvel_bench: GRASS is not installed (scripts/install-deps.sh --bench)\n");
    return 1;
  }
  const std::string at = "cd '" + dir + "' && ";
  // A data set made by other settings is made again.
  const std::string tag = std::to_string(ncells) + " " + std::to_string(nlines) + " " + std::to_string(seed);
  {
    std::ifstream f(dir + "/dataset");
    std::string have;
    std::getline(f, have);
    if (have != tag) timed(at + "rm -rf grid db dataset");
  }
  if (!exists(dir + "/dataset")) {
    int32_t st = 0;
    BASEARGS(argc, argv);
    BASEINIT(st);
    std::printf("Preparing %d lines in a grid of %d x %d cells in %s\n", nlines, ncells, ncells, dir.c_str());
    std::fflush(stdout);
    std::vector<Line> lines = random_lines(ncells, nlines, 780, seed);
    if (!write_grid(dir + "/grid", ncells, 10.0, std::move(lines))) {
      std::fprintf(stderr, "korvel_bench: cannot write the grid\n");
      return 1;
    }
    malloc_trim(0);
    // The background of 0 becomes NULL, which the peer takes as background.
    if (timed(at + "grass -e -c grid/cells.tif db/loc > grass.log 2>&1 && grass db/loc/PERMANENT --exec sh -c "
                   "'r.in.gdal -o input=grid/cells.tif output=g && r.null map=g setnull=0' >> grass.log 2>&1")
            .status != 0) {
      std::fprintf(stderr, "korvel_bench: the GRASS import failed (%s/grass.log)\n", dir.c_str());
      return 1;
    }
    std::ofstream(dir + "/dataset") << tag << "\n";
  }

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
  const std::string shell = "ZEMBIN='" + bin + "' '" + bin + "/zemexec' -c ";
  Measure thin = best(at + shell + "'KORVEL grid lines lines.par POSITIVE THIN NOFILTER 0 V' > korvel.out",
                      at + "rm -rf lines lines.par qiro");
  Measure nothin = best(at + shell + "'KORVEL grid lines lines.par POSITIVE NOTHIN NOFILTER 0 V' > korvel.out",
                        at + "rm -rf lines lines.par qiro");
  Measure grass = best(at + "grass db/loc/PERMANENT --exec sh -c 'g.region raster=g && r.thin input=g output=t "
                            "--o && r.to.vect -v input=t output=v type=line --o' > grass.out 2>&1",
                       at + "true");
  auto line = [](const char* what, const Measure& m) {
    std::printf("%-44s %8.2f s   peak RSS %7.1f MB   %s\n", what, m.seconds, m.peak_kb / 1024.0,
                m.status == 0 ? "ok" : "FAILED");
  };
  line("KORVEL THIN (through zemexec)", thin);
  line("KORVEL NOTHIN (through zemexec)", nothin);
  line("GRASS r.thin + r.to.vect type=line", grass);
  std::printf("Ratio GRASS / KORVEL: %.2f (THIN), %.2f (NOTHIN)\n", grass.seconds / thin.seconds,
              grass.seconds / nothin.seconds);
  const bool ok = thin.status == 0 && nothin.status == 0 && grass.status == 0;
  if (temporary) {
    [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::printf("BENCH KORVEL GRASS_r.thin+r.to.vect %.3f %.3f %.1f %.1f%s\n", thin.seconds, grass.seconds,
              thin.peak_kb / 1024.0, grass.peak_kb / 1024.0, ok ? "" : " FAILED");
  return ok ? 0 : 1;
}
