// Geometry helpers on polylines: rounding, weeding, point-to-segment distance, portions.
#include "mofeat/geom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Vertices are x, y pairs in a flat array, and tolerances are squared once so that no loop needs a
// square root to compare. DWEED and REDBND mark the vertices to keep, and compact then moves those
// to the front of the caller's array. APORTN instead writes a stretch of the line to a separate
// array.
double seg_dist2(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double len2 = dx * dx + dy * dy;
  double t = 0;
  // Clamping measures to the nearer end when the foot falls outside the segment; a zero-length
  // segment keeps t at 0 and gives the distance to a.
  if (len2 > 0) t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
  double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return qx * qx + qy * qy;
}

// Moves the kept vertices (and their positions) to the front; returns their count.
int32_t compact(double* xy, int32_t n, float* positions, const std::vector<char>& keep) {
  // A first position of -1 means that the caller has no positions to carry along.
  bool with_pos = positions && positions[0] != -1.0f;
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!keep[static_cast<size_t>(i)]) continue;
    // k never passes i, so no vertex is overwritten before it has been read.
    xy[2 * k] = xy[2 * i];
    xy[2 * k + 1] = xy[2 * i + 1];
    if (with_pos) positions[k] = positions[i];
    ++k;
  }
  return k;
}

}  // namespace

double d_sigdig(double value, int digits) {
  if (value == 0 || !std::isfinite(value) || digits < 1 || digits > 17) return value;
  char buf[64];
  // The format counts digits after the point, hence one less: 1234.5678 with 3 digits prints as
  // 1.23e+03 and returns 1230.
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
  return std::strtod(buf, nullptr);
}

void DWEED(double* xy, int32_t& npts, float* positions, const double& tolerance) {
  const int32_t n = npts;
  // With fewer than three vertices there is nothing between the ends to remove.
  if (n < 3 || tolerance < 0) return;
  const double tol2 = tolerance * tolerance;
  // The thread's own buffers, kept from arc to arc (arcs are weeded by the hundred thousand).
  thread_local std::vector<char> keep;
  thread_local std::vector<std::pair<int32_t, int32_t>> stack;
  keep.assign(static_cast<size_t>(n), 0);
  keep[0] = keep[static_cast<size_t>(n) - 1] = 1;
  // Douglas-Peucker with an explicit stack: long arcs need no deep recursion.
  stack.assign(1, {0, n - 1});
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    double worst = -1;
    int32_t at = -1;
    // Ties matter on regular zigzags: always splitting near one end would make the work grow with
    // the square of the vertex count.
    const int32_t mid = a + (b - a) / 2;
    for (int32_t i = a + 1; i < b; ++i) {
      double d = seg_dist2(xy[2 * i], xy[2 * i + 1], xy[2 * a], xy[2 * a + 1], xy[2 * b], xy[2 * b + 1]);
      // Among equally far vertices the one nearest the middle splits the run evenly.
      if (d > worst || (d == worst && std::abs(i - mid) < std::abs(at - mid))) {
        worst = d;
        at = i;
      }
    }
    // For (0,0), (1,0.1), (2,3), (4,0) and tolerance 1, vertex 2 lies 3 away and stays; vertex 1
    // is then about 0.78 from the first half's chord and goes. Tolerance 0 drops only vertices
    // exactly on their chord.
    if (at >= 0 && worst > tol2) {
      keep[static_cast<size_t>(at)] = 1;
      stack.push_back({a, at});
      stack.push_back({at, b});
    }
  }
  npts = compact(xy, n, positions, keep);
}

