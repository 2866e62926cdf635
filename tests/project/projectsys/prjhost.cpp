// Development host of the definition parser: runs PRJPRS on the lines of standard input and
// prints the fields, the common's side and the report of a dataset whose projection file
// holds those lines.
//   prjhost [-mode N] [-datums DIR]    (DIR becomes $ZEMHOME, whose etc/datums.par is read)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mobase/pager.h"
#include "projectsys/prjfile.h"
#include "projectsys/prjprs.h"
#include "service.h"

namespace {

void print_fields(const ProjectionDefinition& d, int32_t status) {
  std::printf("status %d\n", status);
  std::printf("flip %d xshift %.17g yshift %.17g quadrant %d\n", d.flip, d.xshift, d.yshift, d.quadrant);
  std::printf("projection %d zone %d units %d units_factor %.17g\n", d.projection, d.zone, d.units, d.units_factor);
  std::printf("zunits %d zunits_factor %.17g zunits_name [%s]\n", d.zunits, d.zunits_factor,
              std::string(d.zunits_name.trim()).c_str());
  std::printf("spheroid %d datum %d format [%s]\n", d.spheroid, d.datum, std::string(d.format.trim()).c_str());
  std::printf("densify %d %.17g generalize %d %.17g\n", d.densify_flag, d.densify, d.generalize_flag, d.generalize);
  for (int i = 0; i < kPrjParameters; ++i)
    if (d.p[i] != 0) std::printf("p%d %.17g\n", i + 1, d.p[i]);
}

void print_side() {
  const ProjectionCommon& c = prjcmn;
  const int s = c.side == 2 ? 1 : 0;
  std::printf("side %d projection %d zone %d units %d spheroid %d datum %d quadrant %d\n", c.side,
              c.projection[s], c.zone[s], c.units[s], c.spheroid[s], c.datum[s], c.quadrant[s]);
  std::printf("forward %.17g %.17g %.17g / %.17g %.17g %.17g\n", c.matrix[s][0][0], c.matrix[s][0][1],
              c.matrix[s][0][2], c.matrix[s][1][0], c.matrix[s][1][1], c.matrix[s][1][2]);
  std::printf("reverse %.17g %.17g %.17g / %.17g %.17g %.17g\n", c.matrix[s + 2][0][0], c.matrix[s + 2][0][1],
              c.matrix[s + 2][0][2], c.matrix[s + 2][1][0], c.matrix[s + 2][1][1], c.matrix[s + 2][1][2]);
  std::printf("datum block: name [%s] axes %.17g %.17g shifts", std::string(Fstr(const_cast<char*>(c.datum_name), 16).trim()).c_str(),
              c.axes[0][0], c.axes[0][1]);
  for (double v : c.shifts[0]) std::printf(" %.17g", v);
  std::printf("\n");
}

// Standard input's lines, as typed replies.
std::string typed;
void typed_line(Fstr line, int32_t& endflag) {
  std::string l;
  if (!std::getline(std::cin, l)) {
    line.set("QUIT");
    endflag = 1;
    return;
  }
  typed += l + "\n";
  line.set(l);
  endflag = 0;
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  int32_t st = 0;
  BASEINIT(st);
  int32_t mode = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "-mode") mode = std::atoi(argv[i + 1]);
    else if (opt == "-datums") ::setenv("ZEMHOME", argv[i + 1], 1);
  }
  // The parse reads standard input as typed replies; the lines read are kept for the report.
  CALL_SetCall(BASE_Call(16, slot_routine<RDLINE_fn>(&typed_line)));
  CALL_SetCall(BASE_Call(77, slot_routine<RDLINE_fn>(&typed_line)));
  PRJSC1(1);
  ProjectionDefinition d;
  int32_t status = 0;
  PRJPRS(d.flip, d.xshift, d.yshift, d.quadrant, d.projection, d.zone, d.units, d.units_factor, d.zunits,
         d.zunits_factor, d.zunits_name, d.spheroid, d.p, d.format, d.densify_flag, d.densify, d.generalize_flag,
         d.generalize, mode, d.datum, status);
  std::printf("--- fields\n");
  print_fields(d, status);
  std::printf("--- common\n");
  print_side();
  std::printf("--- report\n");
  std::fflush(stdout);
  // A dataset whose projection file holds the lines read, described through the service.
  char t[] = "/tmp/prjhost.XXXXXX";
  const std::string dir = ::mkdtemp(t) ? t : "";
  const std::string dataset = dir + "/dataset";
  ::mkdir(dataset.c_str(), 0777);
  prj_write_text(dataset + "/prj.adf", typed);
  register_test_service(true);
  const int32_t selector = 0, print = 1;
  PRJDSC(Fstr(dataset), selector, print, st);
  std::printf("report status %d\n", st);
  ::unlink((dataset + "/prj.adf").c_str());
  ::rmdir(dataset.c_str());
  ::rmdir(dir.c_str());
  return 0;
}
