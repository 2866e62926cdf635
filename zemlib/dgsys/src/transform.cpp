// The digitizer transformation: its block, reset, set and get, its application to points, and
// the control-point fit that replaces it.
#include <cmath>
#include <vector>

#include "dgsys/dgsys.h"
#include "mobase/mes.h"
#include "orient/orient.h"

DigitizerTransform dgtcmn;

namespace {

// The 8 values in storage order.
void values_of(const DigitizerTransform& t, double* m) {
  const double v[8] = {t.m11, t.m21, t.m12, t.m22, t.m13, t.m23, t.m14, t.m24};
  for (int i = 0; i < 8; ++i) m[i] = v[i];
}
void set_values(DigitizerTransform& t, const double* m) {
  t.m11 = m[0];
  t.m21 = m[1];
  t.m12 = m[2];
  t.m22 = m[3];
  t.m13 = m[4];
  t.m23 = m[5];
  t.m14 = m[6];
  t.m24 = m[7];
}

// A point carried by a matrix of the kind (m in storage order).
void apply(const double* m, int32_t kind, double x, double y, double& X, double& Y) {
  X = m[0] * x + m[2] * y + m[4];
  Y = m[1] * x + m[3] * y + m[5];
  if (kind == 2) {
    const double w = m[6] * x + m[7] * y + 1.0;
    X /= w;
    Y /= w;
  }
}

// Distances from the carried points to their partners, and their RMS; false when one is not
// finite (a point carried to infinity).
bool residuals(int32_t n, const std::vector<double>& carried, const double* to, std::vector<double>& r,
               double& rms) {
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    r[k] = std::hypot(carried[2 * k] - to[2 * k], carried[2 * k + 1] - to[2 * k + 1]);
    sum += r[k] * r[k];
  }
  rms = std::sqrt(sum / n);
  return std::isfinite(rms);
}

}  // namespace

void DGTRST() {
  DigitizerTransform& t = dgtcmn;
  t.m11 = t.m22 = 1.0;
  t.m12 = t.m21 = t.m13 = t.m23 = 0.0;
  t.trntyp = 1;
}

void DGMATX(const int32_t& operation, int32_t& trntyp, double* matrix) {
  if (operation == 1) {
    if (trntyp < 1 || trntyp > 3) FATAL(Fstr("Invalid TRNTYP (DGMATX)"), -1);
    dgtcmn.trntyp = trntyp;
    set_values(dgtcmn, matrix);
  } else if (operation == 2) {
    values_of(dgtcmn, matrix);
    trntyp = dgtcmn.trntyp;
  }
}

void DGXFRM(const double& x, const double& y, double& mx, double& my) {
  double m[8];
  values_of(dgtcmn, m);
  apply(m, dgtcmn.trntyp, x, y, mx, my);
}

void DGSXFM(double& mx, double& my, int32_t& key) {
  double x = 0, y = 0;
  DGSTRM(x, y, key);
  DGXFRM(x, y, mx, my);
}

void DGTRAN(const int32_t& n, const double* map, const double* table, const int32_t& trntyp, double& scale,
            double& table_rms, double& map_rms, double* table_residuals, double* map_residuals, int32_t& status) {
  if (trntyp < 1 || trntyp > 3) FATAL(Fstr("Invalid TRNTYP (DGTRAN)"), -1);
  status = -1;
  if (n < 1) return;
  double m[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int32_t st = -1;
  if (trntyp == 1) {
    ORNAFF(n, map, table, m, st);
  } else if (trntyp == 2) {
    ORNPRJ(n, map, table, m, st);
  } else {
    double s[4];
    ORNSIM(n, map, table, s, st);
    const double v[6] = {s[0], -s[1], s[1], s[0], s[2], s[3]};
    for (int i = 0; i < 6; ++i) m[i] = v[i];
  }
  if (st != 0) {
    status = st;
    return;
  }

  // Map residuals of the new transformation.
  std::vector<double> carried(2 * static_cast<size_t>(n)), on_map(n), on_table(n);
  for (int32_t k = 0; k < n; ++k) apply(m, trntyp, table[2 * k], table[2 * k + 1], carried[2 * k], carried[2 * k + 1]);
  double mrms = 0, trms = 0;
  if (!residuals(n, carried, map, on_map, mrms)) return;

  // Scale: map units per table unit; a transformation of scale 0 maps the table onto a point
  // or a line and is refused.
  double sc = 0.0;
  if (trntyp == 2) {
    double sum = 0.0;
    int32_t pairs = 0;
    for (int32_t k = 1; k < n; ++k) {
      const double dt = std::pow(table[2 * k] - table[0], 2) + std::pow(table[2 * k + 1] - table[1], 2);
      if (dt == 0.0) continue;  // a point on the first one says nothing of the scale
      const double dm = std::pow(map[2 * k] - map[0], 2) + std::pow(map[2 * k + 1] - map[1], 2);
      sum += std::sqrt(dm / dt);
      ++pairs;
    }
    if (pairs > 0) sc = sum / pairs;
  } else if (trntyp == 1) {
    sc = std::sqrt(std::fabs(m[0] * m[3] - m[2] * m[1]));
  } else {
    sc = std::sqrt(m[0] * m[0] + m[2] * m[2]);
  }
  if (!(sc > 0.0) || !std::isfinite(sc)) return;

  if (trntyp == 3) {
    trms = mrms / sc;
    if (!std::isfinite(trms)) return;
  } else {
    if (trntyp == 1) {
      double r[6];
      int32_t rst = -1;
      ORNAFF(n, table, map, r, rst);
      if (rst != 0) return;
      for (int32_t k = 0; k < n; ++k) {
        const double X = map[2 * k], Y = map[2 * k + 1];
        carried[2 * k] = r[0] * X + r[2] * Y + r[4];
        carried[2 * k + 1] = r[1] * X + r[3] * Y + r[5];
      }
    } else {
      const double M11 = m[0], M21 = m[1], M12 = m[2], M22 = m[3], M13 = m[4], M23 = m[5], M14 = m[6], M24 = m[7];
      const double R11 = M22 - M23 * M24, R12 = M13 * M24 - M12, R13 = M23 * M12 - M22 * M13;
      const double R21 = M14 * M23 - M21, R22 = M11 - M13 * M14, R23 = M13 * M21 - M23 * M11;
      const double R31 = M24 * M21 - M22 * M14, R32 = M14 * M12 - M24 * M11, R33 = M11 * M22 - M21 * M12;
      if (M11 * R11 + M12 * R21 + M13 * R31 == 0.0) return;  // no reverse
      for (int32_t k = 0; k < n; ++k) {
        const double X = map[2 * k], Y = map[2 * k + 1];
        const double w = R33 + R31 * X + R32 * Y;
        carried[2 * k] = (R11 * X + R12 * Y + R13) / w;
        carried[2 * k + 1] = (R21 * X + R22 * Y + R23) / w;
      }
    }
    if (!residuals(n, carried, table, on_table, trms)) return;
  }

  // Every step succeeded: store and report.
  set_values(dgtcmn, m);
  dgtcmn.trntyp = trntyp;
  scale = sc;
  map_rms = mrms;
  table_rms = trms;
  for (int32_t k = 0; k < n; ++k) {
    map_residuals[k] = on_map[k];
    if (trntyp != 3) table_residuals[k] = on_table[k];
  }
  status = 0;
}
