// The projection service of the tests.
#include "service.h"

#include "lintrp/lin.h"
#include "mobase/lun.h"
#include "mobase/prjsvc.h"
#include "projectsys/prjprs.h"

void test_projection_service(Fstr name, int32_t, const int32_t& selector, int32_t& flip, double& xshift,
                             double& yshift, int32_t& quadrant, int32_t& projection, int32_t& zone, int32_t& units,
                             double& units_factor, int32_t& zunits, double& zunits_factor, Fstr zunits_name, int32_t,
                             int32_t& spheroid, double* parameters, Fstr format, int32_t, int32_t& densify_flag,
                             double& densify, int32_t& generalize_flag, double& generalize, int32_t& datum,
                             int32_t& status) {
  status = 0;
  Ftext<128> path;
  int32_t st = 0, exists = -1;
  PRJPTH(name, path, selector, st);
  if (st == 0) AEXIST(path, exists);
  if (exists != 0) {
    projection = 45;
    return;
  }
  LINTRP(path, st);
  if (st != 0) {
    status = -1;
    return;
  }
  PRJSC1(1);
  const int32_t mode = 1;
  PRJPRS(flip, xshift, yshift, quadrant, projection, zone, units, units_factor, zunits, zunits_factor, zunits_name,
         spheroid, parameters, format, densify_flag, densify, generalize_flag, generalize, mode, datum, status);
  LINCLF();
}

void register_test_service(bool on) {
  CALL_SetCall(PROJECT_Call(0, on ? slot_routine<PrjServiceFn>(&test_projection_service) : nullptr));
}
