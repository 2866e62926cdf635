// The projection common, the run initialisation of one side and the small routines around it.
#include <cstring>

#include "mobase/mes.h"
#include "projectsys/prj.h"
#include "stubs/dmap.h"

// Keeps the global projection record and fills it one side at a time. PRJINI prepares a side for
// use: it stores the definition, builds the forward matrix from flip, shifts, quadrant and units,
// and has DUMTRN derive the reverse. PRJPUT only records a definition, raw shifts and format
// included, in the first slot and leaves the matrices alone. Both overwrite `side`, so PRJDIR
// reports whichever call came last.
ProjectionCommon prjcmn;

// The text fields are blank-padded to a fixed width, not null-terminated, so the blanks must go in
// after the zero fill.
ProjectionCommon::ProjectionCommon() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  std::memset(format, ' ', sizeof format);
  std::memset(zunits_name, ' ', sizeof zunits_name);
  std::memset(side_text, ' ', sizeof side_text);
  std::memset(datum_name, ' ', sizeof datum_name);
}

namespace {

constexpr double kDmScaleIn = 60.0;
// 60 x 0.01666666 is 0.9999996, so the two scales are not exact inverses.
constexpr double kDmScaleOut = 0.01666666;  // as the stored definitions expect, not 1/60

}  // namespace

void PRJINI(const int32_t& flip, const double& xshift, const double& yshift, const int32_t& quadrant,
            const int32_t& projection, const int32_t& zone, const int32_t& units, const double& units_factor,
            const int32_t& zunits, const double& zunits_factor, Fstr zunits_name, const int32_t& spheroid,
            const double* parameters, const int32_t& densify_flag, const double& densify,
            const int32_t& generalize_flag, const double& generalize, const int32_t& side, const int32_t& datum,
            int32_t& status) {
  // The side indexes every array below as `side - 1`, so it is checked before anything is stored.
  if (side != 1 && side != 2) {
    MESRTN("PRJINI");
    FATAL("Bad IOPT code. Must be 1 OR 2.", -1);
  }
  ProjectionCommon& c = prjcmn;
  const int s = side - 1;
  status = 0;
  c.side = side;
  c.service[s] = 0;
  c.datum[s] = datum;
  c.quadrant[s] = quadrant;
  c.projection[s] = projection;
  c.spheroid[s] = spheroid;
  c.zone[s] = zone;
  c.units[s] = units;
  c.units_factor[s] = units_factor;
  c.zunits[s] = zunits;
  c.zunits_factor[s] = zunits_factor;
  Fstr(c.zunits_name[s], 40).set(zunits_name.all());
  c.densify_flag[s] = densify_flag;
  c.densify[s] = densify;
  c.generalize_flag[s] = generalize_flag;
  c.generalize[s] = generalize;
  for (int i = 0; i < kPrjParameters; ++i) c.parameters[s][i] = parameters[i];
  // Zone 0 becomes 61 for projection 0 on either side; other projections get 61 on side 1 and 62
  // on side 2. Projections 1 and 2 keep their 0.
  if (zone == 0 && projection != 1 && projection != 2) c.zone[s] = projection == 0 ? 61 : 60 + side;

  // The forward affine: the axis swap of FLIP, the shifts, then quadrant signs and the scale
  // that turns degree-minute units into degree-second units, row by row.
  double m[2][3] = {{1, 0, xshift}, {0, 1, yshift}};
  // Only the coefficients swap; the shifts stay in their rows, so x becomes y + xshift.
  if (flip == 1) {
    m[0][0] = 0;
    m[0][1] = 1;
    m[1][0] = 1;
    m[1][1] = 0;
  }
  const double xsign = (quadrant == 3 || quadrant == 4) ? -1.0 : 1.0;
  const double ysign = (quadrant == 2 || quadrant == 3) ? -1.0 : 1.0;
  double scale = 1.0;
  // The matrix absorbs the conversion, so the stored units become 3.
  if (units == 5) {
    scale = side == 1 ? kDmScaleIn : kDmScaleOut;
    c.units[s] = 3;
  }
  // The shift column is multiplied too: in quadrant 3, x = 100 with xshift 500 gives -600.
  for (int k = 0; k < 3; ++k) {
    m[0][k] *= xsign * scale;
    m[1][k] *= ysign * scale;
  }
  std::memcpy(c.matrix[s], m, sizeof m);

  double forward[2][3];
  std::memcpy(forward, m, sizeof m);
  double reverse[2][3] = {{1, 0, 0}, {0, 1, 0}};
  int32_t st = 0;
  DUMTRN(&forward[0][0], &reverse[0][0], st);
  // A missing reverse is not reported as a failure: status returns to 0 and the reverse slot is
  // not written.
  if (st != 0) {
    INFORM("No Reverse project", -1);
    status = 0;
    return;
  }
  // Slots 0 and 1 hold the forward matrices, 2 and 3 the reverse ones.
  std::memcpy(c.matrix[s + 2], reverse, sizeof reverse);
}

void PRJDIR(int32_t& side) { side = prjcmn.side; }

void PRJPUT(const int32_t& first, const double& xshift, const double& yshift, const int32_t& quadrant,
            const int32_t& projection, const int32_t& zone, const int32_t& units, const double& units_factor,
            const int32_t& zunits, const double& zunits_factor, Fstr zunits_name, const int32_t& spheroid,
            const double* parameters, Fstr format, const int32_t& densify_flag, const double& densify,
            const int32_t& generalize_flag, const double& generalize, int32_t& status) {
  ProjectionCommon& c = prjcmn;
  // `first` is only recorded; it does not choose the slot, which is 0 throughout.
  c.side = first;
  c.xshift[0] = xshift;
  c.yshift[0] = yshift;
  c.quadrant[0] = quadrant;
  c.projection[0] = projection;
  c.zone[0] = zone;
  c.units[0] = units;
  c.units_factor[0] = units_factor;
  c.zunits[0] = zunits;
  c.zunits_factor[0] = zunits_factor;
  Fstr(c.zunits_name[0], 40).set(zunits_name.all());
  c.spheroid[0] = spheroid;
  for (int i = 0; i < kPrjParameters; ++i) c.parameters[0][i] = parameters[i];
  Fstr(c.format[0], 80).set(format.all());
  c.densify_flag[0] = densify_flag;
  c.densify[0] = densify;
  c.generalize_flag[0] = generalize_flag;
  c.generalize[0] = generalize;
  status = 0;
}

void PRJCMS(const double& value) { prjcmn.central_meridian = value; }

// The tolerance is relative to the larger magnitude: 1 equals 1 + 2.2e-16 but not 1 + 4.4e-16.
// Zero equals only zero.
int32_t PRJFEQ(const double& a, const double& b) {
  if (a == b) return 1;
  const bool same_sign = (a > 0 && b > 0) || (a < 0 && b < 0);
  if (!same_sign) return 0;
  const double aa = a < 0 ? -a : a, bb = b < 0 ? -b : b;
  const double d = a > b ? a - b : b - a;
  return d <= (aa > bb ? aa : bb) * 2.220446049250313e-16 ? 1 : 0;
}

void RADDEG(double& value) { value *= 57.29577951308232; }
void DEGRAD(double& value) { value *= 0.017453292519943295; }
