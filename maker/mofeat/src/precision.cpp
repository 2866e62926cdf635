// The precision of new coverages.
#include "mofeat/precision.h"

#include <charconv>
#include <filesystem>
#include <cmath>
#include <limits>
#include <string>

#include "internal.h"
#include "store.h"
#include "mobase/chr.h"
#include "mobase/mes.h"

namespace mofeat_impl {

namespace {
// Settles whether new coverages are kept in single or double precision. The choice held here
// covers the whole process and wins over the session's setting, with 0 meaning that none was made.
// CPRCHO derives a precision from magnitude and resolution through CPRNEW and records it through
// CPRSET. CPRCOV instead changes one pending coverage, while it has no open files and its
// temporary directory is still empty.
int32_t& chosen() {
  static int32_t p = 0;
  return p;
}
}  // namespace

int32_t new_precision() { return chosen() != 0 ? chosen() : session().new_precision; }

}  // namespace mofeat_impl

using namespace mofeat_impl;

void CPRNEW(const double& magnitude, const double& resolution, int32_t& precision) {
  precision = session().new_precision;
  if (precision == kDouble || !(resolution > 0) || !std::isfinite(resolution)) return;
  const double m = std::fabs(magnitude);
  // Written as a negated test so that a NaN magnitude also ends in double precision.
  if (!(m <= static_cast<double>(std::numeric_limits<float>::max()))) {
    precision = kDouble;
    return;
  }
  const float f = static_cast<float>(m);
  const double spacing =
      static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity())) - static_cast<double>(f);
  // Single precision needs eight float steps within the resolution. Near 1000000 floats lie 0.0625
  // apart, so a resolution of 0.5 just passes, while 0.4 allows only 0.05 and gives double.
  if (!(spacing <= resolution / 8)) precision = kDouble;
}

// A value other than the two precisions clears the choice.
void CPRSET(const int32_t& precision) { chosen() = precision == kSingle || precision == kDouble ? precision : 0; }

void CPRCHO(Fstr cover, const double& magnitude, const double& resolution, int32_t& precision) {
  CPRNEW(magnitude, resolution, precision);
  CPRSET(precision);
  if (precision != kDouble || session().new_precision == kDouble) return;
  auto text = [](double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  };
  const std::string m = text(std::fabs(magnitude)), e = text(resolution);
  MESCHR(cover, LENCHR(cover), -1);
  MESCHR(Fstr(m), static_cast<int32_t>(m.size()), -1);
  MESCHR(Fstr(e), static_cast<int32_t>(e.size()), -1);
  INFORM("Coverage %1% is kept in double precision: in single precision its coordinates near %2% would not stay %3% apart.",
         -1);
}

void CPRCOV(Fstr cover, const int32_t& precision, int32_t& status) {
  status = kRefused;
  CoverRef ref;
  if ((precision != kSingle && precision != kDouble) || !cover_ref(cover, ref) || !ref.pending) return;
  Pending& p = *ref.pending;
  std::error_code ec;
  if (p.done || p.open_files != 0 || !std::filesystem::is_empty(p.temp, ec) || ec) return;
  p.precision = precision;
  status = kOk;
}
