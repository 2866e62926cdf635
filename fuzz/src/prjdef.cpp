// Fuzz target: projection definitions. The definition text goes to the definition parser as
// its input lines, the datum parameter file to its reader, and what was read is reported and
// written as a definition again, which is read once more. A fourth part lays the text down as
// a dataset's projection file, read through the commands' projection service.
// Input: parts separated by "\n--\n": the definition text, the datum parameter file, a
// control part whose first byte picks the mode (0, 1 or 2, by its value modulo 3) and whose
// further bytes (10 at most) seed the fields a mode-2 parse continues from, and a file part
// whose first byte picks, by its value modulo 5, what stands under the projection file's name:
// nothing (0), the text as a file (1), a FIFO (2), a directory (3) or the text grown past 1 MB
// (4).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The text as a dataset's projection file of the kind, read through projection service 0.
void through_the_service(const std::string& text, int kind) {
  const std::string ds = fuzz::scratch() + "/ds";
  fuzz::clear(ds);
  ::rmdir(ds.c_str());
  ::mkdir(ds.c_str(), 0700);
  const std::string file = ds + "/prj.adf";
  switch (kind) {
    case 1: fuzz::put(file, text); break;
    case 2: check(::mkfifo(file.c_str(), 0600) == 0); break;
    case 3: check(::mkdir(file.c_str(), 0700) == 0); break;
    case 4: fuzz::put(file, text + std::string((1 << 20) + 1 - std::min<size_t>(text.size(), 1 << 20), '\n')); break;
    default: break;
  }
  ProjectionDefinition d;
  int32_t st = 9;
  const Fstr name(ds);
  PRJRDP(name, name.len(), 0, d.flip, d.xshift, d.yshift, d.quadrant, d.projection, d.zone, d.units, d.units_factor,
         d.zunits, d.zunits_factor, d.zunits_name, 40, d.spheroid, d.p, d.format, 80, d.densify_flag, d.densify,
         d.generalize_flag, d.generalize, d.datum, st);
  check(st == 0 || st == -1);
  // Only a regular file of at most 1 MB is read; anything else is refused at once.
  if (kind >= 2) check(st == -1 && d.projection == 45);
  if (st != 0) check(d.projection == 45);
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
  auto p = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 4);
  const std::string text(p[0]);
  fuzz::put(fuzz::scratch() + "/etc/datums.par", p.size() > 1 ? p[1] : std::string_view());
  const std::string_view control = p.size() > 2 ? p[2] : std::string_view();
  const int32_t mode = control.empty() ? 1 : static_cast<unsigned char>(control[0]) % 3;
  const int kind = p.size() > 3 && !p[3].empty() ? static_cast<unsigned char>(p[3][0]) % 5 : 0;

  if (kind != 0) {
    fuzz::guarded([&] { through_the_service(text, kind); });
    return 0;
  }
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
