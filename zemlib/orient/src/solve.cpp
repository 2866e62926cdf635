// The linear solvers of the fits: Gaussian elimination with scaled partial pivoting and a
// relative singularity test.
#include <algorithm>
#include <cmath>
#include <utility>

#include "orient/orient.h"

namespace {

// A pivot this small beside its row's largest original entry means the columns so far are
// dependent up to rounding.
constexpr double kSingular = 1e-12;

// n unknowns, m right-hand sides; true with the solution in b.
bool solve(int n, double* a, double* b, int m) {
  double scale[8];
  int row[8];
  double work[8 * 2];
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i * n + j]));
    if (!(big > 0.0) || !std::isfinite(big)) return false;
    scale[i] = big;
    row[i] = i;
  }
  for (int k = 0; k < n; ++k) {
    int p = k;
    double best = -1.0;
    for (int i = k; i < n; ++i) {
      const double r = std::fabs(a[row[i] * n + k]) / scale[row[i]];
      if (r > best) {
        best = r;
        p = i;
      }
    }
    if (!(best > kSingular)) return false;
    std::swap(row[k], row[p]);
    const double* pk = a + row[k] * n;
    for (int i = k + 1; i < n; ++i) {
      double* ai = a + row[i] * n;
      if (ai[k] == 0.0) continue;
      const double f = ai[k] / pk[k];
      for (int j = k + 1; j < n; ++j) ai[j] -= f * pk[j];
      for (int r = 0; r < m; ++r) b[row[i] * m + r] -= f * b[row[k] * m + r];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    const double* ak = a + row[k] * n;
    for (int r = 0; r < m; ++r) {
      double s = b[row[k] * m + r];
      for (int i = k + 1; i < n; ++i) s -= ak[i] * work[i * m + r];
      work[k * m + r] = s / ak[k];
      if (!std::isfinite(work[k * m + r])) return false;
    }
  }
  std::copy(work, work + n * m, b);
  return true;
}

}  // namespace

void ORNSL3(double* a, double* b, int32_t& status) { status = solve(3, a, b, 2) ? 0 : -1; }
void ORNSL4(double* a, double* b, int32_t& status) { status = solve(4, a, b, 1) ? 0 : -1; }
void ORNSL8(double* a, double* b, int32_t& status) { status = solve(8, a, b, 1) ? 0 : -1; }
