// Test helper for MESKIL: polygon mosaics (jittered, or with every vertex on the cell lattice)
// as zemfix descriptions, and an exact-area oracle that clips each polygon against each cell.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mestest {

struct Pt {
  double x, y;
};
using Ring = std::vector<Pt>;

// A polygon: its outer ring and holes (any direction), and its value.
struct Poly {
  std::vector<Ring> rings;
  int32_t value = 0;
};

// The area of a ring within the rectangle [x0, x1] x [y0, y1] (Sutherland-Hodgman against the
// four sides, then the shoelace formula), without sign.
inline double clipped_area(const Ring& ring, double x0, double y0, double x1, double y1) {
  Ring in = ring, out;
  auto clip = [&](auto inside, auto cross) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
      const Pt& a = in[i];
      const Pt& b = in[(i + 1) % in.size()];
      const bool ia = inside(a), ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) out.push_back(cross(a, b));
    }
    std::swap(in, out);
  };
  auto at_x = [](const Pt& a, const Pt& b, double x) { return Pt{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  auto at_y = [](const Pt& a, const Pt& b, double y) { return Pt{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  clip([&](const Pt& p) { return p.x >= x0; }, [&](const Pt& a, const Pt& b) { return at_x(a, b, x0); });
  clip([&](const Pt& p) { return p.x <= x1; }, [&](const Pt& a, const Pt& b) { return at_x(a, b, x1); });
  clip([&](const Pt& p) { return p.y >= y0; }, [&](const Pt& a, const Pt& b) { return at_y(a, b, y0); });
  clip([&](const Pt& p) { return p.y <= y1; }, [&](const Pt& a, const Pt& b) { return at_y(a, b, y1); });
  double a = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    const Pt& p = in[i];
    const Pt& q = in[(i + 1) % in.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) * 0.5;
}

inline double area_in(const Poly& p, double x0, double y0, double x1, double y1) {
  double a = clipped_area(p.rings[0], x0, y0, x1, y1);
  for (size_t i = 1; i < p.rings.size(); ++i) a -= clipped_area(p.rings[i], x0, y0, x1, y1);
  return a;
}

// The exact shares of one cell: by polygon value, the outside (the rest of the cell) under the
// key `outside`, in units of the cell's area.
inline std::map<int32_t, double> cell_shares(const std::vector<Poly>& polys, double x0, double y0, double w,
                                             double h, int32_t outside) {
  std::map<int32_t, double> s;
  double rest = 1.0;
  for (const Poly& p : polys) {
    double a = area_in(p, x0, y0, x0 + w, y0 + h) / (w * h);
    if (a <= 0.0) continue;
    s[p.value] += a;
    rest -= a;
  }
  if (rest > 1e-12) s[outside] += rest;
  return s;
}

// The oracle's verdict on a cell: the value of the largest share, and by how much it leads the
// second (1 when there is only one value).
struct Verdict {
  int32_t value;
  double lead;
};

inline Verdict winner(const std::map<int32_t, double>& shares) {
  Verdict v{0, 1.0};
  double best = -1.0, second = 0.0;
  for (const auto& [value, a] : shares) {
    if (a > best) {
      second = best;
      best = a;
      v.value = value;
    } else if (a > second) {
      second = a;
    }
  }
  v.lead = best - std::max(second, 0.0);
  return v;
}

// A mosaic of n x n four-sided polygons over [0, n step] squared. Inner lattice vertices move
// by up to `jitter` steps; each side is cut into `sub` pieces whose inner points move by up to
// `bend` steps across it. With `snap`, every vertex is rounded to a multiple of `snap` (the cell
// lattice). Polygon values are 2, 3, ... (the polygon numbers the coverage gives them).
inline std::vector<Poly> mosaic(int n, double step, double jitter, int sub, double bend, double snap,
                                uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto round_to = [&](double v) { return snap > 0 ? std::round(v / snap) * snap : v; };
  std::vector<Pt> lattice(static_cast<size_t>((n + 1) * (n + 1)));
  auto at = [&](int i, int j) -> Pt& { return lattice[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      double x = i * step, y = j * step;
      if (i > 0 && i < n) x += u(gen) * jitter * step;
      if (j > 0 && j < n) y += u(gen) * jitter * step;
      at(i, j) = Pt{round_to(x), round_to(y)};
    }
  // The inner points of each side, from its lower-numbered end.
  std::map<std::pair<int, int>, std::vector<Pt>> sides;
  auto side = [&](int a, int b) {
    auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = sides.find(key);
    if (it == sides.end()) {
      const Pt& p = lattice[static_cast<size_t>(key.first)];
      const Pt& q = lattice[static_cast<size_t>(key.second)];
      const bool border = (p.x == q.x && (p.x == 0 || p.x == n * step)) || (p.y == q.y && (p.y == 0 || p.y == n * step));
      std::vector<Pt> pts;
      for (int k = 1; k < sub; ++k) {
        double t = static_cast<double>(k) / sub;
        double x = p.x + (q.x - p.x) * t, y = p.y + (q.y - p.y) * t;
        if (!border) {
          x += u(gen) * bend * step;
          y += u(gen) * bend * step;
        }
        pts.push_back(Pt{round_to(x), round_to(y)});
      }
      it = sides.emplace(key, pts).first;
    }
    std::vector<Pt> pts = it->second;
    if (a > b) std::reverse(pts.begin(), pts.end());
    return pts;
  };
  std::vector<Poly> polys;
  int32_t number = 2;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int c[4] = {j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1, (j + 1) * (n + 1) + i};
      Ring ring;
      for (int k = 0; k < 4; ++k) {
        ring.push_back(lattice[static_cast<size_t>(c[k])]);
        for (const Pt& p : side(c[k], c[(k + 1) % 4])) ring.push_back(p);
      }
      // Snapping can repeat a point: keep each once.
      Ring clean;
      for (const Pt& p : ring)
        if (clean.empty() || p.x != clean.back().x || p.y != clean.back().y) clean.push_back(p);
      while (clean.size() > 1 && clean.front().x == clean.back().x && clean.front().y == clean.back().y)
        clean.pop_back();
      polys.push_back(Poly{{clean}, number++});
    }
  return polys;
}

// A mosaic of n x n four-sided polygons with every vertex on the lattice of cells of size
// `cell`: polygon corners at (6 i + 4 a, 6 j + b) cells, a and b 0 or 1 (0 on the border).
// Every side then runs in a direction (p, q) whose reduced form has one even component, so no
// side passes through a cell's centre: no cell is halved by a single side.
inline std::vector<Poly> lattice_mosaic(int n, double cell, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> bit(0, 1);
  std::vector<Pt> lattice(static_cast<size_t>((n + 1) * (n + 1)));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      int x = 6 * i, y = 6 * j;
      if (i > 0 && i < n) x += 4 * bit(gen);
      if (j > 0 && j < n) y += bit(gen);
      lattice[static_cast<size_t>(j * (n + 1) + i)] = Pt{x * cell, y * cell};
    }
  std::vector<Poly> polys;
  int32_t number = 2;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int c[4] = {j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1, (j + 1) * (n + 1) + i};
      Ring ring;
      for (int k : c) ring.push_back(lattice[static_cast<size_t>(k)]);
      polys.push_back(Poly{{ring}, number++});
    }
  return polys;
}

inline std::string num(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

// A zemfix description of a double-precision polygon coverage, with the item V holding each
// polygon's value (blank for the universe).
inline std::string coverage_text(const std::string& name, const std::vector<Poly>& polys) {
  std::string t = "coverage " + name + " double\n";
  for (size_t k = 0; k < polys.size(); ++k) {
    t += "  polygon " + std::to_string(k + 2) + "\n";
    for (size_t r = 0; r < polys[k].rings.size(); ++r) {
      t += r == 0 ? "    ring" : "    hole";
      for (const Pt& p : polys[k].rings[r]) t += " " + num(p.x) + " " + num(p.y) + ",";
      t.pop_back();
      t += "\n";
    }
  }
  t += "  table pat\n    item V  4 10 B 0\n    rows\n      0\n";
  for (const Poly& p : polys) t += "      " + std::to_string(p.value) + "\n";
  return t + "  end\nend\n";
}

}  // namespace mestest
