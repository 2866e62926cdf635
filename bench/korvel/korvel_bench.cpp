// KORVEL beside GRASS (r.thin, then r.to.vect type=line): square integer grids of thin lines
// turned into lines by both, with the wall time and the peak resident memory of each, and the
// ratio of the times. Three data sets:
//
//   random  up to 8,000 straight lines in the eight directions, 20 to 2,000 cells long, one
//           cell wide and apart from each other;
//   wavy    700 long lines that wander with a slowly changing heading (45 degrees at most
//           from one cell to the next), one cell wide, never touching another line or
//           themselves, 200 to 40,000 cells long (1.2 million cells in all on the default grid);
//   wide    714 long thin wavy lines 1 to 3 cells wide, one every 14 rows across the whole grid
//           (sine waves of 1 to 4 cells amplitude; 14 million cells in all on the default grid).
//
//   korvel_bench [--data random|wavy|wide|all] [--cells N] [--lines N] [--runs N] [--keep DIR]
//
// Defaults: every data set on 10,000 x 10,000 cells of size 10, values 1 to 1,000 on a
// background of 0; no grid row is crossed by 780 lines or more (the builder holds 888 open arcs
// a scan line); --lines replaces the number of lines (8,000 random, 700 wavy, 714 wide). Each
// grid is written and imported into a GRASS location before anything is timed. KORVEL runs
// through zemexec with THIN (the peer's pipeline thins too), on as many threads as it takes by
// default, paired with GRASS (both modules in one session): one run of each not counted, then
// --runs pairs (default 3), one after the other, so that both see the same load of the machine;
// the medians count, and the ratio of each pair is shown. KORVEL runs once more with NOTHIN
// (not on the wide lines, which give more open arcs a scan line than the builder holds).
//
// With MORVANE_BENCH_DATA set, the grids and the GRASS locations are kept in
// $MORVANE_BENCH_DATA/korvel (random), $MORVANE_BENCH_DATA/korvel-wavy and
// $MORVANE_BENCH_DATA/korvel-wide and used again by later runs; MORVANE_BENCH_SEED changes the
// lines. Each data set ends with one result line ("BENCH KORVEL <peer>/<data set> ..."), which
// bench/run reads. GRASS comes with scripts/install-deps.sh --bench, which the benchmark runs
// when GRASS is missing.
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

// Long wavy lines: each starts at a random free cell with a random heading whose curvature
// drifts slowly (a radius of at least 200 cells), and turns away (a radius of 7 cells) where the
// grid's edge or a line lies within 8 cells ahead; each step goes to one of the eight
// neighbours, chosen between the two directions next to the heading so that the steps follow
// it on average, and never turns by more than 45 degrees. Where a step would still touch
// another line or the line itself (a cell's 3 x 3 block is claimed two steps after the cell),
// leave the grid or bring a row to `cap` crossings, the line turns by 45 or 90 degrees over two
// steps; it ends where it cannot, or after `maxlen` cells. A line shorter than 200 cells is
// drawn again from another start. Each line's value is 1 to 1,000.
struct Cell {
  int32_t r, c, value;
};

