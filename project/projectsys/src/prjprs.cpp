// The projection definition parser: keyword lines up to PARAMETERS, with the datum, spheroid,
// units and projection rules, then the projection's parameter prompts.
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>

#include "afile/afile.h"
#include "lintrp/lnt.h"
#include "lintrp/prs.h"
#include "lintrp/voc.h"
#include "lintrp/voc2.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/prjsvc.h"
#include "mobase/qexports.h"
#include "projectsys/prjprs.h"
#include "projectsys/prjsph.h"

// Shared by the whole program. show_line calls `show` through it when one is set, and otherwise
// refuses every SHOW item except PARAMETERS.
ProjectionHooks prjhok;

namespace {

using namespace prjvoc;

// Passed to the token readers as the position: the main loop starts a new line for each keyword,
// and the keyword's arguments must come from that same line.
constexpr int32_t kNewLine = 0, kSameLine = 1;
// These datum codes are negative so that they cannot meet the built-in numbers 1 to 5, or 11 and
// 12 after CNT.
constexpr int32_t kNamedDatum = -8888, kUserDatum = -9999, kNoDatum = -10;
constexpr int32_t kMaxDatumRecords = 9999;

// The outcome of one keyword line: accepted; refused (its messages and usage given), which is
// the error path; the definition complete (PARAMETERS); or ended as failed.
enum class Line { accepted, refused, finished, failed_finally };

void usage(const char* keyword, std::initializer_list<const char*> lines) {
  MESCMD(Fstr(keyword));
  bool first = true;
  for (const char* l : lines) {
    if (first) USAGE(Fstr(l));
    else USAGEC(Fstr(l));
    first = false;
  }
}

void say(const char* text) { INFORM(Fstr(text), -1); }

// Looks without consuming: a caller that accepts the token must take it with PRSCLK or read it
// with word() or number(). A failed look counts as the end of the input.
int32_t peek() {
  int32_t cls = 0, st = 0;
  PRSPEK(kSameLine, cls, st);
  return st == 0 ? cls : tokclass::end_of_input;
}

int32_t word() {
  int32_t code = 0, st = 0;
  PRSTOK(kSameLine, code, st);
  return st == 0 ? code : 0;
}

// `v` is written only on success, so a caller may pass a field of the definition directly, as
// shift_line does, and keep the old value on a bad number.
bool number(double& v) {
  int32_t st = 0;
  double x = 0;
  PRSDBL(kSameLine, x, st);
  if (st != 0) return false;
  v = x;
  return true;
}

bool is_number(int32_t cls) { return cls == tokclass::integer || cls == tokclass::real; }

// The spheroid number of a word SPHEROID takes; -1 for any other.
int32_t spheroid_of(int32_t code) {
  switch (code) {
    case kNad83: return 8;
    case kHpgn: return 28;
    case kOldHawaiian: return 34;
    case kAlaskanIslands: return 35;
    default: break;
  }
  const int32_t n = code - kSpheroidBase;
  if (n < 0 || n > 38 || (n >= 29 && n <= 33) || !prj_spheroid(n)) return -1;
  return n;
}

// The fields of the definition being read.
struct Fields {
  int32_t& flip;
  double& xshift;
  double& yshift;
  int32_t& quadrant;
  int32_t& projection;
  int32_t& zone;
  int32_t& units;
  double& units_factor;
  int32_t& zunits;
  double& zunits_factor;
  Fstr zunits_name;
  int32_t& spheroid;
  double* p;
  Fstr format;
  int32_t& densify_flag;
  double& densify;
  int32_t& generalize_flag;
  double& generalize;
  int32_t& datum;
};

struct Parse {
  Fields f;
  int32_t mode;
  // Either 1 or 2, used less one as the first index into the axes and shifts of `prjcmn`.
  int dside = 1;               // side of the datum block
  // The starting value is no valid projection, so the first PROJECTION line clears the parameters.
  int32_t last_projection = -99999;  // the last PROJECTION given in this parse
  Ftext<32> program;
};

Line flip_line(Parse& ps) {
  const int32_t c = word();
  if (c == kYes || c == kNo) {
    // YES is 1 and NO is 2, which leaves 0 free to mean not given; PRJPRS turns that into 2.
    ps.f.flip = c == kYes ? 1 : 2;
    return Line::accepted;
  }
  say("Incorrect FLIP option");
  usage("FLIP", {"<NO | YES>"});
  return Line::refused;
}

Line shift_line(double& shift, const char* keyword) {
  if (number(shift)) return Line::accepted;
  usage(keyword, {"<distance>"});
  return Line::refused;
}

Line quadrant_line(Parse& ps) {
  const int32_t q = word() - kQuadrantBase;
  if (q >= 1 && q <= 4) {
    ps.f.quadrant = q;
    return Line::accepted;
  }
  say("Incorrect QUADRANT option");
  usage("QUADRANT", {"<NE | SE | SW | NW>"});
  return Line::refused;
}

Line projection_line(Parse& ps) {
  const int32_t n = word() - kProjectionBase;
  if (n < 0 || n > 55) {
    say("Incorrect PROJECTION option");
    usage("PROJECTION",
          {"< UNKNOWN | ALASKA_E | ALASKA_GRID | ALBERS |", "  AZIMUTHAL | BIPOLAR_OBLIQUE | BONNE | CASSINI |",
           "  CHAMBERLIN | CRASTER_PARABOLIC | CYLINDRICAL |", "  ECKERT4 | ECKERT6 | EQUIDISTANT |",
           "  EQUIRECTANGULAR | FLAT_POLAR_QUARTIC |", "  GALL_STEREOGRAPHIC | GEOCENTRIC | GEOGRAPHIC |",
           "  GNOMONIC | GREATBRITAIN_GRID | GRINTEN |", "  HAMMER-AITOFF | LAMBERT | LAMBERT_AZIMUTH |",
           "  LOCAL | MERCATOR | MILLER | MOLLWEIDE |", "  NEWZEALAND_GRID | OBLIQUE_MERCATOR |",
           "  ORTHOGRAPHIC | PERSPECTIVE | POLAR |", "  POLYCONIC | ROBINSON | RSO | SIMPLE_CONIC |",
           "  SINUSOIDAL | SPACE_OBLIQUE_MERCATOR |", "  STATEPLANE | STEREOGRAPHIC | TIMES |",
           "  TRANSVERSE | TWO_POINT_EQUIDISTANT |", "  UNIVERSAL_POLAR_STEREOGRAPHIC | UTM >"});
    return Line::refused;
  }
  ps.f.projection = n;
  // Only an unset datum is filled in; one given on an earlier DATUM line stays.
  if (n == 2 && ps.f.datum == 0) ps.f.datum = 1;
  // Repeating the same projection keeps its parameters, while a different one clears them all,
  // because the same position means different things in different projections.
  if (n != ps.last_projection)
    for (int i = 0; i < kPrjParameters; ++i) ps.f.p[i] = 0;
  ps.last_projection = n;
  if (n == 43) ps.f.spheroid = 9;
  if (n == 42) ps.f.spheroid = 4;
  return Line::accepted;
}

Line zone_line(Parse& ps, bool fips) {
  int32_t z = 0, st = 0;
  PRSINT(kSameLine, z, st);
  // A FIPSZONE is kept as 10000 plus the zone, which must fit.
  if (st == 0 && (!fips || z <= 2147483647 - 10000)) {
    ps.f.zone = fips ? 10000 + z : z;
    return Line::accepted;
  }
  if (fips) usage("FIPSZONE", {"<zone_number>"});
  else usage("ZONE", {"<zone number>"});
  return Line::refused;
}

Line units_line(Parse& ps) {
  const int32_t cls = peek();
  // The token's class decides the form: a positive number is stored as units 7 with its factor, a
  // word as its offset 0 to 6. Zero, negative numbers and other words fall through to the usage
  // message.
  if (is_number(cls)) {
    double v = 0;
    if (number(v) && v > 0) {
      ps.f.units = 7;
      ps.f.units_factor = v;
      return Line::accepted;
    }
  } else {
    const int32_t u = word() - kUnitsBase;
    if (u >= 0 && u <= 6) {
      ps.f.units = u;
      return Line::accepted;
    }
  }
  say("Incorrect UNITS option");
  usage("UNITS", {"<DD | RADIANS | FEET | METERS | DS | DM |", " DMS | Units_per_meter >"});
  return Line::refused;
}

Line zunits_line(Parse& ps) {
  const int32_t cls = peek();
  if (is_number(cls)) {
    double v = 0;
    if (number(v) && v > 0) {
      ps.f.zunits = 7;
      ps.f.zunits_factor = v;
      return Line::accepted;
    }
    say("Incorrect ZUNITS option");
  } else if (cls == kNo || cls == kUnitsBase + 1 || cls == kUnitsBase + 2) {
    // The word was only looked at, so it must be taken here; the branch for numbers reads its own
    // token.
    PRSCLK();
    ps.f.zunits = cls == kNo ? 0 : cls - kUnitsBase;
    return Line::accepted;
  } else {
    // Any other token names the units.
    Ftext<40> name;
    int32_t length = 0, st = 0;
    const int32_t max = 40;
    PRSSTR(kSameLine, name, max, length, st);
    if (st == 0) {
      // The name is copied to the caller's field and code 9 marks that the units are described by
      // it and not by a factor.
      ps.f.zunits_name.set(name.trim());
      ps.f.zunits = 9;
      return Line::accepted;
    }
  }
  usage("ZUNITS", {"< NO | METERS | FEET | Units_per_meter | Other >"});
  return Line::refused;
}

// Serves DENSIFY and GENERALIZE, which differ only in their messages. A distance of 0 is accepted
// and still sets the flag to 1; only NO sets it to 0. Flag and distance are both unchanged when
// the line is refused.
Line distance_line(int32_t& flag, double& distance, bool densify) {
  const int32_t cls = peek();
  if (is_number(cls)) {
    double v = 0;
    if (number(v) && v >= 0) {
      flag = 1;
      distance = v;
      return Line::accepted;
    }
    say(densify ? "DENSIFY units must NOT be less then 0.0" : "GENERALIZE units must NOT be less then 0.0");
  } else if (word() == kNo) {
    flag = 0;
    distance = 0;
    return Line::accepted;
  } else {
    say(densify ? "INcorrect DENSIFY option" : "Incorrect GENERALIZE option");
  }
  usage(densify ? "DENSIFY" : "GENERALIZE", {"<NO | distance>"});
  return Line::refused;
}

Line spheroid_line(Parse& ps) {
  const int32_t n = spheroid_of(word());
  if (n < 0) {
    say("incorrect SPHEROID option");
    usage("SPHEROID", {"< AIRY | AUSTRALIAN | BESSEL | CLARKE1866 |", "  CLARKE1880 | EVEREST | EVEREST1956 | EVEREST1969 |",
                       "  EVEREST_SS | FISCHER1960 | FISCHER1968 | GRS80 |", "  HAYFORD | HAYFORD1909 | HELMERT1906 | HOUGH |",
                       "  INT1909 | INT1924 | INT1967 | KRASOVSKY |", "  MERCURY1960 | MERCURY1968 | MODAIRY | MODEVEREST |",
                       "  MODIFIEDFISCHER1960 | NAD83 | SEASIA | SPHERE |", "  SOUTHAMERICAN1969 | WALBECK | WGS66 | WGS72 |",
                       "  WGS84 >"});
    return Line::refused;
  }
  // The first rule that applies decides, and the datum rules come before the projection rules. A
  // datum of 2 with spheroid 0, for example, is refused with the GRS1980 message.
  const char* requirement = nullptr;
  if (ps.f.datum == 1 && n != 0) requirement = "CLARKE1866 spheroid is required for NAD27 datum";
  else if (ps.f.datum == 2 && n != 8) requirement = "GRS1980 spheroid is required for NAD83 datum";
  else if (ps.f.projection == 43 && n != 9) requirement = "AIRY spheroid is required for GREATBRITAIN_GRID";
  else if (ps.f.projection == 42 && n != 4) requirement = "INT1909 spheroid is required for NEWZEALAND_GRID";
  if (requirement) {
    // A refused spheroid leaves the axes as they were.
    NONFTL(Fstr(requirement), -1);
    return Line::refused;
  }
  const PrjSpheroid& s = *prj_spheroid(n);
  prjcmn.axes[ps.dside - 1][0] = s.a;
  prjcmn.axes[ps.dside - 1][1] = prj_semi_minor(s);
  // Stored negated, as datum_line also does with -8, whereas a projection's own spheroid is stored
  // positive; number 0 looks the same either way. Code that tests this field must allow for both
  // signs.
  ps.f.spheroid = -n;
  // Axes given earlier as parameters 1 and 2 are dropped, so they cannot contradict the spheroid
  // just chosen.
  ps.f.p[0] = ps.f.p[1] = 0;
  return Line::accepted;
}

void datum_usage() {
  usage("DATUM", {"<name> {SEVEN_PARAMETER | THREE_PARAMETER}"});
  usage("DATUM", {"USER_DEFINED <dx dy dz> {rx ry rz ds}"});
  usage("DATUM", {"<NAD27 | NAD83> {STANDARD | CNT}", "HPGN | OLD_HAWAIIAN | ALASKAN_ISLANDS | NONE"});
}

// USER_DEFINED dx dy dz {rx ry rz ds}.
Line user_datum(Parse& ps) {
  // The numbers are gathered here first, so a refused line leaves the shared shifts as they were.
  // Three are required; after them the line must either end or give all four others.
  double shifts[7] = {};
  for (int i = 0; i < 3; ++i) {
    if (!number(shifts[i])) {
      say("Invalid DATUM syntax.");
      datum_usage();
      return Line::refused;
    }
  }
  if (peek() != tokclass::end_of_line) {
    for (int i = 3; i < 7; ++i) {
      if (!number(shifts[i])) {
        say("Incorrect DATUM syntax.");
        datum_usage();
        return Line::refused;
      }
    }
  }
  for (int i = 0; i < 7; ++i) prjcmn.shifts[ps.dside - 1][i] = shifts[i];
  ps.f.datum = kUserDatum;
  return Line::accepted;
}

// A datum of the datum parameter file, by name, with its method.
Line named_datum(Parse& ps) {
  Ftext<16> name;
  int32_t length = 0, st = 0;
  const int32_t max = 16;
  PRSSTR(kSameLine, name, max, length, st);
  if (st != 0) {
    datum_usage();
    return Line::refused;
  }
  bool all_shifts = true;
  const int32_t code = peek();
  if (code != tokclass::end_of_line) {
    Ftext<32> given;
    int32_t glen = 0;
    const int32_t gmax = 32;
    if (code == kSevenParameter || code == kThreeParameter) {
      PRSCLK();
      all_shifts = code == kSevenParameter;
    } else {
      PRSSTR(kSameLine, given, gmax, glen, st);
      MESCHR(given, 0, 0);
      INFORM("Invalid %1%.", -1);
      datum_usage();
      return Line::refused;
    }
  }
  // Cleared before the search, so a name that is not found leaves no earlier datum name behind.
  Fstr(prjcmn.datum_name, 16).clear();
  CHRCAS(name);

  Ftext<128> path;
  ANAME(Fstr("datums"), path, kNameParameters);
  EEXTND(path, Fstr("par"), st);
  int32_t unit = 0;
  // Set to failure first, so that a blank path, for which AOPEN is not called, ends in the same
  // message as a file that does not open.
  st = -1;
  if (!path.f().blank()) AOPEN(unit, path, st);
  if (st != 0) {
    MESCHR(path, 0, 0);
    INFORM("Cannot open file %1%.", -1);
    return Line::refused;
  }
  bool found = false;
  double v[9] = {};
  for (int32_t record = 0; record < kMaxDatumRecords; ++record) {
    Ftext<16> entry;
    DATRED(unit, entry, v, st);
    if (st != 0) break;
    CHRCAS(entry);
    // Both names went through CHRCAS, so they are compared in the same case; the first matching
    // record wins.
    if (entry.trim() == name.trim()) {
      found = true;
      break;
    }
  }
  // Closed here, before the result is examined, so that the path for an unknown name does not
  // leave the unit open.
  ACLOSE(unit);
  if (!found) {
    MESCHR(name, 0, 0);
    INFORM("Invalid %1%.", -1);
    datum_usage();
    return Line::refused;
  }
  Fstr(prjcmn.datum_name, 16).set(name.trim());
  const double a = v[0];
  // The record holds the inverse flattening, and 0 there means a sphere. With a = 6378000 and 300
  // recorded, f is 1/300 and the second axis becomes 6356740; a recorded 0 makes both axes equal.
  const double f = v[1] == 0 ? 0.0 : 1.0 / v[1];
  const int s = ps.dside - 1;
  prjcmn.axes[s][0] = a;
  prjcmn.axes[s][1] = (1.0 - f) * a;
  // The shifts follow the two ellipsoid values in the record. With THREE_PARAMETER the last four
  // are set to 0, so nothing from an earlier datum remains.
  for (int i = 0; i < 7; ++i) prjcmn.shifts[s][i] = (all_shifts || i < 3) ? v[2 + i] : 0.0;
  ps.f.datum = kNamedDatum;
  const int32_t n = prj_identify_spheroid(a, f);
  // When the ellipsoid matches no known spheroid the number is left alone; the axes stored above
  // still describe it.
  if (n >= 0) ps.f.spheroid = n;
  const std::string_view key = name.trim();
  // For these three names the number is fixed at 14, whatever the match on the axes gave, so this
  // must follow it.
  if (key == "AUA" || key == "AUG" || key == "ANO") ps.f.spheroid = 14;
  return Line::accepted;
}

Line datum_line(Parse& ps) {
  const int32_t cls = peek();
  // Each listed word is taken with PRSCLK, while the default leaves the token in place because
  // named_datum reads it again as text. Any unlisted token is therefore tried as a datum name.
  switch (cls) {
    case tokclass::end_of_line:
    case tokclass::end_of_input: datum_usage(); return Line::refused;
    case kNone: PRSCLK(); ps.f.datum = kNoDatum; return Line::accepted;
    case kHpgn: PRSCLK(); ps.f.datum = 3; ps.f.spheroid = -8; return Line::accepted;
    case kOldHawaiian: PRSCLK(); ps.f.datum = 4; ps.f.spheroid = 0; return Line::accepted;
    case kAlaskanIslands: PRSCLK(); ps.f.datum = 5; ps.f.spheroid = 0; return Line::accepted;
    case kUserDefined: PRSCLK(); return user_datum(ps);
    case kNad27:
    case kNad83: {
      PRSCLK();
      ps.f.datum = cls == kNad27 ? 1 : 2;
      ps.f.spheroid = cls == kNad27 ? 0 : -8;
      const int32_t option = peek();
      if (option == tokclass::end_of_line) return Line::accepted;
      PRSCLK();
      if (option == kStandard) return Line::accepted;
      if (option == kCnt) {
        // Turns 1 into 11 and 2 into 12. The datum and spheroid were stored before the option was
        // read, so an unknown option is refused with both already changed.
        ps.f.datum += 10;
        return Line::accepted;
      }
      datum_usage();
      return Line::refused;
    }
    default: return named_datum(ps);
  }
}

Line format_line(Parse& ps) {
  Ftext<80> text;
  int32_t length = 0, st = 0;
  const int32_t max = 80;
  PRSSTR(kSameLine, text, max, length, st);
  if (st == 0) {
    ps.f.format.set(text.trim());
    return Line::accepted;
  }
  usage("FORMAT", {"<Fortran format>"});
  return Line::refused;
}

Line show_line(Parse& ps) {
  Ftext<32> what;
  int32_t length = 0, st = 0;
  const int32_t max = 32;
  PRSSTR(kSameLine, what, max, length, st);
  bool ok = st == 0;
  if (ok) {
    // The word is handed to the separate DNTSET and DINTRP scanner to get its vocabulary code;
    // PARAMETERS is answered here and the rest goes to the hook.
    DNTSET(what);
    int32_t cls = 0, tlen = 0, integer = 0;
    double real = 0;
    Ftext<32> token;
    DINTRP(cls, token, tlen, integer, real);
    if (cls == kParameters) {
      if (ps.f.p[0] > 0) {
        MESDBL(ps.f.p[0], 3);
        MESDBL(ps.f.p[1], 3);
        say("Parameters  %1% %2%");
      } else {
        say("Parameters");
      }
      double copy[kPrjParameters];
      // PRJPAR gets copies because its set steps and its projection steps write even in report
      // mode; showing a definition must not alter it.
      for (int i = 0; i < kPrjParameters; ++i) copy[i] = ps.f.p[i];
      int32_t projection = ps.f.projection;
      const int32_t report = 2, no_unit = 0;
      PRJPAR(projection, copy, ps.f.zone, report, no_unit, st);
      // The prompts run by PRJPAR replaced the prompt text, so it is put back before the next
      // keyword is read.
      prj_prompt(Fstr("Project"));
      ok = st == 0;
    } else {
      Ftext<128> answer;
      // Starts as a failure, so that without a hook the line is refused and the usage shown.
      st = 1;
      if (prjhok.show) prjhok.show(answer, what, st);
      ok = st == 0;
      if (ok) {
        MESCHR(answer.f().sub(0, 32), 0, 0);
        say("%1%");
      }
    }
  }
  if (ok) return Line::accepted;
  usage("SHOW", {"<PROJECTION | UNITS | SPHEROID | ZONE | FIPSZONE |", " XSHIFT | YSHIFT | DATUM | QUADRANT | FORMAT |",
                 " PARAMETERS | DENSIFY | GENERALIZE | FLIP | ZUNITS >"});
  return Line::refused;
}

// The program name with every letter after the first in lower case.
void program_prompt(Parse& ps) {
  Ftext<32> name(ps.program.trim());
  if (name.f().len() > 1) CHRLOW(name.f().sub(1, 31));
  prj_prompt(name);
}

Line parameters_line(Parse& ps) {
  if (peek() != tokclass::end_of_line) {
    double a = 0, b = 0;
    // The operands are evaluated in order: the second axis is read only once the first is a number
    // above 0. Both are required when anything follows the keyword.
    if (!number(a) || !(a > 0) || !number(b)) {
      usage("PARAMETERS", {"{semi-major axis} {semi-minor axis}"});
      return Line::refused;
    }
    ps.f.p[0] = a;
    ps.f.p[1] = b;
    prjcmn.axes[ps.dside - 1][0] = a;
    prjcmn.axes[ps.dside - 1][1] = b;
  }
  // A user-defined datum brings shifts but no ellipsoid. PRJPRS clears the axes at the start, so 0
  // here means that neither SPHEROID nor this line supplied them.
  if (ps.f.datum == kUserDatum && prjcmn.axes[ps.dside - 1][0] == 0) {
    say("Spheroid parameters must be specified for the USER_DEFINED datum.");
    return Line::refused;
  }
  int32_t st = 0;
  const int32_t unused = 0;
  PRJGET(ps.f.projection, ps.f.units, unused, st);
  if (st != 0) return Line::refused;
  if (ps.f.projection == -1) {
    say("The PROJECTION is not defined");
    return Line::failed_finally;
  }
  const int32_t prompt = 1, no_unit = 0;
  PRJPAR(ps.f.projection, ps.f.p, ps.f.zone, prompt, no_unit, st);
  // Done before the status is tested, so the program's own prompt is back even when the parameter
  // prompts failed.
  program_prompt(ps);
  if (st != 0) return Line::refused;
  const int32_t n = ps.f.projection;
  // For projections 21 to 37 other than 32, a spheroid numbered from -19 to 19 is replaced by 19:
  // projection 25 with spheroid -8 ends with 19. Numbers above 19, in either sign, are kept.
  if (n >= 21 && n <= 37 && n != 32 && ps.f.spheroid >= -19 && ps.f.spheroid <= 19) ps.f.spheroid = 19;
  // Repeated from projection_line because a later DATUM line may have changed the spheroid in
  // between.
  if (n == 43) ps.f.spheroid = 9;
  if (n == 42) ps.f.spheroid = 4;
  return Line::finished;
}

Line keyword_line(Parse& ps, int32_t code) {
  switch (code) {
    case kFlip: return flip_line(ps);
    case kXshift: return shift_line(ps.f.xshift, "XSHIFT");
    case kYshift: return shift_line(ps.f.yshift, "YSHIFT");
    case kQuadrant: return quadrant_line(ps);
    case kProjection: return projection_line(ps);
    case kZone: return zone_line(ps, false);
    case kFipszone: return zone_line(ps, true);
    case kUnits: return units_line(ps);
    case kZunits: return zunits_line(ps);
    case kDensify: return distance_line(ps.f.densify_flag, ps.f.densify, true);
    case kGeneralize: return distance_line(ps.f.generalize_flag, ps.f.generalize, false);
    case kSpheroid: return spheroid_line(ps);
    case kDatum: return datum_line(ps);
    case kFormat: return format_line(ps);
    case kShow: return show_line(ps);
    case kParameters: return parameters_line(ps);
    case kComment: return Line::accepted;
    case kQuit: return Line::failed_finally;
    default: return Line::refused;
  }
}

// Relies on the keyword codes being consecutive from kProjection to kQuit. A code in that span
// without a case in keyword_line is refused without the unrecognized keyword message.
bool is_keyword(int32_t code) { return code >= kProjection && code <= kQuit; }

}  // namespace

