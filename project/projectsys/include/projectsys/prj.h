// The projection toolkit of the macro interpreter: keywords of projection codes, packed
// angles, the projection common and the call of the projection service.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// One side of a projection definition.
struct ProjectionSide {
  int32_t projection = 0;  // keyword table 1; 45 UNKNOWN
  int32_t zone = 0;        // a FIPSZONE is 10000 plus the zone
  int32_t units = 0;
  int32_t datum = 0;       // 0 none, -8888 named, -9999 user-defined (the shifts below)
  int32_t spheroid = 0;    // negative when chosen explicitly
  int32_t zone_code = 0;
  int32_t quadrant = 0;
  int32_t flip = 0;
  double xshift = 0, yshift = 0;
  int32_t zunits = 0;
  double p[15] = {};
  double shifts[7] = {};   // dx, dy, dz, rx, ry, rz, ds of a user-defined datum
};

// The projection common: the input side (side[0]) and the output side (side[1]), and the
// name of a named datum.
struct ProjectionCommon {
  ProjectionSide side[2];
  char datum_name[16];
  ProjectionCommon();
};
extern ProjectionCommon prjcmn;

// Keyword tables of PRJKWD.
enum PrjTable : int32_t {
  kPrjProjection = 1, kPrjUnits = 2, kPrjSpheroid = 3, kPrjQuadrant = 4, kPrjZunits = 5, kPrjDatum = 6,
  kPrjFlip = 7
};

// The keyword of a code (its absolute value) in a table, blank padded or cut to the field.
// A code without a keyword writes the table's error text where it has one ("BAD QUAD") and
// sets status -1; z units 7 (a factor) writes nothing with status 0; an unknown table sets
// status -1 and writes nothing.
void PRJKWD(const int32_t& code, Fstr text, const int32_t& table, int32_t& status);
// Radians to a packed angle DDDMMSS.ss, in place.
void RADDMS(double& angle);

// Asks the projection service for the projection of a dataset: the fields of one definition
// are filled in and the status is the service's. This system's base library carries no
// projection service, so the projection is reported unknown (45) with status 0 and every
// other argument is left as it is.
void PRJRDP(Fstr name, const int32_t& length, const int32_t& option, int32_t& flip, double& xshift, double& yshift,
            int32_t& quadrant, int32_t& projection, int32_t& zone, int32_t& units, double& units_factor,
            int32_t& zunits, double& zunits_factor, Fstr zunits_name, const int32_t& zunits_name_length,
            int32_t& spheroid, double* parameters, Fstr format, const int32_t& format_length,
            int32_t& densify_flag, double& densify, int32_t& generalize_flag, double& generalize,
            int32_t& datum, int32_t& status);
