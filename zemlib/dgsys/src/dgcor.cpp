// Digitizer requests: the dispatcher by device type and the request wrappers.
#include "dgsys/dgsys.h"
#include "mobase/mes.h"

// Sends digitizer requests to the driver that fits dgcom.device_type. The wrappers fill in a
// request number, pass zeroed locals for the arguments their callers do not take, and drop the
// status.
DigitizerDrivers dgdrv = {&DGSUBS};

void DGINTF(const DigitizerRequest& request, double& x, double& y, int32_t& key, int32_t& status) {
  switch (dgcom.device_type) {
    case 0: status = -9; return;
    case 1:
      // The driver pointer can be replaced at run time; a null one answers like type 0 instead of
      // being called.
      if (dgdrv.generic == nullptr) {
        status = -9;
        return;
      }
      dgdrv.generic(request, x, y, key, status);
      return;
    default:
      MESRTN(Fstr("DGINTF"));
      ERROR(Fstr("Unknown digitizer device type"), -1);
  }
}

void DGCOR(double& x, double& y, int32_t& key) {
  int32_t status = 0;
  const int32_t point = 2;
  DGINTF(point, x, y, key, status);
}

void DGKEY(int32_t& key) {
  double x = 0, y = 0;
  int32_t status = 0;
  const int32_t request = 3;
  DGINTF(request, x, y, key, status);
}

void DGSTRM(double& x, double& y, int32_t& key) {
  int32_t status = 0;
  const int32_t stream = 5;
  DGINTF(stream, x, y, key, status);
}

void DGFLSH(const int32_t& mode) {
  double x = 0, y = 0;
  int32_t key = 0, status = 0;
  const int32_t request = mode == 1 ? 6 : 8;
  DGINTF(request, x, y, key, status);
}
