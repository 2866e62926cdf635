// Placeholders of the map-display module, object bounds, redraw and projection transformation.
#include "stubs/dmap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "stubs/recorder.h"

// Stands in for the map display by passing each call's name and numbers to stub_note, which keeps
// them only while recording is on. Most output arguments are left as the caller set them; DMAP20
// and DMAP21 give fixed answers. GTOBND reads the shared objbnd, which starts as zeros. DUMTRN
// does real arithmetic and is not recorded.
ObjectBoundsBlock objbnd;

void DMAP01() { stub_note("DMAP01", {}); }
void DMAP02(const int32_t& c) { stub_note("DMAP02", {double(c)}); }
void DMAP03(const int32_t& c) { stub_note("DMAP03", {double(c)}); }
void DMAP04(const double& x, const double& y) { stub_note("DMAP04", {x, y}); }
void DMAP05(const int32_t& c, const double& x, const double& y) { stub_note("DMAP05", {double(c), x, y}); }
void DMAP06(const int32_t& n, const double& dx, const double& dy, const int32_t& c) {
  stub_note("DMAP06", {double(n), dx, dy, double(c)});
}
void DMAP07(const int32_t& v, const double& x, const double& y) { stub_note("DMAP07", {double(v), x, y}); }
void DMAP08(const int32_t& v, const int32_t& z, const double& x1, const double& y1, const double& x2, const double& y2) {
  stub_note("DMAP08", {double(v), double(z), x1, y1, x2, y2});
}
void DMAP09(const int32_t& v, const int32_t& z, const double& x, const double& y) {
  stub_note("DMAP09", {double(v), double(z), x, y});
}
void DMAP10(const int32_t& n, Fstr t, const int32_t& l, const int32_t& a, const int32_t& b, const int32_t& c, int32_t&) {
  // The guard saves building the string when nothing is recorded. The clamp keeps the length
  // inside the field: for an 80-character field, 200 becomes 80 and -5 becomes 0, while the
  // unclamped length is still recorded.
  if (stub_recording()) stub_note("DMAP10", {double(n), double(l), double(a), double(b), double(c)}, t.sub(0, std::clamp(l, 0, t.len())).str().c_str());
}
void DMAP18(const int32_t& n, Fstr t, const int32_t& l, const int32_t& a, const int32_t& b, const int32_t& c, int32_t&) {
  if (stub_recording()) stub_note("DMAP18", {double(n), double(l), double(a), double(b), double(c)}, t.sub(0, std::clamp(l, 0, t.len())).str().c_str());
}
void DMAP11(const int32_t& c, int32_t&) { stub_note("DMAP11", {double(c)}); }
void DMAP12(const int32_t& v) { stub_note("DMAP12", {double(v)}); }
void DMAP13(const double& x, const double& y, const int32_t& c) { stub_note("DMAP13", {x, y, double(c)}); }
void DMAP14(const int32_t& c, int32_t&) { stub_note("DMAP14", {double(c)}); }
void DMAP15(const int32_t& a, const int32_t& b, const int32_t& c) { stub_note("DMAP15", {double(a), double(b), double(c)}); }
void DMAP16(const int32_t& c, const double& x, const double& y, int32_t&) { stub_note("DMAP16", {double(c), x, y}); }
void DMAP17(const int32_t& a, const int32_t& b, const int32_t& c) { stub_note("DMAP17", {double(a), double(b), double(c)}); }
void DMAP19(const int32_t& a) { stub_note("DMAP19", {double(a)}); }
void DMAP20(const int32_t& k, const int32_t& s, int32_t& result) {
  stub_note("DMAP20", {double(k), double(s)});
  result = 1;
}
void DMAP21(const int32_t& t, int32_t& flag) {
  stub_note("DMAP21", {double(t)});
  flag = 0;
}
void DMAP22(const int32_t& t, int32_t&) { stub_note("DMAP22", {double(t)}); }

void GTOBND(const int32_t& n, double& xmin, double& ymin, double& xmax, double& ymax) {
  stub_note("GTOBND", {double(n)});
  // The call is already recorded by now, and the caller's four values survive a bad number.
  if (n < 1 || n > kObjectBounds) return;
  const double* b = objbnd.bounds[n - 1];
  xmin = b[0];
  ymin = b[1];
  xmax = b[2];
  ymax = b[3];
}

void REDRAW(const int16_t& canvas) { stub_note("REDRAW", {double(canvas)}); }
void redrawC(int16_t* canvas) {
  // A null canvas is skipped and leaves no record.
  if (canvas) REDRAW(*canvas);
}
// Divides the adjugate by the determinant. Forward (2, 0, 10, 0, 4, 20) has det 8 and gives (0.5,
// 0, -5, 0, 0.25, -5), which takes (12, 24) back to (1, 1).
void DUMTRN(double* forward, double* reverse, int32_t& status) {
  // Rows (a, b, c) and (d, e, f) map (x, y) to (a x + b y + c, d x + e y + f).
  const double a = forward[0], b = forward[1], c = forward[2];
  // All six coefficients are copied before anything is written, so forward and reverse may be the
  // same array.
  const double d = forward[3], e = forward[4], f = forward[5];
  const double det = a * e - b * d;
  // Infinite or NaN a, b, d or e show up in det; c and f do not enter it and need their own tests.
  // Only an exact zero counts as singular, so a tiny det is accepted.
  if (det == 0.0 || !std::isfinite(det) || !std::isfinite(c) || !std::isfinite(f)) {
    status = -1;
    return;
  }
  // (Adding 0 turns a negative zero into a plain one.)
  reverse[0] = e / det + 0.0;
  reverse[1] = -b / det + 0.0;
  // The constants are the reversed 2 x 2 part applied to (c, f), negated.
  reverse[2] = (b * f - e * c) / det + 0.0;
  reverse[3] = -d / det + 0.0;
  reverse[4] = a / det + 0.0;
  reverse[5] = (d * c - a * f) / det + 0.0;
  status = 0;
}
