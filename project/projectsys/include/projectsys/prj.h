// The projection toolkit: the two-sided projection common, packed angles, keywords of the
// projection codes, the parameter lines, the units check, the run initialisation and the
// saved state of one side.
#pragma once
#include <cstdint>

#include "base/fstr.h"

constexpr int32_t kPrjParameters = 15;

// The projection common: the input side (index 0, side 1) and the output side (index 1,
// side 2), field for field; a field of two values holds side 1 then side 2. The datum block
// (datum name, spheroid axes, datum shifts) is filled by the definition parser.
struct ProjectionCommon {
  // Matrices 1 and 2 are the forward affines of sides 1 and 2, 3 and 4 their reverses; row 1
  // gives x, row 2 gives y; a row's coefficients multiply x, multiply y and add a constant.
  double matrix[4][2][3];
  double parameters[2][kPrjParameters];  // p1, p2 the semi-major and semi-minor axes
  double densify[2];
  double central_meridian;  // radians, of the last parameter prompt (PRJCMS)
  double generalize[2];
  double zunits_factor[2];
  double xshift[2], yshift[2];  // as stored by PRJPUT; PRJINI keeps them in the matrices
  int32_t projection[2];
  int32_t datum[2];
  int32_t zone[2];              // a FIPSZONE is 10000 plus the zone
  int32_t units[2];
  double units_factor[2];
  int32_t spheroid[2];          // negative when chosen explicitly
  int32_t side;                 // the side most recently initialised
  int32_t densify_flag[2], generalize_flag[2];
  int32_t zunits[2];
  int32_t quadrant[2];
  char format[2][80];
  char zunits_name[2][40];
  int32_t service[2];           // set by PRJSDY, cleared by PRJINI
  char side_text[2][128];
  char datum_name[16];          // of a datum found in the datum parameter file
  double axes[2][2];            // semi-major and semi-minor axis, meters
  double shifts[2][7];          // dx, dy, dz, rx, ry, rz, ds
  ProjectionCommon();           // zero, texts blank
};
extern ProjectionCommon prjcmn;

// ---- Keywords and packed angles ----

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

// A packed angle holds degrees x 10000 + minutes x 100 + seconds, the sign on the whole value.
using PackedDMS = double;
// Packed angle to radians, in place (factor 0.017453292519943).
void DMSRAD(double& angle);
// Radians to a packed angle, in place (factor 57.29577951308); seconds above 59.999999 carry.
void RADDMS(double& angle);
// Full-precision conversions in place.
void RADDEG(double& value);
void DEGRAD(double& value);
// Whether a projection's parameters arriving from outside a prompt hold radians (above 20, and 10).
bool prj_radian_projection(int32_t projection);
// The text of an angle for a prompt or line: sign, degrees, minutes and seconds to 3 decimals.
void PRJDMT(const int32_t& projection, const double& angle, Fstr text);

// ---- Parameter lines ----
// Modes: 1 prompt and read (at the token parsers' position), 2 one report line through the
// base library's report writer, 3 one definition line written on the unit (above 0). Status 0
// or -1; another mode, or mode 3 without a unit, gives -1 without output. The label is the
// current prompt text, set by the caller with prj_prompt (or QEXPRM) just before.
void PRJDMS(const int32_t& position, const int32_t& projection, double& angle, const int32_t& mode,
            const int32_t& unit, int32_t& status);
void PRJREA(const int32_t& position, double& value, const int32_t& mode, const int32_t& unit, int32_t& status);
void PRJRE8(const int32_t& position, double& value, const int32_t& mode, const int32_t& unit, int32_t& status);
// A text parameter: mode 1 does nothing; modes 2 and 3 write the label and the text.
void PRJCHP(Fstr text, const int32_t& mode, const int32_t& unit, int32_t& status);
// The prompt of the next read, kept here too so that the parameter lines find their label
// also where no macro interpreter holds the prompt.
void prj_prompt(Fstr text);
// Units against the projection: 0 accepted; -1 a combination refused ("Invalid
// UNITS-PROJECTION combination"); a units code outside 0 to 7 ends the command (fatal).
// Projection 45 accepts everything.
void PRJGET(const int32_t& projection, const int32_t& units, const int32_t& unused, int32_t& status);

// ---- The common and the run initialisation ----

// Fills side 1 or 2 from a definition and builds its forward affine (flip, quadrant signs,
// shifts, the DM scale) and its reverse. Another side ends the command (fatal).
void PRJINI(const int32_t& flip, const double& xshift, const double& yshift, const int32_t& quadrant,
            const int32_t& projection, const int32_t& zone, const int32_t& units, const double& units_factor,
            const int32_t& zunits, const double& zunits_factor, Fstr zunits_name, const int32_t& spheroid,
            const double* parameters, const int32_t& densify_flag, const double& densify,
            const int32_t& generalize_flag, const double& generalize, const int32_t& side, const int32_t& datum,
            int32_t& status);
// The current side.
void PRJDIR(int32_t& side);
// A definition into side 1 in one call; the first word becomes the current-side word; no
// matrices are built. Status 0.
void PRJPUT(const int32_t& first, const double& xshift, const double& yshift, const int32_t& quadrant,
            const int32_t& projection, const int32_t& zone, const int32_t& units, const double& units_factor,
            const int32_t& zunits, const double& zunits_factor, Fstr zunits_name, const int32_t& spheroid,
            const double* parameters, Fstr format, const int32_t& densify_flag, const double& densify,
            const int32_t& generalize_flag, const double& generalize, int32_t& status);
// The central meridian of the last parameter prompt, radians.
void PRJCMS(const double& value);
// 1 when the two values are equal within rounding, else 0.
int32_t PRJFEQ(const double& a, const double& b);

// ---- Saved state and the projection services ----

constexpr int32_t kPrjSaveWords = 150;
// The caller's save area of one side.
using ProjectionSaveArea = int32_t[kPrjSaveWords];
// One side into / out of a save area (words 1 to 138). The restore clears the side's service
// flag.
void PRJSAV(const int32_t& side, ProjectionSaveArea save);
void PRJRST(const int32_t& side, const ProjectionSaveArea save);
void PRJSDY(const int32_t& side, const int32_t& value);
// The projection command flag 1 of the base library.
void PRJSC1(const int32_t& value);
void PRJGC1(int32_t& value);

// The routine of a projection service (base library slots 0 and 1): the dataset name and its
// length, a selector word, then the fields of one definition in the order of PRJPRS without
// its mode (the two texts each followed by its length), last the status.
using PrjServiceFn = void(Fstr name, int32_t length, const int32_t& selector, int32_t& flip, double& xshift,
                          double& yshift, int32_t& quadrant, int32_t& projection, int32_t& zone, int32_t& units,
                          double& units_factor, int32_t& zunits, double& zunits_factor, Fstr zunits_name,
                          int32_t zunits_name_length, int32_t& spheroid, double* parameters, Fstr format,
                          int32_t format_length, int32_t& densify_flag, double& densify, int32_t& generalize_flag,
                          double& generalize, int32_t& datum, int32_t& status);
// Service 0: the projection of a dataset. Without a registered service the projection is
// reported unknown (45) with status 0 and every other argument is left as it is.
PrjServiceFn PRJRDP;
// Service 1; without a registered service only the status is set (0).
PrjServiceFn PRJCL1;
