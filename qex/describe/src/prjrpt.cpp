// The projection report: filled by the projection service for the dataset last described,
// read as the PRJ$ variables, carried in the environment file.
#include "qex/prjrpt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "mobase/mes.h"
#include "mobase/stream.h"
#include "projectsys/prj.h"
#include "qex/envio.h"

namespace qex {

// The one report behind all routines here: RPTPRS fills it in place, RPTPVL and RPTPRV read it,
// and RPPSND and RPPRCV move it through the environment file. Until one of the fillers has run,
// its projection is kNoReport.
ProjectionReport projection_report;

namespace {

ProjectionReport& R() { return projection_report; }

constexpr int32_t kSlotWidth = 15;
constexpr int32_t kSlots = 21;
// Slot codes start here, so code 101 is array index 0 and code 121 is index 20, the last of
// kSlots.
constexpr int32_t kFirstSlot = 101;

// The enumerator values are the codes callers pass to RPTPRV. A name inserted in the middle would
// shift every later code, and a name added at the end needs kSlots raised with it.
enum Slot : int32_t {
  SP1 = 101, SP2, CM, FE, FN, LATORIG, LONGORIG, TRUELAT, SCALE, RADIUS, HEIGHT, LONG1, LAT1, LONG2, LAT2,
  AZIMUTH, LONG3, LAT3, VEHICLE, PATH, TYPE
};
// How a parameter is held in the report: dbl is a plain number, dms an angle already packed as
// DDDMMSS.ss, rad an angle that RADDMS must turn into the packed form first.
enum class Form { dbl, dms, rad };

// Substitutes the values queued beforehand into the template. Callers must queue them just before
// the call and in the order of the %n% marks; the returned length n cuts off the padding of the
// work text.
std::string filled(const char* tmpl) {
  Ftext<512> out;
  int32_t n = 0;
  MESSUB(Fstr(tmpl), out, n);
  return std::string(out.c, static_cast<size_t>(n));
}

std::string double_text(double v) {
  MESDBL(v, -1);
  return filled("%1%");
}

std::string keyword(int32_t code, int32_t table) {
  Ftext<32> t;
  int32_t st = 0;
  PRJKWD(code, t, table, st);
  return t.str();
}

// The parameter slots of one report, each 15 characters.
struct Slots {
  Ftext<kSlotWidth> s[kSlots];
  // The slot is not range checked: it must be 101 to 121, which the Slot names guarantee.
  void put(int32_t slot, std::string_view text) { s[slot - kFirstSlot].f().set(text); }
};

// The value is taken by copy because RADDMS converts it in place; the report's own parameter must
// stay in radians for the next read.
void put(Slots& slots, int32_t slot, double value, Form form) {
  Ftext<64> t;
  int32_t n = 0;
  switch (form) {
    case Form::dbl: slots.put(slot, double_text(value)); return;
    case Form::rad: RADDMS(value); [[fallthrough]];
    case Form::dms:
      prj_dms_text(value, t, n);
      slots.put(slot, std::string_view(t.c, static_cast<size_t>(n)));
      return;
  }
}

// The slots a projection fills from its parameters.
void fill_slots(const ProjectionReport& r, Slots& slots) {
  // Parameters are numbered from 1 as in P1..P15, so P(1) reads r.p[0].
  auto P = [&](int32_t i) { return r.p[static_cast<size_t>(i - 1)]; };
  auto set = [&](int32_t i, int32_t slot, Form form) { put(slots, slot, P(i), form); };
  // The FE and FN pair does not sit at a fixed place: most projections here keep it in parameters
  // 7 and 8, others in 10 and 11.
  auto easting = [&](int32_t e, int32_t n) {
    set(e, FE, Form::dbl);
    set(n, FN, Form::dbl);
  };
  // The same slot may come from another parameter or in another angle form for each projection
  // number, so a case cannot be merged with a neighbour on its slot names alone. A number with no
  // case, 45 among them, puts nothing into the slots.
  switch (r.projection) {
    case 3:
    case 4:
      set(3, SP1, Form::dms);
      set(4, SP2, Form::dms);
      set(5, CM, Form::dms);
      set(6, LATORIG, Form::dms);
      easting(7, 8);
      break;
    case 5:
    case 6:
      set(5, CM, Form::dms);
      set(6, TRUELAT, Form::dms);
      easting(7, 8);
      break;
    case 7:
      set(5, CM, Form::dms);
      set(6, LATORIG, Form::dms);
      easting(7, 8);
      break;
    case 8:
      set(3, SP1, Form::dms);
      // A zero P(9) marks the variant with one parallel, and SP2 is then left unset.
      if (P(9) != 0) set(4, SP2, Form::dms);
      set(5, CM, Form::dms);
      set(6, LATORIG, Form::dms);
      easting(7, 8);
      break;
    case 9:
      set(3, SCALE, Form::dbl);
      set(5, CM, Form::dms);
      set(6, LATORIG, Form::dms);
      easting(7, 8);
      break;
    case 10:
      // Unlike 11 to 14, which read the same parameters as packed angles, this projection holds 5
      // and 6 in radians and also reports a TYPE.
      slots.put(TYPE, "1");
      set(1, RADIUS, Form::dbl);
      set(5, LONGORIG, Form::rad);
      set(6, LATORIG, Form::rad);
      easting(7, 8);
      break;
    case 11:
    case 12:
    case 13:
    case 14:
      set(1, RADIUS, Form::dbl);
      set(5, LONGORIG, Form::dms);
      set(6, LATORIG, Form::dms);
      easting(7, 8);
      break;
    case 15:
      set(1, RADIUS, Form::dbl);
      set(3, HEIGHT, Form::dbl);
      set(5, LONGORIG, Form::dms);
      set(6, LATORIG, Form::dms);
      easting(7, 8);
      break;
    case 16:
    case 18:
      set(1, RADIUS, Form::dbl);
      set(5, CM, Form::dms);
      easting(7, 8);
      break;
    case 17:
      set(1, RADIUS, Form::dbl);
      set(5, CM, Form::dms);
      set(6, SP1, Form::dms);
      easting(7, 8);
      break;
    case 23:
      set(3, LONG1, Form::rad);
      set(4, LAT1, Form::rad);
      set(5, LONG2, Form::rad);
      set(6, LAT2, Form::rad);
      set(8, LONG3, Form::rad);
      set(9, LAT3, Form::rad);
      break;
    case 25:
      set(3, LONG1, Form::rad);
      set(4, LAT1, Form::rad);
      set(5, LONG2, Form::rad);
      set(6, LAT2, Form::rad);
      break;
    case 26:
    case 28:
    case 31:
    case 33:
    case 35:
    case 37: set(3, LONGORIG, Form::rad); break;
    case 29:
      set(3, CM, Form::rad);
      easting(10, 11);
      break;
    case 30:
      // P(15) picks the variant, and with it which parameters have a meaning: 0 gives TYPE 1, 1
      // gives TYPE 2, and every other value gives TYPE 3.
      if (P(15) == 0) {
        slots.put(TYPE, "1");
        set(3, CM, Form::rad);
        set(4, SP1, Form::rad);
      } else if (P(15) == 1) {
        slots.put(TYPE, "2");
        set(3, LONG1, Form::rad);
        set(4, LAT1, Form::rad);
        set(5, LONG2, Form::rad);
        set(6, LAT2, Form::rad);
        set(7, SCALE, Form::dbl);
      } else {
        slots.put(TYPE, "3");
        set(8, LONGORIG, Form::rad);
        set(9, LATORIG, Form::rad);
        set(12, AZIMUTH, Form::dbl);
        set(7, SCALE, Form::dbl);
      }
      break;
    case 32:
      slots.put(TYPE, "2");
      set(3, CM, Form::rad);
      set(4, LATORIG, Form::rad);
      // P(5) tells whether the variant is defined by the angle in P(6) or by the scale in P(7);
      // only the one in force is shown.
      if (P(5) != 0) {
        set(6, SP1, Form::rad);
      } else {
        set(7, SCALE, Form::dbl);
      }
      break;
    case 39:
      set(3, VEHICLE, Form::dbl);
      set(4, PATH, Form::dbl);
      break;
    case 40:
      set(1, RADIUS, Form::dbl);
      set(3, LONGORIG, Form::rad);
      easting(10, 11);
      break;
    case 41:
    case 46:
      set(3, LONGORIG, Form::rad);
      set(4, LATORIG, Form::rad);
      easting(10, 11);
      break;
    case 50:
      set(8, LONGORIG, Form::rad);
      set(9, LATORIG, Form::rad);
      break;
    case 51:
      set(1, RADIUS, Form::dbl);
      set(5, CM, Form::rad);
      easting(10, 11);
      break;
    case 52: set(5, CM, Form::rad); break;
    case 53:
      // P(13) selects the definition: non-zero takes one point and an azimuth, zero takes two
      // points.
      if (P(13) != 0) {
        slots.put(TYPE, "2");
        set(5, LONGORIG, Form::rad);
        set(4, AZIMUTH, Form::rad);
      } else {
        slots.put(TYPE, "1");
        set(9, LONG1, Form::rad);
        set(10, LAT1, Form::rad);
        set(11, LONG2, Form::rad);
        set(12, LAT2, Form::rad);
      }
      set(3, SCALE, Form::dbl);
      set(6, LATORIG, Form::rad);
      easting(7, 8);
      break;
    case 54:
    case 55:
      set(3, CM, Form::rad);
      set(4, LATORIG, Form::rad);
      set(5, SP1, Form::rad);
      if (P(15) != 0) set(6, SP2, Form::rad);
      // The two projections share their angles, but only 55 has the FE and FN pair.
      if (r.projection == 55) easting(7, 8);
      break;
    default: break;
  }
}

// The report holds only the datum code. For -8888 the name, and for -9999 the shift values, are
// read from prjcmn at the time of the call.
std::string datum_text(const ProjectionReport& r) {
  switch (r.datum) {
    case 0: return std::string();
    case -8888: return std::string(Fstr(prjcmn.datum_name).trim());
    case -9999:
      for (double v : prjcmn.shifts[0]) MESDBL(v, -1);
      return filled("USER_DEFINED %1% %2% %3% %4% %5% %6% %7%");
    case 11: return "NAD27 CNT";
    case 12: return "NAD83 CNT";
    default: return keyword(r.datum, kPrjDatum);
  }
}

// A double takes two 32-bit words. It is copied bytewise because a word array need not have the
// alignment of a double.
void put_words(int32_t* w, double v) { std::memcpy(w, &v, sizeof v); }
double get_words(const int32_t* w) {
  double v = 0;
  std::memcpy(&v, w, sizeof v);
  return v;
}

}  // namespace

// The texts are fixed-width and blank padded with no terminating zero, so they must start as
// blanks, not zeros.
ProjectionReport::ProjectionReport() {
  std::memset(zunits_name, ' ', sizeof zunits_name);
  std::memset(format, ' ', sizeof format);
}

// Word layout from 0: four doubles in 0-7, P1..P15 in 8-37, densify and generalize in 38-41, ten
// integers in 42-51, the 40-character name in 52-61 and the 80-character format in 62-81. The
// offsets must stay the same as in from_words.
void ProjectionReport::to_words(int32_t (&w)[kReportWords]) const {
  // The parameter is a reference to the array, so sizeof gives all 82 words, 328 bytes, and not
  // the size of a pointer.
  std::memset(w, 0, sizeof w);
  put_words(w + 0, xshift);
  put_words(w + 2, yshift);
  put_words(w + 4, units_factor);
  put_words(w + 6, zunits_factor);
  for (size_t i = 0; i < p.size(); ++i) put_words(w + 8 + 2 * i, p[i]);
  put_words(w + 38, densify);
  put_words(w + 40, generalize);
  const int32_t ints[] = {quadrant, projection, zone, units, zunits, spheroid, densify_flag, generalize_flag,
                          datum, flip};
  std::memcpy(w + 42, ints, sizeof ints);
  std::memcpy(w + 52, zunits_name, sizeof zunits_name);
  std::memcpy(w + 62, format, sizeof format);
}

void ProjectionReport::from_words(const int32_t (&w)[kReportWords]) {
  xshift = get_words(w + 0);
  yshift = get_words(w + 2);
  units_factor = get_words(w + 4);
  zunits_factor = get_words(w + 6);
  for (size_t i = 0; i < p.size(); ++i) p[i] = get_words(w + 8 + 2 * i);
  densify = get_words(w + 38);
  generalize = get_words(w + 40);
  // Same order as the integer list in to_words; a change in one without the other would swap
  // fields silently.
  int32_t* ints[] = {&quadrant, &projection, &zone, &units, &zunits, &spheroid, &densify_flag, &generalize_flag,
                     &datum, &flip};
  for (size_t i = 0; i < std::size(ints); ++i) *ints[i] = w[42 + i];
  std::memcpy(zunits_name, w + 52, sizeof zunits_name);
  std::memcpy(format, w + 62, sizeof format);
}


// The report's fields are handed over as the output arguments themselves. Nothing is cleared
// first, so a field that the service leaves alone keeps its value from the previous dataset.
void RPTPRS(Fstr name, const int32_t& option, int32_t& status) {
  ProjectionReport& r = R();
  const int32_t length = name.lenchr(), zlen = 40, flen = 80;
  PRJRDP(name, length, option, r.flip, r.xshift, r.yshift, r.quadrant, r.projection, r.zone, r.units,
         r.units_factor, r.zunits, r.zunits_factor, Fstr(r.zunits_name, 40), zlen, r.spheroid, r.p.data(),
         Fstr(r.format, 80), flen, r.densify_flag, r.densify, r.generalize_flag, r.generalize, r.datum, status);
}

// Projection 45 counts as a report made: RPTPRV then answers most codes with blanks.
int32_t RPTPVL() { return R().projection != kNoReport ? 1 : 0; }

void prj_dms_text(double packed, Fstr text, int32_t& length) {
  const double a = std::fabs(packed);
  int32_t d = static_cast<int32_t>(std::trunc(a / 10000.0));
  int32_t m = static_cast<int32_t>(std::trunc((a - 10000.0 * d) / 100.0));
  const double s = a - 10000.0 * d - 100.0 * m;
  int32_t whole = static_cast<int32_t>(std::trunc(s));
  double fraction = s - whole;
  // A fraction above .9999 is carried into the seconds, and the carry then runs on to minutes and
  // degrees, so the two tests below must keep this order. 295959.99995 becomes 60 seconds, then 60
  // minutes, and is written "30 00 00.0000".
  if (fraction > 0.9999) {
    ++whole;
    fraction = 0;
  }
  if (whole == 60) {
    whole = 0;
    ++m;
  }
  if (m == 60) {
    m = 0;
    ++d;
  }
  int32_t tenths = static_cast<int32_t>(std::lround(fraction * 10000.0));
  if (tenths > 9999) tenths = 9999;
  // The sign goes with the degrees; below one degree it is written before the zero, so that
  // a negative angle never reads as a positive one.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d %02d %02d.%04d", packed < 0 ? "-" : "", d, m, whole, tenths);
  text.set(buf);
  // A field shorter than the text limits the length, so callers never read past the field.
  length = std::min(static_cast<int32_t>(std::strlen(buf)), text.len());
}

void RPTPRV(Fstr field, const int32_t& code) {
  field.clear();
  const ProjectionReport& r = R();
  // Codes without this test need none: 5, 9 and 13 ask for particular projection numbers, and the
  // slot codes find no case for 45.
  const bool unknown = r.projection == kUnknownProjection;
  std::string v;
  switch (code) {
    case 1:
      if (!unknown) v = keyword(r.projection, kPrjProjection);
      break;
    case 2:
      if (!unknown) v = datum_text(r);
      break;
    case 3:
      if (!unknown) v = keyword(r.units, kPrjUnits);
      break;
    case 4:
      if (r.densify_flag == 1 && !unknown) v = double_text(r.densify);
      break;
    case 5:
      // A zone above 10000 carries this value with 10000 added: 10105 is shown as 105 here, while
      // code 13 stays blank for it.
      if (r.projection == 2 && r.zone > 10000) v = std::to_string(r.zone - 10000);
      break;
    case 6:
    case 7: break;
    case 8:
      if (r.generalize_flag == 1 && !unknown) v = double_text(r.generalize);
      break;
    case 9:
      if (r.projection == 0) v = keyword(r.quadrant, kPrjQuadrant);
      break;
    case 10:
      if (!unknown) v = keyword(r.spheroid, kPrjSpheroid);
      break;
    case 11:
      if (!unknown) v = double_text(r.xshift);
      break;
    case 12:
      if (!unknown) v = double_text(r.yshift);
      break;
    case 13:
      if ((r.projection == 1 || r.projection == 2) && r.zone <= 9999) v = std::to_string(r.zone);
      break;
    case 14:
      if (!unknown) v = keyword(r.zunits, kPrjZunits);
      break;
    default:
      if (code >= kFirstSlot && code < kFirstSlot + kSlots) {
        Slots slots;
        // All slots are worked out again on each call, so the answer follows the report as it now
        // stands.
        fill_slots(r, slots);
        // The slot text has no terminating zero, so its width is given.
        v = std::string(slots.s[code - kFirstSlot].c, kSlotWidth);
      }
      break;
  }
  field.set(v);
}

void RPPSND() {
  int32_t w[kReportWords];
  R().to_words(w);
  env_write(w, kReportWords);
}

// The whole block is read before the report is touched. It replaces every field, so RPTPVL and
// RPTPRV then answer for the sender's report.
void RPPRCV() {
  int32_t w[kReportWords];
  EnvReader in("End of SFILE (RPPRCV)");
  in.words(w, kReportWords);
  R().from_words(w);
}

}  // namespace qex
