// The parameter lines: one angle, real or text parameter prompted for, reported or written as
// a definition line; and the check of a units code against the projection.
#include <cmath>
#include <string>

#include "lintrp/lnt.h"
#include "lintrp/prs.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mobase/qexports.h"
#include "projectsys/prj.h"

namespace {

// The prompt last set through prj_prompt: the label where the interpreter keeps no prompt.
struct LabelBlock {
  Ftext<128> prompt;
};
LabelBlock& labels() {
  static LabelBlock b;
  return b;
}

constexpr int32_t kPromptCode = 5003;
constexpr double kRadToDeg = 57.29577951308;

// The current prompt text as a label of `width` characters.
template <int32_t W>
void label_of(Ftext<W>& label) {
  // Filled with the stored prompt first, so that this text stands when QEXCHS leaves the argument
  // alone.
  Ftext<128> current;
  current.f().set(labels().prompt.trim());
  QEXCHS(kPromptCode, current);
  label.f().set(current.trim());
}

// Fills a template into a line of N characters.
template <int32_t N>
void fill(const char* tmpl, Ftext<N>& line) {
  int32_t length = 0;
  MESSUB(Fstr(tmpl), line, length);
}

// Mode 3 writes to a unit and so needs a positive one; modes 1 and 2 do not look at it. Callers
// set status to -1 beforehand, so a refused mode is a failure.
bool usable_mode(int32_t mode, int32_t unit) { return mode == 1 || mode == 2 || (mode == 3 && unit > 0); }

// The report line (mode 2) or definition record (mode 3) of a label and a value.
template <int32_t N, int32_t W>
void write_line(const int32_t& mode, const int32_t& unit, Ftext<W>& label, int32_t label_width,
                std::string_view value, const char* report_tmpl, const char* definition_tmpl, int32_t& status) {
  Ftext<N> line;
  if (mode == 2) {
    MESCHR(label, label_width, 0);
    MESCHR(Fstr(value), 0, 0);
    fill(report_tmpl, line);
    int32_t st = 0;
    P23WRT(line, st);
    status = st == 0 ? 0 : -1;
  } else {
    MESCHR(label, label_width, 0);
    MESCHR(Fstr(value), 0, 0);
    fill(definition_tmpl, line);
    int32_t st = 0;
    MWRITA(unit, line, N, st);
    status = st == 0 ? 0 : -1;
  }
}

// The prompt of mode 1: the label and the value offered.
template <int32_t N, int32_t W>
void show_prompt(Ftext<W>& label, std::string_view value) {
  Ftext<N> line;
  MESCHR(label, 49, 0);
  MESCHR(Fstr(value), 0, 0);
  // The widths add up to 68 characters (49 + 3 + 13 + 3), which fits the shortest line used, 72.
  fill("%1,49% [ %2,-13% ] ", line);
  prj_prompt(line);
}

// A real parameter with `decimals` places.
void real_parameter(const int32_t& position, double& value, const int32_t& mode, const int32_t& unit,
                    int32_t decimals, int32_t& status) {
  status = -1;
  if (!usable_mode(mode, unit)) return;
  Ftext<72> label;
  label_of(label);
  Ftext<32> text;
  int32_t length = 0;
  CHRNUM(value, decimals, text, length);
  const std::string_view shown = text.trim();
  if (mode != 1) {
    write_line<72>(mode, unit, label, mode == 2 ? 54 : 50, shown, "%1,54% %2,-13%", "%2% /* %1%", status);
    return;
  }
  status = 0;
  show_prompt<72>(label, shown);
  int32_t cls = 0, st = 0;
  PRSPEK(position, cls, st);
  if (st != 0) {
    status = -1;
  } else if (cls == tokclass::end_of_line) {
    PRSCLK();
  } else {
    double v = value;
    PRSDBL(1, v, st);
    if (st != 0) status = -1;
    else value = v;
  }
  // show_prompt replaced the stored prompt with the label and the offered value. The bare label is
  // put back so that a later label_of does not pick up the bracketed text.
  prj_prompt(label);
}

}  // namespace

// The text is kept here as well as given to the interpreter, because label_of starts from this
// copy.
void prj_prompt(Fstr text) {
  labels().prompt.f().set(text.trim());
  QEXPRM(text);
}

