// tincgal: the open CGAL library as the peer of the TIN engine's tests and benchmark.
//   tincgal delaunay FILE        the Delaunay triangulation of the points of FILE ("x y [z]" a
//                                line): one line "tri x1 y1 x2 y2 x3 y3" a triangle
//   tincgal check FILE           checks an export of tintool (lines "node K X Y Z" and
//                                "tri T N1 N2 N3 ..."): every interior edge against the exact
//                                in-circle test, the hull against convex_hull_2, and the sum of
//                                the triangle areas against the hull's area, computed exactly
//   tincgal bench FILE [ordered] the points of a binary file (a count, then x y doubles) into a
//                                Delaunay_triangulation_2: insert(first, last), or one at a time
//                                in the file's order starting from the last vertex; prints
//                                "seconds S vertices V faces F"
//   tincgal hilbert FILE OUT     the points of a binary file in the order of CGAL's Hilbert sort
// Exit value 0, or 1 when a file cannot be read or a check fails, 2 on a usage error.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Exact_rational.h>
#include <CGAL/convex_hull_2.h>
#include <CGAL/hilbert_sort.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_2;
using DT = CGAL::Delaunay_triangulation_2<K>;
using Q = CGAL::Exact_rational;

int usage() {
  std::fprintf(stderr, "usage: tincgal delaunay FILE | check FILE | bench FILE [ordered] | hilbert FILE OUT\n");
  return 2;
}

std::vector<Point> read_text_points(const std::string& file) {
  std::ifstream in(file);
  std::vector<Point> pts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    double x, y;
    if (l >> x >> y) pts.emplace_back(x, y);
  }
  return pts;
}

bool read_binary_points(const std::string& file, std::vector<Point>& pts) {
  std::ifstream in(file, std::ios::binary);
  uint64_t n = 0;
  if (!in.read(reinterpret_cast<char*>(&n), sizeof n)) return false;
  std::vector<double> xy(2 * n);
  if (!in.read(reinterpret_cast<char*>(xy.data()), static_cast<std::streamsize>(xy.size() * sizeof(double))))
    return false;
  pts.reserve(n);
  for (uint64_t i = 0; i < n; ++i) pts.emplace_back(xy[2 * i], xy[2 * i + 1]);
  return true;
}

int delaunay(const std::string& file) {
  const std::vector<Point> pts = read_text_points(file);
  DT dt;
  dt.insert(pts.begin(), pts.end());
  for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
    std::printf("tri");
    for (int k = 0; k < 3; ++k) std::printf(" %.17g %.17g", f->vertex(k)->point().x(), f->vertex(k)->point().y());
    std::printf("\n");
  }
  return 0;
}

Q area2(const Point& a, const Point& b, const Point& c) {
  // Counterclockwise positive.
  return (Q(b.x()) - Q(a.x())) * (Q(c.y()) - Q(a.y())) - (Q(c.x()) - Q(a.x())) * (Q(b.y()) - Q(a.y()));
}

