// The projection service of the tests.
#include "service.h"

#include "mobase/prjsvc.h"
#include "projectsys/prjfile.h"

void register_test_service(bool on) {
  if (on) prj_register_service();
  else CALL_SetCall(PROJECT_Call(0, nullptr));
}