// Reads keyword lines until PARAMETERS, QUIT or the end of the input. Each line goes through
// keyword_line, which writes straight into the arguments, and PARAMETERS then runs PRJPAR. Mode 2
// starts from the values passed in, other modes from defaults. Status 0 means that PARAMETERS
// completed and no line before it was refused; on -1 the arguments may be partly changed.
void PRJPRS(int32_t& flip, double& xshift, double& yshift, int32_t& quadrant, int32_t& projection, int32_t& zone,
            int32_t& units, double& units_factor, int32_t& zunits, double& zunits_factor, Fstr zunits_name,
            int32_t& spheroid, double* parameters, Fstr format, int32_t& densify_flag, double& densify,
            int32_t& generalize_flag, double& generalize, const int32_t& mode, int32_t& datum, int32_t& status) {
  Parse ps{{flip, xshift, yshift, quadrant, projection, zone, units, units_factor, zunits, zunits_factor,
            zunits_name, spheroid, parameters, format, densify_flag, densify, generalize_flag, generalize, datum},
           mode, 1, -99999, {}};
  // The projection vocabulary while the definition is read.
  const int32_t select = -2;
  LNTVOC(select);
  bool switched = true;
  // When no table is in force after the switch, it is undone here, and `switched` keeps the end of
  // the function from undoing it a second time.
  if (LNTTAB() == 0) {
    const int32_t restore = -1;
    LNTVOC(restore);
    switched = false;
  }
  QEXGPR(ps.program);
  int32_t command = 0;
  PRJGC1(command);
  ps.dside = command == 1 ? 1 : 2;
  prjcmn.axes[ps.dside - 1][0] = prjcmn.axes[ps.dside - 1][1] = 0;

  // In mode 2 the caller's values are kept, so only fields still at 0 get a default; for the other
  // modes the block below sets everything.
  if (flip == 0) flip = 2;
  if (units == 0) units = 2;
  if (quadrant == 0) quadrant = 1;
  if (mode != 2) {
    flip = 2;
    xshift = yshift = 0;
    quadrant = 1;
    projection = 45;
    zone = 0;
    units = 2;
    units_factor = 0;
    zunits = 0;
    zunits_factor = 0;
    zunits_name.clear();
    spheroid = 0;
    for (int i = 0; i < kPrjParameters; ++i) parameters[i] = 0;
    format.clear();
    densify_flag = 0;
    densify = 0;
    generalize_flag = 0;
    generalize = 0;
    datum = 0;
  }
  int32_t cside = 0;
  PRJDIR(cside);
  cside = cside == 2 ? 2 : 1;

  status = 0;
  bool failed = false;  // any line failed: the parse fails whatever follows
  int32_t lines = 0;
  bool refresh = true;
  for (;;) {
    // PRJINI receives the current definition before the first line and after each accepted one.
    // Blank and refused lines skip it.
    if (refresh) {
      int32_t st = 0;
      PRJINI(flip, xshift, yshift, quadrant, projection, zone, units, units_factor, zunits, zunits_factor, zunits_name,
             spheroid, parameters, densify_flag, densify, generalize_flag, generalize, cside, datum, st);
    }
    int32_t code = 0, st = 0;
    PRSTOK(kNewLine, code, st);
    // Blank lines are counted as well, so the number in the message below is the position in the
    // definition as typed.
    ++lines;
    if (st == kEndOfInput) {
      status = -1;
      break;
    }
    refresh = false;
    if (st == 0 && code == tokclass::end_of_line) continue;
    Line outcome = Line::refused;  // a number (the parser said so), or no keyword
    if (st == 0 && is_keyword(code)) {
      outcome = keyword_line(ps, code);
    } else if (st == 0) {
      MESINT(lines);
      say("PROJECT ERROR : Line %1% - Unrecognized keyword");
    }
    if (outcome == Line::accepted) {
      refresh = true;
      continue;
    }
    if (outcome == Line::finished) {
      // An earlier refused line still fails the definition, even though PARAMETERS itself went
      // through.
      status = failed ? -1 : 0;
      break;
    }
    if (outcome == Line::failed_finally) {
      status = -1;
      break;
    }
    // The error path: the definition has failed; in mode 1 it ends here, otherwise every
    // further line is still read, so that each bad line is reported.
    status = -1;
    failed = true;
    if (mode == 1) break;
  }
  // The loop is left only by break, so every ending passes through here and the caller gets its
  // vocabulary back. A return inside the loop would skip this.
  if (switched) {
    const int32_t restore = -1;
    LNTVOC(restore);
  }
}
