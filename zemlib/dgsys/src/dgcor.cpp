// Digitizer requests: the dispatcher by device type, the point read and the flush.
#include "dgsys/dgsys.h"
#include "mobase/mes.h"

void DGINTF(const int32_t& request, double& x, double& y, int32_t& key, int32_t& status) {
  switch (dgdcmn.type) {
    case 0: status = -9; return;
    case 1:
      if (dgdcmn.driver == nullptr) {
        status = -9;
        return;
      }
      dgdcmn.driver(request, x, y, key, status);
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

void DGFLSH(const int32_t& mode) {
  double x = 0, y = 0;
  int32_t key = 0, status = 0;
  const int32_t request = mode == 1 ? 6 : 8;
  DGINTF(request, x, y, key, status);
}
