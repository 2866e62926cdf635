// The affine, similarity and projective fits, and the shift and shortcut steps the first two
// share. The fits work on copies of the caller's points, so the points come back bit for bit.
#include <cmath>
#include <vector>

#include "orient/orient.h"

namespace {

constexpr double kShortcut = 1e-13;

// Sums over the shifted points (S followed by the coordinates multiplied: x, y source; X, Y
// target).
struct Sums {
  double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0, X = 0, Xx = 0, Xy = 0, Y = 0, Yx = 0, Yy = 0;
  Sums(int32_t count, const double* s, const double* t) {
    n = count;
    for (int32_t k = 0; k < count; ++k) {
      const double sx = s[2 * k], sy = s[2 * k + 1], tx = t[2 * k], ty = t[2 * k + 1];
      x += sx;
      y += sy;
      xx += sx * sx;
      yy += sy * sy;
      xy += sx * sy;
      X += tx;
      Xx += tx * sx;
      Xy += tx * sy;
      Y += ty;
      Yx += ty * sx;
      Yy += ty * sy;
    }
  }
};

// Both sets copied and shifted by their first points; the origins kept for the shift back.
struct Shifted {
  std::vector<double> source, target;
  double sx0 = 0, sy0 = 0, tx0 = 0, ty0 = 0;
  Shifted(int32_t n, const double* s, const double* t)
      : source(s, s + 2 * n), target(t, t + 2 * n) {
    ORNCEN(n, source.data(), target.data(), sx0, sy0, tx0, ty0);
  }
  void back(int32_t n, double* result) { ORNSHB(n, source.data(), target.data(), sx0, sy0, tx0, ty0, result); }
};

}  // namespace

void ORNCEN(const int32_t& n, double* source, double* target, double& sx0, double& sy0, double& tx0,
            double& ty0) {
  sx0 = sy0 = tx0 = ty0 = 0.0;
  if (n < 1) return;
  sx0 = source[0];
  sy0 = source[1];
  tx0 = target[0];
  ty0 = target[1];
  for (int32_t k = 0; k < n; ++k) {
    source[2 * k] -= sx0;
    source[2 * k + 1] -= sy0;
    target[2 * k] -= tx0;
    target[2 * k + 1] -= ty0;
  }
}

void ORNSHC(const int32_t& n, const double* source, const double* target, double* result, int32_t& status) {
  status = -1;
  bool translation = true;
  for (int32_t i = 0; i < 2 * n && translation; ++i) {
    const double s = source[i], t = target[i];
    translation = std::fabs(t - s) <= std::fabs(s > t ? s : t) * kShortcut;
  }
  if (translation) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) result[i] = identity[i];
    status = 0;
    return;
  }
  int32_t largest = -1;
  for (int32_t i = 0; i < 2 * n; ++i) {
    if (largest < 0 || std::fabs(source[i]) > std::fabs(source[largest])) largest = i;
  }
  if (largest < 0 || source[largest] == 0.0) return;
  const double f = target[largest] / source[largest];
  for (int32_t i = 0; i < 2 * n; ++i) {
    const double s = source[i], t = target[i];
    if (std::fabs(s) <= kShortcut) {
      if (std::fabs(t) > kShortcut) return;
    } else if (std::fabs(t) <= kShortcut || std::fabs(s * f - t) > std::fabs(t) * kShortcut) {
      return;
    }
  }
  const double scale[6] = {f, 0, 0, f, 0, 0};
  for (int i = 0; i < 6; ++i) result[i] = scale[i];
  status = 0;
}

void ORNSHB(const int32_t& n, double* source, double* target, const double& sx0, const double& sy0,
            const double& tx0, const double& ty0, double* result) {
  for (int32_t k = 0; k < n; ++k) {
    source[2 * k] += sx0;
    source[2 * k + 1] += sy0;
    target[2 * k] += tx0;
    target[2 * k + 1] += ty0;
  }
  result[4] = result[4] - result[0] * sx0 - result[2] * sy0 + tx0;
  result[5] = result[5] - result[1] * sx0 - result[3] * sy0 + ty0;
}

namespace {

// The fits of the affine family: both sets shifted by their first points, the shortcut when it
// applies, else the solver on the sums; the result (M11, M21, M12, M22, M13, M23) shifted back.
template <typename Solve>
bool shifted_fit(int32_t n, const double* target, const double* source, double* fit, Solve solve) {
  if (n < 1) return false;
  Shifted p(n, source, target);
  int32_t status = -1;
  ORNSHC(n, p.source.data(), p.target.data(), fit, status);
  if (status != 0 && !solve(Sums(n, p.source.data(), p.target.data()), fit)) return false;
  p.back(n, fit);
  return true;
}

}  // namespace

void ORNAFF(const int32_t& n, const double* target, const double* source, double* result, int32_t& status) {
  double fit[6];
  const bool ok = shifted_fit(n, target, source, fit, [](const Sums& s, double* m) {
    double a[9] = {s.n, s.x, s.y, s.x, s.xx, s.xy, s.y, s.xy, s.yy};
    double b[6] = {s.X, s.Y, s.Xx, s.Yx, s.Xy, s.Yy};
    int32_t st = -1;
    ORNSL3(a, b, st);
    if (st != 0) return false;
    // (c, a, b) for X and (f, d, e) for Y.
    const double v[6] = {b[2], b[3], b[4], b[5], b[0], b[1]};
    for (int i = 0; i < 6; ++i) m[i] = v[i];
    return true;
  });
  status = ok ? 0 : -1;
  if (ok) {
    for (int i = 0; i < 6; ++i) result[i] = fit[i];
  }
}

void ORNSIM(const int32_t& n, const double* target, const double* source, double* result, int32_t& status) {
  double fit[6];
  const bool ok = shifted_fit(n, target, source, fit, [](const Sums& s, double* m) {
    const double q = s.xx + s.yy;
    double a[16] = {q, 0, s.x, s.y, 0, q, s.y, -s.x, s.x, s.y, s.n, 0, s.y, -s.x, 0, s.n};
    double b[4] = {s.Xx + s.Yy, s.Xy - s.Yx, s.X, s.Y};
    int32_t st = -1;
    ORNSL4(a, b, st);
    if (st != 0) return false;
    const double v[6] = {b[0], -b[1], b[1], b[0], b[2], b[3]};
    for (int i = 0; i < 6; ++i) m[i] = v[i];
    return true;
  });
  status = ok ? 0 : -1;
  if (ok) {
    result[0] = fit[0];
    result[1] = fit[2];
    result[2] = fit[4];
    result[3] = fit[5];
  }
}

void ORNPRJ(const int32_t& n, const double* target, const double* source, double* matrix, int32_t& status) {
  // Unknowns in storage order: a = M11, d = M21, b = M12, e = M22, c = M13, f = M23, g = M14,
  // h = M24. Each point gives two rows v1 (for X) and v2 (for Y) of the linearised residuals.
  double a[64] = {}, b[8] = {};
  for (int32_t k = 0; k < n; ++k) {
    const double x = source[2 * k], y = source[2 * k + 1], X = target[2 * k], Y = target[2 * k + 1];
    const double v1[8] = {x, 0, y, 0, 1, 0, -x * X, -y * X};
    const double v2[8] = {0, x, 0, y, 0, 1, -x * Y, -y * Y};
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) a[i * 8 + j] += v1[i] * v1[j] + v2[i] * v2[j];
      b[i] += v1[i] * X + v2[i] * Y;
    }
  }
  ORNSL8(a, b, status);
  if (status != 0) return;
  for (int i = 0; i < 8; ++i) matrix[i] = b[i];
}
