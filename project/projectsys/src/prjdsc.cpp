// The report of a dataset's coordinate system.
#include <string>

#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mobase/prjsvc.h"
#include "mobase/qexports.h"
#include "projectsys/prjfile.h"
#include "projectsys/prjprs.h"

namespace {

// Report lines; the first that cannot be written stops the report.
struct Report {
  // Set by the first failed write and not cleared afterwards, so PRJDSC can write a run of lines
  // and test it once at the end.
  bool stopped = false;
  void line(Fstr text) {
    if (stopped) return;
    int32_t st = 0;
    P23WRT(text, st);
    if (st != 0) stopped = true;
  }
  // MESSUB puts the values handed over by the preceding text, real and MESINT calls in place of
  // %1, %2 and so on, so those calls must come in the order of the template's numbers.
  void fill(const char* tmpl) {
    Ftext<80> text;
    int32_t length = 0;
    MESSUB(Fstr(tmpl), text, length);
    line(text);
  }
  void centred(const char* text) {
    Ftext<80> t(text);
    const int32_t centre = 0;
    CHRJST(t, centre);
    line(t);
  }
  void blank() { line(Fstr(" ")); }
};

const char* const kPair = "%1,12% %2,-18%";
const char* const kTwoPairs = "%1,12% %2,-18%             %3,12% %4,-18%";
// Differs from kTwoPairs in the width of the last value: 11 instead of 18, which matches the
// padded NO of distance().
const char* const kTwoShortPairs = "%1,12% %2,-18%             %3,12% %4,-11%";

void text(const char* t, int32_t width = 0) { MESCHR(Fstr(t), width, 0); }
void text(Fstr t, int32_t width = 0) { MESCHR(t, width, 0); }
void real(double v) { MESDBL(v, 5); }

// A distance of DENSIFY or GENERALIZE, or NO.
void distance(int32_t flag, double v) {
  if (flag == 1) real(v);
  else text("         NO");
}

}  // namespace

