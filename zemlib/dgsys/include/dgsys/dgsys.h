// The digitizer transformation block: the affine map from digitizer to map coordinates.
#pragma once
#include <cstdint>

// x' = m11 x + m12 y + m13, y' = m21 x + m22 y + m23; m14 and m24 are kept by the driver.
struct DigitizerTransform {
  double m11 = 0, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 0, m23 = 0, m24 = 0;
  int32_t trntyp = 0;  // 0 not set, 1 the identity affine
};
extern DigitizerTransform dgtcmn;

// Resets the transformation to the identity and marks it set; m14 and m24 stay as they are.
void DGTRST();