std::vector<Cell> wavy_lines(int n, int nlines, int cap, int maxlen, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pos(0, n - 1), value(1, 1000);
  std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
  std::normal_distribution<double> drift(0.0, 0.0004);
  static const int dr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  static const int dc[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  // 0 free, 1 next to a line drawn already, 2 next to an earlier cell of the line being drawn.
  std::vector<uint8_t> taken(nn, 0);
  std::vector<int> crossings(static_cast<size_t>(n), 0);
  auto at = [n](int r, int c) { return static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c); };
  std::vector<Cell> out;
  std::vector<std::pair<int, int>> cells;
  std::vector<size_t> claimed;
  std::vector<int> rows_entered;
  auto claim = [&](const std::pair<int, int>& p) {
    for (int a = -1; a <= 1; ++a)
      for (int b = -1; b <= 1; ++b) {
        const int r = p.first + a, c = p.second + b;
        if (r < 0 || r >= n || c < 0 || c >= n || taken[at(r, c)] != 0) continue;
        taken[at(r, c)] = 2;
        claimed.push_back(at(r, c));
      }
  };
  int made = 0;
  for (int attempt = 0; attempt < 50 * nlines && made < nlines; ++attempt) {
    int r = pos(gen), c = pos(gen);
    if (taken[at(r, c)] != 0 || crossings[static_cast<size_t>(r)] + 1 >= cap) continue;
    double theta = angle(gen), kappa = 0.0, err = 0.0;
    int prev = -1;
    cells.assign(1, {r, c});
    claimed.clear();
    rows_entered.assign(1, r);
    ++crossings[static_cast<size_t>(r)];
    while (static_cast<int>(cells.size()) < maxlen) {
      auto free_ahead = [&](double t) {
        for (int dist = 3; dist <= 8; dist += 5) {
          const int pr = r - static_cast<int>(std::lround(dist * std::sin(t)));
          const int pc = c + static_cast<int>(std::lround(dist * std::cos(t)));
          if (pr < 0 || pr >= n || pc < 0 || pc >= n || taken[at(pr, pc)] != 0) return false;
        }
        return true;
      };
      if (!free_ahead(theta)) {
        const bool left = free_ahead(theta + 0.6), right = free_ahead(theta - 0.6);
        kappa = left && !right ? 0.15 : (right && !left ? -0.15 : (kappa >= 0 ? 0.15 : -0.15));
      } else {
        kappa = std::clamp(0.998 * (std::fabs(kappa) > 0.005 ? 0.0 : kappa) + drift(gen), -0.005, 0.005);
      }
      theta += kappa;
      double a = std::fmod(theta / (M_PI / 4.0), 8.0);
      if (a < 0) a += 8.0;
      const int k = static_cast<int>(a);
      err += a - k;
      int d = k;
      if (err >= 0.5) d = k + 1, err -= 1.0;
      d &= 7;
      if (prev >= 0) {
        const int turn = (d - prev + 8) & 7;
        if (turn >= 2 && turn <= 4) d = (prev + 1) & 7;
        else if (turn >= 5 && turn <= 6) d = (prev + 7) & 7;
      }
      auto open = [&](int dir) {
        const int nr = r + dr[dir], nc = c + dc[dir];
        return nr >= 0 && nr < n && nc >= 0 && nc < n && taken[at(nr, nc)] == 0 &&
               (nr == r || crossings[static_cast<size_t>(nr)] + 1 < cap);
      };
      if (!open(d)) {
        int other = -1;
        for (int turn : {1, 7, 2, 6}) {
          const int e = (d + turn) & 7, rel = (e - prev + 8) & 7;
          if ((prev < 0 || rel <= 1 || rel == 7) && open(e)) {
            other = e;
            break;
          }
        }
        if (other < 0) break;
        theta += (((other - d + 8) & 7) <= 4 ? 1 : -1) * M_PI / 4.0;
        kappa = -kappa;
        err = 0.0;
        d = other;
      }
      const int nr = r + dr[d], nc = c + dc[d];
      if (nr != r) {
        ++crossings[static_cast<size_t>(nr)];
        rows_entered.push_back(nr);
      }
      if (cells.size() >= 2) claim(cells[cells.size() - 2]);
      cells.push_back({nr, nc});
      r = nr, c = nc, prev = d;
    }
    if (cells.size() < 200) {
      for (size_t i : claimed) taken[i] = 0;
      for (int row : rows_entered) --crossings[static_cast<size_t>(row)];
      continue;
    }
    for (size_t i = cells.size() >= 2 ? cells.size() - 2 : 0; i < cells.size(); ++i) claim(cells[i]);
    for (size_t i : claimed) taken[i] = 1;
    const int v = value(gen);
    for (const auto& p : cells) out.push_back(Cell{p.first, p.second, v});
    ++made;
  }
  return out;
}

// Long thin wavy lines across the whole grid, one every `n / nlines` rows (14 on the default
// grid): each runs along the columns around its own row with a sine wave of 1 to 4 cells
// amplitude and a period of 100 to 3,000 cells (so that a step to the next column changes the
// row by one at most), 1, 2 or 3 cells wide (the row below, and for 3 the row above, painted
// too); no line comes nearer than 2 rows to the next. Each line's value is 1 to 1,000.
std::vector<Cell> wide_lines(int n, int nlines, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> amplitude(1, 4), width(1, 3), value(1, 1000);
  std::uniform_real_distribution<double> period(100.0, 3000.0), phase(0.0, 2.0 * M_PI);
  const double spacing = static_cast<double>(n) / nlines;
  std::vector<Cell> out;
  for (int i = 0; i < nlines; ++i) {
    const double centre = (i + 0.5) * spacing, a = std::min<double>(amplitude(gen), (spacing - 6) / 2);
    const double p = period(gen), f = phase(gen);
    const int w = width(gen), v = value(gen);
    const int lo = w == 3 ? -1 : 0, hi = w == 3 ? 1 : w - 1;
    for (int c = 0; c < n; ++c) {
      const int r = static_cast<int>(std::lround(centre + a * std::sin(2.0 * M_PI * c / p + f)));
      for (int k = lo; k <= hi; ++k)
        if (r + k >= 0 && r + k < n) out.push_back(Cell{r + k, c, v});
    }
  }
  return out;
}