// In mode 1 the answer may be empty, one real number of degrees, or degrees, minutes and seconds.
// Each accepted form leaves a packed angle, degrees * 10000 + minutes * 100 + seconds. A failed
// answer leaves angle as it was.
void PRJDMS(const int32_t& position, const int32_t& projection, double& angle, const int32_t& mode,
            const int32_t& unit, int32_t& status) {
  status = -1;
  if (!usable_mode(mode, unit)) return;
  Ftext<80> label;
  label_of(label);
  Ftext<32> text;
  PRJDMT(projection, angle, text);
  if (mode == 2) {
    write_line<80>(mode, unit, label, 54, text.trim(), "%1,54% %2,-13%", "", status);
    return;
  }
  if (mode == 3) {
    write_line<80>(mode, unit, label, 40, text.trim(), "", "%2% /* %1%", status);
    return;
  }

  status = 0;
  const double kept = angle;
  show_prompt<80>(label, text.trim());
  int32_t cls = 0, st = 0;
  PRSPEK(position, cls, st);
  if (st != 0) {
    status = -1;
    return;
  }
  if (cls == tokclass::end_of_line) {
    // An empty answer keeps the value offered, as a packed angle.
    PRSCLK();
    angle = kept;
    // The offered value is in radians for these projections and must be packed; for the others it
    // is left as it is.
    if (prj_radian_projection(projection)) RADDMS(angle);
    return;
  }
  if (cls == tokclass::real) {
    double degrees = 0;
    PRSDBL(1, degrees, st);
    if (st != 0) {
      status = -1;
      return;
    }
    // RADDMS takes radians, so decimal degrees are converted first: 45.5 becomes about 0.794 and
    // is packed as 453000.
    double v = degrees / kRadToDeg;
    RADDMS(v);
    angle = v;
    return;
  }
  // Degrees, minutes and seconds.
  Ftext<80> word;
  int32_t length = 0, degrees = 0;
  const int32_t max = 80;
  PRSSTR(1, word, max, length, st);
  // The sign is taken from the text because the integer loses it for -0: the answer -0 30 0 must
  // give -3000, not 3000.
  const bool minus = st == 0 && length > 0 && word.c[0] == '-';
  if (st == 0) DECINT(word, length, degrees, st);
  if (st != 0) {
    NONFTL("Error parsing degrees", -1);
    status = -1;
    return;
  }
  int32_t minutes = 0;
  PRSINT(1, minutes, st);
  if (st != 0 || minutes < 0 || minutes > 60) {
    NONFTL("Error parsing minutes of degree", -1);
    status = -1;
    return;
  }
  float seconds = 0;
  PRSRL(1, seconds, st);
  // Written as a negated comparison so that a NaN is refused too; 0 and 60 are both accepted.
  if (st != 0 || !(seconds <= 60.0f) || seconds < 0.0f) {
    NONFTL("Error parsing seconds of degree", -1);
    status = -1;
    return;
  }
  // The parts are added as magnitudes and the sign is applied to the whole: -45 30 15 gives
  // -453015. Adding to a negative number of degrees would pull the angle towards zero.
  double v = std::fabs(static_cast<double>(degrees)) * 10000.0 + minutes * 100.0 + seconds;
  if (degrees < 0 || minus) v = -v;
  angle = v;
}

// Shows 5 decimals; PRJRE8 differs in showing 8. An answer typed at the prompt is not rounded to
// either.
void PRJREA(const int32_t& position, double& value, const int32_t& mode, const int32_t& unit, int32_t& status) {
  real_parameter(position, value, mode, unit, 5, status);
}

void PRJRE8(const int32_t& position, double& value, const int32_t& mode, const int32_t& unit, int32_t& status) {
  real_parameter(position, value, mode, unit, 8, status);
}

void PRJCHP(Fstr text, const int32_t& mode, const int32_t& unit, int32_t& status) {
  status = -1;
  if (!usable_mode(mode, unit)) return;
  status = 0;
  // A text parameter is not asked for: mode 1 succeeds without a prompt and without a change.
  if (mode == 1) return;
  Ftext<60> label;
  label_of(label);
  if (mode == 2) {
    write_line<79>(mode, unit, label, 54, text.trim(), "%1,54% %2,-13%", "", status);
  } else {
    // Text first, then the label.
    Ftext<79> line;
    MESCHR(label, 54, 0);
    MESCHR(text, 0, 0);
    fill("%2,-13% /* %1,54%", line);
    int32_t st = 0;
    MWRITA(unit, line, 79, st);
    status = st == 0 ? 0 : -1;
  }
}

// Geographic coordinates (0) need angular units, codes 0 and 3 to 6, and the other projections
// need 1, 2 or 7; UNKNOWN (45) goes with any. Projection 0 with units 2 gives -1, projection 1
// with units 2 gives 0.
void PRJGET(const int32_t& projection, const int32_t& units, const int32_t&, int32_t& status) {
  status = 0;
  if (projection == 45) return;
  if (units < 0 || units > 7) {
    // Set before FATAL, so that the status is already in place whatever that call does with
    // control.
    status = -2;
    FATAL("Invalid units option (PRJGET)", -1);
  }
  const bool degrees = units == 0 || (units >= 3 && units <= 6);
  if ((projection == 0) == degrees) return;
  NONFTL("Invalid UNITS-PROJECTION combination", -1);
  status = -1;
}