int check(const std::string& file) {
  std::ifstream in(file);
  std::map<int, Point> nodes;
  struct Tri {
    int n[3];
  };
  std::vector<Tri> tris;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string w;
    l >> w;
    if (w == "node") {
      int k;
      double x, y;
      l >> k >> x >> y;
      nodes[k] = Point(x, y);
    } else if (w == "tri") {
      int t;
      Tri r{};
      l >> t >> r.n[0] >> r.n[1] >> r.n[2];
      tris.push_back(r);
    }
  }
  // Edges by their directed node pairs; a side k of (N1, N2, N3) joins node k and the one
  // before it.
  std::map<std::pair<int, int>, int> apex;  // directed edge (from, to) -> the opposite node
  for (const Tri& t : tris)
    for (int k = 0; k < 3; ++k) apex[{t.n[k], t.n[(k + 1) % 3]}] = t.n[(k + 2) % 3];
  long interior = 0, inside = 0;
  for (const auto& [e, opposite] : apex) {
    const auto back = apex.find({e.second, e.first});
    if (back == apex.end()) continue;
    ++interior;
    // The triangle (from, to, opposite) is clockwise: (to, from, opposite) turns
    // counterclockwise.
    if (CGAL::side_of_oriented_circle(nodes[e.second], nodes[e.first], nodes[opposite], nodes[back->second]) ==
        CGAL::ON_POSITIVE_SIDE)
      ++inside;
  }
  // Hull sides: directed edges without their reverse; they must form one cycle.
  std::map<int, int> next;
  for (const auto& [e, opposite] : apex)
    if (!apex.count({e.second, e.first})) next[e.first] = e.second;
  long cycles = 0;
  std::set<int> seen;
  for (const auto& [from, to] : next) {
    if (seen.count(from)) continue;
    ++cycles;
    int k = from;
    while (!seen.count(k)) {
      seen.insert(k);
      const auto it = next.find(k);
      if (it == next.end()) break;
      k = it->second;
    }
  }
  std::set<std::pair<double, double>> unique;
  for (const auto& [k, p] : nodes) unique.insert({p.x(), p.y()});
  std::vector<Point> all;
  for (const auto& [x, y] : unique) all.emplace_back(x, y);
  std::vector<Point> hull;
  CGAL::convex_hull_2(all.begin(), all.end(), std::back_inserter(hull));
  std::set<std::pair<double, double>> ours;
  for (const auto& [from, to] : next) ours.insert({nodes[from].x(), nodes[from].y()});
  long missing = 0, off = 0;
  for (const Point& p : hull)
    if (!ours.count({p.x(), p.y()})) ++missing;
  for (const auto& [x, y] : ours) {
    const Point p(x, y);
    bool on = false;
    for (size_t i = 0; i < hull.size() && !on; ++i) {
      const Point& a = hull[i];
      const Point& b = hull[(i + 1) % hull.size()];
      on = (p == a) || (CGAL::collinear(a, b, p) && CGAL::collinear_are_ordered_along_line(a, p, b));
    }
    if (!on) ++off;
  }
  Q sum = 0, hull_area = 0;
  for (const Tri& t : tris) sum += area2(nodes[t.n[0]], nodes[t.n[2]], nodes[t.n[1]]);
  for (size_t i = 1; i + 1 < hull.size(); ++i) hull_area += area2(hull[0], hull[i], hull[i + 1]);
  const bool area_ok = sum == hull_area;
  std::printf("interior %ld inside %ld\n", interior, inside);
  std::printf("hull %zu extreme %zu missing %ld off %ld cycles %ld\n", ours.size(), hull.size(), missing, off, cycles);
  std::printf("area %s\n", area_ok ? "equal" : "differ");
  return inside == 0 && missing == 0 && off == 0 && cycles == 1 && area_ok ? 0 : 1;
}

int bench(const std::string& file, bool ordered) {
  std::vector<Point> pts;
  if (!read_binary_points(file, pts)) {
    std::fprintf(stderr, "tincgal: cannot read %s\n", file.c_str());
    return 1;
  }
  DT dt;
  const auto start = std::chrono::steady_clock::now();
  if (ordered) {
    DT::Vertex_handle hint;
    for (const Point& p : pts) hint = hint == DT::Vertex_handle() ? dt.insert(p) : dt.insert(p, hint->face());
  } else {
    dt.insert(pts.begin(), pts.end());
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.6f vertices %zu faces %zu\n", s, dt.number_of_vertices(), dt.number_of_faces());
  return 0;
}

int hilbert(const std::string& file, const std::string& out) {
  std::vector<Point> pts;
  if (!read_binary_points(file, pts)) return 1;
  CGAL::hilbert_sort(pts.begin(), pts.end());
  std::ofstream o(out, std::ios::binary);
  const uint64_t n = pts.size();
  o.write(reinterpret_cast<const char*>(&n), sizeof n);
  for (const Point& p : pts) {
    const double xy[2] = {p.x(), p.y()};
    o.write(reinterpret_cast<const char*>(xy), sizeof xy);
  }
  return o ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "delaunay") return delaunay(a[1]);
  if (a.size() == 2 && a[0] == "check") return check(a[1]);
  if ((a.size() == 2 || (a.size() == 3 && a[2] == "ordered")) && a[0] == "bench") return bench(a[1], a.size() == 3);
  if (a.size() == 3 && a[0] == "hilbert") return hilbert(a[1], a[2]);
  return usage();
}
