// The parameter prompts of every projection as one table, and the dispatcher that runs a
// projection's prompts in one of the three parameter-line modes.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lintrp/lnt.h"
#include "lintrp/prs.h"
#include "lintrp/voc2.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "projectsys/prjprs.h"

namespace {

using namespace prjvoc;

// What one step of a projection's prompts does.
enum class Op {
  angle,        // an angle parameter; `cm` records it as the central meridian
  real,         // a real with 5 decimals
  real8,        // a real with 8 decimals
  radius,       // a real; in mode 1 a value not above 0 becomes `value`
  set,          // p = value
  set_mode1,    // p = value, in mode 1 only (the default offered)
  set_if_zero,  // p = value where p is 0 on entry
  copy,         // p = p[from]
  cm,           // `value` (radians) recorded as the central meridian, in every mode
  cm_mode1,     // `value` (radians) recorded as the central meridian, in mode 1
  projection,   // the projection number becomes `value`
  choice,       // a numbered or word choice (choices[index])
  parallels,    // the parallel check of `value` parallels (p5, p6)
  parallels_mode1,
  vehicle,      // the vehicle and path of SPACE_OBLIQUE_MERCA
};

// One entry of a prompt list, read by run_step. The meaning of `value` depends on `op`: a constant
// to store, the fallback of a radius, an angle in radians, a projection number, the source
// parameter of a copy or the number of parallels to check. `p` stays 0 for steps that name no
// parameter, and such steps must not index with it.
struct Step {
  Op op;
  int p = 0;  // parameter 1 to 15
  const char* label = nullptr;
  double value = 0;
  bool cm = false;
  int index = 0;  // of a choice
};

using Steps = std::vector<Step>;

Step A(const char* label, int p, bool cm = false) { return {Op::angle, p, label, 0, cm}; }
Step R(const char* label, int p) { return {Op::real, p, label}; }
Step R8(const char* label, int p) { return {Op::real8, p, label}; }
// The radius goes to parameter 1 in every list. The fallback is used by run_step only in mode 1,
// when the answer is not above 0.
Step Radius(const char* label, double fallback = 6370997.0) { return {Op::radius, 1, label, fallback}; }
Step Set(int p, double v) { return {Op::set, p, nullptr, v}; }
Step Set1(int p, double v) { return {Op::set_mode1, p, nullptr, v}; }
Step SetIfZero(int p, double v) { return {Op::set_if_zero, p, nullptr, v}; }
// The source parameter travels in the double `value` and is cast back in run_step; numbers from 1
// to 15 survive that exactly.
Step Copy(int p, int from) { return {Op::copy, p, nullptr, static_cast<double>(from)}; }
Step Choose(int index) { return {Op::choice, 0, nullptr, 0, false, index}; }
Step Check(int n, bool every_mode) { return {every_mode ? Op::parallels : Op::parallels_mode1, 0, nullptr, double(n)}; }

const char* const kFalseEasting = "false easting (meters)";
const char* const kFalseNorthing = "false northing (meters)";
const char* const kRadius = "radius of the sphere of reference";

// One answer of a choice: the number or word codes that select it, the value recorded for it,
// its text in a report or definition line, and the prompts that follow.
struct Option {
  // Both entries are compared with the answer, so an option with a single code repeats it. The
  // pole choice uses the two entries for two different words.
  int32_t answers[2];
  // NaN means run_choice stores nothing; it suits choices whose own steps set the parameters that
  // `derive` reads.
  double recorded;
  const char* text;
  // The list may itself hold a choice step, so choices nest: type 2 of the stereographic choice
  // goes on to ask for the view.
  Steps steps;
};

enum class Refusal { nonfatal, plain, keep };  // how an answer outside the options is taken

struct Choice {
  bool word;           // a vocabulary word (else a number)
  const char* prompt;
  int record;          // the parameter that records the answer (0 none)
  std::vector<Option> options;
  // The option of the parameters as they stand (modes 2 and 3, and a kept answer); -1 none.
  int (*derive)(int32_t projection, const double* p);
  // With `keep`, a word that matches no option falls back on `derive`; with the other two values
  // the choice fails, and they differ only in how refuse() issues the message.
  Refusal refusal;
  const char* message;
  double on_refusal = NAN;  // recorded when an answer is refused (NaN: nothing)
};

// Parameters are numbered from 1.
double P(const double* p, int i) { return p[i - 1]; }

// The derive functions return an index into the options, not the parameter's value, so they must
// follow the order of the option list. Here p9 = 1.0 gives index 1, the two-parallel option, while
// p9 = 0.5 gives -1 and is refused.
int by_p9(int32_t, const double* p) { return P(p, 9) == 0 ? 0 : P(p, 9) == 1.0 ? 1 : -1; }
int by_p13(int32_t, const double* p) { return P(p, 13) == 0 ? 0 : P(p, 13) == 1.0 ? 1 : -1; }
// The first option is recorded as 1.0 and the second as -1.0, so an untouched 0 matches neither.
// Tables that use this function put a set_if_zero step on p15 ahead of the choice.
int by_p15_signed(int32_t, const double* p) { return P(p, 15) == 1.0 ? 0 : P(p, 15) == -1.0 ? 1 : -1; }
int by_p15_flag(int32_t, const double* p) { return P(p, 15) == 0 ? 0 : P(p, 15) == 1.0 ? 1 : -1; }
int by_p15_rso(int32_t, const double* p) { return P(p, 15) == 1.0 ? 0 : P(p, 15) == 2.0 ? 1 : -1; }
int by_number(int32_t projection, const double*) { return projection == 10 ? 0 : projection == 32 ? 1 : -1; }
// Type 1 needs both p7 = 1 and p15 = 0, the pair its steps store; p15 = 0 with another scale
// factor gives -1. Types 2 and 3 are told by p15 alone, as 1 and -1.
int by_cylinder(int32_t, const double* p) {
  if (P(p, 7) == 1.0 && P(p, 15) == 0) return 0;
  return P(p, 15) == 1.0 ? 1 : P(p, 15) == -1.0 ? 2 : -1;
}
// The sign of p5 picks the view: 1.0 gives index 0, 0.0 gives index 1 and -1.0 gives index 2. No
// value gives -1, which run_choice relies on when it keeps a recorded view.
int by_view(int32_t, const double* p) { return P(p, 5) > 0 ? 0 : P(p, 5) == 0 ? 1 : 2; }
// Only the sign of p6 counts and -1 is never returned, so modes 2 and 3 cannot refuse the pole; a
// p6 of 0 is taken as the second option.
int by_pole(int32_t, const double* p) { return P(p, 6) > 0 ? 0 : 1; }

const char* const kTwoTypes = "Projection type < 1 | 2 >";
const char* const kTwoParallels = "Number of standard parallels < 1 | 2 >";

// The choices of every projection, by index.
std::vector<Choice> make_choices();
// The table is built on the first call and shared from then on, so the option references held
// during a nested choice stay valid.
const std::vector<Choice>& choices() {
  static const std::vector<Choice> c = make_choices();
  return c;
}

// The enumerators are positions in the vector that make_choices fills. A new one also needs a
// larger vector there, since the entries are assigned by index and not appended.
enum ChoiceIndex {
  kEquidistantParallels, kStereoType, kStereoView, kType20, kObliqueOldType, kCylinderType,
  kOldConicParallels, kPole, kRsoCountry, kObliqueType, kSimpleConicParallels, kEquidistantConicParallels,
};

std::vector<Choice> make_choices() {
  std::vector<Choice> c(12);
  c[kEquidistantParallels] = {
      false, "Number of standard Parallels (1 | 2)", 9,
      {{{1, 1}, 0.0, "1",
        {A("Latitude of standard parallel", 3), A("Central meridian", 5, true),
         A("Latitude of projection's origin", 6), R(kFalseEasting, 7), R(kFalseNorthing, 8), Set(9, 0)}},
       {{2, 2}, 1.0, "2",
        {A("1st standard parallel", 3), A("2nd standard parallel", 4), A("central meridian", 5, true),
         A("latitude of projection's origin", 6), R(kFalseEasting, 7), R(kFalseNorthing, 8), Set(9, 1.0)}}},
      by_p9, Refusal::nonfatal, "Illegal number of parallels"};
  // Each type begins by setting the projection number, 10 or 32. That step must stay first,
  // because the angle steps after it pass the current number to PRJDMS and prj_radian_projection.
  // The same number is what by_number reads back in modes 2 and 3.
  c[kStereoType] = {
      false, kTwoTypes, 0,
      {{{1, 1}, NAN, "1",
        {{Op::projection, 0, nullptr, 10}, Radius(kRadius), A("longitude of center of projection", 5, true),
         A("latitude of center of projection", 6), R(kFalseEasting, 7), R(kFalseNorthing, 8)}},
       {{2, 2}, NAN, "2",
        {{Op::projection, 0, nullptr, 32}, A("Longitude of central meridian", 3, true),
         A("Latitude of projection's center", 4), Choose(kStereoView)}}},
      by_number, Refusal::nonfatal, "Bad projection type."};
  // Both polar views ask for the latitude in p6 and fix p7 at 1.0, so they share one list; only
  // the value recorded in p5 tells them apart.
  const Steps polar_view = {A("Latitude of standard parallel", 6), Set(7, 1.0)};
  // The options stand in the order by_view returns: north, equatorial, south. EQUATORIAL asks for
  // no standard parallel and copies p4, the center latitude just answered, into p6. Its scale
  // factor default is set in mode 1 only, so that a report shows the stored p7. No message is
  // needed because by_view never returns -1.
  c[kStereoView] = {
      true, "View <EQUATORIAL | NORTHPOLE | SOUTHPOLE>", 5,
      {{{kNorthpole, kNorthpole}, 1.0, "NORTHPOLE", polar_view},
       {{kEquatorial, kEquatorial}, 0.0, "EQUATORIAL", {Copy(6, 4), Set1(7, 1.0), R8("Scale factor", 7)}},
       {{kSouthpole, kSouthpole}, -1.0, "SOUTHPOLE", polar_view}},
      by_view, Refusal::keep, nullptr};
  c[kType20] = {
      false, kTwoTypes, 13,
      {{{1, 1}, 0.0, "1",
        {R8("Scale factor at center of projection", 3), A("Latitude of origin of projection", 6),
         A("Longitude of 1st point of central line ofprojection", 9),
         A("Latitude of 1st point of central line ofprojection", 10),
         A("Longitude of 2nd point of central line ofprojection", 11),
         A("Latitude of 2nd point of central line ofprojection", 12), R(kFalseEasting, 7), R(kFalseNorthing, 8),
         Set(13, 0)}},
       {{2, 2}, 1.0, "2",
        {R8("Scale factor at center of projection", 3),
         A("Angle of azimuth east of north for centralline of projection", 4),
         A("Longitude of point along central line ofprojection at which angle of azimuthis measured", 5),
         A("Latitude of projection's origin", 6), R(kFalseEasting, 7), R("False northing (meters)", 8),
         Set(13, 1.0)}}},
      by_p13, Refusal::nonfatal, "Illegal projection type."};
  c[kObliqueOldType] = {
      false, kTwoTypes, 15,
      {{{1, 1}, 1.0, "1",
        {R8("Scale factor at center of projection", 7), A("Latitude of origin of projection", 9),
         A("Longitude of 1st point of central line of projection", 3),
         A("Latitude of 1st point of central line of projection", 4),
         A("Longitude of 2nd point of central line of projection", 5),
         A("Latitude of 2nd point of central line of projection", 6), R("False easting (meters)", 10),
         R("False northing (meters)", 11), Set(15, 1.0)}},
       {{2, 2}, -1.0, "2",
        {R8("Scale factor at center of projection", 7), A("Longitude of projection's origin", 8),
         A("Latitude of projection's origin", 9), R("Azimuth at center of projection", 12),
         R("False easting (meters)", 10), R("False northing (meters)", 11), Set(15, -1.0)}}},
      by_p15_signed, Refusal::nonfatal, "Illegal projection type."};
  // Nothing is recorded by the choice itself. The closing steps of each type store p15, and type 1
  // also p7, which is the state by_cylinder decodes later; changing one side means changing the
  // other.
  c[kCylinderType] = {
      false, "Projection type < 1 | 2 | 3 >", 0,
      {{{1, 1}, NAN, "1",
        {A("Longitude of central meridian", 3, true), A("Latitude of standard parallel", 4), Set(7, 1.0),
         Set(15, 0)}},
       {{2, 2}, NAN, "2",
        {A("Longitude of 1st point", 3), A("Latitude of 1st point", 4), A("Longitude of 2nd point", 5),
         A("Latitude of 2nd point", 6), R8("Scale factor", 7), Set(15, 1.0)}},
       {{3, 3}, NAN, "3",
        {A("Longitude of the center of projection", 8, true), A("Latitude of the center of projection", 9),
         R("Azimuth", 12), R8("Scale factor", 7), Set(15, -1.0)}}},
      by_cylinder, Refusal::nonfatal, "Bad projection type."};
  c[kOldConicParallels] = {
      false, kTwoParallels, 15,
      {{{1, 1}, 1.0, "1",
        {A("Longitude of projection center", 3, true), A("Latitude of standard parallel", 4), Set(15, 1.0)}},
       {{2, 2}, -1.0, "2",
        {A("Longitude of projection center", 3, true), A("Latitude of 1st standard parallel", 4),
         A("Latitude of 2nd standard parallel", 6), Set(15, -1.0)}}},
      by_p15_signed, Refusal::nonfatal, "Illegal number of parallels."};
  c[kPole] = {
      true, "Pole < NORTHPOLE | SOUTHPOLE > ", 6,
      {{{kNorthpole, kNorth}, 810652.3, "NORTHPOLE", {}}, {{kSouthpole, kSouth}, -810652.3, "SOUTHPOLE", {}}},
      by_pole, Refusal::nonfatal, "Illegal Pole."};
  // A refused country also resets p15 to 0.0. As by_p15_rso knows only 1.0 and 2.0, a country
  // recorded earlier cannot be taken for the answer afterwards.
  c[kRsoCountry] = {false, "Enter: Brunei (1) or Malaysia (2) > ", 15,
                    {{{1, 1}, 1.0, "1", {}}, {{2, 2}, 2.0, "2", {}}},
                    by_p15_rso, Refusal::nonfatal, "Illegal option, must be 1 or 2", 0.0};
  // The Set1 step ahead of each scale factor prompt puts 1.0 in p3 as the default. It acts in mode
  // 1 only; in the other modes it would overwrite the stored factor before it is written out.
  c[kObliqueType] = {
      false, kTwoTypes, 13,
      {{{1, 1}, 0.0, "1",
        {Set1(3, 1.0), R8("Scale factor at the projection's center", 3),
         A("Latitude  of the projection's center (DMS)", 6), A("Longitude of 1st point on the central line (DMS)", 9),
         A("Latitude  of 1st point on the central line (DMS)", 10),
         A("Longitude of 2nd point on the central line (DMS)", 11),
         A("Latitude  of 2nd point on the central line (DMS)", 12), R("False easting  (meters)", 7),
         R(kFalseNorthing, 8), Set(13, 0)}},
       {{2, 2}, 1.0, "2",
        {Set1(3, 1.0), R("Scale factor at the projection's center", 3),
         A("Longitude of the projection's center (DMS)", 5), A("Latitude  of the projection's center (DMS)", 6),
         R("Azimuth at the projection's center", 4), R("False easting  (meters)", 7), R(kFalseNorthing, 8),
         Set(13, 1.0)}}},
      by_p13, Refusal::plain, "Illegal projection type."};
  const Step cm_lon = A("Longitude of the central meridian (DMS)", 3, true);
  const Step lat0 = A("Latitude  of the origin (DMS)", 4);
  const Step one_parallel = A("Latitude  of the standard parallel (DMS)", 5);
  const Step first_parallel = A("Latitude  of the 1st standard parallel (DMS)", 5);
  const Step second_parallel = A("Latitude  of the 2nd standard parallel (DMS)", 6);
  // The parallel check comes last, when p5 and p6 have been read and converted. It runs in every
  // mode, so a report of stored parameters can fail here too.
  c[kSimpleConicParallels] = {
      false, kTwoParallels, 15,
      {{{1, 1}, 0.0, "1", {cm_lon, lat0, one_parallel, Set(15, 0), Check(1, true)}},
       {{2, 2}, 1.0, "2", {cm_lon, lat0, first_parallel, second_parallel, Set(15, 1.0), Check(2, true)}}},
      by_p15_flag, Refusal::plain, "Invalid number of standard parallels."};
  const Steps conic_rest = {cm_lon, lat0, R("False easting  (meters)", 7), R(kFalseNorthing, 8)};
  // Takes the first list by value and appends to that copy, so `conic_rest` can be joined to both
  // options unchanged.
  auto then = [](Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Here the check follows the parallels directly, so bad ones end the prompts before the
  // meridian, origin and offsets are asked. It is skipped in modes 2 and 3.
  c[kEquidistantConicParallels] = {
      false, kTwoParallels, 15,
      {{{1, 1}, 0.0, "1", then({one_parallel, Set(15, 0), Check(1, false)}, conic_rest)},
       {{2, 2}, 1.0, "2", then({first_parallel, second_parallel, Set(15, 1.0), Check(2, false)}, conic_rest)}},
      by_p15_flag, Refusal::plain, "Invalid number of standard parallels."};
  return c;
}

// The prompts of every projection with parameters (0 and 2 have none; 21 has no row).
std::map<int32_t, Steps> make_routines() {
  std::map<int32_t, Steps> r;
  const Steps conic = {A("1st standard parallel", 3), A("2nd standard parallel", 4), A("central meridian", 5, true),
                       A("latitude of projection's origin", 6), R(kFalseEasting, 7), R(kFalseNorthing, 8)};
  r[3] = r[4] = conic;
  r[5] = r[6] = {A("longitude of central meridian", 5, true), A("latitude of true scale", 6), R(kFalseEasting, 7),
                 R(kFalseNorthing, 8)};
  r[7] = {A("longitude of central meridian", 5, true), A("latitude of projection's origin", 6), R(kFalseEasting, 7),
          R(kFalseNorthing, 8)};
  r[8] = {Choose(kEquidistantParallels)};
  r[9] = {Set1(3, 1.0), R8("scale factor at central meridian", 3), A("longitude of central meridian", 5, true),
          A("latitude of origin", 6), R(kFalseEasting, 7), R(kFalseNorthing, 8)};
  // Both numbers lead to the same choice because the answer may turn one into the other: a
  // definition begun as 10 becomes 32 when type 2 is picked.
  r[10] = r[32] = {Choose(kStereoType)};
  const Steps azimuthal = {Radius(kRadius), A("longitude of center of projection", 5, true),
                           A("latitude of center of projection", 6), R(kFalseEasting, 7), R(kFalseNorthing, 8)};
  r[11] = r[12] = r[13] = r[14] = azimuthal;
  r[15] = {Radius(kRadius), R("height of perspective point above sphere", 3),
           A("longitude of center of projection", 5, true), A("latitude of center of projection", 6),
           R(kFalseEasting, 7), R(kFalseNorthing, 8)};
  r[16] = r[18] = r[19] = {Radius(kRadius), A("longitude of central meridian", 5, true), R(kFalseEasting, 7),
                           R(kFalseNorthing, 8)};
  r[17] = {Radius(kRadius), A("longitude of central meridian", 5, true), A("latitude of standard parallel", 6),
           R(kFalseEasting, 7), R(kFalseNorthing, 8)};
  r[20] = {Choose(kType20)};
  // The step before the choice turns an unset p15 into 1.0, which by_p15_signed reads as type 1.
  // Without it modes 2 and 3 would refuse parameters that are all 0.
  r[22] = {SetIfZero(15, 1.0), Choose(kObliqueOldType)};
  r[23] = {A("Longitude of point A", 3), A("Latitude of point A", 4), A("Longitude of point B", 5),
           A("Latitude of point B", 6), A("Longitude of point C", 8), A("Latitude of point C", 9),
           R("X coordinate of point A", 10), R("Y coordiante of point A", 11), R("X coordinate of point B", 12),
           R("Y coordinate of point B", 13), R("X coordinate of point C", 14), R("Y coordinate of point C", 15)};
  r[24] = r[27] = {};
  r[25] = {A("Longitude of point A", 3), A("Latitude of point A", 4), A("Longitude of point B", 5),
           A("Latitude of point B", 6)};
  r[26] = r[28] = r[31] = r[33] = r[34] = r[35] = r[37] = {A("Longitude of projection center", 3, true)};
  r[29] = {A("Longitude of central meridian", 3, true), R(kFalseEasting, 10), R(kFalseNorthing, 11)};
  // An all-zero definition becomes p7 = 1.0 with p15 = 0, which by_cylinder reads as type 1; with
  // p7 left at 0 it would find no type.
  r[30] = {SetIfZero(7, 1.0), Choose(kCylinderType)};
  r[36] = {SetIfZero(15, 1.0), Choose(kOldConicParallels)};
  r[38] = {Choose(kPole), Set(5, 0), Set(7, 2000000.0), Set(8, 2000000.0)};
  // Unset vehicle and path numbers become 1, the lowest value allowed for each; a 0 would be
  // refused as out of range in modes 2 and 3.
  r[39] = {SetIfZero(3, 1.0), SetIfZero(4, 1.0), {Op::vehicle}};
  r[40] = {Radius("Radius of the sphere of reference in meters"), A("Longitude of projection center", 3, true),
           R("False easting (meters)", 10), R("False northing (meters)", 11)};
  r[41] = r[46] = {A("Longitude of projection center", 3, true), A("Latitude of projection center", 4),
                   R("False easting (meters)", 10), R("False northing (meters)", 11)};
  double nz = 1730000.0;
  // DMSRAD converts in place. The central meridian step needs radians, as its value goes to PRJCMS
  // without further conversion.
  DMSRAD(nz);
  r[42] = {{Op::cm, 0, nullptr, nz}};
  double gb = -20000.0;
  DMSRAD(gb);
  // The packed angle is stored in p5 while its radian form, converted just above, goes to the
  // central meridian. Like the other Set steps these run in every mode, so earlier values are
  // replaced even in a report.
  r[43] = {Set(3, 0.9996012449264526), Set(5, -20000.0), {Op::cm_mode1, 0, nullptr, gb}, Set(6, 490000.0),
           Set(7, 400000.0), Set(8, -100000.0)};
  r[44] = r[45] = r[49] = {};
  r[47] = {Choose(kRsoCountry)};
  r[48] = {{Op::cm_mode1, 0, nullptr, -2.6179938779914944}};
  r[50] = {A("Longitude of the Origin (D M S)", 8), A("Latitude  of the Origin (D M S)", 9)};
  r[51] = {Radius("Radius of the Reference Sphere (Meters)", 6370997.2),
           A("Longitude of Central Meridian (D M S)", 5, true), R("False Easting  (Meters)", 10),
           R("False Northing (Meters)", 11)};
  r[52] = {A("Longitude of Central Meridian (D M S)", 5, true)};
  r[53] = {Choose(kObliqueType)};
  r[54] = {Choose(kSimpleConicParallels)};
  r[55] = {Choose(kEquidistantConicParallels)};
  return r;
}

const std::map<int32_t, Steps>& routines() {
  static const std::map<int32_t, Steps> r = make_routines();
  return r;
}

// One run of a projection's prompts.
struct Run {
  // A reference to the caller's number: a projection step changes it for the remaining steps and
  // for the caller.
  int32_t& projection;
  double* p;
  int32_t mode, unit;
  double& at(int i) { return p[i - 1]; }
};

void refuse(Refusal how, const char* message) {
  if (how == Refusal::plain) INFORM(Fstr(message), -1);
  else NONFTL(Fstr(message), -1);
}

bool run_steps(Run& r, const Steps& steps);

// A numbered choice read as an integer, a word choice as a vocabulary word, each from a new
// line (mode 1); in modes 2 and 3 the answer of the parameters, written as a text line.
bool run_choice(Run& r, const Choice& c) {
  prj_prompt(Fstr(c.prompt));
  int option = -1;
  if (r.mode == 1) {
    int32_t answer = 0, st = 0;
    const int32_t position = 0;
    if (c.word) PRSTOK(position, answer, st);
    else PRSINT(position, answer, st);
    if (st != 0) return false;
    // Codes are matched, not positions: in a two-type choice the answer 2 gives index 1. An answer
    // of 3 leaves `option` at -1.
    for (size_t i = 0; i < c.options.size(); ++i)
      if (answer == c.options[i].answers[0] || answer == c.options[i].answers[1]) option = static_cast<int>(i);
    if (option < 0) {
      if (c.refusal != Refusal::keep) {
        refuse(c.refusal, c.message);
        if (!std::isnan(c.on_refusal) && c.record > 0) r.at(c.record) = c.on_refusal;
        return false;
      }
      // A word that is none of the answers keeps the recorded answer.
      option = c.derive(r.projection, r.p);
    }
  } else {
    option = c.derive(r.projection, r.p);
    if (option < 0) {
      refuse(c.refusal, c.message);
      return false;
    }
    int32_t st = 0;
    PRJCHP(Fstr(c.options[static_cast<size_t>(option)].text), r.mode, r.unit, st);
    if (st != 0) return false;
  }
  const Option& o = c.options[static_cast<size_t>(option)];
  // Recorded before the option's steps run, so a failure in a later prompt leaves the new value in
  // place.
  if (c.record > 0 && !std::isnan(o.recorded)) r.at(c.record) = o.recorded;
  // The recursion goes through run_step, which calls run_choice again for a nested choice.
  return run_steps(r, o.steps);
}

// An integer choice within a range, its number written as digits in modes 2 and 3. 0 taken,
// -1 the answer could not be read or written, 1 outside the range.
int number_in_range(Run& r, const char* prompt, double recorded, int32_t low, int32_t high, int32_t& value) {
  prj_prompt(Fstr(prompt));
  int32_t st = 0;
  if (r.mode == 1) {
    PRSINT(0, value, st);
    if (st != 0) return -1;
  } else {
    // The fraction is dropped, so 3.9 is shown and tested as 3. The bounds are checked before the
    // cast because converting a double outside the int32 range is undefined; such a value, or NaN,
    // becomes INT32_MIN and then fails the range test.
    const double t = std::trunc(recorded);
    value = t >= -2147483648.0 && t <= 2147483647.0 ? static_cast<int32_t>(t) : INT32_MIN;
    Ftext<16> digits;
    int32_t length = 0;
    CHRINT(value, digits, length);
    PRJCHP(digits, r.mode, r.unit, st);
    if (st != 0) return -1;
  }
  // The range is tested last, so in modes 2 and 3 a number outside it has already been written by
  // PRJCHP when 1 is returned.
  return value >= low && value <= high ? 0 : 1;
}

// The vehicle and orbital path of SPACE_OBLIQUE_MERCA.
bool vehicle_and_path(Run& r) {
  int32_t vehicle = 0, path = 0;
  int answer = number_in_range(r, "LANDSAT vehicle ID (1,2,3,4,5)", r.at(3), 1, 5, vehicle);
  if (answer > 0) {
    MESINT(vehicle);
    NONFTL("%1% is an illegal vehicle ID.", -1);
  }
  if (answer != 0) return false;
  // Vehicles 4 and 5 have fewer paths: path 240 is accepted for vehicle 3 and refused for vehicle
  // 4.
  const bool late = vehicle >= 4;
  answer = number_in_range(r, late ? "Orbital path number (1-233)" : "Orbital path number (1-251)", r.at(4), 1,
                           late ? 233 : 251, path);
  if (answer > 0) {
    MESINT(path);
    NONFTL("Path %1% is out of range.", -1);
  }
  if (answer != 0) return false;
  // Both numbers are stored only here, after both were accepted, so a refused path leaves the
  // earlier vehicle as it was.
  r.at(3) = vehicle;
  r.at(4) = path;
  return true;
}

// The parallel check on radians: one parallel p5, or two p5 and p6.
bool parallels_valid(const Run& r, int n) {
  constexpr double kHalfPi = 1.5707963267948966, kEpsilon = 2.220446049250313e-16;
  // Index 4 is p5 and index 5 is p6. The signs are dropped, so parallels of 0.5 and -0.5 count as
  // equal and are refused, while 0.5 and -0.7 pass. A single parallel must also differ from 0.
  const double a = std::fabs(r.p[4]), b = std::fabs(r.p[5]);
  if (n == 1) return a < kHalfPi && a > kEpsilon;
  return a < kHalfPi && b < kHalfPi && std::fabs(a - b) > kEpsilon;
}

bool run_step(Run& r, const Step& s) {
  int32_t st = 0;
  const int32_t position = 0;
  switch (s.op) {
    case Op::angle: {
      prj_prompt(Fstr(s.label));
      double& v = r.at(s.p);
      PRJDMS(position, r.projection, v, r.mode, r.unit, st);
      if (st != 0) return false;
      // In modes 2 and 3 the stored angle was only passed to PRJDMS; converting it or recording a
      // meridian here would change the definition being reported.
      if (r.mode != 1) return true;
      // Radian routines keep what they read in radians; others keep the packed angle and
      // record a converted copy as the central meridian.
      if (prj_radian_projection(r.projection)) {
        // The conversion must precede PRJCMS, and it changes the parameter itself, so it may run
        // only once for each value read.
        DMSRAD(v);
        if (s.cm) PRJCMS(v);
      } else if (s.cm) {
        double copy = v;
        DMSRAD(copy);
        PRJCMS(copy);
      }
      return true;
    }
    case Op::real:
    case Op::real8:
    case Op::radius:
      prj_prompt(Fstr(s.label));
      if (s.op == Op::real8) PRJRE8(position, r.at(s.p), r.mode, r.unit, st);
      else PRJREA(position, r.at(s.p), r.mode, r.unit, st);
      if (st != 0) return false;
      // Written as a negated comparison so that NaN is replaced along with 0 and negative radii.
      // Typing 0 for a default Radius step stores 6370997.0.
      if (s.op == Op::radius && r.mode == 1 && !(r.at(s.p) > 0)) r.at(s.p) = s.value;
      return true;
    case Op::set: r.at(s.p) = s.value; return true;
    case Op::set_mode1:
      if (r.mode == 1) r.at(s.p) = s.value;
      return true;
    case Op::set_if_zero:
      if (r.at(s.p) == 0) r.at(s.p) = s.value;
      return true;
    case Op::copy: r.at(s.p) = r.at(static_cast<int>(s.value)); return true;
    case Op::cm: PRJCMS(s.value); return true;
    case Op::cm_mode1:
      if (r.mode == 1) PRJCMS(s.value);
      return true;
    case Op::projection: r.projection = static_cast<int32_t>(s.value); return true;
    case Op::choice: return run_choice(r, choices()[static_cast<size_t>(s.index)]);
    case Op::parallels:
    case Op::parallels_mode1:
      if (s.op == Op::parallels_mode1 && r.mode != 1) return true;
      if (parallels_valid(r, static_cast<int>(s.value))) return true;
      INFORM("Invalid standard parallel(s).", -1);
      return false;
    case Op::vehicle: return vehicle_and_path(r);
  }
  return false;
}

// Stops at the first step that fails. Parameters stored by the steps before it keep their new
// values; nothing is rolled back.
bool run_steps(Run& r, const Steps& steps) {
  for (const Step& s : steps)
    if (!run_step(r, s)) return false;
  return true;
}

// Projections whose last answer may leave text on its line, which is dropped.
bool drops_rest(int32_t projection) {
  switch (projection) {
    case 0: case 1: case 2: case 42: case 43: case 44: case 45: case 48: case 49: return false;
    default: return true;
  }
}

}  // namespace

// Runs the prompts of one projection: mode 1 reads answers, modes 2 and 3 write the stored ones.
// `parameters` must hold 15 values. Set steps run in every mode, so a caller that only wants a
// report should pass copies, as show_line does. Status is 0 or -1, and the prompt text is left at
// the last one set.
void PRJPAR(int32_t& projection, double* parameters, const int32_t& zone, const int32_t& mode,
            const int32_t& unit, int32_t& status) {
  status = 0;
  if (projection == 0 || projection == 2) return;
  // Kept because a stereographic answer can change `projection` during the run; the row lookup and
  // the end-of-line rule use the number given on entry.
  const int32_t number = projection;
  Run r{projection, parameters, mode, unit};
  bool ok = true;
  if (number == 1) {
    // UTM asks for a point only when no zone is given.
    if (zone <= 0)
      ok = run_steps(r, {A("longitude", 3), A("latitude", 4)});
  } else {
    auto it = routines().find(number);
    // Reached for example with 21 or with a number above 55. The return skips the clearing of the
    // line below, since no prompt was run.
    if (it == routines().end()) {
      status = -1;
      return;
    }
    ok = run_steps(r, it->second);
  }
  status = ok ? 0 : -1;
  // What was typed after the last answer on its line is never taken as the next keyword. In
  // the other modes no line was read, and none is.
  if (mode == 1 && drops_rest(number)) {
    // PRSPEK looks at the next token without taking it and PRSCLK takes it, so each pass drops one
    // token until the line or the input ends. This runs after failed prompts as well. The line
    // width bounds the passes, so the loop ends even if no end marker is reported.
    for (int guard = 0; guard < kLineWidth; ++guard) {
      int32_t cls = 0, st = 0;
      const int32_t next = 1;
      PRSPEK(next, cls, st);
      if (st != 0 || cls == tokclass::end_of_line || cls == tokclass::end_of_input) break;
      PRSCLK();
    }
  }
}
