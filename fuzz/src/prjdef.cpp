// Fuzz target: projection definitions. The definition text goes to the definition parser as
// its input lines, the datum parameter file to its reader, and what was read is reported and
// written as a definition again, which is read once more.
// Input: parts separated by "\n--\n": the definition text, the datum parameter file, and a
// control part whose first byte picks the mode (0, 1 or 2, by its value modulo 3) and whose
// further bytes (10 at most) seed the fields a mode-2 parse continues from.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "lintrp/lin.h"
#include "lintrp/lnt.h"
#include "lintrp/voc.h"
#include "lintrp/voc2.h"
#include "mobase/mes.h"
#include "mobase/prjsvc.h"
#include "projectsys/prjfile.h"
#include "projectsys/prjprs.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The fields a continued parse starts from, from control bytes.
void seed_fields(std::string_view control, ProjectionDefinition& d) {
  auto byte = [&](size_t i) { return i < control.size() ? static_cast<signed char>(control[i]) : 0; };
  d.flip = byte(1) % 3;
  d.quadrant = byte(2) % 6;
  d.projection = byte(3) % 60;
  d.zone = byte(4) * 97;
  d.units = byte(5) % 9;  // 8 is no units code: the parse ends the command
  d.spheroid = byte(6) % 40;
  d.datum = byte(7);
  d.p[0] = byte(8) * 100000.0;
  d.p[4] = byte(9) * 10000.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  static bool ready = false;
  if (!ready) {
    ready = true;
    // The datum parameter file lies under the scratch directory as the home.
    ::setenv("ZEMHOME", fuzz::scratch().c_str(), 1);
    const int32_t off = 1;
    MESOFF(off);
  }
  ::mkdir((fuzz::scratch() + "/etc").c_str(), 0700);
  auto p = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  const std::string text(p[0]);
  fuzz::put(fuzz::scratch() + "/etc/datums.par", p.size() > 1 ? p[1] : std::string_view());
  const std::string_view control = p.size() > 2 ? p[2] : std::string_view();
  const int32_t mode = control.empty() ? 1 : static_cast<unsigned char>(control[0]) % 3;

  fuzz::guarded([&] {
    // The parse as a command runs it, on its own lines.
    ProjectionDefinition d;
    if (mode == 2) seed_fields(control, d);
    int32_t st = 0;
    prj_parse_text(text, d, st);
    check(st == 0 || st == -1);
    check(d.datum_name.trim().size() <= 16);
    if (st != 0) return;
    // The report lines and the definition written again, read back.
    double copy[kPrjParameters];
    for (int i = 0; i < kPrjParameters; ++i) copy[i] = d.p[i];
    int32_t projection = d.projection;
    const int32_t report = 2, no_unit = 0;
    PRJPAR(projection, copy, d.zone, report, no_unit, st);
    std::string again;
    prj_definition_text(d, again, st);
    if (st != 0) return;
    ProjectionDefinition e;
    prj_parse_text(again, e, st);
    check(st == 0 || st == -1);
    if (st == 0) check(e.projection == d.projection || (d.projection == 10 && e.projection == 32) ||
                       (d.projection == 32 && e.projection == 10));
  });
  return 0;
}
