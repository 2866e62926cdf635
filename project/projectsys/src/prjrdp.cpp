// The calls of the base library's projection services.
#include "mobase/prjsvc.h"
#include "projectsys/prj.h"

namespace {

PrjServiceFn* service(int32_t n) {
  const int32_t number = n;
  return slot_as<PrjServiceFn>(CALL_GetCall(PROJECT_Call(number)));
}

}  // namespace

void PRJRDP(Fstr name, int32_t length, const int32_t& selector, int32_t& flip, double& xshift, double& yshift,
            int32_t& quadrant, int32_t& projection, int32_t& zone, int32_t& units, double& units_factor,
            int32_t& zunits, double& zunits_factor, Fstr zunits_name, int32_t zunits_name_length, int32_t& spheroid,
            double* parameters, Fstr format, int32_t format_length, int32_t& densify_flag, double& densify,
            int32_t& generalize_flag, double& generalize, int32_t& datum, int32_t& status) {
  status = 0;
  if (PrjServiceFn* s = service(0)) {
    s(name, length, selector, flip, xshift, yshift, quadrant, projection, zone, units, units_factor, zunits,
      zunits_factor, zunits_name, zunits_name_length, spheroid, parameters, format, format_length, densify_flag,
      densify, generalize_flag, generalize, datum, status);
    return;
  }
  projection = 45;
}

void PRJCL1(Fstr name, int32_t length, const int32_t& selector, int32_t& flip, double& xshift, double& yshift,
            int32_t& quadrant, int32_t& projection, int32_t& zone, int32_t& units, double& units_factor,
            int32_t& zunits, double& zunits_factor, Fstr zunits_name, int32_t zunits_name_length, int32_t& spheroid,
            double* parameters, Fstr format, int32_t format_length, int32_t& densify_flag, double& densify,
            int32_t& generalize_flag, double& generalize, int32_t& datum, int32_t& status) {
  status = 0;
  if (PrjServiceFn* s = service(1)) {
    s(name, length, selector, flip, xshift, yshift, quadrant, projection, zone, units, units_factor, zunits,
      zunits_factor, zunits_name, zunits_name_length, spheroid, parameters, format, format_length, densify_flag,
      densify, generalize_flag, generalize, datum, status);
  }
}
