// The projection service the commands register with the base library: a dataset's projection
// is the definition in its projection file, read by the definition parser.
#include <string>

#include "mobase/lun.h"
#include "mobase/prjsvc.h"
#include "projectsys/prjfile.h"

void PRJSRV(Fstr name, int32_t length, const int32_t& selector, int32_t& flip, double& xshift, double& yshift,
            int32_t& quadrant, int32_t& projection, int32_t& zone, int32_t& units, double& units_factor,
            int32_t& zunits, double& zunits_factor, Fstr zunits_name, int32_t zunits_name_length, int32_t& spheroid,
            double* parameters, Fstr format, int32_t format_length, int32_t& densify_flag, double& densify,
            int32_t& generalize_flag, double& generalize, int32_t& datum, int32_t& status) {
  status = 0;
  Ftext<1024> path;
  int32_t st = 0, exists = -1;
  PRJPTH(name.sub(0, length), path, selector, st);
  if (st == 0) AEXIST(path, exists);
  if (exists != 0) {
    // No projection file: the projection is not known.
    projection = 45;
    return;
  }
  ProjectionDefinition d;
  prj_parse_file(std::string(path.trim()), d, st);
  if (st != 0) {
    // The parser or the reader has named the file and what is wrong with it.
    projection = 45;
    status = -1;
    return;
  }
  flip = d.flip;
  xshift = d.xshift;
  yshift = d.yshift;
  quadrant = d.quadrant;
  projection = d.projection;
  zone = d.zone;
  units = d.units;
  units_factor = d.units_factor;
  zunits = d.zunits;
  zunits_factor = d.zunits_factor;
  zunits_name.sub(0, zunits_name_length).set(d.zunits_name.trim());
  spheroid = d.spheroid;
  for (int i = 0; i < kPrjParameters; ++i) parameters[i] = d.p[i];
  format.sub(0, format_length).set(d.format.trim());
  densify_flag = d.densify_flag;
  densify = d.densify;
  generalize_flag = d.generalize_flag;
  generalize = d.generalize;
  datum = d.datum;
  // The datum block of side 1 as this definition leaves it: reports take a named datum's name
  // and a user-defined datum's shifts from there.
  Fstr(prjcmn.datum_name).set(d.datum == -8888 ? d.datum_name.trim() : std::string_view());
  prjcmn.axes[0][0] = d.axes[0];
  prjcmn.axes[0][1] = d.axes[1];
  for (int i = 0; i < 7; ++i) prjcmn.shifts[0][i] = d.shifts[i];
}

void prj_register_service() { CALL_SetCall(PROJECT_Call(0, slot_routine<PrjServiceFn>(&PRJSRV))); }