// Writes the cells (row 0 at the top) as an integer grid with a background of 0, row by row.
bool write_cells(const std::string& name, int n, double cell, std::vector<Cell> cells) {
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.r < b.r; });
  const double box[4] = {0, 0, n * cell, n * cell};
  int32_t h = 0;
  if (ggrcrtC(&h, name.c_str(), kGridInteger, box, cell) != 0) return false;
  std::vector<int32_t> row(static_cast<size_t>(n));
  size_t next = 0;
  for (int r = 0; r < n; ++r) {
    std::fill(row.begin(), row.end(), 0);
    for (; next < cells.size() && cells[next].r == r; ++next)
      row[static_cast<size_t>(cells[next].c)] = cells[next].value;
    if (ggrwrtC(h, kGridInteger, n, row.data(), r + 1) != 0) return false;
  }
  return gclsvtC(h, 0) == 0;
}

// Runs one data set ("random", "wavy" or "wide") in `dir`: makes the grid and the GRASS location when
// they are missing, times both programs and prints the result line. True when every run
// completed.
bool run_set(const std::string& set, const std::string& dir, int ncells, int nlines, int runs, unsigned seed) {
  const std::string bin = MORVANE_BIN_DIR;
  const std::string at = "cd '" + dir + "' && ";
  // A data set made by other settings is made again.
  const std::string tag = set + " " + std::to_string(ncells) + " " + std::to_string(nlines) + " " + std::to_string(seed);
  {
    std::ifstream f(dir + "/dataset");
    std::string have;
    std::getline(f, have);
    if (have != tag) timed(at + "rm -rf grid db dataset");
  }
  if (!exists(dir + "/dataset")) {
    std::printf("Preparing %d %s lines in a grid of %d x %d cells in %s\n", nlines, set.c_str(), ncells, ncells,
                dir.c_str());
    std::fflush(stdout);
    bool written = false;
    if (set == "wavy") {
      written = write_cells(dir + "/grid", ncells, 10.0, wavy_lines(ncells, nlines, 780, 40000, seed));
    } else if (set == "wide") {
      written = write_cells(dir + "/grid", ncells, 10.0, wide_lines(ncells, nlines, seed));
    } else {
      written = write_grid(dir + "/grid", ncells, 10.0, random_lines(ncells, nlines, 780, seed));
    }
    if (!written) {
      std::fprintf(stderr, "korvel_bench: cannot write the grid\n");
      return false;
    }
    malloc_trim(0);
    // The background of 0 becomes NULL, which the peer takes as background.
    if (timed(at + "grass -e -c grid/cells.tif db/loc > grass.log 2>&1 && grass db/loc/PERMANENT --exec sh -c "
                   "'r.in.gdal -o input=grid/cells.tif output=g && r.null map=g setnull=0' >> grass.log 2>&1")
            .status != 0) {
      std::fprintf(stderr, "korvel_bench: the GRASS import failed (%s/grass.log)\n", dir.c_str());
      return false;
    }
    std::ofstream(dir + "/dataset") << tag << "\n";
  }

  const std::string shell = "ZEMBIN='" + bin + "' '" + bin + "/zemexec' -c ";
  const std::string clean = at + "rm -rf lines lines.par qiro";
  const std::string thin_line = at + shell + "'KORVEL grid lines lines.par POSITIVE THIN NOFILTER 0 V' > korvel-thin.out";
  const std::string grass_line = at + "grass db/loc/PERMANENT --exec sh -c 'g.region raster=g && r.thin input=g output=t "
                                      "--o && r.to.vect -v input=t output=v type=line --o' > grass.out 2>&1";
  // Paired runs: KORVEL and the peer one after the other, `runs` times after one of each not
  // counted, so that both see the same load; the medians and the ratio of each pair.
  timed(clean);
  timed(thin_line);
  timed(grass_line);
  std::vector<double> ours, peer, ratios;
  Measure thin, grass;
  for (int i = 0; i < runs; ++i) {
    timed(clean);
    const Measure t = timed(thin_line);
    const Measure g = timed(grass_line);
    if (i == 0 || t.peak_kb > thin.peak_kb) thin.peak_kb = t.peak_kb;
    if (i == 0 || g.peak_kb > grass.peak_kb) grass.peak_kb = g.peak_kb;
    thin.status = i == 0 || thin.status == 0 ? t.status : thin.status;
    grass.status = i == 0 || grass.status == 0 ? g.status : grass.status;
    if (t.status != 0 || g.status != 0) break;
    ours.push_back(t.seconds);
    peer.push_back(g.seconds);
    ratios.push_back(g.seconds / t.seconds);
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  };
  thin.seconds = median(ours);
  grass.seconds = median(peer);
  // NOTHIN once, for comparison (lines wider than one cell give more open arcs a scan line
  // than the builder holds: not on the wide lines).
  Measure nothin;
  if (set != "wide") {
    timed(clean);
    nothin = timed(at + shell + "'KORVEL grid lines lines.par POSITIVE NOTHIN NOFILTER 0 V' > korvel-nothin.out");
  }
  auto line = [](const char* what, const Measure& m) {
    std::printf("%-44s %8.2f s   peak RSS %7.1f MB   %s\n", what, m.seconds, m.peak_kb / 1024.0,
                m.status == 0 ? "ok" : "FAILED");
  };
  std::printf("Data set %s (%s), %d paired runs\n", set.c_str(), dir.c_str(), static_cast<int>(ratios.size()));
  line("KORVEL THIN (through zemexec), median", thin);
  line("GRASS r.thin + r.to.vect type=line, median", grass);
  if (set != "wide") line("KORVEL NOTHIN (through zemexec), once", nothin);
  if (!ratios.empty())
    std::printf("Ratio GRASS / KORVEL THIN: median %.2f, pairs %.2f to %.2f\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  const bool ok = thin.status == 0 && grass.status == 0 && !ratios.empty();
  std::printf("BENCH KORVEL GRASS_r.thin+r.to.vect/%s %.3f %.3f %.1f %.1f%s\n", set.c_str(), thin.seconds,
              grass.seconds, thin.peak_kb / 1024.0, grass.peak_kb / 1024.0, ok ? "" : " FAILED");
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int ncells = 10000, nlines = 0, runs = 3;
  std::string keep, data = "all";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--cells") ncells = std::atoi(v.c_str());
    else if (k == "--lines") nlines = std::atoi(v.c_str());
    else if (k == "--runs") runs = std::atoi(v.c_str());
    else if (k == "--keep") keep = v;
    else if (k == "--data") data = v;
    else {
      std::fprintf(stderr, "korvel_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  std::vector<std::string> sets;
  for (const char* set : {"random", "wavy", "wide"})
    if (data == "all" || data == set) sets.push_back(set);
  if (ncells < 10 || nlines < 0 || runs < 1 || sets.empty()) return 2;
  const char* shared = std::getenv("MORVANE_BENCH_DATA");
  const char* seed_text = std::getenv("MORVANE_BENCH_SEED");
  const unsigned seed = seed_text && *seed_text ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10)) : 5113u;
  // The peer comes with the benchmarks' packages.
  if (std::system("command -v grass > /dev/null") != 0 &&
      std::system("'" MORVANE_SOURCE_DIR "/scripts/install-deps.sh' --bench >&2") != 0) {
    std::fprintf(stderr, "korvel_bench: GRASS is not installed (scripts/install-deps.sh --bench)\n");
    return 1;
  }
  int32_t st = 0;
  BASEARGS(argc, argv);
  BASEINIT(st);
  bool ok = true;
  for (const std::string& set : sets) {
    const std::string suffix = set == "random" ? "" : "-" + set;
    std::string dir = keep.empty() ? "" : keep + suffix;
    bool temporary = false;
    if (dir.empty() && shared && *shared) dir = std::string(shared) + "/korvel" + suffix;
    if (dir.empty()) {
      const char* t = std::getenv("TMPDIR");
      std::string tmpl = std::string(t && *t ? t : "/tmp") + "/korvel-bench-XXXXXX";
      if (!::mkdtemp(tmpl.data())) return 1;
      dir = tmpl;
      temporary = true;
    } else if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) {
      return 1;
    }
    const int lines = nlines > 0 ? nlines : (set == "random" ? 8000 : (set == "wavy" ? 700 : 714));
    ok = run_set(set, dir, ncells, lines, runs, seed) && ok;
    if (temporary) {
      [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
    }
  }
  return ok ? 0 : 1;
}
