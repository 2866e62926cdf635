// Placeholders of the map-display module, object bounds, redraw and projection transformation.
#include "stubs/dmap.h"

#include <cmath>

ObjectBoundsBlock objbnd;

void DMAP01() {}
void DMAP02(const int32_t&) {}
void DMAP03(const int32_t&) {}
void DMAP04(const double&, const double&) {}
void DMAP05(const int32_t&, const double&, const double&) {}
void DMAP06(const int32_t&, const double&, const double&, const int32_t&) {}
void DMAP07(const int32_t&, const double&, const double&) {}
void DMAP08(const int32_t&, const int32_t&, const double&, const double&, const double&, const double&) {}
void DMAP09(const int32_t&, const int32_t&, const double&, const double&) {}
void DMAP10(const int32_t&, Fstr, const int32_t&, const int32_t&, const int32_t&, const int32_t&, int32_t&) {}
void DMAP18(const int32_t&, Fstr, const int32_t&, const int32_t&, const int32_t&, const int32_t&, int32_t&) {}
void DMAP11(const int32_t&, int32_t&) {}
void DMAP12(const int32_t&) {}
void DMAP13(const double&, const double&, const int32_t&) {}
void DMAP14(const int32_t&, int32_t&) {}
void DMAP15(const int32_t&, const int32_t&, const int32_t&) {}
void DMAP16(const int32_t&, const double&, const double&, int32_t&) {}
void DMAP17(const int32_t&, const int32_t&, const int32_t&) {}
void DMAP19(const int32_t&) {}
void DMAP20(const int32_t&, const int32_t&, int32_t& result) { result = 1; }
void DMAP21(const int32_t&, int32_t& flag) { flag = 0; }
void DMAP22(const int32_t&, int32_t&) {}

void GTOBND(const int32_t& n, double& xmin, double& ymin, double& xmax, double& ymax) {
  if (n < 1 || n > kObjectBounds) return;
  const double* b = objbnd.bounds[n - 1];
  xmin = b[0];
  ymin = b[1];
  xmax = b[2];
  ymax = b[3];
}

void REDRAW(const int16_t&) {}
void redrawC(int16_t* canvas) {
  if (canvas) REDRAW(*canvas);
}
void DUMTRN(double* forward, double* reverse, int32_t& status) {
  // Rows (a, b, c) and (d, e, f) map (x, y) to (a x + b y + c, d x + e y + f).
  const double a = forward[0], b = forward[1], c = forward[2];
  const double d = forward[3], e = forward[4], f = forward[5];
  const double det = a * e - b * d;
  if (det == 0.0 || !std::isfinite(det) || !std::isfinite(c) || !std::isfinite(f)) {
    status = -1;
    return;
  }
  // (Adding 0 turns a negative zero into a plain one.)
  reverse[0] = e / det + 0.0;
  reverse[1] = -b / det + 0.0;
  reverse[2] = (b * f - e * c) / det + 0.0;
  reverse[3] = -d / det + 0.0;
  reverse[4] = a / det + 0.0;
  reverse[5] = (d * c - a * f) / det + 0.0;
  status = 0;
}
