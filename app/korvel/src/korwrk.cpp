// KORVEL worker: the coverage's files, the sweep of the topology builder over the vectoriser's
// segments, then nodes, AAT, BND and TIC, generalisation and the parameter file.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build/arctab.h"
#include "build/bldwrk.h"
#include "build/heap.h"
#include "build/labels.h"
#include "build/nodes.h"
#include "build/sweep.h"
#include "generalize/gnarcs.h"
#include "korvel/arcwrt.h"
#include "korvel/inprtn.h"
#include "korvel/korvel.h"
#include "korvel/vecgrid.h"
#include "korvel/vecpipe.h"
#include "korvel/rdgext.h"
#include "mobase/chr.h"
#include "mobase/fault.h"
#include "mobase/intr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/precision.h"
#include "mogridio/gaat.h"
#include "projectsys/prjcrs.h"
#include "secsys/mainsc.h"
#include "secsys/vscratch.h"
#include "mobase/wsnames.h"

KorwrkBlock korblk;

namespace {

// The single-precision constants of the tolerance and the default second length.
constexpr double kTolFactor = static_cast<double>(0.0001f);
constexpr double kSecondFactor = static_cast<double>(0.7f);

[[noreturn]] void fatal_named(const char* text, Fstr name) {
  MESCHR(name, LENCHR(name), -1);
  FATAL(text, -1);
}

// A failure after the coverage was completed: the coverage goes, so that a failed run leaves
// no coverage behind.
// Writes the parameter file whole under a hidden name beside it and renames it over the name,
// so that a failure never leaves a damaged file and an older file stays until the new one is
// complete. Anything but a plain file of the name (a symbolic link, a directory) is refused.
bool write_parameter_file(const std::string& name, const std::string& line) {
  struct stat st;
  if (name.empty() || (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) return false;
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string tmpl = dir + "/." + base + ".XXXXXX";
  std::vector<char> temp(tmpl.begin(), tmpl.end());
  temp.push_back('\0');
  // Its writes are not points where an interrupt ends the command (the hidden file would stay);
  // an immediate end removes it.
  BASE_DeferInterrupts(1);
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    BASE_DeferInterrupts(-1);
    return false;
  }
  BASE_TempAdd(temp.data());
  mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0644 & ~mask) == 0;
  const std::string text = line + "\n";
  for (size_t put = 0; ok && put < text.size();) {
    ssize_t n = fault_write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else put += static_cast<size_t>(n);
  }
  ok = ok && fault_fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && fault_rename(temp.data(), name.c_str()) == 0;
  if (!ok) ::unlink(temp.data());
  BASE_TempDrop(temp.data());
  BASE_DeferInterrupts(-1);
  return ok;
}

[[noreturn]] void fatal_complete(const char* text, Fstr cover, Fstr name) {
  int32_t st = 0;
  CDELET(cover, st);
  if (!name.blank()) MESCHR(name, LENCHR(name), -1);
  FATAL(text, -1);
}

// The builder's segment stream. Sequence numbers are handed on from 1, so that every
// segment's sequence keeps its sign when the builder turns it: an arc that segment 0 would
// close could not be told to be written reversed.
void inpget(int32_t& side, int32_t& sequence, int32_t& value, int32_t& near_flag, int32_t& far_flag,
            int32_t* pair1, int32_t* pair2, double* near_pt, double* far_pt) {
  INPGET(side, sequence, value, near_flag, far_flag, pair1, pair2, near_pt, far_pt);
  sequence += 1;
}

}  // namespace

std::string f15_5(double value) {
  char buf[64];
  int n = std::isfinite(value) ? std::snprintf(buf, sizeof buf, "%15.5f", value) : 99;
  if (n < 0 || n > 15) return std::string(15, '*');
  return buf;
}