// A failing PRJRDP passes its own status to the caller. Otherwise the result is 0, 1 when a report
// line could not be written, or -2 when a code has no keyword or PRJPAR fails.
void PRJDSC(Fstr name, const int32_t& selector, const int32_t& print, int32_t& status) {
  ProjectionSaveArea save = {};
  const int32_t input = 1;
  // Must come before PRJRDP, so that both the failure and the success path can put the caller's
  // side 1 back.
  PRJSAV(input, save);
  ProjectionDefinition d;
  PRJRDP(name, name.lenchr(), selector, d.flip, d.xshift, d.yshift, d.quadrant, d.projection, d.zone, d.units,
         d.units_factor, d.zunits, d.zunits_factor, d.zunits_name, 40, d.spheroid, d.p, d.format, 80, d.densify_flag,
         d.densify, d.generalize_flag, d.generalize, d.datum, status);
  if (status != 0) {
    // Side 1 comes back whatever the service left in it.
    PRJRST(input, save);
    return;
  }
  int32_t st = 0;
  const int32_t record = 1;
  // Runs before the test of print, so it happens for a silent call too, and before side 1 is put
  // back.
  RPTPRJ(name, record, st);
  PRJRST(input, save);
  status = 0;
  if (print == 0) return;

  Report r;
  Ftext<128> path;
  PRJPTH(name, path, selector, st);
  // Starting from -1 makes a failing PRJPTH end like a path that does not exist; 0 from AEXIST is
  // what lets the report go on.
  int32_t exists = -1;
  if (st == 0) AEXIST(path, exists);
  if (exists != 0) {
    r.blank();
    r.centred("NO COORDINATE SYSTEM DEFINED");
    status = r.stopped ? 1 : 0;
    return;
  }
  Ftext<24> projection, spheroid;
  int32_t kst = 0;
  const int32_t projections = kPrjProjection, spheroids = kPrjSpheroid;
  PRJKWD(d.projection, projection, projections, kst);
  // Skipped after a failed projection lookup so that kst keeps that failure. Both lookups come
  // before the first line, so an unknown code here gives -2 with nothing printed.
  if (kst == 0) PRJKWD(d.spheroid, spheroid, spheroids, kst);
  if (kst != 0) {
    status = -2;
    return;
  }

  r.blank();
  r.centred("COORDINATE SYSTEM DESCRIPTION");
  r.blank();
  text("Projection");
  text(projection);
  r.fill(kPair);
  if (d.projection == 1) {
    text("Zone");
    if (d.zone >= 1 && d.zone <= 9999) MESINT(d.zone);
    else text("NOT DEFINED");
    r.fill(kPair);
  } else if (d.projection == 2) {
    // Codes from 10000 up carry a FIPS zone with 10000 added: 10401 prints as Fipszone 401, while
    // 3101 prints as Zone 3101.
    if (d.zone < 10000) {
      text("Zone");
      MESINT(d.zone);
    } else {
      text("Fipszone");
      MESINT(d.zone - 10000);
    }
    r.fill(kPair);
  }
  static const char* const kDatums[] = {"NAD27", "NAD83", "HPGN", "OLD_HAWAIIAN", "ALASKAN_ISLANDS"};
  // Codes 1 to 5 index kDatums from 0, so 2 prints NAD83. The negative codes have branches of
  // their own, and any other code gets no Datum line.
  if (d.datum >= 1 && d.datum <= 5) {
    text("Datum");
    text(kDatums[d.datum - 1], 15);
    r.fill(kPair);
  } else if (d.datum == -10) {
    text("Datum");
    text("NONE", 15);
    r.fill(kPair);
  } else if (d.datum == -8888) {
    text("Datum");
    text(Fstr(prjcmn.datum_name, 16), 16);
    r.fill(kPair);
  } else if (d.datum == -9999) {
    text("Datum");
    text("USER_DEFINED", 12);
    r.fill(kPair);
    const double* s = prjcmn.shifts[0];
    for (int i = 0; i < 7; ++i) MESDBL(s[i], i < 3 ? 3 : 4);
    r.fill("                   %1% %2% %3% %4% %5% %6% %7%");
  }
  if (d.zunits != 0) {
    text("Zunits");
    // Codes 1 and 2 have keywords worth looking up. Code 7 must stay out of this branch, because
    // PRJKWD reports success for it without setting the text.
    if (d.zunits == 1 || d.zunits == 2) {
      Ftext<24> z;
      const int32_t zunits = kPrjZunits;
      PRJKWD(d.zunits, z, zunits, kst);
      if (kst != 0) {
        status = -2;
        return;
      }
      text(z);
    } else if (d.zunits == 7) {
      real(d.zunits_factor);
    } else if (d.zunits == 9) {
      text(d.zunits_name);
    } else {
      // The template still needs its second value, so a code without a form of its own hands over
      // a blank.
      text(" ");
    }
    r.fill(kPair);
  }
  // No fill follows the units value: Units and Spheroid share the one kTwoPairs line written
  // below.
  text("Units");
  // Code 7 has no row in the units table and is shown by its factor; PRJKWD would return -1 for
  // it.
  if (d.units == 7) {
    real(d.units_factor);
  } else {
    Ftext<24> u;
    const int32_t units = kPrjUnits;
    PRJKWD(d.units, u, units, kst);
    if (kst != 0) {
      status = -2;
      return;
    }
    text(u);
  }
  text("Spheroid");
  // A positive p[0] means the axes were given as numbers. The keyword gives way to DEFINED, and
  // the two axes get a line further down.
  if (d.p[0] > 0) text("DEFINED");
  else text(spheroid);
  r.fill(kTwoPairs);
  if (d.xshift != 0 || d.yshift != 0) {
    text("Xshift");
    real(d.xshift);
    text("Yshift");
    real(d.yshift);
    r.fill(kTwoShortPairs);
  }
  // One flag is enough for the line; the distance whose flag is not 1 then shows as NO.
  if (d.densify_flag == 1 || d.generalize_flag == 1) {
    text("Densify");
    distance(d.densify_flag, d.densify);
    text("Generalize");
    distance(d.generalize_flag, d.generalize);
    r.fill(kTwoShortPairs);
  }
  if (d.p[0] > 0) {
    text("Major Axis");
    real(d.p[0]);
    text("Minor Axis");
    real(d.p[1]);
    r.fill(kTwoShortPairs);
  }
  r.fill("Parameters:");
  // Tested before PRJPAR, which is not handed the Report and so could not know that an earlier
  // line had failed.
  if (r.stopped) {
    status = 1;
    return;
  }
  const int32_t report = 2, no_unit = 0;
  PRJPAR(d.projection, d.p, d.zone, report, no_unit, st);
  status = st != 0 ? -2 : 0;
}