void REDBND(double* xy, const int32_t& npts, const double& tolerance, int32_t& newcount) {
  // Copied before newcount is written, so a caller may pass one variable for both.
  const int32_t n = npts;
  newcount = n;
  if (n < 3 || tolerance < 0) return;
  const double tol2 = tolerance * tolerance;
  thread_local std::vector<char> keep;
  keep.assign(static_cast<size_t>(n), 0);
  keep[0] = 1;
  int32_t last = 0;
  for (int32_t i = 1; i < n - 1; ++i) {
    double dx = xy[2 * i] - xy[2 * last], dy = xy[2 * i + 1] - xy[2 * last + 1];
    // Distance runs from the last kept vertex, not the previous one, so short steps add up. At x =
    // 0, 1, 2, 3, 4, 5 with tolerance 1.5, vertices 2 and 4 are kept here; 4 then goes for being 1
    // from the end, leaving 0, 2, 5.
    if (dx * dx + dy * dy > tol2) {
      keep[static_cast<size_t>(i)] = 1;
      last = i;
    }
  }
  // The last vertex stays; an interior vertex kept too close to it goes.
  double dx = xy[2 * (n - 1)] - xy[2 * last], dy = xy[2 * (n - 1) + 1] - xy[2 * last + 1];
  // The first vertex is exempt, so at least both ends remain.
  if (last > 0 && dx * dx + dy * dy <= tol2) keep[static_cast<size_t>(last)] = 0;
  keep[static_cast<size_t>(n) - 1] = 1;
  newcount = compact(xy, n, nullptr, keep);
}

// The result is squared, so compare it with a squared tolerance.
void PSDIST(const double& px, const double& py, const double& ax, const double& ay, const double& bx,
            const double& by, double& dist2) {
  dist2 = seg_dist2(px, py, ax, ay, bx, by);
}

// from and to are percentages of the length, clamped to 0 to 100. out needs room for npts vertices
// and must not overlap xy, which is still read after out is written.
void APORTN(const double* xy, const int32_t& npts, const double& from, const double& to, double* out,
            int32_t& nout) {
  nout = 0;
  if (npts <= 0) return;
  std::vector<double> at(static_cast<size_t>(npts), 0.0);
  for (int32_t i = 1; i < npts; ++i)
    at[static_cast<size_t>(i)] =
        at[static_cast<size_t>(i) - 1] + std::hypot(xy[2 * i] - xy[2 * i - 2], xy[2 * i + 1] - xy[2 * i - 1]);
  const double length = at.back();
  // A line without length has no portions, so its first vertex alone is returned.
  if (npts < 2 || length <= 0) {
    out[0] = xy[0];
    out[1] = xy[1];
    nout = 1;
    return;
  }
  double lo = std::clamp(std::min(from, to), 0.0, 100.0) / 100.0 * length;
  double hi = std::clamp(std::max(from, to), 0.0, 100.0) / 100.0 * length;
  auto point_at = [&](double s, double* p) {
    int32_t i = 1;
    while (i < npts - 1 && at[static_cast<size_t>(i)] < s) ++i;
    double seg = at[static_cast<size_t>(i)] - at[static_cast<size_t>(i) - 1];
    // Repeated vertices make a segment of length zero; f stays 0 instead of dividing by it.
    double f = seg > 0 ? (s - at[static_cast<size_t>(i) - 1]) / seg : 0;
    p[0] = xy[2 * i - 2] + f * (xy[2 * i] - xy[2 * i - 2]);
    p[1] = xy[2 * i - 1] + f * (xy[2 * i + 1] - xy[2 * i - 1]);
  };
  point_at(lo, out);
  nout = 1;
  for (int32_t i = 1; i < npts - 1; ++i) {
    double s = at[static_cast<size_t>(i)];
    // Strict comparisons leave out a vertex that coincides with a cut point, which is written
    // anyway.
    if (s > lo && s < hi) {
      out[2 * nout] = xy[2 * i];
      out[2 * nout + 1] = xy[2 * i + 1];
      ++nout;
    }
  }
  point_at(hi, out + 2 * nout);
  ++nout;
  // The portion is built along the line and turned round at the end: for (0,0), (10,0), (10,10)
  // from 75 to 25, the result is (10,5), (10,0), (5,0).
  if (from > to) {
    for (int32_t a = 0, b = nout - 1; a < b; ++a, --b) {
      std::swap(out[2 * a], out[2 * b]);
      std::swap(out[2 * a + 1], out[2 * b + 1]);
    }
  }
}
