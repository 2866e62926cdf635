// The calls of the base library's projection services.
#include <utility>

#include "mobase/prjsvc.h"
#include "projectsys/prj.h"

namespace {

// Runs projection service n with the arguments as received; false when none is registered.
template <typename... A>
bool call_service(int32_t n, A&&... args) {
  const int32_t number = n;
  // The slot is looked up on each call and not kept, so a service registered later is found by the
  // next call. The cast checks nothing: the arguments passed on must match PrjServiceFn.
  PrjServiceFn* s = slot_as<PrjServiceFn>(CALL_GetCall(PROJECT_Call(number)));
  if (!s) return false;
  // True means only that a service ran. Its own success or failure comes back through the status
  // argument.
  s(std::forward<A>(args)...);
  return true;
}

}  // namespace

// Service 0 is the one prj_register_service fills with PRJSRV.
void PRJRDP(Fstr name, int32_t length, const int32_t& selector, int32_t& flip, double& xshift, double& yshift,
            int32_t& quadrant, int32_t& projection, int32_t& zone, int32_t& units, double& units_factor,
            int32_t& zunits, double& zunits_factor, Fstr zunits_name, int32_t zunits_name_length, int32_t& spheroid,
            double* parameters, Fstr format, int32_t format_length, int32_t& densify_flag, double& densify,
            int32_t& generalize_flag, double& generalize, int32_t& datum, int32_t& status) {
  // Without a service, status stays 0 and projection becomes 45, so callers must test projection
  // as well as status to learn that nothing was read.
  status = 0;
  if (!call_service(0, name, length, selector, flip, xshift, yshift, quadrant, projection, zone, units, units_factor,
                    zunits, zunits_factor, zunits_name, zunits_name_length, spheroid, parameters, format,
                    format_length, densify_flag, densify, generalize_flag, generalize, datum, status))
    projection = 45;
}

void PRJCL1(Fstr name, int32_t length, const int32_t& selector, int32_t& flip, double& xshift, double& yshift,
            int32_t& quadrant, int32_t& projection, int32_t& zone, int32_t& units, double& units_factor,
            int32_t& zunits, double& zunits_factor, Fstr zunits_name, int32_t zunits_name_length, int32_t& spheroid,
            double* parameters, Fstr format, int32_t format_length, int32_t& densify_flag, double& densify,
            int32_t& generalize_flag, double& generalize, int32_t& datum, int32_t& status) {
  status = 0;
  // The result is dropped here: with no service 1 registered, status is 0 and every other output,
  // projection included, keeps the value the caller passed in.
  call_service(1, name, length, selector, flip, xshift, yshift, quadrant, projection, zone, units, units_factor, zunits,
               zunits_factor, zunits_name, zunits_name_length, spheroid, parameters, format, format_length,
               densify_flag, densify, generalize_flag, generalize, datum, status);
}
