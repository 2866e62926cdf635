// The tablet menu's rectangle, and one point by the menu's mode.
#include <algorithm>

#include "dgsys/dgsys.h"
#include "mobase/mes.h"
#include "qex/smgsys.h"
#include "qex/tablet.h"

namespace qex {

// Takes one pick from the device that the common's mode selects. The point is zeroed first, so a
// failure returns 0,0 with status -1, after its message.
void MENUXY(float& x, float& y, int32_t& status) {
  x = y = 0;
  switch (mencmn().mode) {
    case kModeDigitizer: {
      double dx = 0, dy = 0;
      int32_t key = 0;
      DGCOR(dx, dy, key);
      const int32_t flush = 1;
      DGFLSH(flush);
      x = static_cast<float>(dx);
      y = static_cast<float>(dy);
      status = 0;
      return;
    }
    case kModeTablet: {
      // The display class gives no tablet location: only a location of its own would do.
      int32_t result = -1;
      const int32_t tablet = 2, none = 0;
      SMGLOC(tablet, none, none, result);
      if (result != 0) {
        NONFTL(Fstr("Tablet not configured"), -1);
        status = -1;
        return;
      }
      status = 0;
      return;
    }
    default:
      NONFTL(Fstr(" Unknown location of menu (MENUXY)"), -1);
      status = -1;
      return;
  }
}

// Two picks give opposite corners, in either order. The second is asked for only when the first
// succeeded, and a failure leaves the stored rectangle as it was.
void MENUPO(int32_t& status) {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  MENUXY(x1, y1, status);
  if (status == 0) MENUXY(x2, y2, status);
  if (status != 0) {
    status = -1;
    return;
  }
  // A rectangle without width or height has no cells: cell_index returns 0 when its bounds are
  // equal.
  if (x1 == x2 || y1 == y2) {
    NONFTL(Fstr("Invalid point locations!"), -1);
    status = -1;
    return;
  }
  MENUIN(x1, y1, x2, y2);
  status = 0;
}

// Sorts the corners, so (5,1) and (2,9) store 2,1,5,9; column 1 and row 1 then start at the
// minimums.
void MENUIN(const float& x1, const float& y1, const float& x2, const float& y2) {
  TabletCommon& m = mencmn();
  m.xmin = std::min(x1, x2);
  m.ymin = std::min(y1, y2);
  m.xmax = std::max(x1, x2);
  m.ymax = std::max(y1, y2);
}

void MENUOT(float& xmin, float& ymin, float& xmax, float& ymax) {
  const TabletCommon& m = mencmn();
  xmin = m.xmin;
  ymin = m.ymin;
  xmax = m.xmax;
  ymax = m.ymax;
}

}  // namespace qex
