// Packed angles: to and from radians, and their text.
#include <cmath>

#include "mobase/mes.h"
#include "projectsys/prj.h"

namespace {

constexpr double kDegToRad = 0.017453292519943;
constexpr double kRadToDeg = 57.29577951308;

}  // namespace

void DMSRAD(double& angle) {
  const PackedDMS v = angle;
  const double d = std::trunc(v / 10000.0);
  const double r = v - d * 10000.0;
  const double m = std::trunc(r / 100.0);
  const double s = r - m * 100.0;
  angle = (s / 3600.0 + m / 60.0 + d) * kDegToRad;
}

void RADDMS(double& angle) {
  const double g = angle * kRadToDeg;
  const double t = g * 3600.0;
  double d = std::trunc(g);
  const double e = t - d * 3600.0;
  double m = std::trunc(e / 60.0);
  double s = e - m * 60.0;
  // Seconds just short of a whole minute carry into the minutes (and on into the degrees), on
  // either side of zero: the factors' rounding leaves -120.5 degrees a hair short of 30
  // minutes, which must read as 30 minutes, as +120.5 does.
  const double side = s < 0.0 ? -1.0 : 1.0;
  if (side * s < 60.0 && side * s > 59.999999) {
    s = 0.0;
    m += side;
    if (m == 60.0 * side) {
      m = 0.0;
      d += side;
    }
  }
  const PackedDMS packed = m * 100.0 + d * 10000.0 + s;
  angle = packed;
}

bool prj_radian_projection(int32_t projection) { return projection > 20 || projection == 10; }

void PRJDMT(const int32_t& projection, const double& angle, Fstr text) {
  const bool negative = angle < 0;
  double v = std::fabs(angle);
  if (prj_radian_projection(projection)) RADDMS(v);
  const double d = std::trunc(v / 10000.0);
  const double r = v - d * 10000.0;
  const double m = std::trunc(r / 100.0);
  const double s = std::fabs(r - m * 100.0);
  MESCHR(Fstr(negative ? "-" : " "), 1, 0);
  MESDBL(d, 0);
  MESDBL(m, 0);
  MESDBL(s, 3);
  int32_t length = 0;
  MESSUB(Fstr("%1%%2% %3,-2% %4,-6%"), text, length);
}