void KORWRK(Fstr grid, Fstr cover, const int32_t& all_cells, const int32_t& thin, const int32_t& filter,
            const int32_t& thin_variant, Fstr item_name, double& thickness, double& second_length,
            double& third_real, Fstr parameter_file, int32_t& status) {
  // The threads of the command share one heap, so that what one of them frees the others take
  // again: the command holds no more memory at once than on one thread.
  mallopt(M_ARENA_MAX, 1);
  // 1. The ARC file of a new coverage: a coverage that exists already is never written into.
  int32_t precision = 0;
  CTYPE(cover, precision);
  if (precision != 0) {
    wsn_give_cause(cover.str(), "coverage", true);
    fatal_named("Unable to create %1% output arc file.", cover);
  }
  // Its precision: the arcs' points lie half a cell apart (cell centres and the corners of
  // junctions); where single precision cannot keep them apart at the grid's coordinates, the
  // coverage is double.
  {
    char name[1024];
    f772c(grid, name, sizeof name);
    double box[4] = {0, 0, 0, 0}, cell[2] = {0, 0};
    if (vec_grid_extent(name, box, cell)) {
      const double magnitude = std::max({std::fabs(box[0]), std::fabs(box[1]), std::fabs(box[2]), std::fabs(box[3])});
      CPRCHO(cover, magnitude, std::min(cell[0], cell[1]) / 2, precision);
    }
  }
  ARCCRE(korblk.arc_unit, cover, 1, 1, status);
  if (status != 0) {
    wsn_give_cause(cover.str(), "coverage", true);
    fatal_named("Unable to create %1% output arc file.", cover);
  }
  // 2. The arc-ancestry file on a scratch name.
  VScratch ancestry;
  if (ancestry.create() != 0) FATAL("Cannot create arc ancestry file", -1);
  korblk.anc_unit = ancestry.unit();
  // 3, 4. The third real is kept; an item is named unless the field is blank.
  korblk.third_real = third_real;
  const int32_t itemflag = item_name.blank() ? 0 : 1;
  // 5. The grid through the vectoriser, the first segment read ahead.
  double cellsize = 0;
  int32_t valuetype = 0;
  VECINI(grid, 1, all_cells, thin, filter, thin_variant, itemflag, thickness, cellsize, valuetype, status);
  // 6. The AAT.
  const int32_t kind = itemflag == 0 ? 1 : (valuetype == 1 ? 2 : 3);
  GAATCRE(korblk.aat, cover, kind, item_name, status);
  if (status != 0) fatal_named("Unable to create %1% output AAT file ", cover);
  // 7 - 10. The builder: no label points, the event heap, node numbering, the arc side.
  CNTINI(0, 0);
  HEPINI(1, kHeapArea);
  NODINI(grid, " ", cover, 1);
  BuildHooks hooks;
  hooks.inppek = INPPEK;
  hooks.inpget = inpget;
  hooks.arcwrt = ARCWRT;
  hooks.komtre = KOMTRE;
  BLDHOK(hooks);
  ARCRIN(korblk.arc_unit, korblk.anc_unit, kArcBase, kArcArea, kArcCapacity);
  // 11. The sweep (the arcs written on a thread of their own when there are threads to spare).
  arc_writer_start();
  for (;;) {
    double x = 0, y = 0;
    int32_t source = 0, st = 0;
    SWPNXT(x, y, source);
    if (source == 0) break;
    NODGET(x, y, source);
    NODSRT(source);
    NODARC(source, 0, kArcMaxPoints, 0, 0, st);
  }
  arc_writer_finish();
  // The memory the sweep has freed goes back to the system before the coverage is finished,
  // which needs some of its own.
  malloc_trim(0);
  // 12, 13. Sections (mode 1 releases the ancestor table) and the node numbering.
  Ftext<128> work;
  MAINSC(korblk.arc_unit, korblk.anc_unit, -1, grid, work, cover, 1, status);
  if (status != 0) FATAL("Section maintenance failed", -1);
  float stats[20];
  NODEND(stats);
  HEPEND();
  // 14. Close the files and define the AAT.
  ancestry.close();
  korblk.anc_unit = 0;
  ARCCLS(korblk.arc_unit);
  korblk.arc_unit = 0;
  int32_t st = 0;
  GAATCLS(korblk.aat, st);
  korblk.aat = 0;
  if (st == 0) GAATDEF(cover, kind, st);
  if (st != 0) FATAL("Unable to define AAT.", -1);
  // 15, 16. BND and TIC, and the coverage completed.
  int32_t count = 0;
  RDGEXT(cover, count);
  EXTCOV(cover, mofeat::kExtBndTic, status);
  if (status != 0) fatal_named("Unable to external BND and TIC.", cover);
  // The coverage gets the grid's projection file.
  PRJOUT(grid, cover, 0, status);
  if (status != 0) fatal_named("Unable to give %1% its projection file.", cover);
  // 17. Generalisation with a tolerance from the cell size.
  third_real = cellsize * kTolFactor;
  gnablk.threads = kor_threads();
  GNARCS(cover, third_real, 1, status);
  if (status != 0) fatal_complete("UNABLE TO JOINT ARCS", cover, " ");
  // 18. Defaults of the parameter file.
  if (thickness == -1) thickness = cellsize * (thin != 0 ? 10.0 : 2.0);
  if (second_length == 0 && thin != 0) second_length = thickness * kSecondFactor;
  // 19. The parameter file: thickness, second length and cell size, "(3F15.5)".
  const std::string line = f15_5(thickness) + f15_5(second_length) + f15_5(cellsize);
  if (!write_parameter_file(std::string(parameter_file.trim()), line))
    fatal_complete("Unable to create AFILE %1%", cover, parameter_file);
  status = 0;
}
